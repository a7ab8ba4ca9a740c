// SPDX-License-Identifier: GPL-3.0-or-later
// The six server operations against real vsftpd (FTP, FTPS) and sshd (SFTP) on loopback.
#include "core/Localization.h"
#include "support/RemoteServers.h"
#include "support/TestMain.h"

#include <QProcess>
#include <QScopeGuard>
#include <QSet>
#include <QTemporaryDir>

#include <sys/mount.h>

using testsupport::Server;
using testsupport::ServerFolder;
// Drives RemoteSession against FTP, FTPS and SFTP servers on loopback and checks each outcome from
// the other side, through a ServerFolder on the same server. A typical test takes a Server from
// its data row, turns it into a RemoteConfig, fills a ServerFolder, runs one or more session calls
// and then compares what is left on the server and on the local disk. Failures come back in two
// ways: most calls throw an Error, while deleteItems returns a list of them. The metatype
// declaration lets Server travel through the data tables to QFETCH.
Q_DECLARE_METATYPE(testsupport::Server)

namespace {

// Gives the calling _data slot one row per server and login kind. The column has to be called
// "server", because QFETCH looks it up by the name of the variable it declares.
void addServers()
{
    QTest::addColumn<Server>("server");
    QTest::newRow("ftp") << Server::ftp;
    QTest::newRow("ftps") << Server::ftps;
    QTest::newRow("sftp password") << Server::sftpPassword;
    QTest::newRow("sftp key") << Server::sftpKey;
}

// Names that every quoting layer has to carry unchanged.
const QStringList awkwardNames{u"a b.txt"_qs, u"say \"hi\""_qs, u"back\\slash"_qs,
                               u"#1 of 2"_qs, u"100% 20%41"_qs, u"Příliš žluťoučký kůň.txt"_qs,
                               u"-dash"_qs,   u"star*?[x]"_qs,  u"semi;colon&amp"_qs};

// Runs the operation and turns a thrown Error into its message. An empty result stands for
// success, so an Error with an empty message would look the same as none; exceptions of other
// types pass through.
QString failureOf(const std::function<void()>& operation)
{
    try {
        operation();
    } catch (const Error& e) {
        return e.message;
    }
    return QString();
}

// The "<missing>" text keeps a file that cannot be opened apart from one that is there but empty,
// so a comparison with the expected contents shows which of the two happened.
QByteArray readLocal(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

} // namespace

// Qt Test calls a slot once for each row its _data partner adds, and slots without a partner once.
// The class holds no members: each test builds its own session and folders, so tests do not depend
// on one another or on their order.
class TestRemoteOperations : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Qt Test runs this slot before all the others, so the check for servers comes ahead of the
    // first connection.
    void initTestCase() { REQUIRE_SERVERS(); }

