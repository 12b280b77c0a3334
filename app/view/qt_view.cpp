#include "app/view/qt_view.h"

#include <QAbstractItemView>
#include <QCloseEvent>
#include <QCompleter>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QShortcut>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <cstdint>
#include <optional>

#include "app/toolkit/desktop_keys.h"
#include "app/view/drop_down_box.h"
#include "app/view/label_canvas.h"
#include "app/view/own_frame.h"
#include "app/view/placement.h"
#include "app/toolkit/qt_convert.h"
#include "app/view/symbol_font.h"
#include "app/view/zoom.h"

namespace app {
namespace {

constexpr int kTranscriptRedrawMs = 50;

// The text from `from` on as shown: a run with no line end is broken into lines of
// QtView::kShownLineLimit characters, since laying out one ever-longer line costs more
// with every piece appended to it. `run` carries the last line's length from one
// append to the next.
QString ShownLines(const std::string& text, size_t from, size_t& run) {
    QString shown;
    shown.reserve(static_cast<qsizetype>(text.size() - from + (text.size() - from) / QtView::kShownLineLimit + 1));
    for (size_t i = from; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\n' || c == '\r') {
            run = 0;
        } else if (run == QtView::kShownLineLimit) {
            shown += QLatin1Char('\n');
            run = 1;
        } else {
            ++run;
        }
        shown += QLatin1Char(c);
    }
    return shown;
}

int16_t KeyCode(int qtKey) {
    switch (qtKey) {
    case Qt::Key_Left: return ui::kKeyLeft;
    case Qt::Key_Up: return ui::kKeyUp;
    case Qt::Key_Right: return ui::kKeyRight;
    case Qt::Key_Down: return ui::kKeyDown;
    default: return 0;
    }
}

void SetColors(QWidget* w, const ui::Color& fore, const ui::Color& back, QPalette::ColorRole foreRole,
               QPalette::ColorRole backRole) {
    QPalette palette = w->palette();
    palette.setColor(foreRole, ColorOr(fore, palette.color(foreRole)));
    palette.setColor(backRole, ColorOr(back, palette.color(backRole)));
    w->setPalette(palette);
}

// The windows' own default font: small, like the classic desktop's dialog font, so that
// the designed label sizes hold their captions; larger by the zoom.
QFont ZoomedWindowFont(int zoom) { return QFont(kSymbolStandIn, 7 * zoom); }

}  // namespace

class WindowView : public QWidget {
public:
    // `zoom`: the factor the window is drawn at, asked of the view, which tells the window
    // when it changes.
    // `placeForGame`: where the window goes as a game starts in it, unless the player has
    // moved it.
    WindowView(ui::Window& model, uint64_t& shownCount, std::function<int()> zoom, RepeatTiming keyRepeat,
               const std::function<void(int)>& zoomKey, std::function<void()> screenChange,
               std::function<void(WindowView&)> placeForGame)
        : model_(model), shownCount_(shownCount), zoom_(std::move(zoom)), repeat_(keyRepeat),
          screenChange_(std::move(screenChange)), placeForGame_(std::move(placeForGame)) {
        if (model.frame == ui::FrameKind::FixedSingle && OwnFrame::Needed()) {
            setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
            frame_ = new OwnFrame(this);
            client_ = frame_->client();
        } else if (model.frame == ui::FrameKind::FixedSingle) {
            setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
        } else {
            setWindowFlags(Qt::Window);
        }
        setFocusPolicy(model.takesKeys() ? Qt::StrongFocus : Qt::NoFocus);
        setFont(ZoomedWindowFont(zoom_()));
        canvas_ = new LabelCanvas(client_, zoom_);
        for (const ui::Control& c : model.controls()) build(c);
        applyZoom();
        QWidget* previous = nullptr;
        for (void* control : model.focusOrder()) {
            QWidget* w = widgetFor(control);
            if (!w) continue;
            if (previous) setTabOrder(previous, w);
            previous = w;
        }
        // The desktop's zoom keys, wherever the keyboard is in the window: 1 larger, -1
        // smaller, 0 back to the factor the screen suggests.
        const auto zoomOn = [this, zoomKey](const QKeySequence& keys, int step) {
            auto* shortcut = new QShortcut(keys, this);
            shortcut->setContext(Qt::WindowShortcut);
            QObject::connect(shortcut, &QShortcut::activated, this, [zoomKey, step] { zoomKey(step); });
        };
        zoomOn(QKeySequence::ZoomIn, 1);
        zoomOn(QKeySequence(Qt::CTRL | Qt::Key_Equal), 1);
        zoomOn(QKeySequence::ZoomOut, -1);
        zoomOn(QKeySequence(Qt::CTRL | Qt::Key_0), 0);
        repeatClock_.start();
        repeatTimer_.setSingleShot(true);
        repeatTimer_.setTimerType(Qt::PreciseTimer);
        QObject::connect(&repeatTimer_, &QTimer::timeout, this, [this] { repeatHeldKeys(); });
        bringUpToDate();
    }

