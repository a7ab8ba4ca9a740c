// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/Error.h"
#include "operations/TransferWorker.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <functional>
#include <optional>

class Job;
class QObject;

/// The last few file changes Edit › Undo takes back (renames, new folders, moves to the Trash,
/// moves between the panels) and the undone ones Redo does again. Each step is a rename or a
/// folder made or removed, carried out at once, or a move to another volume, carried out by
/// the transfer engine; never over an item that is in the way.
class UndoHistory
{
public:
    enum class Kind
    {
        rename,
        newFolder,
        trash,
        move,
    };
    struct Change
    {
        Kind kind = Kind::rename;
        /// Each item's place before and after: rename and move, (old path, new path); trash,
        /// (original path, path in the Trash's "files"); new folder, (path, path).
        QList<QPair<QByteArray, QByteArray>> paths;
    };

    static UndoHistory& shared();

    /// A change just made: the newest to undo; nothing is left to redo.
    void record(Change change);
    /// A move job's (source, where it went) pairs: the items that left their source.
    void recordMove(const QList<QPair<QByteArray, QByteArray>>& placed);
    /// What Undo and Redo would do; nothing while a job carries a change's items.
    std::optional<Kind> undoKind() const;
    std::optional<Kind> redoKind() const;
    /// The errors of a step and the paths that now hold its items.
    using Done = std::function<void(const QList<Error>& errors, const QList<QByteArray>& touched)>;

    /// Takes the newest change back and calls `done` once, while `context` lives. Items
    /// moved to another volume go back by a copy and a removal in a job (returned; `done`
    /// runs when it ends), the rest at once (null returned, `done` already called).
    /// A change that fails in part is forgotten, as it can no longer be redone whole.
    Job* undo(QObject* context, Done done);
    /// Does the last undone change again, as undo does it back.
    Job* redo(QObject* context, Done done);
    void clear();

    /// "Zpět: přejmenování" / "Undo Rename", and the same for Redo.
    static QString undoTitle(Kind kind);
    static QString redoTitle(Kind kind);

    /// How many changes are kept.
    static constexpr int limit = 20;

private:
    Job* step(bool forward, QObject* context, Done finished);
    QList<Error> apply(Change& change, bool forward, QList<QByteArray>& touched,
                       QList<TransferStep>& carried);

    QList<Change> done;
    QList<Change> undone;
    bool busy = false;
};
