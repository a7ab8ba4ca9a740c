// SPDX-License-Identifier: GPL-3.0-or-later
// A tab on an SFTP server keeps its session while another tab of the same panel is shown,
// a new tab opened from it shares the connection, and the next start brings the tab back
// at the local folder it was in before connecting.
#include "app/StatusBarView.h"
#include "connect/RemoteConnectDialog.h"
#include "panel/PanelTabs.h"
#include "support/ModalScript.h"
#include "support/PanelTestSupport.h"
#include "support/RemoteServers.h"
#include "support/ScriptedPrompt.h"
#include "support/TestMain.h"
#include "support/WindowFixture.h"

#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabBar>

using namespace paneltest;
using testsupport::Server;
using testsupport::ServerFolder;

class TestTabsRemote : public QObject
{
    Q_OBJECT

    std::unique_ptr<AppDelegate> app;
    QTemporaryDir local;

    MainWindowController* window() const { return app->windowController(); }

    void launch() { windowtest::launch(app, local.filePath(u"left"_qs), local.filePath(u"right"_qs)); }

    /// Ctrl+Shift+K in panel A, the dialog answered as a user would for `config` and `folder`.
    [[nodiscard]] bool connect(const RemoteConfig& config, const QString& folder)
    {
        FilePanelView* panel = window()->panelA;
        panel->tableView()->setFocus(Qt::OtherFocusReason);
        testsupport::ModalScript dialogs;
        dialogs.steps = {testsupport::ModalScript::on<RemoteConnectDialog>([&](RemoteConnectDialog* d) {
            d->protocolControl()->segment(2)->click();
            d->hostField()->setText(config.host);
            d->portField()->setText(QString::number(config.port));
            d->userField()->setText(config.user);
            d->passwordField()->setText(config.password);
            d->pathField()->setText(folder);
            d->accept();
        })};
        QTest::keyClick(panel->tableView(), Qt::Key_K, Qt::ControlModifier | Qt::ShiftModifier);
        if (!dialogs.steps.isEmpty() || !dialogs.unexpected.isEmpty() || !listed(*panel, 60000) ||
            !panel->isRemote())
            return false;
        // Without a window manager nothing gives the window its activation back.
        window()->activateWindow();
        if (!QTest::qWaitForWindowActive(window()))
            return false;
        panel->tableView()->setFocus(Qt::OtherFocusReason);
        return QTest::qWaitFor([&] { return panel->tableView()->hasFocus(); });
    }

private Q_SLOTS:
    void initTestCase()
    {
        REQUIRE_SERVERS();
        QVERIFY(QDir().mkpath(local.filePath(u"left"_qs)));
        QVERIFY(QDir().mkpath(local.filePath(u"right"_qs)));
    }

    void init() { windowtest::forgetPreferences(); }

    void cleanup() { app.reset(); }

    void serverTabKeepsItsSession()
    {
        const RemoteConfig sftp = testsupport::serverConfig(Server::sftpPassword);
        ServerFolder folder(sftp);
        folder.write(u"a.txt"_qs, "hello");
        ScriptedPrompt prompt;
        launch();
        PanelTabs* side = window()->tabsA;
        QVERIFY(connect(sftp, folder.remote()));
        FilePanelView* server = window()->panelA;
        const RemoteSessionPtr session = server->remote();
        QVERIFY(session);
        QCOMPARE(itemNames(*server), QStringList{u"a.txt"_qs});
        const QString address =
            u"sftp://%1@127.0.0.1:%2/%3"_qs.arg(sftp.user).arg(sftp.port).arg(folder.remote());

        // A new tab opens on the same server folder through the same connection.
        QTest::keyClick(server->tableView(), Qt::Key_T, Qt::ControlModifier);
        FilePanelView* second = window()->panelA;
        QVERIFY(second != server);
        QVERIFY(listed(*second, 60000));
        QVERIFY(second->isRemote());
        QCOMPARE(second->remote(), session);
        QCOMPARE(second->remotePath(), folder.remote());
        QCOMPARE(side->tabBar()->tabText(1), u"127.0.0.1"_qs);
        QCOMPARE(side->tabBar()->tabText(0), u"127.0.0.1"_qs);
        QCOMPARE(prompt.alerts.size(), 0);

        // That tab goes home: the hidden server tab still holds its session and rows.
        second->goHome();
        QVERIFY(listed(*second));
        QVERIFY(!second->isRemote());
        QCOMPARE(window()->statusBar->leftPathLabel->text(), QDir::homePath());
        QVERIFY(server->isDormant());
        QCOMPARE(server->remote(), session);
        QCOMPARE(itemNames(*server), QStringList{u"a.txt"_qs});

        // Shown again, as it was: no listing, the status bar on the server.
        QSignalSpy listings(server, &FilePanelView::listed);
        folder.write(u"b.txt"_qs, "later");
        QTest::keyClick(second->tableView(), Qt::Key_PageUp, Qt::ControlModifier);
        QCOMPARE(window()->panelA, server);
        QVERIFY(!server->isListing());
        QCOMPARE(listings.count(), 0);
        QCOMPARE(window()->statusBar->leftPathLabel->text(), address);
        QCOMPARE(side->tabBar()->tabText(0), u"127.0.0.1"_qs);
        QCOMPARE(side->tabBar()->tabText(1), QFileInfo(QDir::homePath()).fileName());

        // Its session still works: a refresh lists through it.
        QTRY_VERIFY(server->tableView()->hasFocus());
        QTest::keyClick(server->tableView(), Qt::Key_R, Qt::ControlModifier);
        QVERIFY(listed(*server, 60000));
        QCOMPARE(listings.count(), 1);
        QCOMPARE(server->remote(), session);
        QCOMPARE(itemNames(*server), (QStringList{u"a.txt"_qs, u"b.txt"_qs}));
        QCOMPARE(prompt.alerts.size(), 0);
    }

    void serverTabStartsAtItsLastLocalFolder()
    {
        const RemoteConfig sftp = testsupport::serverConfig(Server::sftpPassword);
        ServerFolder folder(sftp);
        ScriptedPrompt prompt;
        launch();
        PanelTabs* side = window()->tabsA;
        QTest::keyClick(window()->panelA->tableView(), Qt::Key_T, Qt::ControlModifier);
        QVERIFY(listed(*window()->panelA));
        QVERIFY(load(*window()->panelA, local.filePath(u"right"_qs)));
        QVERIFY(connect(sftp, folder.remote()));
        QCOMPARE(side->currentIndex(), 1);

        // Started again: no connection is made and no password asked for.
        app.reset();
        launch();
        side = window()->tabsA;
        QCOMPARE(side->count(), 2);
        QCOMPARE(side->currentIndex(), 1);
        QVERIFY(listed(*side->panel(1)));
        QVERIFY(!side->panel(1)->isRemote());
        QCOMPARE(localPath(*side->panel(1)), local.filePath(u"right"_qs));
        QCOMPARE(side->tabBar()->tabText(1), u"right"_qs);
        QVERIFY(prompt.questions.isEmpty());
    }
};

TANDRO_SERVER_TEST_MAIN(TestTabsRemote)
#include "tst_tabs_remote.moc"
