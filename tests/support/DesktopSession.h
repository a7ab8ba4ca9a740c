// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "support/ServerEnvironment.h"
#include "support/TestMain.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>

#include <cerrno>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>

namespace testsupport {

/// Joins the D-Bus session of tests/servers/services (Secret Service, GVfs and its FUSE
/// folder) and gives the SMB client in this process and its children a configuration that
/// resolves names through loopback only and never broadcasts. Call before any thread starts.
inline void joinDesktopSession()
{
    const ServerEnvironment& env = ServerEnvironment::instance();
    if (!env.available())
        return;
    qputenv("DBUS_SESSION_BUS_ADDRESS", env.value(QStringLiteral("SESSION_BUS")).toUtf8());
    // GIO finds mounted shares' folders under $XDG_RUNTIME_DIR/gvfs.
    qputenv("XDG_RUNTIME_DIR", env.value(QStringLiteral("SESSION_RUNTIME_DIR")).toUtf8());
    qputenv("GVFS_REMOTE_VOLUME_MONITOR_IGNORE", "1");

    const QString home = QDir::homePath();
    QDir().mkpath(home + QStringLiteral("/.smb"));
    QFile conf(home + QStringLiteral("/.smb/smb.conf"));
    if (conf.open(QIODevice::WriteOnly))
        conf.write("[global]\n  name resolve order = host\n  disable netbios = yes\n"
                   "  client use kerberos = off\n");

    // A private view of /etc/resolv.conf: an unknown host fails here, it never reaches real DNS.
    const QString resolv = home + QStringLiteral("/resolv.conf");
    QFile file(resolv);
    if (file.open(QIODevice::WriteOnly))
        file.write("nameserver 127.0.0.1\n");
    file.close();
    if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_SLAVE, nullptr) != 0 ||
        mount(QFile::encodeName(resolv).constData(), "/etc/resolv.conf", nullptr, MS_BIND, nullptr) != 0)
        qFatal("cannot confine name resolution to loopback (the server tests run as root)");
}

/// Unmounts every share mounted in the test session, so a test starts from none.
inline void unmountShares()
{
    const QString fuse = ServerEnvironment::instance().value(QStringLiteral("SESSION_GVFS"));
    const QStringList folders = QDir(fuse).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    QProcess list;
    list.start(QStringLiteral("gio"), {QStringLiteral("mount"), QStringLiteral("--list")});
    list.waitForFinished(30000);
    static const QRegularExpression root(QStringLiteral("-> (smb://\\S+)"));
    for (const auto& match : root.globalMatch(QString::fromUtf8(list.readAllStandardOutput())))
        QProcess::execute(QStringLiteral("gio"),
                          {QStringLiteral("mount"), QStringLiteral("--unmount"), match.captured(1)});
    // The kernel keeps an unmounted share's FUSE folder for a moment (it answers "I/O error");
    // a share mounted again at once would not show its files until that has passed.
    for (const QString& folder : folders) {
        const QByteArray path = QFile::encodeName(fuse + u'/' + folder);
        // A folder that lingers longer only slows the next mount down.
        static_cast<void>(QTest::qWaitFor(
            [&] {
                struct stat st;
                return stat(path.constData(), &st) != 0 && errno == ENOENT;
            },
            5000));
    }
}

} // namespace testsupport

/// TANDRO_TEST_MAIN for programs that use the test session's desktop services.
#define TANDRO_SESSION_TEST_MAIN(TestObject)                                                                 \
    int main(int argc, char* argv[])                                                                         \
    {                                                                                                        \
        testsupport::isolateHome();                                                                          \
        testsupport::joinDesktopSession();                                                                   \
        QApplication app(argc, argv);                                                                        \
        QApplication::setOrganizationName(QStringLiteral("Tandro"));                                         \
        QApplication::setApplicationName(QStringLiteral("Tandro"));                                          \
        TestObject tc;                                                                                       \
        return QTest::qExec(&tc, argc, argv);                                                                \
    }
