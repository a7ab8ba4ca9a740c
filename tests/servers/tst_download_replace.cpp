// SPDX-License-Identifier: GPL-3.0-or-later
// A download from a loopback server that replaces a local item: the old item stays where it
// is until the new one has arrived whole (a server that stops midway or a file it cannot
// send leaves it untouched, out of the Trash), and a name taken while the file arrived is
// never replaced without a question.
#include "core/Preferences.h"
#include "platform/Trash.h"
#include "support/PanelTestSupport.h"
#include "support/RemoteServers.h"
#include "support/ScriptedPrompt.h"
#include "support/StallingProxy.h"
#include "support/TestMain.h"
#include "support/TreeFixture.h"

#include <sys/stat.h>

using namespace paneltest;
using testsupport::Server;
using testsupport::ServerFolder;
Q_DECLARE_METATYPE(testsupport::Server)
Q_DECLARE_METATYPE(ConflictChoice)
Q_DECLARE_METATYPE(RefusedTrashChoice)

namespace {

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

bool writeFile(const QString& path, const QByteArray& data)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

// Every entry of a folder, hidden ones too, as "name=content".
QStringList folderContents(const QString& folder)
{
    QStringList found;
    for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name))
        found.append(name + u'=' + QString::fromUtf8(readFile(folder + u'/' + name)));
    return found;
}

QStringList trashed()
{
    return folderContents(Trash::homeTrash() + u"/files"_qs);
}

} // namespace

class TestDownloadReplace : public QObject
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

    [[nodiscard]] bool idle(int timeout = 120000)
    {
        return QTest::qWaitFor(
            [&] {
                return noJobs() && panelA->busyCount() == 0 && panelB->busyCount() == 0 &&
                       !panelA->isListing() && !panelB->isListing();
            },
            timeout);
    }

