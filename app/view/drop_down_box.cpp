#include "app/view/drop_down_box.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QKeyEvent>
#include <QLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QScreen>
#include <QWindow>
#include <algorithm>

#include "app/toolkit/qt_convert.h"

namespace app {
namespace {

// Matching follows what the list shows ("bob" finds "bob at 10.0.0.5"); choosing fills in
// what the entry stands for.
class TypingCompleter : public QCompleter {
public:
    using QCompleter::QCompleter;
    QString pathFromIndex(const QModelIndex& index) const override { return index.data(Qt::EditRole).toString(); }
};

// An entry claims no more width than the list has: the list's own delegate then elides a
// longer one in the list's width, where the list would cut it off at its edge.
class NoWiderThanTheList : public QAbstractItemDelegate {
public:
    explicit NoWiderThanTheList(QAbstractItemView* list) : QAbstractItemDelegate(list), own_(list->itemDelegate()) {}
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        own_->paint(painter, option, index);
    }
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        return {1, own_->sizeHint(option, index).height()};
    }
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override {
        return own_->editorEvent(event, model, option, index);
    }
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override {
        return own_->helpEvent(event, view, option, index);
    }

private:
    QAbstractItemDelegate* own_;
};

}  // namespace

int SuggestionList::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(entries_.size());
}

QVariant SuggestionList::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const ui::Suggestion& s = entries_[static_cast<size_t>(index.row())];
    if (role == Qt::DisplayRole) return Latin1(s.shown);
    if (role == Qt::EditRole) return Latin1(s.text);
    return {};
}

void SuggestionList::follow(const std::vector<ui::Suggestion>& next) {
    // First the rows that went, then each missing row in its place, then what is left over
    // (the rows that moved): an open list loses only what is gone.
    for (size_t i = entries_.size(); i-- > 0;) {
        if (std::find(next.begin(), next.end(), entries_[i]) != next.end()) continue;
        beginRemoveRows({}, static_cast<int>(i), static_cast<int>(i));
        entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(i));
        endRemoveRows();
    }
    for (size_t j = 0; j < next.size(); ++j) {
        if (j < entries_.size() && entries_[j] == next[j]) continue;
        beginInsertRows({}, static_cast<int>(j), static_cast<int>(j));
        entries_.insert(entries_.begin() + static_cast<std::ptrdiff_t>(j), next[j]);
        endInsertRows();
    }
    if (entries_.size() > next.size()) {
        beginRemoveRows({}, static_cast<int>(next.size()), static_cast<int>(entries_.size() - 1));
        entries_.resize(next.size());
        endRemoveRows();
    }
}

DropDownBox::DropDownBox(ui::TextBox& model, QWidget* parent)
    : QComboBox(parent),
      model_(model),
      entries_(new SuggestionList(this)),
      typing_(new TypingCompleter(this)) {
    setEditable(true);
    // What the player types stays theirs: Enter adds no entry, and no entry is current.
    setInsertPolicy(QComboBox::NoInsert);
    setModel(entries_);
    setCurrentIndex(-1);
    typing_->setModel(entries_);
    typing_->setCompletionRole(Qt::DisplayRole);
    typing_->setCaseSensitivity(Qt::CaseInsensitive);
    typing_->setFilterMode(Qt::MatchContains);
    typing_->setCompletionMode(QCompleter::PopupCompletion);
    setCompleter(typing_);
    typing_->popup()->setFont(font());
    dropped_ = view()->parentWidget();
    view()->setItemDelegate(new NoWiderThanTheList(view()));
    typing_->popup()->setItemDelegate(new NoWiderThanTheList(typing_->popup()));
    // After the filters of Qt's own, so that these see the pop-ups' events first.
    dropped_->installEventFilter(this);
    typing_->popup()->installEventFilter(this);

    QObject::connect(lineEdit(), &QLineEdit::textEdited, this, [this](const QString& s) {
        fitLists();  // before the typing list opens on it: the box may have gone to another screen
        model_.setText(ModelText(s));
        shownGeneration_ = model_.generation();
        if (model_.onEdited) model_.onEdited();
    });
    // A pick from either list (the arrow's, or the one typing opened).
    QObject::connect(this, qOverload<int>(&QComboBox::activated), this, [this](int row) {
        if (row < 0 || keeping_) return;
        model_.pick(static_cast<size_t>(row));
        shownGeneration_ = model_.generation();
        // The entry stays no current one, its address in the box with the cursor after it.
        keepingTheText([] {});
        const QString text = Latin1(model_.text());
        if (lineEdit()->text() != text) lineEdit()->setText(text);
        lineEdit()->end(false);
    });
    sync();
}

