// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A vsftpd of one test's own (tests/servers/service-vsftpd.sh one): for what the shared
// servers cannot show, how often a client logs in, or another server with another
// certificate taking the same port.

#include "remote/RemoteConfig.h"
#include "support/ServerEnvironment.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <signal.h>

namespace testsupport {

class OwnFtpServer
{
public:
    /// Starts an FTP or FTPS server for the tests' FTP user on `port` (0: a free one).
    /// A server started with a fresh `folder` gets a certificate of its own.
    OwnFtpServer(RemoteProtocol proto, const QString& folder, int port = 0)
        : proto(proto), folder(folder), kind(proto == RemoteProtocol::ftps ? u"ftps"_qs : u"ftp"_qs)
    {
        QProcess script;
        script.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QStringList args{qEnvironmentVariable("TANDRO_SOURCE_DIR") + u"/tests/servers/service-vsftpd.sh"_qs,
                         u"one"_qs, folder, kind};
        if (port)
            args.append(QString::number(port));
        script.start(u"bash"_qs, args);
        if (script.waitForFinished(60000) && script.exitCode() == 0)
            serverPort = script.readAllStandardOutput().trimmed().toInt();
        QFile pidFile(folder + u'/' + kind + u".pid"_qs);
        if (pidFile.open(QIODevice::ReadOnly))
            pid = pidFile.readAll().trimmed().toInt();
    }
    ~OwnFtpServer() { stop(); }
    OwnFtpServer(const OwnFtpServer&) = delete;
    OwnFtpServer& operator=(const OwnFtpServer&) = delete;

    bool running() const { return serverPort > 0 && pid > 0; }
    int port() const { return serverPort; }
    QString certificate() const { return folder + u"/cert.pem"_qs; }

    /// The tests' FTP user on this server; the certificate is checked.
    RemoteConfig config() const
    {
        const ServerEnvironment& env = ServerEnvironment::instance();
        RemoteConfig c;
        c.proto = proto;
        c.host = u"127.0.0.1"_qs;
        c.port = serverPort;
        c.user = env.value(u"FTP_USER"_qs);
        c.password = env.value(u"FTP_PASSWORD"_qs);
        return c;
    }

    /// Successful logins so far, as the server's log tells them.
    int logins() const
    {
        QFile log(folder + u'/' + kind + u".log"_qs);
        return log.open(QIODevice::ReadOnly) ? int(log.readAll().count("] OK LOGIN: ")) : 0;
    }

    /// Ends the server and waits until its port is free for another.
    void stop()
    {
        if (pid <= 0)
            return;
        ::kill(pid, SIGTERM);
        // Gone, or a zombie nobody reaps (its socket is closed all the same).
        (void)QTest::qWaitFor(
            [this] {
                QFile stat(u"/proc/%1/stat"_qs.arg(pid));
                if (!stat.open(QIODevice::ReadOnly))
                    return true;
                const QByteArray line = stat.readAll();
                return line.mid(line.lastIndexOf(')') + 2, 1) == "Z";
            },
            10000);
        pid = 0;
    }

private:
    RemoteProtocol proto;
    QString folder;
    QString kind;
    int serverPort = 0;
    int pid = 0;
};

} // namespace testsupport
