// SPDX-License-Identifier: GPL-3.0-or-later
#include "panel/PanelHistory.h"

namespace {

// Keeps two bounded stacks of places, whose nearest step is the last element. A new visit pushes
// the place left and empties the forward stack; a step pops one stack and pushes the place left on
// the other. Callers peek first, then report with stepped or dropNext.
void pushLimited(QList<PanelHistory::Entry>& list, PanelHistory::Entry entry, qsizetype limit)
{
    list.append(std::move(entry));
    if (list.size() > limit)
        list.removeFirst();
}

} // namespace

PanelHistory::Entry::Entry(const Location& location, QSet<QString> selected)
    : selected(std::move(selected)), place(location.remembered())
{
}

void PanelHistory::visited(Entry left)
{
    pushLimited(backward, std::move(left), maxEntries);
    ahead.clear();
}

const PanelHistory::Entry* PanelHistory::peek(Step step) const
{
    const QList<Entry>& list = step == Step::back ? backward : ahead;
    // Points into the list, so it holds only until the history next changes.
    return list.isEmpty() ? nullptr : &list.last();
}

void PanelHistory::stepped(Step step, Entry left)
{
    QList<Entry>& from = step == Step::back ? backward : ahead;
    QList<Entry>& to = step == Step::back ? ahead : backward;
    if (!from.isEmpty())
        from.removeLast();
    pushLimited(to, std::move(left), maxEntries);
}

void PanelHistory::dropNext(Step step)
{
    QList<Entry>& list = step == Step::back ? backward : ahead;
    if (!list.isEmpty())
        list.removeLast();
}

// With A, B behind, D ahead and C shown, the result is D, B, A. A repeated place keeps its latest
// entry and selection.
QList<PanelHistory::Entry> PanelHistory::recent(int limit, const Location& shown) const
{
    QList<Entry> places;
    for (const QList<Entry>* list : {&ahead, &backward})
        for (qsizetype i = list->size() - 1; i >= 0 && places.size() < limit; --i) {
            const Entry& entry = list->at(i);
            const bool seen = entry.isAt(shown) || std::any_of(places.cbegin(), places.cend(),
                                                               [&](const Entry& e) { return e.isAt(entry); });
            if (!seen)
                places.append(entry);
        }
    return places;
}