bool DropDownBox::listShown() const { return dropped_->isVisible() || typing_->popup()->isVisible(); }

void DropDownBox::keepingTheText(const std::function<void()>& change) {
    QLineEdit* line = lineEdit();
    const QString text = line->text();
    const int cursor = line->cursorPosition();
    const int selectionStart = line->selectionStart();
    const int selectionLength = line->selectionLength();
    const bool cursorAtSelectionStart = selectionStart >= 0 && cursor == selectionStart;
    keeping_ = true;
    {
        const QSignalBlocker quiet(this);
        change();
        if (currentIndex() != -1) setCurrentIndex(-1);
    }
    keeping_ = false;
    if (line->text() == text && line->cursorPosition() == cursor && line->selectionStart() == selectionStart &&
        line->selectionLength() == selectionLength)
        return;
    if (line->text() != text) line->setText(text);
    if (selectionStart >= 0 && selectionLength > 0) {
        // The cursor stays at the end of the selection it was at.
        if (cursorAtSelectionStart)
            line->setSelection(selectionStart + selectionLength, -selectionLength);
        else
            line->setSelection(selectionStart, selectionLength);
    } else {
        line->setCursorPosition(cursor);
    }
}

// As wide as the widest entry, wider than the box if need be, up to `most` pixels.
static void FitWidest(QAbstractItemView* list, const std::vector<ui::Suggestion>& entries, int most) {
    int widest = 0;
    for (const ui::Suggestion& s : entries) widest = std::max(widest, list->fontMetrics().horizontalAdvance(Latin1(s.shown)));
    list->setMinimumWidth(std::min(most, widest + 2 * list->frameWidth() + list->style()->pixelMetric(QStyle::PM_ScrollBarExtent) +
                                             4 * list->style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 8));
}

QRect DropDownBox::room() const {
    QScreen* under = QGuiApplication::screenAt(mapToGlobal(QPoint(0, height())));
    return (under ? under : screen())->availableGeometry();
}

void DropDownBox::fitLists() {
    const int most = room().width();
    // The arrow's list sits in Qt's own frame, whose edges take their share of the room.
    QMargins frame = dropped_->contentsMargins();
    if (dropped_->layout()) frame += dropped_->layout()->contentsMargins();
    FitWidest(view(), entries_->entries(), most - frame.left() - frame.right());
    FitWidest(typing_->popup(), entries_->entries(), most);
}

void DropDownBox::keepInRoom(QWidget* popup) {
    const QRect free = room();
    QRect at = popup->geometry();
    at.setWidth(std::min(at.width(), free.width()));
    if (at.right() > free.right()) at.moveRight(free.right());
    if (at.left() < free.left()) at.moveLeft(free.left());
    if (at != popup->geometry()) popup->setGeometry(at);
}

void DropDownBox::sync() {
    if (entries_->entries() != model_.suggestions) {
        keepingTheText([this] { entries_->follow(model_.suggestions); });
        fitLists();
        if (dropped_->isVisible()) {
            // An open list fits its entries again, keeping the one the player is on; left
            // with nothing in it, it goes.
            if (entries_->entries().empty()) {
                hidePopup();
            } else {
                const QPersistentModelIndex on = view()->currentIndex();
                QComboBox::showPopup();
                if (on.isValid()) view()->setCurrentIndex(on);
            }
        }
    }
    if (model_.generation() != shownGeneration_) {
        shownGeneration_ = model_.generation();
        const QString text = Latin1(model_.text());
        if (lineEdit()->text() != text) lineEdit()->setText(text);
    }
    if (!model_.listOpen && listShown()) {
        if (dropped_->isVisible()) hidePopup();
        typing_->popup()->hide();
    }
}

