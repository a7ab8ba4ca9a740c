// SPDX-License-Identifier: GPL-3.0-or-later
// A whole server tree over few connections: an FTP tree is walked with one login per level
// of folders (counted in the log of a vsftpd of the test's own), an SFTP tree in one sftp run
// that takes a batch per level (counted as the runs start), however many folders it holds.
#include "remote/RemoteTransfer.h"
#include "remote/RemoteTreeWalk.h"
#include "support/OwnFtpServer.h"
#include "support/RemoteServers.h"
#include "support/TestMain.h"

#include <QDirIterator>
#include <QTemporaryDir>

#include <mutex>

using testsupport::OwnFtpServer;
using testsupport::Server;
using testsupport::ServerFolder;

namespace {

/// tree/dNN/fK.bin (files of 4 KiB) and tree/dNN/deeper/last.txt: three levels of folders.
void makeTree(const ServerFolder& folder, int folders, int filesEach)
{
    const QByteArray block(4096, 'x');
    for (int d = 0; d < folders; ++d) {
        const QString sub = u"tree/d%1"_qs.arg(d, 2, 10, QLatin1Char('0'));
        for (int f = 0; f < filesEach; ++f)
            folder.write(sub + u"/f%1.bin"_qs.arg(f), block);
        folder.write(sub + u"/deeper/last.txt"_qs, "last");
    }
}

int filesBelow(const QString& root)
{
    int count = 0;
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        ++count;
    }
    return count;
}

QString messages(const QList<Error>& errors)
{
    QStringList texts;
    for (const Error& e : errors)
        texts.append(e.message);
    return texts.join(u" | "_qs);
}

/// Counts the runs of each tool while it lives.
class Launches
{
public:
    Launches()
    {
        RemoteProcess::setLaunchObserver([this](const QString& executable, const QStringList& arguments) {
            std::lock_guard guard(lock);
            ++counts[executable];
            // The shared connection's login: ssh's other runs ask its configuration or close it.
            if (executable == RemoteSession::sshPath() && arguments.contains(u"-M"_qs))
                ++counts[u"login"_qs];
        });
    }
    ~Launches() { RemoteProcess::setLaunchObserver(nullptr); }
    int runs(const QString& tool)
    {
        std::lock_guard guard(lock);
        return counts.value(tool);
    }

private:
    std::mutex lock;
    QHash<QString, int> counts;
};

constexpr int levels = 3; // tree, dNN, deeper

void addTreeSizes()
{
    QTest::addColumn<int>("folders");
    QTest::addColumn<int>("filesEach");
    QTest::newRow("10 folders of 20 files") << 10 << 20;
    QTest::newRow("30 folders of 3 files") << 30 << 3;
}

} // namespace

