// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/Localization.h"

#include "core/Preferences.h"

#include <QLocale>
#include <QTextBoundaryFinder>

namespace {

// The placeholder scan works on user-perceived characters, so a "%" followed by a
// combining mark is not the start of a placeholder.
QStringList graphemes(const QString& text)
{
    QStringList out;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    // Each boundary ends one character and starts the next, so the pieces joined together give the
    // text again. An empty text has no next boundary and yields an empty list.
    while (finder.toNextBoundary() != -1) {
        const qsizetype end = finder.position();
        out.append(text.mid(start, end - start));
        start = end;
    }
    return out;
}

// Wider than 0 to 9: a character such as "²" passes here and is then refused by readDecimal(),
// which leaves "%²$@" in the text as it stands.
bool isNumeric(const QString& g)
{
    return g.size() == 1 && g.at(0).isNumber();
}

// Gives nothing for a non-ASCII digit or a number too large for 64 bits; fill() then keeps the
// placeholder as plain text.
std::optional<qint64> readDecimal(const QString& digits)
{
    bool ok = false;
    // ASCII digits only: other numeric characters do not read as a base-10 integer.
    for (QChar c : digits)
        if (c < u'0' || c > u'9')
            return std::nullopt;
    const qint64 n = digits.toLongLong(&ok, 10);
    return ok ? std::optional<qint64>(n) : std::nullopt;
}

// One pass from left to right that never scans inserted values, so a file name containing "%@" is
// shown literally. "%@" takes the next value, "%2$@" the second one without moving the counter:
// "%2$@ / %@" with "a" and "b" gives "b / a".
QString fill(const QString& text, const QStringList& args)
{
    const QStringList g = graphemes(text);
    QString result;
    result.reserve(text.size() + 16 * args.size());
    qsizetype counter = 0;
    qsizetype i = 0;
    while (i < g.size()) {
        if (g[i] != u"%") {
            result += g[i++];
            continue;
        }
        if (i + 1 < g.size() && g[i + 1] == u"@") {
            if (counter < args.size())
                result += args[counter];
            // Counts even when the values have run out; a placeholder without a value then leaves
            // nothing behind.
            ++counter;
            i += 2;
            continue;
        }
        qsizetype j = i + 1;
        QString digits;
        while (j < g.size() && isNumeric(g[j]))
            digits += g[j++];
        if (!digits.isEmpty() && j + 1 < g.size() && g[j] == u"$" && g[j + 1] == u"@") {
            if (const auto n = readDecimal(digits)) {
                if (*n >= 1 && *n <= args.size())
                    result += args[*n - 1];
                // A readable number outside the range, such as "%0$@", is dropped from the result
                // along with its placeholder.
                i = j + 2;
                continue;
            }
        }
        // No placeholder after all: only the "%" is copied, and the characters read ahead are gone
        // through again as ordinary text.
        result += g[i++];
    }
    return result;
}

} // namespace

QString L(const LocalizedText& text)
{
    QString working = text.key;
    if (Loc::isEnglish()) {
        const auto& table = englishStrings();
        if (auto it = table.constFind(text.key); it != table.constEnd())
            working = *it;
    }
    // Without values the text is not scanned, so a "%@" in it stays visible.
    if (text.args.isEmpty() || !working.contains(u'%'))
        return working;
    return fill(working, text.args);
}

const QHash<QString, EnglishPlural>& englishPluralForms()
{
    static const QHash<QString, EnglishPlural> table{
        {u"složka"_qs, {u"folder"_qs, u"folders"_qs}},
        {u"soubor"_qs, {u"file"_qs, u"files"_qs}},
        {u"položka"_qs, {u"item"_qs, u"items"_qs}},
        {u"položku"_qs, {u"item"_qs, u"items"_qs}},
    };
    return table;
}

