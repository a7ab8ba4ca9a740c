// SPDX-License-Identifier: GPL-3.0-or-later
// tandro-test: bilingual
#include "core/DateTimeStyle.h"
#include "core/Preferences.h"
#include "support/TestMain.h"

namespace {

// Checks the date styles: the text each formatter gives, the raw values kept in the preferences
// and the titles in both languages. Dates depend on the process environment, so the initialiser of
// environmentReady sets locale and time zone before main() runs, calling english() to choose the
// locale. The tests then build formatters with makeFormatter() and compare whole texts, or just
// the beginning where the English system style is concerned.
bool english()
{
    return testsupport::testLanguage() == u"en";
}

// Before anything reads the environment: dates follow LC_TIME (messages stay in C), and
// a zone far from UTC shows whether formatting uses local time.
const bool environmentReady = [] {
    // LC_ALL takes precedence over LC_TIME, so a value inherited from the shell would cancel the
    // locale chosen below.
    qunsetenv("LC_ALL");
    qputenv("LANG", "C.UTF-8");
    qputenv("LC_TIME", english() ? "en_US.UTF-8" : "cs_CZ.UTF-8");
    // India is 5:30 ahead of UTC all year, so 08:37:59 UTC in fixedPatterns() must come out as
    // 14:07.
    qputenv("TZ", "Asia/Kolkata");
    return true;
}();

} // namespace

class TestDateTimeStyle : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Day 5 and month 3 show the order of the two (05/03 against 3/5) and the padding; 14 hours
    // tells a 24-hour clock from a 12-hour one.
    void fixedPatterns_data()
    {
        QTest::addColumn<DateTimeStyle>("style");
        QTest::addColumn<QString>("text");
        QTest::newRow("czech") << DateTimeStyle::czech << u"5. 3. 2025 14:07"_qs;
        QTest::newRow("englishUK") << DateTimeStyle::englishUK << u"05/03/2025 14:07"_qs;
        QTest::newRow("englishUS") << DateTimeStyle::englishUS << u"3/5/2025 2:07 PM"_qs;
        QTest::newRow("german") << DateTimeStyle::german << u"05.03.2025 14:07"_qs;
        QTest::newRow("iso") << DateTimeStyle::iso << u"2025-03-05 14:07"_qs;
    }
    void fixedPatterns()
    {
        QVERIFY(environmentReady);
        QFETCH(DateTimeStyle, style);
        QFETCH(QString, text);
        const auto formatter = makeFormatter(style);
        // The 59 seconds are dropped, not rounded up to 14:08.
        QCOMPARE(formatter->format(QDateTime(QDate(2025, 3, 5), QTime(14, 7, 59), Qt::LocalTime)), text);
        // The same moment given in UTC still shows as local time.
        QCOMPARE(formatter->format(QDateTime(QDate(2025, 3, 5), QTime(8, 37, 59), Qt::UTC)), text);
        // An invalid moment gives an empty text, not a placeholder.
        QCOMPARE(formatter->format(QDateTime()), QString());
    }

    void systemStyleIsRelative()
    {
        const auto formatter = makeFormatter(DateTimeStyle::system);
        // The date is read once, so today and yesterday are counted from the same day.
        const QDate today = QDate::currentDate();
        const QString todayText = formatter->format(QDateTime(today, QTime(12, 0), Qt::LocalTime));
        const QString yesterdayText =
            formatter->format(QDateTime(today.addDays(-1), QTime(12, 0), Qt::LocalTime));
        const QString older = formatter->format(QDateTime(QDate(2025, 3, 5), QTime(14, 7), Qt::LocalTime));
        if (english()) {
            // The English texts are compared up to the minutes; the AM or PM part and the space
            // before it are left open.
            QVERIFY2(todayText.startsWith(u"Today, 12:00"), qPrintable(todayText));
            QVERIFY2(yesterdayText.startsWith(u"Yesterday, 12:00"), qPrintable(yesterdayText));
            QVERIFY2(older.startsWith(u"Mar 5, 2025, 2:07"), qPrintable(older));
        } else {
            QCOMPARE(todayText, u"Dnes 12:00"_qs);
            QCOMPARE(yesterdayText, u"Včera 12:00"_qs);
            QCOMPARE(older, u"5. 3. 2025 14:07"_qs);
        }
    }

    void rawValues()
    {
        // The system style comes first, followed by the five that fixedPatterns() covers.
        QCOMPARE(DateTimeStyles::all().size(), 6);
        QCOMPARE(DateTimeStyles::all().first(), DateTimeStyle::system);
        for (DateTimeStyle style : DateTimeStyles::all())
            QCOMPARE(DateTimeStyles::fromRaw(DateTimeStyles::rawValue(style)),
                     std::optional<DateTimeStyle>(style));
        QCOMPARE(DateTimeStyles::rawValue(DateTimeStyle::englishUK), u"englishUK"_qs);
        // Matching is case-sensitive. A stored value that no longer matches a style makes
        // current() fall back to the system style, so renaming a raw value loses the user's
        // choice.
        QVERIFY(!DateTimeStyles::fromRaw(u"englishuk"_qs).has_value());
    }

    void current_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<DateTimeStyle>("style");
        QTest::newRow("german") << u"german"_qs << DateTimeStyle::german;
        QTest::newRow("iso") << u"iso"_qs << DateTimeStyle::iso;
        QTest::newRow("unknown") << u"foo"_qs << DateTimeStyle::system;
        QTest::newRow("empty") << QString() << DateTimeStyle::system;
    }
    void current()
    {
        QFETCH(QString, stored);
        QFETCH(DateTimeStyle, style);
        Preferences::setDateTimeStyle(stored);
        QCOMPARE(DateTimeStyles::current(), style);
    }

    void titles_data()
    {
        QTest::addColumn<DateTimeStyle>("style");
        QTest::addColumn<QString>("czech");
        QTest::addColumn<QString>("english");
        QTest::newRow("system") << DateTimeStyle::system << u"Podle operačního systému"_qs
                                << u"As in the operating system"_qs;
        QTest::newRow("englishUK") << DateTimeStyle::englishUK << u"Anglický – Velká Británie"_qs
                                   << u"English – United Kingdom"_qs;
        QTest::newRow("iso") << DateTimeStyle::iso << u"ISO 8601"_qs << u"ISO 8601"_qs;
    }
    void titles()
    {
        QFETCH(DateTimeStyle, style);
        QFETCH(QString, czech);
        QFETCH(QString, english);
        // QFETCH has declared a local variable called english, which hides the function; the
        // leading :: reaches the function.
        QCOMPARE(DateTimeStyles::title(style), ::english() ? english : czech);
    }
};

TANDRO_TEST_MAIN(TestDateTimeStyle)
#include "tst_datetimestyle.moc"
