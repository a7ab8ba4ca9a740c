// SPDX-License-Identifier: GPL-3.0-or-later
// tandro-test: exclusive gvfs-mounts
// Mounting the test smbd's shares through the test session's real GVfs; a mounted share is a
// folder under the session's FUSE folder.
#include "smb/SMBMountService.h"
#include "support/DesktopSession.h"

#include <QDir>
#include <QTimer>

#include <cstdio>
#include <cstring>

using testsupport::ServerEnvironment;

namespace {

struct Outcome
{
    // Stands until the callback writes a real status.
    int status = -999;
    QStringList points;
};

QUrl shareURL(const QString& share, int port = 0)
{
    QUrl url;
    url.setScheme(u"smb"_qs);
    url.setHost(u"127.0.0.1"_qs);
    // Port 0 means the test server's own, looked up at run time; another value, such as 1 for a
    // refused connection, is used as given.
    url.setPort(port ? port : ServerEnvironment::instance().port(u"SMB_PORT"_qs));
    // A URL with a host needs a path that starts with a slash. setPath() takes plain text, so
    // "Team Data" can be passed with its space.
    url.setPath(u"/"_qs + share);
    return url;
}

// Tests for null, not for empty: QString() becomes "not given", while u""_qs stays an empty text
// that was given. The "guest refused" and "empty password" rows rely on this difference.
std::optional<QString> optional(const QString& text)
{
    return text.isNull() ? std::nullopt : std::optional<QString>(text);
}

// Makes the asynchronous mount synchronous for the tests. False means that no reply came within a
// minute; a refused mount still returns true, with the reason in `outcome`.
bool mountAndWait(const QUrl& url, const QString& user, const QString& password, Outcome& outcome)
{
    // The receiver, the flag and the references held by the callback belong to this call, so the
    // function has to wait for the reply before it returns.
    QObject receiver;
    bool done = false;
    SMBMountService::mount(url, optional(user), optional(password), &receiver,
                           [&](int status, QStringList points) {
                               // The outcome is written before the flag that ends the wait.
                               outcome = Outcome{status, points};
                               done = true;
                           });
    return QTest::qWaitFor([&] { return done; }, 60000);
}

// The share's folder on the server's own disk, which lets a test look at a file without going
// through the mount.
QString sharesFolder(const QString& share)
{
    return ServerEnvironment::instance().value(u"SMB_SHARES"_qs) + u'/' + share;
}

// The child's side of the no-GLib-dispatcher case: one mount, its status printed.
int probe(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QObject receiver;
    // Printed unchanged if the deadline passes without a reply, so the parent sees -999 and not a
    // false success.
    int result = -999;
    SMBMountService::mount(shareURL(u"public"_qs), std::nullopt, std::nullopt, &receiver,
                           [&](int status, QStringList) {
                               result = status;
                               app.quit();
                           });
    // A deadline for a reply that never comes. It is shorter than the parent's 90 seconds, so the
    // child can still print its line before the parent gives up.
    QTimer::singleShot(60000, &app, &QCoreApplication::quit);
    app.exec();
    // The parent compares this line word for word: the mount's status, then 1 or 0 for whether the
    // event loop serves GLib.
    std::printf("%d %d\n", result, int(SMBMountService::eventLoopServesGLib()));
    return 0;
}

} // namespace

