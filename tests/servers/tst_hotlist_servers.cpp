// SPDX-License-Identifier: GPL-3.0-or-later
// tandro-test: exclusive gvfs-mounts
// Hotlist entries of server folders against the loopback servers, the test session's key
// ring and GVfs: an FTP or SFTP folder is kept as its address without the password and opens
// again with the key ring's password (or, without one, through the connect dialog, filled in);
// a folder of a mounted SMB share is kept as its smb:// address and mounts the share again.
#include "core/Hotlist.h"
#include "core/Preferences.h"
#include "platform/SMBKeychain.h"
#include "connect/RemoteConnectDialog.h"
#include "connect/SMBConnector.h"
#include "support/DesktopSession.h"
#include "support/ModalScript.h"
#include "support/PanelTestSupport.h"
#include "support/RemoteServers.h"
#include "support/SMBDialogScript.h"
#include "support/SMBTestServer.h"
#include "support/ScriptedPrompt.h"

#include <QLineEdit>
#include <QSettings>

using namespace paneltest;
using testsupport::Server;
using testsupport::ServerFolder;
// Keeps a server folder in the hotlist from a panel, leaves it and opens the kept entry again,
// checking what was stored and what the user is asked. The FTP and SFTP rows open the entry twice,
// first with no password in the key ring and then with one saved; the SMB test unmounts the share
// in between. Hotlist, settings, key ring and mounts outlive a single test, so init and the tests
// themselves reset what they depend on.
Q_DECLARE_METATYPE(testsupport::Server)

namespace {

QString settingsText()
{
    // Writes pending changes out first, since the file is read directly below. QSettings serves
    // only to find its name; reading the raw text lets a search cover every key, not just the
    // hotlist's.
    Preferences::sync();
    QFile file(
        QSettings(QSettings::NativeFormat, QSettings::UserScope, u"Tandro"_qs, u"Tandro"_qs).fileName());
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// Clears what matches host, protocol and user; the port is not among the attributes. The protocol
// name is derived from the same keychainProtocol value that the test passes to SMBKeychain::save.
// execute waits for the tool to end, and its result is ignored, so having nothing to clear is no
// error.
void forgetPassword(const RemoteConfig& login)
{
    QProcess::execute(u"secret-tool"_qs,
                      {u"clear"_qs, u"server"_qs, login.host, u"protocol"_qs,
                       SMBKeychain::protocolName(RemoteConnectDialog::keychainProtocol(login.proto)),
                       u"user"_qs, login.user});
}

} // namespace

class TestHotlistServers : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> tmp;

private Q_SLOTS:
    void initTestCase() { REQUIRE_SERVERS(); }

    void init()
    {
        tmp = std::make_unique<QTemporaryDir>();
        Hotlist::setEntries({});
        // The name has to be the one the tests give their panel.
        Preferences::setPanelPath(u"panelA"_qs, tmp->path());
    }

    void aServerFolderOpensAgainWithoutItsPasswordKept_data()
    {
        QTest::addColumn<Server>("server");
        QTest::newRow("ftp") << Server::ftp;
        QTest::newRow("sftp") << Server::sftpPassword;
    }

    void aServerFolderOpensAgainWithoutItsPasswordKept()
    {
        QFETCH(Server, server);
        const RemoteConfig login = testsupport::serverConfig(server);
        // A password left by an earlier run would open the entry without the dialog that the first
        // half waits for.
        forgetPassword(login);
        ServerFolder folder(login);
        folder.write(u"docs/plan.txt"_qs, "plan");
        ScriptedPrompt prompt;
        FilePanelView panel(u"panelA"_qs);
        QVERIFY(listed(panel));
        panel.loadRemote(folder.remote(u"docs"_qs), QSet<QString>(), std::make_shared<RemoteSession>(login));
        QVERIFY(listed(panel, 60000));
        QVERIFY(panel.isRemote());

        panel.perform(Command::addToHotlist);
        QCOMPARE(Hotlist::entries().size(), 1);
        const HotlistEntry kept = Hotlist::entries().first();
        const QString scheme = login.proto == RemoteProtocol::sftp ? u"sftp"_qs : u"ftp"_qs;
        // The path follows a slash of its own: "docs" on port 2121 gives ":2121/docs", while an
        // absolute "/data/docs" gives ":2121//data/docs". Nothing stands between the user and the
        // "@", where a password would go.
        QCOMPARE(kept.address.toString(), u"%1://%2@127.0.0.1:%3/%4"_qs.arg(scheme, login.user)
                                              .arg(login.port)
                                              .arg(folder.remote(u"docs"_qs)));
        QCOMPARE(kept.title, u"docs"_qs);
        // Every text contains the empty string, so without a password the search below would fail
        // for the wrong reason. Six characters are enough to find a password that was stored with
        // a changed ending.
        QVERIFY(!login.password.isEmpty());
        QVERIFY(!settingsText().contains(login.password.left(6)));

        // Elsewhere, the session gone; nothing in the key ring: the dialog asks, filled in.
        QVERIFY(load(panel, tmp->path()));
        QVERIFY(!panel.isRemote());
        testsupport::ModalScript dialogs;
        QStringList filled;
        // The fields are read before the password is typed in, so the list shows what the dialog
        // was opened with.
        dialogs.steps = {testsupport::ModalScript::on<RemoteConnectDialog>([&](RemoteConnectDialog* d) {
            filled = {d->hostField()->text(), d->portField()->text(), d->userField()->text(),
                      d->passwordField()->text(), d->pathField()->text()};
            d->passwordField()->setText(login.password);
            d->accept();
        })};
        panel.openHotlistEntry(kept);
        // Compared right after the call without waiting, so the dialog has to run inside
        // openHotlistEntry. The empty fourth value is the password.
        QCOMPARE(filled, (QStringList{u"127.0.0.1"_qs, QString::number(login.port), login.user, QString(),
                                      folder.remote(u"docs"_qs)}));
        QVERIFY(listed(panel, 60000));
        QVERIFY(panel.isRemote());
        QCOMPARE(panel.remotePath(), folder.remote(u"docs"_qs));
        QCOMPARE(itemNames(panel), QStringList{u"plan.txt"_qs});

        // With the password in the key ring, no question at all.
        QVERIFY(load(panel, tmp->path()));
        // Host, user, protocol and port are those of the kept address, so the entry can find the
        // password again.
        SMBKeychain::save(login.host, login.user, login.password,
                          RemoteConnectDialog::keychainProtocol(login.proto), login.port);
        // A script without steps, whose count has to stay at zero: the first dialog does not count
        // here.
        testsupport::ModalScript none;
        panel.openHotlistEntry(kept);
        QVERIFY(listed(panel, 60000));
        QCOMPARE(none.shown, 0);
        QVERIFY(panel.isRemote());
        QCOMPARE(itemNames(panel), QStringList{u"plan.txt"_qs});
        QVERIFY(prompt.alerts.isEmpty());
        QVERIFY(!settingsText().contains(login.password.left(6)));
        // The key ring outlives the row. A failed check above returns before this line, which is
        // one more reason to clear at the start as well.
        forgetPassword(login);
    }