    void setKeyRepeat(RepeatTiming timing) { repeat_.setTiming(timing); }
    bool repeatComes() const { return repeat_.nextMs().has_value(); }

    // The view's factor has changed: every size and place of the window anew, its labels,
    // boxes and buttons, and the windows' default font.
    void zoomChanged() { applyZoom(); }

    const ui::Window& model() const { return model_; }
    uint64_t shownAt() const { return shownAt_; }

    void redrawNow() {
        for (TextView& t : texts_)
            if (t.redraw && t.redraw->isActive()) {
                t.redraw->stop();
                redrawTranscript(t);
            }
    }
    LabelCanvas& canvas() const { return *canvas_; }

    // What a window placed beside this one leaves in sight: the buttons of the steps a
    // player takes next from it, hidden for now or not, and its close button.
    std::vector<QRect> inSight() const {
        std::vector<QRect> keep = {CloseButtonArea(frameGeometry(), geometry())};
        for (const ButtonView& b : buttons_)
            if (b.model->keptInSight)
                keep.emplace_back(b.widget->parentWidget()->mapToGlobal(b.widget->geometry().topLeft()),
                                  b.widget->size());
        return keep;
    }
    bool movedByPlayer() const { return movedByPlayer_; }
    // Where the program puts the window: the desktop takes it from there, and keeps it
    // within the screen.
    void placeAt(QPoint frameTopLeft) {
        if (frameTopLeft == frameGeometry().topLeft()) return;
        move(frameTopLeft);
        settle();
    }

