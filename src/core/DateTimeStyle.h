// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

/// The date and time format choice, stored by its raw value under "dateTimeStyle".
enum class DateTimeStyle { system, czech, englishUK, englishUS, german, iso };

namespace DateTimeStyles {
QString rawValue(DateTimeStyle style);
std::optional<DateTimeStyle> fromRaw(const QString& raw);
QString title(DateTimeStyle style);
const QList<DateTimeStyle>& all();
/// The stored style, read at every access; missing or unknown gives system.
DateTimeStyle current();
} // namespace DateTimeStyles

/// Formats dates for the date columns (ICU underneath). Not thread-safe: GUI thread.
class DateFormatter
{
public:
    virtual ~DateFormatter() = default;
    virtual QString format(const QDateTime& moment) const = 0;
};

/// A new formatter for the style; the caller owns it.
std::unique_ptr<DateFormatter> makeFormatter(DateTimeStyle style);