    void listing_data() { addServers(); }
    // Lists a folder of awkward names, then a folder that has an awkward name itself, then the
    // login folder. The first tests how names are read from the tool's output, the second how a
    // path is passed to it.
    void listing()
    {
        QFETCH(Server, server);
        const RemoteConfig config = testsupport::serverConfig(server);
        const RemoteSession session(config);
        ServerFolder folder(config);
        // Each file holds its own name as UTF-8, so the size expected later follows from the name:
        // "a b.txt" gives 7 bytes, and the accented name more bytes than it has characters.
        for (const QString& name : awkwardNames)
            folder.write(name, name.toUtf8());
        folder.write(u".hidden"_qs, "h");
        folder.makeFolder(u"sub"_qs);
        folder.link(u"link-to-sub"_qs, u"sub"_qs);
        // Quotes, a hash, a percent sequence and a trailing backslash together in a folder name:
        // the backslash ends up right before the slash or the closing quote of a path that is put
        // together carelessly.
        const QString inner = u"dir \"x\" #1 %20 č\\"_qs;
        folder.write(inner + u"/inside.txt"_qs, "1234");

        QHash<QString, RemoteEntry> byName;
        for (const RemoteEntry& e : session.list(folder.remote()))
            byName.insert(e.name, e);
        // Compared as sets, because the order of the listing does not matter here. An extra entry
        // such as "." or ".." fails the test just as a missing one does.
        QSet<QString> expected(awkwardNames.begin(), awkwardNames.end());
        expected << u".hidden"_qs << u"sub"_qs << u"link-to-sub"_qs << inner;
        QCOMPARE(QSet<QString>(byName.keyBegin(), byName.keyEnd()), expected);
        for (const QString& name : awkwardNames)
            QCOMPARE(byName[name].size, qint64(name.toUtf8().size()));
        QVERIFY(byName[u"sub"_qs].isDirectory);
        // The link points at a folder, yet it has to be listed as a link and not as a directory,
        // so that code walking a tree does not go through it.
        QVERIFY(byName[u"link-to-sub"_qs].isLink);
        QVERIFY(!byName[u"link-to-sub"_qs].isDirectory);
        QVERIFY(byName[u"a b.txt"_qs].modified.isValid());
        // Listings may give times only to the minute, hence a wide margin in place of an exact
        // match. A time read two or more hours off, as from a wrong time zone, still fails.
        QVERIFY(qAbs(byName[u"a b.txt"_qs].modified.secsTo(QDateTime::currentDateTime())) < 3600);

        const QList<RemoteEntry> nested = session.list(folder.remote(inner));
        QCOMPARE(nested.size(), 1);
        QCOMPARE(nested.first().name, u"inside.txt"_qs);
        QCOMPARE(nested.first().size, qint64(4));

        bool found = false;
        // The entry's name is compared with the whole of folder.remote(), which works because the
        // test folder sits directly in the login folder and its remote path is a single name.
        for (const RemoteEntry& e : session.list(QString()))
            found = found || (e.name == folder.remote() && e.isDirectory);
        QVERIFY2(found, "the login folder lists the test folder");
    }

    // Crosses three servers with the nine awkward names, which makes 27 rows; SFTP is covered by
    // its password login alone.
    void roundTrip_data()
    {
        QTest::addColumn<Server>("server");
        QTest::addColumn<QString>("name");
        const std::pair<const char*, Server> servers[] = {
            {"ftp", Server::ftp}, {"ftps", Server::ftps}, {"sftp", Server::sftpPassword}};
        // addRow takes a printf format, so the name goes in as an argument. Used as the format
        // itself, "100% 20%41" would be read as conversions.
        for (const auto& [title, server] : servers)
            for (const QString& name : awkwardNames)
                QTest::addRow("%s: %s", title, qPrintable(name)) << server << name;
    }
    // Takes one name through upload, download, rename, folder creation and both kinds of delete.
    // The steps build on each other: the rename needs the uploaded file, and the last two deletes
    // need the renamed file and the new folder.
    void roundTrip()
    {
        QFETCH(Server, server);
        QFETCH(QString, name);
        const RemoteConfig config = testsupport::serverConfig(server);
        const RemoteSession session(config);
        ServerFolder folder(config);
        QTemporaryDir local;
        const QString source = local.filePath(u"source"_qs);
        QFile file(source);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("payload of " + name.toUtf8());
        // Closing writes out QFile's buffer. Without it the upload could read a source that is
        // still empty or cut short.
        file.close();

        session.upload(source, folder.remote(name));
        QCOMPARE(folder.read(name), "payload of " + name.toUtf8());

        // The local copy gets the awkward name as well, so quoting is tested on the local side of
        // the transfer too.
        const QString back = local.filePath(name);
        session.download(folder.remote(name), back);
        QCOMPARE(readLocal(back), "payload of " + name.toUtf8());
        // The two files are "source" and the copy just downloaded. Hidden files are counted, so a
        // temporary file with a leading dot would make it three.
        QCOMPARE(QDir(local.path()).entryList(QDir::Files | QDir::Hidden).size(),
                 2); // no part file left over

        session.rename(folder.remote(name), folder.remote(name + u" renamed"_qs));
        QVERIFY(!folder.exists(name));
        QVERIFY(folder.exists(name + u" renamed"_qs));

        session.makeDirectory(folder.remote(name + u" folder"_qs));
        QVERIFY(QFileInfo(folder.local(name + u" folder"_qs)).isDir());

        // The second argument tells whether the item is a folder: false for the renamed file here,
        // true for the folder below.
        session.deleteItem(folder.remote(name + u" renamed"_qs), false);
        QVERIFY(!folder.exists(name + u" renamed"_qs));
        session.deleteItem(folder.remote(name + u" folder"_qs), true);
        QVERIFY(!folder.exists(name + u" folder"_qs));
    }

