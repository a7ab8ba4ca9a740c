// SPDX-License-Identifier: GPL-3.0-or-later
#include "panel/PanelHistory.h"

namespace {

void pushLimited(QList<PanelHistory::Entry>& list, PanelHistory::Entry entry, qsizetype limit)
{
    list.append(std::move(entry));
    if (list.size() > limit)
        list.removeFirst();
}

} // namespace

PanelHistory::Entry::Entry(const PanelLocation& location, QSet<QString> selected)
    : selected(std::move(selected)), place(location)
{
    if (location.session) {
        session = location.session;
        server = location.session->config;
        place.session.reset();
    }
}

PanelLocation PanelHistory::Entry::location() const
{
    PanelLocation at = place;
    if (server) {
        at.session = session.lock();
        if (!at.session)
            at.session = std::make_shared<RemoteSession>(*server);
    }
    return at;
}

namespace {

bool sameServer(const std::optional<RemoteConfig>& a, const std::optional<RemoteConfig>& b)
{
    if (!a || !b)
        return !a && !b;
    return a->proto == b->proto && a->host == b->host && a->port == b->port && a->user == b->user;
}

} // namespace

bool PanelHistory::Entry::isAt(const PanelLocation& location) const
{
    if (location.kind != place.kind || location.path != place.path || location.remotePath != place.remotePath)
        return false;
    return sameServer(server, location.session ? std::optional(location.session->config) : std::nullopt);
}

bool PanelHistory::Entry::isAt(const Entry& other) const
{
    return other.place == place && sameServer(server, other.server);
}

void PanelHistory::visited(Entry left)
{
    pushLimited(backward, std::move(left), maxEntries);
    ahead.clear();
}

const PanelHistory::Entry* PanelHistory::peek(Step step) const
{
    const QList<Entry>& list = step == Step::back ? backward : ahead;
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

QList<PanelHistory::Entry> PanelHistory::recent(int limit, const PanelLocation& shown) const
{
    QList<Entry> places;
    for (const QList<Entry>* list : {&ahead, &backward})
        for (qsizetype i = list->size() - 1; i >= 0 && places.size() < limit; --i) {
            const Entry& entry = list->at(i);
            const bool seen = entry.isAt(shown) ||
                              std::any_of(places.cbegin(), places.cend(),
                                          [&](const Entry& e) { return e.isAt(entry); });
            if (!seen)
                places.append(entry);
        }
    return places;
}
