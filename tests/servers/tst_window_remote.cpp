// SPDX-License-Identifier: GPL-3.0-or-later
// tandro-test: bilingual
// Server folders in the real window: the status bar and the menus follow a server panel as
// they follow a local one, and a remote job keeps both of its panels busy until it ends.
#include "app/StatusBarView.h"
#include "connect/RemoteConnectDialog.h"
#include "core/Localization.h"
#include "platform/Trash.h"
#include "support/ModalScript.h"
#include "support/ProcessWatch.h"
#include "support/PanelTestSupport.h"
#include "support/RemoteServers.h"
#include "support/ScriptedPrompt.h"
#include "support/StallingProxy.h"
#include "support/TestMain.h"
#include "support/WindowFixture.h"
#include "widgets/BusyOverlayView.h"

#include <QElapsedTimer>
#include <QLineEdit>
#include <QMenuBar>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>

using namespace paneltest;
using testsupport::Server;
using testsupport::ServerFolder;

namespace {

QString tr2(const char16_t* cs, const char16_t* en)
{
    return QString::fromUtf16(testsupport::testLanguage() == u"en" ? en : cs);
}

/// The connect dialog filled in as a user would, for `config`'s server and `folder`.
testsupport::ModalScript::Step answer(const RemoteConfig& config, const QString& folder)
{
    return testsupport::ModalScript::on<RemoteConnectDialog>([config, folder](RemoteConnectDialog* d) {
        d->protocolControl()->segment(config.proto == RemoteProtocol::sftp ? 2 : 0)->click();
        d->hostField()->setText(config.host);
        d->portField()->setText(QString::number(config.port));
        d->userField()->setText(config.user);
        d->passwordField()->setText(config.password);
        d->pathField()->setText(folder);
        d->accept();
    });
}

/// The same, then, once the connection failed and the dialog shows why, that reason in
/// `said` and the dialog cancelled.
testsupport::ModalScript::Step answerUntilRefused(const RemoteConfig& config, const QString& folder,
                                                  QString* said)
{
    const testsupport::ModalScript::Step fill = answer(config, folder);
    return testsupport::ModalScript::on<RemoteConnectDialog>([fill, said](RemoteConnectDialog* d) {
        fill(d);
        if (QTest::qWaitFor([d] { return !d->isConnecting(); }, 30000) && d->isVisible())
            *said = d->statusLabel()->text();
        d->reject();
    });
}

} // namespace

class TestWindowRemote : public QObject
{
    Q_OBJECT

    std::unique_ptr<AppDelegate> app;
    QTemporaryDir local;

    MainWindowController* window() const { return app->windowController(); }
    FilePanelView* panelA() const { return window()->panelA; }
    FilePanelView* panelB() const { return window()->panelB; }

    /// Whether the main menu's item of `command` is enabled for the active panel.
    bool menuEnabled(Command command) const
    {
        auto* item = window()->menuBar()->findChild<QAction*>(Commands::name(command));
        if (!item)
            qFatal("no menu item %s", qPrintable(Commands::name(command)));
        return window()->validateMenuItem(item);
    }

    /// Ctrl+Shift+K in `panel`, the dialog answered for `config` and `folder`.
    [[nodiscard]] bool connectThroughTheDialog(FilePanelView* panel, const RemoteConfig& config,
                                               const QString& folder)
    {
        if (!focus(panel))
            return false;
        testsupport::ModalScript dialogs;
        dialogs.steps = {answer(config, folder)};
        QTest::keyClick(panel->tableView(), Qt::Key_K, Qt::ControlModifier | Qt::ShiftModifier);
        return dialogs.steps.isEmpty() && dialogs.unexpected.isEmpty() && listed(*panel, 60000) &&
               panel->isRemote();
    }

    /// Makes `panel` the active one, as a click into it would. Without a window manager
    /// nothing gives the window its activation back after a dialog.
    [[nodiscard]] bool focus(FilePanelView* panel)
    {
        window()->activateWindow();
        if (!QTest::qWaitForWindowActive(window()))
            return false;
        panel->tableView()->setFocus(Qt::OtherFocusReason);
        return QTest::qWaitFor([&] { return panel->isActive(); });
    }

private Q_SLOTS:
    void initTestCase() { REQUIRE_SERVERS(); }

    void init()
    {
        windowtest::forgetPreferences();
        QDir(Trash::homeTrash()).removeRecursively();
        QVERIFY(QDir().mkpath(local.filePath(u"left"_qs)));
        QVERIFY(QDir().mkpath(local.filePath(u"right"_qs)));
        windowtest::launch(app, local.filePath(u"left"_qs), local.filePath(u"right"_qs));
    }

