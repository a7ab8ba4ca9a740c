// SPDX-License-Identifier: GPL-3.0-or-later
#include "operations/UndoHistory.h"

#include "core/Localization.h"
#include "platform/FileIdentity.h"
#include "platform/NativePath.h"
#include "platform/Trash.h"

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace {

Error failed(int err, const QByteArray& path)
{
    return Error::fromErrno(err, NativePath::display(path));
}

// An item goes back only where nothing else has come meanwhile.
std::optional<Error> moveBack(const QByteArray& from, const QByteArray& to)
{
    if (FileIdentity::exists(to))
        return failed(EEXIST, to);
    if (const int err = FileIdentity::renameNoReplace(from, to))
        return failed(err, from);
    return std::nullopt;
}

// The record the desktop's Trash keeps beside an item: <trash>/info/<name>.trashinfo for
// <trash>/files/<name>.
QByteArray trashInfo(const QByteArray& trashed)
{
    const QByteArray files = FileIdentity::folderOf(trashed);
    return NativePath::child(NativePath::child(FileIdentity::folderOf(files), "info"),
                             NativePath::fileName(trashed) + ".trashinfo");
}

} // namespace

UndoHistory& UndoHistory::shared()
{
    static UndoHistory history;
    return history;
}

void UndoHistory::record(Change change)
{
    if (change.paths.isEmpty())
        return;
    done.append(std::move(change));
    while (done.size() > limit)
        done.removeFirst();
    undone.clear();
}

void UndoHistory::recordMove(const QList<QPair<QByteArray, QByteArray>>& placed)
{
    // A source still there (a folder whose copy failed in part) did not move.
    QList<QPair<QByteArray, QByteArray>> moved;
    for (const auto& [from, to] : placed)
        if (!FileIdentity::exists(from) && FileIdentity::exists(to))
            moved.append({NativePath::absolute(from), NativePath::absolute(to)});
    record({Kind::move, moved});
}

std::optional<UndoHistory::Kind> UndoHistory::undoKind() const
{
    return done.isEmpty() ? std::nullopt : std::optional<Kind>(done.last().kind);
}

std::optional<UndoHistory::Kind> UndoHistory::redoKind() const
{
    return undone.isEmpty() ? std::nullopt : std::optional<Kind>(undone.last().kind);
}

void UndoHistory::clear()
{
    done.clear();
    undone.clear();
}

QList<Error> UndoHistory::undo(QList<QByteArray>* touched)
{
    if (done.isEmpty())
        return {};
    Change change = done.takeLast();
    QList<Error> errors = apply(change, false, touched);
    if (errors.isEmpty())
        undone.append(std::move(change));
    return errors;
}

QList<Error> UndoHistory::redo(QList<QByteArray>* touched)
{
    if (undone.isEmpty())
        return {};
    Change change = undone.takeLast();
    QList<Error> errors = apply(change, true, touched);
    if (errors.isEmpty())
        done.append(std::move(change));
    return errors;
}

QList<Error> UndoHistory::apply(Change& change, bool forward, QList<QByteArray>* touched)
{
    QList<Error> errors;
    for (QPair<QByteArray, QByteArray>& item : change.paths) {
        const QByteArray& before = item.first;
        QByteArray& after = item.second;
        std::optional<Error> error;
        switch (change.kind) {
        case Kind::rename:
        case Kind::move:
            error = forward ? moveBack(before, after) : moveBack(after, before);
            break;
        case Kind::newFolder:
            if (forward && ::mkdir(before.constData(), 0777) != 0)
                error = failed(errno, before);
            else if (!forward && ::rmdir(before.constData()) != 0)
                error = failed(errno, before);
            break;
        case Kind::trash:
            if (forward) {
                // Into the Trash again, under whatever name the Trash gives it now.
                QByteArray trashed;
                error = Trash::moveToTrash(before, &trashed);
                if (!error)
                    after = trashed;
            } else {
                // Restored the freedesktop way: the item to its original path, its record gone.
                error = moveBack(after, before);
                if (!error)
                    ::unlink(trashInfo(after).constData());
            }
            break;
        }
        if (error) {
            errors.append(*error);
            continue;
        }
        // Where the item is now, when it is in a folder the user sees.
        if (!touched)
            continue;
        if (change.kind == Kind::rename || change.kind == Kind::move)
            touched->append(forward ? after : before);
        else if (forward == (change.kind == Kind::newFolder))
            touched->append(before);
    }
    return errors;
}

QString UndoHistory::undoTitle(Kind kind)
{
    switch (kind) {
    case Kind::rename:
        return L(u"Zpět: přejmenování");
    case Kind::newFolder:
        return L(u"Zpět: nová složka");
    case Kind::trash:
        return L(u"Zpět: přesun do koše");
    case Kind::move:
        return L(u"Zpět: přesun");
    }
    return L(u"Zpět");
}

QString UndoHistory::redoTitle(Kind kind)
{
    switch (kind) {
    case Kind::rename:
        return L(u"Znovu: přejmenování");
    case Kind::newFolder:
        return L(u"Znovu: nová složka");
    case Kind::trash:
        return L(u"Znovu: přesun do koše");
    case Kind::move:
        return L(u"Znovu: přesun");
    }
    return L(u"Znovu");
}