    void aFolderOfAMountedShareMountsItAgain()
    {
        // A share still mounted from earlier would hide whether connecting really mounts it.
        testsupport::unmountShares();
        ScriptedPrompt prompt;
        FilePanelView panel(u"panelA"_qs);
        QVERIFY(listed(panel));
        QString opened;
        {
            SMBDialogScript script;
            script.steps = {SMBDialogScript::address(u"smb://"_qs + smbtest::server() + u"/public/Docs"_qs)};
            // The folder arrives through the last callback while the event loop runs, so "opened"
            // may be read only once no connection is running.
            SMBConnector::connect(
                nullptr, [](const std::optional<QString>&) {},
                [&](const QString& folder) { opened = folder; });
            QVERIFY(QTest::qWaitFor([] { return SMBConnector::runningCount() == 0; }, 60000));
            QVERIFY2(script.failures.isEmpty(), qPrintable(script.failures.join(u", ")));
        }
        QVERIFY(opened.startsWith(smbtest::gvfs()));
        QVERIFY(load(panel, opened));
        QCOMPARE(itemNames(panel), QStringList{u"Inner"_qs});
        panel.perform(Command::addToHotlist);
        QCOMPARE(Hotlist::entries().size(), 1);
        const HotlistEntry kept = Hotlist::entries().first();
        // The panel shows a path below the GVfs folder, which exists only while the share is
        // mounted; the entry has to hold the address instead.
        QCOMPARE(kept.address.toString(), u"smb://"_qs + smbtest::server() + u"/public/Docs"_qs);

        // The share goes; the entry mounts it again, without a question for a guest share.
        QVERIFY(load(panel, tmp->path()));
        testsupport::unmountShares();
        // Makes sure that the entry cannot simply open the old path.
        QVERIFY(!QFileInfo::exists(opened));
        SMBDialogScript none;
        panel.openHotlistEntry(kept);
        // The panel still shows the temporary folder while the share mounts, so listed alone could
        // succeed too early; the path has to change first.
        QVERIFY(QTest::qWaitFor([&] { return localPath(panel).startsWith(smbtest::gvfs()); }, 60000));
        QVERIFY(listed(panel));
        QVERIFY2(localPath(panel).endsWith(u"/Docs"_qs), qPrintable(localPath(panel)));
        QCOMPARE(itemNames(panel), QStringList{u"Inner"_qs});
        QVERIFY(none.failures.isEmpty());
        QVERIFY(none.messages.isEmpty());
        QVERIFY(prompt.alerts.isEmpty());
        QCOMPARE(panel.busyCount(), 0);
        // The mount belongs to the desktop session and would otherwise remain after the test.
        testsupport::unmountShares();
    }
};

// The home is isolated first, because the SSH home lies below its folder and settings must not
// come from the real one. Both steps and joining the session come before QApplication, which reads
// its environment when it is built. The two names match those settingsText uses to find the
// settings file.
int main(int argc, char* argv[])
{
    QTemporaryDir& root = testsupport::isolateHome();
    testsupport::isolateSshHome(root.path() + QStringLiteral("/home"));
    testsupport::joinDesktopSession();
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Tandro"));
    QApplication::setApplicationName(QStringLiteral("Tandro"));
    TestHotlistServers tc;
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_hotlist_servers.moc"
