// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "support/RemoteServers.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

namespace testsupport {

/// A second sshd on 127.0.0.1 for one test: the services' host key, test user and client
/// key, its own port and options. stop() ends it the way a server that goes down would end
/// it: the listener and every connection it serves, so clients lose their connections;
/// start() again comes back on the same port.
class TestSshd
{
public:
    /// `passwordLogin` false: the server takes keys only.
    explicit TestSshd(bool passwordLogin = true) : passwordLogin(passwordLogin)
    {
        QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                              QFileDevice::ExeOwner | QFileDevice::ReadOther |
                                              QFileDevice::ExeOther);
    }
    ~TestSshd() { stop(); }
    TestSshd(const TestSshd&) = delete;
    TestSshd& operator=(const TestSshd&) = delete;

    /// Starts it (on a free port the first time, on the same one later); false when it did
    /// not come up.
    [[nodiscard]] bool start()
    {
        const QString services = ServerEnvironment::folder() + QStringLiteral("/sshd");
        QFile base(services + QStringLiteral("/sshd_config"));
        if (!base.open(QIODevice::ReadOnly))
            return false;
        QString config = QString::fromUtf8(base.readAll());
        for (int attempt = 0; attempt < 3; ++attempt) {
            if (listenPort == 0 || attempt > 0)
                listenPort = freePort();
            QString own = config;
            own.replace(QRegularExpression(QStringLiteral("(?m)^Port .*$")),
                        QStringLiteral("Port %1").arg(listenPort));
            own.replace(QRegularExpression(QStringLiteral("(?m)^PidFile .*$")),
                        QStringLiteral("PidFile ") + dir.filePath(QStringLiteral("sshd.pid")));
            own.replace(QRegularExpression(QStringLiteral("(?m)^PasswordAuthentication .*$")),
                        passwordLogin ? QStringLiteral("PasswordAuthentication yes")
                                      : QStringLiteral("PasswordAuthentication no"));
            QFile file(dir.filePath(QStringLiteral("sshd_config")));
            if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
                return false;
            file.write(own.toUtf8());
            file.close();
            QFile::remove(dir.filePath(QStringLiteral("sshd.pid")));
            QProcess sshd;
            sshd.start(QStringLiteral("/usr/sbin/sshd"),
                       {QStringLiteral("-f"), file.fileName(), QStringLiteral("-E"), log()});
            if (!sshd.waitForFinished(10000) || sshd.exitCode() != 0)
                continue;
            if (QTest::qWaitFor([&] { return answers(); }, 10000))
                return true;
        }
        return false;
    }

    /// Ends the listener and every connection it forked, at once.
    void stop()
    {
        const pid_t listener = pid();
        if (listener <= 0)
            return;
        // The connections first: once the listener is gone they would belong to init.
        const QList<pid_t> all = descendants(listener) << listener;
        for (pid_t p : all)
            ::kill(p, SIGKILL);
        (void)QTest::qWaitFor([&] { return !answers(); }, 5000); // a stop that is slow is no failure of the test
        QFile::remove(dir.filePath(QStringLiteral("sshd.pid")));
    }

    /// Ends every connection it serves, as a network that drops them would; it goes on
    /// taking new ones.
    void cutConnections()
    {
        for (pid_t p : connections())
            ::kill(p, SIGKILL);
    }

    /// The processes serving the connections now (sshd's "[priv]" and session processes).
    QList<pid_t> connections() const { return pid() > 0 ? descendants(pid()) : QList<pid_t>(); }

    int port() const { return listenPort; }
    QString log() const { return dir.filePath(QStringLiteral("log")); }
    QByteArray logText() const
    {
        QFile file(log());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

private:
    pid_t pid() const
    {
        QFile file(dir.filePath(QStringLiteral("sshd.pid")));
        return file.open(QIODevice::ReadOnly) ? pid_t(file.readAll().trimmed().toInt()) : 0;
    }

    static QList<pid_t> descendants(pid_t root)
    {
        QList<pid_t> found;
        QList<pid_t> parents{root};
        while (!parents.isEmpty()) {
            const pid_t parent = parents.takeFirst();
            for (const QString& name : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
                QFile stat(QStringLiteral("/proc/%1/stat").arg(name));
                if (!stat.open(QIODevice::ReadOnly))
                    continue;
                const QByteArray text = stat.readAll();
                // "pid (comm) state ppid …": the name may hold spaces, the last ")" ends it.
                const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
                if (fields.size() > 1 && fields[1].toInt() == parent) {
                    found.append(pid_t(name.toInt()));
                    parents.append(pid_t(name.toInt()));
                }
            }
        }
        return found;
    }

    static int freePort()
    {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        int port = 0;
        if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
            ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
            port = ntohs(address.sin_port);
        if (fd >= 0)
            ::close(fd);
        return port;
    }

    bool answers() const
    {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(uint16_t(listenPort));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        const bool connected =
            fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        if (fd >= 0)
            ::close(fd);
        return connected;
    }

    bool passwordLogin;
    QTemporaryDir dir;
    int listenPort = 0;
};

} // namespace testsupport
