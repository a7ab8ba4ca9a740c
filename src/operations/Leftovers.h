// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/Error.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

/// What a crashed or killed transfer leaves behind, found and set right: hidden items
/// beside their destinations (see Replacement.h for how they come about) and Trash records
/// without their item. Only this user's leftovers older than the running process are
/// touched, and never an item of a process that still runs: its id is in the item's name.
namespace Leftovers {

/// ".tandro-part-<pid>-<id>": an item being written, useless once its writer is gone.
inline constexpr char partPrefix[] = ".tandro-part-";
/// ".tandro-replace-<pid>-<id>-<name>": a complete new item waiting to take "<name>".
inline constexpr char completePrefix[] = ".tandro-replace-";

struct Report
{
    QStringList restored; ///< paths of complete items put back at their names
    int removed = 0;      ///< partial items and unneeded copies removed
    int records = 0;      ///< Trash records without an item dropped

    bool isEmpty() const { return restored.isEmpty() && removed == 0 && records == 0; }
    void add(const Report& other);
};

/// Puts back a complete item whose name is free, removes partial items and complete ones
/// whose name holds an item again, in one folder (not below it).
void cleanFolder(const QByteArray& folder, Report& report);

/// Drops the records of a trash folder ("…/Trash", ".Trash-<uid>") whose item is missing.
void cleanTrash(const QByteArray& trashFolder, Report& report);

/// At start, on a pool thread: the folders where earlier processes of this user left
/// hidden items, and the home Trash.
Report cleanAtStart();

/// Remembers that this process writes hidden items in `folder`, for cleanAtStart after a crash.
void noteFolder(const QByteArray& folder);

/// The report as a message for the user; nothing when nothing was done.
QList<Error> describe(const Report& report);

} // namespace Leftovers