    void sync() {
        // A window that stays hidden is brought up to date when it is shown.
        if (model_.shown() || isVisible()) bringUpToDate();
    }

protected:
    void keyPressEvent(QKeyEvent* e) override {
        // An open list has taken Esc already: it reaches the window once none is.
        if (model_.closesOnEscape && e->key() == Qt::Key_Escape) {
            model_.CloseRequested();
            return;
        }
        if (!model_.takesKeys()) return QWidget::keyPressEvent(e);
        const int16_t code = KeyCode(e->key());
        if (code == 0) return model_.KeyDown(code);
        // The desktop repeats only the last key pressed: the repeats of every held key are
        // the view's own (repeatHeldKeys), and the desktop's are not counted again.
        if (e->isAutoRepeat()) return;
        Holders& h = held_[code - ui::kKeyLeft];
        if (e->device() == PadKeyboard()) {
            ++h.pads;
        } else {
            // Qt marks a repeat only where the press was in as it read the release; a
            // press of a key the keyboard holds is the desktop's repeat all the same.
            if (h.keyboard) return;
            h.keyboard = true;
        }
        repeat_.press(code, repeatClock_.elapsed());
        scheduleRepeat();
        model_.KeyDown(code);
    }
    void keyReleaseEvent(QKeyEvent* e) override {
        if (!model_.takesKeys()) return QWidget::keyReleaseEvent(e);
        // X11 sends a repeat as a release and a press: a repeat's release is no release.
        if (e->isAutoRepeat()) return;
        const int16_t code = KeyCode(e->key());
        if (code == 0) return model_.KeyUp(code);
        Holders& h = held_[code - ui::kKeyLeft];
        // A key this window did not see pressed (pressed elsewhere, or let go here when the
        // window lost the keyboard) has no release here either.
        if (e->device() == PadKeyboard()) {
            if (h.pads == 0) return;
            --h.pads;
        } else {
            if (!h.keyboard) return;
            // A desktop repeat's release that Qt took for the player's: the key is still down.
            if (DesktopHoldsKey(e->nativeScanCode()).value_or(false)) return;
            h.keyboard = false;
        }
        if (!h.any()) repeat_.release(code);
        scheduleRepeat();
        model_.KeyUp(code);
    }
    void changeEvent(QEvent* e) override {
        if (frame_ && e->type() == QEvent::ActivationChange) frame_->update();
        if (e->type() == QEvent::ActivationChange && !isActiveWindow()) letGoOfTheKeyboard();
        QWidget::changeEvent(e);
    }
    void hideEvent(QHideEvent* e) override {
        letGoOfTheKeyboard();
        QWidget::hideEvent(e);
    }
    void resizeEvent(QResizeEvent*) override {
        if (!frame_) canvas_->setGeometry(rect());
        if (!settling_.hasExpired()) keepOnScreen();
    }
    // The window manager places a window that is shown, and answers a new size, a moment
    // later: what it does then is kept within the screen too. A move of the player's own
    // comes later and is left as it is.
    void moveEvent(QMoveEvent*) override {
        if (!settling_.hasExpired())
            keepOnScreen();
        else if (isVisible())
            movedByPlayer_ = true;
    }
    void closeEvent(QCloseEvent* e) override {
        // The model decides what closing means; the drawing follows it.
        e->ignore();
        model_.CloseRequested();
    }

private:
    struct TextView {
        ui::TextBox* model;
        QLineEdit* line = nullptr;
        QPlainTextEdit* multi = nullptr;
        uint64_t generation = ~0ull;
        size_t shownSize = 0;
        size_t shownRun = 0;  // length of the last shown line so far
        QTimer* redraw = nullptr;  // transcripts: at most one redraw per 50 ms
        DropDownBox* dropDown = nullptr;  // a box with a list: `line` is its line
    };
    // Who holds a field key: the keyboard, and how many pads.
    struct Holders {
        bool keyboard = false;
        int pads = 0;
        bool any() const { return keyboard || pads > 0; }
    };

    void repeatHeldKeys() {
        for (int code : repeat_.due(repeatClock_.elapsed())) {
            // What a repeat does may close the window or open a box, which lets go.
            if (!repeat_.held(code)) continue;
            model_.KeyDown(static_cast<int16_t>(code));
        }
        scheduleRepeat();
    }
    void scheduleRepeat() {
        if (const std::optional<int64_t> next = repeat_.nextMs())
            repeatTimer_.start(static_cast<int>(std::clamp<int64_t>(*next - repeatClock_.elapsed(), 0, 60000)));
        else
            repeatTimer_.stop();
    }
    // The window has lost the keyboard (a box opened over it, another window took it, it
    // was hidden): the releases of the keys held go elsewhere, so they are let go now, as
    // a pad lets go of its own when its keys go to another window. The pads' keys stay
    // with their pads, which steer a field whether it is active or not.
    void letGoOfTheKeyboard() {
        for (int i = 0; i < 4; ++i) {
            Holders& h = held_[i];
            if (!h.keyboard) continue;
            h.keyboard = false;
            const int16_t code = static_cast<int16_t>(ui::kKeyLeft + i);
            if (!h.any()) repeat_.release(code);
            model_.KeyUp(code);
        }
        scheduleRepeat();
    }

    struct ButtonView {
        ui::Button* model;
        QPushButton* widget;
        std::string caption;  // as shown, compared with the model's without building a QString
    };

