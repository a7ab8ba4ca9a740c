// SPDX-License-Identifier: GPL-3.0-or-later
#include "operations/Replacement.h"

#include "core/Localization.h"
#include "operations/FileCopy.h"
#include "operations/FileOperations.h"
#include "operations/Leftovers.h"
#include "platform/CrashPoint.h"
#include "platform/FileIdentity.h"
#include "platform/NativePath.h"
#include "platform/Trash.h"

#include <QRandomGenerator>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

namespace {

QString displayName(const QByteArray& path)
{
    return NativePath::display(NativePath::fileName(path));
}

Error failure(const char16_t* key, const QByteArray& path, int errnum)
{
    return Error{errnum, L(key, displayName(path), Error::reason(errnum))};
}

QByteArray uniqueId()
{
    return QByteArray::number(::getpid()) + '-' +
           QByteArray::number(QRandomGenerator::global()->generate64(), 16).rightJustified(16, '0');
}

// A name cut to `room` bytes without splitting a UTF-8 character.
QByteArray cut(QByteArray name, qsizetype room)
{
    if (name.size() <= room)
        return name;
    name.truncate(room);
    while (!name.isEmpty() && (uchar(name.back()) & 0xC0) == 0x80)
        name.chop(1);
    if (!name.isEmpty() && uchar(name.back()) >= 0xC0)
        name.chop(1);
    return name;
}

} // namespace

namespace Staging {

QByteArray partPath(const QByteArray& folder)
{
    Leftovers::noteFolder(folder);
    return NativePath::child(folder, Leftovers::partPrefix + uniqueId());
}

QByteArray completePath(const QByteArray& target)
{
    const QByteArray head = Leftovers::completePrefix + uniqueId() + '-';
    // A name too long to fit is cut: the recovery then puts the item back under the shorter name.
    return NativePath::child(FileIdentity::folderOf(target),
                             head + cut(NativePath::fileName(target), NAME_MAX - head.size()));
}

std::optional<QByteArray> markComplete(const QByteArray& part, const QByteArray& target, int* error)
{
    const QByteArray complete = completePath(target);
    if (const int err = FileIdentity::renameNoReplace(part, complete)) {
        *error = err;
        return std::nullopt;
    }
    return complete;
}

} // namespace Staging

namespace ReplaceStep {

int place(const Staged& staged, const QByteArray& target, QByteArray* placed)
{
    int err = FileIdentity::renameNoReplace(staged.item, target);
    QByteArray at = target;
    // Something took the name meanwhile: keep both rather than lose either.
    while (err == EEXIST) {
        at = FileOperations::uniquePath(target);
        err = FileIdentity::renameNoReplace(staged.item, at);
    }
    if (err == 0 && placed)
        *placed = at;
    return err;
}

namespace {

void placeReporting(const Staged& staged, const QByteArray& target, bool reportNewName, QList<Error>& errors,
                    QByteArray* placed)
{
    QByteArray at;
    if (const int err = place(staged, target, &at)) {
        errors.append(
            failure(u"„%@“ nelze přesunout: %@", staged.isSource ? staged.item : staged.target, err));
        return;
    }
    if (placed)
        *placed = at;
    if (reportNewName || at != target)
        errors.append(
            Error{0, L(u"Položku „%@“ nelze přesunout do koše, a tak byla nová položka uložena jako „%@“.",
                       displayName(staged.target), displayName(at))});
}

} // namespace

std::optional<Error> replace(const Staged& staged, QList<Error>& errors, QByteArray* placed)
{
    // An old item that went away meanwhile needs no Trash.
    if (FileIdentity::exists(staged.target))
        if (auto refused = Trash::moveToTrash(staged.target))
            return refused;
    crashPoint("trashed");
    QByteArray at;
    if (const int err = place(staged, staged.target, &at)) {
        errors.append(
            failure(u"„%@“ nelze přesunout: %@", staged.isSource ? staged.item : staged.target, err));
        return std::nullopt;
    }
    if (placed)
        *placed = at;
    if (at != staged.target)
        errors.append(Error{0, L(u"Název „%@“ byl mezitím použit, a tak byla nová položka uložena jako „%@“.",
                                 displayName(staged.target), displayName(at))});
    return std::nullopt;
}

void answer(const Staged& staged, RefusedTrashChoice choice, bool reportNewName, QList<Error>& errors,
            QByteArray* placed)
{
    switch (choice) {
    case RefusedTrashChoice::deletePermanently: {
        // The new item takes the old one's place in one step, so the name always holds a
        // whole item; the old one, now where the new one was, is deleted after.
        if (::renameat2(AT_FDCWD, staged.item.constData(), AT_FDCWD, staged.target.constData(),
                        RENAME_EXCHANGE) != 0) {
            errors.append(failure(u"„%@“ nelze nahradit: %@", staged.target, errno));
            if (!staged.isSource)
                discard(staged, errors);
            return;
        }
        if (placed)
            *placed = staged.target;
        QByteArray old = staged.item;
        // A source's place now holds the old item under the source's name: hidden first, so
        // a crash while deleting leaves a partial item the recovery removes, not a stranger.
        if (staged.isSource) {
            const QByteArray hidden = Staging::partPath(FileIdentity::folderOf(staged.item));
            if (FileIdentity::renameNoReplace(staged.item, hidden) == 0)
                old = hidden;
        }
        QByteArray failed;
        if (const int err = FileCopy::removeTree(old, &failed))
            errors.append(failure(u"„%@“ nelze smazat: %@", failed, err));
        return;
    }
    case RefusedTrashChoice::keepBoth:
        placeReporting(staged, FileOperations::uniquePath(staged.target), reportNewName, errors, placed);
        return;
    case RefusedTrashChoice::skip:
    case RefusedTrashChoice::cancel:
        discard(staged, errors);
        return;
    }
}

void discard(const Staged& staged, QList<Error>&)
{
    if (staged.isSource)
        return;
    QByteArray failed;
    FileCopy::removeTree(staged.item, &failed);
}

} // namespace ReplaceStep
