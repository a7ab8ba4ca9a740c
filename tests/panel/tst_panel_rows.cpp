// SPDX-License-Identifier: GPL-3.0-or-later
// tandro-test: bilingual
// Sorting, group keys and rows of a panel, on real files with a fixed "now".
#include "core/Collation.h"
#include "core/FinderTag.h"
#include "core/Localization.h"
#include "panel/Grouping.h"
#include "panel/PanelItems.h"
#include "support/ItemFixture.h"
#include "support/TestMain.h"

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>

namespace {

bool english()
{
    return testsupport::testLanguage() == u"en";
}
QString tr2(const char16_t* cs, const char16_t* en)
{
    return english() ? QString::fromUtf16(en) : QString::fromUtf16(cs);
}

// Works for files and folders alike. The access time is left as it is and the new time has whole
// seconds. A failure ends the run, since results that depend on the date would mean nothing after
// it.
void setModified(const QString& path, const QDateTime& when)
{
    const timespec times[2] = {{0, UTIME_OMIT}, {when.toSecsSinceEpoch(), 0}};
    if (::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0) != 0)
        qFatal("cannot set the time of %s", qPrintable(path));
}

// 15 May 2025 12:00, local time.
QDateTime fixedNow()
{
    // Noon leaves room on both sides within the day: the rows in dateBuckets_data() use 8:00 and
    // 15:00 as still "today".
    return QDateTime(QDate(2025, 5, 15), QTime(12, 0));
}

} // namespace

// Checks the steps that turn a listing into rows, without a panel: items made from real files or
// server entries go into PanelItems::assign(), are ordered by sort() and become headers and items
// in buildRows(), while the Groupings functions are also called directly for single keys. An item
// keeps what it read when it was made, so tests that change a date or tag afterwards build the
// items again. One directory serves all tests, and init() empties it. Expected texts are written
// in both languages, as titles and collation depend on it.
class TestPanelRows : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;

    // A file of `size` bytes (sparse), modified at `modified` when given.
    FileItemPtr file(const QString& name, qint64 size = 0, const QDateTime& modified = {})
    {
        const QString path = dir.filePath(name);
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly))
            qFatal("cannot create %s", qPrintable(path));
        // Extending an empty file by resizing leaves a hole, so even the 1 GB case writes no data.
        f.resize(size);
        f.close();
        // The date is set after the file is closed, so that no later write changes it, and before
        // the item is built, so that the item sees it.
        if (modified.isValid())
            setModified(path, modified);
        return std::make_shared<const FileItem>(QUrl::fromLocalFile(path));
    }
    FileItemPtr folder(const QString& name)
    {
        QDir(dir.path()).mkpath(name);
        return std::make_shared<const FileItem>(QUrl::fromLocalFile(dir.filePath(name)));
    }
    static QStringList names(const QList<FileItemPtr>& items)
    {
        QStringList out;
        for (const FileItemPtr& item : items)
            out.append(item->name);
        return out;
    }
    // Flattens rows into strings for comparison: a header becomes its title and count, such as
    // "Folders#3", and an item row becomes its name.
    static QStringList headers(const QList<PanelRow>& rows)
    {
        QStringList out;
        for (const PanelRow& row : rows)
            out.append(row.isGroup() ? row.title + u'#' + QString::number(row.count) : row.item->name);
        return out;
    }

