// SPDX-License-Identifier: GPL-3.0-or-later
// tandro-test: bilingual
#include "core/EnglishStringsTable.h"
#include "core/Localization.h"
#include "core/Preferences.h"
#include "support/TestMain.h"

#include <QRegularExpression>
#include <QSettings>

#include <algorithm>
#include <latch>
#include <thread>

namespace {

// Checks translated texts, the tables behind them, plural forms and the stored language choice,
// each against the language the test run is in, which english() tells. L() and Loc::isEnglish()
// keep the language the process started with, while Loc::selected() and Loc::needsRestart() follow
// the stored choice. That choice is shared by the tests: several of them overwrite it, and
// cleanupTestCase() puts the test language back. The first test depends on nothing having asked
// for the language decision or the table before it.
bool english()
{
    return testsupport::testLanguage() == u"en";
}

// Syncs first so that values set just before are in the file. A file that can't be opened gives an
// empty text, and setLanguage() then fails at its "appLanguage=" line instead of passing by
// accident.
QString configFileText()
{
    Preferences::sync();
    QFile file(qEnvironmentVariable("XDG_CONFIG_HOME") + u"/Tandro/Tandro.conf"_qs);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

// Placeholders in order, as L reads them.
QStringList placeholders(const QString& text)
{
    // The position is optional and takes ASCII digits only: "%@" and "%2$@" match, "%2x" does not.
    static const QRegularExpression placeholder(QStringLiteral("%(?:[0-9]+\\$)?@"));
    QStringList found;
    for (auto it = placeholder.globalMatch(text); it.hasNext();)
        found.append(it.next().captured());
    return found;
}

} // namespace

class TestLocalization : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Must stay the first test: it makes the first use of the language decision and the table.
    void firstUseFromManyThreads()
    {
        constexpr int threads = 8;
        // Counts one arrival for each thread. With fewer threads than this count, those waiting
        // would never be let go.
        std::latch start(threads);
        const QHash<QString, QString>* tables[threads] = {};
        bool decisions[threads] = {};
        QString texts[threads];
        std::vector<std::thread> pool;
        for (int i = 0; i < threads; ++i)
            pool.emplace_back([&, i] {
                // Holds each thread until all eight are here, so that their first calls overlap
                // instead of running one after another.
                start.arrive_and_wait();
                // Each thread writes only to its own index, so the arrays need no lock. The joins
                // below come before the first read.
                texts[i] = L(u"%@ z %@", 3, 10);
                decisions[i] = Loc::isEnglish();
                tables[i] = &englishStrings();
            });
        for (auto& t : pool)
            t.join();
        const QString expected = english() ? u"3 of 10"_qs : u"3 z 10"_qs;
        for (int i = 0; i < threads; ++i) {
            QCOMPARE(texts[i], expected);
            QCOMPARE(decisions[i], english());
            // Compares addresses, not contents: every thread must have been given the same table
            // object.
            QCOMPARE(tables[i], tables[0]);
        }
        QCOMPARE(&englishStrings(), tables[0]);
    }

    void translate_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("czech");
        QTest::addColumn<QString>("english");

