#include "app/view/label_canvas.h"

#include <QElapsedTimer>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPolygonF>
#include <algorithm>
#include <cmath>
#include <memory>

#include "app/toolkit/qt_convert.h"
#include "app/view/symbol_font.h"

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

// Up to this many pixels, a frame's changes go to the screen as one rectangle around them
// all: a whole field at zoom 1.
constexpr qint64 kOneRectangleArea = 70000;

qint64 Area(const QRect& r) { return r.isEmpty() ? 0 : qint64(r.width()) * r.height(); }

// The rectangles of a frame, each joined with another where they overlap or where the
// rectangle around both adds little to what they cover themselves (neighbours in a row of
// saucers, a shot and its ship), so that the screen gets a few pieces with little space
// between.
QRegion JoinedNearby(std::vector<QRect> pieces) {
    for (bool joined = true; joined;) {
        joined = false;
        for (size_t i = 0; i < pieces.size() && !joined; ++i)
            for (size_t k = i + 1; k < pieces.size() && !joined; ++k) {
                const QRect both = pieces[i].united(pieces[k]);
                if (!pieces[i].intersects(pieces[k]) && Area(both) > (Area(pieces[i]) + Area(pieces[k])) * 3 / 2)
                    continue;
                pieces[i] = both;
                pieces.erase(pieces.begin() + static_cast<std::ptrdiff_t>(k));
                joined = true;
            }
    }
    QRegion region;
    for (const QRect& r : pieces) region += r;
    return region;
}

bool SamePlace(const ui::Placed& a, const ui::Placed& b) {
    return a.left() == b.left() && a.top() == b.top() && a.width() == b.width() && a.height() == b.height();
}

// What a mark covers beyond its label's place.
QRect BurstRect(const QRect& r) { return r.adjusted(-3, -3, 3, 3); }
QRect RingRect(const QRect& r) { return r.adjusted(-4, -4, 4, 4); }

// A hit: an orange star over the label's last place, its caption on it in red.
void DrawBurst(QPainter& painter, const QRect& r, const QString& text, const QFont& font) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QPointF centre = QRectF(r).center();
    const qreal rx = r.width() / 2.0 + 2, ry = r.height() / 2.0 + 2;
    QPolygonF star;
    constexpr int kPoints = 16;
    constexpr qreal kPi = 3.14159265358979323846;
    for (int i = 0; i < kPoints; ++i) {
        const qreal reach = i % 2 ? 0.45 : 1.0;
        const qreal angle = i * 2 * kPi / kPoints;
        star << centre + QPointF(std::cos(angle) * rx * reach, std::sin(angle) * ry * reach);
    }
    painter.setPen(QPen(QColor(220, 40, 0), 1));
    painter.setBrush(QColor(255, 170, 0));
    painter.drawPolygon(star);
    painter.setFont(font);
    painter.setPen(QColor(200, 0, 0));
    painter.drawText(r, Qt::AlignCenter | Qt::TextSingleLine, text);
    painter.restore();
}

// The saucer that came down: a red ring around it, the saucer showing through.
void DrawRing(QPainter& painter, const QRect& r) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(230, 0, 0), 2));
    painter.setBrush(QColor(255, 0, 0, 60));
    painter.drawEllipse(QRectF(r).adjusted(-2, -2, 2, 2));
    painter.restore();
}

// The width a label's caption has in it at the factor: all of it, but for a border and the
// text's inset from it.
int RoomForText(int width, const ui::LabelLook& look, int zoom) {
    if (!look.border) return width;
    return width - (look.alignment == ui::Alignment::Center ? 2 : 3) * zoom;
}

}  // namespace

