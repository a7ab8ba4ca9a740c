// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/FileItem.h"
// tandro-test: bilingual
#include "operations/FileOperations.h"
#include "support/TestMain.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

namespace {

// Stands still until a test moves it, so the time between start and tick is exact and no test has
// to wait for it.
class TestClock final : public ProgressClock
{
public:
    // The start is not zero, so the time that has passed must be taken as a difference: after +=
    // 5.0 the clock reads 1005, yet 5 s have passed.
    double now = 1000.0;
    double seconds() const override { return now; }
};

struct Report
{
    // Empty means that no share can be given, which is not the same as 0.0: the row "nothing done
    // yet" expects a real zero.
    std::optional<double> fraction;
    QString text;
};

// Expected sizes go through the formatter that FileItem uses, so the rows check which numbers
// appear and not how they are written.
QString bytes(qint64 n) { return FileItem::sizeFormatter().string(n); }

} // namespace

// Lets the type be a QTest data column. The macro specialises a Qt template, so it has to stand
// outside the anonymous namespace.
Q_DECLARE_METATYPE(FileOperations::ProgressUnit)
Q_DECLARE_METATYPE(std::optional<double>)

class TestProgress : public QObject
{
    Q_OBJECT
    bool english() const { return testsupport::testLanguage() == u"en"; }
    // Picks the expected text for the language of this run. Czech is the fallback for anything but
    // "en".
    QString t(const char16_t* cs, const char16_t* en) const
    {
        return english() ? QString::fromUtf16(en) : QString::fromUtf16(cs);
    }

private Q_SLOTS:
    void remainingTime_data()
    {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<QString>("text");
        // The value is rounded before the wording is chosen: 4.4 gives 4, which is under 5, while
        // 4.5 gives 5 and is named.
        QTest::newRow("4.4 s") << 4.4 << t(u"méně než 5 s", u"less than 5 s");
        QTest::newRow("4.5 s") << 4.5 << t(u"asi 5 s", u"about 5 s");
        QTest::newRow("59.4 s") << 59.4 << t(u"asi 59 s", u"about 59 s");
        // 59.5 s rounds to 60 s and so moves on to minutes; "about 60 s" must not appear.
        QTest::newRow("59.5 s") << 59.5 << t(u"asi 1 min", u"about 1 min");
        // Minutes are rounded as well: 89 / 60 = 1.48 gives 1, and 90 / 60 = 1.5 gives 2.
        QTest::newRow("89 s") << 89.0 << t(u"asi 1 min", u"about 1 min");
        QTest::newRow("90 s") << 90.0 << t(u"asi 2 min", u"about 2 min");
        QTest::newRow("3569 s") << 3569.0 << t(u"asi 59 min", u"about 59 min");
        // 3570 / 60 = 59.5 rounds to 60 minutes, which is written as 1 h with no minutes after it.
        QTest::newRow("3570 s") << 3570.0 << t(u"asi 1 h", u"about 1 h");
        // 5430 / 60 = 90.5 rounds to 91 minutes, that is 1 h 31 min.
        QTest::newRow("5430 s") << 5430.0 << t(u"asi 1 h 31 min", u"about 1 h 31 min");
        QTest::newRow("negative") << -3.0 << t(u"méně než 5 s", u"less than 5 s");
    }
    void remainingTime()
    {
        QFETCH(double, seconds);
        QFETCH(QString, text);
        QCOMPARE(FileOperations::formatRemaining(seconds), text);
    }

