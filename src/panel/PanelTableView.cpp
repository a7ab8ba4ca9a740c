// SPDX-License-Identifier: GPL-3.0-or-later
#include "panel/PanelTableView.h"

#include "panel/FilePanelView.h"
#include "panel/PanelModel.h"
#include "panel/PreviewLink.h"
#include "platform/Prompt.h"

#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QPainter>

PanelTableView::PanelTableView(FilePanelView* panel) : QTableView(panel), owner(panel) {}

bool PanelTableView::event(QEvent* event)
{
    // Tab switches to the other panel instead of moving the focus within this one.
    if (event->type() == QEvent::KeyPress && owner) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
            if (holdWhileBusy(key))
                return true;
            if (owner->busyCount() > 0)
                Prompt::instance().beep();
            else if (FilePanelDelegate* delegate = owner->delegate())
                delegate->filePanelRequestsFocusSwitch(owner);
            event->accept();
            return true;
        }
    }
    return QTableView::event(event);
}

void PanelTableView::focusInEvent(QFocusEvent* event)
{
    QTableView::focusInEvent(event);
    if (owner)
        owner->becameActive();
}

QModelIndex PanelTableView::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers)
{
    // The cursor moves between rows only and stays in the name column, so type-ahead always
    // searches names. Home and End go to the first and last row.
    const int rows = model() ? model()->rowCount() : 0;
    if (rows == 0)
        return {};
    int row = currentIndex().isValid() ? currentIndex().row() : 0;
    switch (cursorAction) {
    case MoveHome:
        row = 0;
        break;
    case MoveEnd:
        row = rows - 1;
        break;
    case MoveLeft:
    case MoveRight:
        break;
    default:
        if (const QModelIndex moved = QTableView::moveCursor(cursorAction, modifiers); moved.isValid())
            row = moved.row();
        break;
    }
    return model()->index(row, 0);
}

void PanelTableView::keyboardSearch(const QString& search)
{
    // A click in another column must not make typing search that column.
    if (const QModelIndex current = currentIndex(); current.isValid() && current.column() != 0)
        selectionModel()->setCurrentIndex(model()->index(current.row(), 0), QItemSelectionModel::NoUpdate);
    QTableView::keyboardSearch(search);
}

bool PanelTableView::groupKey(QKeyEvent* event)
{
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    if (mods != Qt::NoModifier)
        return false;
    const bool open = event->key() == Qt::Key_Right || event->key() == Qt::Key_Plus;
    const bool close = event->key() == Qt::Key_Left || event->key() == Qt::Key_Minus;
    if (!open && !close)
        return false;
    const bool arrow = event->key() == Qt::Key_Right || event->key() == Qt::Key_Left;
    // Without groups + and − are typed names; the arrows have no columns to move through.
    if (owner->grouping() == Grouping::none)
        return arrow;
    PanelModel* rows = owner->model();
    const int row = rows->currentRow();
    const PanelRow* current = rows->row(row);
    if (!current)
        return arrow;
    if (current->isGroup()) {
        if (open != owner->expandedGroups().contains(current->title))
            owner->toggleGroup(row);
    } else if (close) {
        const int header = rows->headerOf(row);
        if (header >= 0) {
            rows->setCurrentRow(header);
            scrollTo(rows->index(header, 0));
        }
    }
    return true;
}

void PanelTableView::mousePressEvent(QMouseEvent* event)
{
    // The mouse's back and forward buttons move in the panel's history, not the selection.
    if (owner && (event->button() == Qt::BackButton || event->button() == Qt::ForwardButton)) {
        owner->perform(event->button() == Qt::BackButton ? Command::goBack : Command::goForward);
        return;
    }
    QTableView::mousePressEvent(event);
}

