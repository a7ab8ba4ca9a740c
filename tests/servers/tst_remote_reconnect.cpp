// SPDX-License-Identifier: GPL-3.0-or-later
// A connection lost between or during operations: the next operation logs in again once
// with the session's credentials, and only a second failure reaches the user. An operation
// the server may have carried out before its connection went is never run twice.
#include "core/Localization.h"
#include "connect/RemoteConnectDialog.h"
#include "remote/RemoteTransfer.h"
#include "support/ModalScript.h"
#include "support/PanelTestSupport.h"
#include "support/RemoteServers.h"
#include "support/ScriptedPrompt.h"
#include "support/TestMain.h"
#include "support/TestSshd.h"
#include "support/ToolLaunches.h"

#include <QRandomGenerator>
#include <QScopeGuard>

#include <atomic>
#include <thread>

using namespace paneltest;
using testsupport::Server;
using testsupport::ServerFolder;
using testsupport::TestSshd;

namespace {

void trustSecondServer(int port)
{
    QFile known(QDir::homePath() + u"/.ssh/known_hosts"_qs);
    if (known.open(QIODevice::Append))
        known.write(testsupport::testServerRecord(port));
}

enum class Operation
{
    list,
    download,
    upload,
    batchDownload,
    rename,
    makeFolder,
    remove
};

/// A user of the hostile server that loses its connection at `verb` in its first `times`
/// sessions; its own name each run, as the server counts by name.
QString droppingUser(const char* verb, int times)
{
    return u"drop-%1-%2-%3"_qs.arg(QLatin1StringView(verb))
        .arg(times)
        .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
}

int loginsOf(const QString& user)
{
    QFile log(testsupport::ServerEnvironment::instance().value(u"HOSTILE_FTP_LOG"_qs));
    if (!log.open(QIODevice::ReadOnly))
        return -1;
    return int(log.readAll().count(("USER " + user + '\n').toUtf8()));
}

} // namespace

Q_DECLARE_METATYPE(Operation)

class TestRemoteReconnect : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> tmp;
    std::unique_ptr<FilePanelView> panel;
    QByteArray knownHosts;