void DropDownBox::showPopup() {
    if (count() == 0) return;  // nothing to offer: no empty list over the dialog
    dropped_->setAttribute(Qt::WA_NoMouseReplay, false);
    typing_->popup()->hide();
    fitLists();  // the box may have gone to another screen since
    QComboBox::showPopup();
}

void DropDownBox::keyPressEvent(QKeyEvent* e) {
    switch (e->key()) {
    case Qt::Key_Down:
    case Qt::Key_Up:
        // With or without Alt these open the list; they never step through the entries
        // into the box, which would overwrite what was typed.
        showPopup();
        e->accept();
        return;
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        e->accept();
        return;
    case Qt::Key_Escape:
        // No list is open here: the window decides what Esc does.
        e->ignore();
        return;
    default:
        QComboBox::keyPressEvent(e);
    }
}

// The wheel over the box never changes its text.
void DropDownBox::wheelEvent(QWheelEvent* e) { e->ignore(); }

void DropDownBox::reportList() {
    const bool open = listShown();
    if (open == model_.listOpen) return;
    model_.listOpen = open;
}

// A click outside an open list closes it and goes on to what it fell on, as it would
// have with no list open: a button clicked acts at once. A click on the box's own arrow
// only closes the list.
bool DropDownBox::clickOutside(QWidget* popup, QEvent* e) {
    auto* press = static_cast<QMouseEvent*>(e);
    if (popup->rect().contains(press->position().toPoint())) return false;
    const QPoint global = press->globalPosition().toPoint();
    QWidget* target = QApplication::widgetAt(global);
    // This press is the only one: Qt replays none of its own.
    popup->setAttribute(Qt::WA_NoMouseReplay);
    if (popup == dropped_)
        hidePopup();
    else
        popup->hide();
    QWidget* modal = QApplication::activeModalWidget();
    if (!target || target == this || (modal && target->window() != modal)) return true;
    if (!target->window()->isActiveWindow()) {
        target->window()->raise();
        target->window()->activateWindow();
    }
    QMouseEvent replay(QEvent::MouseButtonPress, target->mapFromGlobal(global), global, press->button(),
                       press->buttons(), press->modifiers());
    QApplication::sendEvent(target, &replay);
    // The button's release may still go to the list's window, which held the pointer
    // when it came: it is handed on to what the press went to.
    pressed_ = target;
    if (!following_) qApp->installEventFilter(this);
    following_ = true;
    return true;
}

bool DropDownBox::followRelease(QObject* window, QEvent* e) {
    qApp->removeEventFilter(this);
    following_ = false;
    QPointer<QWidget> target = pressed_;
    pressed_ = nullptr;
    if (!target || window == target->window()->windowHandle()) return false;
    auto* release = static_cast<QMouseEvent*>(e);
    const QPoint global = release->globalPosition().toPoint();
    QMouseEvent handedOn(QEvent::MouseButtonRelease, target->mapFromGlobal(global), global, release->button(),
                         release->buttons(), release->modifiers());
    QApplication::sendEvent(target, &handedOn);
    return true;
}

bool DropDownBox::eventFilter(QObject* watched, QEvent* e) {
    if (following_ && e->type() == QEvent::MouseButtonRelease && watched->isWindowType() && followRelease(watched, e))
        return true;
    QWidget* popup = watched == dropped_ ? dropped_ : watched == typing_->popup() ? typing_->popup() : nullptr;
    if (!popup) return QComboBox::eventFilter(watched, e);
    switch (e->type()) {
    case QEvent::Show:
        popup->setAttribute(Qt::WA_NoMouseReplay, false);
        if (popup != dropped_) keepInRoom(popup);
        reportList();
        break;
    case QEvent::Move:
    case QEvent::Resize:
        if (popup != dropped_ && popup->isVisible()) keepInRoom(popup);
        break;
    case QEvent::Hide:
        reportList();
        break;
    case QEvent::MouseButtonPress:
        if (clickOutside(popup, e)) return true;
        break;
    default:
        break;
    }
    return QComboBox::eventFilter(watched, e);
}

}  // namespace app
