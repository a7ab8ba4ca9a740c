// SPDX-License-Identifier: GPL-3.0-or-later
// Files arriving from elsewhere and leaving by drag: drags out of the table, drops onto it
// (from the other panel or from another application) and the files clipboard. PanelDrops
// decides what a drop would do; here a drop or a paste becomes a copy or move job of this
// panel alone, with the conflict questions and progress of F5 and F6, and a drop on a server
// panel an upload.
#include "panel/FilePanelView.h"

#include "core/Error.h"
#include "core/Localization.h"
#include "operations/FileOperations.h"
#include "operations/Job.h"
#include "operations/UndoHistory.h"
#include "panel/PanelDrops.h"
#include "platform/FileIdentity.h"
#include "platform/FilesClipboard.h"
#include "platform/NativePath.h"
#include "remote/RemoteFolder.h"

#include <QMimeData>

#include <cstdlib>

namespace {

QList<QUrl> urlsOf(const QList<QByteArray>& paths)
{
    QList<QUrl> urls;
    for (const QByteArray& path : paths)
        urls.append(NativePath::toUrl(path));
    return urls;
}

} // namespace

using PanelDrops::allDirectlyIn;
using PanelDrops::droppedPaths;

QMimeData* FilePanelView::dragData(const QList<int>& dragged) const
{
    QList<FileItemPtr> items;
    for (int row : dragged)
        items.append(fileItem(row));
    return PanelDrops::dragData(here, items);
}

void FilePanelView::dragEnded(Qt::DropAction action)
{
    if (action == Qt::MoveAction)
        reloadInPlace(QSet<QString>());
}

FilePanelView::DropProposal FilePanelView::validateDrop(const QMimeData* data, int row,
                                                        Qt::DropActions allowed,
                                                        Qt::KeyboardModifiers modifiers) const
{
    // The overlay refuses drags over a busy panel; nothing that slips past it starts work.
    if (busyCount() > 0)
        return {};
    return PanelDrops::validate(here, data, row, fileItem(row), allowed, modifiers);
}

bool FilePanelView::takesDropsOf(const QMimeData* data) const
{
    return busyCount() == 0 && !droppedPaths(data).isEmpty();
}

bool FilePanelView::acceptDrop(const QMimeData* data, int row, Qt::DropActions allowed,
                               Qt::KeyboardModifiers modifiers)
{
    const DropProposal proposal = validateDrop(data, row, allowed, modifiers);
    if (proposal.action == Qt::IgnoreAction)
        return false;
    if (const RemoteFolder* server = here.as<RemoteFolder>()) {
        const FileItemPtr target = fileItem(proposal.row);
        uploadIntoRemoteFolder(urlsOf(droppedPaths(data)),
                               target && target->remotePath ? *target->remotePath : server->path());
        return true;
    }
    transferHere(droppedPaths(data), proposal.destination,
                 proposal.action == Qt::CopyAction ? TransferOperation::copy : TransferOperation::move);
    return true;
}

bool FilePanelView::refusesIntoItself(const QList<QByteArray>& paths, const QByteArray& destination)
{
    for (const QByteArray& path : paths) {
        if (FileIdentity::landsInsideItself(path, destination)) {
            FileOperations::showErrors(
                {Error::withMessage(L(u"Složku „%@“ nelze vložit samu do sebe.",
                                      NativePath::display(NativePath::fileName(path))))},
                window());
            return true;
        }
    }
    return false;
}

void FilePanelView::transferHere(const QList<QByteArray>& paths, const QByteArray& destination,
                                 TransferOperation operation, std::function<void()> done)
{
    QSet<QString> names;
    for (const QByteArray& path : paths)
        names.insert(NativePath::display(NativePath::fileName(path)));
    const QString title = transferMessage(urlsOf(paths), NativePath::toUrl(destination), operation);
    // Started once the drop (or key) that asked for it has returned: the conflict questions
    // must not open inside the platform's drag.
    QMetaObject::invokeMethod(
        this,
        [this, paths, destination, operation, names, title, done = std::move(done)] {
            // Moving what a job works on away from under it: only with the user's word, as F6.
            if (operation == TransferOperation::move && !confirmTouchingJobs(paths))
                return;
            FileOperations::JobOptions options;
            options.title = title;
            // A move by drop or by Cut and Paste is undone as F6's is.
            options.placed = std::make_shared<QList<QPair<QByteArray, QByteArray>>>();
            Job* job = FileOperations::transfer(
                paths, destination, operation, this, nullptr,
                [this, destination, names, done, operation,
                 placed = options.placed](const QList<Error>& errors) {
                    if (operation == TransferOperation::move)
                        UndoHistory::shared().recordMove(*placed);
                    FileOperations::showErrors(errors, window());
                    if (currentPath() == destination)
                        reloadInPlace(names);
                    else
                        reloadInPlace(QSet<QString>());
                    if (FilePanelDelegate* d = delegate())
                        d->filePanelDidModifyFiles(this);
                    if (errors.isEmpty() && done)
                        done();
                },
                options);
            showJob(job, currentPath() == destination);
        },
        Qt::QueuedConnection);
}

void FilePanelView::pasteFiles()
{
    if (!mayRun(Command::paste))
        return;
    const std::optional<FilesClipboard::Contents> contents = FilesClipboard::current();
    if (!contents)
        return;
    const QByteArray destination = currentPath();
    const bool cut = contents->operation == FilesClipboard::Operation::cut;
    // A cut pasted where it already is: nothing moves, and the cut stays on the clipboard.
    if (cut && allDirectlyIn(contents->paths, destination))
        return;
    if (refusesIntoItself(contents->paths, destination))
        return;
    transferHere(contents->paths, destination, cut ? TransferOperation::move : TransferOperation::copy,
                 [contents = *contents, cut] {
                     // The files have left the places the clipboard names.
                     if (cut)
                         FilesClipboard::clearCut(contents);
                 });
}
