// SPDX-License-Identifier: GPL-3.0-or-later
#include "panel/PanelDrops.h"

#include "platform/FileIdentity.h"
#include "platform/FilesClipboard.h"

#include <QMimeData>

#include <algorithm>
#include <cstdlib>

namespace {

// Follows symlinks with realpath(), which allocates its result, so it is copied and then freed.
// When that fails, as for a dangling link, the path comes back unchanged.
QByteArray resolved(const QByteArray& path)
{
    QByteArray result = path;
    if (char* real = ::realpath(path.constData(), nullptr)) {
        result = real;
        ::free(real);
    }
    return result;
}

} // namespace

namespace PanelDrops {

QList<QByteArray> droppedPaths(const QMimeData* data)
{
    const std::optional<FilesClipboard::Contents> contents = FilesClipboard::read(data);
    return contents ? contents->paths : QList<QByteArray>();
}

// Compares the bytes first and asks FileIdentity only where they differ. An empty list would give
// true; validate() has turned that away before it calls this.
bool allDirectlyIn(const QList<QByteArray>& paths, const QByteArray& folder)
{
    return std::all_of(paths.begin(), paths.end(), [&](const QByteArray& path) {
        const QByteArray parent = FileIdentity::folderOf(path);
        return parent == folder || FileIdentity::sameFolder(parent, folder);
    });
}

// Settles the destination first, then the action, then checks the two against each other. A
// default Proposal is the refusal; row is set only when a folder row takes the drop.
Proposal validate(const Location& place, const QMimeData* data, int row, const FileItemPtr& target,
                  Qt::DropActions allowed, Qt::KeyboardModifiers modifiers)
{
    const QList<QByteArray> paths = droppedPaths(data);
    if (paths.isEmpty())
        return {};

    Proposal proposal;
    const Capabilities can = place->capabilities();
    if (!can.localFiles) {
        // A place away from this computer (a server) takes uploads, always as copies: into a
        // folder row or the folder shown.
        if (!can.writable || !(allowed & Qt::CopyAction))
            return {};
        if (target && target->isDirectory && place->opened(*target))
            proposal.row = row;
        proposal.action = Qt::CopyAction;
        return proposal;
    }
    // A folder dragged onto its own row does not count as a target, so the drop falls to the
    // folder shown. With /a shown and /a/x dropped on itself, the destination is /a: a move is
    // then refused below as pointless.
    const bool ontoFolder =
        target && target->isFolderLike &&
        std::none_of(paths.begin(), paths.end(), [&](const QByteArray& path) {
            return path == target->nativePath() || FileIdentity::sameItem(path, target->nativePath());
        });
    if (ontoFolder) {
        proposal.row = row;
        // The checks below need the real folder behind a link, not the link's own path.
        proposal.destination = target->isSymlink ? resolved(target->nativePath()) : target->nativePath();
    } else {
        // Writability matters only here, for a drop into the folder shown; a folder row has been
        // accepted without asking it.
        proposal.destination = can.writable ? place->localFolder() : QByteArray();
        if (proposal.destination.isEmpty())
            return {};
    }

    // Ctrl asks for a copy, as on every Linux desktop; a source that cannot move gets a copy.
    Qt::DropAction action = Qt::IgnoreAction;
    // Ctrl on a source that offers no copy falls through to a move.
    if ((modifiers & Qt::ControlModifier) && (allowed & Qt::CopyAction))
        action = Qt::CopyAction;
    else if (allowed & Qt::MoveAction)
        action = Qt::MoveAction;
    else if (allowed & Qt::CopyAction)
        action = Qt::CopyAction;
    if (action == Qt::IgnoreAction)
        return {};

    // One such path refuses the whole drop, for copies as well as moves.
    for (const QByteArray& path : paths)
        if (FileIdentity::landsInsideItself(path, proposal.destination))
            return {};
    // Only a move that would change nothing is refused: /a/x and /b/y dropped on /a still go
    // ahead.
    if (action == Qt::MoveAction && allDirectlyIn(paths, proposal.destination))
        return {};
    proposal.action = action;
    return proposal;
}

QMimeData* dragData(const Location& place, const QList<FileItemPtr>& items)
{
    // Only this computer's files leave by drag, and never whole volumes.
    const Capabilities can = place->capabilities();
    if (!can.localFiles || !can.copiesOut)
        return nullptr;
    QList<QByteArray> paths;
    // Null items are skipped; if no path remains, there is no drag.
    for (const FileItemPtr& item : items)
        if (item)
            paths.append(item->nativePath());
    if (paths.isEmpty())
        return nullptr;
    return FilesClipboard::dragData(paths);
}

} // namespace PanelDrops
