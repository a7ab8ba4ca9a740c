// SPDX-License-Identifier: GPL-3.0-or-later
// tandro-test: bilingual
// A panel showing folders of the loopback FTP and SFTP servers: connecting (a refused login
// leaves the panel alone), browsing, the path bar, hidden entries, copying and moving both
// ways with the conflict questions, and opening and deleting server files. What arrived is
// checked on the servers' disks.
#include "connect/RemoteConnectDialog.h"
#include "core/Preferences.h"
#include "platform/TempFolder.h"
#include "platform/Trash.h"
#include "support/ModalScript.h"
#include "support/OpenedUrls.h"
#include "support/PanelTestSupport.h"
#include "support/RemoteServers.h"
#include "support/ScriptedPrompt.h"
#include "support/TestMain.h"
#include "widgets/BusyOverlayView.h"

#include <QCheckBox>
#include <QDesktopServices>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QSignalSpy>
#include <QToolButton>
#include <QUuid>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace paneltest;
using testsupport::Server;
using testsupport::ServerFolder;
// Drives two file panels, a local one and one on a loopback server, the way a user would: through
// dialogs, clicks, keys and drops. Each test puts files on the server's disk, connects the remote
// panel through a new session, starts an action and reads the job title at once, then waits for
// idle() before it looks at the results. Questions and alerts are answered and recorded by a
// ScriptedPrompt, so their number and wording can be compared. Expected texts exist in English and
// Czech, chosen by english(). The panels, the temporary folder and the delegate are shared members
// that init() sets up anew or resets before each test.
Q_DECLARE_METATYPE(testsupport::Server)
Q_DECLARE_METATYPE(ConflictChoice)

namespace {

// Picks the expected wording. Any test language other than "en" is taken as Czech, so a third
// language would need more than this one switch.
bool english()
{
    return testsupport::testLanguage() == u"en";
}

// Creates missing parent folders and replaces a file already there. A file that cannot be opened
// ends the whole run, because the test would otherwise fail later at a place that says little
// about the cause.
void writeFile(const QString& path, const QByteArray& data)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        qFatal("cannot write %s", qPrintable(path));
    file.write(data);
}

// A missing file and an empty one both give an empty array. Tests that must tell them apart ask
// QFile::exists() as well.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void addServerRows()
{
    QTest::addColumn<Server>("server");
    QTest::newRow("ftp") << Server::ftp;
    QTest::newRow("sftp") << Server::sftpPassword;
}

} // namespace

class TestPanelRemote : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> tmp;
    // The folder inside tmp that panelA shows when a test starts, and where downloads are
    // expected. Its path changes with each test, as tmp is made anew.
    QString local;
    std::unique_ptr<FilePanelView> panelA; // local
    std::unique_ptr<FilePanelView> panelB; // remote
    RecordingDelegate links;

    /// Shows `folder` of the server in `panel` through a new session and waits for it.
    [[nodiscard]] bool connectPanel(FilePanelView& panel, const RemoteConfig& config, const QString& folder)
    {
        panel.loadRemote(folder, QSet<QString>(), std::make_shared<RemoteSession>(config));
        // All three must hold: a panel whose listing ended may have stayed local or may still show
        // an earlier folder, and then the test should stop here.
        return listed(panel, 60000) && panel.isRemote() && panel.remotePath() == folder;
    }

    // Waits until no job runs, neither panel is busy and neither is listing, all at the same
    // moment. The conditions belong together, because a finished job can be followed by a listing,
    // and names read between the two would be old. Gives false when the timeout, in milliseconds,
    // runs out.
    [[nodiscard]] bool idle(int timeout = 60000)
    {
        return QTest::qWaitFor(
            [&] {
                return noJobs() && panelA->busyCount() == 0 && panelB->busyCount() == 0 &&
                       !panelA->isListing() && !panelB->isListing();
            },
            timeout);
    }

