// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/Error.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <optional>

/// The last few file changes Edit › Undo takes back (renames, new folders, moves to the Trash,
/// moves between the panels) and the undone ones Redo does again. Each step is a rename or a
/// folder made or removed, carried out at once, and never over an item that is in the way.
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
    std::optional<Kind> undoKind() const;
    std::optional<Kind> redoKind() const;
    /// Takes the newest change back. `touched` receives the paths that now hold the items.
    /// A change that fails in part is forgotten, as it can no longer be redone whole.
    QList<Error> undo(QList<QByteArray>* touched = nullptr);
    /// Does the last undone change again, as undo does it back.
    QList<Error> redo(QList<QByteArray>* touched = nullptr);
    void clear();

    /// "Zpět: přejmenování" / "Undo Rename", and the same for Redo.
    static QString undoTitle(Kind kind);
    static QString redoTitle(Kind kind);

    /// How many changes are kept.
    static constexpr int limit = 20;

private:
    QList<Error> apply(Change& change, bool forward, QList<QByteArray>* touched);

    QList<Change> done;
    QList<Change> undone;
};
