// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/DateTimeStyle.h"

#include "core/Localization.h"
#include "core/Preferences.h"

#include <unicode/datefmt.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

namespace {

// Turns a date format choice into text for the user: one static table holds what is known about
// each choice, and the functions here look rows up by style or by stored raw value.
// makeFormatter() takes a row, createFormat() builds an ICU formatter from it, and
// IcuDateFormatter wraps that formatter behind the DateFormatter interface. The system row carries
// no locale or pattern, so its locale is worked out from the environment when the formatter is
// made. A failure to build the ICU object surfaces later, as empty text from format(), and not as
// an error.
struct StyleInfo
{
    // Must equal the row's position in styleTable, because info() finds the row by position and
    // does not look at this field.
    DateTimeStyle style;
    // The value the preference is matched against in fromRaw(). Renaming one makes a choice
    // already stored under the old text fall back to system.
    const char16_t* raw;
    // The Czech text, which is also the lookup key for its translation, so a change here needs the
    // same change in the translation table.
    const char16_t* title;
    const char* locale;      // nullptr: the user's own locale
    const char16_t* pattern; // UTS #35 date field syntax
};

// Rows stand in the order of the enumerators: german is enumerator 4 and its row has index 4. A
// new style goes to the same place in both. The order also decides what all() returns.
constexpr StyleInfo styleTable[] = {
    {DateTimeStyle::system, u"system", u"Podle operačního systému", nullptr, nullptr},
    {DateTimeStyle::czech, u"czech", u"Český", "cs_CZ", u"d. M. yyyy H:mm"},
    {DateTimeStyle::englishUK, u"englishUK", u"Anglický – Velká Británie", "en_GB", u"dd/MM/yyyy HH:mm"},
    {DateTimeStyle::englishUS, u"englishUS", u"Anglický – USA", "en_US", u"M/d/yyyy h:mm a"},
    {DateTimeStyle::german, u"german", u"Německý", "de_DE", u"dd.MM.yyyy HH:mm"},
    {DateTimeStyle::iso, u"iso", u"ISO 8601", "en_US_POSIX", u"yyyy-MM-dd HH:mm"},
};

// Indexes without a range check, so the argument has to be one of the declared enumerators with a
// row in the table.
const StyleInfo& info(DateTimeStyle style)
{
    return styleTable[static_cast<int>(style)];
}

// The locale that governs date formats on Linux: LC_ALL, then LC_TIME, then LANG, as
// the C library decides it. "cs_CZ.UTF-8@euro" becomes "cs_CZ"; the C locale has no
// language of its own and formats as plain US English.
QByteArray timeLocaleName()
{
    // Stays empty when none of the three variables holds anything; the last test below turns that
    // into the plain English locale.
    QByteArray name;
    // The order is the precedence: with LC_ALL empty, LC_TIME=de_DE.UTF-8 and LANG=cs_CZ.UTF-8,
    // the loop stops at LC_TIME and dates come out German.
    for (const char* variable : {"LC_ALL", "LC_TIME", "LANG"}) {
        name = qgetenv(variable);
        // A variable that is set but empty counts as unset, so the search goes on to the next one.
        if (!name.isEmpty())
            break;
    }
    // Needed beside the cut at the dot, because a modifier can follow the name directly:
    // "de_DE@euro" has no dot and becomes "de_DE" only here.
    if (const qsizetype at = name.indexOf('@'); at >= 0)
        name.truncate(at);
    // Drops the character set, which has no bearing on how a date is written.
    if (const qsizetype dot = name.indexOf('.'); dot >= 0)
        name.truncate(dot);
    // Has to come after both cuts: "C.UTF-8" is "C" by now and is caught here, where the uncut
    // value would not match.
    if (name.isEmpty() || name == "C" || name == "POSIX")
        return QByteArrayLiteral("en_US_POSIX");
    return name;
}

// Owns one ICU formatter for its whole life. The pointer may be null, when createFormat() could
// not build one, and the object is still usable then.
class IcuDateFormatter final : public DateFormatter
{
public:
    explicit IcuDateFormatter(std::unique_ptr<icu::DateFormat> format) : format_(std::move(format)) {}

