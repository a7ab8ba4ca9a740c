// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/Prompt.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>

/// The one place a job's name conflicts are decided, for every destination: a local folder
/// or a server folder, in copies, moves, uploads and downloads, and later in the job when
/// the Trash refuses an item being replaced or a name was taken while an item arrived. Asks
/// on the GUI thread; an answer given with "apply to all" is the answer for the rest of the
/// job without asking. One planner per job and destination folder.
class ConflictPlanner
{
public:
    /// `window` carries the questions; once a window given here is gone, nobody can agree
    /// to a permanent deletion, and a refused Trash is skipped.
    explicit ConflictPlanner(QObject* window);

    /// Whether a name (the file system's bytes; UTF-8 for a server) is taken in the folder.
    using Taken = std::function<bool(const QByteArray& name)>;

    /// Where one arriving item goes.
    struct Placement
    {
        enum class Kind
        {
            free,     ///< under its own name, nothing in the way
            replace,  ///< under its own name, in place of what is there
            keepBoth, ///< under a free numbered name
            skip,     ///< not at all
        };
        Kind kind = Kind::free;
        QByteArray name; ///< the name it arrives under
    };
    /// Decides about the item arriving as `name`: its own name when neither the folder
    /// (`taken`) nor an earlier item of this job has it; else the user's answer (`items`
    /// describe both for the question), Keep Both giving the first free "name 2.ext"….
    /// Nothing when the user cancelled: the planning of the whole job ends.
    std::optional<Placement> place(const QByteArray& name, const Taken& taken,
                                   const std::function<Prompt::ConflictItems()>& items = {});

    /// The first free "name 2.ext", "name 3.ext"… for `name`, none of them `taken` or given
    /// out before in this job; the name counts as given out from then on.
    QByteArray freeName(const QByteArray& name, const Taken& taken);
    /// Counts a name as given out without asking (an item placed by its caller).
    void take(const QByteArray& name) { given.insert(name); }

    /// What to do about the item arriving as `name` where one exists. Cancel ends the
    /// planning of the whole job; Skip leaves this item out.
    ConflictChoice choose(const QString& name, const Prompt::ConflictItems& items = {});

    /// The Trash refused the item that `name` is to replace: delete it for good, keep both,
    /// skip, or cancel the rest of the job.
    RefusedTrashChoice refusedTrash(const QString& name, const QString& reason);

private:
    QPointer<QObject> window;
    bool guarded;
    std::optional<ConflictChoice> remembered;
    std::optional<RefusedTrashChoice> rememberedTrash;
    QSet<QByteArray> given;
};
