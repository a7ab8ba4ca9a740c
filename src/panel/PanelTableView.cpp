// SPDX-License-Identifier: GPL-3.0-or-later
#include "panel/PanelTableView.h"

#include "panel/FilePanelView.h"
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
    // Qt makes the first row current when a table without a current row takes the focus, so
    // the first Down would select the second row. Without a current row, Down selects the
    // first, as it does in a folder just entered.
    const bool hadCurrent = currentIndex().isValid();
    QTableView::focusInEvent(event);
    if (!hadCurrent && currentIndex().isValid() && selectionModel() && !selectionModel()->hasSelection())
        selectionModel()->clearCurrentIndex();
    if (owner)
        owner->becameActive();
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
    const Qt::KeyboardModifiers mods = event->modifiers();
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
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