    void cleanup()
    {
        JobQueue::shared().cancelAll();
        QVERIFY(QTest::qWaitFor(
            [&] { return noJobs() && panelA()->busyCount() == 0 && panelB()->busyCount() == 0; }, 60000));
        app.reset();
        QDir(local.filePath(u"right"_qs)).removeRecursively();
    }

    void statusBarAndMenusFollowServerPanels()
    {
        const RemoteConfig sftp = testsupport::serverConfig(Server::sftpPassword);
        const RemoteConfig ftp = testsupport::serverConfig(Server::ftp);
        ServerFolder folder(sftp);
        folder.makeFolder(u"docs"_qs);
        folder.write(u"a.txt"_qs, "hello");
        folder.write(u"b.txt"_qs, "abc");
        ServerFolder ftpFolder(ftp);
        ScriptedPrompt prompt;
        StatusBarView* bar = window()->statusBar;

        QVERIFY(connectThroughTheDialog(panelA(), sftp, folder.remote()));
        const QString size = FileItem::sizeFormatter().string(8);
        // The first row is under the cursor, so one item is selected from the start.
        QTRY_COMPARE(bar->leftLabel->text(),
                     tr2(u"1 složka, 2 soubory (%@)", u"1 folder, 2 files (%@)").replace(u"%@"_qs, size) +
                         tr2(u" · vybráno: 1", u" · selected: 1"));
        const QString address =
            u"sftp://%1@127.0.0.1:%2/%3"_qs.arg(sftp.user).arg(sftp.port).arg(folder.remote());
        QCOMPARE(bar->leftPathLabel->text(), address);
        QCOMPARE(bar->rightPathLabel->text(), local.filePath(u"right"_qs));

        select(*panelA(), {u"a.txt"_qs});
        QTRY_VERIFY(bar->leftLabel->text().endsWith(tr2(u" · vybráno: 1", u" · selected: 1")));

        // Enabled with a local panel opposite; copying and moving go off once both are remote.
        struct Rule
        {
            Command command;
            bool oneRemote;
            bool bothRemote;
        };
        const Rule rules[] = {
            {Command::copyToOtherPanel, true, false},
            {Command::moveToOtherPanel, true, false},
            {Command::moveSelectedToTrash, true, true},
            {Command::quickLook, true, true},
            {Command::refresh, true, true},
            {Command::goUp, true, true},
            {Command::revealInFinder, false, false},
            {Command::shareSelected, false, false},
        };
        for (const Rule& rule : rules)
            QVERIFY2(menuEnabled(rule.command) == rule.oneRemote, qPrintable(Commands::name(rule.command)));

        QVERIFY(connectThroughTheDialog(panelB(), ftp, ftpFolder.remote()));
        QTRY_COMPARE(bar->rightLabel->text(), tr2(u"0 složek, 0 souborů", u"0 folders, 0 files"));
        QCOMPARE(bar->rightPathLabel->text(),
                 u"ftp://%1@127.0.0.1:%2/%3"_qs.arg(ftp.user).arg(ftp.port).arg(ftpFolder.remote()));
        QVERIFY(focus(panelA()));
        for (const Rule& rule : rules)
            QVERIFY2(menuEnabled(rule.command) == rule.bothRemote, qPrintable(Commands::name(rule.command)));

        // Home leaves remote mode: the path is a local one again.
        QTest::keyClick(panelA()->tableView(), Qt::Key_H, Qt::ControlModifier | Qt::ShiftModifier);
        QVERIFY(listed(*panelA()));
        QVERIFY(!panelA()->isRemote());
        QTRY_COMPARE(bar->leftPathLabel->text(), QDir::homePath());
        QVERIFY(prompt.alerts.isEmpty());
    }

