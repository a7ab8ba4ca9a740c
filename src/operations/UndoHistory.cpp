// SPDX-License-Identifier: GPL-3.0-or-later
#include "operations/UndoHistory.h"

#include "core/Localization.h"
#include "operations/FileOperations.h"
#include "operations/Job.h"
#include "platform/FileIdentity.h"
#include "platform/NativePath.h"
#include "platform/Trash.h"

#include <QPointer>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Keeps file changes on two stacks, one to undo and one to redo. step() takes the newest change
// off its stack, apply() works through its items, and the change reaches the other stack only if
// no error came up. Items that a rename cannot carry to another volume are collected and given to
// the transfer engine, and until that job ends busy holds off further steps.
Error failed(int err, const QByteArray& path)
{
    return Error::fromErrno(err, NativePath::display(path));
}

// An item goes back only where nothing else has come meanwhile.
std::optional<Error> moveBack(const QByteArray& from, const QByteArray& to)
{
    // Tested first because a rename to another volume can fail with EXDEV before the target is
    // looked at, and apply() would then pass an occupied target on to the engine.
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
    // For /t/files/a.txt the two folderOf() calls give /t/files and then /t, so the result is
    // /t/info/a.txt.trashinfo.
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
    // A change without items, such as a move where nothing left its source, must not take a slot
    // or wipe the redo list.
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
    return busy || done.isEmpty() ? std::nullopt : std::optional<Kind>(done.last().kind);
}

std::optional<UndoHistory::Kind> UndoHistory::redoKind() const
{
    return busy || undone.isEmpty() ? std::nullopt : std::optional<Kind>(undone.last().kind);
}

void UndoHistory::clear()
{
    done.clear();
    undone.clear();
}

Job* UndoHistory::undo(QObject* context, Done finished)
{
    return step(false, context, std::move(finished));
}

Job* UndoHistory::redo(QObject* context, Done finished)
{
    return step(true, context, std::move(finished));
}

Job* UndoHistory::step(bool forward, QObject* context, Done finished)
{
    QList<Change>& from = forward ? undone : done;
    if (busy || from.isEmpty()) {
        finished({}, {});
        return nullptr;
    }
    // Off the stack before any work, so a change that fails is not offered again. Shared, because
    // the end callback can outlive this call and needs the paths as apply() left them.
    auto change = std::make_shared<Change>(from.takeLast());
    auto touched = std::make_shared<QList<QByteArray>>();
    QList<TransferStep> carried;
    QList<Error> errors = apply(*change, forward, *touched, carried);
    // With a null context the callback runs regardless; a given context that has since been
    // destroyed silences the callback, but the stacks are still updated.
    auto end = [this, forward, change, touched, errors, context = QPointer<QObject>(context),
                finished = std::move(finished), guarded = context != nullptr](const QList<Error>& late) {
        // Cleared before the callback, which may ask undoKind() or start the next step.
        busy = false;
        const QList<Error> all = errors + late;
        if (all.isEmpty())
            (forward ? done : undone).append(*change);
        if (context || !guarded)
            finished(all, *touched);
    };
    if (carried.isEmpty()) {
        end({});
        return nullptr;
    }
    // Across volumes a rename cannot carry the item: the engine copies it and then removes
    // the original, as the move did the other way.
    busy = true;
    return FileOperations::transferSteps(carried, TransferOperation::move, nullptr, nullptr, std::move(end));
}

// One item's failure does not stop the rest; the errors are collected. An item restored from the
// Trash or a folder made again is listed in touched, while an item trashed again or a folder
// removed is not.
QList<Error> UndoHistory::apply(Change& change, bool forward, QList<QByteArray>& touched,
                                QList<TransferStep>& carried)
{
    QList<Error> errors;
    for (QPair<QByteArray, QByteArray>& item : change.paths) {
        const QByteArray& before = item.first;
        QByteArray& after = item.second;
        std::optional<Error> error;
        switch (change.kind) {
        case Kind::rename:
            error = forward ? moveBack(before, after) : moveBack(after, before);
            break;
        case Kind::move: {
            const QByteArray& from = forward ? before : after;
            const QByteArray& to = forward ? after : before;
            error = moveBack(from, to);
            // EXDEV is not a failure here: the pair goes to the engine, with replace false so that
            // nothing at the target is sent to the Trash.
            if (error && error->code == EXDEV) {
                carried.append({from, to, false});
                error.reset();
            }
            break;
        }
        // rmdir removes only an empty folder, so undo fails rather than losing what was put inside
        // since.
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
                // The new path replaces the old one in the change, since the next undo looks for
                // the item there.
                error = Trash::moveToTrash(before, &trashed);
                if (!error)
                    after = trashed;
            } else {
                // Restored the freedesktop way: the item to its original path, its record gone.
                error = moveBack(after, before);
                // The record goes only after the item is back, as an item left in the Trash still
                // needs it; a failed unlink is not reported.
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
        if (change.kind == Kind::rename || change.kind == Kind::move)
            touched.append(forward ? after : before);
        else if (forward == (change.kind == Kind::newFolder))
            touched.append(before);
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