private Q_SLOTS:
    void init()
    {
        // Files and folders need different removal calls; the casts to void give both branches of
        // the conditional one type.
        for (const QString& entry :
             QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden))
            QFileInfo(dir.filePath(entry)).isDir() ? (void)QDir(dir.filePath(entry)).removeRecursively()
                                                   : (void)QFile::remove(dir.filePath(entry));
    }

    void dateBuckets_data()
    {
        QTest::addColumn<QDateTime>("date");
        QTest::addColumn<QString>("title");
        QTest::addColumn<double>("order");
        // The order numbers fix the sequence of groups: 0 today, 1 yesterday, 2 and 3 for the last
        // 7 and 30 days, then months of this year at 10 plus the months gone by (February is 10 +
        // 3 = 13), then years at 1000 plus the years gone by (2022 is 1003). Items without a date
        // get 1000000 and so come last.
        const QDateTime now = fixedNow();
        QTest::newRow("no date") << QDateTime() << tr2(u"Bez data", u"No date") << 1000000.0;
        QTest::newRow("earlier today") << now.addSecs(-4 * 3600) << tr2(u"Dnes", u"Today") << 0.0;
        // Still ahead of "now", but the calendar day decides, not the time.
        QTest::newRow("later today") << now.addSecs(3 * 3600) << tr2(u"Dnes", u"Today") << 0.0;
        // 35 hours before "now", yet still yesterday: this bucket too follows calendar days and
        // not spans of 24 hours.
        QTest::newRow("yesterday") << QDateTime(QDate(2025, 5, 14), QTime(1, 0))
                                   << tr2(u"Včera", u"Yesterday") << 1.0;
        QTest::newRow("10 May") << QDateTime(QDate(2025, 5, 10), QTime(12, 0))
                                << tr2(u"Posledních 7 dní", u"Previous 7 Days") << 2.0;
        // The limit itself belongs to the 7-day bucket; half a day more, in the next row, falls
        // into the 30-day one.
        QTest::newRow("exactly 7.0 days")
            << now.addSecs(-7 * 86400) << tr2(u"Posledních 7 dní", u"Previous 7 Days") << 2.0;
        QTest::newRow("7.5 days") << now.addSecs(-7 * 86400 - 43200)
                                  << tr2(u"Posledních 30 dní", u"Previous 30 Days") << 3.0;
        QTest::newRow("20 April") << QDateTime(QDate(2025, 4, 20), QTime(12, 0))
                                  << tr2(u"Posledních 30 dní", u"Previous 30 Days") << 3.0;
        QTest::newRow("2 February") << QDateTime(QDate(2025, 2, 2), QTime(12, 0))
                                    << tr2(u"únor 2025", u"February 2025") << 13.0;
        // Less than five months back, but in another calendar year, so it is filed under the year
        // and not under its month.
        QTest::newRow("20 December last year")
            << QDateTime(QDate(2024, 12, 20), QTime(12, 0)) << u"2024"_qs << 1001.0;
        // Months ahead count down from 10: June is 10 - 1 = 9 and November 10 - 6 = 4, so later
        // months stand higher in the list.
        QTest::newRow("1 June (future)")
            << QDateTime(QDate(2025, 6, 1), QTime(12, 0)) << tr2(u"červen 2025", u"June 2025") << 9.0;
        // A later day of the current month goes under the month's name, as the "Previous" buckets
        // hold past days only.
        QTest::newRow("later this month (future)")
            << QDateTime(QDate(2025, 5, 25), QTime(9, 0)) << tr2(u"květen 2025", u"May 2025") << 10.0;
        QTest::newRow("six months ahead")
            << QDateTime(QDate(2025, 11, 3), QTime(9, 0)) << tr2(u"listopad 2025", u"November 2025") << 4.0;
        // Far future dates stay between "Previous 30 Days" (3) and the nearer future months.
        QTest::newRow("next year (future)") << QDateTime(QDate(2026, 1, 3), QTime(9, 0))
                                            << tr2(u"leden 2026", u"January 2026") << 3.0 + 1.0 / 3;
        // Counting down further would run into 3 and below. The expected values from six months
        // ahead on fit 3 + 1 / (months - 5): 6 months give 4, January 2026 with 8 gives 3 + 1/3,
        // and May 2031 with 72 gives 3 + 1/67. They keep falling but never reach 3.
        QTest::newRow("far future") << QDateTime(QDate(2031, 5, 3), QTime(9, 0))
                                    << tr2(u"květen 2031", u"May 2031") << 3.0 + 1.0 / 67;
        QTest::newRow("three years ago") << QDateTime(QDate(2022, 7, 1), QTime(9, 0)) << u"2022"_qs << 1003.0;
    }
    void dateBuckets()
    {
        QFETCH(QDateTime, date);
        QFETCH(QString, title);
        QFETCH(double, order);
        // Items keep their dates in UTC; the buckets follow the local calendar.
        const Groupings::GroupKey key = Groupings::dateKey(date.toUTC(), fixedNow());
        QCOMPARE(key.title, title);
        // QCOMPARE compares doubles with a small tolerance, so fractions such as 1/3 need no exact
        // match.
        QCOMPARE(key.order, order);
    }

    void sizeBrackets_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("title");
        QTest::addColumn<double>("order");
        // The modes travel through the data table as plain integers and are turned back into
        // Grouping in the test.
        const int mb = int(Grouping::sizeMB), mb100 = int(Grouping::size100MB), gb = int(Grouping::sizeGB);
        // Units are decimal, so 1 MB is 1 000 000 bytes, and the lower limit belongs to its
        // bracket: 999 999 is still in bracket 0, one byte more is in bracket 1.
        QTest::newRow("999 999 B") << qint64(999999) << mb << u"0–1 MB"_qs << 0.0;
        QTest::newRow("1 000 000 B") << qint64(1000000) << mb << u"1–2 MB"_qs << 1.0;
        QTest::newRow("empty file") << qint64(0) << mb << u"0–1 MB"_qs << 0.0;
        QTest::newRow("2.5 MB by MB") << qint64(2500000) << mb << u"2–3 MB"_qs << 2.0;
        QTest::newRow("2.5 MB by 100 MB") << qint64(2500000) << mb100 << u"0–100 MB"_qs << 0.0;
        QTest::newRow("2.5 MB by GB") << qint64(2500000) << gb << u"0–1 GB"_qs << 0.0;
        // The order is the number of whole steps: 350 000 000 / 100 000 000 gives 3, and the title
        // runs from 3 × 100 to 4 × 100 MB.
        QTest::newRow("350 MB by 100 MB") << qint64(350000000) << mb100 << u"300–400 MB"_qs << 3.0;
        QTest::newRow("1 GB by GB") << qint64(1000000000) << gb << u"1–2 GB"_qs << 1.0;
    }
    void sizeBrackets()
    {
        QFETCH(qint64, size);
        QFETCH(int, mode);
        QFETCH(QString, title);
        QFETCH(double, order);
        // Sparse files: the brackets read the apparent size.
        const FileItemPtr item = file(u"f.bin"_qs, size);
        const Groupings::GroupKey key = Groupings::key(Grouping(mode), *item, fixedNow());
        QCOMPARE(key.title, title);
        // The range is written with an en dash. This check names the character itself, since a
        // hyphen in its place would be hard to spot in the table.
        QVERIFY(key.title.contains(QChar(0x2013)));
        QCOMPARE(key.order, order);
    }

    void foldersAndMissingSizesBeforeBrackets()
    {
        const FileItemPtr sub = folder(u"sub"_qs);
        // No file of this name is created, so the item has no size at all, which is not the same
        // as a size of zero.
        const FileItemPtr gone =
            std::make_shared<const FileItem>(QUrl::fromLocalFile(dir.filePath(u"missing"_qs)));
        QVERIFY(!gone->size);
        for (Grouping mode : {Grouping::sizeMB, Grouping::size100MB, Grouping::sizeGB}) {
            // Negative orders put both groups ahead of bracket 0, folders first, whatever the
            // width of the brackets.
            QCOMPARE(Groupings::key(mode, *sub, fixedNow()),
                     (Groupings::GroupKey{tr2(u"Složky", u"Folders"), -2}));
            QCOMPARE(Groupings::key(mode, *gone, fixedNow()),
                     (Groupings::GroupKey{tr2(u"Bez velikosti", u"No size"), -1}));
        }
    }

    void sortFoldersFirstWithNameTieBreakInDirection_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<bool>("ascending");
        QTest::addColumn<QStringList>("expected");
        // Folders: Beta, alpha, gamma10, gamma9. Files: b.txt (5 B), A.txt (5 B), c.txt (1 B), d.txt (0 B).
        QTest::newRow("name ascending") << int(ColumnID::name) << true
                                        << QStringList{u"alpha"_qs, u"Beta"_qs,  u"gamma9"_qs, u"gamma10"_qs,
                                                       u"A.txt"_qs, u"b.txt"_qs, u"c.txt"_qs,  u"d.txt"_qs};
        // The direction turns the names round within the folders and within the files, but folders
        // stay in front. "gamma10" counts as greater than "gamma9" because digits are compared as
        // numbers.
        QTest::newRow("name descending")
            << int(ColumnID::name) << false
            << QStringList{u"gamma10"_qs, u"gamma9"_qs, u"Beta"_qs,  u"alpha"_qs,
                           u"d.txt"_qs,   u"c.txt"_qs,  u"b.txt"_qs, u"A.txt"_qs};
        // Here the folders fall back to their names. "A.txt" and "b.txt" both have 5 bytes, so the
        // name decides between them as well.
        QTest::newRow("size ascending") << int(ColumnID::size) << true
                                        << QStringList{u"alpha"_qs, u"Beta"_qs,  u"gamma9"_qs, u"gamma10"_qs,
                                                       u"d.txt"_qs, u"c.txt"_qs, u"A.txt"_qs,  u"b.txt"_qs};
        // The tie-break follows the direction: among the files of 5 bytes "b.txt" now comes before
        // "A.txt".
        QTest::newRow("size descending")
            << int(ColumnID::size) << false
            << QStringList{u"gamma10"_qs, u"gamma9"_qs, u"Beta"_qs,  u"alpha"_qs,
                           u"b.txt"_qs,   u"A.txt"_qs,  u"c.txt"_qs, u"d.txt"_qs};
        // Folders use their own dates, from "gamma9" to "gamma10". "A.txt" and "b.txt" share one
        // date and are ordered by name.
        QTest::newRow("modified ascending")
            << int(ColumnID::modified) << true
            << QStringList{u"gamma9"_qs, u"alpha"_qs, u"Beta"_qs,  u"gamma10"_qs,
                           u"c.txt"_qs,  u"A.txt"_qs, u"b.txt"_qs, u"d.txt"_qs};
    }
    void sortFoldersFirstWithNameTieBreakInDirection()
    {
        QFETCH(int, column);
        QFETCH(bool, ascending);
        QFETCH(QStringList, expected);
        const QDateTime t0 = QDateTime(QDate(2024, 1, 1), QTime(10, 0));
        // The files and folders are mixed on purpose, so that neither the order of creation nor
        // that of the list matches an expected result.
        QList<FileItemPtr> list{file(u"b.txt"_qs, 5, t0.addDays(3)),
                                folder(u"Beta"_qs),
                                file(u"d.txt"_qs, 0, t0.addDays(5)),
                                file(u"A.txt"_qs, 5, t0.addDays(3)),
                                folder(u"gamma10"_qs),
                                folder(u"alpha"_qs),
                                file(u"c.txt"_qs, 1, t0),
                                folder(u"gamma9"_qs)};
        // Folder dates: gamma9 oldest, gamma10 newest.
        setModified(dir.filePath(u"gamma9"_qs), t0);
        setModified(dir.filePath(u"alpha"_qs), t0.addDays(1));
        setModified(dir.filePath(u"Beta"_qs), t0.addDays(2));
        setModified(dir.filePath(u"gamma10"_qs), t0.addDays(4));
        // The folders' dates were changed after their items had been made, so every item is read
        // again from its URL.
        for (FileItemPtr& item : list)
            item = std::make_shared<const FileItem>(item->url());

        PanelItems items;
        items.assign(list);
        items.sort(ColumnID(column), ascending);
        QCOMPARE(names(items.items()), expected);
        // Sorting again from another order gives the same result: nothing depends on the listing order.
        std::reverse(list.begin(), list.end());
        items.assign(list);
        items.sort(ColumnID(column), ascending);
        QCOMPARE(names(items.items()), expected);
    }

    void nameOrderAgreesWithTheCollator()
    {
        // The listing ranks names from sort keys; the order must be the collator's own.
        const QStringList tricky{u"čaj"_qs, u"cukr"_qs,    u"Chata"_qs,  u"hrad"_qs,  u"ábc"_qs,
                                 u"abd"_qs, u"file10"_qs,  u"file9"_qs,  u"File9"_qs, u"x-1"_qs,
                                 u"x_1"_qs, u"x 1"_qs,     u"Zebra"_qs,  u"zebra"_qs, u"řeka"_qs,
                                 u"rak"_qs, u"file009"_qs, u"Ölfass"_qs, u"a😀"_qs,    u"1000"_qs,
                                 u"999"_qs, u".hidden"_qs};
        QList<FileItemPtr> list;
        // "file9" and "File9" are separate files here, which needs a volume that tells letter case
        // apart.
        for (const QString& name : tricky)
            list.append(file(name));
        QList<FileItemPtr> expected = list;
        // The expected order comes from comparing names pair by pair. A stable sort keeps names
        // that the collator calls equal in list order, so the expectation is defined for them too.
        std::stable_sort(expected.begin(), expected.end(), [](const FileItemPtr& a, const FileItemPtr& b) {
            return Collation::collator().compare(a->name, b->name) < 0;
        });
        PanelItems items;
        items.assign(list);
        items.sort(ColumnID::name, true);
        QCOMPARE(names(items.items()), names(expected));
        // In Czech "ch" and "č" have places of their own in the alphabet.
        const QStringList got = names(items.items());
        // Checked on its own because the comparison above would also pass if the collator used the
        // wrong language. Czech puts "č" after all of "c", and "ch" after "h"; in English "č" is
        // an accented "c", so the second letter decides and "čaj" comes before "cukr".
        if (!english()) {
            QVERIFY(got.indexOf(u"cukr"_qs) < got.indexOf(u"čaj"_qs));
            QVERIFY(got.indexOf(u"hrad"_qs) < got.indexOf(u"Chata"_qs));
        } else {
            QVERIFY(got.indexOf(u"čaj"_qs) < got.indexOf(u"cukr"_qs));
        }
    }

    void columnOrder_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<bool>("ascending");
        QTest::addColumn<QStringList>("expected");
        // Server entries, so each value is exactly as given (see columnItems below).
        const int name = int(ColumnID::name), size = int(ColumnID::size);
        QTest::newRow("name: digits by value")
            << name << true << QStringList{u"a.txt"_qs, u"b9.txt"_qs, u"b10.txt"_qs, u"c.txt"_qs};
        // "a.txt" and "c.txt" have no size and are ordered by name; then come "b9.txt" with 0
        // bytes and "b10.txt" with 7.
        QTest::newRow("size: missing before the empty file")
            << size << true << QStringList{u"a.txt"_qs, u"c.txt"_qs, u"b9.txt"_qs, u"b10.txt"_qs};
        QTest::newRow("size descending: ties by name, descending too")
            << size << false << QStringList{u"b10.txt"_qs, u"b9.txt"_qs, u"c.txt"_qs, u"a.txt"_qs};
        QTest::newRow("modified: a missing date is the distant past")
            << int(ColumnID::modified) << true
            << QStringList{u"c.txt"_qs, u"a.txt"_qs, u"b9.txt"_qs, u"b10.txt"_qs};
        // "R" has a lower code than "r", so "b10.txt" leads; then "-r-" comes before "-rw" because
        // the hyphen is lower than "w". The last two strings are equal and fall back to the name.
        QTest::newRow("permissions: code units, upper case first")
            << int(ColumnID::permissions) << true
            << QStringList{u"b10.txt"_qs, u"c.txt"_qs, u"a.txt"_qs, u"b9.txt"_qs};
        // In Czech "č" is a letter of its own after "c"; in English an accented "c".
        QTest::newRow("kind: the language's collation")
            << int(ColumnID::kind) << true
            << (english() ? QStringList{u"b9.txt"_qs, u"c.txt"_qs, u"b10.txt"_qs, u"a.txt"_qs}
                          : QStringList{u"c.txt"_qs, u"b9.txt"_qs, u"b10.txt"_qs, u"a.txt"_qs});
        // "Červená" comes before "zelená", so "b10.txt" leads; the two items without tags follow
        // in name order.
        QTest::newRow("tags: tagged first, by the first tag")
            << int(ColumnID::tags) << true
            << QStringList{u"b10.txt"_qs, u"b9.txt"_qs, u"a.txt"_qs, u"c.txt"_qs};
    }
    void columnOrder()
    {
        QFETCH(int, column);
        QFETCH(bool, ascending);
        QFETCH(QStringList, expected);
        auto entry = [](const QString& name, std::optional<qint64> size, const QDateTime& modified,
                        const QString& kind, const QString& permissions, const QList<FinderTag>& tags) {
            // Made as a non-const item so that the tags can be filled in; it is handed on as a
            // pointer to const, and nothing changes it after that.
            auto item =
                std::make_shared<FileItem>(itemtest::remote(name, size, modified, false, kind, permissions));
            item->tags = tags;
            return FileItemPtr(item);
        };
        const QDateTime march(QDate(2024, 3, 1), QTime(10, 0), Qt::UTC);
        QList<FileItemPtr> list{
            entry(u"b10.txt"_qs, 7, march.addDays(8), u"dopis"_qs, u"-RW-------"_qs,
                  {{u"Červená"_qs, 6}, {u"A"_qs, 0}}),
            entry(u"c.txt"_qs, std::nullopt, {}, u"cukr"_qs, u"-r--------"_qs, {}),
            entry(u"b9.txt"_qs, 0, march.addDays(2), u"čtení"_qs, u"-rw-r--r--"_qs, {{u"zelená"_qs, 2}}),
            entry(u"a.txt"_qs, std::nullopt, march, u"x"_qs, u"-rw-r--r--"_qs, {}),
        };
        PanelItems items;
        // The second round starts from the reversed list, so a result that leaned on the order of
        // arrival, as with items that tie, would differ.
        for (int round = 0; round < 2; ++round) {
            // Whatever order the entries arrive in.
            items.assign(list);
            items.sort(ColumnID(column), ascending);
            QCOMPARE(names(items.items()), expected);
            std::reverse(list.begin(), list.end());
        }
    }

    void zeroByteFileAfterItemsWithoutSize()
    {
        PanelItems items;
        items.assign({file(u"empty"_qs, 0),
                      std::make_shared<const FileItem>(QUrl::fromLocalFile(dir.filePath(u"vanished"_qs)))});
        // By name "empty" would come first, so this order can come only from a missing size
        // ranking below zero bytes.
        items.sort(ColumnID::size, true);
        QCOMPARE(names(items.items()), (QStringList{u"vanished"_qs, u"empty"_qs}));
    }

    void groupOrderPerMode_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QStringList>("expected");
        // Without grouping there are no headers: each item has a row of its own, folders first.
        QTest::newRow("none") << int(Grouping::none)
                              << QStringList{u"f1"_qs,    u"f2"_qs,      u"f3"_qs,      u"a.pdf"_qs,
                                             u"b.pdf"_qs, u"big.bin"_qs, u"note.txt"_qs};
        // The text for a kind depends on language and system, so "<pdf>" holds its place until the
        // test puts in the kind of a matching item.
        QTest::newRow("kind") << int(Grouping::kind)
                              << QStringList{tr2(u"Složky", u"Folders") + u"#3"_qs, u"<pdf>#2"_qs,
                                             u"<bin>#1"_qs, u"<txt>#1"_qs};
        // The three small files share bracket 0, and 350 000 000 bytes fall into the one from 350
        // to 351 MB; brackets in between that hold nothing get no header.
        QTest::newRow("sizeMB") << int(Grouping::sizeMB)
                                << QStringList{tr2(u"Složky", u"Folders") + u"#3"_qs, u"0–1 MB#3"_qs,
                                               u"350–351 MB#1"_qs};
        QTest::newRow("size100MB") << int(Grouping::size100MB)
                                   << QStringList{tr2(u"Složky", u"Folders") + u"#3"_qs, u"0–100 MB#3"_qs,
                                                  u"300–400 MB#1"_qs};
        // Folders have no group of their own here and are filed by date like files: "f3", five
        // days ahead, opens "May 2025", and "f2" joins "big.bin" under 2023.
        QTest::newRow("modified") << int(Grouping::modified)
                                  << QStringList{tr2(u"Dnes", u"Today") + u"#1"_qs,
                                                 tr2(u"Posledních 7 dní", u"Previous 7 Days") + u"#2"_qs,
                                                 tr2(u"květen 2025", u"May 2025") + u"#1"_qs,
                                                 tr2(u"březen 2025", u"March 2025") + u"#1"_qs, u"2023#2"_qs};
        // An item goes under its first tag only: "f2" has "Alpha" and "work" but is counted once,
        // under "Alpha". The number given with a tag does not split a group, so "work" with 6 and
        // "work" with 2 belong together.
        QTest::newRow("tags") << int(Grouping::tags)
                              << QStringList{u"Alpha#1"_qs, u"work#2"_qs,
                                             tr2(u"Bez značky", u"No tag") + u"#4"_qs};
    }
    void groupOrderPerMode()
    {
        QFETCH(int, mode);
        QFETCH(QStringList, expected);
        const QDateTime now = fixedNow();
        QList<FileItemPtr> list{folder(u"f2"_qs),
                                file(u"b.pdf"_qs, 10, now.addDays(-3)),
                                file(u"note.txt"_qs, 20, now.addSecs(-3600)),
                                file(u"big.bin"_qs, 350000000, QDateTime(QDate(2023, 3, 1), QTime(8, 0))),
                                folder(u"f1"_qs),
                                file(u"a.pdf"_qs, 30, now.addDays(-2)),
                                folder(u"f3"_qs)};
        setModified(dir.filePath(u"f1"_qs), QDateTime(QDate(2025, 3, 10), QTime(8, 0)));
        setModified(dir.filePath(u"f2"_qs), QDateTime(QDate(2023, 6, 1), QTime(8, 0)));
        setModified(dir.filePath(u"f3"_qs), QDateTime(QDate(2025, 5, 20), QTime(8, 0)));
        // write() gives back an error when it fails, so an empty result is the success tested
        // here.
        QVERIFY(!FinderTag::write({{u"work"_qs, 6}}, dir.filePath(u"b.pdf"_qs)));
        QVERIFY(!FinderTag::write({{u"Alpha"_qs, 0}, {u"work"_qs, 6}}, dir.filePath(u"f2"_qs)));
        QVERIFY(!FinderTag::write({{u"work"_qs, 2}}, dir.filePath(u"note.txt"_qs)));
        // Dates and tags were written after the items had been made, so the items are built again
        // to pick them up.
        for (FileItemPtr& item : list)
            item = std::make_shared<const FileItem>(item->url());

        PanelItems items;
        items.assign(list);
        items.sort(ColumnID::name, false); // the direction never changes the group order
        items.sort(ColumnID::name, true);
        QSet<QString> all;
        for (const PanelRow& row : items.buildRows(Grouping(mode), false, {}, now))
            if (row.isGroup())
                all.insert(row.title);

        // Collapsed: header rows only.
        QStringList got = headers(items.buildRows(Grouping(mode), false, {}, now));
        QStringList want = expected;
        // For "<pdf>#2" the text between the brackets is "pdf"; the first item whose name ends
        // with it supplies the kind, giving that kind followed by "#2". The entry then no longer
        // begins with "<", so later items leave it alone.
        for (QString& w : want) {
            for (const FileItemPtr& item : list)
                if (w.startsWith(u'<') && item->name.endsWith(w.mid(1, w.indexOf(u'>') - 1)))
                    w.replace(0, w.indexOf(u'>') + 1, item->kind);
        }
        if (Grouping(mode) == Grouping::kind) {
            // The three kinds without order among themselves sort by their (language-dependent) titles.
            QStringList kinds = want.mid(1);
            // Only the title before "#" is compared, so the count does not affect the order. The
            // folders' header is kept out of this and stays first.
            std::sort(kinds.begin(), kinds.end(), [](const QString& a, const QString& b) {
                return Collation::collator().compare(a.section(u'#', 0, 0), b.section(u'#', 0, 0)) < 0;
            });
            want = want.mid(0, 1) + kinds;
        }
        QCOMPARE(got, want);

        // The computer view is never grouped.
        QCOMPARE(items.buildRows(Grouping(mode), true, {}, now).size(), list.size());
    }

    void expandedGroupsShowTheirItemsInSortedOrder()
    {
        PanelItems items;
        items.assign(
            {file(u"b.pdf"_qs), folder(u"z"_qs), file(u"a.pdf"_qs), folder(u"y"_qs), file(u"c.txt"_qs)});
        items.sort(ColumnID::name, false);
        const QString folders = tr2(u"Složky", u"Folders");
        // The set of open groups holds titles, so the folders' title has to be given in the
        // language of the test.
        const QList<PanelRow> rows = items.buildRows(Grouping::kind, false, {folders}, fixedNow());
        // The folders' header and its two folders (name descending), then two collapsed kinds.
        QCOMPARE(rows.size(), 5);
        QStringList got = headers(rows);
        QCOMPARE(got.mid(0, 3), (QStringList{folders + u"#2"_qs, u"z"_qs, u"y"_qs}));
        QVERIFY(rows[3].isGroup() && rows[4].isGroup());
        // Which of the two kinds comes first depends on the language of their titles, so only the
        // sum is checked: two PDF files and one text file.
        QCOMPARE(rows[3].count + rows[4].count, 3);
    }

    void groupHeaderCountText()
    {
        // The caller passes the three Czech forms in either language; 3 takes the middle one, and
        // in English the same call gives "3 items".
        QCOMPARE(czechPlural(3, u"položka"_qs, u"položky"_qs, u"položek"_qs), tr2(u"3 položky", u"3 items"));
    }
};

TANDRO_TEST_MAIN(TestPanelRows)
#include "tst_panel_rows.moc"