    void applyZoom() {
        const int zoom = zoom_();
        setFont(ZoomedWindowFont(zoom));
        canvas_->zoomChanged();
        const QSize client(Pixels(static_cast<float>(model_.clientWidth), zoom),
                           Pixels(static_cast<float>(model_.clientHeight), zoom));
        if (frame_) {
            frame_->setGeometry(0, 0, client.width() + 2 * OwnFrame::kBorder,
                                OwnFrame::kTitleHeight + client.height() + OwnFrame::kBorder);
            client_->setGeometry(OwnFrame::kBorder, OwnFrame::kTitleHeight, client.width(), client.height());
            canvas_->setGeometry(client_->rect());
            setFixedSize(frame_->size());
        } else if (model_.frame == ui::FrameKind::FixedSingle) {
            setFixedSize(client);
        } else {
            resize(client);
        }
        for (TextView& t : texts_) {
            widgetFor(t.model)->setGeometry(PixelRect(*t.model, zoom));
            // The list that typing opens is a window of its own: it takes no font from the box.
            if (t.dropDown && t.dropDown->completer()) t.dropDown->completer()->popup()->setFont(font());
        }
        for (ButtonView& b : buttons_) b.widget->setGeometry(PixelRect(*b.model, zoom));
        settle();
    }

    void settle() {
        settling_ = QDeadlineTimer(kSettlingMs);
        keepOnScreen();
    }

    // A window that is shown or has grown is moved back into its screen's free area,
    // where it can be.
    void keepOnScreen() {
        if (!isVisible() || !screen()) return;
        const QRect area = screen()->availableGeometry();
        const QRect outer = frameGeometry();
        QPoint to = outer.topLeft();
        if (outer.right() > area.right()) to.rx() -= outer.right() - area.right();
        if (outer.bottom() > area.bottom()) to.ry() -= outer.bottom() - area.bottom();
        to.rx() = std::max(to.x(), area.left());
        to.ry() = std::max(to.y(), area.top());
        if (to != outer.topLeft()) move(to);
    }

    void bringUpToDate() {
        if (model_.caption != title_) {
            title_ = model_.caption;
            setWindowTitle(Latin1(title_));
            if (frame_) frame_->setCaption(Latin1(title_));
        }
        canvas_->sync();
        for (TextView& t : texts_) syncText(t);
        for (ButtonView& b : buttons_) syncButton(b);
        // A game starts in the window: it goes where the next step stays in sight, before
        // it shows where it was not shown.
        const bool asksKeyboard = model_.keyboardRequests() != keyboardRequests_;
        if (asksKeyboard && model_.shown() && model_.takesKeys() && !movedByPlayer_) placeForGame_(*this);
        if (model_.shown() != isVisible()) {
            setVisible(model_.shown());
            if (model_.shown()) {
                if (!watchingScreen_ && windowHandle()) {
                    watchingScreen_ = true;
                    QObject::connect(windowHandle(), &QWindow::screenChanged, this, [this] { screenChange_(); });
                }
                shownAt_ = ++shownCount_;
                settle();     // shown again where it stood before, or where the desktop puts it
                // A window manager may place a window that shows anew by its own rule: once
                // it has, the game's window goes where the program put it.
                if (asksKeyboard && model_.takesKeys())
                    QTimer::singleShot(kSettlingMs / 2, this, [this] {
                        if (isVisible() && !movedByPlayer_) placeForGame_(*this);
                    });
                redrawNow();  // what came in while it was hidden
                focusFirst();
            }
        }
        if (model_.keyboardRequests() != keyboardRequests_) {
            keyboardRequests_ = model_.keyboardRequests();
            if (isVisible()) {
                raise();
                focusFirst();
            }
        }
    }

