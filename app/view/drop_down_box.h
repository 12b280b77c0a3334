// A single-line box with a drop-down list, as a desktop offers a history: an editable
// combo box whose list opens only when the player asks for it (a click on its arrow,
// Down or Alt+Down in the box, or typing that matches an entry), never because the list
// changed. It draws a model text box with `dropDown`; it runs on the GUI thread.
#pragma once

#include <QAbstractListModel>
#include <QComboBox>
#include <QPointer>
#include <QRect>
#include <cstdint>
#include <functional>
#include <vector>

#include "ui/window_model.h"

class QCompleter;

namespace app {

// The entries as the list holds them: each shows its `shown` text and fills in its `text`
// (Qt's edit role), so that "bob at 10.0.0.5" puts "10.0.0.5" into the box.
class SuggestionList : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    // Becomes `next` row by row, so that an open list keeps its place and highlight.
    void follow(const std::vector<ui::Suggestion>& next);
    const std::vector<ui::Suggestion>& entries() const { return entries_; }

private:
    std::vector<ui::Suggestion> entries_;
};

class DropDownBox : public QComboBox {
    Q_OBJECT

public:
    DropDownBox(ui::TextBox& model, QWidget* parent);

    // Follows the model: its entries, keeping what the player typed, the cursor and the
    // selection; its text where the program changed it; a list the model closed.
    void sync();
    // The list that typing opens: the entries that contain the typed text.
    QCompleter* typingList() const { return typing_; }
    // Where either list is open.
    bool listShown() const;

    void showPopup() override;

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    // Runs `change` and then puts back the typed text, the cursor and the selection, and
    // leaves no entry current: an entry that becomes current rewrites the box.
    void keepingTheText(const std::function<void()>& change);
    void reportList();
    // The free part of the screen the lists open on, the one under the box.
    QRect room() const;
    // Each list as wide as its widest entry, and no wider than the room: there a longer
    // entry is elided.
    void fitLists();
    // Qt places the typing list by the width of the box: a wider one is put back into the
    // room.
    void keepInRoom(QWidget* popup);
    bool clickOutside(QWidget* popup, QEvent* e);
    bool followRelease(QObject* window, QEvent* e);

    ui::TextBox& model_;
    SuggestionList* entries_;
    QCompleter* typing_;
    QWidget* dropped_ = nullptr;  // the arrow's list, Qt's own pop-up frame
    uint64_t shownGeneration_ = ~0ull;
    bool keeping_ = false;
    QPointer<QWidget> pressed_;  // what a click outside the list went on to, until its release
    bool following_ = false;
};

}  // namespace app
