// SPDX-License-Identifier: GPL-3.0-or-later
#include "operations/ConflictPlanner.h"

#include "operations/FileOperations.h"
#include "platform/NativePath.h"

// Decides the name each arriving item gets, keeping for the whole job the names given out and the
// answers to repeat. place() tries the item's own name, asks through choose() on a clash and turns
// to freeName() for Keep Both. The window is held weakly, so `guarded` records whether there was
// one, telling a closed window from none given.
ConflictPlanner::ConflictPlanner(QObject* window) : window(window), guarded(window != nullptr) {}

ConflictChoice ConflictPlanner::choose(const QString& name, const Prompt::ConflictItems& items)
{
    if (remembered)
        return *remembered;
    return FileOperations::askConflict(name, remembered, window, items);
}

QByteArray ConflictPlanner::freeName(const QByteArray& name, const Taken& taken)
{
    const QByteArray free = FileOperations::numberedName(
        name, [&](const QByteArray& candidate) { return !given.contains(candidate) && !taken(candidate); });
    // Recorded at once, before the item exists in the folder: if only "a.txt" is there, two calls
    // for it give "a 2.txt", then "a 3.txt".
    given.insert(free);
    return free;
}

std::optional<ConflictPlanner::Placement> ConflictPlanner::place(
    const QByteArray& name, const Taken& taken, const std::function<Prompt::ConflictItems()>& items)
{
    // Two items of one job never get the same name.
    if (!given.contains(name) && !taken(name)) {
        given.insert(name);
        return Placement{Placement::Kind::free, name};
    }
    switch (choose(NativePath::display(name), items ? items() : Prompt::ConflictItems())) {
    case ConflictChoice::replace:
        given.insert(name);
        return Placement{Placement::Kind::replace, name};
    case ConflictChoice::keepBoth:
        return Placement{Placement::Kind::keepBoth, freeName(name, taken)};
    case ConflictChoice::skip:
        return Placement{Placement::Kind::skip, QByteArray()};
    case ConflictChoice::cancel:
        break;
    }
    return std::nullopt;
}

RefusedTrashChoice ConflictPlanner::refusedTrash(const QString& name, const QString& reason)
{
    // An answer given for all still counts after the window closes, as it is returned first.
    if (rememberedTrash)
        return *rememberedTrash;
    // The window is gone: nobody can agree to a permanent deletion.
    if (guarded && !window)
        return RefusedTrashChoice::skip;
    const Prompt::RefusedTrashAnswer answer = Prompt::instance().askRefusedTrash(window, name, reason);
    // Cancel is not kept even with "apply to all".
    if (answer.applyToAll && answer.choice != RefusedTrashChoice::cancel)
        rememberedTrash = answer.choice;
    return answer.choice;
}
