// Draws all labels of one window on one widget. A field window moves eight saucers and
// up to six shots every 10 ms; one paint of the changed places per tick costs a fraction
// of what a widget per sprite does, with the same look: place, caption, font, colours,
// back style, alignment and border of every label, by layer and within one in creation
// order (later on top), as the window describes them (a field's commands beneath its
// sprites). A label may be marked where it vanished (a hit), or while the model says so
// (a saucer that came down), the marks drawn over every label.
// The model may change every 10 ms; the canvas paints at most every 20 ms, but for the
// first step of a sprite that a player moves, which is painted right after the event
// that made it, with whatever else has changed. Each label is drawn once into an image
// of its look; a frame only copies the images of what changed to their places. It lives
// and paints on the GUI thread.
#pragma once

#include <QFont>
#include <QHash>
#include <QImage>
#include <QStaticText>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <vector>

#include "ui/window_model.h"

namespace app {

class LabelCanvas : public QWidget {
    Q_OBJECT

public:
    // `zoom`: the factor to draw at, asked whenever it is needed; zoomChanged() says that
    // it has changed.
    explicit LabelCanvas(QWidget* window, std::function<int()> zoom);
    // Every label drawn anew at a whole multiple of its designed size.
    void zoomChanged();
    int zoom() const { return zoom_(); }
    // Drawn in its layer, marked as its description says (a burst of kHitMarkMs where a
    // label marked where gone vanishes, a ring while its condition holds); a command still
    // takes its clicks where another label is drawn over it.
    void add(ui::Label& label);
    static constexpr qint64 kHitMarkMs = 100;
    // The places marked now, as drawn: bursts where labels vanished, rings around the
    // labels marked while their condition holds.
    std::vector<QRect> marksShown() const;
    // Compares every label with what was drawn and repaints only the places that changed.
    void sync();

    // What is drawn for a label, as the player sees it: the model's look, and the Qt
    // values made of it.
    struct Drawn {
        ui::LabelLook look;
        QRect rect;
        QString text;
        QFont font;
        bool visible() const { return look.visible; }
    };
    const Drawn* drawnOf(const ui::Label& label) const;
    // The monotonic clock in milliseconds that the frame cap reads; a test sets its own.
    void setClock(std::function<qint64()> nowMs);

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    struct Sprite {
        ui::Label* model;
        ui::Placed place;  // in the model's units, as last seen
        // Its look as last drawn (drawn.look): compared whole on every sync, without
        // building any Qt value (captions and faces are short strings).
        Drawn drawn;
        QStaticText text;
        // The label as drawn, at its size: a frame copies it to its place, so a sprite that
        // only moves costs no text drawing. Null until needed, and again when its look or
        // size changes.
        QImage image;
        // A transparent label drawn over the bare window, copied where nothing lies under it.
        QImage overWindow;
        QRect painted;  // where the last frame drew it; empty while hidden
        bool dirty;
        bool inLastFrame;  // it had changed when the last frame was painted
        QRect ring = {};  // the ring drawn around it while markedWhile holds; else empty
    };
    // A burst where a label vanished, shown until `until` on the frame cap's clock.
    struct HitMark {
        QRect rect;  // the label's last place
        QString text;
        QFont font;
        qint64 until;
    };
    Drawn draw(const ui::Label& label) const;
    // The label's font at the zoom: about its size times the factor, chosen so that the
    // text takes the factor times its width at 1 and no more (a font drawn larger does
    // not grow exactly in step), so that every caption fits as it does at 1. `room`: the
    // width the caption has in its label (0: as designed, whatever it takes); one a little
    // wider than that has its letters drawn closer together.
    QFont zoomedFont(const QFont& atOne, const QString& text, int room) const;
    // The label's look drawn into an image, for the screen's pixel ratio and dots per inch:
    // over its own back colour, over the window's, or over nothing.
    QImage render(const Sprite& sprite, bool overWindow) const;
    // What a frame copies for a sprite: a transparent label that covers no other sprite is
    // copied with the window's colour behind it, which costs no blending.
    const QImage& imageToPaint(size_t index, qreal ratio);
    void forgetImages(Sprite& sprite);
    // The topmost visible command under a point: the sprites drawn over it let clicks through.
    const ui::Label* labelAt(const QPoint& point) const;

    void markDirty(Sprite& sprite);
    // Takes away the bursts whose moment is over, and sees which rings are due.
    void followMarks();
    void marksChanged(const QRect& rect);
    void scheduleFrame();
    void paintFrame();

    std::function<int()> zoom_;
    // The fonts chosen at the zoom, by the font at 1 and the text: a sprite that shows and
    // hides again measures nothing.
    mutable QHash<QString, QFont> zoomedFonts_;
    std::vector<Sprite> sprites_;
    // Sprites that changed are repainted together, one frame every 20 ms at the most.
    QTimer frame_;
    std::function<qint64()> nowMs_;
    qint64 lastFrameMs_ = 0;
    bool anyDirty_ = false;
    bool urgent_ = false;  // a sprite drawn at once has changed
    // A command runs when the button is let go over the label it was pressed on.
    const ui::Label* pressed_ = nullptr;
    std::vector<HitMark> hits_;
    QRect marksChanged_;  // where marks came or went since the last frame
    QTimer hitsEnd_;      // takes away the bursts when no other event comes
};

}  // namespace app