    void build(const ui::Control& c) {
        if (ui::Label* l = c.label()) {
            canvas_->add(*l);
        } else if (ui::TextBox* t = c.textBox()) {
            TextView view{t};
            if (t->multiLine) {
                view.multi = new QPlainTextEdit(client_);
                view.multi->setReadOnly(t->readOnly);
                view.multi->setVerticalScrollBarPolicy(t->verticalScrollBar ? Qt::ScrollBarAlwaysOn
                                                                            : Qt::ScrollBarAsNeeded);
                SetColors(view.multi, t->foreColor, t->backColor, QPalette::Text, QPalette::Base);
                view.redraw = new QTimer(view.multi);
                view.redraw->setSingleShot(true);
                view.redraw->setInterval(kTranscriptRedrawMs);
                const size_t index = texts_.size();  // texts_ only grows while the window is built
                QObject::connect(view.redraw, &QTimer::timeout, view.multi,
                                 [this, index] { redrawTranscript(texts_[index]); });
            } else if (t->dropDown) {
                view.dropDown = new DropDownBox(*t, client_);
                view.line = view.dropDown->lineEdit();
            } else {
                view.line = new QLineEdit(client_);
                QObject::connect(view.line, &QLineEdit::textEdited, view.line, [t](const QString& s) {
                    t->setText(ModelText(s));
                    if (t->onEdited) t->onEdited();
                });
            }
            if (view.line) {
                QObject::connect(view.line, &QLineEdit::returnPressed, view.line, [this] {
                    if (ui::Button* b = model_.defaultButton()) {
                        b->click();
                    }
                });
            }
            texts_.push_back(view);
        } else if (ui::Button* b = c.button()) {
            auto* w = new QPushButton(client_);
            w->setDefault(b == model_.defaultButton());
            QObject::connect(w, &QPushButton::clicked, w, [b] {
                b->click();
            });
            w->setText(Latin1(b->caption));
            buttons_.push_back({b, w, b->caption});
        }
    }

    QWidget* widgetFor(void* control) const {
        for (const TextView& t : texts_)
            if (t.model == control)
                return t.dropDown ? static_cast<QWidget*>(t.dropDown) : t.line ? static_cast<QWidget*>(t.line) : t.multi;
        for (const ButtonView& b : buttons_)
            if (b.model == control) return b.widget;
        return nullptr;
    }

    void focusFirst() {
        if (model_.takesKeys()) {
            setFocus();
        } else if (!model_.focusOrder().empty()) {
            if (QWidget* w = widgetFor(model_.focusOrder().front())) w->setFocus();
        }
        activateWindow();
    }

    void syncText(TextView& v) {
        const ui::TextBox& m = *v.model;
        if (v.dropDown) {
            v.dropDown->sync();
            return;
        }
        if (v.line) {
            // The box keeps what was typed, even a character that the model holds as "?":
            // only a change made by the program rewrites it.
            if (ModelText(v.line->text()) != m.text()) v.line->setText(Latin1(m.text()));
            return;
        }
        // A transcript may grow with every arrival: it is redrawn at most every 50 ms.
        if (v.generation == m.generation() && v.shownSize == m.text().size()) return;
        if (!v.redraw->isActive()) v.redraw->start();
    }

    static void redrawTranscript(TextView& v) {
        const ui::TextBox& m = *v.model;
        if (v.generation != m.generation()) {
            v.shownRun = 0;
            v.multi->setPlainText(ShownLines(m.text(), 0, v.shownRun));
            v.generation = m.generation();
        } else if (m.text().size() > v.shownSize) {
            QTextCursor cursor(v.multi->document());
            cursor.movePosition(QTextCursor::End);
            cursor.insertText(ShownLines(m.text(), v.shownSize, v.shownRun));
        }
        v.shownSize = m.text().size();
        v.multi->verticalScrollBar()->setValue(v.multi->verticalScrollBar()->maximum());
    }

    static void syncButton(ButtonView& v) {
        if (v.model->caption != v.caption) {
            v.caption = v.model->caption;
            v.widget->setText(Latin1(v.caption));
        }
        if (v.widget->isVisibleTo(v.widget->parentWidget()) != v.model->visible)
            v.widget->setVisible(v.model->visible);
    }

