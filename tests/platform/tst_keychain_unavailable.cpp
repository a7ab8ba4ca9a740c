// SPDX-License-Identifier: GPL-3.0-or-later
// Without a working Secret Service the key ring finds nothing, stores nothing and never
// holds the window for long. Each case runs in a child process of its own, because a process
// keeps the first session bus it met.
#include "platform/SMBKeychain.h"
#include "support/TestMain.h"

#include <QElapsedTimer>
#include <QProcess>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

namespace {

// The child's side: load and save once, printing what load found and how long each took.
int probe()
{
    QElapsedTimer timer;
    timer.start();
    const auto found = SMBKeychain::load(u"host.test"_qs, std::nullopt, SMBKeychain::Protocol::smb);
    const qint64 loadMs = timer.restart();
    SMBKeychain::save(u"host.test"_qs, u"anna"_qs, u"pw"_qs, SMBKeychain::Protocol::smb);
    std::printf("%s %lld %lld\n", found ? "found" : "none", static_cast<long long>(loadMs),
                static_cast<long long>(timer.elapsed()));
    return 0;
}

// A socket that takes connections (the kernel queues them) and never says a word.
int silentSocket(const QString& path)
{
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray name = QFile::encodeName(path);
    std::strncpy(address.sun_path, name.constData(), sizeof address.sun_path - 1);
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(fd, 16) != 0)
        return -1;
    return fd;
}

} // namespace

class TestKeychainUnavailable : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void failsSilentlyAndSoon_data()
    {
        QTest::addColumn<QString>("bus");
        QTest::addColumn<int>("limitMs");
        QTest::newRow("no bus at the address") << u"missing"_qs << 3000;
        // Accepts the connection and never answers: the wait must be cut short.
        QTest::newRow("bus that never answers") << u"silent"_qs << 15000;
        QTest::newRow("bus without a key ring") << u"plain"_qs << 3000;
    }

    void failsSilentlyAndSoon()
    {
        QFETCH(QString, bus);
        QFETCH(int, limitMs);
        QTemporaryDir dir;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"TANDRO_KEYCHAIN_PROBE"_qs, u"1"_qs);

        int silent = -1;
        QProcess daemon;
        if (bus == u"missing") {
            env.insert(u"DBUS_SESSION_BUS_ADDRESS"_qs, u"unix:path="_qs + dir.filePath(u"none"_qs));
        } else if (bus == u"silent") {
            silent = silentSocket(dir.filePath(u"bus"_qs));
            QVERIFY(silent >= 0);
            env.insert(u"DBUS_SESSION_BUS_ADDRESS"_qs, u"unix:path="_qs + dir.filePath(u"bus"_qs));
        } else {
            // A real bus that offers no service at all, so nothing can be started on demand.
            QFile config(dir.filePath(u"bus.conf"_qs));
            QVERIFY(config.open(QIODevice::WriteOnly));
            config.write(
                "<busconfig><type>session</type><listen>unix:path=" +
                QFile::encodeName(dir.filePath(u"bus"_qs)) +
                "</listen><policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
                "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>");
            config.close();
            daemon.start(u"dbus-daemon"_qs,
                         {u"--config-file="_qs + config.fileName(), u"--nofork"_qs, u"--print-address"_qs});
            QVERIFY(daemon.waitForReadyRead(10000));
            env.insert(u"DBUS_SESSION_BUS_ADDRESS"_qs, QString::fromUtf8(daemon.readLine()).trimmed());
        }

        QProcess child;
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(child.waitForStarted());
        QVERIFY(child.waitForFinished(2 * limitMs + 10000));
        const QStringList fields = QString::fromUtf8(child.readAllStandardOutput()).trimmed().split(u' ');
        QCOMPARE(fields.size(), 3);
        QCOMPARE(fields.at(0), u"none"_qs);
        QVERIFY2(fields.at(1).toInt() < limitMs, qPrintable(u"load took "_qs + fields.at(1) + u" ms"_qs));
        QVERIFY2(fields.at(2).toInt() < limitMs, qPrintable(u"save took "_qs + fields.at(2) + u" ms"_qs));
        if (silent >= 0)
            close(silent);
        if (daemon.state() != QProcess::NotRunning) {
            daemon.terminate();
            daemon.waitForFinished(5000);
        }
    }
};

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsSet("TANDRO_KEYCHAIN_PROBE"))
        return probe();
    testsupport::isolateHome();
    QApplication app(argc, argv);
    TestKeychainUnavailable tc;
    return QTest::qExec(&tc, argc, argv);
}
#include "tst_keychain_unavailable.moc"
