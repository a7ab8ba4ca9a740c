// SPDX-License-Identifier: GPL-3.0-or-later
// A server folder as a panel listing: run on a pool thread, like a local folder's.
#include "panel/PanelListing.h"
#include "remote/engine/RemoteFolder.h"

namespace PanelListing {

// Packs the session, path and hidden-files choice by value into a work item that lists the folder
// only when it is run. An entry becomes a panel row or, when hidden, just a name set aside, and an
// Error thrown on the way turns into a failed result instead of escaping.
ListingWork remote(const RemoteSessionPtr& session, const QString& path, bool showHidden)
{
    return [session, path, showHidden] {
        ListingResult result;
        result.location = PanelLocation::remote(session, path);
        try {
            const QList<RemoteEntry> entries = session->list(path);
            result.items.reserve(entries.size());
            for (const RemoteEntry& entry : entries) {
                if (!showHidden && entry.name.startsWith(u'.')) {
                    result.hiddenNames.insert(entry.name);
                    continue;
                }
                result.items.append(RemoteFolder::item(entry, path, *session));
            }
        } catch (const Error& error) {
            result.outcome = ListingResult::Outcome::failed;
            result.error = error;
            // Rows gathered before the failure are dropped, so a failed result carries no partial
            // listing.
            result.items.clear();
            result.hiddenNames.clear();
        }
        return result;
    };
}

} // namespace PanelListing
