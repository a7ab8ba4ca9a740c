// SPDX-License-Identifier: GPL-3.0-or-later
// An SFTP session keeps one SSH connection for its operations and closes it at the end.
#include "core/Localization.h"
#include "platform/TempFolder.h"
#include "remote/HostKeys.h"
#include "support/ProcessWatch.h"
#include "support/RemoteServers.h"
#include "support/TestMain.h"

#include <QElapsedTimer>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <sys/wait.h>

#include <csignal>
#include <cstring>

using testsupport::Server;
using testsupport::ServerFolder;

namespace {

/// Our shared-connection masters: ssh processes in the background, started with -M.
QList<int> masters()
{
    QList<int> found;
    const QByteArray socketPrefix = "ControlPath=" + TempFolder::path().path.toUtf8() + '/';
    const QStringList pids = QDir(u"/proc"_qs).entryList(QDir::Dirs);
    for (const QString& name : pids) {
        const QList<QByteArray> args = testsupport::ProcessWatch::arguments(name.toInt());
        if (args.isEmpty() || args[0] != "/usr/bin/ssh" || !args.contains("-M"))
            continue;
        for (const QByteArray& a : args)
            if (a.startsWith(socketPrefix))
                found.append(name.toInt());
    }
    return found;
}

double secondsFor(const RemoteSession& session, const QString& path, int runs)
{
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < runs; ++i)
        session.list(path);
    return clock.nsecsElapsed() / 1e9;
}

} // namespace