void PanelTableView::keyPressEvent(QKeyEvent* event)
{
    if (!owner) {
        QTableView::keyPressEvent(event);
        return;
    }
    if (holdWhileBusy(event))
        return;
    if (owner->busyCount() > 0) {
        Prompt::instance().beep();
        event->accept();
        return;
    }
    // Keys the rename field passes on (Return ends the edit and then reaches the table).
    if (owner->isRenaming()) {
        event->accept();
        return;
    }
    // Before the table's own handling, which would copy a cell's text.
    if (event->matches(QKeySequence::Copy))
        return copy();
    if (event->matches(QKeySequence::Cut))
        return cut();
    if (event->matches(QKeySequence::Paste))
        return paste();
    if (groupKey(event)) {
        event->accept();
        return;
    }
    const Qt::KeyboardModifiers mods = event->modifiers();
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // On a group header Return opens or closes the group.
        if (const PanelRow* row = owner->model()->row(owner->model()->currentRow()); row && row->isGroup()) {
            owner->toggleGroup(owner->model()->currentRow());
            return;
        }
        owner->perform(Command::openSelected);
        return;
    case Qt::Key_Space:
        if (mods & (Qt::ShiftModifier | Qt::AltModifier | Qt::MetaModifier))
            break;
        owner->perform(Command::quickLook);
        return;
    case Qt::Key_Backspace:
        owner->perform((mods & Qt::ControlModifier) ? Command::moveSelectedToTrash : Command::goUp);
        return;
    case Qt::Key_Delete:
        owner->perform(Command::moveSelectedToTrash);
        return;
    case Qt::Key_F2:
        owner->perform(Command::renameSelected);
        return;
    case Qt::Key_Escape:
        // Closes a shown preview and does nothing else.
        if (PreviewLink* preview = PreviewLink::installed(); preview && preview->isShown()) {
            preview->close();
            event->accept();
            return;
        }
        break;
    case Qt::Key_Home:
    case Qt::Key_End:
        // Ctrl+Home and Ctrl+End go to the first and last row as Home and End do, selecting it
        // (Qt's Ctrl would move the cursor alone).
        if (mods & Qt::ControlModifier) {
            QKeyEvent plain(event->type(), event->key(), mods & ~Qt::ControlModifier, event->text(),
                            event->isAutoRepeat(), ushort(event->count()));
            QTableView::keyPressEvent(&plain);
            event->setAccepted(plain.isAccepted());
            return;
        }
        break;
    case Qt::Key_C:
        // Ctrl+C puts files on the clipboard; the path has a shortcut of its own.
        if ((mods & (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier)) ==
            (Qt::ControlModifier | Qt::AltModifier)) {
            owner->perform(Command::copyPath);
            return;
        }
        break;
    default:
        break;
    }
    QTableView::keyPressEvent(event);
}

void PanelTableView::cut()
{
    if (owner)
        owner->perform(Command::cut);
}

void PanelTableView::copy()
{
    if (owner)
        owner->perform(Command::copy);
}

void PanelTableView::paste()
{
    if (owner)
        owner->perform(Command::paste);
}

void PanelTableView::undo()
{
    if (owner)
        owner->perform(Command::undo);
}

void PanelTableView::redo()
{
    if (owner)
        owner->perform(Command::redo);
}

