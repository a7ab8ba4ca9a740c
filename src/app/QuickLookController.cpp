// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/QuickLookController.h"

#include "core/Error.h"
#include "core/LocalName.h"
#include "panel/FilePanelView.h"
#include "panel/PanelTableView.h"
#include "platform/NativePath.h"
#include "platform/Prompt.h"
#include "platform/TempFolder.h"
#include "remote/RemoteFolder.h"
#include "remote/SftpNames.h"

#include <QApplication>
#include <QDir>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QThreadPool>
#include <QUuid>

namespace {

// Preview downloads wait on the network, not on the processor: one refresh may start all of
// its downloads at once. Never deleted, so a hanging server cannot hold up the exit.
QThreadPool* downloads()
{
    static QThreadPool* const pool = [] {
        auto* p = new QThreadPool;
        p->setMaxThreadCount(QuickLookController::remoteLimit);
        return p;
    }();
    return pool;
}

} // namespace

// Created at the first call and never deleted, so it takes no part in the destruction order at
// exit.
QuickLookController& QuickLookController::shared()
{
    static QuickLookController* const controller = new QuickLookController;
    return *controller;
}

FilePanelView* QuickLookController::servedPanel() const
{
    return panel;
}

bool QuickLookController::isShown() const
{
    // The window does not exist until the first successful toggle.
    return window && window->isVisible();
}

void QuickLookController::toggle(FilePanelView* forPanel)
{
    if (isShown()) {
        close();
        return;
    }
    // Must come before refreshItems, which reads the selection of the stored panel.
    panel = forPanel;
    refreshItems();
    // A place whose files are not local opens even with nothing fetched yet: they arrive later.
    if (items.isEmpty() && !(forPanel && !forPanel->location()->capabilities().localFiles)) {
        Prompt::instance().beep();
        return;
    }
    // The window has to exist before beginControl, which does nothing without one.
    QuickLookWindow* preview = ensureWindow(forPanel ? forPanel->window() : nullptr);
    beginControl(forPanel);
    preview->makeKeyAndOrderFront();
}

void QuickLookController::beginControl(FilePanelView* forPanel)
{
    if (!forPanel || !window)
        return;
    // The list is rebuilt before the reload, since the window asks this object for the items.
    panel = forPanel;
    refreshItems();
    window->setDataSource(this);
    window->reloadData();
}

void QuickLookController::selectionChanged(FilePanelView* inPanel)
{
    // Selection changes in a panel the preview does not serve leave it alone.
    if (!isShown() || !panel || panel != inPanel)
        return;
    refreshItems();
    window->reloadData();
}

void QuickLookController::close()
{
    if (isShown())
        window->close();
}

void QuickLookController::windowClosed()
{
    if (!window)
        return;
    // When the user is already working in another window, closing the preview must not pull the
    // keyboard away.
    const bool wasActive = window->isActiveWindow();
    window->setDataSource(nullptr);
    // The keyboard goes back to the panel the preview served.
    if (wasActive && panel) {
        // The window is activated first, since focus set in an inactive window takes effect only
        // once that window becomes active.
        panel->window()->activateWindow();
        panel->tableView()->setFocus(Qt::OtherFocusReason);
    }
}

QuickLookWindow* QuickLookController::ensureWindow(QWidget* mainWindow)
{
    if (!window) {
        window = new QuickLookWindow(mainWindow);
        connect(window, &QuickLookWindow::closed, this, &QuickLookController::windowClosed);
    } else if (mainWindow && window->parentWidget() != mainWindow) {
        // The flags are passed along because setParent without them would turn the preview into a
        // child widget inside the main window. Reparenting also hides it; toggle shows it
        // afterwards.
        window->setParent(mainWindow, window->windowFlags());
    }
    return window;
}

void QuickLookController::refreshItems()
{
    items.clear();
    if (!panel)
        return;
    // Local entries give their URLs at once. Others give only what is already downloaded, and the
    // rest joins the list through downloadFinished.
    if (!panel->location()->capabilities().localFiles) {
        items = fetchedItems(panel->selectedItems(), panel->location());
        return;
    }
    for (const FileItemPtr& item : panel->selectedItems())
        items.append(item->url());
}

QString QuickLookController::remoteKey(const RemoteSession& session, const QString& remotePath)
{
    return session.displayURL(remotePath);
}

QList<QUrl> QuickLookController::remoteItems(const QList<FileItemPtr>& selection,
                                             const std::shared_ptr<RemoteSession>& session)
{
    if (!session)
        return {};
    return fetchedItems(selection, RemoteFolder::at(session, QString()));
}

