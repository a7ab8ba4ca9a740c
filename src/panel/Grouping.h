// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDateTime>
#include <QString>

#include <array>
#include <optional>

class FileItem;

/// How a panel groups its items; the raw value is stored under K + ".grouping".
enum class Grouping
{
    none,
    kind,
    modified,
    created,
    sizeMB,
    size100MB,
    sizeGB,
    tags
};

namespace Groupings {

QString rawValue(Grouping mode);
std::optional<Grouping> fromRaw(const QString& raw);
/// The grouping menu's text, translated.
QString title(Grouping mode);
/// All modes in menu order.
const std::array<Grouping, 8>& all();

/// The group an item falls into: items with equal titles form one group; groups are shown by
/// ascending order number, then by title.
struct GroupKey
{
    QString title;
    double order = 0;
    bool operator==(const GroupKey&) const = default;
};

/// `now` is the moment the rows are built; the date modes need it.
GroupKey key(Grouping mode, const FileItem& item, const QDateTime& now);
/// The date buckets; an invalid date is "no date".
GroupKey dateKey(const QDateTime& date, const QDateTime& now);
/// "March 2025" / "březen 2025": the month title of the date buckets, in the language in force.
QString monthTitle(const QDateTime& date);

} // namespace Groupings