        const QStringList none;
        QTest::newRow("translated") << u"Kopírovat"_qs << none << u"Kopírovat"_qs << u"Copy"_qs;
        QTest::newRow("no entry") << u"Tohle v tabulce není"_qs << none << u"Tohle v tabulce není"_qs
                                  << u"Tohle v tabulce není"_qs;
        QTest::newRow("values") << u"%@ z %@"_qs << QStringList{u"3"_qs, u"10"_qs} << u"3 z 10"_qs
                                << u"3 of 10"_qs;
        // With no values at all the placeholders stay. As soon as one value is given, as in the
        // next row, a placeholder without a value becomes empty.
        QTest::newRow("no values keeps placeholders")
            << u"%@ z %@"_qs << none << u"%@ z %@"_qs << u"%@ of %@"_qs;
        QTest::newRow("missing value is empty")
            << u"%@ %@"_qs << QStringList{u"a"_qs} << u"a "_qs << u"a "_qs;
        QTest::newRow("positional") << u"%2$@ %1$@"_qs << QStringList{u"a"_qs, u"b"_qs} << u"b a"_qs
                                    << u"b a"_qs;
        // The first "%@" takes a, "%1$@" takes a again without moving the counter, and the last
        // "%@" therefore takes b.
        QTest::newRow("positional keeps counter")
            << u"%@ %1$@ %@"_qs << QStringList{u"a"_qs, u"b"_qs} << u"a a b"_qs << u"a a b"_qs;
        // Positions count from 1, so with two values both 0 and 9 point at nothing and give an
        // empty text.
        QTest::newRow("position zero")
            << u"[%0$@]"_qs << QStringList{u"a"_qs, u"b"_qs} << u"[]"_qs << u"[]"_qs;
        QTest::newRow("position too high")
            << u"[%9$@]"_qs << QStringList{u"a"_qs, u"b"_qs} << u"[]"_qs << u"[]"_qs;
        QTest::newRow("leading zeros") << u"%02$@"_qs << QStringList{u"a"_qs, u"b"_qs} << u"b"_qs << u"b"_qs;
        // Twenty nines do not fit even a 64-bit integer. Such a placeholder stays as written,
        // unlike a readable position that is merely too high, which becomes empty.
        QTest::newRow("position overflows") << u"%99999999999999999999$@"_qs << QStringList{u"a"_qs}
                                            << u"%99999999999999999999$@"_qs << u"%99999999999999999999$@"_qs;
        // An Arabic-Indic two is a digit to Unicode, but a position is written in ASCII digits
        // only, so the text stays.
        QTest::newRow("non-ASCII digits")
            << u"%٢$@"_qs << QStringList{u"a"_qs, u"b"_qs} << u"%٢$@"_qs << u"%٢$@"_qs;
        QTest::newRow("digits without $@")
            << u"%2x %2$"_qs << QStringList{u"a"_qs} << u"%2x %2$"_qs << u"%2x %2$"_qs;
        // A percent sign is not an escape: the first one stays, and the second forms "%@" with
        // what follows and takes the value.
        QTest::newRow("double percent") << u"%%@"_qs << QStringList{u"x"_qs} << u"%x"_qs << u"%x"_qs;
        QTest::newRow("lone percent") << u"100 %"_qs << QStringList{u"x"_qs} << u"100 %"_qs << u"100 %"_qs;
        // The combining accent stands between the percent sign and the @, so the first pair is no
        // placeholder and the value goes to the second.
        QTest::newRow("percent with combining mark")
            << u"%\u0301@ %@"_qs << QStringList{u"a"_qs} << u"%\u0301@ a"_qs << u"%\u0301@ a"_qs;
        // An inserted value that looks like a placeholder must not be filled in turn, or it would
        // use up the b meant for the second one.
        QTest::newRow("values not scanned")
            << u"%@ %@"_qs << QStringList{u"%@"_qs, u"b"_qs} << u"%@ b"_qs << u"%@ b"_qs;
        QTest::newRow("values not translated")
            << u"%@"_qs << QStringList{u"Kopírovat"_qs} << u"Kopírovat"_qs << u"Kopírovat"_qs;
        QTest::newRow("line breaks belong to key")
            << u"\n\n(a další chyby: %@)"_qs << QStringList{u"2"_qs} << u"\n\n(a další chyby: 2)"_qs
            << u"\n\n(and 2 more errors)"_qs;
        QTest::newRow("trailing space belongs to key")
            << u"zbývá "_qs << none << u"zbývá "_qs << u"remaining "_qs;
        QTest::newRow("typographic quotes")
            << u"Připojuji „%@“ ze serveru „%@“…"_qs << QStringList{u"data"_qs, u"nas"_qs}
            << u"Připojuji „data“ ze serveru „nas“…"_qs << u"Connecting “data” on “nas”…"_qs;
        // The added space makes this another key than the "Kopírovat" above. It has no entry, so
        // the Czech text is shown in both languages.
        QTest::newRow("whole key only") << u"Kopírovat "_qs << none << u"Kopírovat "_qs << u"Kopírovat "_qs;
    }
    void translate()
    {
        QFETCH(QString, key);
        QFETCH(QStringList, args);
        QFETCH(QString, czech);
        QFETCH(QString, english);
        // The fetched column "english" hides the function of the same name, hence the leading
        // colons.
        QCOMPARE(L(LocalizedText{key, args}), ::english() ? english : czech);
    }

    void callSiteForm()
    {
        // The call itself turns an int, a qint64 and, below, a narrow string into texts, so
        // callers need no conversion of their own.
        QCOMPARE(L(u"asi %@ h %@ min", 2, qint64(5)),
                 english() ? u"about 2 h 5 min"_qs : u"asi 2 h 5 min"_qs);
        QCOMPARE(L(u"Ukázka: %@", "x"), english() ? u"Example: x"_qs : u"Ukázka: x"_qs);
    }

    void tableInvariants()
    {
        const auto& table = englishStrings();
        QVERIFY(!table.isEmpty());
        for (auto it = table.cbegin(); it != table.cend(); ++it) {
            QVERIFY2(!it.key().isEmpty() && !it.value().isEmpty(), qPrintable(it.key()));
            // Values are filled in by order, so a translation with fewer, more or different
            // placeholders would drop values or leave gaps.
            QVERIFY2(placeholders(it.key()) == placeholders(it.value()),
                     qPrintable(it.key() + u" / "_qs + it.value()));
            // Only the sequential form: a positional one in the table would be a typo.
            for (const QString& p : placeholders(it.key()))
                QVERIFY2(p == u"%@", qPrintable(it.key()));
            // Czech quotes „…“, English “…”, pair for pair.
            QVERIFY2(!it.value().contains(u'„') && !it.key().contains(u'”'),
                     qPrintable(it.key() + u" / "_qs + it.value()));
            // The mark “ closes a Czech quotation but opens an English one, so it can't tell the
            // two apart. The check counts „ and ” instead: a key with one „%@“ needs one ” in its
            // translation, and one “ of its own to close the pair.
            QVERIFY2(it.key().count(u'„') == it.value().count(u'”') &&
                         it.key().count(u'„') == it.key().count(u'“'),
                     qPrintable(it.key() + u" / "_qs + it.value()));
        }
    }

    // A name put into a message gets the marks of the language in force.
    void quotedNames()
    {
        QCOMPARE(quotedName(u"a.txt"_qs), english() ? u"“a.txt”"_qs : u"„a.txt“"_qs);
        // The first value needs its own L(), since values are not translated. The second brings
        // its quotes from quotedName(), while the third is passed bare because the sentence
        // already has quotes around it.
        QCOMPARE(L(u"%@ %@ do „%@“…", L(u"Kopíruji"), quotedName(u"a.txt"_qs), u"Archiv"_qs),
                 english() ? u"Copying “a.txt” to “Archiv”…"_qs : u"Kopíruji „a.txt“ do „Archiv“…"_qs);
    }

    // A repeated key would lose one of its values without a word; so would a pair of our
    // own whose key the main list already translates differently.
    void keysAreUnique()
    {
        // Walks the raw arrays, because in a finished hash a repeated key has already been merged
        // and can no longer be seen.
        QHash<QString, QString> mainTable;
        for (int i = 0; i < mainStringCount; ++i) {
            const QString czech = QString::fromUtf16(mainStrings[i].czech);
            QVERIFY2(!mainTable.contains(czech), qPrintable(czech));
            mainTable.insert(czech, QString::fromUtf16(mainStrings[i].english));
        }
        QSet<QString> own;
        for (int i = 0; i < ownStringCount; ++i) {
            const QString czech = QString::fromUtf16(ownStrings[i].czech);
            QVERIFY2(!own.contains(czech), qPrintable(czech));
            own.insert(czech);
            // The same key in both lists is accepted as long as both give the same English text,
            // since then it does not matter which of them is used.
            QVERIFY2(!mainTable.contains(czech) ||
                         mainTable.value(czech) == QString::fromUtf16(ownStrings[i].english),
                     qPrintable(czech));
        }
    }

    void plurals_data()
    {
        QTest::addColumn<qint64>("n");
        QTest::addColumn<QStringList>("forms");
        QTest::addColumn<QString>("czech");
        QTest::addColumn<QString>("english");
        // The forms stand in the order one, two to four, and everything else.
        const QStringList file{u"soubor"_qs, u"soubory"_qs, u"souborů"_qs};
        const QStringList folder{u"složka"_qs, u"složky"_qs, u"složek"_qs};
        const QStringList item{u"položku"_qs, u"položky"_qs, u"položek"_qs};
        const QStringList other{u"bajt"_qs, u"bajty"_qs, u"bajtů"_qs};
        QTest::newRow("one file") << qint64(1) << file << u"1 soubor"_qs << u"1 file"_qs;
        QTest::newRow("no files") << qint64(0) << file << u"0 souborů"_qs << u"0 files"_qs;
        QTest::newRow("three files") << qint64(3) << file << u"3 soubory"_qs << u"3 files"_qs;
        QTest::newRow("three folders") << qint64(3) << folder << u"3 složky"_qs << u"3 folders"_qs;
        QTest::newRow("four folders") << qint64(4) << folder << u"4 složky"_qs << u"4 folders"_qs;
        // Only the numbers 2, 3 and 4 themselves take the second form. 22 ends in a 2 but takes
        // the third.
        QTest::newRow("22 folders") << qint64(22) << folder << u"22 složek"_qs << u"22 folders"_qs;
        // Negative numbers take the third form as well: -2 is not treated as 2.
        QTest::newRow("negative") << qint64(-2) << item << u"-2 položek"_qs << u"-2 items"_qs;
        QTest::newRow("accusative one") << qint64(1) << item << u"1 položku"_qs << u"1 item"_qs;
        // The word "bajt" has no English forms, so the Czech ones are shown in English too, still
        // chosen by number.
        QTest::newRow("no English forms") << qint64(3) << other << u"3 bajty"_qs << u"3 bajty"_qs;
    }
    void plurals()
    {
        QFETCH(qint64, n);
        QFETCH(QStringList, forms);
        QFETCH(QString, czech);
        QFETCH(QString, english);
        QCOMPARE(czechPlural(n, forms[0], forms[1], forms[2]), ::english() ? english : czech);
    }

    void englishDecision_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QStringList>("preferred");
        QTest::addColumn<bool>("isEnglish");
        // Slovak counts with Czech here, while German and other languages of the system lead to
        // English.
        QTest::newRow("system, Slovak") << u"system"_qs << QStringList{u"sk-SK"_qs} << false;
        QTest::newRow("system, German") << u"system"_qs << QStringList{u"de-DE"_qs} << true;
        QTest::newRow("system, Czech upper case") << u"system"_qs << QStringList{u"CS-CZ"_qs} << false;
        // Without any preferred language the decision is Czech.
        QTest::newRow("system, empty list") << u"system"_qs << QStringList{} << false;
        QTest::newRow("system, only the first counts")
            << u"system"_qs << QStringList{u"en-GB"_qs, u"cs-CZ"_qs} << true;
        QTest::newRow("cs beats English system") << u"cs"_qs << QStringList{u"en-US"_qs} << false;
        QTest::newRow("en beats Czech system") << u"en"_qs << QStringList{u"cs-CZ"_qs} << true;
        // German can be stored but does not decide anything by itself: this row and the next
        // differ only in the system's language, and so does the result.
        QTest::newRow("de is system, German") << u"de"_qs << QStringList{u"de-DE"_qs} << true;
        QTest::newRow("de is system, Czech") << u"de"_qs << QStringList{u"cs-CZ"_qs} << false;
        QTest::newRow("unknown is system, Slovak") << u"xx"_qs << QStringList{u"sk"_qs} << false;
        QTest::newRow("unknown is system, English") << u"xx"_qs << QStringList{u"en"_qs} << true;
        // A null text stands for a missing setting, and englishDecision() then removes the key
        // instead of storing an empty value.
        QTest::newRow("absent is system") << QString() << QStringList{u"de-AT"_qs} << true;
    }
    void englishDecision()
    {
        QFETCH(QString, stored);
        QFETCH(QStringList, preferred);
        QFETCH(bool, isEnglish);
        if (stored.isNull())
            removeAppLanguage();
        else
            Preferences::setAppLanguage(stored);
        // A language that cannot be chosen stays selected but decides as system does.
        const AppLanguage selected = Loc::selected();
        // An unreadable value such as "xx" falls back to system, whereas "de" is read as itself
        // and stays selected.
        QCOMPARE(selected, appLanguageFromRaw(stored).value_or(AppLanguage::system));
        QCOMPARE(Loc::englishDecision(selected, preferred), isEnglish);
    }

    void needsRestart()
    {
        // The process keeps its language; only the other language's choice asks for a restart.
        const AppLanguage own = english() ? AppLanguage::en : AppLanguage::cs;
        const AppLanguage other = english() ? AppLanguage::cs : AppLanguage::en;
        Loc::setLanguage(own);
        QVERIFY(!Loc::needsRestart());
        Loc::setLanguage(other);
        QVERIFY(Loc::needsRestart());
        // The stored choice is the other language at this point, yet texts and decision must not
        // change, or a running program would mix two languages.
        QCOMPARE(Loc::isEnglish(), english());
        QCOMPARE(L(u"Kopírovat"), english() ? u"Copy"_qs : u"Kopírovat"_qs);
        Loc::setLanguage(own);
        // Going back to the language in use withdraws the request, so it follows from the current
        // choice and is not remembered.
        QVERIFY(!Loc::needsRestart());
    }

    void setLanguage_data()
    {
        QTest::addColumn<AppLanguage>("language");
        QTest::addColumn<QString>("raw");
        QTest::addColumn<QString>("appleLine"); // empty: no "AppleLanguages" in the file
        QTest::newRow("en") << AppLanguage::en << u"en"_qs << u"AppleLanguages=en"_qs;
        QTest::newRow("cs") << AppLanguage::cs << u"cs"_qs << u"AppleLanguages=cs"_qs;
        QTest::newRow("system") << AppLanguage::system << u"system"_qs << QString();
        QTest::newRow("de") << AppLanguage::de << u"de"_qs << QString();
    }
    void setLanguage()
    {
        QFETCH(AppLanguage, language);
        QFETCH(QString, raw);
        QFETCH(QString, appleLine);
        // Start from the opposite state so a missing write or removal shows.
        Loc::setLanguage(appleLine.isEmpty() ? AppLanguage::en : AppLanguage::system);

        Loc::setLanguage(language);
        QCOMPARE(Preferences::appLanguage(), raw);
        QCOMPARE(Loc::selected(), language);
        // Only en and cs are written to "AppleLanguages". For system and de the entry must be
        // gone, including the one left by the en set above.
        const auto apple = Preferences::appleLanguages();
        if (appleLine.isEmpty())
            QVERIFY(!apple.has_value());
        else
            QCOMPARE(apple, std::optional<QStringList>(QStringList{raw}));

        // Looks at the file as well, since the getters above could answer from memory even if
        // nothing had been written.
        const QStringList lines = configFileText().split(u'\n');
        QVERIFY2(lines.contains(u"appLanguage="_qs + raw), qPrintable(lines.join(u'\n')));
        const bool hasApple = std::any_of(lines.cbegin(), lines.cend(),
                                          [](const QString& l) { return l.startsWith(u"AppleLanguages="); });
        if (appleLine.isEmpty())
            QVERIFY(!hasApple);
        else
            QVERIFY2(lines.contains(appleLine), qPrintable(lines.join(u'\n')));
    }

    void languageTitles()
    {
        QCOMPARE(allAppLanguages().size(), 9);
        QCOMPARE(allAppLanguages().first(), AppLanguage::system);
        // Each language must survive the way to its stored text and back, or a saved choice would
        // be read as another one or as none.
        for (AppLanguage language : allAppLanguages())
            QCOMPARE(appLanguageFromRaw(rawValue(language)), std::optional<AppLanguage>(language));
        QCOMPARE(title(AppLanguage::system), english() ? u"As in the system"_qs : u"Dle systému"_qs);
        QCOMPARE(title(AppLanguage::en), english() ? u"English"_qs : u"Angličtina"_qs);
        QVERIFY(canBeChosen(AppLanguage::cs));
        QVERIFY(!canBeChosen(AppLanguage::pt));
        // A language that can't be chosen yet says so in its title, after the name.
        QCOMPARE(title(AppLanguage::sk),
                 english() ? u"Slovak – coming soon"_qs : u"Slovenština – připravujeme"_qs);
    }

    // Runs after all the tests, which leave other choices or none at all in the settings.
    void cleanupTestCase() { Preferences::setAppLanguage(testsupport::testLanguage()); }

private:
    static void removeAppLanguage();
};

// Preferences never removes the choice; a user's file may still lack it.
void TestLocalization::removeAppLanguage()
{
    // Opens the settings by organization and application name, which on Linux leads to
    // Tandro/Tandro.conf in the configuration folder, the file that configFileText() reads.
    QSettings(u"Tandro"_qs, u"Tandro"_qs).remove(u"appLanguage"_qs);
}

TANDRO_TEST_MAIN(TestLocalization)
#include "tst_localization.moc"
