// SPDX-License-Identifier: GPL-3.0-or-later
// Entering a folder the user may not read. CI runs as root, who may read everything, so the
// panel runs in a child process of this program as the unprivileged user "nobody".
#include "core/Preferences.h"
#include "platform/DirectoryWatcher.h"
#include "support/PanelTestSupport.h"
#include "support/ScriptedPrompt.h"
#include "support/TestMain.h"

#include <QProcess>
#include <QStandardPaths>

#include <pwd.h>
#include <unistd.h>

using namespace paneltest;

namespace {
// One program plays two parts, and main picks between them by whether this variable is set. The
// outer test builds a readable and a locked folder, passes their paths through the environment and
// starts the program again, without privileges when it is root. The child loads the readable
// folder, then the locked one, and checks that the refusal leaves the panel as it was. Its exit
// code and output become the outer test's result, so owners and modes must be settled before the
// child starts.
const char* readableVar = "TANDRO_ACCESS_READABLE";
const char* lockedVar = "TANDRO_ACCESS_LOCKED";
} // namespace

/// Runs as the unprivileged user: the panel itself.
class UnreadableFolderSubject : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void errorIsShownAndTheListingAndWatchStay()
    {
        const QString readable = qEnvironmentVariable(readableVar);
        const QString locked = qEnvironmentVariable(lockedVar);
        // As root the locked folder would simply open, and the checks below would say nothing
        // about a refusal.
        QVERIFY(::geteuid() != 0);
        ScriptedPrompt prompt;
        FilePanelView panel(u"panelA"_qs);
        QVERIFY(listed(panel));
        // The set names the item to be selected after loading; the selection is checked again
        // after the failed load.
        QVERIFY(load(panel, readable, QSet<QString>{u"visible.txt"_qs}));
        QCOMPARE(itemNames(panel), QStringList{u"visible.txt"_qs});

        // The load is expected to finish even though the folder is refused; the refusal shows in
        // the alert, not in this result.
        QVERIFY(load(panel, locked));
        QCOMPARE(prompt.alerts.size(), 1);
        QCOMPARE(prompt.alerts.first().title, Error::fromErrno(EACCES, locked).message);
        QCOMPARE(prompt.alertWindows.first(), panel.window());
        QCOMPARE(localPath(panel), readable);
        QCOMPARE(itemNames(panel), QStringList{u"visible.txt"_qs});
        QCOMPARE(selectedNames(panel), QStringList{u"visible.txt"_qs});
        // The stored path must still be the readable folder, not the one that was refused.
        QCOMPARE(Preferences::panelPath(u"panelA"_qs), std::optional<QString>(readable));

        // The previous watch is still in place: a new file shows up.
        QCOMPARE(panel.watcher()->watchedPath(), readable);
        touch(readable + u"/arrived.txt"_qs);
        // The change arrives through the event loop some time after the file is made, so the check
        // is repeated for up to three seconds.
        QTRY_VERIFY_WITH_TIMEOUT(itemNames(panel).contains(u"arrived.txt"_qs), 3000);
        QCOMPARE(prompt.alerts.size(), 1);
    }
};

class TestPanelAccess : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void unreadableFolderAsUnprivilegedUser()
    {
        QTemporaryDir base;
        QVERIFY(base.isValid());
        // QTemporaryDir starts with mode 0700. This makes it 0755, so another user can pass
        // through to the two folders.
        QVERIFY(QFile::setPermissions(base.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                       QFile::ReadOther | QFile::ExeOther | QFile::ReadGroup |
                                                       QFile::ExeGroup));
        const QString readable = base.filePath(u"readable"_qs);
        const QString locked = base.filePath(u"locked"_qs);
        QVERIFY(QDir().mkpath(readable));
        QVERIFY(QDir().mkpath(locked));
        touch(readable + u"/visible.txt"_qs);
        // The file is created while the folder is still open to this process; without root, it
        // could not be added once the mode is cleared.
        touch(locked + u"/secret.txt"_qs);

        QStringList program;
        const bool root = ::geteuid() == 0;
        if (root) {
            const QString setpriv = QStandardPaths::findExecutable(u"setpriv"_qs);
            const passwd* nobody = ::getpwnam("nobody");
            if (setpriv.isEmpty() || !nobody)
                QSKIP("running the panel unprivileged needs setpriv and the user nobody");
            // The subject writes into the readable folder; the locked one stays root's, mode 0700.
            QVERIFY(::chown(QFile::encodeName(readable).constData(), nobody->pw_uid, nobody->pw_gid) == 0);
            // The owner's full access does not help the child, which runs under another user id
            // and gets nothing from 0700.
            QVERIFY(QFile::setPermissions(locked, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
            // Clearing the extra groups keeps the child from holding on to group rights inherited
            // from root.
            program = {setpriv, u"--reuid=nobody"_qs, u"--regid=nogroup"_qs, u"--clear-groups"_qs};
        } else {
            // Without root the child has the same user id and owns the folder, so even the owner's
            // bits must go.
            QVERIFY(QFile::setPermissions(locked, QFileDevice::Permissions()));
        }
        // Under root this becomes the command that setpriv runs after its options; otherwise it is
        // the only entry and so the program itself.
        program.append(QCoreApplication::applicationFilePath());

        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(readableVar), readable);
        env.insert(QString::fromLatin1(lockedVar), locked);
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::MergedChannels);
        // start() takes the list by reference, so it sees what is left after takeFirst(): the
        // options and the test program under root, or no arguments.
        child.start(program.takeFirst(), program);
        QVERIFY2(child.waitForFinished(60000), "the unprivileged subject did not finish");
        const QByteArray output = child.readAll();
        if (child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
            QFAIL(output.constData());

        // The owner's rights come back so that QTemporaryDir can empty and remove the folder when
        // the test is not run by root.
        QFile::setPermissions(locked, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
};

int main(int argc, char* argv[])
{
    // Both parts pass here before the application object or any panel exists, so neither works
    // with the user's real home.
    testsupport::isolateHome();
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Tandro"));
    QApplication::setApplicationName(QStringLiteral("Tandro"));
    if (qEnvironmentVariableIsSet(readableVar)) {
        UnreadableFolderSubject subject;
        return QTest::qExec(&subject, argc, argv);
    }
    TestPanelAccess tc;
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_panel_access.moc"