    // One tick from given counters. fileOnDisk < 0: the current file does not exist.
    void tick_data()
    {
        using FileOperations::ProgressUnit;
        QTest::addColumn<ProgressUnit>("unit");
        QTest::addColumn<qint64>("total");
        QTest::addColumn<qint64>("done");
        QTest::addColumn<qint64>("currentSize");
        QTest::addColumn<qint64>("fileOnDisk");
        QTest::addColumn<double>("elapsed");
        QTest::addColumn<std::optional<double>>("fraction");
        QTest::addColumn<QString>("text");
        // A row's value must have exactly the column's type, so an empty optional<double> is
        // needed; a bare std::nullopt has a type of its own.
        const std::optional<double> none;

        // A total of -1 means not measured yet: neither a fraction nor counts can be shown.
        QTest::newRow("size unknown") << ProgressUnit::bytes << qint64(-1) << qint64(0) << qint64(0)
                                      << qint64(-1) << 5.0 << none
                                      << t(u"Zjišťuji velikost…", u"Calculating size…");
        // 3 items in 6 s are 2 s each, so the 7 left take 14 s.
        QTest::newRow("items with estimate")
            << ProgressUnit::items << qint64(10) << qint64(3) << qint64(0) << qint64(-1) << 6.0
            << std::optional(0.3) << t(u"3 z 10 · zbývá asi 14 s", u"3 of 10 · remaining about 14 s");
        // The same counts at 0.9 s: the fraction is already shown, but the rate is not yet used
        // for a time.
        QTest::newRow("first second estimates")
            << ProgressUnit::items << qint64(10) << qint64(3) << qint64(0) << qint64(-1) << 0.9
            << std::optional(0.3) << t(u"3 z 10 · odhaduji čas…", u"3 of 10 · estimating time…");
        // With nothing done there is no rate to reckon with, however long the job has run.
        QTest::newRow("nothing done yet")
            << ProgressUnit::items << qint64(10) << qint64(0) << qint64(0) << qint64(-1) << 30.0
            << std::optional(0.0) << t(u"0 z 10 · odhaduji čas…", u"0 of 10 · estimating time…");
        QTest::newRow("all done") << ProgressUnit::items << qint64(10) << qint64(10) << qint64(0)
                                  << qint64(-1) << 3.0 << std::optional(1.0)
                                  << t(u"10 z 10 · dokončuji…", u"10 of 10 · finishing…");
        // A measured total of 0 differs from -1: the counts are shown and the job is finishing,
        // but 0 / 0 gives no fraction.
        QTest::newRow("zero bytes") << ProgressUnit::bytes << qint64(0) << qint64(0) << qint64(0)
                                    << qint64(-1) << 3.0 << none
                                    << bytes(0) + t(u" z ", u" of ") + bytes(0)
                                           + t(u" · dokončuji…", u" · finishing…");
        // The bytes already written of the current file count too: 100 + 80 = 180, and 180 / 400 =
        // 0.45.
        QTest::newRow("file partly on disk")
            << ProgressUnit::bytes << qint64(400) << qint64(100) << qint64(200) << qint64(80) << 0.5
            << std::optional(0.45)
            << bytes(180) + t(u" z ", u" of ") + bytes(400) + t(u" · odhaduji čas…", u" · estimating time…");
        // The current file counts for at most its announced size: 100 + min(350, 200) = 300, and
        // 300 / 400 = 0.75.
        QTest::newRow("file larger on disk than expected")
            << ProgressUnit::bytes << qint64(400) << qint64(100) << qint64(200) << qint64(350) << 0.5
            << std::optional(0.75)
            << bytes(300) + t(u" z ", u" of ") + bytes(400) + t(u" · odhaduji čas…", u" · estimating time…");
        QTest::newRow("file not created yet")
            << ProgressUnit::bytes << qint64(400) << qint64(100) << qint64(200) << qint64(-1) << 0.5
            << std::optional(0.25)
            << bytes(100) + t(u" z ", u" of ") + bytes(400) + t(u" · odhaduji čas…", u" · estimating time…");
        // The fraction stops at 1.0, while the text keeps the true count of 500.
        QTest::newRow("more done than measured")
            << ProgressUnit::bytes << qint64(400) << qint64(500) << qint64(0) << qint64(-1) << 8.0
            << std::optional(1.0) << bytes(500) + t(u" z ", u" of ") + bytes(400)
                                         + t(u" · dokončuji…", u" · finishing…");
    }
    void tick()
    {
        QFETCH(FileOperations::ProgressUnit, unit);
        QFETCH(qint64, total);
        QFETCH(qint64, done);
        QFETCH(qint64, currentSize);
        QFETCH(qint64, fileOnDisk);
        QFETCH(double, elapsed);
        QFETCH(std::optional<double>, fraction);
        QFETCH(QString, text);

        QTemporaryDir dir;
        const QString current = dir.filePath(u"big.bin"_qs);
        // Plays the part of a half-written target; with -1 the path stays missing.
        if (fileOnDisk >= 0) {
            QFile f(current);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(QByteArray(fileOnDisk, 'x'));
        }

        auto tracker = std::make_shared<ProgressTracker>();
        tracker->setTotal(total);
        tracker->addDone(done);
        if (currentSize > 0)
            tracker->beginFile(current, currentSize);

        auto clock = std::make_shared<TestClock>();
        QList<Report> reports;
        // No event loop runs between here and stop(), so the timer cannot fire by itself: the
        // reports are the one made at the start and the one from tick().
        ProgressTimer* timer = FileOperations::startProgressTimer(
            tracker, unit, [&](std::optional<double> f, const QString& s) { reports.append({f, s}); }, clock);
        QCOMPARE(reports.size(), 1);
        // The counters are already set, but the first report does not use them.
        QCOMPARE(reports[0].fraction, std::nullopt);
        QCOMPARE(reports[0].text, t(u"Připravuji…", u"Preparing…"));

        clock->now += elapsed;
        timer->tick();
        timer->stop();
        QCOMPARE(reports.size(), 2);
        QCOMPARE(reports[1].text, text);
        // Compared first, because a failed QCOMPARE returns and so the optionals below are only
        // read when both hold a value.
        QCOMPARE(reports[1].fraction.has_value(), fraction.has_value());
        if (fraction)
            QCOMPARE(*reports[1].fraction, *fraction);
    }