LabelCanvas::LabelCanvas(QWidget* window, std::function<int()> zoom) : QWidget(window), zoom_(std::move(zoom)) {
    // The canvas paints the window's background itself, under the labels.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::NoFocus);
    setGeometry(0, 0, window->width(), window->height());
    frame_.setSingleShot(true);
    frame_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&frame_, &QTimer::timeout, this, [this] { paintFrame(); });
    hitsEnd_.setSingleShot(true);
    QObject::connect(&hitsEnd_, &QTimer::timeout, this, [this] {
        followMarks();
        scheduleFrame();
    });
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
    if (sprite.model->drawnAtOnce && !sprite.inLastFrame) urgent_ = true;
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
    // for far less than the many pieces of a region, the space between included. Where
    // that space grows large (the window drawn at a zoom, the sprites far apart), the
    // changes nearby are joined into a few rectangles instead, which cost their pixels only.
    QRect changed = marksChanged_;
    std::vector<QRect> pieces;
    if (!marksChanged_.isEmpty()) pieces.push_back(marksChanged_);
    marksChanged_ = QRect();
    for (Sprite& s : sprites_) {
        s.inLastFrame = s.dirty;
        if (!s.dirty) continue;
        const QRect now = s.drawn.visible() ? s.drawn.rect : QRect();
        const QRect piece = s.painted.united(now);
        changed |= piece;
        if (!piece.isEmpty()) pieces.push_back(piece);
        s.painted = now;
        s.dirty = false;
    }
    // Painted and handed to the window system now, not at Qt's next update request.
    if (isVisible()) {
        if (Area(changed) <= kOneRectangleArea)
            repaint(changed);
        else
            repaint(JoinedNearby(std::move(pieces)));
    }
    lastFrameMs_ = nowMs_();
}

void LabelCanvas::forgetImages(Sprite& s) {
    s.image = QImage();
    s.overWindow = QImage();
}

void LabelCanvas::add(ui::Label& label) {
    // After every label of its layer and below, before those above it.
    const auto at = std::find_if(sprites_.begin(), sprites_.end(),
                                 [&](const Sprite& s) { return s.model->layer > label.layer; });
    Sprite& s = *sprites_.insert(at, {&label, label, draw(label), QStaticText(), QImage(), QImage(), QRect(), false, false});
    s.text.setTextFormat(Qt::PlainText);
    s.text.setPerformanceHint(QStaticText::AggressiveCaching);
    s.text.setText(s.drawn.text);
    s.text.prepare(QTransform(), s.drawn.font);
    // What lies under a transparent label may have changed.
    for (Sprite& other : sprites_) forgetImages(other);
    markDirty(s);
    scheduleFrame();
}

void LabelCanvas::zoomChanged() {
    zoomedFonts_.clear();
    for (Sprite& s : sprites_) {
        s.place = *s.model;
        s.drawn = draw(*s.model);
        s.text.setText(s.drawn.text);
        s.text.prepare(QTransform(), s.drawn.font);
        forgetImages(s);
        s.painted = s.drawn.visible() ? s.drawn.rect : QRect();
        s.dirty = false;
    }
    // The window is drawn anew at its new size.
    update();
}

