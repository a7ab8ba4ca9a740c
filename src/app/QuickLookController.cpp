// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/QuickLookController.h"

#include "core/Error.h"
#include "core/LocalName.h"
#include "core/ServerName.h"
#include "panel/FilePanelView.h"
#include "panel/PanelTableView.h"
#include "platform/NativePath.h"
#include "platform/Prompt.h"
#include "platform/TempFolder.h"
#include "remote/engine/RemoteSession.h"
#include "remote/engine/SftpNames.h"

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
    return window && window->isVisible();
}

void QuickLookController::toggle(FilePanelView* forPanel)
{
    if (isShown()) {
        close();
        return;
    }
    panel = forPanel;
    refreshItems();
    // A server panel opens even with nothing downloaded yet: its files arrive later.
    if (items.isEmpty() && !(forPanel && forPanel->isRemote())) {
        Prompt::instance().beep();
        return;
    }
    QuickLookWindow* preview = ensureWindow(forPanel ? forPanel->window() : nullptr);
    beginControl(forPanel);
    preview->makeKeyAndOrderFront();
}

void QuickLookController::beginControl(FilePanelView* forPanel)
{
    if (!forPanel || !window)
        return;
    panel = forPanel;
    refreshItems();
    window->setDataSource(this);
    window->reloadData();
}

void QuickLookController::selectionChanged(FilePanelView* inPanel)
{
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
    const bool wasActive = window->isActiveWindow();
    window->setDataSource(nullptr);
    // The keyboard goes back to the panel the preview served.
    if (wasActive && panel) {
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
        window->setParent(mainWindow, window->windowFlags());
    }
    return window;
}

void QuickLookController::refreshItems()
{
    items.clear();
    if (!panel)
        return;
    if (panel->isRemote()) {
        items = remoteItems(panel->selectedItems(), panel->remote());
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
    QList<QUrl> ready;
    if (!session)
        return ready;
    for (const FileItemPtr& item : selection.mid(0, remoteLimit)) {
        // An empty path is the login folder itself, never a file.
        // "../x", or an FTP name that is no UTF-8, would fetch another file than the row's.
        if (item->isDirectory || !item->remotePath || item->remotePath->isEmpty() ||
            ServerName::refusal(*item))
            continue;
        const QString key = remoteKey(*session, *item->remotePath);
        if (const auto cached = cache.constFind(key); cached != cache.constEnd())
            ready.append(*cached);
        else
            download(key, *item->remotePath, item->name, session);
    }
    return ready;
}

void QuickLookController::download(const QString& key, const QString& remotePath, const QString& name,
                                   const std::shared_ptr<RemoteSession>& session)
{
    if (pending.contains(key) || !LocalName::isPlain(name))
        return;
    pending.insert(key);
    QPointer<QuickLookController> self(this);
    downloads()->start([self, key, remotePath, name, session] {
        QString local;
        bool ok = false;
        const TempFolder::Result base = TempFolder::subfolder(QStringLiteral("TandroPreview"));
        if (base.ok()) {
            const QString folder = base.path + u'/' + QUuid::createUuid().toString(QUuid::WithoutBraces);
            local = LocalName::child(folder, name);
            if (QDir().mkpath(folder)) {
                try {
                    session->download(remotePath, local);
                    ok = true;
                } catch (const Error&) {
                    // Not shown and not kept: the next selection change tries again.
                }
            }
        }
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
    pending.remove(key);
    if (!ok)
        return;
    cache.insert(key, local);
    if (isShown() && panel)
        selectionChanged(panel);
}

int QuickLookController::numberOfPreviewItems() const
{
    return static_cast<int>(items.size());
}

QUrl QuickLookController::previewItemAt(int index) const
{
    return index >= 0 && index < items.size() ? items.at(index) : QUrl();
}

bool QuickLookController::handle(QKeyEvent* event)
{
    if (event->type() != QEvent::KeyPress || !panel)
        return false;
    // As if typed in the panel's table: arrows move its selection (the preview follows),
    // Space toggles the preview, Escape closes it.
    std::unique_ptr<QKeyEvent> typed(event->clone());
    QCoreApplication::sendEvent(panel->tableView(), typed.get());
    return true;
}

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
    if (currentIndex.isValid() && selection->isRowSelected(currentIndex.row(), QModelIndex()))
        row = currentIndex.row();
    else if (const QModelIndexList rows = selection->selectedRows(); !rows.isEmpty())
        row = rows.first().row();
    if (row < 0)
        return {};
    const QRect inViewport(0, table->rowViewportPosition(row), table->viewport()->width(),
                           table->rowHeight(row));
    return QRect(table->viewport()->mapToGlobal(inViewport.topLeft()), inViewport.size());
}
