// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Sessions and fixtures for the loopback FTP, FTPS and SFTP servers of tests/servers.

#include "remote/RemoteSession.h"
#include "support/ServerEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QString>

#include <pwd.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cstdio>

namespace testsupport {

/// The known_hosts line of the loopback sshd's key for `port` on 127.0.0.1; empty without it.
inline QByteArray testServerRecord(int port)
{
    const ServerEnvironment& env = ServerEnvironment::instance();
    QFile key(
        QFileInfo(env.value(QStringLiteral("SFTP_KEY"))).dir().filePath(QStringLiteral("host_ed25519.pub")));
    if (!env.available() || !key.open(QIODevice::ReadOnly))
        return {};
    const QList<QByteArray> fields = key.readAll().trimmed().split(' ');
    return fields.size() < 2
               ? QByteArray()
               : "[127.0.0.1]:" + QByteArray::number(port) + ' ' + fields[0] + ' ' + fields[1] + '\n';
}

/// Puts the loopback sshd's key on record in `home`, as a user who connected before would
/// have it: ssh refuses servers whose key is not known. Tests of that refusal remove it.
inline void trustTestServer(const QString& home)
{
    QDir().mkpath(home + QStringLiteral("/.ssh"));
    QFile known(home + QStringLiteral("/.ssh/known_hosts"));
    if (known.open(QIODevice::WriteOnly | QIODevice::Truncate))
        known.write(testServerRecord(ServerEnvironment::instance().port(QStringLiteral("SFTP_PORT"))));
}

/// The sshd reached through a proxy on loopback `port` shows the same key there.
inline void trustTestServerBehind(int port, int upstream)
{
    if (upstream == 0 || upstream != ServerEnvironment::instance().port(QStringLiteral("SFTP_PORT")))
        return;
    QFile known(QDir::homePath() + QStringLiteral("/.ssh/known_hosts"));
    if (known.open(QIODevice::Append))
        known.write(testServerRecord(port));
}

/// ssh keeps its known hosts in the home folder of the password database, not $HOME:
/// this process and its children get a private view in which that folder is `home`.
/// Needs root and a single thread: call first thing in main.
inline void isolateSshHome(const QString& home)
{
    const passwd* pw = ::getpwuid(::getuid());
    if (!pw || ::unshare(CLONE_NEWNS) != 0 ||
        ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount(QFile::encodeName(home).constData(), pw->pw_dir, nullptr, MS_BIND, nullptr) != 0) {
        std::perror("isolating ssh's home folder");
        std::exit(2);
    }
    trustTestServer(home);
}

enum class Server
{
    ftp,
    ftps,
    sftpPassword,
    sftpKey,
    ftpAnonymous
};

inline RemoteConfig serverConfig(Server server)
{
    const ServerEnvironment& env = ServerEnvironment::instance();
    RemoteConfig c;
    c.host = QStringLiteral("127.0.0.1");
    switch (server) {
    case Server::ftp:
    case Server::ftpAnonymous:
        c.proto = RemoteProtocol::ftp;
        c.port = env.port(QStringLiteral("FTP_PORT"));
        c.user = env.value(QStringLiteral("FTP_USER"));
        c.password = env.value(QStringLiteral("FTP_PASSWORD"));
        c.anonymous = server == Server::ftpAnonymous;
        break;
    case Server::ftps:
        c.proto = RemoteProtocol::ftps;
        c.port = env.port(QStringLiteral("FTPS_PORT"));
        c.user = env.value(QStringLiteral("FTP_USER"));
        c.password = env.value(QStringLiteral("FTP_PASSWORD"));
        c.ignoreCertificate = true;
        break;
    case Server::sftpPassword:
    case Server::sftpKey:
        c.proto = RemoteProtocol::sftp;
        c.port = env.port(QStringLiteral("SFTP_PORT"));
        c.user = env.value(QStringLiteral("SFTP_USER"));
        if (server == Server::sftpPassword)
            c.password = env.value(QStringLiteral("SFTP_PASSWORD"));
        else
            c.keyPath = env.value(QStringLiteral("SFTP_KEY"));
        break;
    }
    return c;
}

/// The local folder where the server keeps the login folder of `config`'s user.
inline QString serverHome(const RemoteConfig& config)
{
    const ServerEnvironment& env = ServerEnvironment::instance();
    if (config.anonymous)
        return env.value(QStringLiteral("FTP_ANON_ROOT"));
    return env.value(config.proto == RemoteProtocol::sftp ? QStringLiteral("SFTP_HOME")
                                                          : QStringLiteral("FTP_HOME"));
}

/// A fresh folder inside the server user's login folder, owned by that user, removed at the
/// end. Files are made directly on disk (the servers run on this machine) and then belong
/// to the user, so the server may change them.
class ServerFolder
{
public:
    explicit ServerFolder(const RemoteConfig& config) : home(serverHome(config)), user(config.user)
    {
        name = QStringLiteral("t-%1-%2")
                   .arg(::getpid())
                   .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
        QDir(home).mkdir(name);
        own(local());
    }
    ~ServerFolder() { QDir(local()).removeRecursively(); }
    ServerFolder(const ServerFolder&) = delete;
    ServerFolder& operator=(const ServerFolder&) = delete;

    /// The remote path of the folder, or of `relative` inside it.
    QString remote(const QString& relative = QString()) const
    {
        return relative.isEmpty() ? name : name + u'/' + relative;
    }
    /// The same place on the local disk.
    QString local(const QString& relative = QString()) const { return home + u'/' + remote(relative); }

    void makeFolder(const QString& relative) const
    {
        QDir().mkpath(local(relative));
        QString path = relative;
        for (; !path.isEmpty(); path = path.section(u'/', 0, -2))
            own(local(path));
    }
    void write(const QString& relative, const QByteArray& data) const
    {
        const QString parent = relative.section(u'/', 0, -2);
        if (!parent.isEmpty() && relative.contains(u'/'))
            makeFolder(parent);
        QFile file(local(relative));
        if (!file.open(QIODevice::WriteOnly))
            qFatal("cannot write %s", qPrintable(local(relative)));
        file.write(data);
        file.close();
        own(local(relative));
    }
    void link(const QString& relative, const QString& target) const
    {
        QFile::link(target, local(relative));
        own(local(relative));
    }
    QByteArray read(const QString& relative) const
    {
        QFile file(local(relative));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    bool exists(const QString& relative) const
    {
        return QFileInfo::exists(local(relative)) || QFileInfo(local(relative)).isSymLink();
    }

private:
    void own(const QString& path) const
    {
        if (const passwd* pw = ::getpwnam(user.toUtf8().constData()))
            if (::lchown(QFile::encodeName(path).constData(), pw->pw_uid, pw->pw_gid) != 0)
                qFatal("cannot hand %s to the server user", qPrintable(path));
    }
    QString home;
    QString user;
    QString name;
};

} // namespace testsupport

/// A test main for the server programs: an isolated home, ssh's included.
#define TANDRO_SERVER_TEST_MAIN(TestObject)                                                                  \
    int main(int argc, char* argv[])                                                                         \
    {                                                                                                        \
        QTemporaryDir& root = testsupport::isolateHome();                                                    \
        testsupport::isolateSshHome(root.path() + QStringLiteral("/home"));                                  \
        QApplication app(argc, argv);                                                                        \
        QApplication::setOrganizationName(QStringLiteral("Tandro"));                                         \
        QApplication::setApplicationName(QStringLiteral("Tandro"));                                          \
        TestObject tc;                                                                                       \
        return QTest::qExec(&tc, argc, argv);                                                                \
    }
