// SPDX-License-Identifier: GPL-3.0-or-later
// The panel's commands. Opening, copying paths and the navigation ones work here; the others
// are wired to their buttons, keys and menu entries and wait for their work to arrive (copy,
// move and the Trash live in FilePanelTransfers.cpp): rename, new folder, reveal and share with
// the panel commands, Quick Look with the preview, tags with tag editing, SMB and FTP with the
// connection dialogs. Each must stay safe to call (busy guard first) until it is filled in;
// commandIsAvailable keeps their menu entries disabled meanwhile.
#include "panel/FilePanelView.h"
#include "panel/PanelTableView.h"
#include "platform/NativePath.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMenu>

#include <cstdlib>

bool FilePanelView::commandIsAvailable(Command command)
{
    switch (command) {
    case Command::quickLook:
    case Command::revealInFinder:
    case Command::renameSelected:
    case Command::tags:
    case Command::shareSelected:
    case Command::newFolder:
        return false;
    case Command::openSelected:
    case Command::moveSelectedToTrash:
    case Command::copyToOtherPanel:
    case Command::moveToOtherPanel:
    case Command::groupBy:
    case Command::copyPath:
    case Command::refresh:
        return true;
    }
    return false;
}

void FilePanelView::open(const FileItemPtr& item)
{
    if (!item)
        return;
    if (!item->isFolderLike) {
        QDesktopServices::openUrl(item->url());
        return;
    }
    // By the path's bytes, so folders whose names are no valid UTF-8 open too.
    QUrl folder = item->url();
    if (item->isSymlink) {
        if (char* target = ::realpath(item->nativePath().constData(), nullptr)) {
            folder = NativePath::toUrl(QByteArray(target));
            ::free(target);
        }
    }
    load(folder, QSet<QString>());
}

void FilePanelView::openSelected()
{
    if (busyLevel > 0)
        return;
    const QList<FileItemPtr> selection = selectedItems();
    if (selection.size() == 1) {
        open(selection.first());
        return;
    }
    if (selection.size() > 1 && !isRemote())
        for (const FileItemPtr& item : selection)
            if (!item->isFolderLike)
                QDesktopServices::openUrl(item->url());
}

void FilePanelView::doubleClicked(int row)
{
    if (row < 0 || row >= panelRows.size())
        return;
    if (panelRows[row].isGroup())
        toggleGroup(row);
    else
        open(panelRows[row].item);
}

void FilePanelView::copyPath()
{
    if (busyLevel > 0)
        return;
    QStringList paths;
    for (const FileItemPtr& item : selectedItems())
        paths.append(item->path());
    if (paths.isEmpty())
        paths.append(QDir::cleanPath(current.toLocalFile()));
    QGuiApplication::clipboard()->setText(paths.join(QLatin1Char('\n')));
}

void FilePanelView::buildTagsMenu()
{
    // Filled by tag editing.
    tagMenu->clear();
}

void FilePanelView::quickLook()
{
    if (busyLevel > 0)
        return;
}

void FilePanelView::revealInFinder()
{
    if (busyLevel > 0 || isRemote())
        return;
}

void FilePanelView::shareSelected()
{
    if (busyLevel > 0)
        return;
}

void FilePanelView::newFolder()
{
    if (busyLevel > 0)
        return;
}

void FilePanelView::renameSelected()
{
    if (busyLevel > 0 || computerView)
        return;
}

void FilePanelView::connectToServer() {}

void FilePanelView::connectFTP() {}
