// SPDX-License-Identifier: GPL-3.0-or-later
#include "panel/Grouping.h"

#include "core/FileItem.h"
#include "core/Localization.h"

#include <unicode/dtptngen.h>
#include <unicode/smpdtfmt.h>

#include <memory>

namespace Groupings {

namespace {

// Gives each file item a group title and an order number for the chosen mode, and translates modes
// to and from their stored strings and menu titles. key() branches on the mode and passes the two
// date modes to dateKey(), which asks monthTitle() for the month buckets. The fixed titles are
// shared by all rows through titles(), while the month formatter exists once per thread. The mode
// table is indexed by enum value, so both must keep the same order.
struct Mode
{
    Grouping mode;
    const char* raw;
    const char16_t* title;
};

// rawValue() and title() index this table by enum value without a range check, so a new mode needs
// its row at the matching position. Changing a raw string makes fromRaw() return nullopt for
// settings stored under the old one.
const Mode modes[] = {
    {Grouping::none, "none", u"Neseskupovat"},
    {Grouping::kind, "kind", u"Podle typu"},
    {Grouping::modified, "modified", u"Podle data změny"},
    {Grouping::created, "created", u"Podle data vytvoření"},
    {Grouping::sizeMB, "sizeMB", u"Podle velikosti v MB"},
    {Grouping::size100MB, "size100MB", u"Podle velikosti v 100 MB"},
    {Grouping::sizeGB, "sizeGB", u"Podle velikosti v GB"},
    {Grouping::tags, "tags", u"Podle značek"},
};

// Grouping 100 000 items must not run the translation per item.
struct Titles
{
    QString folders = L(u"Složky");
    QString noSize = L(u"Bez velikosti");
    QString noTag = L(u"Bez značky");
    QString noDate = L(u"Bez data");
    QString today = L(u"Dnes");
    QString yesterday = L(u"Včera");
    QString week = L(u"Posledních 7 dní");
    QString month = L(u"Posledních 30 dní");
};

// The static is built on the first call, which C++ makes safe across threads, and keeps the
// language of that moment until the process ends.
const Titles& titles()
{
    static const Titles t;
    return t;
}

// Lower 3 and upper 4 with "MB" give "3–4 MB".
QString sizeTitle(qint64 lower, qint64 upper, const char* unit)
{
    return QString::number(lower) + QChar(0x2013) + QString::number(upper) + QLatin1Char(' ') +
           QLatin1String(unit);
}

class MonthFormatter
{
public:
    MonthFormatter()
    {
        const icu::Locale locale(Loc::isEnglish() ? "en_US" : "cs_CZ");
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::DateTimePatternGenerator> generator(
            icu::DateTimePatternGenerator::createInstance(locale, status));
        // This pattern stays in use when ICU offers none for the locale. LLLL is the standalone
        // month name, which in Czech gives "březen" rather than the inflected "března".
        icu::UnicodeString pattern(u"LLLL y");
        if (U_SUCCESS(status)) {
            const icu::UnicodeString best =
                generator->getBestPattern(icu::UnicodeString(u"LLLLyyyy"), status);
            if (U_SUCCESS(status))
                pattern = best;
        }
        // ICU calls do nothing when handed a failed status, so without this reset a failed
        // generator would take the formatter down too.
        status = U_ZERO_ERROR;
        format = std::make_unique<icu::SimpleDateFormat>(pattern, locale, status);
        if (U_FAILURE(status))
            format.reset();
    }

