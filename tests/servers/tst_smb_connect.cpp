// SPDX-License-Identifier: GPL-3.0-or-later
// tandro-test: exclusive gvfs-mounts
// The whole SMB connection flow against the test smbd and the test session's GVfs and key
// ring: address, share list, credentials, mounting, and the folder handed to the panel.
#include "connect/SMBConnector.h"
#include "core/Preferences.h"
#include "platform/SMBKeychain.h"
#include "smb/SMBMountService.h"
#include "smb/SMBShareListing.h"
#include "support/DesktopSession.h"
#include "support/SMBDialogScript.h"
#include "support/SMBTestServer.h"
#include "support/ScriptedPrompt.h"

using namespace smbtest;

namespace {

/// One run of the flow with its dialogs answered by a script: what the panel was told and
/// which alerts were shown.
struct Flow
{
    // Alerts land in prompt.questions in the order shown, so a quiet run compares its size with 0
    // and a failed one with 1.
    ScriptedPrompt prompt;
    // Answers the dialogs from its list of steps and keeps what they showed: messages, offered
    // shares and users, and failures for anything that went off the script.
    SMBDialogScript script;
    // One entry for each call of the busy callback: a text when a wait begins, nullopt when it is
    // cleared. A listing followed by a mount gives text, nullopt, text, nullopt.
    QList<std::optional<QString>> busy;
    // Folders handed to the panel. A successful run leaves one, a failed or cancelled run none.
    QStringList opened;

    /// Runs the flow to its end; false when it did not end in time or met an unexpected dialog.
    bool run(const QList<SMBDialogScript::Step>& steps, int timeoutMs = 60000)
    {
        script.steps.append(steps);
        // Both callbacks capture this Flow, so it has to stay alive until the connector has
        // finished; that is why run() blocks instead of returning at once.
        SMBConnector::connect(
            nullptr, [this](const std::optional<QString>& text) { busy.append(text); },
            [this](const QString& folder) { opened.append(folder); });
        // The wait keeps the event loop turning, which the dialogs and replies need.
        // runningCount() is static and not tied to this Flow, so two flows must not overlap. On a
        // timeout the script's failures may be empty, so a failed check with a blank message
        // points to time running out. Steps left over are not looked at here; a test that cares
        // checks them itself.
        return QTest::qWaitFor([] { return SMBConnector::runningCount() == 0; }, timeoutMs) &&
               script.failures.isEmpty();
    }
    /// Every busy text was cleared before the next one, and at the end.
    bool busyBalanced() const
    {
        // Even positions must hold a text and odd ones nullopt. Two texts in a row fail at i = 1,
        // and a clear with no text before it fails at i = 0.
        for (qsizetype i = 0; i < busy.size(); ++i) {
            if (busy.at(i).has_value() != (i % 2 == 0))
                return false;
        }
        // An odd size means the last text was left standing. An empty list passes, so tests that
        // expect a wait also compare the size or the opened folder.
        return busy.size() % 2 == 0;
    }
};

void clearStoredPasswords()
{
    // Matches by server and protocol without naming a user, so items of different accounts on this
    // host go together. The exit code is ignored, as having nothing to clear is fine.
    QProcess::execute(u"secret-tool"_qs,
                      {u"clear"_qs, u"server"_qs, u"127.0.0.1"_qs, u"protocol"_qs, u"smb"_qs});
}

} // namespace

