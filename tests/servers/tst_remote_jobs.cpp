// SPDX-License-Identifier: GPL-3.0-or-later
// Server transfers as jobs on the loopback servers: one conflict question answered for all
// in an upload and in a download, and a download cancelled while the server is frozen,
// which never lets a partial file replace the old one.
#include "core/Localization.h"
#include "operations/Job.h"
#include "panel/JobStrip.h"
#include "platform/TempFolder.h"
#include "support/OpenedUrls.h"
#include "support/PanelTestSupport.h"
#include "support/RemoteServers.h"
#include "support/ScriptedPrompt.h"
#include "support/StallingProxy.h"
#include "support/TestMain.h"

#include <QElapsedTimer>
#include <QProcess>

using namespace paneltest;
using testsupport::Server;
using testsupport::ServerFolder;
Q_DECLARE_METATYPE(testsupport::Server)

namespace {

void writeFile(const QString& path, const QByteArray& data)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size())
        qFatal("cannot write %s", qPrintable(path));
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestRemoteJobs : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> tmp;
    QString local;
    std::unique_ptr<FilePanelView> panelA; // local
    std::unique_ptr<FilePanelView> panelB; // remote
    RecordingDelegate links;

    [[nodiscard]] bool connectPanel(FilePanelView& panel, const RemoteConfig& config, const QString& folder)
    {
        panel.loadRemote(folder, QSet<QString>(), std::make_shared<RemoteSession>(config));
        return listed(panel, 60000) && panel.isRemote() && panel.remotePath() == folder;
    }

    [[nodiscard]] bool idle(int timeout = 60000)
    {
        return QTest::qWaitFor([&] { return noJobs() && !panelA->isListing() && !panelB->isListing(); },
                               timeout);
    }