    ui::Window& model_;
    LabelCanvas* canvas_ = nullptr;
    OwnFrame* frame_ = nullptr;  // where the platform leaves the frame to the program
    QWidget* client_ = this;     // the client area, inside that frame
    std::vector<TextView> texts_;
    std::vector<ButtonView> buttons_;
    uint64_t& shownCount_;  // the view's count of windows shown, for their order
    uint64_t shownAt_ = 0;
    static constexpr int kSettlingMs = 500;
    QDeadlineTimer settling_{0};  // until then, a window that was shown or grown is kept on screen
    uint64_t keyboardRequests_ = 0;  // the model's requests already followed
    std::string title_;  // as shown
    std::function<int()> zoom_;
    // The field keys held (Left, Up, Right, Down) and their repeat.
    Holders held_[4];
    KeyRepeat repeat_;
    QElapsedTimer repeatClock_;
    QTimer repeatTimer_;
    std::function<void()> screenChange_;
    std::function<void(WindowView&)> placeForGame_;
    bool watchingScreen_ = false;
    bool movedByPlayer_ = false;  // moved once the desktop had placed it: it stays where it was put
};

QtView::QtView(int zoom)
    : zoom_(std::max(zoom, 1)), wantedZoom_(zoom_),
      // Moved to a smaller screen, the windows shrink to fit it; back on a larger one they
      // grow again to what was asked for.
      screenChange_([this] { drawAt(fitted(wantedZoom_)); }) {}

void QtView::setZoom(int zoom) {
    wantedZoom_ = std::max(zoom, 1);
    drawAt(wantedZoom_);
}

void QtView::askZoom(int wanted) {
    wantedZoom_ = wanted > 0 ? wanted : suggestedZoom();
    drawAt(fitted(wantedZoom_));
}

void QtView::drawAt(int zoom) {
    zoom = std::max(zoom, 1);
    if (zoom == zoom_) return;
    zoom_ = zoom;
    for (Added& added : windows_)
        if (added.view) added.view->zoomChanged();
}

DesignedSizes QtView::designedSizes() const {
    std::vector<const ui::Window*> models;
    for (const Added& added : windows_) models.push_back(added.model);
    return DesignedSizes::Of(models);
}

int QtView::largestZoom() const { return leastOverScreens(LargestZoom); }

int QtView::suggestedZoom() const { return leastOverScreens(ZoomForScreen); }

// The smallest of a factor over the screens in use (every window may go to any of them);
// at least 1.
int QtView::leastOverScreens(int (*factorOf)(const ScreenArea&, const DesignedSizes&)) const {
    const DesignedSizes sizes = designedSizes();
    int least = 0;
    for (QScreen* screen : screensInUse()) {
        const int here = factorOf(ScreenArea::Of(*screen), sizes);
        least = least ? std::min(least, here) : here;
    }
    return std::max(1, least);
}

int QtView::fitted(int factor) const { return std::max(1, std::min(factor, largestZoom())); }

std::vector<QScreen*> QtView::screensInUse() const {
    std::vector<QScreen*> screens;
    for (const Added& added : windows_) {
        QScreen* screen = added.view && added.view->isVisible() ? added.view->screen() : nullptr;
        if (screen && std::find(screens.begin(), screens.end(), screen) == screens.end()) screens.push_back(screen);
    }
    if (screens.empty() && QGuiApplication::primaryScreen()) screens.push_back(QGuiApplication::primaryScreen());
    return screens;
}
QtView::~QtView() = default;

void QtView::add(ui::Window& window) { windows_.push_back({&window, nullptr}); }

WindowView& QtView::viewOf(Added& added) const {
    if (!added.view) {
        added.view = std::make_unique<WindowView>(
            *added.model, shownCount_, [this] { return zoom_; }, keyRepeat_,
            [this](int step) {
                if (zoomKey_) zoomKey_(step);
            },
            [this] { screenChange_(); }, [this](WindowView& w) { placeForGame(w); });
    }
    return *added.view;
}

