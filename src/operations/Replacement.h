// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/Error.h"
#include "platform/Prompt.h"

#include <QByteArray>
#include <QList>

#include <optional>

/// How a transfer replaces an item, in the one order every transfer keeps (a local copy or
/// move, a server download), so that no crash, failure or refusal loses either item:
///
///  1. The new item is written beside the old one under a hidden partial name
///     (`Staging::partPath`); a move within one volume writes nothing and keeps its source
///     where it is. A failure here removes the partial item; the old one was never touched.
///  2. Once complete, it is renamed to its hidden complete name (`Staging::completePath`),
///     which tells a recovery after a crash that it is whole and which name it belongs to.
///  3. The old item goes to the Trash (`ReplaceStep::replace`). When the Trash refuses, the
///     user decides (`ReplaceStep::answer`); until then nothing changes.
///  4. The new item is renamed to the name, never over an item that appeared meanwhile:
///     then both are kept.
///  5. Only now does a move remove its source.
///
/// A crash at any moment leaves the old item at its name or in the Trash, and the new item
/// whole at its name, its source, or its hidden complete name, which `Leftovers` puts back.
namespace Staging {

/// A new hidden name in `folder` for an item being written. The name carries this process's
/// id, so another running process never takes the item for a leftover; the folder is noted
/// for the recovery at the next start.
QByteArray partPath(const QByteArray& folder);

/// The hidden name a complete new item waits under beside `target`.
QByteArray completePath(const QByteArray& target);

/// Renames the complete item at `part` to its complete name for `target`; that name, or the
/// errno.
std::optional<QByteArray> markComplete(const QByteArray& part, const QByteArray& target, int* error);

} // namespace Staging

namespace ReplaceStep {

/// A complete new item and the name it is to take.
struct Staged
{
    QByteArray item;       ///< its hidden complete name, or the source itself (a move within one volume)
    QByteArray target;     ///< the name the old item has
    bool isSource = false; ///< the source itself: skipping leaves it where it is
};

/// Moves the old item at the target to the Trash, then puts the new item at its name (or
/// beside it when the name was taken meanwhile, reported in `errors`). Returns the Trash's
/// refusal when the user must decide; nothing has changed then. `placed` receives where
/// the new item went (empty when it did not).
std::optional<Error> replace(const Staged& staged, QList<Error>& errors, QByteArray* placed);

/// Carries out the user's answer to a refusal. `reportNewName`: Keep Both says in `errors`
/// where the new item went (when nobody was asked).
void answer(const Staged& staged, RefusedTrashChoice choice, bool reportNewName, QList<Error>& errors,
            QByteArray* placed);

/// Puts the new item at `target` without replacing anything; when the name was taken
/// meanwhile, at the first free "name 2" beside it (`placed` says which). 0 or the errno.
int place(const Staged& staged, const QByteArray& target, QByteArray* placed);

/// Removes a staged item that is not wanted; a source is never removed.
void discard(const Staged& staged, QList<Error>& errors);

} // namespace ReplaceStep