private Q_SLOTS:
    void initTestCase() { REQUIRE_SERVERS(); }

    void init()
    {
        tmp = std::make_unique<QTemporaryDir>();
        local = tmp->filePath(u"local"_qs);
        QVERIFY(QDir().mkpath(local));
        QDir(Trash::homeTrash()).removeRecursively();
        Preferences::setShowHidden(true);
        panelA = std::make_unique<FilePanelView>(u"panelA"_qs);
        panelB = std::make_unique<FilePanelView>(u"panelB"_qs);
        links.a = panelA.get();
        links.b = panelB.get();
        panelA->setDelegate(&links);
        panelB->setDelegate(&links);
        QVERIFY(load(*panelA, local));
        QVERIFY(listed(*panelB));
    }

    void cleanup()
    {
        QVERIFY(idle());
        panelA.reset();
        panelB.reset();
    }

    // Replace, and the download fails: the old item is still at its name, not in the Trash,
    // with nothing hidden beside it; a move deletes nothing on the server.
    void failedDownloadLeavesTheOldItem_data()
    {
        QTest::addColumn<Server>("server");
        QTest::addColumn<bool>("stopsMidway"); // else the server cannot read the file
        QTest::addColumn<bool>("move");
        // A file of the hostile FTP server whose transfer ends early (passive data connections
        // do not pass a proxy): it stops, or it says "226" after 1 of 8 MiB.
        QTest::addColumn<QString>("cut");
        QTest::newRow("ftp, unreadable file") << Server::ftp << false << false << QString();
        QTest::newRow("sftp, unreadable file, move") << Server::sftpPassword << false << true << QString();
        QTest::newRow("sftp, server stops midway") << Server::sftpKey << true << false << QString();
        QTest::newRow("sftp, server stops midway, move") << Server::sftpKey << true << true << QString();
        QTest::newRow("ftp, server stops midway") << Server::ftp << true << false << u"stop.bin"_qs;
        QTest::newRow("ftp, server stops midway, move") << Server::ftp << true << true << u"stop.bin"_qs;
        QTest::newRow("ftp, cut short and reported complete")
            << Server::ftp << true << false << u"short.bin"_qs;
    }

    void failedDownloadLeavesTheOldItem()
    {
        QFETCH(Server, server);
        QFETCH(bool, stopsMidway);
        QFETCH(bool, move);
        QFETCH(QString, cut);
        if (!cut.isEmpty()) {
            RemoteConfig config;
            config.proto = RemoteProtocol::ftp;
            config.host = u"127.0.0.1"_qs;
            config.port = testsupport::ServerEnvironment::instance().port(u"HOSTILE_FTP_PORT"_qs);
            config.user = u"anyone"_qs;
            config.password = u"anything"_qs;
            QVERIFY(writeFile(local + u'/' + cut, "local"));
            QVERIFY(load(*panelA, local));
            QVERIFY(connectPanel(*panelB, config, u"cut"_qs));
            ScriptedPrompt prompt;
            prompt.conflictAnswers = {{ConflictChoice::replace, false}};
            select(*panelB, {cut});
            move ? panelB->moveToOtherPanel() : panelB->copyToOtherPanel();
            QVERIFY(idle());
            QCOMPARE(prompt.questions.size(), 1);
            QVERIFY(!prompt.alerts.isEmpty());
            QCOMPARE(folderContents(local), QStringList{cut + u"=local"_qs});
            QCOMPARE(trashed(), QStringList());
            QFile log(testsupport::ServerEnvironment::instance().value(u"HOSTILE_FTP_LOG"_qs));
            QVERIFY(log.open(QIODevice::ReadOnly));
            QVERIFY(!log.readAll().contains("DELE cut/" + cut.toUtf8()));
            return;
        }
        RemoteConfig config = testsupport::serverConfig(server);
        ServerFolder folder(config);
        const QByteArray big(8 << 20, 'r');
        folder.write(u"r.txt"_qs, stopsMidway ? big : QByteArray("remote"));
        if (!stopsMidway) {
            // Readable by nobody but root: the server cannot send it.
            const QByteArray path = QFile::encodeName(folder.local(u"r.txt"_qs));
            QVERIFY(::chown(path.constData(), 0, 0) == 0 && ::chmod(path.constData(), 0600) == 0);
        }
        std::optional<testsupport::StallingProxy> proxy;
        if (stopsMidway) {
            proxy.emplace(config.port);
            config.port = proxy->port();
        }
        QVERIFY(writeFile(local + u"/r.txt"_qs, "local"));
        QVERIFY(load(*panelA, local));
        QVERIFY(connectPanel(*panelB, config, folder.remote()));

        ScriptedPrompt prompt;
        prompt.conflictAnswers = {{ConflictChoice::replace, false}};
        if (proxy)
            proxy->cutAfter(1 << 20);
        select(*panelB, {u"r.txt"_qs});
        move ? panelB->moveToOtherPanel() : panelB->copyToOtherPanel();
        QVERIFY(idle());
        QCOMPARE(prompt.questions.size(), 1);
        // The failed download; a stopped server also fails the panel's listing after it.
        QVERIFY(!prompt.alerts.isEmpty());
        QCOMPARE(folderContents(local), QStringList{u"r.txt=local"_qs});
        QCOMPARE(trashed(), QStringList());
        QVERIFY(folder.exists(u"r.txt"_qs));
    }

    // The destination's volume has no usable Trash (its ".Trash-<uid>" is a file): the old
    // item stays until the user answers, and then each answer does what it says, with
    // nothing hidden left behind; a move deletes on the server only once the new item is in.
    void refusedTrashIsAsked_data()
    {
        QTest::addColumn<Server>("server");
        QTest::addColumn<RefusedTrashChoice>("answer");
        QTest::addColumn<bool>("move");
        QTest::addColumn<QStringList>("after");
        QTest::addColumn<bool>("leftOnServer");
        const QStringList replaced{u"r.txt=remote"_qs};
        QTest::newRow("delete permanently")
            << Server::sftpKey << RefusedTrashChoice::deletePermanently << false << replaced << true;
        QTest::newRow("ftp, delete permanently, move")
            << Server::ftp << RefusedTrashChoice::deletePermanently << true << replaced << false;
        QTest::newRow("skip, move") << Server::sftpKey << RefusedTrashChoice::skip << true
                                    << QStringList{u"r.txt=local"_qs} << true;
        QTest::newRow("keep both") << Server::ftp << RefusedTrashChoice::keepBoth << false
                                   << QStringList{u"r 2.txt=remote"_qs, u"r.txt=local"_qs} << true;
    }

    void refusedTrashIsAsked()
    {
        QFETCH(Server, server);
        QFETCH(RefusedTrashChoice, answer);
        QFETCH(bool, move);
        QFETCH(QStringList, after);
        QFETCH(bool, leftOnServer);
        ScratchVolume volume("8m");
        REQUIRE_VOLUME(volume);
        QVERIFY(writeFile(volume.path() + u"/.Trash-"_qs + QString::number(::geteuid()), "not a folder"));
        const QString docs = volume.path() + u"/docs"_qs;
        QVERIFY(QDir().mkpath(docs));
        QVERIFY(writeFile(docs + u"/r.txt"_qs, "local"));
        const RemoteConfig config = testsupport::serverConfig(server);
        ServerFolder folder(config);
        folder.write(u"r.txt"_qs, "remote");
        QVERIFY(load(*panelA, docs));
        QVERIFY(connectPanel(*panelB, config, folder.remote()));

        ScriptedPrompt prompt;
        prompt.conflictAnswers = {{ConflictChoice::replace, false}};
        prompt.refusedTrashAnswers = {{answer, false}};
        select(*panelB, {u"r.txt"_qs});
        move ? panelB->moveToOtherPanel() : panelB->copyToOtherPanel();
        QVERIFY(idle());
        QCOMPARE(prompt.questions.size(), 2);
        QCOMPARE(prompt.questions.last().title, Prompt::refusedTrashMessage(u"r.txt"_qs, QString()).title);
        QCOMPARE(folderContents(docs), after);
        QCOMPARE(trashed(), QStringList());
        QCOMPARE(folder.exists(u"r.txt"_qs), leftOnServer);
    }

    // A file appears at the name while the download runs (the server is held up meanwhile):
    // the download never replaces it, the user is asked, and each answer keeps what it says.
    void nameTakenMeanwhileIsAsked_data()
    {
        QTest::addColumn<ConflictChoice>("answer");
        QTest::addColumn<QStringList>("after");
        QTest::addColumn<QStringList>("inTrash");
        QTest::newRow("keep both") << ConflictChoice::keepBoth
                                   << QStringList{u"n 2.txt=remote"_qs, u"n.txt=appeared"_qs}
                                   << QStringList();
        QTest::newRow("skip") << ConflictChoice::skip << QStringList{u"n.txt=appeared"_qs} << QStringList();
        QTest::newRow("replace") << ConflictChoice::replace << QStringList{u"n.txt=remote"_qs}
                                 << QStringList{u"n.txt=appeared"_qs};
    }

    void nameTakenMeanwhileIsAsked()
    {
        QFETCH(ConflictChoice, answer);
        QFETCH(QStringList, after);
        QFETCH(QStringList, inTrash);
        RemoteConfig config = testsupport::serverConfig(Server::sftpKey);
        ServerFolder folder(config);
        folder.write(u"n.txt"_qs, "remote");
        testsupport::StallingProxy proxy(config.port);
        config.port = proxy.port();
        QVERIFY(connectPanel(*panelB, config, folder.remote()));

        ScriptedPrompt prompt;
        prompt.conflictAnswers = {{answer, false}};
        select(*panelB, {u"n.txt"_qs});
        proxy.stall();
        panelB->copyToOtherPanel();
        // Nothing was there when the job was planned: no question yet.
        QCOMPARE(prompt.questions.size(), 0);
        QVERIFY(writeFile(local + u"/n.txt"_qs, "appeared"));
        proxy.resume();
        QVERIFY(idle());
        QCOMPARE(prompt.questions.size(), 1);
        QCOMPARE(prompt.questions.first().title, Prompt::conflictMessage(u"n.txt"_qs).title);
        QCOMPARE(folderContents(local), after);
        QCOMPARE(trashed(), inTrash);
        QCOMPARE(folder.read(u"n.txt"_qs), QByteArray("remote"));
    }

    // An answer given for all while the job was planned also answers a name taken while
    // the job ran: no second question.
    void anAnswerForAllHoldsForNamesTakenMeanwhile()
    {
        RemoteConfig config = testsupport::serverConfig(Server::sftpKey);
        ServerFolder folder(config);
        folder.write(u"a.txt"_qs, "remote a");
        folder.write(u"n.txt"_qs, "remote n");
        QVERIFY(writeFile(local + u"/a.txt"_qs, "local a"));
        testsupport::StallingProxy proxy(config.port);
        config.port = proxy.port();
        QVERIFY(connectPanel(*panelB, config, folder.remote()));

        ScriptedPrompt prompt;
        prompt.conflictAnswers = {{ConflictChoice::keepBoth, true}};
        select(*panelB, {u"a.txt"_qs, u"n.txt"_qs});
        proxy.stall();
        panelB->copyToOtherPanel();
        QCOMPARE(prompt.questions.size(), 1);
        QVERIFY(writeFile(local + u"/n.txt"_qs, "appeared"));
        proxy.resume();
        QVERIFY(idle());
        QCOMPARE(prompt.questions.size(), 1);
        QVERIFY(prompt.alerts.isEmpty());
        QCOMPARE(folderContents(local), (QStringList{u"a 2.txt=remote a"_qs, u"a.txt=local a"_qs,
                                                     u"n 2.txt=remote n"_qs, u"n.txt=appeared"_qs}));
    }
};

TANDRO_SERVER_TEST_MAIN(TestDownloadReplace)
#include "tst_download_replace.moc"
