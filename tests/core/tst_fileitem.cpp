// SPDX-License-Identifier: GPL-3.0-or-later
// tandro-test: bilingual
#include "core/DateTimeStyle.h"
#include "core/FileItem.h"
#include "core/FileKinds.h"
#include "support/ItemFixture.h"
#include "support/TestMain.h"

#include <QMimeDatabase>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Checks what a FileItem reports about an entry: its type, size, permissions, kind, dates, icon
// and column texts, along with the size formatter, the kind lookup and the column names.
// initTestCase() creates one set of real files, links and a pipe in a temporary folder, and the
// tests build new items on them through local(); items without a local file come from remote().
// Since the entries are shared, a test must leave alone what another one checks. Expected texts go
// through tr2() or a pair of columns, because the same tests run in Czech and in English.
bool english()
{
    return testsupport::testLanguage() == u"en";
}
// Any test language other than English gets the Czech text. Both arguments are read as UTF-8.
QString tr2(const char* czech, const char* englishText)
{
    return QString::fromUtf8(english() ? englishText : czech);
}

// Shows dates in a fixed, readable form so the texts do not depend on the date style.
class IsoFormatter : public DateFormatter
{
public:
    // Converts to UTC first, so the expected texts do not depend on the time zone of the machine.
    QString format(const QDateTime& moment) const override
    {
        return moment.toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm"));
    }
};

QDateTime at(int day)
{
    return QDateTime(QDate(2024, 3, day), QTime(10, 0), Qt::UTC);
}

} // namespace

using itemtest::remote;