    void frozenUploadLeavesThePanelsUsableAndIsCancelledAtOnce()
    {
        // The server stops answering during an upload: the job shows in both strips, the
        // panels go on working, and Escape on the strip ends the job at once.
        RemoteConfig config = testsupport::serverConfig(Server::sftpKey);
        ServerFolder folder(config);
        testsupport::StallingProxy proxy(config.port);
        config.port = proxy.port();
        const QString right = local.filePath(u"right"_qs);
        touch(right + u"/big.bin"_qs, 4 << 20);
        touch(right + u"/other.txt"_qs, 1);
        QVERIFY(load(*panelB(), right));
        ScriptedPrompt prompt;
        panelA()->loadRemote(folder.remote(), QSet<QString>(), std::make_shared<RemoteSession>(config));
        QVERIFY(listed(*panelA(), 60000));
        QVERIFY(panelA()->isRemote());

        QVERIFY(focus(panelB()));
        select(*panelB(), {u"big.bin"_qs});
        QVERIFY(listed(*panelB()));
        proxy.stall();
        window()->perform(Command::copyToOtherPanel);
        const QString title = L(u"Nahrávám %@ na server…", quotedName(u"big.bin"_qs));
        QTRY_VERIFY2(jobTitles(*panelA()) == QStringList{title},
                     qPrintable(prompt.alerts.isEmpty() ? QString() : prompt.alerts.first().title));
        QTRY_COMPARE(jobTitles(*panelB()), QStringList{title});
        QCOMPARE(panelA()->busyCount(), 0);
        QCOMPARE(panelB()->busyCount(), 0);
        QTRY_COMPARE(window()->statusBar->jobsLabel->text(), L(u"Probíhající operace: %@", qint64(1)));

        // The panels answer keys meanwhile.
        QTest::keyClick(panelB()->tableView(), Qt::Key_Down);
        QCOMPARE(selectedNames(*panelB()), QStringList{u"other.txt"_qs});
        QTest::qWait(500);
        QVERIFY(!noJobs());

        // Escape on the strip: the stuck tool ends, the job with it.
        QWidget* row = panelB()->jobStripView()->findChild<QWidget*>(u"jobRow"_qs);
        QVERIFY(row);
        QElapsedTimer clock;
        clock.start();
        QTest::keyClick(row, Qt::Key_Escape);
        QVERIFY(QTest::qWaitFor([&] { return noJobs(); }, 5000));
        QVERIFY2(clock.elapsed() < 2000, qPrintable(QString::number(clock.elapsed())));
        QVERIFY(prompt.alerts.isEmpty());
        QVERIFY(window()->statusBar->jobsLabel->isHidden());
        // The server froze before the file was begun: nothing of it there, nothing to report.
        QVERIFY(!folder.exists(u"big.bin"_qs));
        proxy.resume();
        QCOMPARE(itemNames(*panelB()), (QStringList{u"big.bin"_qs, u"other.txt"_qs}));
    }
    // Ctrl+Q during an upload asks, in the language in force; agreed to, the program ends
    // only once the upload's tool has ended and the part of the file it sent is gone.
    void quittingDuringAnUploadEndsItFirst()
    {
        const RemoteConfig config = testsupport::serverConfig(Server::sftpKey);
        ServerFolder folder(config);
        const QString right = local.filePath(u"right"_qs);
        touch(right + u"/huge.bin"_qs, qint64(1) << 30);
        QVERIFY(load(*panelB(), right));
        ScriptedPrompt prompt;
        panelA()->loadRemote(folder.remote(), QSet<QString>(), std::make_shared<RemoteSession>(config));
        QVERIFY(listed(*panelA(), 60000));
        QVERIFY(focus(panelB()));
        select(*panelB(), {u"huge.bin"_qs});
        QVERIFY(listed(*panelB()));
        window()->perform(Command::copyToOtherPanel);
        QVERIFY(QTest::qWaitFor([&] { return QFileInfo(folder.local(u"huge.bin"_qs)).size() > 0; }, 30000));
        QPointer<Job> job = JobQueue::shared().jobs().value(0);
        QVERIFY(job);
        job->pause();
        QTRY_VERIFY(!testsupport::ProcessWatch::descendants().isEmpty());

        prompt.answers = {{0, false}};
        bool timedOut = false;
        QTimer limit;
        limit.setSingleShot(true);
        connect(&limit, &QTimer::timeout, this, [&] {
            timedOut = true;
            QCoreApplication::quit();
        });
        limit.start(20000);
        QTimer::singleShot(0, this, [this] {
            QTest::keyClick(panelB()->tableView(), Qt::Key_Q, Qt::ControlModifier);
        });
        QCoreApplication::exec();
        // What there is the moment the program's event loop ends.
        const bool jobAtQuit = job && job->isActive();
        const QList<int> toolsAtQuit = testsupport::ProcessWatch::descendants();
        const bool partialAtQuit = folder.exists(u"huge.bin"_qs);

        QVERIFY(!timedOut);
        QCOMPARE(prompt.questions.size(), 1);
        QCOMPARE(prompt.questions.first().title, tr2(u"Probíhají operace: 1. Ukončit je a aplikaci zavřít?",
                                                     u"1 operations are running. Cancel them and quit?"));
        QCOMPARE(prompt.questions.first().buttons, (QStringList{tr2(u"Ukončit", u"Quit"), tr2(u"Zrušit", u"Cancel")}));
        QCOMPARE(prompt.questions.first().defaultButton, 1);
        QVERIFY(!jobAtQuit);
        QCOMPARE(toolsAtQuit, QList<int>());
        QVERIFY(!partialAtQuit);
        QVERIFY(prompt.alerts.isEmpty());
    }