    void deleteFolderRecursively_data() { addServers(); }
    void deleteFolderRecursively()
    {
        QFETCH(Server, server);
        const RemoteConfig config = testsupport::serverConfig(server);
        const RemoteSession session(config);
        ServerFolder folder(config);
        // The doomed tree mixes a plain file, a hidden one, a nested one with quotes in its name
        // and an empty folder. A folder can be removed only once it is empty, so a delete that
        // overlooked the hidden file would fail on "doomed" itself.
        folder.write(u"keep/precious.txt"_qs, "keep me");
        folder.write(u"doomed/file.txt"_qs, "x");
        folder.write(u"doomed/.hidden"_qs, "x");
        folder.write(u"doomed/deeper/#2 \"q\".txt"_qs, "x");
        folder.makeFolder(u"doomed/empty"_qs);
        // A link to a folder is removed as a link: what it points at stays.
        folder.link(u"doomed/link-to-keep"_qs, folder.local(u"keep"_qs));

        session.deleteItem(folder.remote(u"doomed"_qs), true);
        // Both checks are needed: the first shows that the link went along with its folder, the
        // second that the delete did not follow it into "keep".
        QVERIFY(!folder.exists(u"doomed"_qs));
        QCOMPARE(folder.read(u"keep/precious.txt"_qs), QByteArray("keep me"));
    }

    // sftp prints a line break in a name as it is. Listed as such, the name is not read as
    // its first line (another file, "a", beside it), and deleting the folder it is in would
    // split the tool's command in two: the folder is refused whole, nothing in it goes.
    void lineBreakInAName()
    {
        const RemoteConfig config = testsupport::serverConfig(Server::sftpKey);
        const RemoteSession session(config);
        ServerFolder folder(config);
        // "a\nb" and "a" stand side by side on purpose. Output read line by line would give "a"
        // twice and a "b" that does not exist.
        folder.write(u"d/a\nb"_qs, "x");
        folder.write(u"d/a"_qs, "another file");
        folder.write(u"d/z.txt"_qs, "z");
        QStringList names;
        for (const RemoteEntry& entry : session.list(folder.remote(u"d"_qs)))
            names.append(entry.name);
        // Sorted so that the comparison does not rest on the server's order; "a" comes before
        // "a\nb" because it is a prefix of it.
        names.sort();
        QCOMPARE(names, (QStringList{u"a"_qs, u"a\nb"_qs, u"z.txt"_qs}));

        // Each item is a path and whether it is a folder. The two callbacks receive the total and
        // the running count, which this test ignores. Refusals come back in the list, so there is
        // nothing to catch.
        const QList<Error> errors =
            session.deleteItems({{folder.remote(u"d"_qs), true}}, [](qint64) {}, [](qint64) {});
        QStringList said;
        for (const Error& e : errors)
            said.append(e.message);
        QVERIFY2(errors.size() == 1, qPrintable(said.join(u" | ")));
        // The message shows the name as "a b", with a space where the line break was, so the text
        // itself stays on one line.
        QVERIFY2(said.first().contains(L(u"Název „%@“ obsahuje zalomení řádku a na serveru ho nelze použít.",
                                         u"a b"_qs)),
                 qPrintable(said.first()));
        // The two files with ordinary names must survive as well: the check of the names has to
        // come before the first deletion, not in the middle of it.
        QCOMPARE(folder.read(u"d/a"_qs), QByteArray("another file"));
        QVERIFY(folder.exists(u"d/a\nb"_qs));
        QVERIFY(folder.exists(u"d/z.txt"_qs));
    }