private Q_SLOTS:
    void initTestCase() { REQUIRE_SERVERS(); }

    void init()
    {
        tmp = std::make_unique<QTemporaryDir>();
        local = tmp->filePath(u"local"_qs);
        QVERIFY(QDir().mkpath(local));
        // Emptied so that a file found in the Trash later was put there by the running test.
        // downloadConflicts() looks for r.txt under its plain name and would be misled by a
        // leftover.
        QDir(Trash::homeTrash()).removeRecursively();
        // The expected lists of names leave out dot files, so hidden entries have to be off at the
        // start, whatever was set before.
        Preferences::setShowHidden(false);
        panelA = std::make_unique<FilePanelView>(u"panelA"_qs);
        panelB = std::make_unique<FilePanelView>(u"panelB"_qs);
        // The delegate outlives the single test, so its counter starts again from zero and it gets
        // the new panels before they get it.
        links.modified = 0;
        links.a = panelA.get();
        links.b = panelB.get();
        panelA->setDelegate(&links);
        panelB->setDelegate(&links);
        QVERIFY(load(*panelA, local));
        // Waits for the first listing of panelB too. Otherwise a later wait in a test could be met
        // by this listing and not by the one the test started.
        QVERIFY(listed(*panelB));
    }

    void cleanup()
    {
        // Jobs and listings have to end before the panels are destroyed, and before init()
        // replaces the temporary folder they may be working in.
        QVERIFY(idle());
        panelA.reset();
        panelB.reset();
    }

    // ---- Connecting ---------------------------------------------------------------------------

    // A refused login leaves the dialog open with the reason, the panel as it was; the
    // password put right there connects.
    void wrongPasswordKeepsTheDialogOpen_data() { addServerRows(); }
    void wrongPasswordKeepsTheDialogOpen()
    {
        QFETCH(Server, server);
        const RemoteConfig config = testsupport::serverConfig(server);
        // Made before it is listed: nothing changes in it later that would list it again.
        const QString shown = tmp->filePath(u"shown"_qs);
        QVERIFY(QDir().mkpath(shown));
        touch(shown + u"/mine.txt"_qs);
        QVERIFY(load(*panelA, shown));
        const QStringList before = itemNames(*panelA);
        QCOMPARE(before, QStringList{u"mine.txt"_qs});
        // Created after the folder was loaded, so it counts just the listings that happen from
        // here on, and the refused login must add none.
        QSignalSpy listings(panelA.get(), &FilePanelView::listed);

        // What the script sees while the dialog is open is stored here and compared after the
        // dialog has closed. A QVERIFY inside the lambda would leave just the lambda, not the
        // test. The defaults are values that fail the checks, such as -1 listings, so a script
        // that gave up early cannot pass.
        struct Seen
        {
            QString connecting, failure, detail;
            bool stayedOpen = false, passwordReady = false, panelAsItWas = false;
            int listingsMeanwhile = -1;
        } seen;
        ScriptedPrompt prompt;
        testsupport::ModalScript dialogs;
        dialogs.steps = {testsupport::ModalScript::on<RemoteConnectDialog>([&](RemoteConnectDialog* d) {
            // The protocol's numeric value serves as the index of the segment, so the order of the
            // segments has to follow the order of the enum.
            d->protocolControl()->segment(static_cast<int>(config.proto))->click();
            d->hostField()->setText(config.host);
            d->portField()->setText(QString::number(config.port));
            d->userField()->setText(config.user);
            d->passwordField()->setText(u"wrong password"_qs);
            d->certificateCheckbox()->setChecked(true);
            d->accept();
            // A new connection says so while it runs.
            seen.connecting = d->statusLabel()->text();
            // On a timeout the script stops and the defaults left in seen make the checks after
            // the dialog fail.
            if (!QTest::qWaitFor([d] { return !d->isConnecting(); }, 60000))
                return;
            seen.stayedOpen = d->isVisible();
            seen.failure = d->statusLabel()->text();
            seen.detail = d->detailLabel()->text();
            // The refused password is selected as well as focused, so typing replaces it without
            // deleting first.
            seen.passwordReady = d->passwordField()->hasFocus() && d->passwordField()->selectedText() == u"wrong password";
            seen.panelAsItWas = !panelA->isRemote() && localPath(*panelA) == shown && itemNames(*panelA) == before;
            seen.listingsMeanwhile = int(listings.count());
            d->passwordField()->setText(config.password);
            d->accept();
        })};
        panelA->connectFTP();
        // No step left means that the dialog did open and the script ran; nothing unexpected means
        // that no other dialog came up beside it.
        QVERIFY(dialogs.steps.isEmpty() && dialogs.unexpected.isEmpty());
        // This session is made just to build the address of the login folder, which is what the
        // status line names.
        const QString address = RemoteSession(config).displayURL(QString());
        QCOMPARE(seen.connecting,
                 english() ? u"Connecting to %1…"_qs.arg(address) : u"Připojuji k %1…"_qs.arg(address));
        QVERIFY(seen.stayedOpen);
        QCOMPARE(seen.failure, english() ? u"The server refused the login: check the user name and password."_qs
                                         : u"Server odmítl přihlášení: zkontrolujte uživatelské jméno a heslo."_qs);
        QVERIFY(!seen.detail.isEmpty());
        QVERIFY(seen.passwordReady);
        QVERIFY(seen.panelAsItWas);
        QCOMPARE(seen.listingsMeanwhile, 0); // shown as it was, not listed again
        QVERIFY(prompt.alerts.isEmpty());

        QVERIFY(listed(*panelA, 60000));
        QVERIFY(panelA->isRemote());
        // An empty path stands for the login folder. The script never filled in the path field, so
        // that is where the panel ends up.
        QCOMPARE(panelA->remotePath(), QString());
        QVERIFY(prompt.alerts.isEmpty());
        QCOMPARE(panelA->busyCount(), 0);
        // The details are remembered; the password is not.
        const QVariantMap last = Preferences::remoteLastConnection().value_or(QVariantMap());
        QCOMPARE(last.value(u"host"_qs).toString(), config.host);
        QCOMPARE(last.value(u"user"_qs).toString(), config.user);
        QVERIFY(!last.contains(u"password"_qs));
    }

    void connectingThroughTheDialog()
    {
        const RemoteConfig config = testsupport::serverConfig(Server::sftpPassword);
        ServerFolder folder(config);
        folder.write(u"docs/readme.txt"_qs, "hello");

        ScriptedPrompt prompt;
        testsupport::ModalScript dialogs;
        dialogs.steps = {testsupport::ModalScript::on<RemoteConnectDialog>([&](RemoteConnectDialog* d) {
            d->protocolControl()->segment(2)->click();
            d->hostField()->setText(u"sftp://127.0.0.1/ignored"_qs);
            d->portField()->setText(QString::number(config.port));
            d->userField()->setText(config.user);
            d->passwordField()->setText(config.password);
            // The slashes around the path are there on purpose. The panel must end up with the
            // path without them, as the comparison with folder.remote() below shows.
            d->pathField()->setText(u"/"_qs + folder.remote(u"docs"_qs) + u"/"_qs);
            d->accept();
        })};
        panelA->connectFTP();
        QVERIFY(listed(*panelA, 60000));
        QVERIFY(prompt.alerts.isEmpty());
        QVERIFY(panelA->isRemote());
        QCOMPARE(panelA->remotePath(), folder.remote(u"docs"_qs));
        QCOMPARE(itemNames(*panelA), QStringList{u"readme.txt"_qs});
        QCOMPARE(panelA->posixPath(), panelA->remote()->displayURL(folder.remote(u"docs"_qs)));

        // Leaving remote mode: the home button lists the home folder, the computer view the
        // volumes, and the session is let go.
        std::weak_ptr<RemoteSession> session = panelA->remote();
        // The pointer above is weak, so the test itself does not keep the session. It can expire
        // here just when neither the panel nor its history holds it any longer.
        panelA->goHome();
        QVERIFY(listed(*panelA));
        QVERIFY(!panelA->isRemote());
        QCOMPARE(localPath(*panelA), QDir::cleanPath(QDir::homePath()));
        QVERIFY(session.expired());

        // Back returns to the server folder, connecting again, with the selection it had.
        panelA->perform(Command::goBack);
        // Allowed as long as a first connection, because the old session is gone and going back
        // has to log in again.
        QVERIFY(listed(*panelA, 60000));
        QVERIFY(prompt.alerts.isEmpty());
        QVERIFY(panelA->isRemote());
        QCOMPARE(panelA->remotePath(), folder.remote(u"docs"_qs));
        QCOMPARE(selectedNames(*panelA), QStringList{u"readme.txt"_qs});
    }

    // ---- Browsing -----------------------------------------------------------------------------

    void browsing_data() { addServerRows(); }
    void browsing()
    {
        QFETCH(Server, server);
        const RemoteConfig config = testsupport::serverConfig(server);
        ServerFolder folder(config);
        // One call makes the whole chain of folders. The dot file and dot folder written next to
        // it must stay out of the listing until hidden entries are switched on.
        folder.makeFolder(u"a/b/c"_qs);
        folder.write(u"file.txt"_qs, "x");
        folder.write(u".htaccess"_qs, "deny");
        folder.makeFolder(u".ssh"_qs);
        const QString top = folder.remote();

        QVERIFY(connectPanel(*panelB, config, top));
        QCOMPARE(itemNames(*panelB), (QStringList{u"a"_qs, u"file.txt"_qs}));
        const QString address = panelB->remote()->displayURL(QString());
        // The test folder lies directly in the login folder, so the bar has two items: the
        // server's address and the folder's name.
        QCOMPARE(panelB->pathBar()->componentTitles(), (QStringList{address, top}));

        // Entering a folder puts its first row under the cursor (an empty folder has none);
        // going down to a/b/c and up again selects the folder left.
        const QList<std::pair<QString, QStringList>> steps{
            {u"a"_qs, {u"b"_qs}}, {u"b"_qs, {u"c"_qs}}, {u"c"_qs, {}}};
        // Each pair holds the folder to open and the selection expected inside it: opening "a"
        // selects "b", opening "b" selects "c", and opening the empty "c" selects nothing.
        for (const auto& [name, cursor] : steps) {
            // If the name is not listed, value() gives -1 instead of reading past the end of an
            // empty list, and the comparisons that follow report the failure.
            panelB->doubleClicked(panelB->rowIndexes({name}).value(0, -1));
            QVERIFY(listed(*panelB, 60000));
            QCOMPARE(selectedNames(*panelB), cursor);
        }
        QCOMPARE(panelB->remotePath(), top + u"/a/b/c"_qs);
        QCOMPARE(panelB->pathBar()->componentTitles(),
                 (QStringList{address, top, u"a"_qs, u"b"_qs, u"c"_qs}));
        panelB->goUp();
        QVERIFY(listed(*panelB, 60000));
        QCOMPARE(panelB->remotePath(), top + u"/a/b"_qs);
        QCOMPARE(selectedNames(*panelB), QStringList{u"c"_qs});

        // The path bar: the item "a" lists that folder, the first item the login folder.
        auto click = [&](const QString& title) {
            // Clicks the first button whose text is exactly the title and gives true. With no such
            // button it gives false, so the QVERIFY around the call fails and no listing is
            // awaited in vain.
            for (QToolButton* button : panelB->pathBar()->findChildren<QToolButton*>())
                if (button->text() == title)
                    return button->click(), true;
            return false;
        };
        // The panel is in a/b now, so this goes one level up, and the click on the address after
        // it goes to the login folder in one step.
        QVERIFY(click(u"a"_qs));
        QVERIFY(listed(*panelB, 60000));
        QCOMPARE(panelB->remotePath(), top + u"/a"_qs);
        QVERIFY(click(address));
        QVERIFY(listed(*panelB, 60000));
        QCOMPARE(panelB->remotePath(), QString());
        QVERIFY(itemNames(*panelB).contains(top));
        // The login folder is the top.
        panelB->goUp();
        // Checked right after the call without waiting, since an empty path has no parent and
        // goUp() must not start a listing.
        QVERIFY(!panelB->isListing());

        // A reload keeps the selection by names; hidden entries come with showHidden.
        panelB->loadRemote(top);
        QVERIFY(listed(*panelB, 60000));
        // Chosen by hand because it is not the first row. A reload that merely selected the first
        // row would give "a" and fail.
        select(*panelB, {u"file.txt"_qs});
        panelB->refresh();
        QVERIFY(listed(*panelB, 60000));
        QCOMPARE(selectedNames(*panelB), QStringList{u"file.txt"_qs});
        panelB->setShowHidden(true);
        QVERIFY(listed(*panelB, 60000));
        const QStringList all = itemNames(*panelB);
        // Compared as sets, so where the dot names are sorted among the others makes no difference
        // here.
        QCOMPARE(QSet<QString>(all.begin(), all.end()),
                 (QSet<QString>{u".ssh"_qs, u"a"_qs, u".htaccess"_qs, u"file.txt"_qs}));
        QCOMPARE(selectedNames(*panelB), QStringList{u"file.txt"_qs});
        panelB->setShowHidden(false);
        QVERIFY(listed(*panelB, 60000));
        QCOMPARE(itemNames(*panelB), (QStringList{u"a"_qs, u"file.txt"_qs}));
    }

    // ---- Uploads and downloads ----------------------------------------------------------------

    void uploadKeepsBothAndNeverOverwritesHiddenNames_data() { addServerRows(); }
    void uploadKeepsBothAndNeverOverwritesHiddenNames()
    {
        QFETCH(Server, server);
        const RemoteConfig config = testsupport::serverConfig(server);
        ServerFolder folder(config);
        folder.write(u"a.txt"_qs, "old");
        folder.write(u".env"_qs, "SECRET=server");
        writeFile(local + u"/a.txt"_qs, "new");
        writeFile(local + u"/.env"_qs, "SECRET=local");
        QVERIFY(connectPanel(*panelB, config, folder.remote()));

        ScriptedPrompt prompt;
        // One answer for one expected question. Further questions would show in the count of
        // prompt.questions below.
        prompt.conflictAnswers = {{ConflictChoice::keepBoth, false}};
        // The files were written after init() had listed this folder, so it is loaded again before
        // a row is selected by name.
        QVERIFY(load(*panelA, local));
        select(*panelA, {u"a.txt"_qs});
        panelA->copyToOtherPanel();
        // Both panels show the job in their strips and stay usable.
        QCOMPARE(panelA->busyCount(), 0);
        const QString title =
            english() ? u"Uploading “a 2.txt” to the server…"_qs : u"Nahrávám „a 2.txt“ na server…"_qs;
        // The title already says "a 2.txt": the question was answered and the free name chosen
        // before the job was queued, so the job starts with its final target.
        QCOMPARE(jobTitles(*panelA), QStringList{title});
        QCOMPARE(jobTitles(*panelB), QStringList{title});
        QVERIFY(idle());
        QVERIFY(prompt.alerts.isEmpty());
        QCOMPARE(prompt.questions.size(), 1);
        // Keeping both leaves the server's a.txt with "old" and puts "new" beside it as "a 2.txt".
        QCOMPARE(folder.read(u"a.txt"_qs), QByteArray("old"));
        QCOMPARE(folder.read(u"a 2.txt"_qs), QByteArray("new"));
        QVERIFY(itemNames(*panelB).contains(u"a 2.txt"_qs));
        // One upload reports one change to the delegate, not one for each panel that shows the
        // job.
        QCOMPARE(links.modified, 1);

        // The server's .env is not shown, yet an upload of a .env asks before replacing it.
        QVERIFY(!itemNames(*panelB).contains(u".env"_qs));
        // Hidden entries are switched on in the local panel alone, to make .env selectable there.
        // The remote panel goes on hiding its own .env, which is the case tested.
        panelA->setShowHidden(true);
        QVERIFY(listed(*panelA));
        select(*panelA, {u".env"_qs});
        // Cleared so that the count below covers the second upload alone.
        prompt.questions.clear();
        prompt.conflictAnswers = {{ConflictChoice::skip, false}};
        panelA->copyToOtherPanel();
        QVERIFY(idle());
        QCOMPARE(prompt.questions.size(), 1);
        QCOMPARE(prompt.questions.first().title, Prompt::conflictMessage(u".env"_qs).title);
        // The question was answered with skip, so the server's content must be unchanged. An
        // upload that wrote first and asked later would show "SECRET=local" here.
        QCOMPARE(folder.read(u".env"_qs), QByteArray("SECRET=server"));
    }

    void moveFromServerDeletesOnlyWhenAllArrived_data() { addServerRows(); }
    void moveFromServerDeletesOnlyWhenAllArrived()
    {
        QFETCH(Server, server);
        const RemoteConfig config = testsupport::serverConfig(server);
        ServerFolder folder(config);
        folder.write(u"whole/x.txt"_qs, "x");
        folder.write(u"whole/sub/z.txt"_qs, "z");
        folder.write(u"broken/ok.txt"_qs, "ok");
        folder.write(u"broken/secret.txt"_qs, "s");
        // Readable by nobody but root: the server cannot send it.
        QVERIFY(::chown(QFile::encodeName(folder.local(u"broken/secret.txt"_qs)).constData(), 0, 0) == 0);
        QVERIFY(::chmod(QFile::encodeName(folder.local(u"broken/secret.txt"_qs)).constData(), 0600) == 0);
        QVERIFY(connectPanel(*panelB, config, folder.remote()));

        ScriptedPrompt prompt;
        select(*panelB, {u"whole"_qs});
        panelB->moveToOtherPanel();
        // Read before any waiting, while the job is still in the strip. After idle() there would
        // be no title left to compare.
        QCOMPARE(jobTitles(*panelB), QStringList{english() ? u"Moving “whole” from the server…"_qs
                                                           : u"Přesouvám „whole“ ze serveru…"_qs});
        QVERIFY(idle());
        QVERIFY(prompt.alerts.isEmpty());
        QCOMPARE(readFile(local + u"/whole/x.txt"_qs), QByteArray("x"));
        QCOMPARE(readFile(local + u"/whole/sub/z.txt"_qs), QByteArray("z"));
        // The folder is gone from the server with its subfolder, after both files were found on
        // the local side with their contents.
        QVERIFY(!folder.exists(u"whole"_qs));
        QCOMPARE(itemNames(*panelB), QStringList{u"broken"_qs});
        QVERIFY(itemNames(*panelA).contains(u"whole"_qs));

        // A file that cannot arrive: one alert, and nothing on the server is deleted.
        select(*panelB, {u"broken"_qs});
        panelB->moveToOtherPanel();
        QVERIFY(idle());
        QCOMPARE(prompt.alerts.size(), 1);
        // The readable file did arrive and stays, although the move as a whole failed. ok.txt then
        // exists on both sides, and nothing is lost.
        QCOMPARE(readFile(local + u"/broken/ok.txt"_qs), QByteArray("ok"));
        // The failed file leaves nothing behind under its name, not even an empty file that could
        // pass for the real one.
        QVERIFY(!QFile::exists(local + u"/broken/secret.txt"_qs));
        QVERIFY(folder.exists(u"broken/ok.txt"_qs));
        QVERIFY(folder.exists(u"broken/secret.txt"_qs));
    }

    // Each row gives the answer to the question, the local files afterwards as "name=content", and
    // whether the old local file went to the Trash. The list is in name order, where "r 2.txt"
    // comes before "r.txt" because a space sorts before a dot.
    void downloadConflicts_data()
    {
        QTest::addColumn<ConflictChoice>("choice");
        QTest::addColumn<QStringList>("localFiles");
        QTest::addColumn<bool>("trashed");
        QTest::newRow("replace") << ConflictChoice::replace << QStringList{u"r.txt=remote"_qs} << true;
        QTest::newRow("keep both") << ConflictChoice::keepBoth
                                   << QStringList{u"r 2.txt=remote"_qs, u"r.txt=local"_qs} << false;
        QTest::newRow("skip") << ConflictChoice::skip << QStringList{u"r.txt=local"_qs} << false;
        QTest::newRow("cancel") << ConflictChoice::cancel << QStringList{u"r.txt=local"_qs} << false;
    }
    void downloadConflicts()
    {
        QFETCH(ConflictChoice, choice);
        QFETCH(QStringList, localFiles);
        QFETCH(bool, trashed);
        // The rows vary the answer and not the server, so one kind of login is enough here.
        const RemoteConfig config = testsupport::serverConfig(Server::sftpKey);
        ServerFolder folder(config);
        folder.write(u"r.txt"_qs, "remote");
        writeFile(local + u"/r.txt"_qs, "local");
        QVERIFY(load(*panelA, local));
        QVERIFY(connectPanel(*panelB, config, folder.remote()));

        ScriptedPrompt prompt;
        prompt.conflictAnswers = {{choice, false}};
        select(*panelB, {u"r.txt"_qs});
        panelB->copyToOtherPanel();
        QVERIFY(idle());
        QVERIFY(prompt.alerts.isEmpty());
        QStringList found;
        // Turns the folder into the form used by the rows. After "replace", for example, the
        // single entry is "r.txt=remote". Reading the whole folder also reveals files that should
        // not be there.
        for (const QString& name : QDir(local).entryList(QDir::Files, QDir::Name))
            found.append(name + u'=' + QString::fromUtf8(readFile(local + u'/' + name)));
        QCOMPARE(found, localFiles);
        // The replaced file waits in the Trash.
        QCOMPARE(readFile(Trash::homeTrash() + u"/files/r.txt"_qs),
                 trashed ? QByteArray("local") : QByteArray());
        // Whatever the answer was, a copy leaves the server's file alone.
        QCOMPARE(folder.read(u"r.txt"_qs), QByteArray("remote"));
    }

    // ---- Opening and deleting -----------------------------------------------------------------

    void openingTwiceDownloadsTwice()
    {
        const RemoteConfig config = testsupport::serverConfig(Server::ftp);
        ServerFolder folder(config);
        folder.write(u"o.txt"_qs, "open me");
        QVERIFY(connectPanel(*panelB, config, folder.remote()));

        // Collects the addresses the panel asks the desktop to open, so the test can look at the
        // downloaded files afterwards.
        testsupport::OpenedUrls desktop;
        ScriptedPrompt prompt;
        // The same file is opened twice, with idle() between, so the second opening happens when
        // the first download is complete and could have been reused.
        for (int i = 0; i < 2; ++i) {
            panelB->doubleClicked(panelB->rowIndexes({u"o.txt"_qs}).value(0, -1));
            // A job in the panel's strip; the panel itself stays usable.
            QCOMPARE(jobTitles(*panelB),
                     QStringList{english() ? u"Downloading “o.txt”…"_qs : u"Stahuji „o.txt“…"_qs});
            QCOMPARE(panelB->busyCount(), 0);
            QVERIFY(idle());
        }
        QVERIFY(prompt.alerts.isEmpty());
        QCOMPARE(desktop.urls.size(), 2);
        // The expected layout is this folder, then a folder named by a UUID, then o.txt. The
        // checks below climb it from the file upwards.
        const QString downloads = TempFolder::subfolder(u"TandroRemote"_qs).path;
        QStringList folders;
        for (const QUrl& url : desktop.urls) {
            const QFileInfo file(url.toLocalFile());
            QCOMPARE(file.fileName(), u"o.txt"_qs);
            QCOMPARE(QFileInfo(file.path()).path(), downloads);
            // fromString() gives a null UUID for text that is not one, so this checks the form of
            // the folder's name without knowing its value.
            QVERIFY(!QUuid::fromString(QFileInfo(file.path()).fileName()).isNull());
            QCOMPARE(readFile(file.filePath()), QByteArray("open me"));
            folders.append(file.path());
        }
        // Two folders mean that the second download could not overwrite the first file, which a
        // program may still have open.
        QVERIFY(folders.first() != folders.last());
        // Opening never changes the panel.
        QCOMPARE(panelB->remotePath(), folder.remote());
    }

    void deletingOnTheServer()
    {
        const RemoteConfig config = testsupport::serverConfig(Server::sftpPassword);
        ServerFolder folder(config);
        folder.write(u"d1.txt"_qs, "1");
        folder.write(u"d2.txt"_qs, "2");
        folder.write(u"sub/inner.txt"_qs, "3");
        folder.write(u"keep.txt"_qs, "4");
        QVERIFY(connectPanel(*panelB, config, folder.remote()));
        const QStringList three{u"d1.txt"_qs, u"d2.txt"_qs, u"sub"_qs};

        // Cancel deletes nothing.
        ScriptedPrompt prompt;
        // The number is the index of the button pressed. The buttons compared below are Delete and
        // Cancel, so 1 cancels and 0 deletes.
        prompt.answers = {{1, false}};
        select(*panelB, three);
        panelB->moveSelectedToTrash();
        QVERIFY(idle());
        QCOMPARE(prompt.questions.size(), 1);
        // A reference into the list of questions. It must not be used after another question is
        // asked, because a growing list may move its elements; the last use is the check of the
        // default button.
        const Prompt::Message& question = prompt.questions.first();
        QCOMPARE(question.title, english() ? u"Permanently delete 3 items from the server?"_qs
                                           : u"Opravdu trvale smazat 3 položky ze serveru?"_qs);
        QCOMPARE(question.text, english() ? u"There is no trash on the server, deletion cannot be undone."_qs
                                          : u"Na serveru není koš, smazání nejde vrátit."_qs);
        QCOMPARE(question.buttons, english() ? (QStringList{u"Delete"_qs, u"Cancel"_qs})
                                             : (QStringList{u"Smazat"_qs, u"Zrušit"_qs}));
        // Return answers Cancel: nothing on a server can be undone.
        QCOMPARE(question.defaultButton, 1);
        QVERIFY(folder.exists(u"d1.txt"_qs) && folder.exists(u"sub/inner.txt"_qs));

        prompt.answers = {{0, false}};
        // Nothing is selected again: cancelling must leave the three rows selected, and this
        // second call acts on them.
        panelB->moveSelectedToTrash();
        QCOMPARE(jobTitles(*panelB),
                 QStringList{english() ? u"Deleting from the server…"_qs : u"Mažu ze serveru…"_qs});
        // Deleting concerns the server's panel alone, so the other strip stays hidden, unlike an
        // upload, which both panels show.
        QVERIFY(panelA->jobStripView()->isHidden());
        QVERIFY(idle());
        QVERIFY(prompt.alerts.isEmpty());
        // "sub" still holds inner.txt, so its disappearance shows that a folder is deleted with
        // its contents.
        for (const QString& name : three)
            QVERIFY2(!folder.exists(name), qPrintable(name));
        QCOMPARE(itemNames(*panelB), QStringList{u"keep.txt"_qs});

        // One item is named.
        select(*panelB, {u"keep.txt"_qs});
        // Cancelled again, since just the wording matters here: three items are counted in the
        // title, a single one is called by its name.
        prompt.answers = {{1, false}};
        panelB->moveSelectedToTrash();
        QCOMPARE(prompt.questions.last().title, english()
                                                    ? u"Permanently delete “keep.txt” from the server?"_qs
                                                    : u"Opravdu trvale smazat „keep.txt“ ze serveru?"_qs);
    }

    void droppingUploadsAndAsksAboutEveryName_data() { addServerRows(); }
    void droppingUploadsAndAsksAboutEveryName()
    {
        // Files dropped from another application, as a drag carries them. On a folder row the
        // panel has never listed that folder's items, hidden ones included.
        QFETCH(Server, server);
        const RemoteConfig config = testsupport::serverConfig(server);
        ServerFolder folder(config);
        folder.write(u"Inbox/report.txt"_qs, "server report");
        folder.write(u"Inbox/.env"_qs, "SECRET=server");
        writeFile(local + u"/report.txt"_qs, "local report");
        writeFile(local + u"/.env"_qs, "SECRET=local");
        writeFile(local + u"/new.txt"_qs, "new");
        QVERIFY(connectPanel(*panelB, config, folder.remote()));
        // Builds what a drag carries, as local file addresses. The caller owns the result and has
        // to keep it for as long as the panel works with the plain pointer it is given.
        const auto dropped = [&](const QStringList& names) {
            auto data = std::make_unique<QMimeData>();
            QList<QUrl> urls;
            for (const QString& name : names)
                urls.append(QUrl::fromLocalFile(local + u'/' + name));
            data->setUrls(urls);
            return data;
        };
        const QList<int> inbox = panelB->rowIndexes({u"Inbox"_qs});
        QCOMPARE(inbox.size(), 1);
        const auto all = Qt::CopyAction | Qt::MoveAction;

        // Always a copy, onto the row or the whole table; a source that only moves is refused.
        const auto files = dropped({u"report.txt"_qs, u".env"_qs, u"new.txt"_qs});
        // The source offers both copy and move, and the panel must still propose a copy, with the
        // row kept as the target.
        const FilePanelView::DropProposal ontoRow = panelB->validateDrop(files.get(), inbox.first(), all, {});
        QCOMPARE(int(ontoRow.action), int(Qt::CopyAction));
        QCOMPARE(ontoRow.row, inbox.first());
        // Row -1 stands for the table as a whole. With move as the one action offered there is no
        // copy to choose, so the drop is ignored.
        QCOMPARE(int(panelB->validateDrop(files.get(), -1, Qt::MoveAction, {}).action),
                 int(Qt::IgnoreAction));

        ScriptedPrompt prompt;
        // The answers are used in the order of the questions: report.txt is kept twice, .env is
        // skipped. new.txt has no counterpart in Inbox and needs no answer, which is why two
        // questions are expected for three files.
        prompt.conflictAnswers = {{ConflictChoice::keepBoth, false}, {ConflictChoice::skip, false}};
        QVERIFY(panelB->acceptDrop(files.get(), inbox.first(), all, {}));
        QVERIFY(idle());
        QCOMPARE(prompt.questions.size(), 2);
        QCOMPARE(prompt.questions.at(0).title, Prompt::conflictMessage(u"report.txt"_qs).title);
        QCOMPARE(prompt.questions.at(1).title, Prompt::conflictMessage(u".env"_qs).title);
        QVERIFY(prompt.alerts.isEmpty());
        QCOMPARE(folder.read(u"Inbox/report.txt"_qs), QByteArray("server report"));
        // The free name is found inside Inbox, where report.txt is taken, so the local file
        // becomes "report 2.txt" and the server's keeps its content.
        QCOMPARE(folder.read(u"Inbox/report 2.txt"_qs), QByteArray("local report"));
        QCOMPARE(folder.read(u"Inbox/.env"_qs), QByteArray("SECRET=server"));
        QCOMPARE(folder.read(u"Inbox/new.txt"_qs), QByteArray("new"));
        // Dropping on a folder row uploads into that folder without opening it; the panel goes on
        // showing the folder above.
        QCOMPARE(panelB->remotePath(), folder.remote());
        // The source is still there, so the drop was carried out as a copy even though a move was
        // offered.
        QVERIFY(QFile::exists(local + u"/new.txt"_qs));

        // Below the rows: into the folder shown, which now lists the new file.
        QVERIFY(panelB->acceptDrop(dropped({u"new.txt"_qs}).get(), -1, all, {}));
        QVERIFY(idle());
        QCOMPARE(folder.read(u"new.txt"_qs), QByteArray("new"));
        QVERIFY(itemNames(*panelB).contains(u"new.txt"_qs));
        // Still the two questions from before: new.txt exists in Inbox, but not in the folder
        // shown, so there was nothing to ask.
        QCOMPARE(prompt.questions.size(), 2);

        // A folder that is not there: one alert, nothing asked.
        panelB->uploadIntoRemoteFolder({QUrl::fromLocalFile(local + u"/new.txt"_qs)},
                                       folder.remote(u"Gone"_qs));
        QVERIFY(idle());
        QCOMPARE(prompt.alerts.size(), 1);
        QCOMPARE(prompt.questions.size(), 2);
    }

    // ---- New folder and rename ------------------------------------------------------------------

    void newFolderOnTheServer_data() { addServerRows(); }
    void newFolderOnTheServer()
    {
        QFETCH(Server, server);
        const RemoteConfig config = testsupport::serverConfig(server);
        ServerFolder folder(config);
        // The name the program proposes depends on its language. The folder is made beforehand so
        // that the plain name is taken.
        const QString base = english() ? u"New Folder"_qs : u"Nová složka"_qs;
        folder.makeFolder(base);
        QVERIFY(connectPanel(*panelB, config, folder.remote()));

        ScriptedPrompt prompt;
        // The first pass finds the plain name taken and makes the one ending in 2. The second
        // finds both taken and goes on to 3.
        for (const QString& name : {base + u" 2"_qs, base + u" 3"_qs}) {
            panelB->perform(Command::newFolder);
            QCOMPARE(jobTitles(*panelB), QStringList{english() ? u"Creating folder “%1”…"_qs.arg(name)
                                                               : u"Vytvářím složku „%1“…"_qs.arg(name)});
            QVERIFY(panelA->jobStripView()->isHidden());
            QVERIFY(idle());
            // Looked up on the server's disk, so the folder exists there and is not merely a row
            // the panel added.
            QVERIFY(QFileInfo(folder.local(name)).isDir());
            QVERIFY(itemNames(*panelB).contains(name));
            // Made by a job, the folder is selected once listed; no editor opens on it.
            QCOMPARE(selectedNames(*panelB), QStringList{name});
            QVERIFY(!panelB->isRenaming());
        }
        QVERIFY(prompt.alerts.isEmpty());
        QCOMPARE(panelB->remotePath(), folder.remote());
    }

    void renamingOnTheServer_data() { addServerRows(); }
    void renamingOnTheServer()
    {
        QFETCH(Server, server);
        const RemoteConfig config = testsupport::serverConfig(server);
        ServerFolder folder(config);
        folder.write(u"a.txt"_qs, "a");
        folder.write(u"c.txt"_qs, "c");
        folder.write(u".env"_qs, "SECRET=server");
        QVERIFY(connectPanel(*panelB, config, folder.remote()));
        ScriptedPrompt prompt;

        // A name the folder holds, shown or hidden, is refused before the server is asked:
        // the server would replace that item. The editor opens again with what was typed.
        for (const QString& taken : {u"c.txt"_qs, u".env"_qs}) {
            // Remembered for each pass, because the alerts add up over the loop and each refused
            // name must add exactly one.
            const qsizetype alerts = prompt.alerts.size();
            QVERIFY(renameTo(*panelB, u"a.txt"_qs, taken));
            // No job was queued: the editor comes back after a listing of the folder.
            QVERIFY(noJobs());
            QVERIFY(jobTitles(*panelB).isEmpty());
            QCOMPARE(prompt.alerts.size(), alerts + 1);
            QCOMPARE(prompt.alerts.last().title,
                     english()
                         ? u"The name “%1” is already taken. Please choose a different name."_qs.arg(taken)
                         : u"Název „%1“ je již použit. Zvolte jiný název."_qs.arg(taken));
            QTRY_VERIFY(panelB->renameEditor());
            QCOMPARE(panelB->renamingOriginalName(), u"a.txt"_qs);
            // The editor keeps the refused text, while the original name beside it is still a.txt.
            // A correction therefore renames the right item and not the one whose name was typed.
            QCOMPARE(panelB->renameEditor()->text(), taken);
            // Closes the editor without renaming, so that the next pass, or the rename after the
            // loop, starts from a panel at rest.
            QTest::keyClick(panelB->renameEditor(), Qt::Key_Escape);
            QTRY_VERIFY(!panelB->isRenaming() && !panelB->isListing());
        }
        // Both files whose names were tried still have their contents, so neither was replaced.
        QCOMPARE(folder.read(u"c.txt"_qs), QByteArray("c"));
        QCOMPARE(folder.read(u".env"_qs), QByteArray("SECRET=server"));

        QVERIFY(renameTo(*panelB, u"a.txt"_qs, u"b.txt"_qs));
        QCOMPARE(jobTitles(*panelB), QStringList{english() ? u"Renaming…"_qs : u"Přejmenovávám…"_qs});
        QVERIFY(idle());
        // The two refusals from the loop; the rename to b.txt must add none.
        QCOMPARE(prompt.alerts.size(), 2);
        QVERIFY(!folder.exists(u"a.txt"_qs));
        QCOMPARE(folder.read(u"b.txt"_qs), QByteArray("a"));
        QCOMPARE(itemNames(*panelB), (QStringList{u"b.txt"_qs, u"c.txt"_qs}));
        // The selection follows the item to its new name.
        QCOMPARE(selectedNames(*panelB), QStringList{u"b.txt"_qs});

        // An item gone meanwhile: the server's refusal is the one alert; the panel stays.
        folder.write(u"gone.txt"_qs, "g");
        // Lists the folder again so that the panel has a row for gone.txt, which was written
        // behind its back.
        panelB->reloadInPlace();
        QVERIFY(idle());
        // Removed straight from the server's disk. The panel is not told and still shows the row,
        // so the rename can be started and has to fail on the server.
        QVERIFY(QFile::remove(folder.local(u"gone.txt"_qs)));
        QVERIFY(renameTo(*panelB, u"gone.txt"_qs, u"x.txt"_qs));
        QVERIFY(idle());
        QCOMPARE(prompt.alerts.size(), 3);
        QCOMPARE(panelB->remotePath(), folder.remote());
        // The row for gone.txt has disappeared and no x.txt has come, so the panel shows the
        // server's real state after the failure.
        QCOMPARE(itemNames(*panelB), (QStringList{u"b.txt"_qs, u"c.txt"_qs}));
    }

    // F2 on a name that is no UTF-8, "_x" typed at its end: over SFTP the bytes the user did
    // not edit stay as they were; FTP shows the name with U+FFFD, so the rename is refused
    // with a message saying why, and nothing changes on the server.
    void renamingANameThatIsNoUtf8_data() { addServerRows(); }
    void renamingANameThatIsNoUtf8()
    {
        QFETCH(Server, server);
        const RemoteConfig config = testsupport::serverConfig(server);
        ServerFolder folder(config);
        folder.write(u"plain.txt"_qs, "plain");
        // The bytes 0xff and 0xfe never occur in valid UTF-8. A hex escape takes in every hex
        // digit that follows, so the space after \xfe matters: a letter from a to f in its place
        // would become part of the escape.
        const QByteArray raw("bad\xff\xfe name");
        // Joined as bytes, because a detour of the raw name through QString could change the two
        // bytes that the test is about.
        const QByteArray onDisk = QFile::encodeName(folder.local()) + '/' + raw;
        {
            // The plain system call takes the name as bytes. O_EXCL makes it fail if the name
            // exists already, so the file is certain to be the one made here.
            const int fd = ::open(onDisk.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
            QVERIFY(fd >= 0);
            QCOMPARE(::write(fd, "raw", 3), 3);
            ::close(fd);
            // The test process created the file, so it is handed to the account the server logs in
            // with. getpwnam() gives null for an unknown user, which is checked before the pointer
            // is used.
            const passwd* pw = ::getpwnam(config.user.toUtf8().constData());
            QVERIFY(pw && ::chown(onDisk.constData(), pw->pw_uid, pw->pw_gid) == 0);
        }
        // The panel is put on screen because F2 and the typing go through real keyboard focus,
        // first in the table and then in the editor.
        panelB->resize(600, 400);
        panelB->show();
        QVERIFY(QTest::qWaitForWindowExposed(panelB.get()));
        QVERIFY(connectPanel(*panelB, config, folder.remote()));
        const QStringList names = itemNames(*panelB);
        QCOMPARE(names.size(), 2);
        // How the odd name is displayed depends on the protocol, so it is not spelled out: of the
        // two rows, it is the one that is not plain.txt.
        const QString shown = names.first() == u"plain.txt" ? names.last() : names.first();
        ScriptedPrompt prompt;
        select(*panelB, {shown});
        panelB->tableView()->setFocus();
        QTest::keyClick(panelB->tableView(), Qt::Key_F2);
        if (server == Server::ftp) {
            QTRY_COMPARE(prompt.alerts.size(), 1);
            QCOMPARE(prompt.alerts.first().title,
                     english()
                         ? u"“%1” can’t be used on the FTP server: its name contains bytes that aren’t valid "
                           u"UTF-8, and the server would get a different name."_qs.arg(shown)
                         : u"S položkou „%1“ nelze na serveru FTP pracovat: její název obsahuje bajty, které "
                           u"nejsou platné UTF-8, a server by dostal jiný název."_qs.arg(shown));
            QVERIFY(!panelB->renameEditor());
            QVERIFY(idle());
            // The file is still found under its original bytes.
            QVERIFY(::access(onDisk.constData(), F_OK) == 0);
        } else {
            QTRY_VERIFY(panelB->renameEditor());
            QLineEdit* editor = panelB->renameEditor();
            QCOMPARE(editor->text(), shown);
            // End drops any selection in the editor and puts the cursor last. Without it, typing
            // could replace the selected text, and with it the bytes that should survive.
            QTest::keyClick(editor, Qt::Key_End);
            QTest::keyClicks(editor, u"_x"_qs);
            QTest::keyClick(editor, Qt::Key_Return);
            QTRY_VERIFY(!panelB->isRenaming());
            QVERIFY(idle());
            QVERIFY2(prompt.alerts.isEmpty(), qPrintable(prompt.alerts.value(0).title));
            // The old name has to be gone: a copy under the new name would leave both.
            QVERIFY(::access(onDisk.constData(), F_OK) != 0);
            // The expected name is the original bytes with "_x" added. Opening it by bytes proves
            // that 0xff and 0xfe are unchanged, which a name shown on screen could not.
            const QByteArray renamedPath = onDisk + "_x";
            const int fd = ::open(renamedPath.constData(), O_RDONLY);
            QVERIFY2(fd >= 0, "the new name lost the bytes that were not UTF-8");
            // One byte larger than the content, so a file that had grown would give 4 bytes and
            // fail the comparison with 3.
            char content[4] = {};
            QCOMPARE(::read(fd, content, sizeof content), 3);
            ::close(fd);
            QCOMPARE(QByteArray(content, 3), QByteArray("raw"));
        }
        // Holds for both protocols: the neighbouring file is untouched, whether the rename was
        // refused or carried out.
        QVERIFY(folder.exists(u"plain.txt"_qs));
    }
};

TANDRO_SERVER_TEST_MAIN(TestPanelRemote)
#include "tst_panel_remote.moc"