namespace {
// One row per AppLanguage: the value kept in the preferences, the Czech key of its title, and
// whether the user may pick it.
struct LanguageInfo
{
    AppLanguage language;
    const char16_t* raw;
    const char16_t* title;
    bool choosable;
};
// On Linux the system choice reads "Dle systému".
constexpr LanguageInfo languageTable[] = {
    {AppLanguage::system, u"system", u"Dle systému", true}, {AppLanguage::cs, u"cs", u"Čeština", true},
    {AppLanguage::en, u"en", u"Angličtina", true},          {AppLanguage::de, u"de", u"Němčina", false},
    {AppLanguage::es, u"es", u"Španělština", false},        {AppLanguage::sk, u"sk", u"Slovenština", false},
    {AppLanguage::pl, u"pl", u"Polština", false},           {AppLanguage::it, u"it", u"Italština", false},
    {AppLanguage::pt, u"pt", u"Portugalština", false},
};
// The enum value is the row index, so the table's rows must keep the order of the AppLanguage
// enumerators.
const LanguageInfo& info(AppLanguage language)
{
    return languageTable[static_cast<int>(language)];
}
} // namespace

QString rawValue(AppLanguage language)
{
    return QString::fromUtf16(info(language).raw);
}

std::optional<AppLanguage> appLanguageFromRaw(const QString& raw)
{
    for (const auto& entry : languageTable)
        if (raw == QStringView(entry.raw))
            return entry.language;
    return std::nullopt;
}

QString title(AppLanguage language)
{
    const QString own = L(QStringView(info(language).title));
    // The title is translated first and then put into the translated suffix text, so both parts
    // are in the language in force.
    return canBeChosen(language) ? own : L(u"%@ – připravujeme", own);
}

bool canBeChosen(AppLanguage language)
{
    return info(language).choosable;
}

const QList<AppLanguage>& allAppLanguages()
{
    static const QList<AppLanguage> all = [] {
        QList<AppLanguage> list;
        for (const auto& entry : languageTable)
            list.append(entry.language);
        return list;
    }();
    return all;
}

AppLanguage Loc::selected()
{
    // A missing or unknown stored value counts as the system choice.
    return appLanguageFromRaw(Preferences::appLanguage()).value_or(AppLanguage::system);
}

// Choices other than cs and en, the system one included, follow the first preferred language
// alone: "cs-CZ" and "sk" give Czech, "de" gives English, and an empty list gives Czech.
bool Loc::englishDecision(AppLanguage selected, const QStringList& preferredLanguages)
{
    if (selected == AppLanguage::cs)
        return false;
    if (selected == AppLanguage::en)
        return true;
    const QString first = preferredLanguages.isEmpty() ? u"cs"_qs : preferredLanguages.first().toLower();
    return !(first.startsWith(u"cs") || first.startsWith(u"sk"));
}

QStringList Loc::preferredLanguages()
{
    return QLocale::system().uiLanguages();
}

bool Loc::isEnglish()
{
    // A function-local static is initialised exactly once, also under concurrent first use.
    static const bool english = englishDecision(selected(), preferredLanguages());
    return english;
}

bool Loc::needsRestart()
{
    // Decides afresh from the stored choice and compares with the decision fixed at first use.
    // Going from Czech to English gives true; choosing Czech again before a restart gives false.
    return englishDecision(selected(), preferredLanguages()) != isEnglish();
}

void Loc::setLanguage(AppLanguage language)
{
    Preferences::setAppLanguage(rawValue(language));
    if (language == AppLanguage::en)
        Preferences::setAppleLanguages(QStringList{u"en"_qs});
    else if (language == AppLanguage::cs)
        Preferences::setAppleLanguages(QStringList{u"cs"_qs});
    else
        Preferences::setAppleLanguages(std::nullopt);
}

// In English the form for one is the lookup key; a noun without an entry keeps its Czech forms. In
// Czech 1 takes the first form, 2 to 4 the second, and the rest, such as 0, 5 and 22, the third.
QString czechPlural(qint64 n, const QString& one, const QString& few, const QString& many)
{
    QString form;
    const auto& english = englishPluralForms();
    if (auto it = english.constFind(one); Loc::isEnglish() && it != english.constEnd())
        form = n == 1 ? it->singular : it->plural;
    else
        form = n == 1 ? one : (n >= 2 && n <= 4 ? few : many);
    return QString::number(n) + u' ' + form;
}

QString itemsPhrase(qint64 count)
{
    return czechPlural(count, QStringLiteral("položku"), QStringLiteral("položky"),
                       QStringLiteral("položek"));
}

QString quotedName(const QString& name)
{
    return L(u"„%@“", name);
}
