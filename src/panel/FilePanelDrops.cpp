// SPDX-License-Identifier: GPL-3.0-or-later
// Files arriving from elsewhere and leaving by drag: drags out of the table, drops onto it
// (from the other panel or from another application) and the files clipboard. A drop or a
// paste becomes a copy or move job of this panel alone, with the conflict questions and
// progress of F5 and F6; a drop on a server panel becomes an upload.
#include "panel/FilePanelView.h"

#include "core/Error.h"
#include "core/Localization.h"
#include "operations/FileOperations.h"
#include "operations/Job.h"
#include "operations/UndoHistory.h"
#include "platform/FileIdentity.h"
#include "platform/FilesClipboard.h"
#include "platform/NativePath.h"

#include <QMimeData>

#include <cstdlib>

namespace {

QByteArray resolved(const QByteArray& path)
{
    QByteArray result = path;
    if (char* real = ::realpath(path.constData(), nullptr)) {
        result = real;
        ::free(real);
    }
    return result;
}

// Every item already lies directly in the folder: moving them there would do nothing.
bool allDirectlyIn(const QList<QByteArray>& paths, const QByteArray& folder)
{
    return std::all_of(paths.begin(), paths.end(), [&](const QByteArray& path) {
        const QByteArray parent = FileIdentity::folderOf(path);
        return parent == folder || FileIdentity::sameFolder(parent, folder);
    });
}

QList<QByteArray> droppedPaths(const QMimeData* data)
{
    const std::optional<FilesClipboard::Contents> contents = FilesClipboard::read(data);
    return contents ? contents->paths : QList<QByteArray>();
}

QList<QUrl> urlsOf(const QList<QByteArray>& paths)
{
    QList<QUrl> urls;
    for (const QByteArray& path : paths)
        urls.append(NativePath::toUrl(path));
    return urls;
}

} // namespace

QMimeData* FilePanelView::dragData(const QList<int>& dragged) const
{
    if (computerView || isRemote())
        return nullptr;
    QList<QByteArray> paths;
    for (int row : dragged)
        if (const FileItemPtr item = fileItem(row))
            paths.append(item->nativePath());
    if (paths.isEmpty())
        return nullptr;
    return FilesClipboard::dragData(paths);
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
    if (busyLevel > 0)
        return {};
    const QList<QByteArray> paths = droppedPaths(data);
    if (paths.isEmpty())
        return {};

    DropProposal proposal;
    if (isRemote()) {
        // A server panel takes uploads, always as copies: into a folder row or the folder shown.
        if (!(allowed & Qt::CopyAction))
            return {};
        if (const FileItemPtr target = fileItem(row); target && target->isDirectory && target->remotePath)
            proposal.row = row;
        proposal.action = Qt::CopyAction;
        return proposal;
    }
    const FileItemPtr target = fileItem(row);
    const bool ontoFolder =
        target && target->isFolderLike &&
        std::none_of(paths.begin(), paths.end(), [&](const QByteArray& path) {
            return path == target->nativePath() || FileIdentity::sameItem(path, target->nativePath());
        });
    if (ontoFolder) {
        proposal.row = row;
        proposal.destination = target->isSymlink ? resolved(target->nativePath()) : target->nativePath();
    } else {
        if (computerView)
            return {};
        proposal.destination = currentPath();
    }

    // Ctrl asks for a copy, as on every Linux desktop; a source that cannot move gets a copy.
    Qt::DropAction action = Qt::IgnoreAction;
    if ((modifiers & Qt::ControlModifier) && (allowed & Qt::CopyAction))
        action = Qt::CopyAction;
    else if (allowed & Qt::MoveAction)
        action = Qt::MoveAction;
    else if (allowed & Qt::CopyAction)
        action = Qt::CopyAction;
    if (action == Qt::IgnoreAction)
        return {};

    for (const QByteArray& path : paths)
        if (FileIdentity::landsInsideItself(path, proposal.destination))
            return {};
    if (action == Qt::MoveAction && allDirectlyIn(paths, proposal.destination))
        return {};
    proposal.action = action;
    return proposal;
}

bool FilePanelView::takesDropsOf(const QMimeData* data) const
{
    return busyLevel == 0 && !droppedPaths(data).isEmpty();
}

bool FilePanelView::acceptDrop(const QMimeData* data, int row, Qt::DropActions allowed,
                               Qt::KeyboardModifiers modifiers)
{
    const DropProposal proposal = validateDrop(data, row, allowed, modifiers);
    if (proposal.action == Qt::IgnoreAction)
        return false;
    if (isRemote()) {
        const FileItemPtr target = fileItem(proposal.row);
        uploadIntoRemoteFolder(urlsOf(droppedPaths(data)), target ? *target->remotePath : remotePath());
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
                    if (!computerView && currentPath() == destination)
                        reloadInPlace(names);
                    else
                        reloadInPlace(QSet<QString>());
                    if (FilePanelDelegate* d = delegate())
                        d->filePanelDidModifyFiles(this);
                    if (errors.isEmpty() && done)
                        done();
                },
                options);
            showJob(job, !computerView && currentPath() == destination);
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