    // endFile() adds the size announced to beginFile(), not the one on disk: neither path exists,
    // yet done goes to 300 and then 500.
    void endFileCountsTheWholeFile()
    {
        ProgressTracker tracker;
        tracker.setTotal(1000);
        tracker.beginFile(u"/nonexistent/a"_qs, 300);
        tracker.endFile();
        tracker.beginFile(u"/nonexistent/b"_qs, 200);
        const auto during = tracker.snapshot();
        QCOMPARE(during.done, 300);
        QCOMPARE(during.currentFile, u"/nonexistent/b"_qs);
        QCOMPARE(during.currentSize, 200);
        tracker.endFile();
        const auto after = tracker.snapshot();
        QCOMPARE(after.done, 500);
        QCOMPARE(after.currentFile, std::nullopt);
        QCOMPARE(after.currentSize, 0);
    }

    // The real timer reports twice a second until stopped, and nothing after.
    void timerTicksUntilStopped()
    {
        auto tracker = std::make_shared<ProgressTracker>();
        QList<QString> texts;
        // The QPointer turns null when the timer is deleted, which is how the test sees that
        // stop() also gets rid of it.
        QPointer<ProgressTimer> timer = FileOperations::startProgressTimer(
            tracker, FileOperations::ProgressUnit::items,
            [&](std::optional<double>, const QString& s) { texts.append(s); });
        QCOMPARE(texts.size(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(texts.size(), 2, 2000);
        QCOMPARE(texts[1], t(u"Zjišťuji velikost…", u"Calculating size…"));
        // The tracker is shared with the running timer, so a total that becomes known later shows
        // up at the next tick.
        tracker->setTotal(4);
        QTRY_COMPARE_WITH_TIMEOUT(texts.size(), 3, 2000);
        QCOMPARE(texts[2], t(u"0 z 4 · odhaduji čas…", u"0 of 4 · estimating time…"));
        timer->stop();
        QTRY_VERIFY(timer.isNull());
        const int reported = texts.size();
        // Two full intervals leave room for a further tick, had the timer gone on.
        QTest::qWait(ProgressTimer::interval * 2);
        QCOMPARE(texts.size(), reported);
    }
};

TANDRO_TEST_MAIN(TestProgress)
#include "tst_progress.moc"