class TestSMBMount : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { REQUIRE_SERVERS(); }
    // The tests expect `mounted` from a first mount; a share left by the row before would answer
    // `alreadyMounted` instead.
    void init() { testsupport::unmountShares(); }
    void cleanupTestCase() { testsupport::unmountShares(); }

    void guestShareMountsAsAFolder()
    {
        // The usual case, with Qt running on GLib's loop;
        // withoutQtsGLibDispatcherTheMountStillReports() covers the other one.
        QVERIFY(SMBMountService::eventLoopServesGLib());
        Outcome outcome;
        QVERIFY(mountAndWait(shareURL(u"public"_qs), QString(), QString(), outcome));
        QCOMPARE(outcome.status, SMBStatus::mounted);
        QCOMPARE(outcome.points.size(), 1);
        const QString folder = outcome.points.first();
        QVERIFY2(folder.startsWith(ServerEnvironment::instance().value(u"SESSION_GVFS"_qs)),
                 qPrintable(folder));
        QVERIFY(QFile::exists(folder + u"/readme.txt"_qs));
        // A real folder: what is written there lands on the server.
        QFile file(folder + u"/written-through-mount.txt"_qs);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("via gvfs");
        // Closed before the server's copy is read, so that the data has left the file's buffer.
        file.close();
        // Read from the server's folder and not through the mount, which could show its own cached
        // copy.
        QFile onServer(sharesFolder(u"public"_qs) + u"/written-through-mount.txt"_qs);
        QVERIFY(onServer.open(QIODevice::ReadOnly));
        QCOMPARE(onServer.readAll(), QByteArray("via gvfs"));
        // Removed on the server's side, since unmounting would leave the file in the share for
        // later runs.
        onServer.remove();
    }

    void alreadyMountedIsFound_data()
    {
        QTest::addColumn<QString>("share");
        QTest::addColumn<int>("port"); // 0: the test server's, -1: none given
        QTest::addColumn<bool>("found");
        // Share names are matched without regard to letter case.
        QTest::newRow("share in other case") << u"PUBLIC"_qs << 0 << true;
        QTest::newRow("another share") << u"Team Data"_qs << 0 << false;
        // The same host on another port is another server.
        QTest::newRow("no port, so 445") << u"public"_qs << -1 << false;
        QTest::newRow("another port") << u"public"_qs << 1 << false;
    }

    void alreadyMountedIsFound()
    {
        QFETCH(QString, share);
        QFETCH(int, port);
        QFETCH(bool, found);
        Outcome first;
        QVERIFY(mountAndWait(shareURL(u"public"_qs), QString(), QString(), first));
        QCOMPARE(first.status, SMBStatus::mounted);
        // Mounting the same share twice is not an error: the second reply has a status of its own,
        // which tells that nothing new was mounted.
        Outcome again;
        QVERIFY(mountAndWait(shareURL(u"public"_qs), QString(), QString(), again));
        QCOMPARE(again.status, SMBStatus::alreadyMounted);
        // Port -1 becomes "none given", 0 the test server's port, and 1 stays 1.
        const std::optional<int> asked =
            port < 0 ? std::nullopt
                     : std::optional<int>(port ? port : ServerEnvironment::instance().port(u"SMB_PORT"_qs));
        const QString point =
            SMBMountService::existingMountPoint(u"127.0.0.1"_qs, share, asked, std::nullopt);
        if (found) {
            QCOMPARE(point, first.points.value(0));
        } else {
            // When nothing matches, existingMountPoint() may still return a path. It must be
            // neither the mounted folder nor one that exists, so a caller has to check before
            // opening it.
            QVERIFY2(point != first.points.value(0), qPrintable(point));
            QVERIFY2(!QFileInfo::exists(point), qPrintable(point));
        }
    }

    void fallbackNamesTheFolderTheServiceUses()
    {
        // Nothing is mounted yet: the expected folder; once mounted, the service's own.
        const int port = ServerEnvironment::instance().port(u"SMB_PORT"_qs);
        // Asked before the mount, so this answer is worked out from host, share and port and not
        // read from the list of mounts.
        const QString expected =
            SMBMountService::existingMountPoint(u"127.0.0.1"_qs, u"Team Data"_qs, port, std::nullopt);
        QVERIFY(!QFileInfo::exists(expected));
        Outcome outcome;
        QVERIFY(mountAndWait(shareURL(u"Team Data"_qs), QString(), QString(), outcome));
        QCOMPARE(outcome.status, SMBStatus::mounted);
        // The folder worked out beforehand must equal the one the service reports, space in the
        // share's name included; a change in how the service names folders would show up here.
        QCOMPARE(outcome.points.value(0), expected);
        QVERIFY(QFile::exists(expected + u"/plan.txt"_qs));
    }

    void credentials_data()
    {
        QTest::addColumn<QString>("user"); // null: guest
        QTest::addColumn<QString>("password");
        QTest::addColumn<int>("status");
        const QString user = ServerEnvironment::instance().value(u"SMB_USER"_qs);
        const QString password = ServerEnvironment::instance().value(u"SMB_PASSWORD"_qs);
        // Null texts, so optional() passes no login, and "private" refuses the guest with the same
        // status as a wrong password.
        QTest::newRow("guest refused") << QString() << QString() << SMBStatus::refused;
        QTest::newRow("wrong password") << user << u"wrong"_qs << SMBStatus::refused;
        // Turned away before the server is asked: "Invalid argument".
        QTest::newRow("empty password") << user << u""_qs << EINVAL;
        // The three accepted rows use the same password and differ in how the account is written:
        // plain, with a domain, and as a name the server maps.
        QTest::newRow("right password") << user << password << SMBStatus::mounted;
        QTest::newRow("domain account") << u"WORKGROUP;"_qs + user << password << SMBStatus::mounted;
        QTest::newRow("mapped name with a space") << u"tandro user"_qs << password << SMBStatus::mounted;
    }

    void credentials()
    {
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(int, status);
        Outcome outcome;
        QVERIFY(mountAndWait(shareURL(u"private"_qs), user, password, outcome));
        QCOMPARE(outcome.status, status);
        // A file inside the share proves that the folder can be read, not merely that a status
        // came back. A failed mount must not report any folder.
        if (status == SMBStatus::mounted)
            QVERIFY(QFile::exists(outcome.points.value(0) + u"/secret.txt"_qs));
        else
            QVERIFY(outcome.points.isEmpty());
    }

    void wrongThenRightPassword()
    {
        const QString user = ServerEnvironment::instance().value(u"SMB_USER"_qs);
        Outcome outcome;
        QVERIFY(mountAndWait(shareURL(u"private"_qs), user, u"wrong"_qs, outcome));
        QCOMPARE(outcome.status, SMBStatus::refused);
        // Same share and user straight after the refusal: the wrong password must not be
        // remembered by the service and used again. The callback replaces the whole outcome, so
        // nothing of the first reply remains.
        QVERIFY(mountAndWait(shareURL(u"private"_qs), user,
                             ServerEnvironment::instance().value(u"SMB_PASSWORD"_qs), outcome));
        QCOMPARE(outcome.status, SMBStatus::mounted);
        QVERIFY(QFile::exists(outcome.points.value(0) + u"/secret.txt"_qs));
    }

    void failures_data()
    {
        QTest::addColumn<QString>("share");
        QTest::addColumn<int>("port"); // 0: the test server's
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("notReachable");
        // A closed port gives the system's own error number and counts as not reachable.
        QTest::newRow("refused port") << u"public"_qs << 1 << ECONNREFUSED << true;
        // The server answered, so this is not a matter of reachability and has a status of its
        // own.
        QTest::newRow("no such share") << u"nothing-here"_qs << 0 << SMBStatus::noSuchShare << false;
    }

    void failures()
    {
        QFETCH(QString, share);
        QFETCH(int, port);
        QFETCH(int, status);
        QFETCH(bool, notReachable);
        Outcome outcome;
        QVERIFY(mountAndWait(shareURL(share, port), QString(), QString(), outcome));
        QCOMPARE(outcome.status, status);
        QCOMPARE(SMBStatus::isNotReachable(outcome.status), notReachable);
        QVERIFY(outcome.points.isEmpty());
    }

    void describeNamesTheReasonAndNumber()
    {
        // The system's own words, in the system's language, then our number.
        QCOMPARE(SMBMountService::describe(ECONNREFUSED),
                 QString::fromLocal8Bit(std::strerror(ECONNREFUSED)) + u" (kód 111)"_qs);
        // The words come from ECANCELED but the number shown is our status, -128, so a description
        // can be traced back to the value the callback got.
        QCOMPARE(SMBMountService::describe(SMBStatus::cancelled),
                 QString::fromLocal8Bit(std::strerror(ECANCELED)) + u" (kód -128)"_qs);
    }

    void withoutQtsGLibDispatcherTheMountStillReports()
    {
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Qt reads this when it sets up its event loop and then uses its own dispatcher in place
        // of GLib's. It has to be set for a new process, as this one already has its loop.
        env.insert(u"QT_NO_GLIB"_qs, u"1"_qs);
        // Sends main() of the same program into probe() instead of the test run.
        env.insert(u"TANDRO_MOUNT_PROBE"_qs, u"1"_qs);
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(child.waitForFinished(90000));
        // The first 0 is the mount's status. The second shows that eventLoopServesGLib() was
        // false, so the child really ran without GLib's loop and the reply arrived all the same.
        QCOMPARE(QString::fromUtf8(child.readAllStandardOutput()).trimmed(), u"0 0"_qs);
    }
};

int main(int argc, char* argv[])
{
    // The probe child inherits the session and the confined resolver from this process.
    if (qEnvironmentVariableIsSet("TANDRO_MOUNT_PROBE"))
        return probe(argc, argv);
    // Home folder and session are set up before QApplication is made, so the application and the
    // child started later find them in the environment.
    testsupport::isolateHome();
    testsupport::joinDesktopSession();
    QApplication app(argc, argv);
    TestSMBMount tc;
    return QTest::qExec(&tc, argc, argv);
}
#include "tst_smb_mount.moc"
