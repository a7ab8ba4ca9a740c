// SPDX-License-Identifier: GPL-3.0-or-later
// A server that stops answering, before or after the panel connected: the window goes on,
// the panel gives up with one alert and shows what it showed before.
#include "support/PanelTestSupport.h"
#include "support/RemoteServers.h"
#include "support/ScriptedPrompt.h"
#include "support/StallingProxy.h"
#include "support/TestMain.h"

#include <QElapsedTimer>

using namespace paneltest;
using testsupport::Server;
using testsupport::ServerFolder;
// Needed for the "server" column of the test table and the QFETCH that reads it.
Q_DECLARE_METATYPE(testsupport::Server)

class TestPanelRemoteUnanswering : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> tmp;
    QString local;
    std::unique_ptr<FilePanelView> panelA;
    std::unique_ptr<FilePanelView> panelB;
    // Kept for both tests, so init() points it at the new panels each time.
    RecordingDelegate links;

private Q_SLOTS:
    void initTestCase() { REQUIRE_SERVERS(); }

    void init()
    {
        tmp = std::make_unique<QTemporaryDir>();
        local = tmp->filePath(u"local"_qs);
        QVERIFY(QDir().mkpath(local));
        panelA = std::make_unique<FilePanelView>(u"panelA"_qs);
        panelB = std::make_unique<FilePanelView>(u"panelB"_qs);
        links.a = panelA.get();
        links.b = panelB.get();
        panelA->setDelegate(&links);
        panelB->setDelegate(&links);
        QVERIFY(load(*panelA, local));
        QVERIFY(listed(*panelB));
    }

    void cleanup()
    {
        panelA.reset();
        panelB.reset();
    }

    void serverThatNeverAnswers_data()
    {
        QTest::addColumn<Server>("server");
        QTest::newRow("ftp") << Server::ftp;
        QTest::newRow("sftp") << Server::sftpPassword;
    }
    void serverThatNeverAnswers()
    {
        QFETCH(Server, server);
        RemoteConfig config = testsupport::serverConfig(server);
        // Made without a server's port to pass data on to. Only the port in the configuration is
        // changed, so the connection ends here.
        testsupport::StallingProxy silent;
        config.port = silent.port();
        touch(local + u"/mine.txt"_qs);
        QVERIFY(load(*panelA, local));

        ScriptedPrompt prompt;
        QElapsedTimer clock;
        clock.start();
        // The empty path asks for the login folder, so no folder has to be prepared on a server
        // that is never reached.
        panelA->loadRemote(QString(), QSet<QString>(), std::make_shared<RemoteSession>(config));
        // The window goes on meanwhile: the other panel lists a folder while this one waits.
        QVERIFY(load(*panelB, tmp->path()));
        // The order matters: panelB has finished while panelA still waits, so the wait does not
        // hold up the event loop.
        QVERIFY(panelA->isListing());
        // The limit is only an upper bound for the panel giving up by itself; the time it really
        // took is logged at the end.
        QVERIFY(listed(*panelA, 120000));
        QCOMPARE(prompt.alerts.size(), 1);
        QVERIFY(!panelA->isRemote());
        QCOMPARE(localPath(*panelA), local);
        QCOMPARE(itemNames(*panelA), QStringList{u"mine.txt"_qs});
        QCOMPARE(panelA->busyCount(), 0);
        qInfo("gave up after %lld ms", static_cast<long long>(clock.elapsed()));
    }

    void serverThatStopsAnswering()
    {
        // The shared SSH connection is up and the folder shown when the server freezes.
        RemoteConfig config = testsupport::serverConfig(Server::sftpKey);
        ServerFolder folder(config);
        folder.write(u"f.txt"_qs, "f");
        // The proxy must be given the server's real port before the next line puts its own port
        // into the configuration.
        testsupport::StallingProxy proxy(config.port);
        config.port = proxy.port();
        panelB->loadRemote(folder.remote(), QSet<QString>(), std::make_shared<RemoteSession>(config));
        QVERIFY(listed(*panelB, 60000));
        QVERIFY(panelB->isRemote());
        // Makes sure the case under test is the one that occurs: a server that freezes under a
        // shared connection already open.
        QVERIFY(panelB->remote()->hasSharedConnection());
        select(*panelB, {u"f.txt"_qs});

        ScriptedPrompt prompt;
        // Only now, with the folder listed and a file selected, does the server fall silent, so
        // the refresh is the first request to go unanswered.
        proxy.stall();
        QElapsedTimer clock;
        clock.start();
        panelB->refresh();
        QVERIFY(load(*panelA, tmp->path()));
        QVERIFY(panelB->isListing());
        QVERIFY(listed(*panelB, 180000));
        QCOMPARE(prompt.alerts.size(), 1);
        // Here the panel stays on the server, since that is what it showed before. The list and
        // the selection are those from before the refresh.
        QVERIFY(panelB->isRemote());
        QCOMPARE(panelB->remotePath(), folder.remote());
        QCOMPARE(itemNames(*panelB), QStringList{u"f.txt"_qs});
        QCOMPARE(selectedNames(*panelB), QStringList{u"f.txt"_qs});
        qInfo("gave up after %lld ms", static_cast<long long>(clock.elapsed()));
    }
};

// The moc file follows because the class with Q_OBJECT is declared in this .cpp file.
TANDRO_SERVER_TEST_MAIN(TestPanelRemoteUnanswering)
#include "tst_panel_remote_unanswering.moc"
