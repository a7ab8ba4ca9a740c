// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/FileItem.h"

#include <QString>

/// One displayed row of a panel: a group header (title and item count) or one item.
struct PanelRow
{
    FileItemPtr item; ///< null for a group header
    QString title;    ///< the group's title (headers only)
    int count = 0;    ///< items in the group, also while it is collapsed (headers only)

    bool isGroup() const { return !item; }

    static PanelRow group(const QString& title, int count) { return PanelRow{nullptr, title, count}; }
    static PanelRow forItem(FileItemPtr item) { return PanelRow{std::move(item), QString(), 0}; }
};
