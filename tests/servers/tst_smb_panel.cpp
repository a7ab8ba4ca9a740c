// SPDX-License-Identifier: GPL-3.0-or-later
// tandro-test: exclusive gvfs-mounts
// An SMB share opened in the real window: Ctrl+K and the panel's button, the panel busy while
// the server is asked, the mounted folder listed in the panel, and files copied onto it.
#include "connect/SMBConnector.h"
#include "panel/PanelHeaderBar.h"
#include "smb/SMBShareListing.h"
#include "support/DesktopSession.h"
#include "support/PanelTestSupport.h"
#include "support/SMBDialogScript.h"
#include "support/SMBTestServer.h"
#include "support/ScriptedPrompt.h"
#include "support/TreeFixture.h"
#include "support/WindowFixture.h"
#include "widgets/BusyOverlayView.h"
#include "widgets/PathBar.h"

#include <QAbstractButton>
#include <QMenu>

#include <sys/xattr.h>

using namespace paneltest;

using namespace smbtest;

class TestSMBPanel : public QObject
{
    Q_OBJECT

    std::unique_ptr<AppDelegate> app;
    // One directory serves all tests. cleanup() empties it by removing "left", which init() makes
    // again; "right" stays.
    QTemporaryDir local;

    // Both accessors go through `app`, so they are valid only between init() and cleanup().
    FilePanelView* panelA() const { return app->windowController()->panelA; }
    FilePanelView* panelB() const { return app->windowController()->panelB; }

    // Waits for the connection to end, noting whether panel A was busy while it ran.
    bool waitForConnection(bool& wasBusy)
    {
        wasBusy = false;
        return QTest::qWaitFor(
            [&] {
                // Remembers a busy moment once seen. By the time the wait ends the panel is idle
                // again, so looking afterwards would miss it.
                wasBusy = wasBusy || panelA()->busyCount() > 0;
                // The end of the connection is not enough: the panel may still be reading the
                // folder it was sent to.
                return SMBConnector::runningCount() == 0 && !panelA()->isListing();
            },
            60000);
    }

    // Without a window manager nothing gives the window back its activation after a dialog.
    bool reactivate()
    {
        app->windowController()->activateWindow();
        return QTest::qWaitForWindowActive(app->windowController());
    }

private Q_SLOTS:
    void initTestCase()
    {
        REQUIRE_SERVERS();
        SMBShareListing::setSmbutilPath(QStringLiteral(TANDRO_SMBUTIL_PATH));
    }

    void init()
    {
        testsupport::unmountShares();
        windowtest::forgetPreferences();
        QVERIFY(QDir().mkpath(local.filePath(u"left"_qs)));
        QVERIFY(QDir().mkpath(local.filePath(u"right"_qs)));
        // Launched last, so the window starts with no old mounts, no saved preferences and both
        // folders in place.
        windowtest::launch(app, local.filePath(u"left"_qs), local.filePath(u"right"_qs));
    }

    void cleanup()
    {
        // The window goes first, so it no longer shows the folders removed below.
        app.reset();
        // Deleted in the server's own folder, which works without a mount. The transfer test
        // expects the private share to hold only secret.txt at the start; for tests that put
        // nothing there, these calls do nothing.
        QFile::remove(shares() + u"/private/from-panel.txt"_qs);
        QDir(shares() + u"/private/Folder"_qs).removeRecursively();
        QDir(local.filePath(u"left"_qs)).removeRecursively();
    }

    void cleanupTestCase() { testsupport::unmountShares(); }

