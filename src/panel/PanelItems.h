// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/FileItem.h"
#include "panel/Grouping.h"
#include "panel/PanelRow.h"

#include <QList>
#include <QSet>

#include <vector>

/// How a panel's rows are made from its items: the sort and the grouping with its expanded
/// groups.
struct RowArrangement
{
    ColumnID column = ColumnID::name;
    bool ascending = true;
    Grouping grouping = Grouping::none;
    QSet<QString> expanded;
    bool operator==(const RowArrangement&) const = default;
};

/// A panel's listed items in their sorted order, and the rows built from them.
///
/// Names are ranked once per listing from collation sort keys, so sorting 100 000 items by any
/// column compares integers instead of running the collator per comparison.
class PanelItems
{
public:
    /// Takes a fresh listing (in the file system's order).
    void assign(QList<FileItemPtr> items);
    void clear();

    /// Stable sort: folder-like items first in both directions, then the column's sort key
    /// (FileItem::compare's order), then the name in the same direction.
    void sort(ColumnID column, bool ascending);

    /// Header and item rows. Without grouping (or `ungrouped`: a place whose rows are never
    /// grouped) one row per item; otherwise each group's header, followed by its items when its
    /// title is expanded.
    QList<PanelRow> buildRows(Grouping grouping, bool ungrouped, const QSet<QString>& expandedGroups,
                              const QDateTime& now) const;

    const QList<FileItemPtr>& items() const { return list; }
    int size() const { return static_cast<int>(list.size()); }

private:
    std::vector<int> orderByName(const std::vector<char>& folder, bool ascending) const;
    std::vector<int> orderBy(ColumnID column, const std::vector<char>& folder, bool ascending) const;

    QList<FileItemPtr> list;
    std::vector<int> nameRank; // aligned with list; equal names (for the collator) share a rank
};
