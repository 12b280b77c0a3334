#include "app/label_canvas.h"

#include <QElapsedTimer>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <memory>

#include "app/qt_convert.h"
#include "app/symbol_font.h"

namespace app {
namespace {

// Two ticks of the game to a frame: the sprites move in even steps, at a rate the screen
// can show, for a fraction of the cost of a frame a tick.
constexpr qint64 kFrameMs = 20;
// A frame is due at the tick that comes about 20 ms after the last one, whatever that
// tick's own jitter.
constexpr qint64 kFrameSlackMs = 3;
// The game's tick: while it runs, the next chance to paint comes with it.
constexpr qint64 kTickMs = 10;

bool SamePlace(const ui::Placed& a, const ui::Placed& b) {
    return a.left() == b.left() && a.top() == b.top() && a.width() == b.width() && a.height() == b.height();
}

}  // namespace

LabelCanvas::LabelCanvas(QWidget* window, std::function<void()> afterEvent)
    : QWidget(window), afterEvent_(std::move(afterEvent)) {
    // The canvas paints the window's background itself, under the labels.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::NoFocus);
    setGeometry(0, 0, window->width(), window->height());
    frame_.setSingleShot(true);
    frame_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&frame_, &QTimer::timeout, this, [this] { paintFrame(); });
    setClock([clock = std::make_shared<QElapsedTimer>()] {
        if (!clock->isValid()) clock->start();
        return clock->elapsed();
    });
}

void LabelCanvas::setClock(std::function<qint64()> nowMs) {
    nowMs_ = std::move(nowMs);
    lastFrameMs_ = nowMs_();
}

void LabelCanvas::markDirty(Sprite& sprite) {
    sprite.dirty = true;
    anyDirty_ = true;
    // A ship that starts to move is painted at once: that first step is what a player
    // waits for. While it keeps moving, its steps go with the capped frames.
    if (sprite.atOnce && !sprite.inLastFrame) urgent_ = true;
}

void LabelCanvas::scheduleFrame() {
    if (!anyDirty_) return;
    // A frame that is due, or that a player's move asks for, is painted with this change,
    // in the wake-up of the event that made it. While the game ticks, a later tick brings
    // the due frame; the timer, set a tick later than that, paints only what no tick
    // followed (a frozen field, a lobby).
    const qint64 since = nowMs_() - lastFrameMs_;
    if (urgent_ || since >= kFrameMs - kFrameSlackMs)
        paintFrame();
    else if (!frame_.isActive())
        frame_.start(kFrameMs - since + kTickMs);
}

void LabelCanvas::paintFrame() {
    frame_.stop();
    anyDirty_ = urgent_ = false;
    // One rectangle around every change: the painter and the X server handle one rectangle
    // for far less than the many pieces of a region, the space between included.
    QRect changed;
    for (Sprite& s : sprites_) {
        s.inLastFrame = s.dirty;
        if (!s.dirty) continue;
        const QRect now = s.drawn.visible() ? s.drawn.rect : QRect();
        changed |= s.painted.united(now);
        s.painted = now;
        s.dirty = false;
    }
    // Painted and handed to the window system now, not at Qt's next update request.
    if (isVisible()) repaint(changed);
    lastFrameMs_ = nowMs_();
}

void LabelCanvas::forgetImages(Sprite& s) {
    s.image = QImage();
    s.overWindow = QImage();
}

void LabelCanvas::add(ui::Label& label) {
    sprites_.push_back({&label, label, draw(label), QStaticText(), QImage(), QImage(), QRect(), false, false, false});
    Sprite& s = sprites_.back();
    s.text.setTextFormat(Qt::PlainText);
    s.text.setPerformanceHint(QStaticText::AggressiveCaching);
    s.text.setText(s.drawn.text);
    s.text.prepare(QTransform(), s.drawn.font);
    markDirty(s);
    scheduleFrame();
}

LabelCanvas::Drawn LabelCanvas::draw(const ui::Label& m) const {
    Drawn d;
    d.look = m.look();
    d.rect = PixelRect(m);
    const bool symbol = m.font.face == kSymbolFace;
    d.text = symbol ? SymbolText(m.caption) : Latin1(m.caption);
    d.font = font();
    if (symbol)
        d.font.setFamily(kSymbolStandIn);
    else if (!m.font.face.empty())
        d.font.setFamily(Latin1(m.font.face));
    if (m.font.size > 0) d.font.setPointSizeF(m.font.size);
    return d;
}