class TestRemoteConnection : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { REQUIRE_SERVERS(); }

    void oneConnectionPerSession()
    {
        const RemoteConfig config = testsupport::serverConfig(Server::sftpPassword);
        ServerFolder folder(config);
        folder.write(u"f.txt"_qs, "f");
        QList<int> master;
        {
            const RemoteSession session(config);
            QVERIFY(!session.hasSharedConnection());
            QCOMPARE(session.list(folder.remote()).size(), 1);
            QVERIFY(session.hasSharedConnection());
            master = masters();
            QCOMPARE(master.size(), 1);
            QTemporaryDir local;
            for (int i = 0; i < 3; ++i)
                session.download(folder.remote(u"f.txt"_qs), local.filePath(u"f%1"_qs.arg(i)));
            QCOMPARE(masters(), master);
            // A second session is a second connection.
            const RemoteSession other(config);
            other.list(folder.remote());
            QCOMPARE(masters().size(), 2);
        }
        // Released sessions leave no ssh behind.
        QTRY_VERIFY(masters().isEmpty());
        QTRY_VERIFY(!QFileInfo::exists(u"/proc/%1"_qs.arg(master.first())));
    }

    void sharedConnectionIsFaster()
    {
        const RemoteConfig config = testsupport::serverConfig(Server::sftpPassword);
        ServerFolder folder(config);
        const RemoteSession shared(config, true);
        const RemoteSession separate(config, false);
        shared.list(folder.remote());
        const double withMaster = secondsFor(shared, folder.remote(), 5);
        const double without = secondsFor(separate, folder.remote(), 5);
        QVERIFY2(withMaster * 2 < without,
                 qPrintable(u"%1 s shared, %2 s separate"_qs.arg(withMaster).arg(without)));
    }

    // The master gone without a word (crashed, killed): the next operation starts a new one.
    void lostConnectionIsReplaced()
    {
        const RemoteConfig config = testsupport::serverConfig(Server::sftpKey);
        ServerFolder folder(config);
        const RemoteSession session(config);
        session.list(folder.remote());
        const QList<int> first = masters();
        QCOMPARE(first.size(), 1);
        QString socket;
        for (const QByteArray& a : testsupport::ProcessWatch::arguments(first.first()))
            if (a.startsWith("ControlPath="))
                socket = QString::fromUtf8(a.mid(int(strlen("ControlPath="))));
        QVERIFY(QFileInfo::exists(socket));
        ::kill(first.first(), SIGKILL);
        QTRY_VERIFY(masters().isEmpty());
        QVERIFY(QFileInfo::exists(socket)); // left behind: nobody listens there any more
        QCOMPARE(session.list(folder.remote()).size(), 0);
        QCOMPARE(masters().size(), 1);
        QVERIFY(masters() != first);
    }

    // The master's own error output goes to a file; a refused host key arrives from there.
    void hostKeyRefusal()
    {
        const RemoteConfig config = testsupport::serverConfig(Server::sftpKey);
        const QString knownHosts = QDir::homePath() + u"/.ssh/known_hosts"_qs;
        QDir().mkpath(QFileInfo(knownHosts).path());
        QFile file(knownHosts);
        QVERIFY(file.open(QIODevice::ReadWrite));
        const QByteArray saved = file.readAll();
        const auto restore = qScopeGuard([&] {
            file.resize(0);
            file.write(saved);
            file.close();
        });
        // Another key on record for this server: ssh must refuse to talk to it.
        QFile otherKey(config.keyPath + u".pub"_qs);
        QVERIFY(otherKey.open(QIODevice::ReadOnly));
        const QList<QByteArray> parts = otherKey.readAll().split(' ');
        file.resize(0);
        file.write("[127.0.0.1]:" + QByteArray::number(config.port) + ' ' + parts[0] + ' ' + parts[1] + '\n');
        file.flush();

        QElapsedTimer clock;
        clock.start();
        QString message;
        try {
            RemoteSession(config).list(QString());
        } catch (const Error& e) {
            message = e.message;
        }
        // Our words: what changed, where the stored key is and how to remove it.
        QVERIFY2(message.contains(u"/.ssh/known_hosts:1"_qs) && message.contains(u"ssh-keygen"_qs),
                 qPrintable(message));
        QVERIFY(clock.elapsed() < 15000);
        QVERIFY(masters().isEmpty());
    }

    // No key on record: the session refuses the server instead of storing its key unasked;
    // the check shows the key, and once trusted (in the form ssh reads) the session connects.
    void unknownServerKeyIsNeverTrustedSilently()
    {
        const RemoteConfig config = testsupport::serverConfig(Server::sftpKey);
        const QString home = QDir::homePath();
        const QString knownHosts = home + u"/.ssh/known_hosts"_qs;
        const auto restore = qScopeGuard([&] { testsupport::trustTestServer(home); });
        QVERIFY(QFile::remove(knownHosts));

        QString message;
        try {
            RemoteSession(config).list(QString());
        } catch (const Error& e) {
            message = e.message;
        }
        QCOMPARE(message, L(u"Klíč serveru není známý a nebyl potvrzen, proto se Tandro nepřipojí."));
        QVERIFY(!QFile::exists(knownHosts));

        const HostKeys::Check unknown = HostKeys::check(config);
        QCOMPARE(unknown.state, HostKeys::Check::State::unknown);
        QCOMPARE(unknown.key.type, u"ED25519"_qs);
        QVERIFY(unknown.key.fingerprint.startsWith(u"SHA256:"_qs));
        HostKeys::trust(config, unknown.key);
        QCOMPARE(HostKeys::check(config).state, HostKeys::Check::State::known);
        QVERIFY_THROWS_NO_EXCEPTION(RemoteSession(config).list(QString()));

        // A server that does not answer is no reason to ask: the connection says what is wrong.
        RemoteConfig closed = config;
        closed.port = 1;
        QCOMPARE(HostKeys::check(closed).state, HostKeys::Check::State::unchecked);
    }

    // A session never released (a job still running at quit) loses its connection at exit.
    void connectionClosedAtExit()
    {
        const RemoteConfig config = testsupport::serverConfig(Server::sftpKey);
        const pid_t child = ::fork();
        if (child == 0) {
            // The temporary home is the parent's too: it must outlive this exit.
            testsupport::isolateHome().setAutoRemove(false);
            auto* kept = new RemoteSession(config);
            kept->list(QString());
            std::exit(masters().size() == 1 ? 0 : 3);
        }
        int status = 0;
        QCOMPARE(::waitpid(child, &status, 0), child);
        QVERIFY(WIFEXITED(status));
        QCOMPARE(WEXITSTATUS(status), 0);
        QTRY_VERIFY(masters().isEmpty());
    }

    // Without a place for the socket (a runtime folder path too long for one), each
    // operation logs in on its own, and still works.
    void noSharedConnectionFallsBack()
    {
        const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
        const QString longDir = QString::fromUtf8(saved) + u"/"_qs + QString(90, u'r');
        QVERIFY(QDir().mkpath(longDir));
        QVERIFY(QFile::setPermissions(longDir, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                   QFileDevice::ExeOwner));
        qputenv("XDG_RUNTIME_DIR", longDir.toUtf8());
        const auto restore = qScopeGuard([&] { qputenv("XDG_RUNTIME_DIR", saved); });

        const RemoteConfig config = testsupport::serverConfig(Server::sftpPassword);
        ServerFolder folder(config);
        folder.write(u"f.txt"_qs, "fallback");
        const RemoteSession session(config);
        QTemporaryDir local;
        session.download(folder.remote(u"f.txt"_qs), local.filePath(u"f"_qs));
        QFile file(local.filePath(u"f"_qs));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("fallback"));
        QVERIFY(!session.hasSharedConnection());
    }
};

TANDRO_SERVER_TEST_MAIN(TestRemoteConnection)
#include "tst_remote_connection.moc"
