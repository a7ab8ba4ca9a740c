// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <concepts>
#include <optional>

/// A user-visible text: its Czech key with "%@" for each value, and the values' texts.
struct LocalizedText
{
    QString key;
    QStringList args;
};

/// Translates a text when English is in force and fills in its values. Any thread.
QString L(const LocalizedText& text);

namespace localization_detail {
inline QString argText(const QString& s)
{
    return s;
}
inline QString argText(QStringView s)
{
    return s.toString();
}
inline QString argText(const char16_t* s)
{
    return QString::fromUtf16(s);
}
inline QString argText(const char* s)
{
    return QString::fromUtf8(s);
}
template <std::integral T> QString argText(T n)
{
    return QString::number(n);
}
} // namespace localization_detail

/// Call-site form: L(u"Kopíruji %@ do „%@“…", name, folder).
template <typename... Args> QString L(QStringView key, const Args&... args)
{
    return L(LocalizedText{key.toString(), {localization_detail::argText(args)...}});
}

/// The English table keyed by the Czech text. Built once, read-only afterwards.
const QHash<QString, QString>& englishStrings();

struct EnglishPlural
{
    QString singular;
    QString plural;
};
/// English forms of the counted nouns, keyed by the Czech form for one.
const QHash<QString, EnglishPlural>& englishPluralForms();

/// The application language choice, stored by its raw value.
enum class AppLanguage
{
    system,
    cs,
    en,
    de,
    es,
    sk,
    pl,
    it,
    pt
};

QString rawValue(AppLanguage language);
std::optional<AppLanguage> appLanguageFromRaw(const QString& raw);
/// The language's title in the Language pane, already translated.
QString title(AppLanguage language);
bool canBeChosen(AppLanguage language);
const QList<AppLanguage>& allAppLanguages();

/// The process's language state; the decision is made once, at first use.
class Loc
{
public:
    static AppLanguage selected();
    static bool isEnglish();
    static bool needsRestart();
    static void setLanguage(AppLanguage language);

    /// The English decision for a choice and the user's ordered preferred languages.
    static bool englishDecision(AppLanguage selected, const QStringList& preferredLanguages);
    /// The user's ordered preferred languages as the system reports them.
    static QStringList preferredLanguages();
};

/// "1 soubor", "3 soubory", "5 souborů"; in English "1 file", "3 files" where the
/// form for one has an English entry.
QString czechPlural(qint64 n, const QString& one, const QString& few, const QString& many);

/// A count of items as the object of a sentence: "3 položky", "3 items".
QString itemsPhrase(qint64 count);

/// A name in the quotation marks of the language in force: „a.txt“, “a.txt”.
QString quotedName(const QString& name);