class TestFileItem : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;
    QString at_(const QString& name) const { return dir.filePath(name); }
    // Builds a new item on each call, so nothing an earlier item has remembered carries over;
    // lazyValues() relies on this.
    FileItem local(const QString& name) const { return FileItem(QUrl::fromLocalFile(at_(name))); }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        // The formatter is set for the class, not for one item, and ownership passes with the
        // pointer. It is set before any item is asked for a text.
        FileItem::setDateFormatter(std::make_unique<IsoFormatter>());
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("folder")));
        // The mode of a new folder depends on the umask, so it is set explicitly to match the
        // drwxr-xr-x expected later. The same goes for the 0640 file below.
        QVERIFY(::chmod(QFile::encodeName(at_(QStringLiteral("folder"))).constData(), 0755) == 0);
        QFile empty(at_(QStringLiteral("empty.txt")));
        QVERIFY(empty.open(QIODevice::WriteOnly));
        empty.close();
        QFile secret(at_(QStringLiteral("secret")));
        QVERIFY(secret.open(QIODevice::WriteOnly));
        secret.write("12345");
        secret.close();
        QVERIFY(::chmod(QFile::encodeName(secret.fileName()).constData(), 0640) == 0);
        QVERIFY(QFile::link(at_(QStringLiteral("folder")), at_(QStringLiteral("linkToFolder"))));
        // The target is never created, so this link and the next one stay broken. It is given as a
        // full path, which the sizes in localEntry_data() count on.
        QVERIFY(QFile::link(at_(QStringLiteral("nowhere")), at_(QStringLiteral("broken"))));
        QVERIFY(QFile::link(at_(QStringLiteral("nowhere")), at_(QStringLiteral("broken.pdf"))));
        // The space, %20, # and ? have a meaning in URLs. They must survive the way from path to
        // URL and back as plain characters of the name.
        QFile odd(at_(QStringLiteral("Žluťoučký kůň %20 #1?.txt")));
        QVERIFY(odd.open(QIODevice::WriteOnly));
        odd.write("abc");
        odd.close();
        // Opening a pipe for reading normally blocks until a writer appears, so an item that
        // looked into the content to find the kind would hang the test here.
        QVERIFY(::mkfifo(QFile::encodeName(at_(QStringLiteral("pipe"))).constData(), 0600) == 0);
    }

    // Qt Test turns a const char* in a row into a QString, read as UTF-8, which is why bare
    // literals fit the QString columns. An empty permissions text means that the value depends on
    // the umask and is not compared.
    void localEntry_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("isSymlink");
        QTest::addColumn<bool>("isDirectory");
        QTest::addColumn<qint64>("size"); // -1: absent
        QTest::addColumn<QString>("permissions");
        QTest::addColumn<QString>("kind");
        const QString folder = tr2("Složka", "Folder");
        const QString document = tr2("Dokument", "Document");
        QTest::newRow("folder") << "folder" << false << true << qint64(-1) << "drwxr-xr-x" << folder;
        // The link counts as a directory because its target is one, while the permissions are
        // those of the link itself.
        QTest::newRow("link to folder")
            << "linkToFolder" << true << true << qint64(-1) << "lrwxrwxrwx" << folder;
        // The size of a link is the length in bytes of the path it stores: the folder path, one
        // slash and the 7 bytes of the target name. For a folder path of 20 bytes that makes 28.
        QTest::newRow("broken link") << "broken" << true << false
                                     << qint64(QByteArray("nowhere").size() + dir.path().toUtf8().size() + 1)
                                     << "lrwxrwxrwx" << document;
        // With no target to look at, the kind still comes from the link's own name.
        QTest::newRow("broken link, kind by name")
            << "broken.pdf" << true << false
            << qint64(QByteArray("nowhere").size() + dir.path().toUtf8().size() + 1) << "lrwxrwxrwx"
            << tr2("Dokument PDF", "PDF document");
        QTest::newRow("empty file") << "empty.txt" << false << false << qint64(0) << QString() /* umask */
                                    << tr2("Prostý textový dokument", "Plain text document");
        QTest::newRow("name with URL characters")
            << "Žluťoučký kůň %20 #1?.txt" << false << false << qint64(3) << QString()
            << tr2("Prostý textový dokument", "Plain text document");
        QTest::newRow("640 file") << "secret" << false << false << qint64(5) << "-rw-r-----" << document;
        QTest::newRow("fifo") << "pipe" << false << false << qint64(0) << "-rw-------"
                              << tr2("Roura", "Pipe");
    }
    void localEntry()
    {
        QFETCH(QString, name);
        QFETCH(bool, isSymlink);
        QFETCH(bool, isDirectory);
        QFETCH(qint64, size);
        QFETCH(QString, permissions);
        QFETCH(QString, kind);
        const FileItem item = local(name);
        QCOMPARE(item.name, name);
        QCOMPARE(item.isSymlink, isSymlink);
        QCOMPARE(item.isDirectory, isDirectory);
        QCOMPARE(item.isFolderLike, isDirectory);
        QCOMPARE(item.isPackage, false);
        // The table uses -1 for an absent size because 0 is a real one, as the empty file and the
        // pipe show.
        QCOMPARE(item.size, size < 0 ? std::nullopt : std::optional<qint64>(size));
        if (!permissions.isEmpty())
            QCOMPARE(item.permissions, permissions);
        // One letter for the type and nine for the rights; this also covers the rows whose exact
        // rights are not compared.
        QCOMPARE(item.permissions.size(), 10);
        QCOMPARE(item.kind, kind);
        QVERIFY(item.modified.isValid());
        QCOMPARE(item.path(), at_(name));
        QCOMPARE(item.url(), QUrl::fromLocalFile(at_(name)));
        QVERIFY(item.tags.isEmpty());
        // The permission string of an entry never looks through a link.
        QCOMPARE(FileItem::permissionString(item.path(), item.isDirectory && !item.isSymlink, item.isSymlink),
                 item.permissions);
    }

    // An item can be built for a path that does not exist: it keeps the name, and the other values
    // are absent. The kind is the general one even though the name ends in .txt, unlike a broken
    // link, whose name does count.
    void missingEntry()
    {
        const FileItem item = local(QStringLiteral("gone.txt"));
        QCOMPARE(item.name, QStringLiteral("gone.txt"));
        QVERIFY(!item.isDirectory && !item.isSymlink);
        QCOMPARE(item.size, std::nullopt);
        QVERIFY(!item.modified.isValid());
        QCOMPARE(item.kind, tr2("Dokument", "Document"));
        QCOMPARE(item.permissions, QString());
        QCOMPARE(FileItem::permissionString(item.path(), false, false), QString());
        QCOMPARE(item.text(ColumnID::modified), QStringLiteral("--"));
        QCOMPARE(item.text(ColumnID::opened), QStringLiteral("--"));
    }

    void overrides()
    {
        // The given name, kind and size win over what the disk says. A folder has no size of its
        // own, so the 5000 can come only from the argument.
        const FileItem item(QUrl::fromLocalFile(at_(QStringLiteral("folder"))), QStringLiteral("Data"),
                            QStringLiteral("Disk"), qint64(5000));
        QCOMPARE(item.name, QStringLiteral("Data"));
        QCOMPARE(item.kind, QStringLiteral("Disk"));
        QCOMPARE(item.size, qint64(5000));
        QVERIFY(item.isFolderLike);
        const FileItem root(QUrl::fromLocalFile(QStringLiteral("/")));
        QVERIFY(root.isDirectory);
        const FileItem trailing(QUrl::fromLocalFile(at_(QStringLiteral("folder/"))));
        // The slash at the end must not leave the name empty.
        QCOMPARE(trailing.name, QStringLiteral("folder"));
    }

    void permissionStrings_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("directory");
        QTest::addColumn<bool>("symlink");
        QTest::addColumn<QString>("expected");
        QTest::newRow("755 folder") << 0755 << true << false << "drwxr-xr-x";
        QTest::newRow("640 file") << 0640 << false << false << "-rw-r-----";
        // The rights come from the file, but the type letter follows the arguments: a plain file
        // is reported here as a link, and the link flag wins over the folder flag.
        QTest::newRow("link wins over folder") << 0755 << true << true << "lrwxr-xr-x";
        // The set-user-ID bit in 04755 would turn the owner's x into s in the output of ls; here
        // it stays x.
        QTest::newRow("special bits hidden") << 04755 << false << false << "-rwxr-xr-x";
        // Reading the mode needs no rights on the file itself, so mode 0 gives ten dashes and not
        // the empty text of a missing entry.
        QTest::newRow("nothing") << 0 << false << false << "----------";
    }
    void permissionStrings()
    {
        QFETCH(int, mode);
        QFETCH(bool, directory);
        QFETCH(bool, symlink);
        QFETCH(QString, expected);
        const QString path = at_(QStringLiteral("modes"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        QVERIFY(::chmod(QFile::encodeName(path).constData(), mode_t(mode)) == 0);
        QCOMPARE(FileItem::permissionString(path, directory, symlink), expected);
        // Each row starts with a new file. A leftover with mode 0 could not be opened for writing
        // again by an ordinary user.
        QFile::remove(path);
    }

    void lazyValues()
    {
        const FileItem item = local(QStringLiteral("secret"));
        struct stat st;
        // Taken before the first lastOpened() call, as the value to compare with. Reading the
        // attributes does not change the access time.
        QVERIFY(::lstat(QFile::encodeName(item.path()).constData(), &st) == 0);
        QCOMPARE(item.lastOpened().toSecsSinceEpoch(), qint64(st.st_atime));
        // Read once: a later change of the access time does not show.
        struct timespec times[2] = {{1000, 0}, {UTIME_OMIT, 0}};
        // Sets the access time to 1000 seconds after the epoch; UTIME_OMIT leaves the modification
        // time as it was. The old item must go on giving the first value, while a new one sees
        // 1000.
        QVERIFY(::utimensat(AT_FDCWD, QFile::encodeName(item.path()).constData(), times, 0) == 0);
        QCOMPARE(item.lastOpened().toSecsSinceEpoch(), qint64(st.st_atime));
        QCOMPARE(local(QStringLiteral("secret")).lastOpened().toSecsSinceEpoch(), qint64(1000));

        // A remote item has no access time to read, so it gives an invalid date, shown as two
        // dashes.
        const FileItem r = remote(QStringLiteral("a.txt"));
        QVERIFY(!r.lastOpened().isValid());
        QCOMPARE(r.text(ColumnID::opened), QStringLiteral("--"));
        QVERIFY(!r.created.isValid());
        QVERIFY(r.tags.isEmpty());
    }

    void icons()
    {
        QPixmap red(16, 16);
        red.fill(Qt::red);
        const FileItem withOverride(QUrl::fromLocalFile(at_(QStringLiteral("folder"))), std::nullopt,
                                    std::nullopt, std::nullopt, QIcon(red));
        QCOMPARE(withOverride.icon().pixmap(16, 16).toImage().pixelColor(8, 8), QColor(Qt::red));
        // Computed once: the same icon on every call.
        const FileItem file = local(QStringLiteral("empty.txt"));
        // Copies of one QIcon share a cache key, and an icon built anew gets another, so equal
        // keys show that the second call did not build one.
        QCOMPARE(file.icon().cacheKey(), file.icon().cacheKey());
    }

    void textPerColumn()
    {
        FileItem file = remote(QStringLiteral("zprava.txt"), 1500000, at(5), false, QStringLiteral("Text"),
                               QStringLiteral("-rw-r--r--"));
        // The tags column shows the names joined by a comma and a space; the numbers 6 and 0 do
        // not appear in it.
        file.tags = {FinderTag{QStringLiteral("Work"), 6}, FinderTag{QStringLiteral("Later"), 0}};
        QCOMPARE(file.text(ColumnID::name), QStringLiteral("zprava.txt"));
        QCOMPARE(file.text(ColumnID::size), tr2("1,5 MB", "1.5 MB"));
        QCOMPARE(file.text(ColumnID::modified), QStringLiteral("2024-03-05 10:00"));
        QCOMPARE(file.text(ColumnID::permissions), QStringLiteral("-rw-r--r--"));
        QCOMPARE(file.text(ColumnID::tags), QStringLiteral("Work, Later"));
        QCOMPARE(file.text(ColumnID::created), QStringLiteral("--"));
        QCOMPARE(file.text(ColumnID::kind), QStringLiteral("Text"));
        QCOMPARE(file.text(ColumnID::opened), QStringLiteral("--"));

        const FileItem folder = local(QStringLiteral("folder"));
        QCOMPARE(folder.text(ColumnID::size), QStringLiteral("--"));
        // Missing tags give an empty text, while a missing size or date gives two dashes.
        QCOMPARE(folder.text(ColumnID::tags), QString());
        QCOMPARE(folder.text(ColumnID::permissions), QStringLiteral("drwxr-xr-x"));
        // The folder was made during this run, so its date is not known beforehand; it just has to
        // be there.
        QVERIFY(folder.text(ColumnID::modified) != QStringLiteral("--"));
        QCOMPARE(local(QStringLiteral("empty.txt")).text(ColumnID::size), tr2("Nula bajtů", "Zero bytes"));
    }

    // Units grow by 1000, not 1024. Kilobytes have no decimals, megabytes one, and gigabytes and
    // above two, with trailing zeros dropped. Czech needs three forms for bytes (1 bajt, 3 bajty,
    // 12 bajtů), a decimal comma and a small k.
    void sizeFormatter_data()
    {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("czech");
        QTest::addColumn<QString>("englishText");
        QTest::newRow("zero") << qint64(0) << "Nula bajtů"
                              << "Zero bytes";
        QTest::newRow("one") << qint64(1) << "1 bajt"
                             << "1 byte";
        QTest::newRow("three") << qint64(3) << "3 bajty"
                               << "3 bytes";
        QTest::newRow("twelve") << qint64(12) << "12 bajtů"
                                << "12 bytes";
        QTest::newRow("999") << qint64(999) << "999 bajtů"
                             << "999 bytes";
        QTest::newRow("1000") << qint64(1000) << "1 kB"
                              << "1 KB";
        QTest::newRow("1499") << qint64(1499) << "1 kB"
                              << "1 KB";
        // 1.5 lies halfway and goes to the even 2; 2.5 in the next row goes to 2 as well, where
        // ordinary rounding would give 3.
        QTest::newRow("half to even, up") << qint64(1500) << "2 kB"
                                          << "2 KB";
        QTest::newRow("half to even, down") << qint64(2500) << "2 kB"
                                            << "2 KB";
        QTest::newRow("999 499") << qint64(999499) << "999 kB"
                                 << "999 KB";
        // 999.999 kB rounds to 1000 kB, so the unit must be chosen again after rounding. 999.96 MB
        // becomes 1 GB in the same way.
        QTest::newRow("999 999 is 1 MB") << qint64(999999) << "1 MB"
                                         << "1 MB";
        QTest::newRow("1.5 MB") << qint64(1500000) << "1,5 MB"
                                << "1.5 MB";
        QTest::newRow("12.3 MB") << qint64(12345678) << "12,3 MB"
                                 << "12.3 MB";
        // 20.04 MB rounds to 20.0, and the zero is dropped together with the decimal mark.
        QTest::newRow("trailing zero dropped") << qint64(20040000) << "20 MB"
                                               << "20 MB";
        QTest::newRow("1.2 GB") << qint64(1200000000) << "1,2 GB"
                                << "1.2 GB";
        QTest::newRow("1.23 GB") << qint64(1234567890) << "1,23 GB"
                                 << "1.23 GB";
        QTest::newRow("999.99 MB rounds up") << qint64(999960000) << "1 GB"
                                             << "1 GB";
        QTest::newRow("2.05 TB") << qint64(2050000000000) << "2,05 TB"
                                 << "2.05 TB";
        QTest::newRow("largest") << std::numeric_limits<qint64>::max() << "9,22 EB"
                                 << "9.22 EB";
    }
    void sizeFormatter()
    {
        QFETCH(qint64, bytes);
        QFETCH(QString, czech);
        QFETCH(QString, englishText);
        QCOMPARE(FileItem::sizeFormatter().string(bytes), english() ? englishText : czech);
    }

    // The kind cache must give what a lookup of each name on its own gives, whatever
    // names came first.
    void kindsByName()
    {
        // Several names share an ending but may differ in kind: CMakeLists.txt and notes.txt,
        // x.tar.gz and y.gz, a.C and a.c. A cache that went by the last extension alone, or
        // ignored case, would mix them up.
        const QStringList names{
            QStringLiteral("notes.txt"),   QStringLiteral("CMakeLists.txt"),
            QStringLiteral("readme.txt"),  QStringLiteral("README"),
            QStringLiteral("Makefile"),    QStringLiteral("makefile.am"),
            QStringLiteral("x.tar.gz"),    QStringLiteral("y.gz"),
            QStringLiteral("libz.so.1"),   QStringLiteral("noextension"),
            QStringLiteral("backup~"),     QStringLiteral("Photo.JPG"),
            QStringLiteral(".hidden.pdf"), QStringLiteral("a.C"),
            QStringLiteral("a.c"),         QStringLiteral("pom.xml"),
            QStringLiteral("other.xml"),   QStringLiteral("v1.2.tar.gz"),
        };
        QMimeDatabase db;
        // The second round asks for names already seen, so answers from the cache are compared as
        // well.
        for (int round = 0; round < 2; ++round) {
            for (const QString& name : names) {
                // MatchExtension goes by the name alone, so none of these files has to exist.
                const QMimeType type = db.mimeTypeForFile(name, QMimeDatabase::MatchExtension);
                QString expected = type.isDefault() ? tr2("Dokument", "Document") : type.comment();
                // MIME descriptions may begin with a small letter, while kinds are shown with a
                // capital.
                expected[0] = expected[0].toUpper();
                QCOMPARE(FileKinds::byName(name).description, expected);
            }
        }
        // The loop would also pass if the MIME database gave both names the same description; this
        // makes sure that it tells them apart.
        QVERIFY(FileKinds::byName(QStringLiteral("CMakeLists.txt")).description !=
                FileKinds::byName(QStringLiteral("notes.txt")).description);
    }

    void columns()
    {
        // QCOMPARE wants the same type on both sides, hence the size_t.
        QCOMPARE(Columns::all().size(), size_t(8));
        for (ColumnID c : Columns::all())
            QCOMPARE(Columns::fromRaw(Columns::rawValue(c)), c);
        QCOMPARE(Columns::rawValue(ColumnID::opened), QStringLiteral("opened"));
        QCOMPARE(Columns::fromRaw(QStringLiteral("Name")), std::nullopt);
    }
};

TANDRO_TEST_MAIN(TestFileItem)
#include "tst_fileitem.moc"
