// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

/// What a place lets a panel do with it. The command table's rules and the panel ask these,
/// never which kind of place it is, so a new kind only says what it can.
struct Capabilities
{
    /// New folders, renames and removal; items can be copied or moved into it.
    bool writable = false;
    /// Removal moves items to the Trash; without one it deletes them for good, after asking.
    bool hasTrash = false;
    /// Space previews its files (fetched into the private temporary folder when not local).
    bool canPreview = false;
    /// Its files open in their applications (fetched first when not local), its folders are entered.
    bool canOpen = false;
    /// It reports its own changes; a place that does not is listed again while jobs write into it.
    bool canWatch = false;
    /// Its items are paths of this computer: they can be revealed and dropped onto.
    bool localFiles = false;
    /// Its items can be copied and moved elsewhere (the computer view's volumes cannot).
    bool copiesOut = false;
    /// Its rows can be grouped.
    bool groups = false;
    /// It has an address that names it again: the folder hotlist keeps it, the path bar's text
    /// field starts with it.
    bool hasAddress = false;
    /// Each change is a round trip to a server: new folders, renames and removals run as jobs,
    /// off the GUI thread, instead of at once.
    bool changesAreJobs = false;

    bool operator==(const Capabilities&) const = default;
};
