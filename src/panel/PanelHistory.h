// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "location/Location.h"

#include <QList>
#include <QSet>
#include <QString>

#include <optional>

/// Where a panel has been, for Back and Forward: each place with the names selected when it
/// was left, so going back selects them again.
class PanelHistory
{
public:
    /// A place and its selection. A server place does not keep its session (and connection)
    /// alive: it keeps the session while the panel uses it, then what connects again.
    class Entry
    {
    public:
        Entry(const Location& location, QSet<QString> selected);
        /// The place, on the panel's live session when there is one, else on a new one.
        Location location() const { return place.revived(); }
        /// The same place, whatever session it is reached on.
        bool isAt(const Location& location) const { return place.isSamePlace(location); }
        bool isAt(const Entry& other) const { return place.isSamePlace(other.place); }
        QSet<QString> selected;

    private:
        Location place; ///< remembered: holding no connection open
    };

    enum class Step
    {
        back,
        forward,
    };

    /// The panel went from `left` to a new place on its own (not by Back or Forward).
    void visited(Entry left);
    /// The place a step would go to, if any.
    const Entry* peek(Step step) const;
    /// The step was taken: its place is now shown, `left` is where the panel came from.
    void stepped(Step step, Entry left);
    /// The place a step was to go to cannot be listed any more: it is dropped.
    void dropNext(Step step);

    bool canGo(Step step) const { return peek(step) != nullptr; }
    /// The places left, the latest first, each once, `shown` left out: those ahead (left by
    /// Back), then those behind.
    QList<Entry> recent(int limit, const Location& shown) const;

private:
    QList<Entry> backward; ///< the oldest first
    QList<Entry> ahead;    ///< the nearest last
    static constexpr qsizetype maxEntries = 100;
};
