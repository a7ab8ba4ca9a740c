// SPDX-License-Identifier: GPL-3.0-or-later
// tandro-test: bilingual
#include "core/FileItem.h"
#include "core/FileKinds.h"
#include "remote/RemoteFolder.h"
#include "remote/RemoteListingParser.h"
#include "remote/RemoteSession.h"
#include "support/TestMain.h"

#include <QFile>

using Entries = QList<RemoteEntry>;
Q_DECLARE_METATYPE(std::optional<RemoteEntry>)

namespace {

// Builds an expected entry and derives its two flags from the first permission character:
// "drwxr-xr-x" gives a directory, "lrwxrwxrwx" a link that is not a directory, and "----------"
// neither. The size is an optional, so an unknown size differs from 0.
RemoteEntry entry(const QString& name, const QString& permissions, std::optional<qint64> size,
                  const QDateTime& modified)
{
    RemoteEntry e;
    e.name = name;
    e.permissions = permissions;
    e.isDirectory = permissions.startsWith(u'd');
    e.isLink = permissions.startsWith(u'l');
    e.size = size;
    e.modified = modified;
    return e;
}

// Makes a date in the machine's own time zone, midnight unless a time is given. Rows whose listing
// shows a year but no time rely on that default.
QDateTime local(int y, int mo, int d, int h = 0, int mi = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi));
}

// Reads a listing from the source tree, found through TANDRO_SOURCE_DIR. A missing file ends the
// whole run with qFatal, because an empty text would look like a parser fault. The bytes are
// decoded as UTF-8, which the Czech file name needs.
QString listing(const QString& name)
{
    QFile file(qEnvironmentVariable("TANDRO_SOURCE_DIR") + QStringLiteral("/tests/remote/listings/") + name);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing listing %s", qPrintable(name));
    return QString::fromUtf8(file.readAll());
}

// The moment the captured listings were taken, for their dates without a year.
const QDateTime captured = local(2026, 12, 16, 13, 0);

} // namespace