QFont LabelCanvas::zoomedFont(const QFont& atOne, const QString& text, int room) const {
    const int zoom = zoom_();
    if (zoom == 1 && room <= 0) return atOne;
    QFont zoomed = atOne;
    const qreal size = atOne.pointSizeF() * zoom;
    zoomed.setPointSizeF(size);
    if (text.isEmpty()) return zoomed;
    const QString key = atOne.key() + QLatin1Char('\n') + QString::number(room) + QLatin1Char('\n') + text;
    if (auto known = zoomedFonts_.constFind(key); known != zoomedFonts_.cend()) return *known;
    // Not many: captions come from a short list, but outside text can bring new ones.
    if (zoomedFonts_.size() > 512) zoomedFonts_.clear();
    const auto wideIn = [this, &text](const QFont& font) { return QFontMetricsF(font, this).horizontalAdvance(text); };
    const qreal limit = wideIn(atOne) * zoom;
    qreal wide = wideIn(zoomed);
    if (zoom != 1) {
        // Scaled by what it is too wide or too narrow (a little larger at most), then smaller
        // in small steps while hinting still widens it: the text takes the factor times its
        // width at 1, so a label shows as much of its caption as it does at 1.
        qreal fitted = std::min(size * limit / wide, size * 1.2);
        for (int step = 0; step < 24 && fitted > 1; ++step) {
            zoomed.setPointSizeF(fitted);
            wide = wideIn(zoomed);
            if (wide <= limit) break;
            fitted -= 0.25;
        }
    }
    // The places were designed for a narrower dialog font than the stand-in face: a caption
    // a little wider than its label has its letters drawn closer together, at their size
    // (a font a pixel smaller is a tenth smaller and paler), so that it shows whole. By a
    // fifth of a letter at most: a longer caption shows its beginning, as designed.
    if (room > 0 && wide > room && wide - room <= wide / 5) {
        const qreal letters = static_cast<qreal>(text.size());
        const qreal closest = -wide / letters / 5;
        QFont closer = zoomed;
        qreal spacing = 0, closerWide = wide;
        for (int step = 0; step < 8 && closerWide > room && spacing > closest; ++step) {
            spacing = std::max(spacing - (closerWide - room) / letters - 0.01, closest);
            closer.setLetterSpacing(QFont::AbsoluteSpacing, spacing);
            closerWide = wideIn(closer);
        }
        if (closerWide <= room) zoomed = closer;
    }
    zoomedFonts_.insert(key, zoomed);
    return zoomed;
}

LabelCanvas::Drawn LabelCanvas::draw(const ui::Label& m) const {
    Drawn d;
    d.look = m.look();
    const int zoom = zoom_();
    d.rect = PixelRect(m, zoom);
    const bool symbol = m.font.face == kSymbolFace;
    d.text = symbol ? SymbolText(m.caption) : Latin1(m.caption);
    // The window's font is drawn at the zoom already; a label's own is chosen from its
    // size at 1.
    QFont atOne = font();
    if (zoom != 1) atOne.setPointSizeF(atOne.pointSizeF() / zoom);
    if (symbol)
        atOne.setFamily(kSymbolStandIn);
    else if (!m.font.face.empty())
        atOne.setFamily(Latin1(m.font.face));
    if (m.font.size > 0) atOne.setPointSizeF(m.font.size);
    // Only a caption in the windows' own font is fitted to its label: one in a font of the
    // label's own shows as designed.
    const bool ownFont = symbol || !m.font.face.empty() || m.font.size > 0;
    d.font = zoomedFont(atOne, d.text, ownFont ? 0 : RoomForText(d.rect.width(), d.look, zoom));
    return d;
}

void LabelCanvas::marksChanged(const QRect& rect) {
    marksChanged_ |= rect;
    anyDirty_ = true;
}

void LabelCanvas::followMarks() {
    const qint64 now = nowMs_();
    qint64 next = -1;
    for (auto it = hits_.begin(); it != hits_.end();) {
        if (it->until <= now) {
            marksChanged(BurstRect(it->rect));
            it = hits_.erase(it);
        } else {
            next = next < 0 ? it->until : std::min(next, it->until);
            ++it;
        }
    }
    // A fast clock of a test's own may run ahead of the timer, a slow one behind it.
    if (next >= 0) hitsEnd_.start(static_cast<int>(std::clamp<qint64>(next - now, 1, kHitMarkMs)));
    for (Sprite& s : sprites_) {
        if (!s.model->markedWhile) continue;
        const QRect ring = s.model->markedWhile() && s.drawn.visible() ? RingRect(s.drawn.rect) : QRect();
        if (ring == s.ring) continue;
        marksChanged(s.ring | ring);
        s.ring = ring;
    }
}