    // A server whose key is not on record is asked about with its fingerprint: Cancel stores
    // nothing and stays put, Trust stores the key and connects, and the next connection asks
    // nothing; a server whose key changed is refused with what to do about it.
    void serverKeysAreAskedAboutAndChecked()
    {
        const RemoteConfig sftp = testsupport::serverConfig(Server::sftpPassword);
        ServerFolder folder(sftp);
        const QString home = QDir::homePath();
        const QString knownHosts = home + u"/.ssh/known_hosts"_qs;
        const auto restore = qScopeGuard([&] { testsupport::trustTestServer(home); });
        QVERIFY(QFile::remove(knownHosts));
        const QString hostKey = QFileInfo(testsupport::ServerEnvironment::instance().value(u"SFTP_KEY"_qs))
                                    .dir()
                                    .filePath(u"host_ed25519.pub"_qs);
        QProcess keygen;
        keygen.start(u"ssh-keygen"_qs, {u"-l"_qs, u"-f"_qs, hostKey});
        QVERIFY(keygen.waitForFinished());
        const QString fingerprint = QString::fromUtf8(keygen.readAllStandardOutput()).section(u' ', 1, 1);
        QVERIFY(fingerprint.startsWith(u"SHA256:"_qs));

        ScriptedPrompt prompt;
        prompt.answers = {Prompt::Answer{1, false}};
        {
            // Cancel in the question: the dialog says the server was not connected to.
            QVERIFY(focus(panelA()));
            testsupport::ModalScript dialogs;
            QString said;
            dialogs.steps = {answerUntilRefused(sftp, folder.remote(), &said)};
            QTest::keyClick(panelA()->tableView(), Qt::Key_K, Qt::ControlModifier | Qt::ShiftModifier);
            QVERIFY2(dialogs.steps.isEmpty() && dialogs.unexpected.isEmpty(),
                     qPrintable(u"%1 steps left, unexpected: %2"_qs.arg(dialogs.steps.size()).arg(dialogs.unexpected.join(u' '))));
            QCOMPARE(prompt.questions.size(), 1);
            QCOMPARE(said, L(u"Klíč serveru není známý a nebyl potvrzen, proto se Tandro nepřipojí."));
        }
        const Prompt::Message question = prompt.questions.first();
        QVERIFY2(question.text.contains(fingerprint) && question.text.contains(u"ED25519"_qs),
                 qPrintable(question.text));
        QCOMPARE(question.buttons, (QStringList{L(u"Důvěřovat a připojit"), L(u"Zrušit")}));
        QCOMPARE(question.defaultButton, 1);
        QVERIFY(listed(*panelA()));
        QVERIFY(!panelA()->isRemote());
        QVERIFY(!QFile::exists(knownHosts));

        prompt.answers = {Prompt::Answer{0, false}};
        QVERIFY(connectThroughTheDialog(panelA(), sftp, folder.remote()));
        QCOMPARE(prompt.questions.size(), 2);
        QVERIFY(QFile::exists(knownHosts));
        QVERIFY(connectThroughTheDialog(panelB(), sftp, folder.remote()));
        QCOMPARE(prompt.questions.size(), 2);
        QVERIFY(prompt.alerts.isEmpty());

        // Another key on record for this server, as after a server was replaced.
        QFile clientKey(testsupport::ServerEnvironment::instance().value(u"SFTP_KEY"_qs) + u".pub"_qs);
        QVERIFY(clientKey.open(QIODevice::ReadOnly));
        const QList<QByteArray> other = clientKey.readAll().split(' ');
        QFile known(knownHosts);
        QVERIFY(known.open(QIODevice::WriteOnly | QIODevice::Truncate));
        known.write("[127.0.0.1]:" + QByteArray::number(sftp.port) + ' ' + other[0] + ' ' + other[1] + '\n');
        known.close();
        panelB()->goHome();
        QVERIFY(listed(*panelB()));
        QVERIFY(focus(panelB()));
        testsupport::ModalScript dialogs;
        QString refusal;
        dialogs.steps = {answerUntilRefused(sftp, folder.remote(), &refusal)};
        QTest::keyClick(panelB()->tableView(), Qt::Key_K, Qt::ControlModifier | Qt::ShiftModifier);
        QVERIFY(dialogs.steps.isEmpty() && dialogs.unexpected.isEmpty());
        QVERIFY(prompt.alerts.isEmpty());
        QCOMPARE(prompt.questions.size(), 2);
        QVERIFY2(refusal.contains(u"/.ssh/known_hosts:1"_qs) && refusal.contains(u"ssh-keygen"_qs),
                 qPrintable(refusal));
        QVERIFY(!panelB()->isRemote());
    }
};

TANDRO_SERVER_TEST_MAIN(TestWindowRemote)
#include "tst_window_remote.moc"