    void deleteStopsAtTheFirstError_data() { addServers(); }
    void deleteStopsAtTheFirstError()
    {
        QFETCH(Server, server);
        const RemoteConfig config = testsupport::serverConfig(server);
        const RemoteSession session(config);
        ServerFolder folder(config);
        // Both servers list names in order: the first child goes, the second fails, the third
        // is never tried.
        folder.write(u"d/1 first.txt"_qs, "1");
        folder.write(u"d/2 sub/x.txt"_qs, "x");
        folder.write(u"d/3 last.txt"_qs, "3");
        // A folder the server user may list but not change: deleting inside it fails.
        QFile::setPermissions(folder.local(u"d/2 sub"_qs), QFileDevice::ReadOwner | QFileDevice::ExeOwner |
                                                               QFileDevice::ReadOther |
                                                               QFileDevice::ExeOther);
        // The failure comes from inside "2 sub": its listing works, but removing x.txt needs write
        // permission on the folder that holds it.
        const QString message = failureOf([&] { session.deleteItem(folder.remote(u"d"_qs), true); });
        // Write permission is put back before the first QVERIFY, because a failed check returns
        // from the function at once and would leave the folder locked.
        QFile::setPermissions(folder.local(u"d/2 sub"_qs),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QVERIFY(!message.isEmpty());
        QVERIFY(!folder.exists(u"d/1 first.txt"_qs));
        QVERIFY(folder.exists(u"d/2 sub/x.txt"_qs));
        QVERIFY(folder.exists(u"d/3 last.txt"_qs));
        QVERIFY(folder.exists(u"d"_qs));
    }

    // Deleting many items is one listing per folder and one run of the tool, counted as the
    // items go, not only at the end.
    void batchedDeleteCountsAsItGoes_data()
    {
        QTest::addColumn<Server>("server");
        QTest::newRow("ftp") << Server::ftp;
        QTest::newRow("sftp") << Server::sftpKey;
    }
    // Deletes a folder of 3000 files and watches three things: how many tools are started, what
    // total is announced, and which counts are reported on the way.
    void batchedDeleteCountsAsItGoes()
    {
        QFETCH(Server, server);
        const RemoteConfig config = testsupport::serverConfig(server);
        ServerFolder folder(config);
        const int count = 3000;
        folder.makeFolder(u"del"_qs);
        for (int i = 0; i < count; ++i) {
            // The files are made straight on the server's disk and stay empty; each is closed when
            // f goes out of scope at the end of its turn.
            QFile f(folder.local(u"del/f%1"_qs.arg(i)));
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        // The files and their folder belong to whoever runs the test. The server user must own the
        // folder to be allowed to remove entries from it.
        QProcess::execute(u"chown"_qs, {u"-R"_qs, config.user, folder.local(u"del"_qs)});
        folder.write(u"keep.txt"_qs, "keep");
        const RemoteSession session(config);
        session.list(folder.remote()); // an SFTP session's connection is made outside the count

        int runs = 0;
        // Set only after the listing above, so that one is not counted. The observer is shared by
        // the whole process and holds a reference to the local variable runs.
        RemoteProcess::setLaunchObserver([&](const QString&, const QStringList&) { ++runs; });
        // Starts at -1, a value no real total has, so a callback that is never called shows up in
        // the comparison below.
        qint64 total = -1;
        QList<qint64> counted;
        const QList<Error> errors = session.deleteItems(
            {{folder.remote(u"del"_qs), true}}, [&](qint64 n) { total = n; },
            [&](qint64 n) {
                // Repeats in a row are dropped, which keeps the list down to the steps at which
                // the count really moved.
                if (counted.isEmpty() || counted.last() != n)
                    counted.append(n);
            });
        // Removed before the first check, since a failed QCOMPARE returns early and would leave
        // the observer pointing at a variable that is gone.
        RemoteProcess::setLaunchObserver(nullptr);
        QCOMPARE(errors.size(), 0);
        // The folder counts as an item of its own: 3000 files and "del" make 3001.
        QCOMPARE(total, qint64(count + 1));
        QCOMPARE(counted.last(), total);
        // At least one count must lie strictly between 0 and 3001. A delete that reported only its
        // end would give just 3001 and fail here.
        QVERIFY2(std::any_of(counted.begin(), counted.end(), [&](qint64 n) { return n > 0 && n < total; }),
                 qPrintable(QString::number(counted.size())));
        QCOMPARE(runs, 2); // the folder's listing, the deletion
        QVERIFY(!folder.exists(u"del"_qs));
        QCOMPARE(folder.read(u"keep.txt"_qs), QByteArray("keep"));
    }

    // A refused item: sftp goes on with the others; curl stops there and names what stayed.
    void batchedDeleteNamesWhatStayed_data()
    {
        QTest::addColumn<Server>("server");
        QTest::newRow("ftp") << Server::ftp;
        QTest::newRow("sftp") << Server::sftpKey;
    }
    // The item that cannot be deleted stands between two that can, so the test sees both what
    // happens before a refusal and what happens after it.
    void batchedDeleteNamesWhatStayed()
    {
        QFETCH(Server, server);
        const RemoteConfig config = testsupport::serverConfig(server);
        ServerFolder folder(config);
        folder.write(u"a.txt"_qs, "a");
        folder.write(u"locked/x.txt"_qs, "x");
        folder.write(u"c.txt"_qs, "c");
        // Without write permission the server user can still enter and list "locked", but cannot
        // remove x.txt from it. The folder then stays non-empty and cannot be removed either.
        QFile::setPermissions(folder.local(u"locked"_qs), QFileDevice::ReadOwner | QFileDevice::ExeOwner |
                                                              QFileDevice::ReadOther | QFileDevice::ExeOther);
        // Restores write permission on every way out, a failed check included. Being declared
        // after folder, the guard runs before folder is destroyed.
        const auto restore = qScopeGuard([&] {
            QFile::setPermissions(folder.local(u"locked"_qs),
                                  QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        });
        const RemoteSession session(config);
        const QList<Error> errors = session.deleteItems(
            {{folder.remote(u"a.txt"_qs), false}, {folder.remote(u"locked"_qs), true}, {folder.remote(u"c.txt"_qs), false}},
            [](qint64) {}, [](qint64) {});
        QStringList texts;
        for (const Error& e : errors)
            texts.append(e.message);
        QVERIFY(!folder.exists(u"a.txt"_qs));
        QVERIFY(folder.exists(u"locked/x.txt"_qs));
        const QString refused = folder.remote(u"locked/x.txt"_qs);
        // The first error names the file that was refused, not the folder that was asked for.
        // value(0) gives an empty string for an empty list, so with no errors this check fails
        // before errors.first() is reached.
        QVERIFY2(texts.value(0).startsWith(u"„"_qs + refused + u"“"_qs), qPrintable(texts.join(u" | "_qs)));
        QVERIFY(!errors.first().detail.isEmpty());
        if (config.proto == RemoteProtocol::sftp) {
            // The folder that is not empty stays too; the item after it went.
            QCOMPARE(errors.size(), 2);
            QVERIFY2(texts.at(1).startsWith(u"„"_qs + folder.remote(u"locked"_qs) + u"“"_qs), qPrintable(texts.at(1)));
            QVERIFY(!folder.exists(u"c.txt"_qs));
        } else {
            // After x.txt, curl's run ends, and the items still standing are listed in the order
            // they were to go: first the folder, then c.txt. Comparing the whole rest of the list
            // also fixes its length.
            QCOMPARE(texts.mid(1), (QStringList{L(u"„%@“ nelze na serveru smazat.", folder.remote(u"locked"_qs)),
                                                L(u"„%@“ nelze na serveru smazat.", folder.remote(u"c.txt"_qs))}));
            QVERIFY(folder.exists(u"c.txt"_qs));
        }
    }

    void uploadIntoMissingFolders_data() { addServers(); }
    void uploadIntoMissingFolders()
    {
        QFETCH(Server, server);
        const RemoteConfig config = testsupport::serverConfig(server);
        const RemoteSession session(config);
        ServerFolder folder(config);
        QTemporaryDir local;
        QFile file(local.filePath(u"c.txt"_qs));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("c");
        file.close();
        QString message;
        QString detail;
        // Caught here and not through failureOf, which returns only the message, while this test
        // needs the detail too.
        try {
            session.upload(file.fileName(), folder.remote(u"a/b/c.txt"_qs));
        } catch (const Error& e) {
            message = e.message;
            detail = e.detail;
        }
        if (config.proto == RemoteProtocol::sftp) {
            // sftp does not make folders: its own words say why, behind ours.
            QCOMPARE(message, Error::reason(ENOENT));
            QVERIFY2(detail.contains(u"No such file or directory"_qs), qPrintable(detail));
            QVERIFY(!folder.exists(u"a"_qs));
        } else {
            // An empty message means that nothing was thrown. Over FTP the folders "a" and "a/b"
            // are made on the way to the file.
            QCOMPARE(message, QString());
            QCOMPARE(folder.read(u"a/b/c.txt"_qs), QByteArray("c"));
        }
    }

    void makeExistingFolderFails_data() { addServers(); }
    void makeExistingFolderFails()
    {
        QFETCH(Server, server);
        const RemoteConfig config = testsupport::serverConfig(server);
        ServerFolder folder(config);
        folder.makeFolder(u"there"_qs);
        // Only the fact of a failure is checked, not its wording. The temporary session lives
        // until the end of the full expression, so it outlasts the call.
        const QString message =
            failureOf([&] { RemoteSession(config).makeDirectory(folder.remote(u"there"_qs)); });
        QVERIFY(!message.isEmpty());
    }

    // The program's words for what the tools say, the tool's own text kept as the detail.
    void errorTexts_data()
    {
        // "change" names the one setting or path that errorTexts() spoils, "expected" is the
        // program's own message, and "detail" is a piece of the tool's text to look for.
        QTest::addColumn<Server>("server");
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QString>("detail");
        const QString login = L(u"Server odmítl přihlášení: zkontrolujte uživatelské jméno a heslo.");
        const QString notOpened = L(u"Položku na serveru nelze otevřít: neexistuje, nebo k ní nemáte přístup.");
        QTest::newRow("ftp wrong password")
            << Server::ftp << u"password"_qs << login << u"curl: (67) Access denied: 530"_qs;
        QTest::newRow("ftps wrong password")
            << Server::ftps << u"password"_qs << login << u"curl: (67) Access denied: 530"_qs;
        QTest::newRow("sftp wrong password")
            << Server::sftpPassword << u"password"_qs << login << u"Permission denied"_qs;
        QTest::newRow("ftp refused port")
            << Server::ftp << u"port"_qs << L(u"Se serverem se nepodařilo spojit: zkontrolujte adresu a port.")
            << u"curl: (7) Failed to connect to 127.0.0.1 port"_qs;
        QTest::newRow("sftp refused port") << Server::sftpPassword << u"port"_qs
                                           << L(u"Server odmítl spojení: zkontrolujte adresu a port.")
                                           << u"Connection refused"_qs;
        QTest::newRow("ftp missing file")
            << Server::ftp << u"missing"_qs << notOpened << u"curl: (78) The file does not exist"_qs;
        QTest::newRow("ftps missing file")
            << Server::ftps << u"missing"_qs << notOpened << u"curl: (78) The file does not exist"_qs;
        // sftp says outright that the file was not found, so the exact ENOENT reason is expected.
        // The curl rows expect the vaguer text, which leaves open whether the file is missing or
        // access is denied.
        QTest::newRow("sftp missing file")
            << Server::sftpKey << u"missing"_qs << Error::reason(ENOENT) << u"not found"_qs;
        QTest::newRow("ftps unverified certificate")
            << Server::ftps << u"certificate"_qs << L(u"Certifikát serveru není důvěryhodný.")
            << u"curl: (60) SSL certificate problem: self-signed certificate"_qs;
        // The password is right here, but the server answers a login without TLS with the same 530
        // as a wrong one, so the same message is expected.
        QTest::newRow("plain ftp to the ftps server")
            << Server::ftps << u"plain"_qs << login << u"curl: (67) Access denied: 530"_qs;
    }
    void errorTexts()
    {
        QFETCH(Server, server);
        QFETCH(QString, change);
        QFETCH(QString, expected);
        QFETCH(QString, detail);
        RemoteConfig config = testsupport::serverConfig(server);
        // Built while the settings still work: the test folder has to be made on the server before
        // one of them is spoiled below.
        ServerFolder folder(config);
        // A folder's path is enough for the rows that fail at connecting, at the certificate or at
        // login, since they never get as far as the path. Only "missing" needs one of its own.
        QString path = folder.remote();
        // Exactly one thing is changed per row. For "port" it is 9, or 10 if the FTP server itself
        // listens on 9, so the refused port is never that server's own.
        if (change == u"password")
            config.password += u"-wrong"_qs;
        else if (change == u"port")
            config.port = testsupport::ServerEnvironment::instance().port(u"FTP_PORT"_qs) == 9 ? 10 : 9;
        else if (change == u"missing")
            path = folder.remote(u"no such file"_qs);
        else if (change == u"certificate")
            config.ignoreCertificate = false;
        else if (change == u"plain")
            config.proto = RemoteProtocol::ftp;
        QTemporaryDir local;
        const QString target = local.filePath(u"x"_qs);
        // An optional keeps "nothing was thrown" apart from an Error with empty texts.
        std::optional<Error> failure;
        try {
            RemoteSession(config).download(path, target);
        } catch (const Error& e) {
            failure = e;
        }
        QVERIFY(failure);
        QCOMPARE(failure->message, expected);
        // For curl the detail must begin with the expected text. For sftp it may stand anywhere,
        // as other output can come before it. The protocol is read after the change, so the
        // "plain" row follows the stricter rule.
        QVERIFY2(failure->detail.startsWith(detail) ||
                     (config.proto == RemoteProtocol::sftp && failure->detail.contains(detail)),
                 qPrintable(failure->detail));
        // The filter includes hidden entries, so a part file with a leading dot would be found as
        // well.
        QVERIFY(QDir(local.path()).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
    }

    void anonymousLogin()
    {
        const RemoteConfig config = testsupport::serverConfig(Server::ftpAnonymous);
        const RemoteSession session(config);
        // The port is part of the expected address because the loopback server does not run on the
        // protocol's default one.
        QCOMPARE(session.displayURL(u"pub"_qs), u"ftp://127.0.0.1:%1/pub"_qs.arg(config.port));
        const QList<RemoteEntry> entries = session.list(u"pub"_qs);
        QVERIFY(std::any_of(entries.begin(), entries.end(),
                            [](const RemoteEntry& e) { return e.name == u"readme.txt"; }));
        QTemporaryDir local;
        session.download(u"pub/readme.txt"_qs, local.filePath(u"r.txt"_qs));
        QCOMPARE(readLocal(local.filePath(u"r.txt"_qs)), QByteArray("hello from the anonymous server\n"));
        // The file just downloaded serves as the source, so a missing local file cannot be the
        // reason for the refusal. QFAIL is reached only if the upload goes through.
        try {
            session.upload(local.filePath(u"r.txt"_qs), u"pub/mine.txt"_qs);
            QFAIL("an anonymous upload was taken");
        } catch (const Error& refused) {
            QCOMPARE(refused.message, Error::reason(EACCES));
            QVERIFY2(refused.detail.startsWith(u"curl: (25)"_qs), qPrintable(refused.detail));
        }
    }

    void activeMode()
    {
        RemoteConfig config = testsupport::serverConfig(Server::ftp);
        // In active mode the server opens the data connection back to the client. Listing and
        // download each need such a connection, so both are tried.
        config.activeMode = true;
        ServerFolder folder(config);
        folder.write(u"f.txt"_qs, "active");
        const RemoteSession session(config);
        QCOMPARE(session.list(folder.remote()).size(), 1);
        QTemporaryDir local;
        session.download(folder.remote(u"f.txt"_qs), local.filePath(u"f"_qs));
        QCOMPARE(readLocal(local.filePath(u"f"_qs)), QByteArray("active"));
    }

    // A download that breaks off (here: the local disk is full) leaves no truncated file
    // under the final name, and a file it was to replace stays as it was.
    void failedDownloadLeavesNoPartialFile_data() { addServers(); }
    // Downloads a 3 MB file into a 1 MB file system, first under a free name and then under a
    // taken one. Mounting needs root rights.
    void failedDownloadLeavesNoPartialFile()
    {
        QFETCH(Server, server);
        const RemoteConfig config = testsupport::serverConfig(server);
        ServerFolder folder(config);
        folder.write(u"big.bin"_qs, QByteArray(3 * 1024 * 1024, 'b'));
        QTemporaryDir mountPoint;
        QCOMPARE(
            ::mount("tandro-small", QFile::encodeName(mountPoint.path()).constData(), "tmpfs", 0, "size=1m"),
            0);
        // Declared after mountPoint, so it unmounts before the temporary folder is removed.
        // MNT_DETACH takes the mount out of the tree even if something still holds it open.
        const auto unmount =
            qScopeGuard([&] { ::umount2(QFile::encodeName(mountPoint.path()).constData(), MNT_DETACH); });
        const RemoteSession session(config);

        const QString fresh = mountPoint.filePath(u"fresh.bin"_qs);
        QVERIFY(!failureOf([&] { session.download(folder.remote(u"big.bin"_qs), fresh); }).isEmpty());
        // Checked before the second half, which also depends on it: remains of the first attempt
        // would fill the disk and leave no room for the old file.
        QVERIFY(QDir(mountPoint.path()).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));

        const QString existing = mountPoint.filePath(u"existing.bin"_qs);
        QFile old(existing);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("the old contents");
        // The old contents must be on the disk before the download starts; left in QFile's buffer,
        // they would be missing from the later comparison.
        old.close();
        QVERIFY(!failureOf([&] { session.download(folder.remote(u"big.bin"_qs), existing); }).isEmpty());
        QCOMPARE(readLocal(existing), QByteArray("the old contents"));
        QCOMPARE(QDir(mountPoint.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{u"existing.bin"_qs});
    }

    // The single-file download of Open and the preview never replaces what stands at its
    // name (one appearing while the file arrived): it fails, and both stay as they were.
    void downloadNeverReplacesATakenName_data() { addServers(); }
    // Puts a local file at the target before downloading, which stands in for one that appears
    // while the transfer is running.
    void downloadNeverReplacesATakenName()
    {
        QFETCH(Server, server);
        const RemoteConfig config = testsupport::serverConfig(server);
        ServerFolder folder(config);
        folder.write(u"f.txt"_qs, "remote");
        const RemoteSession session(config);
        QTemporaryDir local;
        const QString taken = local.filePath(u"f.txt"_qs);
        QFile old(taken);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("appeared");
        old.close();
        const QString message = failureOf([&] { session.download(folder.remote(u"f.txt"_qs), taken); });
        // The expected text is built by the same Error::fromErrno with the same path, so the test
        // holds in whatever language the messages are.
        QCOMPARE(message, Error::fromErrno(EEXIST, taken).message);
        QCOMPARE(readLocal(taken), QByteArray("appeared"));
        // Exactly one entry, hidden ones included: the data that had arrived must not stay behind
        // under a temporary name.
        QCOMPARE(QDir(local.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{u"f.txt"_qs});
        QCOMPARE(folder.read(u"f.txt"_qs), QByteArray("remote"));
    }
};

// The .moc file has to be included below because the Q_OBJECT class is defined in this source file
// and not in a header; without it the class's meta-object code would be missing when linking.
TANDRO_SERVER_TEST_MAIN(TestRemoteOperations)
#include "tst_remote_operations.moc"
