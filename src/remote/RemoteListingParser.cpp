// SPDX-License-Identifier: GPL-3.0-or-later
#include "remote/RemoteListingParser.h"

#include <QDate>
#include <QHash>
#include <QTime>

#include <limits>

namespace RemoteListingParser {

namespace {

// A line read left to right: whitespace-separated fields, then the rest as it stands.
struct Fields
{
    QStringView line;
    qsizetype at = 0;

    bool atEnd() const { return at >= line.size(); }
    // Skips whitespace; whether there was any.
    bool skipSpaces()
    {
        const qsizetype start = at;
        while (at < line.size() && line[at].isSpace())
            ++at;
        return at > start;
    }
    QStringView field()
    {
        const qsizetype start = at;
        while (at < line.size() && !line[at].isSpace())
            ++at;
        return line.mid(start, at - start);
    }
    // A field and the whitespace after it; nothing when either is missing.
    std::optional<QStringView> fieldThenSpaces()
    {
        const QStringView f = field();
        if (f.isEmpty() || !skipSpaces())
            return std::nullopt;
        return f;
    }
    QStringView rest() const { return line.mid(at); }
};

bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

bool allDigits(QStringView text, qsizetype least = 1, qsizetype most = 64)
{
    if (text.size() < least || text.size() > most)
        return false;
    for (QChar c : text)
        if (!isDigit(c))
            return false;
    return true;
}

// Digits only (checked by the caller); nothing when the value does not fit in 64 bits.
std::optional<qint64> number(QStringView digits)
{
    qint64 value = 0;
    for (QChar c : digits) {
        const int d = c.unicode() - u'0';
        if (value > (std::numeric_limits<qint64>::max() - d) / 10)
            return std::nullopt;
        value = value * 10 + d;
    }
    return value;
}

int smallNumber(QStringView digits)
{
    return int(number(digits).value_or(-1));
}

// 1–12 for an English month abbreviation in any case, else 0.
int monthNumber(QStringView name)
{
    static constexpr char16_t months[12][4] = {u"jan", u"feb", u"mar", u"apr", u"may", u"jun",
                                               u"jul", u"aug", u"sep", u"oct", u"nov", u"dec"};
    if (name.size() != 3)
        return 0;
    for (int m = 0; m < 12; ++m)
        if (name.compare(QStringView(months[m], 3), Qt::CaseInsensitive) == 0)
            return m + 1;
    return 0;
}

bool isTimeOfDay(QStringView text)
{
    const qsizetype colon = text.indexOf(u':');
    return colon >= 1 && colon <= 2 && allDigits(text.left(colon)) && allDigits(text.mid(colon + 1), 2, 2);
}

// The fields of the Unix layout from the size on: size, month, day, time or year, and where
// the name starts. `fields` stands after the owner.
struct UnixTail
{
    QStringView size, month, day, timeOrYear;
    qsizetype nameStart = 0;
};

std::optional<UnixTail> unixTail(Fields fields)
{
    UnixTail tail;
    const auto size = fields.fieldThenSpaces();
    const auto month = size ? fields.fieldThenSpaces() : std::nullopt;
    const auto day = month ? fields.fieldThenSpaces() : std::nullopt;
    const auto time = day ? fields.fieldThenSpaces() : std::nullopt;
    if (!time || fields.atEnd() || !allDigits(*size) || month->size() != 3 || !allDigits(*day, 1, 2) ||
        !(isTimeOfDay(*time) || allDigits(*time, 4, 4)))
        return std::nullopt;
    for (QChar c : *month)
        if (!((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z')))
            return std::nullopt;
    tail.size = *size;
    tail.month = *month;
    tail.day = *day;
    tail.timeOrYear = *time;
    tail.nameStart = fields.at;
    return tail;
}

// What every line of one listing shares: the current year for dates without one, and the
// local zone's offsets, looked up once per day and hour (a lookup costs more than the rest
// of a line). Moments come out in UTC, as items keep them.
class ListingClock
{
public:
    explicit ListingClock(const QDateTime& now)
        : nowMSecs(now.toMSecsSinceEpoch()), year(now.toLocalTime().date().year())
    {
    }

    QDateTime utc(QDate date, QTime time)
    {
        const qint64 key = date.toJulianDay() * 24 + time.hour();
        auto offset = offsets.constFind(key);
        if (offset == offsets.cend())
            offset = offsets.insert(key, QDateTime(date, QTime(time.hour(), 0)).offsetFromUtc());
        return QDateTime(date, time, Qt::UTC).addSecs(-*offset);
    }

    QDateTime unixDate(QStringView month, QStringView day, QStringView timeOrYear);

private:
    qint64 nowMSecs;
    int year;
    QHash<qint64, int> offsets;
};

bool isPermissionText(QStringView text)
{
    static constexpr QStringView types = u"-dlbcps";
    static constexpr QStringView rights = u"rwxsStT-";
    if (text.size() < 10 || !types.contains(text[0]))
        return false;
    for (qsizetype i = 1; i < 10; ++i)
        if (!rights.contains(text[i]))
            return false;
    return true;
}

QDateTime ListingClock::unixDate(QStringView month, QStringView day, QStringView timeOrYear)
{
    const int m = monthNumber(month);
    const int d = allDigits(day, 1, 2) ? smallNumber(day) : 0;
    if (isTimeOfDay(timeOrYear)) {
        const qsizetype colon = timeOrYear.indexOf(u':');
        QDate date(year, m, d);
        const QTime time(smallNumber(timeOrYear.left(colon)), smallNumber(timeOrYear.mid(colon + 1)));
        if (!date.isValid() || !time.isValid())
            return QDateTime();
        QDateTime moment = utc(date, time);
        // A time of day means within the last half year: a date ahead of now is last year's.
        if (moment.toMSecsSinceEpoch() - nowMSecs > 86'400'000) {
            date = date.addYears(-1);
            moment = utc(date, time);
        }
        return moment;
    }
    const QDate date(allDigits(timeOrYear, 4, 4) ? smallNumber(timeOrYear) : 0, m, d);
    return date.isValid() ? utc(date, QTime(0, 0)) : QDateTime();
}

} // namespace

QDateTime parseUnixDate(QStringView month, QStringView day, QStringView timeOrYear, const QDateTime& now)
{
    return ListingClock(now).unixDate(month, day, timeOrYear);
}

namespace {

std::optional<RemoteEntry> parseUnix(QStringView line, ListingClock& clock)
{
    Fields fields{line};
    const auto rights = fields.fieldThenSpaces();
    if (!rights || !isPermissionText(*rights))
        return std::nullopt;
    // The link count may be "?": OpenSSH's sftp prints that when the server sends none.
    const auto links = fields.fieldThenSpaces();
    if (!links || !(allDigits(*links) || *links == u"?"))
        return std::nullopt;
    if (!fields.fieldThenSpaces()) // owner
        return std::nullopt;
    // The group column is optional; a line that reads either way has one.
    Fields afterGroup = fields;
    std::optional<UnixTail> tail;
    if (afterGroup.fieldThenSpaces())
        tail = unixTail(afterGroup);
    if (!tail)
        tail = unixTail(fields);
    if (!tail)
        return std::nullopt;

    RemoteEntry entry;
    const QChar type = rights->at(0);
    QStringView name = line.mid(tail->nameStart);
    if (type == u'l') {
        entry.isLink = true;
        if (const qsizetype arrow = name.indexOf(u" -> "); arrow >= 0)
            name = name.left(arrow);
    }
    entry.name = name.toString();
    entry.isDirectory = type == u'd';
    entry.modified = clock.unixDate(tail->month, tail->day, tail->timeOrYear);
    if (!entry.isDirectory)
        entry.size = number(tail->size);
    entry.permissions = rights->left(10).toString();
    return entry;
}

std::optional<RemoteEntry> parseDOS(QStringView line, ListingClock& clock)
{
    // "MM-DD-YY[YY]  HH:MM[AP]M  <DIR>|size  name"
    const qsizetype dash1 = line.indexOf(u'-');
    const qsizetype dash2 = dash1 == 2 ? line.indexOf(u'-', 3) : -1;
    if (dash2 != 5 || !allDigits(line.left(2), 2, 2) || !allDigits(line.mid(3, 2), 2, 2))
        return std::nullopt;
    Fields fields{line, 6};
    const auto year = fields.fieldThenSpaces();
    if (!year || !allDigits(*year, 2, 4))
        return std::nullopt;
    // The time, its AM/PM mark written on or apart from it.
    QStringView hours = fields.field();
    QStringView half;
    if (hours.size() >= 2 && !isDigit(hours.back())) {
        half = hours.last(2);
        hours.chop(2);
    } else {
        fields.skipSpaces();
        half = fields.field();
    }
    if (!isTimeOfDay(hours) || half.size() != 2 || !QStringView(u"AaPp").contains(half[0]) ||
        (half[1] != u'M' && half[1] != u'm') || !fields.skipSpaces())
        return std::nullopt;
    const auto sizeOrDir = fields.fieldThenSpaces();
    if (!sizeOrDir || fields.atEnd() || !(*sizeOrDir == u"<DIR>" || allDigits(*sizeOrDir)))
        return std::nullopt;

    int y = smallNumber(*year);
    if (y < 70)
        y += 2000;
    else if (y < 100)
        y += 1900;
    const qsizetype colon = hours.indexOf(u':');
    const bool pm = half[0] == u'P' || half[0] == u'p';
    const QDate date(y, smallNumber(line.left(2)), smallNumber(line.mid(3, 2)));
    const QTime time(smallNumber(hours.left(colon)) % 12 + (pm ? 12 : 0), smallNumber(hours.mid(colon + 1)));

    RemoteEntry entry;
    if (date.isValid() && time.isValid())
        entry.modified = clock.utc(date, time);
    if (*sizeOrDir == u"<DIR>") {
        entry.isDirectory = true;
        entry.permissions = QStringLiteral("d---------");
    } else {
        entry.size = number(*sizeOrDir);
        entry.permissions = QStringLiteral("----------");
    }
    entry.name = fields.rest().toString();
    return entry;
}

} // namespace

namespace {

/// `continuedNames`: a line that is no listing line right after an entry's continues its
/// name, as sftp prints a line break in a name as it is.
QList<RemoteEntry> parseLines(const QString& text, const QDateTime& now, bool continuedNames)
{
    ListingClock clock(now);
    QList<RemoteEntry> entries;
    const QStringView all(text);
    qsizetype start = 0;
    bool continues = false;
    QChar lastBreak;
    while (start < all.size()) {
        qsizetype end = start;
        while (end < all.size() && all[end] != u'\n' && all[end] != u'\r')
            ++end;
        const QStringView line = all.mid(start, end - start);
        const QChar lineBreak = end < all.size() ? all[end] : QChar();
        start = end + 1;
        if (line.isEmpty()) {
            continues = false;
            continue;
        }
        std::optional<RemoteEntry> entry = parseUnix(line, clock);
        if (!entry)
            entry = parseDOS(line, clock);
        if (!entry) {
            if (continuedNames && continues && !line.startsWith(u"sftp>"))
                entries.last().name += lastBreak + line.toString();
            else
                continues = false;
        } else {
            continues = entry->name != u"." && entry->name != u"..";
            if (continues)
                entries.append(std::move(*entry));
        }
        lastBreak = lineBreak;
    }
    return entries;
}

} // namespace

QList<RemoteEntry> parse(const QString& text, const QDateTime& now)
{
    return parseLines(text, now, false);
}

QList<RemoteEntry> parseSftp(const QString& text, const QDateTime& now)
{
    QList<RemoteEntry> kept;
    for (RemoteEntry& entry : parseLines(text, now, true)) {
        entry.name = entry.name.mid(entry.name.lastIndexOf(u'/') + 1);
        if (entry.name != u"." && entry.name != u"..")
            kept.append(entry);
    }
    return kept;
}

} // namespace RemoteListingParser