// The tests share the session's mounts, its key ring and the preferences. init() resets these
// three before each test and each data row, so no row depends on what an earlier one left behind.
class TestSMBConnect : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        REQUIRE_SERVERS();
        // The listing runs an external helper program. Its path has to be set before the first
        // flow that lists shares.
        SMBShareListing::setSmbutilPath(QStringLiteral(TANDRO_SMBUTIL_PATH));
    }

    void init()
    {
        // A share still mounted from the previous row would be opened as it is, and the password
        // dialogs under test would not appear.
        testsupport::unmountShares();
        // A password left in the key ring could sign the flow in without a dialog, and would also
        // spoil the check that "not remembered" stores nothing.
        clearStoredPasswords();
        Preferences::setSmbHistory({});
    }

    // init() runs before a test, not after it, so the last test's mounts and passwords are taken
    // away here.
    void cleanupTestCase()
    {
        testsupport::unmountShares();
        clearStoredPasswords();
    }

    void addressWithoutShareListsThenMounts()
    {
        Flow flow;
        // The address names a server but no share, so the flow has to list first and ask for a
        // share second. No credentials step is scripted: the guest gets through both stages
        // without signing in.
        QVERIFY2(flow.run({SMBDialogScript::address(u"smb://"_qs + server()),
                           SMBDialogScript::share(u"Team Data"_qs)}),
                 qPrintable(flow.script.failures.join(u", ")));
        QCOMPARE(flow.prompt.questions.size(), 0);
        // The guest's list has no "private"; compare listingAsksForTheRightPassword(), where the
        // signed-in user is offered four shares. The order counts too.
        QCOMPARE(flow.script.offeredShares, (QStringList{u"public"_qs, u"Team Data"_qs, u"Zálohy Disk"_qs}));
        QCOMPARE(flow.opened.size(), 1);
        QVERIFY2(flow.opened.first().startsWith(gvfs()), qPrintable(flow.opened.first()));
        QVERIFY(QFile::exists(flow.opened.first() + u"/plan.txt"_qs));
        // The exact sequence shows two separate waits, listing and then mounting, with the first
        // text cleared before the share dialog's answer leads to the second.
        QCOMPARE(flow.busy, (QList<std::optional<QString>>{
                                u"Načítám sdílené složky na serveru „127.0.0.1“…"_qs, std::nullopt,
                                u"Připojuji „Team Data“ ze serveru „127.0.0.1“…"_qs, std::nullopt}));
        // The history keeps the address as it was typed, not the share picked afterwards.
        QCOMPARE(Preferences::smbHistory(), QStringList{u"smb://"_qs + server()});
        QVERIFY(Preferences::smbWithoutLogin());
    }

    void shareAndFolderInTheAddress_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("below"); // the folder opened below the share's root
        // Forward slashes without a scheme are accepted, and the folder path after the share is
        // kept: /public/Docs/Inner mounts "public" and opens /Docs/Inner below it.
        QTest::newRow("sub-folders") << u"//"_qs + server() + u"/public/Docs/Inner"_qs << u"/Docs/Inner"_qs;
        // The Windows way of writing it; after C++ escaping the address starts with two
        // backslashes. "Nope" does not exist, so the expected part below the root is empty and no
        // alert stops the flow.
        QTest::newRow("missing folder opens the root")
            << u"\\\\"_qs + server() + u"\\public\\Nope"_qs << QString();
    }

    void shareAndFolderInTheAddress()
    {
        QFETCH(QString, typed);
        QFETCH(QString, below);
        Flow flow;
        QVERIFY2(flow.run({SMBDialogScript::address(typed)}), qPrintable(flow.script.failures.join(u", ")));
        QCOMPARE(flow.opened.size(), 1);
        // The mount's folder name ends in share=public here, so an empty `below` demands the root
        // itself, while "/Docs/Inner" demands the sub-folder.
        QVERIFY2(flow.opened.first().endsWith(u"share=public"_qs + below), qPrintable(flow.opened.first()));
        QVERIFY(QFileInfo(flow.opened.first()).isDir());
        QCOMPARE(flow.busy.size(), 2); // mounting only, no listing
        QVERIFY(flow.busyBalanced());
    }

    void wrongThenRightPassword_data()
    {
        QTest::addColumn<bool>("remember");
        QTest::newRow("remembered") << true;
        QTest::newRow("not remembered") << false;
    }

    void wrongThenRightPassword()
    {
        QFETCH(bool, remember);
        Flow flow;
        // The wrong password goes in with the address, so the first mount is refused and the flow
        // asks again. The second answer has to succeed, because a third dialog would be off the
        // script.
        QVERIFY2(flow.run({SMBDialogScript::address(u"smb://"_qs + server() + u"/private"_qs, false, user(),
                                                    u"wrong"_qs, remember),
                           SMBDialogScript::credentials(user(), password(), remember)}),
                 qPrintable(flow.script.failures.join(u", ")));
        // Index 0 is the address dialog and index 1 the credentials dialog, which carries the
        // reason for asking again. value() gives an empty text instead of failing hard if the
        // second dialog never came.
        QCOMPARE(flow.script.messages.value(1), u"Nesprávné jméno nebo heslo"_qs);
        QCOMPARE(flow.script.offeredUsers, QStringList{user()});
        QCOMPARE(flow.opened.size(), 1);
        QVERIFY(QFile::exists(flow.opened.first() + u"/secret.txt"_qs));
        QVERIFY(flow.busyBalanced());
        QCOMPARE(Preferences::smbLastUser().value_or(QString()), user());
        // Read back through the key ring by host name alone; the port in the typed address plays
        // no part in the lookup.
        const auto stored = SMBKeychain::load(u"127.0.0.1"_qs, user(), SMBKeychain::Protocol::smb);
        // With remember = false there must be no item at all. init() has cleared the one saved by
        // the "remembered" row, so a hit here would come from this run.
        QCOMPARE(stored.has_value(), remember);
        if (stored)
            QCOMPARE(stored->password, password());
    }

    void listingAsksForTheRightPassword()
    {
        Flow flow;
        // The refusal comes at the listing stage here, before any share is chosen. After the
        // credentials the next dialog must be the share list, and opening "private" must need no
        // further sign-in: the accepted login carries over to the mount.
        QVERIFY2(flow.run({SMBDialogScript::address(u"smb://"_qs + server(), false, user(), u"wrong"_qs),
                           SMBDialogScript::credentials(user(), password(), false),
                           SMBDialogScript::share(u"private"_qs)}),
                 qPrintable(flow.script.failures.join(u", ")));
        QCOMPARE(flow.script.messages.value(1), u"Nesprávné jméno nebo heslo"_qs);
        QCOMPARE(flow.script.offeredShares,
                 (QStringList{u"private"_qs, u"public"_qs, u"Team Data"_qs, u"Zálohy Disk"_qs}));
        QCOMPARE(flow.opened.size(), 1);
        QVERIFY(QFile::exists(flow.opened.first() + u"/secret.txt"_qs));
        QVERIFY(flow.busyBalanced());
    }

    void storedPasswordIsUsed()
    {
        // Saved before the flow starts, while the address step gives no user or password. Since
        // "private" turns guests away and no credentials step is scripted, the flow can only get
        // in with the stored item.
        SMBKeychain::save(u"127.0.0.1"_qs, user(), password(), SMBKeychain::Protocol::smb);
        Flow flow;
        QVERIFY2(flow.run({SMBDialogScript::address(u"smb://"_qs + server() + u"/private"_qs)}),
                 qPrintable(flow.script.failures.join(u", ")));
        QCOMPARE(flow.opened.size(), 1);
        QVERIFY(QFile::exists(flow.opened.first() + u"/secret.txt"_qs));
    }

    void alreadyMountedOpensTheExistingFolder()
    {
        QStringList firstOpened;
        {
            // The inner block ends the first Flow, with its prompt and script, before the second
            // one is made, so two sets of scripted answers are not alive together. Only the opened
            // folder is carried out.
            Flow first;
            QVERIFY2(first.run({SMBDialogScript::address(u"smb://"_qs + server() + u"/public"_qs)}),
                     qPrintable(first.script.failures.join(u", ")));
            firstOpened = first.opened;
        }
        QCOMPARE(firstOpened.size(), 1);
        Flow again;
        // The share is typed in other letter case on purpose: it must be recognised as the mounted
        // "public" and give the very same folder, not a second mount.
        QVERIFY2(again.run({SMBDialogScript::address(u"smb://"_qs + server() + u"/PUBLIC"_qs)}),
                 qPrintable(again.script.failures.join(u", ")));
        QCOMPARE(again.prompt.questions.size(), 0);
        QCOMPARE(again.opened, firstOpened);
    }

    void failuresEndInOneAlert_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text"); // empty: not compared
        QTest::addColumn<QString>("details");
        // In our words; what the helper or the mount service said behind Show Details.
        QTest::newRow("listing, refused port")
            << u"smb://127.0.0.1:1"_qs << u"Server „127.0.0.1“ není dostupný"_qs
            << u"Server odmítl spojení: zkontrolujte adresu a port."_qs
            << u"tandro-smbutil: //127.0.0.1:1: Connection refused"_qs;
        // The share is in the address, so listing is skipped and the refusal comes from the mount.
        // Title and text match the listing row; the details differ in their source, and describe()
        // is called because its words follow the system's language.
        QTest::newRow("mounting, refused port")
            << u"smb://127.0.0.1:1/public"_qs << u"Server „127.0.0.1“ není dostupný"_qs
            << u"Server odmítl spojení: zkontrolujte adresu a port."_qs
            << SMBMountService::describe(ECONNREFUSED);
        QTest::newRow("no such share")
            << u"smb://"_qs + server() + u"/nothing"_qs << u"Sdílená složka nenalezena"_qs
            << u"Na serveru „127.0.0.1“ neexistuje sdílená složka „nothing“."_qs << QString();
    }

    void failuresEndInOneAlert()
    {
        QFETCH(QString, typed);
        QFETCH(QString, title);
        QFETCH(QString, text);
        QFETCH(QString, details);
        Flow flow;
        QVERIFY2(flow.run({SMBDialogScript::address(typed)}), qPrintable(flow.script.failures.join(u", ")));
        // Checked before first() is used below: on a different count the test returns here, so an
        // empty list is not accessed.
        QCOMPARE(flow.prompt.questions.size(), 1);
        QCOMPARE(flow.prompt.questions.first().title, title);
        if (!text.isEmpty())
            QCOMPARE(flow.prompt.questions.first().text, text);
        QCOMPARE(flow.prompt.questions.first().details, details);
        QVERIFY(flow.opened.isEmpty());
        // One text and its clearing: the flow stops after the stage that failed and does not go on
        // to another.
        QCOMPARE(flow.busy.size(), 2);
        QVERIFY(flow.busyBalanced());
    }

    void givesUpAfterNineAttempts_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("title");
        QTest::newRow("listing") << u"smb://"_qs + server()
                                 << u"Seznam sdílených složek se nepodařilo načíst"_qs;
        QTest::newRow("mounting") << u"smb://"_qs + server() + u"/private"_qs << u"Připojení se nezdařilo"_qs;
    }

    void givesUpAfterNineAttempts()
    {
        QFETCH(QString, typed);
        QFETCH(QString, title);
        // The address dialog supplies the first attempt and the loop eight more: 1 + 8 = 9 wrong
        // logins.
        QList<SMBDialogScript::Step> steps{SMBDialogScript::address(typed, false, user(), u"wrong"_qs)};
        for (int i = 0; i < 8; ++i)
            steps.append(SMBDialogScript::credentials(user(), u"wrong"_qs, false));
        Flow flow;
        // Nine round trips to the server need more than the usual minute.
        QVERIFY2(flow.run(steps, 120000), qPrintable(flow.script.failures.join(u", ")));
        // Giving up sooner would leave steps here, and asking a tenth time would meet an empty
        // script, so the limit is pinned from both sides.
        QVERIFY(flow.script.steps.isEmpty());
        // Nine attempts, each with a text and its clearing: 9 × 2 = 18.
        QCOMPARE(flow.busy.size(), 18);
        QVERIFY(flow.busyBalanced());
        QCOMPARE(flow.prompt.questions.size(), 1);
        QCOMPARE(flow.prompt.questions.first().title, title);
        QVERIFY(!flow.prompt.questions.first().text.isEmpty());
        QVERIFY(flow.opened.isEmpty());
    }

    void invalidAddressAsksAgain()
    {
        Flow flow;
        // An address that is refused brings the address dialog back. The first has the wrong
        // scheme, the second the right scheme but no server, and the cancel at the third dialog
        // ends the flow.
        QVERIFY2(flow.run({SMBDialogScript::address(u"ftp://nas"_qs), SMBDialogScript::address(u"smb://"_qs),
                           SMBDialogScript::cancel()}),
                 qPrintable(flow.script.failures.join(u", ")));
        QCOMPARE(flow.prompt.questions.size(), 2);
        QCOMPARE(flow.prompt.questions.at(0).title, u"Neplatná adresa"_qs);
        QCOMPARE(flow.prompt.questions.at(0).text,
                 u"Podporovány jsou jen adresy SMB (smb://server/sdileni)."_qs);
        QCOMPARE(flow.prompt.questions.at(1).text, u"V adrese chybí název nebo IP adresa serveru."_qs);
        // Both addresses are turned down before any contact with a server, so no wait is announced
        // and neither gets into the history.
        QVERIFY(flow.busy.isEmpty());
        QVERIFY(Preferences::smbHistory().isEmpty());
    }

    void cancellingEndsQuietly_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("asked");
        // Cancelled at the share dialog, after a listing that worked.
        QTest::newRow("share list") << u"smb://"_qs + server() << u"Sdílené složky na serveru „127.0.0.1“"_qs;
        // Cancelled at the credentials dialog that follows the guest's refusal. The message asks
        // for a login and does not speak of a wrong password, as none was given.
        QTest::newRow("sign-in for a guest")
            << u"smb://"_qs + server() + u"/private"_qs << u"Server „127.0.0.1“ vyžaduje přihlášení"_qs;
    }

    void cancellingEndsQuietly()
    {
        QFETCH(QString, typed);
        QFETCH(QString, asked);
        Flow flow;
        QVERIFY2(flow.run({SMBDialogScript::address(typed), SMBDialogScript::cancel()}),
                 qPrintable(flow.script.failures.join(u", ")));
        // Proves that the cancel met the intended second dialog and not an earlier one.
        QCOMPARE(flow.script.messages.value(1), asked);
        QCOMPARE(flow.prompt.questions.size(), 0);
        QVERIFY(flow.opened.isEmpty());
        QVERIFY(flow.busyBalanced());
    }
};

TANDRO_SESSION_TEST_MAIN(TestSMBConnect)
#include "tst_smb_connect.moc"
