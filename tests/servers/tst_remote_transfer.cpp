// SPDX-License-Identifier: GPL-3.0-or-later
// Recursive downloads and uploads against the real servers: trees, empty and unlistable
// folders, per-file errors inside a batch, progress inside a large file.
#include "core/Localization.h"
#include "remote/RemoteTransfer.h"
#include "support/RemoteServers.h"
#include "support/TestMain.h"

#include <QDateTime>
#include <QDirIterator>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtConcurrent>

#include <sys/stat.h>

using testsupport::Server;
using testsupport::ServerFolder;
// QTest carries column values as meta types, which is how a Server gets from addColumn<Server>
// into QFETCH. The macro specializes a Qt template, so it stands outside the namespaces and after
// the header that defines the enum.
Q_DECLARE_METATYPE(testsupport::Server)

namespace {

// The rows shared by the tests that run alike against the three servers. QFETCH(Server, server)
// looks the column up by the variable's name, so the string "server" and the name of that local
// variable must stay the same.
void addServers()
{
    QTest::addColumn<Server>("server");
    QTest::newRow("ftp") << Server::ftp;
    QTest::newRow("ftps") << Server::ftps;
    QTest::newRow("sftp") << Server::sftpPassword;
}

/// Every file and folder below `root`, by relative path, with the contents of files.
QMap<QString, QByteArray> tree(const QString& root)
{
    QMap<QString, QByteArray> found;
    // Hidden is needed for the dot files that the tests plant, and System makes dangling links
    // show up too. FollowSymlinks is not set, so a link to a folder would appear as a key ending
    // in a slash with nothing below it; a copied folder also shows its contents.
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString relative = QDir(root).relativeFilePath(path);
        if (it.fileInfo().isDir()) {
            // The closing slash tells an empty folder from an empty file, as both have empty
            // contents: "top/empty/" is a folder, "top/empty" would be a file. The expected maps
            // in the tests follow the same spelling.
            found.insert(relative + u'/', QByteArray());
        } else {
            QFile file(path);
            // The marker keeps a file that cannot be opened from passing for an empty one: a
            // comparison then fails with the reason in its value.
            found.insert(relative,
                         file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>"));
        }
    }
    return found;
}

// Creates the parent folders on the way, so a test can name a deep path straight away. Failure
// aborts the whole program, because a QVERIFY in here would only return from this helper and let
// the test go on without its file.
void writeLocal(const QString& path, const QByteArray& data)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        qFatal("cannot write %s", qPrintable(path));
    // The data is flushed and the file closed when `file` goes out of scope, so the caller can
    // upload it or set its time as soon as this returns.
    file.write(data);
}

// Keeps the order of the errors and drops their details. Comparing the result with an empty
// QStringList is how the tests state that a whole batch went through.
QStringList messages(const QList<Error>& errors)
{
    QStringList texts;
    for (const Error& e : errors)
        texts.append(e.message);
    return texts;
}

// A folder to download has no size to give, hence nullopt; a single file passes its byte count
// there. `name` is what the folder is called locally and may differ from the last part of `path`:
// manyFiles fetches "up" as "down".
RemoteTransfer::DownloadEntry folderEntry(const QString& path, const QString& name)
{
    return RemoteTransfer::DownloadEntry{path, name, true, std::nullopt, false, {}};
}

// One name that holds what URLs and quoted commands treat specially: spaces, letters outside
// ASCII, double quotes, # (starts a URL's fragment), % (starts an escape) and a backslash. A
// missing or doubled escaping step on the way shows as a wrong or absent key in tree().
const QString awkward = u"Příliš \"žluťoučký\" #1 50% back\\slash"_qs;

} // namespace