    void ctrlKListsSharesAndOpensTheChosenOne()
    {
        ScriptedPrompt prompt;
        SMBDialogScript script;
        // Must be set before the key press, because the dialogs run inside it.
        script.steps = {SMBDialogScript::address(u"smb://"_qs + server()),
                        SMBDialogScript::share(u"public"_qs)};
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_K, Qt::ControlModifier);
        bool wasBusy = false;
        QVERIFY(waitForConnection(wasBusy));
        QCOMPARE(script.failures, QStringList());
        QVERIFY(prompt.questions.isEmpty());
        QVERIFY(wasBusy);
        QVERIFY(panelA()->busyOverlay()->isHidden());
        // Keyboard focus is reported only in an active window, so the hasFocus() check below needs
        // this first.
        QVERIFY(reactivate());
        const QString mounted = localPath(*panelA());
        QVERIFY2(mounted.startsWith(gvfs()), qPrintable(mounted));
        QCOMPARE(itemNames(*panelA()), (QStringList{u"Docs"_qs, u"readme.txt"_qs}));
        QVERIFY(panelA()->tableView()->hasFocus());
        // The other panel stayed where it was.
        QCOMPARE(localPath(*panelB()), local.filePath(u"right"_qs));
    }

    void panelButtonOpensAFolderOfTheShare()
    {
        ScriptedPrompt prompt;
        SMBDialogScript script;
        // One step is enough: the address already names the share, so no share dialog follows. One
        // that did appear would be an unscripted dialog and so a failure.
        script.steps = {SMBDialogScript::address(u"//"_qs + server() + u"/public/Docs"_qs)};
        QAbstractButton* button = panelB()->headerBar()->button(Command::connectToServer);
        QVERIFY(button && button->isEnabled());
        button->click();
        // Written out here because waitForConnection() watches panel A, and this connection
        // belongs to panel B.
        QVERIFY(QTest::qWaitFor([&] { return SMBConnector::runningCount() == 0 && !panelB()->isListing(); },
                                60000));
        QCOMPARE(script.failures, QStringList());
        QVERIFY(localPath(*panelB()).endsWith(u"share=public/Docs"_qs));
        QCOMPARE(itemNames(*panelB()), QStringList{u"Inner"_qs});
        QCOMPARE(localPath(*panelA()), local.filePath(u"left"_qs));
    }

    // A share chosen from the server's list goes by the server's spelling, which GVfs's
    // lower-case folder (and its mount's name, "team data on 127.0.0.1") lost; the panel
    // showing it unmounts it from its row menu and then shows the volumes.
    void aListedShareGoesByItsNameAndUnmountsFromItsPanel_data()
    {
        QTest::addColumn<QString>("share");
        QTest::newRow("a name in capitals") << u"Team Data"_qs;
        QTest::newRow("a name in lower case") << u"public"_qs;
    }

    void aListedShareGoesByItsNameAndUnmountsFromItsPanel()
    {
        QFETCH(QString, share);
        ScriptedPrompt prompt;
        SMBDialogScript script;
        script.steps = {SMBDialogScript::address(u"smb://"_qs + server()), SMBDialogScript::share(share)};
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_K, Qt::ControlModifier);
        bool wasBusy = false;
        QVERIFY(waitForConnection(wasBusy));
        QCOMPARE(script.failures, QStringList());
        const QString title = share + u" na 127.0.0.1"_qs;
        QCOMPARE(panelA()->pathBar()->componentTitles(), QStringList{title});

        QMenu* menu = panelA()->rowMenu();
        Q_EMIT menu->aboutToShow();
        auto* unmount = menu->findChild<QAction*>(u"unmountVolume"_qs);
        QVERIFY(unmount->isVisible() && unmount->isEnabled());
        QCOMPARE(shownTitle(unmount), u"Odpojit „%1“"_qs.arg(title));
        const QString mounted = localPath(*panelA());
        unmount->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(panelA()->isComputerView(), 30000);
        QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(mounted), 10000);
        QVERIFY2(prompt.alerts.isEmpty(), qPrintable(prompt.alerts.value(0).text));
    }

    void busyPanelIgnoresTheCommand()
    {
        ScriptedPrompt prompt;
        SMBDialogScript script; // no steps: any dialog is a failure
        panelA()->setBusy(u"Working…"_qs);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_K, Qt::ControlModifier);
        // The address dialog would have run inside the key press.
        QCOMPARE(SMBConnector::runningCount(), 0);
        QVERIFY(script.messages.isEmpty());
        // Clears the busy state set above, so the window is closed idle.
        panelA()->setBusy(std::nullopt);
    }

    // F5 and F6 from the local left panel onto a share signed in to. GVfs keeps no modes or
    // owners: that is no alert. Tags it cannot hold are, and a move then keeps that source.
    void transfersOntoTheMountedShare_data()
    {
        QTest::addColumn<bool>("move");
        QTest::addColumn<bool>("tagged");
        QTest::newRow("copy a file and a folder") << false << false;
        QTest::newRow("move a tagged file and a folder") << true << true;
    }

    void transfersOntoTheMountedShare()
    {
        QFETCH(bool, move);
        QFETCH(bool, tagged);
        ScriptedPrompt prompt;
        SMBDialogScript script;
        script.steps = {
            SMBDialogScript::address(u"smb://"_qs + server() + u"/private"_qs, false, user(), password())};
        panelB()->headerBar()->button(Command::connectToServer)->click();
        QVERIFY(QTest::qWaitFor([&] { return SMBConnector::runningCount() == 0 && !panelB()->isListing(); },
                                60000));
        QCOMPARE(script.failures, QStringList());
        QVERIFY(reactivate());
        QVERIFY(panelB()->tableView()->hasFocus());
        QCOMPARE(itemNames(*panelB()), QStringList{u"secret.txt"_qs});

        const QString left = local.filePath(u"left"_qs);
        QVERIFY(tree::make(left, {u"Folder/inner.txt=inner"_qs, u"from-panel.txt=from the panel"_qs}));
        const QString file = left + u"/from-panel.txt"_qs;
        if (tagged)
            QCOMPARE(::lsetxattr(QFile::encodeName(file).constData(), "user.xdg.tags", "Red", 3, 0), 0);
        QTRY_COMPARE(itemNames(*panelA()), (QStringList{u"Folder"_qs, u"from-panel.txt"_qs}));
        QTest::keyClick(panelB()->tableView(), Qt::Key_Tab);
        QVERIFY(panelA()->tableView()->hasFocus());
        select(*panelA(), {u"Folder"_qs, u"from-panel.txt"_qs});
        QTest::keyClick(panelA()->tableView(), move ? Qt::Key_F6 : Qt::Key_F5);
        QVERIFY(!noJobs());
        QTRY_VERIFY_WITH_TIMEOUT(noJobs() && panelA()->busyCount() == 0 && panelB()->busyCount() == 0, 60000);

        QStringList alerts;
        for (const Prompt::Message& alert : prompt.alerts)
            alerts.append(alert.title);
        if (tagged)
            QCOMPARE(alerts, QStringList{u"Štítky a další rozšířené atributy položky „from-panel.txt“ nelze "
                                         u"zkopírovat: Souborový systém tuto operaci nepodporuje."_qs});
        else
            QCOMPARE(alerts, QStringList());
        const QString onServer = shares() + u"/private"_qs;
        QCOMPARE(tree::list(onServer),
                 (QStringList{u"Folder/"_qs, u"Folder/inner.txt=inner"_qs,
                              u"from-panel.txt=from the panel"_qs, u"secret.txt=secret\n"_qs}));
        // What arrived whole left; the tagged file stays with its tag.
        QCOMPARE(QFileInfo::exists(left + u"/Folder"_qs), !move);
        char tag[8] = {};
        QCOMPARE(::lgetxattr(QFile::encodeName(file).constData(), "user.xdg.tags", tag, sizeof tag),
                 tagged ? 3 : -1);
        QTRY_COMPARE(itemNames(*panelB()),
                     (QStringList{u"Folder"_qs, u"from-panel.txt"_qs, u"secret.txt"_qs}));
    }
};

TANDRO_SESSION_TEST_MAIN(TestSMBPanel)
#include "tst_smb_panel.moc"