    // Passes the moment to ICU as a point in time, so the time spec of the QDateTime does not
    // matter: a UTC value is shown in the zone that createFormat() gave the formatter.
    QString format(const QDateTime& moment) const override
    {
        // Covers both a formatter that could not be made and an absent date, such as a file
        // without a birth time; the text is then empty.
        if (!format_ || !moment.isValid())
            return QString();
        icu::UnicodeString text;
        // Qt and ICU both count milliseconds from 1970-01-01 00:00 UTC, so the number needs a
        // change of type only. In the iso style, 0 gives "1970-01-01 00:00" when the zone is UTC.
        format_->format(static_cast<UDate>(moment.toMSecsSinceEpoch()), text);
        // QChar and ICU's code unit are both 16 bits wide, which the cast relies on. The length is
        // passed because the buffer need not end in a zero, and QString copies the units before
        // text goes out of scope.
        return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
    }

private:
    std::unique_ptr<icu::DateFormat> format_;
};

// Builds the formatter in one of two ways: a row without a locale lets ICU choose the layout for
// the user's locale, a row with one gets exactly its own pattern. Returns null when ICU cannot
// make the object.
std::unique_ptr<icu::DateFormat> createFormat(const StyleInfo& style)
{
    // ICU calls report through this variable and do nothing if it already holds a failure, so it
    // must start out as success.
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::DateFormat> format;
    // The locale alone decides the branch. The pattern is read only in the other one, so a row
    // with a locale must have a pattern too.
    if (!style.locale) {
        // The relative date style gives words for days near today and a medium date otherwise,
        // followed by a short time. This factory has no status argument and signals failure with a
        // null pointer, hence the test before the context is set.
        format.reset(icu::DateFormat::createDateTimeInstance(icu::DateFormat::kMediumRelative,
                                                             icu::DateFormat::kShort,
                                                             icu::Locale(timeLocaleName().constData())));
        // A date column cell stands alone: "Today", "Dnes", as the locale capitalises list items.
        if (format)
            format->setContext(UDISPCTX_CAPITALIZATION_FOR_UI_LIST_OR_MENU, status);
    } else {
        // The pattern fixes the order and the separators, and the locale supplies the words, such
        // as the AM or PM for the "a" in the US pattern. 5 March 2024, 14:07 gives "5. 3. 2024
        // 14:07" in the Czech row and "3/5/2024 2:07 PM" in the US one.
        format = std::make_unique<icu::SimpleDateFormat>(icu::UnicodeString(style.pattern),
                                                         icu::Locale(style.locale), status);
        // The constructor yields an object even when it fails, so only the status tells; dropping
        // the object makes both branches report failure as null.
        if (U_FAILURE(status))
            format.reset();
    }
    // The formatter takes ownership of the new zone, so it is not deleted here. The zone is fixed
    // at this point, and a later change of the default zone reaches only formatters made after it.
    if (format)
        format->adoptTimeZone(icu::TimeZone::createDefault());
    return format;
}

} // namespace

namespace DateTimeStyles {

// The inverse of fromRaw(): for each style in the table, fromRaw(rawValue(style)) gives the same
// style back.
QString rawValue(DateTimeStyle style)
{
    return QString::fromUtf16(info(style).raw);
}

// Compares the whole text with case, so "iso" is found and "ISO" is not. No match gives nullopt,
// which leaves the choice of a fallback to the caller.
std::optional<DateTimeStyle> fromRaw(const QString& raw)
{
    for (const auto& entry : styleTable)
        if (raw == QStringView(entry.raw))
            return entry.style;
    return std::nullopt;
}

// Looks the text up through L() at each call and keeps no copy of the result.
QString title(DateTimeStyle style)
{
    return L(QStringView(info(style).title));
}

// The reference stays valid until the program ends, so callers may iterate over it without
// copying.
const QList<DateTimeStyle>& all()
{
    // Filled on the first call and never changed afterwards. Taking the styles from the table
    // means a new row shows up here without a second list to maintain.
    static const QList<DateTimeStyle> list = [] {
        QList<DateTimeStyle> l;
        for (const auto& entry : styleTable)
            l.append(entry.style);
        return l;
    }();
    return list;
}

// Any stored text that matches no row, the empty string included, ends as system, so the result
// always has a row for info().
DateTimeStyle current()
{
    return fromRaw(Preferences::dateTimeStyle()).value_or(DateTimeStyle::system);
}

} // namespace DateTimeStyles

// Never returns null: if ICU fails, the caller gets a formatter whose texts are empty. The locale
// and time zone are settled here, so a change of either, or of the style, needs a new formatter.
std::unique_ptr<DateFormatter> makeFormatter(DateTimeStyle style)
{
    return std::make_unique<IcuDateFormatter>(createFormat(info(style)));
}
