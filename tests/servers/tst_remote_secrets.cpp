// SPDX-License-Identifier: GPL-3.0-or-later
// No password ever appears in a tool's arguments: read from /proc while the tools run.
#include "remote/RemoteTransfer.h"
#include "support/ProcessWatch.h"
#include "support/RemoteServers.h"
#include "support/TestMain.h"

#include <QTemporaryDir>

#include <QtConcurrent>
#include <mutex>

using testsupport::Server;
using testsupport::ServerFolder;
// Runs one set of remote operations against an FTP, an FTPS and an SFTP server and looks for the
// session's password in two independent records. A worker thread lists, downloads and uploads
// through a single session while the test thread polls the running processes. Meanwhile a launch
// observer stores each command line as it was handed over. Both records are checked only after the
// worker has finished.
Q_DECLARE_METATYPE(testsupport::Server)

class TestRemoteSecrets : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { REQUIRE_SERVERS(); }

    void passwordNeverInArguments_data()
    {
        QTest::addColumn<Server>("server");
        QTest::addColumn<QByteArray>("tool");
        QTest::newRow("ftp") << Server::ftp << QByteArray("/usr/bin/curl");
        QTest::newRow("ftps") << Server::ftps << QByteArray("/usr/bin/curl");
        QTest::newRow("sftp") << Server::sftpPassword << QByteArray("/usr/bin/sftp");
    }
    void passwordNeverInArguments()
    {
        QFETCH(Server, server);
        QFETCH(QByteArray, tool);
        const RemoteConfig config = testsupport::serverConfig(server);
        ServerFolder folder(config);
        // Large enough that the tools run for a while.
        folder.write(u"big.bin"_qs, QByteArray());
        // Growing the empty file to 64 * 1024 * 1024 = 67108864 bytes avoids building that content
        // in memory.
        QVERIFY(QFile::resize(folder.local(u"big.bin"_qs), 64 * 1024 * 1024));
        QTemporaryDir local;
        QFile small(local.filePath(u"small.txt"_qs));
        QVERIFY(small.open(QIODevice::WriteOnly));
        small.write("s");
        small.close();

        QStringList launched;
        std::mutex launchedLock;
        // The observer can be called from the worker thread, hence the lock around the list.
        // Joining with newlines keeps the end of one argument and the start of the next from
        // reading as a password.
        RemoteProcess::setLaunchObserver([&](const QString& executable, const QStringList& arguments) {
            std::lock_guard guard(launchedLock);
            launched.append((QStringList{executable} + arguments).join(u'\n'));
        });
        // The observer refers to locals of this method, so it has to be removed on every way out,
        // a failed check included.
        const auto stopObserving = qScopeGuard([] { RemoteProcess::setLaunchObserver(nullptr); });

        const RemoteSession session(config);
        QFuture<void> work = QtConcurrent::run([&] {
            session.list(folder.remote());
            session.download(folder.remote(u"big.bin"_qs), local.filePath(u"big.bin"_qs));
            ProgressTracker tracker;
            RemoteTransfer::upload({{QUrl::fromLocalFile(small.fileName()), u"small.txt"_qs}}, session,
                                   folder.remote(), tracker);
            RemoteTransfer::download(
                {{folder.remote(u"big.bin"_qs), u"again.bin"_qs, false, std::nullopt, false, {}}}, session,
                QUrl::fromLocalFile(local.path()), tracker);
        });
        testsupport::ProcessWatch watch;
        while (!work.isFinished())
            watch.poll();
        // Also rethrows an exception that ended the worker, so a failed transfer cannot pass
        // unnoticed.
        work.waitForFinished();
        QCOMPARE(folder.read(u"small.txt"_qs), QByteArray("s"));

        const QByteArray password = config.password.toUtf8();
        int runs = 0;
        for (const auto& seen : std::as_const(watch.seen)) {
            for (const QByteArray& argument : seen.arguments)
                QVERIFY2(!argument.contains(password), argument.constData());
            // Arguments of all processes seen are checked, but only the row's own tool counts as a
            // run.
            if (seen.arguments.first() == tool)
                ++runs;
            // curl reads it from its standard input, not from its environment.
            if (seen.arguments.first() == "/usr/bin/curl")
                QVERIFY(!seen.environment.contains(password));
        }
        // Without a minimum, a watch that saw no process would pass. Polling can miss a short run,
        // so two are enough here, while the observer must have at least four launches.
        QVERIFY2(runs >= 2, qPrintable(u"tool runs seen: %1"_qs.arg(runs)));
        // curl blanks a password in its own arguments as it starts; what it was given shows here.
        QVERIFY(launched.size() >= 4);
        for (const QString& command : std::as_const(launched))
            QVERIFY2(!command.contains(config.password), qPrintable(command));
    }
};

TANDRO_SERVER_TEST_MAIN(TestRemoteSecrets)
#include "tst_remote_secrets.moc"