class TestRemoteTree : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { REQUIRE_SERVERS(); }

    // Before: one login per folder (21 and 61 here). Now one per level of the walk, and the
    // download's side-by-side transfers; as many for 61 folders as for 21.
    void ftpTreeLogsInOncePerLevel_data() { addTreeSizes(); }
    void ftpTreeLogsInOncePerLevel()
    {
        QFETCH(int, folders);
        QFETCH(int, filesEach);
        QTemporaryDir state;
        OwnFtpServer server(RemoteProtocol::ftp, state.path());
        QVERIFY(server.running());
        const RemoteConfig config = server.config();
        ServerFolder folder(config);
        makeTree(folder, folders, filesEach);
        const RemoteSession session(config);

        QTemporaryDir local;
        ProgressTracker tracker;
        const QList<Error> errors = RemoteTransfer::download(
            {{folder.remote(u"tree"_qs), u"tree"_qs, true, std::nullopt, false, QString()}}, session,
            QUrl::fromLocalFile(local.path()), tracker);
        QCOMPARE(messages(errors), QString());
        QCOMPARE(filesBelow(local.filePath(u"tree"_qs)), folders * (filesEach + 1));
        QCOMPARE(tracker.snapshot().done, qint64(folders) * (filesEach * 4096 + 4));
        const int downloadLogins = server.logins();
        QVERIFY2(downloadLogins > levels && downloadLogins <= levels + RemoteTransfer::curlTransfersAtOnce,
                 qPrintable(QString::number(downloadLogins)));

        // Deleting walks the same way, then one run of commands deletes it all.
        session.deleteItem(folder.remote(u"tree"_qs), true);
        QVERIFY(!folder.exists(u"tree"_qs));
        QCOMPARE(server.logins() - downloadLogins, levels + 1);
    }

    // Downloading and deleting an SFTP tree: one sftp run for the walk (a batch per level),
    // one for the deletion, a few side by side for the files; one SSH login for all of it.
    void sftpTreeOneBatchPerLevel_data() { addTreeSizes(); }
    void sftpTreeOneBatchPerLevel()
    {
        QFETCH(int, folders);
        QFETCH(int, filesEach);
        const RemoteConfig config = testsupport::serverConfig(Server::sftpPassword);
        ServerFolder folder(config);
        makeTree(folder, folders, filesEach);
        const RemoteSession session(config);
        Launches launches;
        const QString sftp = RemoteSession::sftpPath();

        QTemporaryDir local;
        ProgressTracker tracker;
        const QList<Error> errors = RemoteTransfer::download(
            {{folder.remote(u"tree"_qs), u"tree"_qs, true, std::nullopt, false, QString()}}, session,
            QUrl::fromLocalFile(local.path()), tracker);
        QCOMPARE(messages(errors), QString());
        QCOMPARE(filesBelow(local.filePath(u"tree"_qs)), folders * (filesEach + 1));
        const int downloadRuns = launches.runs(sftp);
        QCOMPARE(downloadRuns, 1 + RemoteTransfer::sftpRunsAtOnce);

        const QList<Error> deleteErrors = session.deleteItems(
            {{folder.remote(u"tree"_qs), true}}, [](qint64) {}, [](qint64) {});
        QCOMPARE(messages(deleteErrors), QString());
        QVERIFY(!folder.exists(u"tree"_qs));
        QCOMPARE(launches.runs(sftp) - downloadRuns, 2);
        QCOMPARE(launches.runs(u"login"_qs), 1);
    }

    // The walk's checks hold per folder in a level: a folder that cannot be listed is one
    // error, its neighbours of the same run are listed all the same.
    void oneLevelListsEachFolderOnItsOwn_data()
    {
        QTest::addColumn<Server>("server");
        QTest::newRow("ftp") << Server::ftp;
        QTest::newRow("sftp") << Server::sftpKey;
    }
    void oneLevelListsEachFolderOnItsOwn()
    {
        QFETCH(Server, server);
        const RemoteConfig config = testsupport::serverConfig(server);
        ServerFolder folder(config);
        folder.write(u"a/one.txt"_qs, "1");
        folder.makeFolder(u"b"_qs);
        folder.write(u"c/three.txt"_qs, "3");
        folder.write(u"c/four.txt"_qs, "4");
        const RemoteSession session(config);
        RemoteTreeWalk walk(session);
        for (const char* name : {"a", "missing", "b", "c"})
            walk.add(folder.remote(QString::fromLatin1(name)));
        const QList<RemoteTreeWalk::Listed> level = walk.next();
        QCOMPARE(level.size(), 4);
        QStringList names[4];
        for (const RemoteTreeWalk::Listed& listed : level)
            for (const RemoteEntry& e : listed.entries)
                names[listed.folder].append(e.name);
        QCOMPARE(names[0], QStringList{u"one.txt"_qs});
        QVERIFY(level[1].error);
        QVERIFY(!level[0].error && !level[2].error && !level[3].error);
        QCOMPARE(names[2], QStringList());
        names[3].sort();
        QCOMPARE(names[3], (QStringList{u"four.txt"_qs, u"three.txt"_qs}));
        QVERIFY(walk.next().isEmpty());
    }
};

TANDRO_SERVER_TEST_MAIN(TestRemoteTree)
#include "tst_remote_tree.moc"