// Returns the files already in the cache, in selection order, and starts downloads for the others.
// The limit is applied before folders are skipped, so folders among the first remoteLimit entries
// use up places.
QList<QUrl> QuickLookController::fetchedItems(const QList<FileItemPtr>& selection, const Location& place)
{
    QList<QUrl> ready;
    if (!place.isValid())
        return ready;
    for (const FileItemPtr& item : selection.mid(0, remoteLimit)) {
        // No key: nothing to fetch, or a name that would fetch another file ("../x").
        const QString key = place->fetchKey(*item);
        if (item->isDirectory || key.isEmpty())
            continue;
        if (const auto cached = cache.constFind(key); cached != cache.constEnd())
            ready.append(*cached);
        else
            download(key, item, place);
    }
    return ready;
}

void QuickLookController::download(const QString& key, const FileItemPtr& item, const Location& place)
{
    // The same key is asked for repeatedly, for example twice within one toggle; the pending set
    // keeps that to one download. The name must be plain because it becomes part of a local path.
    if (pending.contains(key) || !LocalName::isPlain(item->name))
        return;
    pending.insert(key);
    QPointer<QuickLookController> self(this);
    const QString name = item->name;
    // The fetch function is obtained here, on the calling thread, and moved into the task, so the
    // worker needs neither the item nor the place.
    downloads()->start([self, key, name, fetch = place->fetch(*item)] {
        QString local;
        bool ok = false;
        const TempFolder::Result base = TempFolder::subfolder(QStringLiteral("TandroPreview"));
        if (base.ok()) {
            // A fresh folder for each download lets two files named "a.txt" from different places
            // coexist while each keeps its real name.
            const QString folder = base.path + u'/' + QUuid::createUuid().toString(QUuid::WithoutBraces);
            local = LocalName::child(folder, name);
            // If the folder cannot be made, ok stays false and the download ends as failed.
            if (QDir().mkpath(folder)) {
                try {
                    fetch(local);
                    ok = true;
                } catch (const Error&) {
                    // Not shown and not kept: the next selection change tries again.
                }
            }
        }
        // Queued to the application's thread, so the worker itself never touches the cache or the
        // pending set. The guarded pointer is tested there too, just before use.
        QMetaObject::invokeMethod(
            qApp,
            [self, key, local, ok] {
                if (self)
                    self->downloadFinished(key, NativePath::toUrl(SftpNames::encode(local)), ok);
            },
            Qt::QueuedConnection);
    });
}

void QuickLookController::downloadFinished(const QString& key, const QUrl& local, bool ok)
{
    // Removed on failure as well, otherwise the file could never be asked for again.
    pending.remove(key);
    if (!ok)
        return;
    // Must precede the refresh, which looks the key up; the other way round it would start the
    // same download again.
    cache.insert(key, local);
    // The list is rebuilt from the present selection, so a file deselected in the meantime is
    // cached but not shown.
    if (isShown() && panel)
        selectionChanged(panel);
}

int QuickLookController::numberOfPreviewItems() const
{
    return static_cast<int>(items.size());
}

QUrl QuickLookController::previewItemAt(int index) const
{
    // An index outside the list, including any index into an empty one, gives an empty URL.
    return index >= 0 && index < items.size() ? items.at(index) : QUrl();
}

bool QuickLookController::handle(QKeyEvent* event)
{
    // False leaves the event to the caller; key releases are not forwarded.
    if (event->type() != QEvent::KeyPress || !panel)
        return false;
    // As if typed in the panel's table: arrows move its selection (the preview follows),
    // Space toggles the preview, Escape closes it.
    std::unique_ptr<QKeyEvent> typed(event->clone());
    // Delivered before sendEvent returns, so the local copy lives long enough. The result is true
    // even if the table ignored the key.
    QCoreApplication::sendEvent(panel->tableView(), typed.get());
    return true;
}

// Finds the screen rectangle of the row the preview belongs to, whatever index is asked for; an
// empty rectangle means there is no such row.
QRect QuickLookController::sourceFrameOnScreenFor(int) const
{
    if (!panel)
        return {};
    PanelTableView* table = panel->tableView();
    const QItemSelectionModel* selection = table->selectionModel();
    if (!table->window() || !selection)
        return {};
    int row = -1;
    const QModelIndex currentIndex = selection->currentIndex();
    // The current row can be unselected, for instance after a Ctrl-click; then the first row of
    // the selection is used.
    if (currentIndex.isValid() && selection->isRowSelected(currentIndex.row(), QModelIndex()))
        row = currentIndex.row();
    else if (const QModelIndexList rows = selection->selectedRows(); !rows.isEmpty())
        row = rows.first().row();
    if (row < 0)
        return {};
    // Row positions are relative to the viewport, which begins below the header, so the mapping
    // goes through the viewport and not the table. With 20-pixel rows and no scrolling, row 3
    // starts at 60.
    const QRect inViewport(0, table->rowViewportPosition(row), table->viewport()->width(),
                           table->rowHeight(row));
    return QRect(table->viewport()->mapToGlobal(inViewport.topLeft()), inViewport.size());
}
