// SPDX-License-Identifier: GPL-3.0-or-later
#include "panel/PanelTableView.h"

#include "panel/FilePanelView.h"
#include "panel/PreviewLink.h"
#include "platform/Prompt.h"

#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMenu>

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
    default:
        break;
    }
    QTableView::keyPressEvent(event);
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