void LabelCanvas::sync() {
    for (Sprite& s : sprites_) {
        const ui::Label& m = *s.model;
        if (s.drawn.look == m.look()) {
            // The common case: nothing changed, or only the place (a moving sprite).
            if (SamePlace(s.place, m)) continue;
            s.place = m;
            const QRect rect = PixelRect(m);
            if (rect == s.drawn.rect) continue;
            if (rect.size() != s.drawn.rect.size()) forgetImages(s);
            s.drawn.rect = rect;
            if (s.drawn.visible()) markDirty(s);
            continue;
        }
        s.place = m;
        Drawn now = draw(m);
        markDirty(s);
        forgetImages(s);
        if (now.text != s.drawn.text) s.text.setText(now.text);
        if (now.text != s.drawn.text || now.font != s.drawn.font) s.text.prepare(QTransform(), now.font);
        s.drawn = std::move(now);
    }
    scheduleFrame();
}

void LabelCanvas::drawAtOnce(const ui::Label& label) {
    for (Sprite& s : sprites_)
        if (s.model == &label) s.atOnce = true;
}

const LabelCanvas::Drawn* LabelCanvas::drawnOf(const ui::Label& label) const {
    for (const Sprite& s : sprites_)
        if (s.model == &label) return &s.drawn;
    return nullptr;
}

QImage LabelCanvas::render(const Sprite& s, bool overWindow) const {
    const Drawn& d = s.drawn;
    const qreal ratio = devicePixelRatioF();
    const ui::LabelLook& look = d.look;
    const bool opaque = look.backStyle == ui::BackStyle::Opaque;
    QImage image((QSizeF(d.rect.size()) * ratio).toSize(),
                 opaque || overWindow ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    // A font's points take as many pixels in the image as on the screen.
    constexpr double kInchesPerMeter = 0.0254;
    image.setDotsPerMeterX(qRound(logicalDpiX() / kInchesPerMeter));
    image.setDotsPerMeterY(qRound(logicalDpiY() / kInchesPerMeter));
    const QPalette& colors = palette();
    const QColor window = colors.color(QPalette::Window);
    image.fill(opaque ? ColorOr(look.backColor, window) : overWindow ? window : QColor(Qt::transparent));
    QPainter painter(&image);
    painter.setFont(d.font);
    painter.setPen(ColorOr(look.foreColor, colors.color(QPalette::WindowText)));
    const qreal x = look.alignment == ui::Alignment::Center ? (d.rect.width() - s.text.size().width()) / 2
                                                         : (look.border ? 2 : 0);
    painter.drawStaticText(QPointF(x, look.border ? 1 : 0), s.text);
    if (look.border) {
        painter.setPen(colors.color(QPalette::WindowText));
        painter.drawRect(QRect(QPoint(), d.rect.size()).adjusted(0, 0, -1, -1));
    }
    return image;
}

const QImage& LabelCanvas::imageToPaint(size_t index, qreal ratio) {
    Sprite& s = sprites_[index];
    const bool opaque = s.drawn.look.backStyle == ui::BackStyle::Opaque;
    bool bare = !opaque;
    for (size_t k = 0; bare && k < index; ++k)
        bare = !sprites_[k].drawn.visible() || !sprites_[k].drawn.rect.intersects(s.drawn.rect);
    QImage& image = bare ? s.overWindow : s.image;
    if (image.isNull() || image.devicePixelRatio() != ratio) image = render(s, bare);
    return image;
}

void LabelCanvas::paintEvent(QPaintEvent* event) {
    // The painter is clipped to the changed places already; labels clip to their images.
    QPainter painter(this);
    const QRegion& dirty = event->region();
    const QColor window = palette().color(QPalette::Window);
    for (const QRect& r : dirty) painter.fillRect(r, window);
    const qreal ratio = devicePixelRatioF();
    for (size_t i = 0; i < sprites_.size(); ++i) {
        const Drawn& d = sprites_[i].drawn;
        if (!d.visible() || d.rect.isEmpty() || !dirty.intersects(d.rect)) continue;
        painter.drawImage(d.rect.topLeft(), imageToPaint(i, ratio));
    }
}

void LabelCanvas::changeEvent(QEvent* event) {
    // Colours and fonts the labels take from the window are drawn into their images.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::FontChange)
        for (Sprite& s : sprites_) forgetImages(s);
    QWidget::changeEvent(event);
}

const ui::Label* LabelCanvas::labelAt(const QPoint& point) const {
    for (auto it = sprites_.rbegin(); it != sprites_.rend(); ++it)
        if (it->drawn.visible() && it->drawn.rect.contains(point)) return it->model;
    return nullptr;
}

void LabelCanvas::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    pressed_ = labelAt(event->position().toPoint());
}

void LabelCanvas::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    const ui::Label* pressed = pressed_;
    pressed_ = nullptr;
    if (!pressed || labelAt(event->position().toPoint()) != pressed || !pressed->onClick) return;
    pressed->onClick();
    afterEvent_();
}

}  // namespace app