private Q_SLOTS:
    void initTestCase() { REQUIRE_SERVERS(); }

    void init()
    {
        tmp = std::make_unique<QTemporaryDir>();
        local = tmp->filePath(u"local"_qs);
        QVERIFY(QDir().mkpath(local));
        panelA = std::make_unique<FilePanelView>(u"panelA"_qs);
        panelB = std::make_unique<FilePanelView>(u"panelB"_qs);
        links.a = panelA.get();
        links.b = panelB.get();
        panelA->setDelegate(&links);
        panelB->setDelegate(&links);
    }

    void cleanup()
    {
        JobQueue::shared().cancelAll();
        QVERIFY(idle());
        panelA.reset();
        panelB.reset();
    }

    void oneAnswerForAllConflicts_data()
    {
        QTest::addColumn<Server>("server");
        QTest::addColumn<bool>("upload");
        QTest::newRow("upload ftp") << Server::ftp << true;
        QTest::newRow("upload sftp") << Server::sftpPassword << true;
        QTest::newRow("download ftp") << Server::ftp << false;
        QTest::newRow("download sftp") << Server::sftpPassword << false;
    }
    void oneAnswerForAllConflicts()
    {
        QFETCH(Server, server);
        QFETCH(bool, upload);
        const RemoteConfig config = testsupport::serverConfig(server);
        ServerFolder folder(config);
        const QStringList names{u"a.txt"_qs, u"b.txt"_qs, u"c.txt"_qs};
        for (const QString& name : names) {
            folder.write(name, "server");
            writeFile(local + u'/' + name, "local");
        }
        QVERIFY(load(*panelA, local));
        QVERIFY(connectPanel(*panelB, config, folder.remote()));

        ScriptedPrompt prompt;
        // Keep Both, for all: asked once, three new names.
        prompt.conflictAnswers = {{ConflictChoice::keepBoth, true}};
        FilePanelView& from = upload ? *panelA : *panelB;
        select(from, names);
        from.copyToOtherPanel();
        QVERIFY(idle());
        QCOMPARE(prompt.questions.size(), 1);
        QVERIFY(prompt.alerts.isEmpty());
        for (const QString& name : names) {
            const QString numbered = name.left(1) + u" 2.txt"_qs;
            if (upload) {
                QCOMPARE(folder.read(name), QByteArray("server"));
                QCOMPARE(folder.read(numbered), QByteArray("local"));
            } else {
                QCOMPARE(readFile(local + u'/' + name), QByteArray("local"));
                QCOMPARE(readFile(local + u'/' + numbered), QByteArray("server"));
            }
        }

        // Skip, for all: asked once more, nothing changes.
        prompt.questions.clear();
        prompt.conflictAnswers = {{ConflictChoice::skip, true}};
        select(from, names);
        from.copyToOtherPanel();
        QVERIFY(idle());
        QCOMPARE(prompt.questions.size(), 1);
        for (const QString& name : names) {
            QCOMPARE(folder.read(name), QByteArray("server"));
            QCOMPARE(readFile(local + u'/' + name), QByteArray("local"));
        }
    }

    // A server that stops answering: Cancel ends the job at once. A download never lets a
    // partial file replace the old one; an upload over FTP cannot know whether its file
    // was begun, and says it may have been left incomplete.
    void cancelledAtOnceOnAFrozenServer_data()
    {
        QTest::addColumn<Server>("server");
        QTest::addColumn<bool>("upload");
        QTest::newRow("sftp download") << Server::sftpKey << false;
        QTest::newRow("ftps download") << Server::ftps << false;
        QTest::newRow("sftp upload") << Server::sftpKey << true;
        QTest::newRow("ftps upload") << Server::ftps << true;
    }
    void cancelledAtOnceOnAFrozenServer()
    {
        QFETCH(Server, server);
        QFETCH(bool, upload);
        RemoteConfig config = testsupport::serverConfig(server);
        ServerFolder folder(config);
        if (upload)
            writeFile(local + u"/r.txt"_qs, QByteArray(8 << 20, 'l'));
        else
            folder.write(u"r.txt"_qs, QByteArray(8 << 20, 'r'));
        writeFile(local + u"/r.txt"_qs, upload ? QByteArray(8 << 20, 'l') : QByteArray("local"));
        testsupport::StallingProxy proxy(config.port);
        config.port = proxy.port();
        QVERIFY(load(*panelA, local));
        QVERIFY(connectPanel(*panelB, config, folder.remote()));

        ScriptedPrompt prompt;
        prompt.conflictAnswers = {{ConflictChoice::replace, false}};
        FilePanelView& from = upload ? *panelA : *panelB;
        select(from, {u"r.txt"_qs});
        proxy.stall();
        from.copyToOtherPanel();
        QCOMPARE(JobQueue::shared().activeCount(), 1);
        Job* job = JobQueue::shared().jobs().first();
        QTest::qWait(700);
        QVERIFY(!noJobs());
        QElapsedTimer clock;
        clock.start();
        job->cancel();
        QVERIFY(QTest::qWaitFor([&] { return noJobs(); }, 5000));
        QVERIFY2(clock.elapsed() < 2000, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(QDir(local).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{u"r.txt"_qs});
        if (!upload) {
            QVERIFY(prompt.alerts.isEmpty());
            QCOMPARE(readFile(local + u"/r.txt"_qs), QByteArray("local"));
        } else if (config.proto == RemoteProtocol::sftp) {
            // sftp never began the file: nothing to say, nothing on the server.
            QVERIFY(prompt.alerts.isEmpty());
            QVERIFY(!folder.exists(u"r.txt"_qs));
        } else {
            QCOMPARE(prompt.alerts.size(), 1);
            QCOMPARE(prompt.alerts.first().title,
                     L(u"Soubor „%@“ mohl na serveru zůstat nedokončený.", folder.remote(u"r.txt"_qs)));
        }
        proxy.resume();
    }

    // Opening a server file is a job: on a server that stops answering it is cancelled at
    // once, nothing is opened and nothing of the file stays in the private folder.
    void openingCancelledOnAFrozenServer()
    {
        RemoteConfig config = testsupport::serverConfig(Server::ftp);
        ServerFolder folder(config);
        folder.write(u"big.bin"_qs, QByteArray(8 << 20, 'b'));
        testsupport::StallingProxy proxy(config.port);
        config.port = proxy.port();
        QVERIFY(connectPanel(*panelB, config, folder.remote()));
        testsupport::OpenedUrls desktop;
        ScriptedPrompt prompt;
        proxy.stall();
        panelB->doubleClicked(panelB->rowIndexes({u"big.bin"_qs}).value(0, -1));
        QCOMPARE(jobTitles(*panelB), QStringList{L(u"Stahuji „%@“…", u"big.bin"_qs)});
        QTest::qWait(500);
        QVERIFY(!noJobs());
        QWidget* row = panelB->jobStripView()->findChild<QWidget*>(u"jobRow"_qs);
        QVERIFY(row);
        QElapsedTimer clock;
        clock.start();
        QTest::keyClick(row, Qt::Key_Escape);
        QVERIFY(QTest::qWaitFor([&] { return noJobs(); }, 5000));
        QVERIFY2(clock.elapsed() < 2000, qPrintable(QString::number(clock.elapsed())));
        QVERIFY(prompt.alerts.isEmpty());
        QVERIFY(desktop.urls.isEmpty());
        const QString downloads = TempFolder::subfolder(u"TandroRemote"_qs).path;
        QCOMPARE(QDir(downloads).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
        proxy.resume();
    }

    // A server delete cancelled midway ends its tool: what went is gone, the rest is still
    // there whole, and nothing is reported.
    void cancelledServerDeleteStopsMidway()
    {
        const RemoteConfig config = testsupport::serverConfig(Server::sftpKey);
        ServerFolder folder(config);
        const int count = 3000;
        folder.makeFolder(u"many"_qs);
        for (int i = 0; i < count; ++i)
            writeFile(folder.local(u"many/f%1"_qs.arg(i)), "x");
        QProcess::execute(u"chown"_qs, {u"-R"_qs, config.user, folder.local(u"many"_qs)});
        QVERIFY(connectPanel(*panelB, config, folder.remote()));

        ScriptedPrompt prompt;
        prompt.answers = {{0, false}};
        select(*panelB, {u"many"_qs});
        panelB->moveSelectedToTrash();
        QCOMPARE(JobQueue::shared().activeCount(), 1);
        Job* job = JobQueue::shared().jobs().first();
        const auto left = [&] { return int(QDir(folder.local(u"many"_qs)).entryList(QDir::Files).size()); };
        QVERIFY(QTest::qWaitFor([&] { return left() < count; }, 30000));
        job->cancel();
        QVERIFY(QTest::qWaitFor([&] { return noJobs(); }, 5000));
        QVERIFY2(prompt.alerts.isEmpty(), qPrintable(prompt.alerts.value(0).title));
        const int stayed = left();
        QVERIFY2(stayed > 0 && stayed < count, qPrintable(QString::number(stayed)));
        QVERIFY(folder.exists(u"many"_qs));
        QTest::qWait(300);
        QCOMPARE(left(), stayed); // the tool ended: nothing goes on deleting
    }

    // Cancelled in the middle of its file, an upload removes what it had sent of it and
    // says nothing; what was sent whole before stays.
    void cancelledUploadLeavesNoPartialFile_data()
    {
        QTest::addColumn<Server>("server");
        QTest::newRow("ftp") << Server::ftp;
        QTest::newRow("sftp") << Server::sftpKey;
    }
    void cancelledUploadLeavesNoPartialFile()
    {
        QFETCH(Server, server);
        const RemoteConfig config = testsupport::serverConfig(server);
        ServerFolder folder(config);
        writeFile(local + u"/a small.txt"_qs, "small");
        touch(local + u"/huge.bin"_qs, qint64(1) << 30);
        QVERIFY(load(*panelA, local));
        QVERIFY(connectPanel(*panelB, config, folder.remote()));

        ScriptedPrompt prompt;
        select(*panelA, {u"a small.txt"_qs, u"huge.bin"_qs});
        panelA->copyToOtherPanel();
        QCOMPARE(JobQueue::shared().activeCount(), 1);
        Job* job = JobQueue::shared().jobs().first();
        // Held while the large file arrives, part of it on the server.
        QVERIFY(QTest::qWaitFor([&] { return QFileInfo(folder.local(u"huge.bin"_qs)).size() > 0; }, 30000));
        job->pause();
        QTRY_VERIFY(QFileInfo(folder.local(u"huge.bin"_qs)).size() < (qint64(1) << 30));
        job->cancel();
        QVERIFY(QTest::qWaitFor([&] { return noJobs(); }, 10000));
        QVERIFY2(prompt.alerts.isEmpty(), qPrintable(prompt.alerts.value(0).title));
        QVERIFY(!folder.exists(u"huge.bin"_qs));
        QCOMPARE(folder.read(u"a small.txt"_qs), QByteArray("small"));
    }

    // An upload that replaces a server file, cancelled once the server has begun writing the
    // new one: the old file is still whole, and nothing of the new one is left, hidden or not.
    // A finished one leaves the new file alone.
    void cancelledReplacingUploadKeepsTheOldFile_data()
    {
        QTest::addColumn<bool>("cancel");
        QTest::newRow("cancelled") << true;
        QTest::newRow("finished") << false;
    }
    void cancelledReplacingUploadKeepsTheOldFile()
    {
        QFETCH(bool, cancel);
        RemoteConfig config = testsupport::serverConfig(Server::sftpKey);
        ServerFolder folder(config);
        folder.write(u"r.bin"_qs, "old");
        const QByteArray big(64 << 20, 'n');
        writeFile(local + u"/r.bin"_qs, big);
        testsupport::StallingProxy proxy(config.port);
        config.port = proxy.port();
        QVERIFY(load(*panelA, local));
        QVERIFY(connectPanel(*panelB, config, folder.remote()));

        ScriptedPrompt prompt;
        prompt.conflictAnswers = {{ConflictChoice::replace, false}};
        select(*panelA, {u"r.bin"_qs});
        panelA->copyToOtherPanel();
        QCOMPARE(prompt.questions.size(), 1);
        if (cancel) {
            // Bytes of the new file on the server, under whatever name.
            const auto written = [&] {
                qint64 bytes = 0;
                for (const QFileInfo& f : QDir(folder.local()).entryInfoList(QDir::Files | QDir::Hidden))
                    bytes += f.size();
                return bytes > 3 || folder.read(u"r.bin"_qs) != "old";
            };
            QVERIFY(QTest::qWaitFor(written, 30000));
            proxy.stall();
            QVERIFY(!noJobs());
            JobQueue::shared().jobs().first()->cancel();
            proxy.resume();
        }
        QVERIFY(idle());
        QCOMPARE(QDir(folder.local()).entryList(QDir::Files | QDir::Hidden), QStringList{u"r.bin"_qs});
        QCOMPARE(folder.read(u"r.bin"_qs), cancel ? QByteArray("old") : big);
        QVERIFY(prompt.alerts.isEmpty());
    }
};

TANDRO_SERVER_TEST_MAIN(TestRemoteJobs)
#include "tst_remote_jobs.moc"
