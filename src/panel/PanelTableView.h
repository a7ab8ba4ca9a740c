// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QEvent>
#include <QPointer>
#include <QTableView>

#include <memory>
#include <vector>

class FilePanelView;

/// A panel's table: Qt's table view with the panel's keys, its right-click selection rule,
/// the report that it took the focus, and files dragged out of it and dropped onto it.
class PanelTableView : public QTableView
{
    Q_OBJECT
public:
    explicit PanelTableView(FilePanelView* panel);
    FilePanelView* panel() const { return owner; }
    /// The keys typed while the panel waited for a listing, handled now, in order.
    void replayHeldKeys();

    /// The row a drag would drop onto now (-1 when none is highlighted).
    int dropHighlightRow() const { return dropRow; }
    /// A drag is over the table and would be accepted.
    bool isDropTarget() const { return dropping; }

public Q_SLOTS:
    // The Edit menu's commands reach the focused widget: here they are the files clipboard.
    void cut();
    void copy();
    void paste();
    // Undo and Redo take file changes back here; in the rename field they are the field's.
    void undo();
    void redo();

protected:
    bool event(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;
    void keyboardSearch(const QString& search) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void startDrag(Qt::DropActions supportedActions) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void initViewItemOption(QStyleOptionViewItem* option) const override;

private:
    /// The row under the point when the point lies on it rather than at its edge; -1 otherwise.
    int dropRowAt(const QPoint& viewportPos) const;
    void setDropFeedback(bool accepted, int row);

    /// Right and +, Left and −: a group header opens or closes; Left on an item goes to its
    /// header. False when the key is not for the groups.
    bool groupKey(QKeyEvent* event);

    /// Keeps a key typed while the panel is busy without its overlay (a quick listing).
    bool holdWhileBusy(QKeyEvent* event);

    QPointer<FilePanelView> owner;
    std::vector<std::unique_ptr<QEvent>> held;
    int dropRow = -1;
    bool dropping = false;
};