void QtView::placeForGame(WindowView& window) const {
    struct Other {
        WindowView* view;
        std::vector<QRect> inSight;
    };
    std::vector<Other> others;
    for (const Added& added : windows_) {
        WindowView* other = added.view.get();
        if (other && other != &window && other->isVisible()) others.push_back({other, other->inSight()});
    }
    if (others.empty()) return;
    // A window not shown yet has no frame: it will get one like the others'.
    const QRect outerOther = others.front().view->frameGeometry(), inner = others.front().view->geometry();
    const QMargins frame(inner.left() - outerOther.left(), inner.top() - outerOther.top(),
                         outerOther.right() - inner.right(), outerOther.bottom() - inner.bottom());
    const QRect area = others.front().view->screen()->availableGeometry();
    const bool shown = window.isVisible();
    const QSize outer = shown ? window.frameGeometry().size() : window.size().grownBy(frame);
    const QPoint now = shown ? window.frameGeometry().topLeft() : window.pos();
    // Where the others stand, one of them perhaps moved sideways by `shift`.
    const auto around = [&](const WindowView* shifted, int shift) {
        Surroundings s{area, {}, {}};
        for (const Other& o : others) {
            const QPoint by(o.view == shifted ? shift : 0, 0);
            s.windows.push_back(o.view->frameGeometry().translated(by));
            for (const QRect& keep : o.inSight) s.inSight.push_back(keep.translated(by));
        }
        return s;
    };
    const Surroundings asTheyAre = around(nullptr, 0);
    QPoint spot = PlaceBeside(outer, now, asTheyAre);
    if (CoveredArea(QRect(spot, outer), asTheyAre.inSight) > 0) {
        // The screen has no room beside them as they stand: a window that the player has
        // not moved goes to the screen's other side, where that leaves the field room.
        for (const Other& o : others) {
            if (o.view->movedByPlayer()) continue;
            const QRect at = o.view->frameGeometry();
            for (const int x : {area.right() + 1 - at.width(), area.left()}) {
                const Surroundings moved = around(o.view, x - at.left());
                const QPoint there = PlaceBeside(outer, now, moved);
                if (x == at.left() || CoveredArea(QRect(there, outer), moved.inSight) > 0) continue;
                o.view->placeAt(QPoint(x, at.top()));
                window.placeAt(there);
                // The game's window stays in front of the one that made room for it.
                QTimer::singleShot(250, &window, [&window] {
                    if (window.isVisible()) window.raise();
                });
                return;
            }
        }
    }
    window.placeAt(spot);
}

QWidget* QtView::boxOwner(const ui::Window& over) const {
    QWidget* own = widgetOf(over);
    if (own && own->isVisible()) return own;
    WindowView* last = nullptr;
    for (const Added& added : windows_) {
        WindowView* w = added.view.get();
        if (!w || !w->isVisible()) continue;
        if (w->isActiveWindow()) return w;
        if (!last || w->shownAt() > last->shownAt()) last = w;
    }
    return last;
}

void QtView::setKeyRepeat(RepeatTiming timing) {
    keyRepeat_ = timing;
    for (Added& added : windows_)
        if (added.view) added.view->setKeyRepeat(timing);
}

bool QtView::repeatComes() const {
    for (const Added& added : windows_)
        if (added.view && added.view->repeatComes()) return true;
    return false;
}

bool QtView::repeatsHeldKeys(const QWidget* widget) const {
    for (const Added& added : windows_)
        if (added.view && added.view.get() == widget) return added.model->takesKeys();
    return false;
}

void QtView::redrawNow() {
    for (Added& added : windows_)
        if (added.view) added.view->redrawNow();
}

void QtView::sync() {
    for (Added& added : windows_)
        if (added.view || added.model->shown()) viewOf(added).sync();
}

const LabelCanvas* QtView::canvasOf(const ui::Window& window) const {
    for (Added& added : windows_)
        if (added.model == &window) return &viewOf(added).canvas();
    return nullptr;
}

QWidget* QtView::widgetOf(const ui::Window& window) const {
    for (Added& added : windows_)
        if (added.model == &window) return &viewOf(added);
    return nullptr;
}

}  // namespace app