void PanelTableView::contextMenuEvent(QContextMenuEvent* event)
{
    if (!owner)
        return;
    QItemSelectionModel* selection = selectionModel();
    if (event->reason() == QContextMenuEvent::Mouse) {
        const int row = rowAt(event->pos().y());
        if (row < 0) {
            selection->clearSelection();
        } else if (!selection->isRowSelected(row, QModelIndex())) {
            if (owner->fileItem(row)) {
                const QModelIndex index = model()->index(row, 0);
                selection->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
                selection->select(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
            } else {
                selection->clearSelection();
            }
        }
    }
    setFocus(Qt::PopupFocusReason);
    if (QMenu* menu = owner->rowMenu())
        menu->popup(event->globalPos());
    event->accept();
}

// ---- Drag and drop ------------------------------------------------------------------------------

void PanelTableView::startDrag(Qt::DropActions)
{
    if (!owner)
        return;
    QList<int> rows;
    for (const QModelIndex& index : selectionModel()->selectedRows())
        rows.append(index.row());
    std::sort(rows.begin(), rows.end());
    QMimeData* data = owner->dragData(rows);
    if (!data)
        return;
    auto* drag = new QDrag(this);
    drag->setMimeData(data);
    const QPointer<FilePanelView> panel = owner;
    const Qt::DropAction result =
        drag->exec(Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, Qt::MoveAction);
    if (panel)
        panel->dragEnded(result);
}

int PanelTableView::dropRowAt(const QPoint& pos) const
{
    const int row = rowAt(pos.y());
    if (row < 0)
        return -1;
    // Near a row's top or bottom edge the drop falls between two rows.
    const QRect rect = visualRect(model()->index(row, 0));
    if (pos.y() < rect.top() + 2 || pos.y() > rect.bottom() - 2)
        return -1;
    return row;
}

void PanelTableView::setDropFeedback(bool accepted, int row)
{
    if (dropping == accepted && dropRow == row)
        return;
    dropping = accepted;
    dropRow = accepted ? row : -1;
    viewport()->update();
}

void PanelTableView::dragEnterEvent(QDragEnterEvent* event)
{
    dragMoveEvent(event);
    // Qt sends the moves only to a widget that took the enter. A row dragged out of this table
    // enters over itself, where it cannot go, yet may be dropped on a folder row further on.
    if (!event->isAccepted() && owner && owner->takesDropsOf(event->mimeData())) {
        event->setDropAction(Qt::IgnoreAction);
        event->accept();
    }
}

void PanelTableView::dragMoveEvent(QDragMoveEvent* event)
{
    if (!owner) {
        event->ignore();
        return;
    }
    // The base class scrolls near the edges; whether the drop is taken is the panel's call.
    QTableView::dragMoveEvent(event);
    const QPoint pos = event->position().toPoint();
    const FilePanelView::DropProposal proposal =
        owner->validateDrop(event->mimeData(), dropRowAt(pos), event->possibleActions(), event->modifiers());
    setDropFeedback(proposal.action != Qt::IgnoreAction, proposal.row);
    if (proposal.action == Qt::IgnoreAction) {
        event->ignore();
        return;
    }
    event->setDropAction(proposal.action);
    event->accept();
}

void PanelTableView::dragLeaveEvent(QDragLeaveEvent* event)
{
    QTableView::dragLeaveEvent(event);
    setDropFeedback(false, -1);
}

void PanelTableView::dropEvent(QDropEvent* event)
{
    setDropFeedback(false, -1);
    stopAutoScroll();
    setState(NoState);
    if (!owner) {
        event->ignore();
        return;
    }
    const int row = dropRowAt(event->position().toPoint());
    const FilePanelView::DropProposal proposal =
        owner->validateDrop(event->mimeData(), row, event->possibleActions(), event->modifiers());
    if (proposal.action == Qt::IgnoreAction ||
        !owner->acceptDrop(event->mimeData(), row, event->possibleActions(), event->modifiers())) {
        event->ignore();
        return;
    }
    event->setDropAction(proposal.action);
    event->accept();
}

void PanelTableView::paintEvent(QPaintEvent* event)
{
    QTableView::paintEvent(event);
    if (!dropping)
        return;
    // A folder row taking the drop is outlined; a drop on the panel outlines the whole table.
    QPainter painter(viewport());
    QPen pen(palette().color(QPalette::Highlight), 2);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    QRect area = viewport()->rect();
    if (dropRow >= 0) {
        const QRect first = visualRect(model()->index(dropRow, 0));
        area = QRect(0, first.top(), viewport()->width(), first.height());
    }
    painter.drawRect(area.adjusted(1, 1, -1, -1));
}

void PanelTableView::initViewItemOption(QStyleOptionViewItem* option) const
{
    QTableView::initViewItemOption(option);
    // The active panel's selection is drawn as active even while the keyboard is elsewhere
    // (the path field, a button); the other panel's as in a window in the background, so the
    // active one stands out at a glance.
    if (owner && owner->isActive() && isActiveWindow())
        option->state |= QStyle::State_Active;
    else if (owner)
        option->state &= ~QStyle::State_Active;
}

// ---- Keys typed while busy ----------------------------------------------------------------------

bool PanelTableView::holdWhileBusy(QKeyEvent* event)
{
    if (!owner || !owner->holdsKeys())
        return false;
    held.emplace_back(event->clone());
    event->accept();
    return true;
}

void PanelTableView::replayHeldKeys()
{
    // Posted, so each is handled after the work that ended the wait, and a key that starts
    // another listing holds the ones after it again.
    for (std::unique_ptr<QEvent>& key : held)
        QCoreApplication::postEvent(this, key.release());
    held.clear();
}