    QString operator()(const QDateTime& date) const
    {
        if (!format)
            return date.toString(QStringLiteral("MM yyyy"));
        icu::UnicodeString out;
        format->format(static_cast<UDate>(date.toMSecsSinceEpoch()), out);
        // Both types hold UTF-16. The buffer need not end in a null, hence the explicit length.
        return QString(reinterpret_cast<const QChar*>(out.getBuffer()), out.length());
    }

private:
    std::unique_ptr<icu::SimpleDateFormat> format;
};

} // namespace

QString rawValue(Grouping mode)
{
    return QLatin1String(modes[static_cast<int>(mode)].raw);
}

std::optional<Grouping> fromRaw(const QString& raw)
{
    for (const Mode& m : modes)
        if (raw == QLatin1String(m.raw))
            return m.mode;
    return std::nullopt;
}

QString title(Grouping mode)
{
    return L(modes[static_cast<int>(mode)].title);
}

const std::array<Grouping, 8>& all()
{
    static const std::array<Grouping, 8> list{Grouping::none,    Grouping::kind,   Grouping::modified,
                                              Grouping::created, Grouping::sizeMB, Grouping::size100MB,
                                              Grouping::sizeGB,  Grouping::tags};
    return list;
}

QString monthTitle(const QDateTime& date)
{
    // ICU's formatters are not safe to share: rows are built on listing threads too.
    thread_local const MonthFormatter formatter;
    return formatter(date);
}

// The tests run from the narrowest bucket to the widest, and the first match wins. Orders are 0 to
// 3 for the recent buckets, 10 upwards for months, above 1000 for past years and 1000000 for no
// date, which therefore comes last.
GroupKey dateKey(const QDateTime& date, const QDateTime& now)
{
    const Titles& t = titles();
    if (!date.isValid())
        return {t.noDate, 1000000};
    const QDate day = date.toLocalTime().date();
    const QDate today = now.toLocalTime().date();
    if (day == today)
        return {t.today, 0};
    if (day == today.addDays(-1))
        return {t.yesterday, 1};
    // Today and yesterday go by calendar day, but from here elapsed time counts: 7.0 days is still
    // the week, 7.5 days falls to the 30-day bucket. A future date has a negative age and skips
    // both.
    const double age = static_cast<double>(date.msecsTo(now)) / 86400000.0;
    if (age >= 0 && age <= 7)
        return {t.week, 2};
    if (age >= 0 && age <= 30)
        return {t.month, 3};
    // With now on 15 January 2025, 1 December 2024 is 45 days old and in another year, so it
    // becomes "2024" with order 1001. Future dates get a month title whatever their year.
    if (age < 0 || day.year() == today.year()) {
        const int months = (today.year() - day.year()) * 12 + today.month() - day.month();
        // Future months count down from the current month (10); past six months ahead they
        // approach 3 without reaching it, so a far future date never sorts before "Today" or
        // among the recent buckets.
        if (months < -6)
            return {monthTitle(date), 3.0 + 1.0 / (-months - 5)};
        return {monthTitle(date), 10.0 + months};
    }
    return {QString::number(day.year()), 1000.0 + (today.year() - day.year())};
}

GroupKey key(Grouping mode, const FileItem& item, const QDateTime& now)
{
    const Titles& t = titles();
    switch (mode) {
    case Grouping::none:
        return {QString(), 0};
    case Grouping::kind:
        if (item.isFolderLike)
            return {t.folders, 0};
        return {item.kind, 1};
    case Grouping::modified:
        return dateKey(item.modified, now);
    case Grouping::created:
        return dateKey(item.created, now);
    case Grouping::sizeMB:
    case Grouping::size100MB:
    // Folders and items without a size take negative orders to stay ahead of bucket 0. Division
    // truncates, so 2,500,000 bytes become "2–3 MB" with order 2, and 250,000,000 bytes become
    // "200–300 MB" in the 100 MB mode.
    case Grouping::sizeGB: {
        if (item.isFolderLike)
            return {t.folders, -2};
        if (!item.size)
            return {t.noSize, -1};
        const qint64 size = *item.size;
        if (mode == Grouping::sizeMB) {
            const qint64 a = size / 1000000;
            return {sizeTitle(a, a + 1, "MB"), static_cast<double>(a)};
        }
        if (mode == Grouping::size100MB) {
            const qint64 n = size / 100000000;
            return {sizeTitle(n * 100, n * 100 + 100, "MB"), static_cast<double>(n)};
        }
        const qint64 a = size / 1000000000;
        return {sizeTitle(a, a + 1, "GB"), static_cast<double>(a)};
    }
    case Grouping::tags:
        // Only the first tag counts, so an item appears in one group. Tag groups share order 0 and
        // sort by title, with untagged items after them.
        if (!item.tags.isEmpty())
            return {item.tags.first().name, 0};
        return {t.noTag, 1};
    }
    return {QString(), 0};
}

} // namespace Groupings