private Q_SLOTS:
    void initTestCase()
    {
        REQUIRE_SERVERS();
        QFile known(QDir::homePath() + u"/.ssh/known_hosts"_qs);
        QVERIFY(known.open(QIODevice::ReadOnly));
        knownHosts = known.readAll();
    }

    void init()
    {
        tmp = std::make_unique<QTemporaryDir>();
        panel = std::make_unique<FilePanelView>(u"panelA"_qs);
        QVERIFY(load(*panel, tmp->path()));
    }

    void cleanup()
    {
        panel.reset();
        QFile known(QDir::homePath() + u"/.ssh/known_hosts"_qs);
        QVERIFY(known.open(QIODevice::WriteOnly | QIODevice::Truncate));
        known.write(knownHosts);
    }

    // The server restarts between two operations: its connections are gone, the shared one
    // too. The next operation logs in again with what the session has and goes on in the
    // same folder, without a word; a server that stays down gives one error, after one
    // attempt to reconnect.
    void serverRestartedBetweenOperations()
    {
        TestSshd server;
        QVERIFY(server.start());
        trustSecondServer(server.port());
        RemoteConfig config = testsupport::serverConfig(Server::sftpPassword);
        ServerFolder folder(config);
        folder.write(u"sub/one.txt"_qs, "1");
        config.port = server.port();

        ScriptedPrompt prompt;
        panel->loadRemote(folder.remote(), QSet<QString>(), std::make_shared<RemoteSession>(config));
        QVERIFY(listed(*panel, 60000));
        QVERIFY(panel->isRemote());
        QVERIFY(panel->remote()->hasSharedConnection());
        select(*panel, {u"sub"_qs});

        server.stop();
        QVERIFY(server.start());
        testsupport::ToolLaunches launches;
        folder.write(u"two.txt"_qs, "2");
        panel->refresh();
        QVERIFY(listed(*panel, 60000));
        QVERIFY2(prompt.alerts.isEmpty(), qPrintable(prompt.alerts.value(0).title));
        QVERIFY(prompt.questions.isEmpty());
        QCOMPARE(panel->remotePath(), folder.remote());
        QCOMPARE(itemNames(*panel), (QStringList{u"sub"_qs, u"two.txt"_qs}));
        QCOMPARE(selectedNames(*panel), QStringList{u"sub"_qs});
        QVERIFY(panel->remote()->hasSharedConnection());
        // A new shared connection, then the listing (and, when the old connection had not
        // noticed its end yet, the listing that found it lost).
        const qsizetype logins = launches.logins().size();
        QVERIFY2(logins == 2 || logins == 3, qPrintable(QString::number(logins)));

        server.stop();
        launches.clear();
        panel->refresh();
        QVERIFY(listed(*panel, 60000));
        QCOMPARE(prompt.alerts.size(), 1);
        // In our words; ssh's own behind Show Details, without sftp's "Connection closed".
        QCOMPARE(prompt.alerts.first().title, L(u"Server odmítl spojení: zkontrolujte adresu a port."));
        QVERIFY2(prompt.alerts.first().details.contains(u"Connection refused"_qs),
                 qPrintable(prompt.alerts.first().details));
        QVERIFY(!prompt.alerts.first().details.contains(u"Connection closed"_qs));
        QCOMPARE(launches.logins().size(), 1);
        QVERIFY(panel->isRemote());
        QCOMPARE(panel->remotePath(), folder.remote());
        QCOMPARE(itemNames(*panel), (QStringList{u"sub"_qs, u"two.txt"_qs}));
        QVERIFY(prompt.questions.isEmpty());
    }

    // A connection lost without a word (the network changed, the machine slept): the shared
    // connection still runs but reaches nobody. It gives up on its keep-alives, the run that
    // waited on it logs in again by itself, and the next operation opens a new shared one.
    void connectionLostSilentlyIsReplaced()
    {
        TestSshd server;
        QVERIFY(server.start());
        trustSecondServer(server.port());
        RemoteConfig config = testsupport::serverConfig(Server::sftpKey);
        ServerFolder folder(config);
        folder.write(u"f.txt"_qs, "f");
        config.port = server.port();
        const RemoteSession session(config);
        QCOMPARE(session.list(folder.remote()).size(), 1);
        QVERIFY(session.hasSharedConnection());

        const QList<pid_t> frozen = server.connections();
        QVERIFY(!frozen.isEmpty());
        for (pid_t p : frozen)
            ::kill(p, SIGSTOP);
        const auto thaw = qScopeGuard([&] {
            for (pid_t p : frozen)
                ::kill(p, SIGKILL);
        });
        testsupport::ToolLaunches launches;
        folder.write(u"g.txt"_qs, "g");
        QCOMPARE(session.list(folder.remote()).size(), 2);
        folder.write(u"h.txt"_qs, "h");
        QCOMPARE(session.list(folder.remote()).size(), 3);
        QVERIFY(session.hasSharedConnection());
        qsizetype masters = 0;
        for (const QStringList& run : launches.logins())
            masters += run.first() == u"ssh";
        QCOMPARE(masters, 1);
    }

    // The connection lost in the middle of a download: the download runs again on a new
    // connection and the whole file arrives; the user sees nothing.
    void connectionLostDuringADownload()
    {
        TestSshd server;
        QVERIFY(server.start());
        trustSecondServer(server.port());
        RemoteConfig config = testsupport::serverConfig(Server::sftpPassword);
        ServerFolder folder(config);
        QByteArray data(64 << 20, Qt::Uninitialized);
        for (qsizetype i = 0; i < data.size(); i += 4096)
            data[i] = char(i / 4096);
        folder.write(u"big.bin"_qs, data);
        config.port = server.port();
        const RemoteSession session(config);
        QCOMPARE(session.list(folder.remote()).size(), 1);

        const QString target = tmp->filePath(u"big.bin"_qs);
        std::optional<Error> failure;
        std::atomic<bool> done = false;
        std::thread download([&] {
            try {
                session.download(folder.remote(u"big.bin"_qs), target);
            } catch (const Error& e) {
                failure = e;
            }
            done = true;
        });
        // Cut once part of the file has arrived.
        const bool arriving = QTest::qWaitFor(
            [&] {
                for (const QFileInfo& f : QDir(tmp->path()).entryInfoList(QDir::Files | QDir::Hidden))
                    if (f.fileName().startsWith(u".tandro-part-") && f.size() > (1 << 20))
                        return true;
                return done.load();
            },
            30000);
        const bool cutMidway = arriving && !done;
        server.cutConnections();
        download.join();
        QVERIFY(cutMidway);
        QVERIFY2(!failure, failure ? qPrintable(failure->message) : "");
        QFile got(target);
        QVERIFY(got.open(QIODevice::ReadOnly));
        QVERIFY(got.readAll() == data);
    }

    // FTP logs in for every run: a run that lost its connection runs once more when that
    // gives the same result, or when nothing reached the server; a wrong password, a missing
    // file or a refused command is no lost connection.
    void ftpRunsThatLostTheirConnection_data()
    {
        QTest::addColumn<QString>("server"); ///< "hostile", "vsftpd" or "down"
        QTest::addColumn<QString>("user");   ///< for the hostile server
        QTest::addColumn<Operation>("operation");
        QTest::addColumn<int>("runs");
        QTest::addColumn<bool>("succeeds");
        QTest::addColumn<QString>("said"); ///< part of the error
        QTest::newRow("listing, dropped once")
            << u"hostile"_qs << droppingUser("LIST", 1) << Operation::list << 2 << true << QString();
        QTest::newRow("listing, dropped each time")
            << u"hostile"_qs << droppingUser("LIST", 9) << Operation::list << 2 << false << u"(56)"_qs;
        QTest::newRow("download, dropped once")
            << u"hostile"_qs << droppingUser("RETR", 1) << Operation::download << 2 << true << QString();
        QTest::newRow("batched download, dropped once")
            << u"hostile"_qs << droppingUser("RETR", 1) << Operation::batchDownload << 2 << true << QString();
        QTest::newRow("upload, dropped once")
            << u"hostile"_qs << droppingUser("STOR", 1) << Operation::upload << 2 << true << QString();
        // The server renamed, made or deleted before it went: never a second time.
        QTest::newRow("rename, dropped after it was done")
            << u"hostile"_qs << droppingUser("RNTO", 1) << Operation::rename << 1 << false << u"(56)"_qs;
        QTest::newRow("new folder, dropped after it was made")
            << u"hostile"_qs << droppingUser("MKD", 1) << Operation::makeFolder << 1 << false << u"(56)"_qs;
        QTest::newRow("delete, dropped after it was done")
            << u"hostile"_qs << droppingUser("DELE", 1) << Operation::remove << 1 << false << u"(56)"_qs;
        QTest::newRow("wrong password")
            << u"vsftpd"_qs << QString() << Operation::list << 1 << false << u"530"_qs;
        QTest::newRow("missing file")
            << u"vsftpd"_qs << QString() << Operation::download << 1 << false << u"(78)"_qs;
        QTest::newRow("refused command")
            << u"vsftpd"_qs << QString() << Operation::makeFolder << 1 << false << u"550"_qs;
        // Nothing reached a server that was not there: even a rename tries once more.
        QTest::newRow("server down, listing")
            << u"down"_qs << QString() << Operation::list << 2 << false << u"(7)"_qs;
        QTest::newRow("server down, rename")
            << u"down"_qs << QString() << Operation::rename << 2 << false << u"(7)"_qs;
    }
    void ftpRunsThatLostTheirConnection()
    {
        QFETCH(QString, server);
        QFETCH(QString, user);
        QFETCH(Operation, operation);
        QFETCH(int, runs);
        QFETCH(bool, succeeds);
        QFETCH(QString, said);
        RemoteConfig config = testsupport::serverConfig(Server::ftp);
        std::unique_ptr<ServerFolder> folder;
        QString base;
        if (server == u"hostile") {
            config.port = testsupport::ServerEnvironment::instance().port(u"HOSTILE_FTP_PORT"_qs);
            config.user = user;
        } else if (server == u"vsftpd") {
            folder = std::make_unique<ServerFolder>(config);
            folder->makeFolder(u"existing"_qs);
            base = folder->remote();
            if (operation == Operation::list)
                config.password = u"wrong"_qs;
        } else {
            config.port = 1; // nothing listens there
        }
        const QString child = base.isEmpty() ? QString() : base + u'/';
        const QString local = tmp->filePath(u"local.txt"_qs);
        QFile source(local);
        QVERIFY(source.open(QIODevice::WriteOnly));
        source.write("sent");
        source.close();

        const RemoteSession session(config);
        testsupport::ToolLaunches launches;
        std::optional<Error> failure;
        try {
            switch (operation) {
            case Operation::list:
                session.list(base);
                break;
            case Operation::download:
                session.download(child + (server == u"vsftpd" ? u"missing.txt"_qs : u"ok.txt"_qs),
                                 tmp->filePath(u"got.txt"_qs));
                break;
            case Operation::batchDownload: {
                ProgressTracker tracker;
                const QList<Error> errors = RemoteTransfer::download(
                    {{u"ok.txt"_qs, u"got.txt"_qs, false, 3, false, u"-rw-r--r--"_qs}}, session,
                    QUrl::fromLocalFile(tmp->path()), tracker);
                if (!errors.isEmpty())
                    failure = errors.first();
                break;
            }
            case Operation::upload:
                session.upload(local, child + u"up.txt"_qs);
                break;
            case Operation::rename:
                session.rename(child + u"a.txt"_qs, child + u"b.txt"_qs);
                break;
            case Operation::makeFolder:
                session.makeDirectory(child + u"existing"_qs);
                break;
            case Operation::remove:
                session.deleteItem(child + u"ok.txt"_qs, false);
                break;
            }
        } catch (const Error& e) {
            failure = e;
        }
        QCOMPARE(launches.logins().size(), runs);
        if (server == u"hostile")
            QCOMPARE(loginsOf(user), runs);
        QVERIFY2(failure.has_value() != succeeds, failure ? qPrintable(failure->message) : "no error");
        if (failure) {
            // What the tool said: behind our words where there are any, else the message.
            const QString toolText = failure->detail.isEmpty() ? failure->message : failure->detail;
            QVERIFY2(toolText.contains(said), qPrintable(failure->message + u" / "_qs + failure->detail));
        }
        if (succeeds && (operation == Operation::download || operation == Operation::batchDownload)) {
            QFile got(tmp->filePath(u"got.txt"_qs));
            QVERIFY(got.open(QIODevice::ReadOnly));
            QCOMPARE(got.readAll(), QByteArray("ok\n"));
        }
    }
};

TANDRO_SERVER_TEST_MAIN(TestRemoteReconnect)
#include "tst_remote_reconnect.moc"