// QTest runs a slot once for each row that the slot of the same name with `_data` adds. Such a row
// builds its own ServerFolder, QTemporaryDir and tracker, so rows do not see each other's files.
// The usual course is to lay out files on one side, run one transfer, then check the returned
// errors, the resulting tree and the tracker's totals.
class TestRemoteTransfer : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { REQUIRE_SERVERS(); }

    void downloadTree_data() { addServers(); }
    void downloadTree()
    {
        QFETCH(Server, server);
        const RemoteConfig config = testsupport::serverConfig(server);
        const RemoteSession session(config);
        ServerFolder folder(config);
        // Both the recipe for the server's files and the result wanted locally. QMap iterates by
        // sorted key and a folder's key is a prefix of the keys inside it, so "top/" comes before
        // "top/sub/" and that before "top/sub/b.txt": parents are made first.
        const QMap<QString, QByteArray> expected{
            {u"top/a.txt"_qs, "a"},
            {u"top/.hidden"_qs, "hidden"},
            {u"top/sub/"_qs, {}},
            {u"top/sub/b.txt"_qs, "bb"},
            {u"top/sub/"_qs + awkward + u"/"_qs, {}},
            {u"top/sub/"_qs + awkward + u"/c.bin"_qs, QByteArray(70000, 'c')},
            {u"top/empty/"_qs, {}},
            {u"top/"_qs, {}},
            {u"single.txt"_qs, "single"},
        };
        for (auto it = expected.begin(); it != expected.end(); ++it)
            it.key().endsWith(u'/') ? folder.makeFolder(it.key().chopped(1))
                                    : folder.write(it.key(), it.value());

        QTemporaryDir local;
        ProgressTracker tracker;
        // Mixes a folder, whose contents the download has to find out, with a single file whose
        // size the caller supplies: 6, the length of "single".
        const QList<Error> errors =
            RemoteTransfer::download({folderEntry(folder.remote(u"top"_qs), u"top"_qs),
                                      RemoteTransfer::DownloadEntry{folder.remote(u"single.txt"_qs),
                                                                    u"single.txt"_qs, false, 6, false, {}}},
                                     session, QUrl::fromLocalFile(local.path()), tracker);
        QCOMPARE(messages(errors), QStringList());
        QCOMPARE(tree(local.path()), expected);
        const ProgressTracker::Snapshot s = tracker.snapshot();
        // The bytes of a.txt, .hidden, b.txt, c.bin and single.txt, 70015 in all. Folders add
        // nothing, so the empty one leaves the total alone.
        QCOMPARE(s.total, qint64(1 + 6 + 2 + 70000 + 6));
        QCOMPARE(s.done, s.total);
        // Once the batch is over no file may be left named as the one being written, or a progress
        // display would go on showing it.
        QVERIFY(!s.currentFile);
    }

    // One failed file inside a batch is one error; the files around it still arrive, and it
    // leaves nothing behind locally.
    void downloadErrorsPerFile_data() { addServers(); }
    void downloadErrorsPerFile()
    {
        QFETCH(Server, server);
        const RemoteConfig config = testsupport::serverConfig(server);
        ServerFolder folder(config);
        // The digits in the names fix the sorted order, which the checks on errors[0] (the second
        // file) and errors[1] (the link) rely on. A good file stands on either side of the
        // unreadable one, so stopping at the first failure would lose "3 third.txt".
        folder.write(u"d/1 first.txt"_qs, "first");
        folder.write(u"d/2 second.txt"_qs, "second");
        folder.write(u"d/3 third.txt"_qs, "third");
        folder.makeFolder(u"d/other"_qs);
        folder.link(u"d/4 link-to-other"_qs, u"other"_qs);
        // With no permission bits the file cannot be opened, but it is still listed, since listing
        // needs rights on the folder only. The failure thus comes during the transfer and not
        // while the tree is walked.
        QFile::setPermissions(folder.local(u"d/2 second.txt"_qs), {});

        QTemporaryDir local;
        ProgressTracker tracker;
        const QList<Error> errors =
            RemoteTransfer::download({folderEntry(folder.remote(u"d"_qs), u"d"_qs)}, RemoteSession(config),
                                     QUrl::fromLocalFile(local.path()), tracker);
        // The link to a folder is fetched as a file, which the tools refuse.
        QCOMPARE(errors.size(), 2);
        // In our words, naming the file, with what the tool said behind them.
        const bool sftp = config.proto == RemoteProtocol::sftp;
        // Over sftp the refusal can be told apart and gets the system's text for EACCES. Over FTP
        // the wording has to cover both a missing item and one without access, because curl's code
        // 78 does not separate the two.
        QCOMPARE(errors[0].message,
                 L(u"„%@“: %@", folder.remote(u"d/2 second.txt"_qs),
                   sftp ? Error::reason(EACCES)
                        : L(u"Položku na serveru nelze otevřít: neexistuje, nebo k ní nemáte přístup.")));
        QVERIFY2(errors[0].detail.contains(sftp ? u"Permission denied"_qs : u"curl: (78)"_qs),
                 qPrintable(errors[0].detail));
        QVERIFY2(errors[1].message.contains(sftp ? u"not a regular file"_qs : u"4 link-to-other"_qs),
                 qPrintable(errors[1].message));
        // Neither "2 second.txt" nor "4 link-to-other" may appear, not even as an empty file,
        // while the empty folder "other" still arrives.
        const QMap<QString, QByteArray> expected{{u"d/"_qs, {}},
                                                 {u"d/other/"_qs, {}},
                                                 {u"d/1 first.txt"_qs, "first"},
                                                 {u"d/3 third.txt"_qs, "third"}};
        QCOMPARE(tree(local.path()), expected);
        // Done has to reach the total although two entries failed; otherwise the progress would
        // stop short of its end after a batch with errors.
        QCOMPARE(tracker.snapshot().done, tracker.snapshot().total);
    }

    void unlistableFolder_data() { addServers(); }
    void unlistableFolder()
    {
        QFETCH(Server, server);
        const RemoteConfig config = testsupport::serverConfig(server);
        ServerFolder folder(config);
        folder.write(u"top/locked/secret.txt"_qs, "s");
        folder.write(u"top/open.txt"_qs, "open");
        // Comes after the writes, as nothing could be put into the folder once it is locked.
        QFile::setPermissions(folder.local(u"top/locked"_qs), {});
        // Declared after `folder`, so it is destroyed first: the folder can be entered again by
        // the time ServerFolder cleans up. Being a guard, it also runs when a failed QCOMPARE
        // returns early.
        const auto restore = qScopeGuard([&] {
            QFile::setPermissions(folder.local(u"top/locked"_qs),
                                  QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        });

        QTemporaryDir local;
        ProgressTracker tracker;
        const QList<Error> errors =
            RemoteTransfer::download({folderEntry(folder.remote(u"top"_qs), u"top"_qs)},
                                     RemoteSession(config), QUrl::fromLocalFile(local.path()), tracker);
        // The locked folder is still created locally, but empty, and its neighbour open.txt
        // arrives: a failed listing costs only what lies below that folder.
        const QMap<QString, QByteArray> expected{
            {u"top/"_qs, {}}, {u"top/locked/"_qs, {}}, {u"top/open.txt"_qs, "open"}};
        QCOMPARE(tree(local.path()), expected);
        QCOMPARE(errors.size(), 1);
        // A folder that cannot be listed gives the bare reason as its message, without the path in
        // quotes that downloadErrorsPerFile expects for a file. For FTP curl reports code 9,
        // access to the folder denied, in place of the 78 for a file.
        if (config.proto == RemoteProtocol::sftp) {
            QCOMPARE(errors[0].message, Error::reason(EACCES));
            QVERIFY2(errors[0].detail.contains(u"Permission denied"_qs), qPrintable(errors[0].detail));
        } else {
            QCOMPARE(errors[0].message,
                     L(u"Položku na serveru nelze otevřít: neexistuje, nebo k ní nemáte přístup."));
            QVERIFY2(errors[0].detail.startsWith(u"curl: (9)"_qs), qPrintable(errors[0].detail));
        }
    }

    void progressGrowsInsideALargeDownload_data() { addServers(); }
    void progressGrowsInsideALargeDownload()
    {
        QFETCH(Server, server);
        const RemoteConfig config = testsupport::serverConfig(server);
        ServerFolder folder(config);
        const qint64 size = 256ll * 1024 * 1024;
        folder.write(u"big.bin"_qs, QByteArray());
        // Extends the empty file to 256 MiB (268435456 bytes) on disk, without building the
        // contents in memory.
        QVERIFY(QFile::resize(folder.local(u"big.bin"_qs), size));
        const RemoteSession session(config);
        session.list(folder.remote()); // log in before the clock matters

        QTemporaryDir local;
        ProgressTracker tracker;
        // The job borrows the session, the tracker and the folders by reference. Nothing between
        // here and the end of the loop may leave the test, so no QVERIFY or QCOMPARE belongs in
        // the loop: returning early would destroy them under the running thread.
        QFuture<QList<Error>> job = QtConcurrent::run([&] {
            return RemoteTransfer::download(
                {RemoteTransfer::DownloadEntry{folder.remote(u"big.bin"_qs), u"big.bin"_qs, false, size,
                                               false, {}}},
                session, QUrl::fromLocalFile(local.path()), tracker);
        });
        // What the progress display reads: the file being written, growing on disk.
        QList<qint64> seen;
        while (!job.isFinished()) {
            // A snapshot is taken once per turn, so the test of currentFile and its use concern
            // the same value even while the job's thread moves on.
            const ProgressTracker::Snapshot s = tracker.snapshot();
            if (s.currentFile) {
                const qint64 onDisk = QFileInfo(*s.currentFile).size();
                // Keeps only sizes strictly inside the file and larger than the last one kept.
                // Readings of 0, 40, 40, 90 and 256 MiB leave 40 and 90.
                if (onDisk > 0 && onDisk < size && (seen.isEmpty() || onDisk > seen.last()))
                    seen.append(onDisk);
            }
            QThread::msleep(2);
        }
        QCOMPARE(messages(job.result()), QStringList());
        // One size in between would only show that the file was there unfinished; two different
        // ones show that it grew.
        QVERIFY2(seen.size() >= 2, qPrintable(u"sizes seen mid-file: %1"_qs.arg(seen.size())));
        QCOMPARE(QFileInfo(local.filePath(u"big.bin"_qs)).size(), size);
        QCOMPARE(tracker.snapshot().done, size);
    }

    void uploadTree_data() { addServers(); }
    void uploadTree()
    {
        QFETCH(Server, server);
        const RemoteConfig config = testsupport::serverConfig(server);
        ServerFolder folder(config);
        QTemporaryDir local;
        writeLocal(local.filePath(u"A/B/c.txt"_qs), "c");
        writeLocal(local.filePath(u"A/.hidden"_qs), "h");
        writeLocal(local.filePath(u"A/"_qs + awkward + u"/d.bin"_qs), QByteArray(50000, 'd'));
        QDir().mkpath(local.filePath(u"A/empty"_qs));
        writeLocal(local.filePath(u"loose.txt"_qs), "loose");
        // A link to a folder is sent as the folder it points at.
        QVERIFY(QFile::link(local.filePath(u"A/B"_qs), local.filePath(u"linked"_qs)));

        ProgressTracker tracker;
        // Each pair is a local item and the name it gets below the target folder, so loose.txt
        // arrives as "renamed loose.txt".
        const QList<Error> errors = RemoteTransfer::upload(
            {{QUrl::fromLocalFile(local.filePath(u"A"_qs)), u"A"_qs},
             {QUrl::fromLocalFile(local.filePath(u"loose.txt"_qs)), u"renamed loose.txt"_qs},
             {QUrl::fromLocalFile(local.filePath(u"linked"_qs)), u"linked"_qs}},
            RemoteSession(config), folder.remote(), tracker);
        QCOMPARE(messages(errors), QStringList());
        const QMap<QString, QByteArray> expected{
            {u"A/"_qs, {}},
            {u"A/B/"_qs, {}},
            {u"A/B/c.txt"_qs, "c"},
            {u"A/.hidden"_qs, "h"},
            {u"A/"_qs + awkward + u"/"_qs, {}},
            {u"A/"_qs + awkward + u"/d.bin"_qs, QByteArray(50000, 'd')},
            {u"A/empty/"_qs, {}},
            {u"renamed loose.txt"_qs, "loose"},
            {u"linked/"_qs, {}},
            {u"linked/c.txt"_qs, "c"},
        };
        QCOMPARE(tree(folder.local()), expected);
        // c.txt, .hidden, d.bin, loose.txt and then c.txt once more by way of the link: 50008
        // bytes. A folder reached through a link counts again, as it is sent again.
        QCOMPARE(tracker.snapshot().total, qint64(1 + 1 + 50000 + 5 + 1));
        QCOMPARE(tracker.snapshot().done, tracker.snapshot().total);
    }

    void uploadIntoTheLoginFolder_data() { addServers(); }
    void uploadIntoTheLoginFolder()
    {
        QFETCH(Server, server);
        const RemoteConfig config = testsupport::serverConfig(server);
        ServerFolder folder(config); // removes what lands in its name
        QTemporaryDir local;
        writeLocal(local.filePath(u"src/inner.txt"_qs), "inner");
        ProgressTracker tracker;
        // The folder's own remote path is given as the name for "src", with a null string as the
        // target. The contents of "src" therefore land directly in the test's folder, and
        // src/inner.txt is read back as inner.txt.
        const QList<Error> errors =
            RemoteTransfer::upload({{QUrl::fromLocalFile(local.filePath(u"src"_qs)), folder.remote()}},
                                   RemoteSession(config), QString(), tracker);
        QCOMPARE(messages(errors), QStringList());
        QCOMPARE(folder.read(u"inner.txt"_qs), QByteArray("inner"));
    }

    void uploadErrorsPerFile_data() { addServers(); }
    void uploadErrorsPerFile()
    {
        QFETCH(Server, server);
        const RemoteConfig config = testsupport::serverConfig(server);
        ServerFolder folder(config);
        QTemporaryDir local;
        writeLocal(local.filePath(u"S/1.txt"_qs), "one");
        // The target does not exist, which does not stop the link from being created.
        QVERIFY(QFile::link(local.filePath(u"S/nowhere"_qs), local.filePath(u"S/2 dangling"_qs)));
        writeLocal(local.filePath(u"S/3.txt"_qs), "three");
        // Back up the tree: followed forever unless caught.
        QVERIFY(QFile::link(local.filePath(u"S"_qs), local.filePath(u"S/loop"_qs)));
        ProgressTracker tracker;
        const QList<Error> errors =
            RemoteTransfer::upload({{QUrl::fromLocalFile(local.filePath(u"S"_qs)), u"S"_qs}},
                                   RemoteSession(config), folder.remote(), tracker);
        const QStringList texts = messages(errors);
        // One error for each bad link and none for the good files. The texts are searched by name,
        // so the order of the two errors is left open, and a loop reported once per round would
        // fail the count.
        QCOMPARE(errors.size(), 2);
        QVERIFY2(texts.filter(u"loop"_qs).size() == 1, qPrintable(texts.join(u" | "_qs)));
        QVERIFY2(texts.filter(u"2 dangling"_qs).size() == 1, qPrintable(texts.join(u" | "_qs)));
        QCOMPARE(folder.read(u"S/1.txt"_qs), QByteArray("one"));
        QCOMPARE(folder.read(u"S/3.txt"_qs), QByteArray("three"));
        // An empty file under the dangling link's name is tolerated on the server; one with
        // contents is not.
        QVERIFY(!folder.exists(u"S/2 dangling"_qs) ||
                QFileInfo(folder.local(u"S/2 dangling"_qs)).size() == 0);
    }

    // A server file the plan did not know of (a listing without dot files, another client's
    // file since) that refuses the upload stays as it was: nothing of the upload was written
    // there, so nothing there is the upload's to remove; nor is it taken for the upload when
    // it has the upload's size (a move would then delete the original).
    void refusedUploadKeepsTheServerFile_data()
    {
        QTest::addColumn<Server>("server");
        QTest::addColumn<QByteArray>("sent");
        // The server's text, "the server's", is 12 bytes long. "uploaded" has 8 and "uploaded now"
        // has 12, so the second row of each pair is the one where comparing sizes alone would take
        // the old file for the new.
        const QList<std::pair<const char*, Server>> servers{
            {"ftp", Server::ftp}, {"ftps", Server::ftps}, {"sftp", Server::sftpPassword}};
        for (const auto& [name, server] : servers) {
            QTest::addRow("%s, another size", name) << server << QByteArray("uploaded");
            QTest::addRow("%s, the same size", name) << server << QByteArray("uploaded now");
        }
    }
    void refusedUploadKeepsTheServerFile()
    {
        QFETCH(Server, server);
        QFETCH(QByteArray, sent);
        const RemoteConfig config = testsupport::serverConfig(server);
        ServerFolder folder(config);
        folder.write(u".kept"_qs, "the server's");
        // Read-only for everyone, so writing to the file is refused, but its folder stays writable
        // and removing the file would succeed. The read at the end therefore catches a cleanup
        // that deletes what it did not write.
        QVERIFY(::chmod(QFile::encodeName(folder.local(u".kept"_qs)).constData(), 0444) == 0);
        QTemporaryDir local;
        writeLocal(local.filePath(u".kept"_qs), sent);
        ProgressTracker tracker;
        const QList<Error> errors =
            RemoteTransfer::upload({{QUrl::fromLocalFile(local.filePath(u".kept"_qs)), u".kept"_qs}},
                                   RemoteSession(config), folder.remote(), tracker);
        QCOMPARE(errors.size(), 1);
        QCOMPARE(folder.read(u".kept"_qs), QByteArray("the server's"));
    }

    // A file keeps its modification time both ways where the protocol can carry it: sftp
    // always, FTP downloads through MDTM; an FTP server without MFMT (vsftpd) leaves uploads
    // with the time of their arrival, and nothing is reported about that.
    void modificationTimesAreKept_data()
    {
        QTest::addColumn<Server>("server");
        QTest::addColumn<bool>("upload");
        // Chooses the check at the end: the exact original time, or merely a recent one.
        QTest::addColumn<bool>("kept");
        QTest::newRow("ftp download") << Server::ftp << false << true;
        QTest::newRow("ftps download") << Server::ftps << false << true;
        QTest::newRow("sftp download") << Server::sftpPassword << false << true;
        QTest::newRow("ftp upload, no MFMT") << Server::ftp << true << false;
        QTest::newRow("sftp upload") << Server::sftpPassword << true << true;
    }
    void modificationTimesAreKept()
    {
        QFETCH(Server, server);
        QFETCH(bool, upload);
        QFETCH(bool, kept);
        const RemoteConfig config = testsupport::serverConfig(server);
        const RemoteSession session(config);
        ServerFolder folder(config);
        QTemporaryDir local;
        // A whole second in UTC, so that protocols which carry times in seconds can return exactly
        // this value.
        const QDateTime then = QDateTime::fromSecsSinceEpoch(1583298367, Qt::UTC); // 2020-03-04 05:06:07
        // Has to run after the file is written, as writing sets a new time. ReadWrite opens
        // without truncating, so the four bytes of "time" stay.
        const auto setTime = [&](const QString& path) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadWrite));
            QVERIFY(file.setFileTime(then, QFileDevice::FileModificationTime));
        };
        ProgressTracker tracker;
        QString arrived;
        if (upload) {
            writeLocal(local.filePath(u"d/t.txt"_qs), "time");
            setTime(local.filePath(u"d/t.txt"_qs));
            QCOMPARE(messages(RemoteTransfer::upload({{QUrl::fromLocalFile(local.filePath(u"d"_qs)), u"d"_qs}},
                                                     session, folder.remote(), tracker)),
                     QStringList());
            arrived = folder.local(u"d/t.txt"_qs);
        } else {
            folder.write(u"d/t.txt"_qs, "time");
            setTime(folder.local(u"d/t.txt"_qs));
            QCOMPARE(messages(RemoteTransfer::download({folderEntry(folder.remote(u"d"_qs), u"d"_qs)}, session,
                                                       QUrl::fromLocalFile(local.path()), tracker)),
                     QStringList());
            arrived = local.filePath(u"d/t.txt"_qs);
        }
        const QDateTime time = QFileInfo(arrived).lastModified();
        QCOMPARE(QFileInfo(arrived).size(), 4);
        // A time that was not carried over must be that of the arrival, here less than ten minutes
        // ago. The original lies years back, so it could not slip through this branch.
        if (kept)
            QCOMPARE(time.toUTC(), then);
        else
            QVERIFY(time.secsTo(QDateTime::currentDateTimeUtc()) < 600);
    }

    // Where FEAT offers MFMT (the crafted server), an upload sets each file's time with it.
    void ftpUploadSetsTheTimeWhereTheServerOffersIt()
    {
        const testsupport::ServerEnvironment& env = testsupport::ServerEnvironment::instance();
        RemoteConfig config;
        config.host = u"127.0.0.1"_qs;
        config.port = env.port(u"HOSTILE_FTP_PORT"_qs);
        config.user = u"someone"_qs;
        config.password = u"x"_qs;
        QTemporaryDir local;
        // The log is read as a whole and may hold commands of other uploads, so a random name ties
        // the line looked for to this one. The number is padded to eight hex digits: 47 gives
        // stamped-0000002f.txt.
        const QString name = u"stamped-%1.txt"_qs.arg(QRandomGenerator::global()->generate(), 8, 16, QChar(u'0'));
        writeLocal(local.filePath(name), "time");
        QFile file(local.filePath(name));
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.setFileTime(QDateTime::fromSecsSinceEpoch(1583298367, Qt::UTC),
                                 QFileDevice::FileModificationTime));
        file.close();
        ProgressTracker tracker;
        QCOMPARE(messages(RemoteTransfer::upload({{QUrl::fromLocalFile(local.filePath(name)), name}},
                                                 RemoteSession(config), u"in"_qs, tracker)),
                 QStringList());
        QFile log(env.value(u"HOSTILE_FTP_LOG"_qs));
        QVERIFY(log.open(QIODevice::ReadOnly));
        const QList<QByteArray> commands = log.readAll().split('\n');
        // MFMT takes the time as year to second in UTC, so 1583298367 becomes 20200304050607.
        // contains() compares whole lines, hence the command, the time and the path below "in"
        // must all match exactly.
        QVERIFY(commands.contains("MFMT 20200304050607 in/" + name.toUtf8()));
    }

    // More files than one tool run takes: every chunk arrives, in both directions.
    void manyFiles_data() { addServers(); }
    void manyFiles()
    {
        QFETCH(Server, server);
        const RemoteConfig config = testsupport::serverConfig(server);
        const RemoteSession session(config);
        ServerFolder folder(config);
        QTemporaryDir local;
        // Two full runs and a partly filled one: if a run took 100 files, 207 would go as 100, 100
        // and 7. Taking the limit from filesPerRun keeps this true when the limit changes.
        const int count = 2 * RemoteTransfer::filesPerRun(config.proto) + 7;
        // Each file holds its own number, so f12.txt contains "12" and contents that end up under
        // another name are noticed.
        for (int i = 0; i < count; ++i)
            writeLocal(local.filePath(u"up/f%1.txt"_qs.arg(i)), QByteArray::number(i));
        ProgressTracker up;
        QCOMPARE(messages(RemoteTransfer::upload({{QUrl::fromLocalFile(local.filePath(u"up"_qs)), u"up"_qs}},
                                                 session, folder.remote(), up)),
                 QStringList());
        ProgressTracker down;
        // Fetches what the upload just left on the server, under a new local name, so that both
        // trees stand side by side for the comparison.
        QCOMPARE(messages(RemoteTransfer::download({folderEntry(folder.remote(u"up"_qs), u"down"_qs)},
                                                   session, QUrl::fromLocalFile(local.path()), down)),
                 QStringList());
        QCOMPARE(tree(local.filePath(u"down"_qs)), tree(local.filePath(u"up"_qs)));
        // Guards against two trees that agree only because both are incomplete. The root itself is
        // not among the keys and there are no subfolders, so the number of keys is the number of
        // files.
        QCOMPARE(tree(local.filePath(u"down"_qs)).size(), count);
        QCOMPARE(down.snapshot().done, up.snapshot().done);
    }
};

TANDRO_SERVER_TEST_MAIN(TestRemoteTransfer)
#include "tst_remote_transfer.moc"