// Checks the way from a server's listing text to RemoteEntry values and on to the FileItem the
// program shows. Single lines pin down each layout, a large mixed text checks order and
// completeness, and stored listings check whole files with different line ends. Dates without a
// year depend on a reference time, so the tests pass a fixed one and never the clock. The last
// pair of slots starts from a ready entry and checks the URL, path and kind built from it.
class TestRemoteListing : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // The expected dates are worked out against 1 June 2024, 12:00, the moment lines() passes to
    // the parser. Changing it there can change the year of rows that show a time instead of a
    // year.
    void lines_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<std::optional<RemoteEntry>>("expected");
        const QDateTime now = local(2024, 6, 1, 12, 0);
        // The 4096 in the line is dropped: a directory expects no size at all, not 0.
        QTest::newRow("folder with a year")
            << u"drwxr-xr-x 2 user group 4096 Mar 3 2021 docs"_qs
            << std::optional(entry(u"docs"_qs, u"drwxr-xr-x"_qs, std::nullopt, local(2021, 3, 3)));
        // One column is missing, so the size can't be found by counting from the left; "512" has
        // to be recognised as the field before the date. The year is 2024 because 5 January lies
        // before the reference time.
        QTest::newRow("no group column, name with a space")
            << u"-rw-r--r-- 1 user 512 Jan 5 10:30 a b.txt"_qs
            << std::optional(entry(u"a b.txt"_qs, u"-rw-r--r--"_qs, 512, local(2024, 1, 5, 10, 30)));
        // Everything from " -> " on is cut off, and the size 11 is kept, since only directories
        // lose theirs.
        QTest::newRow("link loses its target")
            << u"lrwxrwxrwx 1 u g 11 Feb 1 2020 link -> target/dir"_qs
            << std::optional(entry(u"link"_qs, u"lrwxrwxrwx"_qs, 11, local(2020, 2, 1)));
        // Without an arrow there is nothing to cut: the whole rest of the line, slash included, is
        // the name, and the entry still counts as a link.
        QTest::newRow("link without an arrow")
            << u"lrwxrwxrwx ? u g 3 Feb 1 2020 dir/link-to-sub"_qs
            << std::optional(entry(u"dir/link-to-sub"_qs, u"lrwxrwxrwx"_qs, 3, local(2020, 2, 1)));
        // The "+" after the nine permission letters is not part of the expected permissions, which
        // stay ten characters long.
        QTest::newRow("access-list sign")
            << u"-rw-r--r--+ 1 u g 7 Jun 1 2019 x"_qs
            << std::optional(entry(u"x"_qs, u"-rw-r--r--"_qs, 7, local(2019, 6, 1)));
        // OpenSSH's sftp prints "?" where the server sends no link count.
        QTest::newRow("sftp without link count")
            << u"-rw-r--r--    ? jana jana  5 May 31 23:59 pub/a.txt"_qs
            << std::optional(entry(u"pub/a.txt"_qs, u"-rw-r--r--"_qs, 5, local(2024, 5, 31, 23, 59)));
        // The number exceeds 9223372036854775807, the largest qint64. The size becomes unknown,
        // but the entry must not vanish from the folder because of it.
        QTest::newRow("size beyond 64 bits")
            << u"-rw-r--r-- 1 u g 99999999999999999999 Jun 1 2019 huge"_qs
            << std::optional(entry(u"huge"_qs, u"-rw-r--r--"_qs, std::nullopt, local(2019, 6, 1)));
        // "Foo" costs the entry only its date, which becomes an invalid QDateTime; name, size and
        // permissions stay.
        QTest::newRow("unknown month") << u"-rw-r--r-- 1 u g 1 Foo 1 2019 x"_qs
                                       << std::optional(entry(u"x"_qs, u"-rw-r--r--"_qs, 1, QDateTime()));
        // The date reads month-day-year, so 01-02-24 is 2 January 2024, and 01:05PM becomes 13:05.
        // This layout has no permissions, so a "d" with nine dashes stands in and still marks the
        // directory.
        QTest::newRow("windows folder, PM")
            << u"01-02-24  01:05PM       <DIR>          Reports"_qs
            << std::optional(entry(u"Reports"_qs, u"d---------"_qs, std::nullopt, local(2024, 1, 2, 13, 5)));
        // 12:00AM is hour 0 of the same day, not noon. The two-digit year 99 becomes 1999, while
        // 24 in the row above becomes 2024.
        QTest::newRow("windows midnight, 1999")
            << u"12-31-99  12:00AM                  123 old.txt"_qs
            << std::optional(entry(u"old.txt"_qs, u"----------"_qs, 123, local(1999, 12, 31)));
        // Noon is the other special hour: 12:41pm stays 12:41, as adding twelve would give 24:41.
        // The mark is accepted in small letters too.
        QTest::newRow("windows noon, four-digit year")
            << u"03-15-2023  12:41pm  10485760 big file.iso"_qs
            << std::optional(
                   entry(u"big file.iso"_qs, u"----------"_qs, 10485760, local(2023, 3, 15, 12, 41)));
        // There is no month 13 and no day 45. The line still has the shape of this layout, so the
        // entry is kept with an invalid date.
        QTest::newRow("windows impossible date")
            << u"13-45-24  01:05PM  5 bad.txt"_qs
            << std::optional(entry(u"bad.txt"_qs, u"----------"_qs, 5, QDateTime()));
        QTest::newRow("windows mark apart from the time")
            << u"01-02-24  01:05 pm  <DIR>  Reports"_qs
            << std::optional(entry(u"Reports"_qs, u"d---------"_qs, std::nullopt, local(2024, 1, 2, 13, 5)));
        // Two spaces inside and one at the end belong to the name. Splitting on runs of spaces or
        // trimming the line would give a name the server doesn't know.
        QTest::newRow("name keeps its inner spaces")
            << u"-rw-r--r-- 1 u g 2 Jun 1 2019 two  spaces "_qs
            << std::optional(entry(u"two  spaces "_qs, u"-rw-r--r--"_qs, 2, local(2019, 6, 1)));
        // The line stops after the year, so there is nothing to open or show, and no entry may
        // come out of it.
        QTest::newRow("no name") << u"-rw-r--r-- 1 u g 2 Jun 1 2019"_qs << std::optional<RemoteEntry>();
        // The 5 is the size, not a name: a file line of this layout needs one more field.
        QTest::newRow("windows without a name") << u"01-02-24  01:05PM  5"_qs << std::optional<RemoteEntry>();
        QTest::newRow("total line") << u"total 8"_qs << std::optional<RemoteEntry>();
        QTest::newRow("sftp echo") << u"sftp> ls -la \".\""_qs << std::optional<RemoteEntry>();
        QTest::newRow("device listing garbage") << u"hello world"_qs << std::optional<RemoteEntry>();
        Q_UNUSED(now);
    }
    // Parses one line and compares field by field, so a failure names the field that differs.
    void lines()
    {
        QFETCH(QString, line);
        QFETCH(std::optional<RemoteEntry>, expected);
        const QDateTime now = local(2024, 6, 1, 12, 0);
        const Entries parsed = RemoteListingParser::parse(line, now);
        // A row without an expected entry wants an empty list, not an entry with blanks in it.
        if (!expected) {
            QVERIFY(parsed.isEmpty());
            return;
        }
        // This has to come before first(), which needs a list that isn't empty; a failed QCOMPARE
        // leaves the slot here.
        QCOMPARE(parsed.size(), 1);
        const RemoteEntry& got = parsed.first();
        QCOMPARE(got.name, expected->name);
        QCOMPARE(got.isDirectory, expected->isDirectory);
        QCOMPARE(got.isLink, expected->isLink);
        QCOMPARE(got.size, expected->size);
        QCOMPARE(got.modified, expected->modified);
        QCOMPARE(got.permissions, expected->permissions);
    }

    // A folder of 10 000 entries in every layout at once, line ends mixed: every entry comes
    // out whole and in order (how fast, the benchmark tells).
    void tenThousandLinesOfEveryLayout()
    {
        const QDateTime now = local(2024, 6, 1, 12, 0);
        QString text;
        Entries expected;
        for (int i = 0; i < 10000; ++i) {
            // The sizes grow with the index, up to 9999 * 7919 = 79182081, so an entry that lands
            // in a neighbour's place is noticed by its size as well as its name.
            const qint64 size = qint64(i) * 7919;
            switch (i % 4) {
            case 0:
                text +=
                    u"-rw-r--r--    1 jana     users   %1 Mar  3  2021 report %2.pdf\r\n"_qs.arg(size).arg(i);
                expected.append(entry(u"report %1.pdf"_qs.arg(i), u"-rw-r--r--"_qs, size, local(2021, 3, 3)));
                break;
            case 1:
                // 16 December 2024 lies more than a day after the reference time of 1 June 2024,
                // so the expected year is 2023. The sftp lines below say May 31, which is already
                // past, and keep 2024.
                text += u"drwxr-xr-x 2 jana 4096 Dec 16 12:57 folder %1\n"_qs.arg(i);
                // A folder's listed size is its own, not what it holds: none is kept.
                expected.append(entry(u"folder %1"_qs.arg(i), u"drwxr-xr-x"_qs, std::nullopt,
                                      local(2023, 12, 16, 12, 57)));
                break;
            case 2:
                text += u"-rw-------    ? jana jana  %1 May 31 23:59 pub/sftp %2.txt\n"_qs.arg(size).arg(i);
                expected.append(
                    entry(u"pub/sftp %1.txt"_qs.arg(i), u"-rw-------"_qs, size, local(2024, 5, 31, 23, 59)));
                break;
            default:
                text += u"03-15-2023  12:41PM  %1 windows %2.iso\r\n"_qs.arg(size).arg(i);
                expected.append(
                    entry(u"windows %1.iso"_qs.arg(i), u"----------"_qs, size, local(2023, 3, 15, 12, 41)));
                break;
            }
        }
        const Entries parsed = RemoteListingParser::parse(text, now);
        // Equal lengths are checked first, so the loop below can use one index for both lists.
        QCOMPARE(parsed.size(), expected.size());
        for (qsizetype i = 0; i < parsed.size(); ++i) {
            // Compares whole entries and builds the text only on a mismatch, which spares 10000
            // formatted messages. A size printed as -1 means that the entry has none.
            if (!(parsed[i] == expected[i]))
                QFAIL(qPrintable(u"line %1: %2 %3 %4 %5"_qs.arg(i)
                                     .arg(parsed[i].name, parsed[i].permissions)
                                     .arg(parsed[i].size.value_or(-1))
                                     .arg(parsed[i].modified.toString(Qt::ISODate))));
        }
    }

    // A listing that shows a time leaves out the year. The expected rule is the year of "now",
    // unless that puts the date more than a day ahead; then it is the year before.
    void yearOfTimeOnlyDates_data()
    {
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QString>("month");
        QTest::addColumn<QString>("day");
        QTest::addColumn<QString>("time");
        QTest::addColumn<QDateTime>("expected");
        // 31 December 2025 would be almost a year ahead of 5 January 2025, so the date falls back
        // to 2024.
        QTest::newRow("late last year")
            << local(2025, 1, 5, 9, 0) << u"Dec"_qs << u"31"_qs << u"23:59"_qs << local(2024, 12, 31, 23, 59);
        // 12 hours ahead is still within the day allowed, which leaves room for a server whose
        // clock or time zone is ahead of ours.
        QTest::newRow("tomorrow morning stays")
            << local(2025, 1, 5, 20, 0) << u"Jan"_qs << u"6"_qs << u"08:00"_qs << local(2025, 1, 6, 8, 0);
        // From 08:00 to 08:01 on the next day is 24 hours and one minute, just past the limit, so
        // the year goes back to 2024.
        QTest::newRow("just over a day ahead")
            << local(2025, 1, 5, 8, 0) << u"Jan"_qs << u"6"_qs << u"08:01"_qs << local(2024, 1, 6, 8, 1);
        QTest::newRow("one-digit hour")
            << local(2025, 3, 1, 12, 0) << u"Feb"_qs << u"9"_qs << u"7:05"_qs << local(2025, 2, 9, 7, 5);
        // 29 February 2024, 10:00 is 46 hours ahead, so the year goes back to 2023. That year has
        // no such day, and the date ends on 28 February instead of turning invalid.
        QTest::newRow("leap day a year back")
            << local(2024, 2, 27, 12, 0) << u"Feb"_qs << u"29"_qs << u"10:00"_qs << local(2023, 2, 28, 10, 0);
    }
    void yearOfTimeOnlyDates()
    {
        QFETCH(QDateTime, now);
        QFETCH(QString, month);
        QFETCH(QString, day);
        QFETCH(QString, time);
        QFETCH(QDateTime, expected);
        QCOMPARE(RemoteListingParser::parseUnixDate(month, day, time, now), expected);
    }

    void capturedListings_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("sftp");
        QTest::addColumn<Entries>("expected");
        // Three minutes before the reference time 13:00, so these dates keep the year 2026.
        const QDateTime today = local(2026, 12, 16, 12, 57);
        const QString czech = QStringLiteral("Příliš žluťoučký.txt");
        QTest::newRow("vsftpd") << u"vsftpd.txt"_qs << false
                                << Entries{entry(u".hidden"_qs, u"-rw-r--r--"_qs, 1, today),
                                           entry(czech, u"-rw-r--r--"_qs, 8, today),
                                           entry(u"a b.txt"_qs, u"-rw-r--r--"_qs, 5, today),
                                           entry(u"link-to-sub"_qs, u"lrwxrwxrwx"_qs, 3, today),
                                           entry(u"old.bin"_qs, u"-rw-r--r--"_qs, 0, local(2021, 3, 3)),
                                           entry(u"sub"_qs, u"drwxr-xr-x"_qs, std::nullopt, today)};
        // The entries equal those of the vsftpd row although another parser function reads another
        // file: the two ways to a server must show the same folder alike.
        QTest::newRow("OpenSSH sftp") << u"openssh-sftp.txt"_qs << true
                                      << Entries{entry(u".hidden"_qs, u"-rw-r--r--"_qs, 1, today),
                                                 entry(czech, u"-rw-r--r--"_qs, 8, today),
                                                 entry(u"a b.txt"_qs, u"-rw-r--r--"_qs, 5, today),
                                                 entry(u"link-to-sub"_qs, u"lrwxrwxrwx"_qs, 3, today),
                                                 entry(u"old.bin"_qs, u"-rw-r--r--"_qs, 0, local(2021, 3, 3)),
                                                 entry(u"sub"_qs, u"drwxr-xr-x"_qs, std::nullopt, today)};
        QTest::newRow("Windows server")
            << u"windows.txt"_qs << false
            << Entries{entry(u"Reports"_qs, u"d---------"_qs, std::nullopt, local(2024, 1, 2, 13, 5)),
                       entry(u"old.txt"_qs, u"----------"_qs, 123, local(1999, 12, 31)),
                       entry(u"big file.iso"_qs, u"----------"_qs, 10485760, local(2023, 3, 15, 9, 41)),
                       entry(u"empty.log"_qs, u"----------"_qs, 0, local(2024, 7, 4, 23, 59))};
    }
    void capturedListings()
    {
        QFETCH(QString, file);
        QFETCH(bool, sftp);
        QFETCH(Entries, expected);
        const QString text = listing(file);
        // Picks the parser by the kind of listing and always passes the fixed reference time, so
        // these rows don't age.
        const auto parse = [sftp](const QString& t) {
            return sftp ? RemoteListingParser::parseSftp(t, captured)
                        : RemoteListingParser::parse(t, captured);
        };
        QCOMPARE(parse(text), expected);
        // Line ends do not matter: CR LF, LF or CR alone.
        QString crlf = text;
        // First brings every line end to LF, then turns each into CR LF. Without the first step an
        // existing CR LF would become CR CR LF.
        crlf.replace(u"\r\n"_qs, u"\n"_qs).replace(u"\n"_qs, u"\r\n"_qs);
        QString lf = text;
        lf.remove(u'\r');
        QString cr = lf;
        // Starts from the text already freed of CR, so each line end becomes exactly one CR.
        cr.replace(u'\n', u'\r');
        QCOMPARE(parse(crlf), expected);
        QCOMPARE(parse(lf), expected);
        QCOMPARE(parse(cr), expected);
    }

    // The url column holds the encoded form and remotePath the plain one that commands use; mixing
    // them up would ask the server for a file with "%20" in its name.
    void remoteItems_data()
    {
        QTest::addColumn<RemoteProtocol>("proto");
        QTest::addColumn<bool>("anonymous");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<RemoteEntry>("listed");
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("remotePath");
        QTest::addColumn<QString>("kind");
        const QDateTime d = local(2024, 1, 1);
        // An anonymous login shows no user in the URL, and port 21 is left out as the default. The
        // "#" must become %23, or the rest of the name would be read as a fragment.
        QTest::newRow("anonymous, hash and space")
            << RemoteProtocol::ftp << true << u"pub"_qs << entry(u"a b#1"_qs, u"-rw-r--r--"_qs, 1, d)
            << u"ftp://h/pub/a%20b%231"_qs << u"pub/a b#1"_qs << FileKinds::byName(u"a b#1").description;
        // An empty folder is the login folder: the remote path is the bare name, without a leading
        // slash that would make it start at the root.
        QTest::newRow("pdf in the login folder")
            << RemoteProtocol::sftp << false << QString() << entry(u"report.pdf"_qs, u"-rw-r--r--"_qs, 1, d)
            << u"sftp://u@h:2222/report.pdf"_qs << u"report.pdf"_qs
            << FileKinds::byName(u"report.pdf").description;
        // A "%" in a name has to become %25, or a reader of the URL would take it for the start of
        // an encoded character.
        QTest::newRow("folder with percent")
            << RemoteProtocol::ftps << false << u"a/b"_qs
            << entry(u"100%"_qs, u"drwxr-xr-x"_qs, std::nullopt, d) << u"ftps://u@h:2222/a/b/100%25"_qs
            << u"a/b/100%"_qs << FileKinds::folder().description;
        // The kind is the word for a link, although the name ends in .pdf: what the entry is goes
        // before what its name suggests.
        QTest::newRow("link to a pdf")
            << RemoteProtocol::sftp << false << u"x"_qs << entry(u"l.pdf"_qs, u"lrwxrwxrwx"_qs, 5, d)
            << u"sftp://u@h:2222/x/l.pdf"_qs << u"x/l.pdf"_qs
            << (testsupport::testLanguage() == u"en" ? u"Link"_qs : u"Odkaz"_qs);
    }
    void remoteItems()
    {
        QFETCH(RemoteProtocol, proto);
        QFETCH(bool, anonymous);
        QFETCH(QString, folder);
        QFETCH(RemoteEntry, listed);
        QFETCH(QString, url);
        QFETCH(QString, remotePath);
        QFETCH(QString, kind);
        RemoteConfig config;
        config.proto = proto;
        config.host = u"h"_qs;
        // The two ports cover both forms of the URL: 21 is left out for ftp, 2222 is written.
        config.port = anonymous ? 21 : 2222;
        config.user = u"u"_qs;
        config.anonymous = anonymous;
        const RemoteSession session(config);
        const std::shared_ptr<const FileItem> item = RemoteFolder::item(listed, folder, session);
        // FullyEncoded is needed for the comparison, since QUrl's default form would show some
        // encoded characters decoded.
        QCOMPARE(item->url().toString(QUrl::FullyEncoded), url);
        QCOMPARE(item->remotePath, std::optional(remotePath));
        QCOMPARE(item->name, listed.name);
        QCOMPARE(item->kind, kind);
        QCOMPARE(item->isDirectory, listed.isDirectory);
        // A link is not folder-like here, because the listing doesn't tell what it points to.
        QCOMPARE(item->isFolderLike, listed.isDirectory);
        QCOMPARE(item->isSymlink, listed.isLink);
        QCOMPARE(item->size, listed.size);
        QCOMPARE(item->modified, listed.modified.toUTC());
        QCOMPARE(item->permissions, listed.permissions);
        // A listing carries one date, the modification time, so the date of last opening must stay
        // invalid instead of borrowing it.
        QVERIFY(!item->lastOpened().isValid());
    }
};

TANDRO_TEST_MAIN(TestRemoteListing)
#include "tst_remote_listing.moc"