void LabelCanvas::sync() {
    for (Sprite& s : sprites_) {
        const ui::Label& m = *s.model;
        if (s.drawn.look == m.look()) {
            // The common case: nothing changed, or only the place (a moving sprite).
            if (SamePlace(s.place, m)) continue;
            s.place = m;
            const QRect rect = PixelRect(m, zoom_());
            if (rect == s.drawn.rect) continue;
            // A new width may ask for the letters closer together (drawn anew below); a move
            // does not.
            if (rect.width() == s.drawn.rect.width()) {
                if (rect.size() != s.drawn.rect.size()) forgetImages(s);
                s.drawn.rect = rect;
                if (s.drawn.visible()) markDirty(s);
                continue;
            }
        }
        // Where a marked label vanishes, its place as last drawn is marked for a moment.
        if (m.markedWhereGone && s.drawn.visible() && !m.visible && s.drawn.rect.intersects(rect())) {
            hits_.push_back({s.drawn.rect, s.drawn.text, s.drawn.font, nowMs_() + kHitMarkMs});
            marksChanged(BurstRect(s.drawn.rect));
        }
        s.place = m;
        Drawn now = draw(m);
        markDirty(s);
        forgetImages(s);
        if (now.text != s.drawn.text) s.text.setText(now.text);
        if (now.text != s.drawn.text || now.font != s.drawn.font) s.text.prepare(QTransform(), now.font);
        s.drawn = std::move(now);
    }
    followMarks();
    scheduleFrame();
}

std::vector<QRect> LabelCanvas::marksShown() const {
    std::vector<QRect> shown;
    for (const HitMark& h : hits_) shown.push_back(BurstRect(h.rect));
    for (const Sprite& s : sprites_)
        if (!s.ring.isEmpty()) shown.push_back(s.ring);
    return shown;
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
    // The border and the text's inset grow with the zoom, as the label does.
    const int z = zoom_();
    const qreal x = look.alignment == ui::Alignment::Center ? (d.rect.width() - s.text.size().width()) / 2
                                                         : (look.border ? 2 * z : 0);
    painter.drawStaticText(QPointF(x, look.border ? z : 0), s.text);
    if (look.border) {
        const QColor line = colors.color(QPalette::WindowText);
        const int w = d.rect.width(), h = d.rect.height();
        painter.fillRect(QRect(0, 0, w, z), line);
        painter.fillRect(QRect(0, h - z, w, z), line);
        painter.fillRect(QRect(0, 0, z, h), line);
        painter.fillRect(QRect(w - z, 0, z, h), line);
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
    // Each rectangle of the changed places on its own: a painter clipped to one rectangle
    // copies the labels' images at full speed, where a clip of many pieces goes by spans.
    // Labels clip to their images.
    QPainter painter(this);
    const QRegion& dirty = event->region();
    const QColor window = palette().color(QPalette::Window);
    const qreal ratio = devicePixelRatioF();
    for (const QRect& r : dirty) {
        if (dirty.rectCount() > 1) painter.setClipRect(r);
        painter.fillRect(r, window);
        for (size_t i = 0; i < sprites_.size(); ++i) {
            const Drawn& d = sprites_[i].drawn;
            if (!d.visible() || d.rect.isEmpty() || !r.intersects(d.rect)) continue;
            painter.drawImage(d.rect.topLeft(), imageToPaint(i, ratio));
        }
    }
    if (dirty.rectCount() > 1) painter.setClipRegion(dirty);
    for (const Sprite& s : sprites_)
        if (!s.ring.isEmpty() && dirty.intersects(s.ring)) DrawRing(painter, s.drawn.rect);
    for (const HitMark& h : hits_)
        if (dirty.intersects(BurstRect(h.rect))) DrawBurst(painter, h.rect, h.text, h.font);
}

void LabelCanvas::changeEvent(QEvent* event) {
    // Colours and fonts the labels take from the window are drawn into their images.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::FontChange)
        for (Sprite& s : sprites_) forgetImages(s);
    if (event->type() == QEvent::FontChange) zoomedFonts_.clear();
    QWidget::changeEvent(event);
}

const ui::Label* LabelCanvas::labelAt(const QPoint& point) const {
    for (auto it = sprites_.rbegin(); it != sprites_.rend(); ++it)
        if (it->model->onClick && it->drawn.visible() && it->drawn.rect.contains(point)) return it->model;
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
}

}  // namespace app
