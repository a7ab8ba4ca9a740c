// SPDX-License-Identifier: GPL-3.0-or-later
#include "remote/engine/RemoteListingParser.h"

#include <QDate>
#include <QTime>

namespace RemoteListingParser {

namespace {

// One compiled copy per thread: listings are parsed on several pool threads at once.
const QRegularExpression* validOrNull(const QRegularExpression& re)
{
    return re.isValid() ? &re : nullptr;
}

} // namespace

// Seven groups, in the order parseUnix() reads them: type, permissions, size, month, day, time or
// year, name. The column before the size is optional, so listings with an owner but no group match
// too.
const QRegularExpression* unixRegex()
{
    // The link count may be "?": OpenSSH's sftp prints that when the server sends none.
    thread_local const QRegularExpression re(
        QStringLiteral(R"(^([\-dlbcps])([rwxsStT\-]{9})\S*\s+(?:\d+|\?)\s+\S+\s+(?:\S+\s+)?(\d+)\s+)"
                       R"(([A-Za-z]{3})\s+(\d{1,2})\s+(\d{1,2}:\d{2}|\d{4})\s+(.+)$)"));
    return validOrNull(re);
}

// Eight groups: month, day, year, hour, minute, AM or PM, size or "<DIR>", name.
const QRegularExpression* dosRegex()
{
    thread_local const QRegularExpression re(QStringLiteral(
        R"(^(\d{2})-(\d{2})-(\d{2,4})\s+(\d{1,2}):(\d{2})\s*([AaPp][Mm])\s+(<DIR>|\d+)\s+(.+)$)"));
    return validOrNull(re);
}

// Element i is capture group i + 1, as group 0, the whole match, is left out. A null pattern
// counts as no match.
std::optional<QStringList> groups(const QRegularExpression* pattern, const QString& line)
{
    if (!pattern)
        return std::nullopt;
    const QRegularExpressionMatch match = pattern->match(line);
    if (!match.hasMatch())
        return std::nullopt;
    QStringList texts;
    for (int i = 1; i <= pattern->captureCount(); ++i)
        texts.append(match.captured(i)); // a group that took no part gives ""
    return texts;
}

QDateTime parseUnixDate(const QString& month, const QString& day, const QString& timeOrYear,
                        const QDateTime& now)
{
    // Month names are English whatever the user's language: Qt's format parsing uses the C locale.
    if (timeOrYear.contains(u':')) {
        const int year = now.toLocalTime().date().year();
        const QString text = month + u' ' + day + u' ' + QString::number(year) + u' ' + timeOrYear;
        QDateTime date = QDateTime::fromString(text, QStringLiteral("MMM d yyyy H:mm"));
        if (!date.isValid())
            return QDateTime();
        // A time without a year is first read as this year's. More than a day ahead means last
        // year: on 2 January 2025, "Dec 31 23:10" becomes 31 December 2024. The day's margin
        // allows for a server clock or time zone ahead of ours.
        if (now.secsTo(date) > 86400)
            date = date.addYears(-1);
        return date;
    }
    const QDate date =
        QDate::fromString(month + u' ' + day + u' ' + timeOrYear, QStringLiteral("MMM d yyyy"));
    return date.isValid() ? QDateTime(date, QTime(0, 0)) : QDateTime();
}

std::optional<RemoteEntry> parseUnix(const QString& line, const QDateTime& now)
{
    const std::optional<QStringList> g = groups(unixRegex(), line);
    if (!g || g->size() != 7)
        return std::nullopt;
    RemoteEntry entry;
    const QString& type = g->at(0);
    entry.name = g->at(6);
    if (type == u"l") {
        entry.isLink = true;
        // Links are listed as "name -> target"; the cut is made for type "l" only, so an ordinary
        // file with " -> " in its name keeps it whole.
        const qsizetype arrow = entry.name.indexOf(QStringLiteral(" -> "));
        if (arrow >= 0)
            entry.name = entry.name.left(arrow);
    }
    entry.isDirectory = type == u"d";
    entry.modified = parseUnixDate(g->at(3), g->at(4), g->at(5), now);
    if (!entry.isDirectory) {
        bool ok = false;
        const qint64 size = g->at(2).toLongLong(&ok);
        // A number too large for 64 bits leaves the size at the entry's default, and the entry is
        // still listed.
        if (ok)
            entry.size = size;
    }
    entry.permissions = type + g->at(1);
    return entry;
}

std::optional<RemoteEntry> parseDOS(const QString& line)
{
    const std::optional<QStringList> g = groups(dosRegex(), line);
    if (!g || g->size() != 8)
        return std::nullopt;
    bool ok = false;
    // Two-digit years turn at 70: "69" is 2069, "70" is 1970. Four digits are kept.
    int year = g->at(2).toInt(&ok);
    if (!ok)
        year = 1970;
    else if (year < 70)
        year += 2000;
    else if (year < 100)
        year += 1900;
    // The remainder makes 12 count as 0 before the afternoon is added: 12 AM is 0, 12 PM is 12, 1
    // PM is 13.
    const int hour = g->at(3).toInt() % 12 + (g->at(5).toUpper() == u"PM" ? 12 : 0);
    const QDate date(year, g->at(0).toInt(), g->at(1).toInt());
    const QTime time(hour, g->at(4).toInt());

    RemoteEntry entry;
    // An impossible date or time only leaves the entry without a modification time.
    if (date.isValid() && time.isValid())
        entry.modified = QDateTime(date, time);
    if (g->at(6) == u"<DIR>") {
        entry.isDirectory = true;
        entry.permissions = QStringLiteral("d---------");
    } else {
        const qint64 size = g->at(6).toLongLong(&ok);
        if (ok)
            entry.size = size;
        entry.permissions = QStringLiteral("----------");
    }
    entry.name = g->at(7);
    return entry;
}

QList<RemoteEntry> parse(const QString& text, const QDateTime& now)
{
    QList<RemoteEntry> entries;
    // Splits at either character; the empty piece between "\r" and "\n" is skipped.
    thread_local const QRegularExpression lineEnd(QStringLiteral("[\r\n]"));
    for (const QString& l : text.split(lineEnd, Qt::SkipEmptyParts)) {
        // The format is decided line by line, and lines that fit neither, such as "total 12", are
        // dropped.
        std::optional<RemoteEntry> entry = parseUnix(l, now);
        if (!entry)
            entry = parseDOS(l);
        if (entry && entry->name != u"." && entry->name != u"..")
            entries.append(*entry);
    }
    return entries;
}

QList<RemoteEntry> parseSftp(const QString& text, const QDateTime& now)
{
    QList<RemoteEntry> kept;
    for (RemoteEntry& entry : parse(text, now)) {
        // Names may come with their path: "/pub/a.txt" becomes "a.txt". Without a slash,
        // lastIndexOf() gives -1 and the whole name stays.
        entry.name = entry.name.mid(entry.name.lastIndexOf(u'/') + 1);
        // Checked again because "/pub/." passes the test in parse() and becomes "." only after the
        // cut.
        if (entry.name != u"." && entry.name != u"..")
            kept.append(entry);
    }
    return kept;
}

} // namespace RemoteListingParser
