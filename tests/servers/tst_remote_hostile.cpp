// SPDX-License-Identifier: GPL-3.0-or-later
// tandro-test: bilingual
// What a hostile server can send, against a crafted FTP server (hostile-ftpd.py) and the real
// ones: names that climb out of their folder, a folder inside itself, endless depth, sizes of
// 2^63 − 1, names with NUL, names with glob characters, a planted private temporary folder.
// Everything is checked on disk: nothing is ever written outside the place it belongs.
#include "core/LocalName.h"
#include "panel/PanelModel.h"
#include "panel/PanelTableView.h"
#include "remote/RemoteTransfer.h"
#include "remote/SftpNames.h"
#include "support/OpenedUrls.h"
#include "support/PanelTestSupport.h"
#include "support/RemoteServers.h"
#include "support/ScriptedPrompt.h"
#include "support/TestMain.h"

#include <QDirIterator>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtConcurrent>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <limits>

using namespace paneltest;
using testsupport::Server;
using testsupport::ServerEnvironment;
using testsupport::ServerFolder;
Q_DECLARE_METATYPE(testsupport::Server)

namespace {

constexpr char subjectVar[] = "TANDRO_HOSTILE_SUBJECT";

bool english()
{
    return testsupport::testLanguage() == u"en";
}

RemoteConfig hostileConfig()
{
    RemoteConfig c;
    c.proto = RemoteProtocol::ftp;
    c.host = u"127.0.0.1"_qs;
    c.port = ServerEnvironment::instance().port(u"HOSTILE_FTP_PORT"_qs);
    c.user = u"anyone"_qs;
    c.password = u"anything"_qs;
    return c;
}

/// Every file and folder below `root` (folders end with "/"), with the contents of files.
QMap<QString, QByteArray> tree(const QString& root)
{
    QMap<QString, QByteArray> found;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString relative = QDir(root).relativeFilePath(path);
        if (it.fileInfo().isDir() && !it.fileInfo().isSymLink()) {
            found.insert(relative + u'/', QByteArray());
        } else {
            QFile file(path);
            found.insert(relative,
                         file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>"));
        }
    }
    return found;
}

void writeLocal(const QString& path, const QByteArray& data)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        qFatal("cannot write %s", qPrintable(path));
    file.write(data);
}

QByteArray readLocal(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString messages(const QList<Error>& errors)
{
    QStringList texts;
    for (const Error& e : errors)
        texts.append(e.message);
    return texts.join(u" | "_qs);
}

mode_t modeOf(const QString& path)
{
    struct stat st;
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : mode_t(-1);
}

mode_t currentUmask()
{
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

QByteArray commandLog()
{
    return readLocal(ServerEnvironment::instance().value(u"HOSTILE_FTP_LOG"_qs));
}

/// Runs `work` on another thread and waits at most `seconds` for it: a walk that never ends
/// fails the test instead of holding it until the harness gives up.
template <typename Result> std::optional<Result> within(int seconds, std::function<Result()> work)
{
    QFuture<Result> future = QtConcurrent::run(std::move(work));
    if (!QTest::qWaitFor([&] { return future.isFinished(); }, seconds * 1000))
        return std::nullopt;
    return future.result();
}

} // namespace

/// Runs as an unprivileged user (see plantedTempFolder): an SFTP login while another user has
/// planted the private temporary folder as a link must say so.
class PlantedTempFolderSubject : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void sftpLoginReportsTheFolder()
    {
        RemoteConfig c;
        c.proto = RemoteProtocol::sftp;
        c.host = u"127.0.0.1"_qs;
        c.port = qEnvironmentVariableIntValue("TANDRO_HOSTILE_SFTP_PORT");
        c.user = qEnvironmentVariable("TANDRO_HOSTILE_SFTP_USER");
        c.password = qEnvironmentVariable("TANDRO_HOSTILE_SFTP_PASSWORD");
        const RemoteSession session(c);
        try {
            session.list(QString());
            QFAIL("the listing worked through a planted folder");
        } catch (const Error& e) {
            const QString expected = english() ? u"The temporary folder “%1” cannot be used safely"_qs
                                               : u"Dočasnou složku „%1“ nelze bezpečně použít"_qs;
            QVERIFY2(e.message.startsWith(expected.arg(qEnvironmentVariable("TANDRO_HOSTILE_PLANTED"))),
                     qPrintable(e.message));
        }
    }
};

class TestRemoteHostile : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { REQUIRE_SERVERS(); }

    // A listed "../../escape-dir" folder (and "../x" file) in either listing layout creates
    // nothing, not even a partial file, outside the destination; the rest arrives, each
    // file with no more permission bits than the listing showed.
    void climbingNamesStayInside_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("escaped");
        QTest::addColumn<QStringList>("arrived");
        QTest::newRow("unix layout") << u"unix"_qs << u"escape-unix"_qs
                                     << QStringList{u"ok.txt"_qs, u"private.txt"_qs};
        QTest::newRow("dos layout") << u"dos"_qs << u"escape-dos"_qs << QStringList{u"ok.txt"_qs};
    }
    void climbingNamesStayInside()
    {
        QFETCH(QString, folder);
        QFETCH(QString, escaped);
        QFETCH(QStringList, arrived);
        const RemoteSession session(hostileConfig());
        QTemporaryDir root;
        const QString destination = root.filePath(u"a/b/c"_qs);
        QVERIFY(QDir().mkpath(destination));

        ProgressTracker tracker;
        const QList<Error> errors = RemoteTransfer::download(
            {RemoteTransfer::DownloadEntry{folder, folder, true, std::nullopt, false, u"drwxr-xr-x"_qs}},
            session, QUrl::fromLocalFile(destination), tracker);

        QMap<QString, QByteArray> expected{
            {u"a/"_qs, {}}, {u"a/b/"_qs, {}}, {u"a/b/c/"_qs, {}}, {u"a/b/c/"_qs + folder + u'/', {}}};
        for (const QString& name : arrived)
            expected.insert(u"a/b/c/"_qs + folder + u'/' + name,
                            name == u"private.txt" ? QByteArray("secret") : QByteArray("ok\n"));
        QCOMPARE(tree(root.path()), expected);
        QVERIFY(!QFileInfo::exists(QDir::tempPath() + u'/' + escaped));
        // Both climbing names are reported, each once.
        QCOMPARE(errors.size(), 2);
        QVERIFY2(messages(errors).contains(u"../../"_qs + escaped), qPrintable(messages(errors)));

        // The Windows layout shows no permissions: private to the user.
        const mode_t mask = currentUmask();
        const QString ok = destination + u'/' + folder + u"/ok.txt"_qs;
        QCOMPARE(modeOf(ok), folder == u"unix" ? mode_t(0640 & ~mask) : mode_t(0600));
        if (arrived.contains(u"private.txt"_qs))
            QCOMPARE(modeOf(destination + u"/unix/private.txt"_qs), mode_t(0600));
    }

    // A folder listed inside itself, and one that goes deeper forever, end with an error
    // instead of listing on and on, for downloads and deletes alike.
    void endlessFoldersEnd_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("said");
        QTest::newRow("inside itself") << u"loop"_qs
                                       << (english() ? u"“loop/loop/loop” contains itself"_qs
                                                     : u"„loop/loop/loop“ obsahuje sama sebe"_qs);
        QTest::newRow("deeper forever") << u"deep"_qs
                                        << (english() ? u"nested too deeply (more than 100 levels)"_qs
                                                      : u"vnořená příliš hluboko (víc než 100 úrovní)"_qs);
    }
    void endlessFoldersEnd()
    {
        QFETCH(QString, folder);
        QFETCH(QString, said);
        const auto session = std::make_shared<RemoteSession>(hostileConfig());
        QTemporaryDir local;

        const std::optional<QList<Error>> downloadErrors = within<QList<Error>>(120, [&] {
            ProgressTracker tracker;
            return RemoteTransfer::download(
                {RemoteTransfer::DownloadEntry{folder, folder, true, std::nullopt, false, QString()}},
                *session, QUrl::fromLocalFile(local.path()), tracker);
        });
        QVERIFY2(downloadErrors, "the download never ended");
        QCOMPARE(downloadErrors->size(), 1);
        QVERIFY2(downloadErrors->first().message.contains(said), qPrintable(downloadErrors->first().message));

        const std::optional<QString> deleteError = within<QString>(120, [&] {
            try {
                session->deleteItem(folder, true);
            } catch (const Error& e) {
                return e.message;
            }
            return QString();
        });
        QVERIFY2(deleteError, "the delete never ended");
        QVERIFY2(deleteError->contains(said), qPrintable(*deleteError));
        // Nothing was removed on the way.
        QVERIFY(!commandLog().contains("RMD " + folder.toUtf8()));
    }

    // A real "same/same/same/file.txt" lists "same" alike at two levels, times being shown to
    // the minute: that is no loop, and it arrives whole.
    void sameNamesNestedAreNoLoop()
    {
        const RemoteSession session(hostileConfig());
        QTemporaryDir local;
        ProgressTracker tracker;
        const QList<Error> errors = RemoteTransfer::download(
            {RemoteTransfer::DownloadEntry{u"same"_qs, u"same"_qs, true, std::nullopt, false, QString()}},
            session, QUrl::fromLocalFile(local.path()), tracker);
        QCOMPARE(messages(errors), QString());
        QCOMPARE(readLocal(local.filePath(u"same/same/same/file.txt"_qs)), QByteArray("hostile data"));
    }

    // Two files of 2^63 − 1 bytes: the total stays at the largest value, never wraps.
    void hugeSizesSaturate()
    {
        const RemoteSession session(hostileConfig());
        QTemporaryDir local;
        ProgressTracker tracker;
        RemoteTransfer::download(
            {RemoteTransfer::DownloadEntry{u"huge"_qs, u"huge"_qs, true, std::nullopt, false, QString()}},
            session, QUrl::fromLocalFile(local.path()), tracker);
        const ProgressTracker::Snapshot s = tracker.snapshot();
        QCOMPARE(s.total, std::numeric_limits<qint64>::max());
        QCOMPARE(s.done, std::numeric_limits<qint64>::max());
    }

    // "target\0junk" would reach the server as "target": deleting the folder removes
    // nothing, and downloading it writes no file named "target".
    void nulInNamesReachesNoCommand()
    {
        const RemoteSession session(hostileConfig());
        try {
            session.deleteItem(u"names"_qs, true);
            QFAIL("a folder with a NUL name was deleted");
        } catch (const Error& e) {
            QVERIFY2(e.message.contains(u"target␀junk"_qs), qPrintable(e.message));
        }
        QVERIFY(!commandLog().contains("DELE names/target"));
        QVERIFY(!commandLog().contains("RMD names"));

        QTemporaryDir local;
        ProgressTracker tracker;
        const QList<Error> errors = RemoteTransfer::download(
            {RemoteTransfer::DownloadEntry{u"names"_qs, u"names"_qs, true, std::nullopt, false, QString()}},
            session, QUrl::fromLocalFile(local.path()), tracker);
        QVERIFY(!errors.isEmpty());
        QVERIFY(!QFileInfo::exists(local.filePath(u"names/target"_qs)));
    }

    // Return on an entry named "/../../…/victim.txt" in the real panel: the planted file
    // keeps its contents, nothing is opened, and the user is told why. The row is greyed
    // with the reason as its tool tip.
    void returnOnAClimbingEntry()
    {
        const QString victim = ServerEnvironment::instance().value(u"HOSTILE_FTP_VICTIM"_qs);
        writeLocal(victim, "untouched");
        const QString climbing = u"/.."_qs.repeated(12) + victim;

        FilePanelView panel(u"panelA"_qs);
        panel.loadRemote(QString(), QSet<QString>(), std::make_shared<RemoteSession>(hostileConfig()));
        QVERIFY(listed(panel, 60000));
        QVERIFY(itemNames(panel).contains(climbing));

        const int row = panel.rowIndexes({climbing}).value(0, -1);
        QVERIFY(row >= 0);
        const QModelIndex index = panel.tableView()->model()->index(row, 0);
        QCOMPARE(index.data(Qt::ForegroundRole).value<QColor>(),
                 QApplication::palette().color(QPalette::Disabled, QPalette::Text));
        QCOMPARE(index.data(Qt::ToolTipRole).toString(), LocalName::check(climbing)->message);

        testsupport::OpenedUrls desktop;
        ScriptedPrompt prompt;
        select(panel, {climbing});
        panel.tableView()->setCurrentIndex(index);
        QTest::keyClick(panel.tableView(), Qt::Key_Return);
        QTRY_COMPARE(prompt.alerts.size(), 1);
        QVERIFY(QTest::qWaitFor([&] { return noJobs() && panel.busyCount() == 0; }, 30000));
        QCOMPARE(readLocal(victim), QByteArray("untouched"));
        QVERIFY(desktop.urls.isEmpty());
        QVERIFY(!commandLog().contains("RETR " + QFile::encodeName(climbing)));

        // Copied into a local folder: refused before any question about the victim as an
        // existing item, and before anything is fetched.
        QTemporaryDir local;
        panel.downloadFromRemote(panel.selectedItems(), panel.remote(), QUrl::fromLocalFile(local.path()),
                                 false, {&panel});
        QVERIFY(prompt.questions.isEmpty());
        QCOMPARE(prompt.alerts.size(), 2);
        QCOMPARE(prompt.alerts.last().text + prompt.alerts.last().title,
                 prompt.alerts.first().text + prompt.alerts.first().title);
        QVERIFY(QTest::qWaitFor([&] { return noJobs() && panel.busyCount() == 0; }, 30000));
        QCOMPARE(readLocal(victim), QByteArray("untouched"));
        QCOMPARE(tree(local.path()), (QMap<QString, QByteArray>()));
    }

    // curl reads "{x,y}" and "[a-z]" as sets of names: the file "{x,y}" would send "y", and
    // the folder "{..}/{..}" the file two levels up. Every name arrives as itself, byte for
    // byte, and comes back the same.
    void globCharactersInNames_data()
    {
        QTest::addColumn<Server>("server");
        QTest::newRow("ftp") << Server::ftp;
        QTest::newRow("ftps") << Server::ftps;
        QTest::newRow("sftp") << Server::sftpPassword;
    }
    void globCharactersInNames()
    {
        QFETCH(Server, server);
        const RemoteConfig config = testsupport::serverConfig(server);
        const RemoteSession session(config);
        ServerFolder folder(config);

        QTemporaryDir root;
        // What a globbing tool would send instead of the real files.
        writeLocal(root.filePath(u"secret.txt"_qs), "THE REAL SECRET");
        const QString up = root.filePath(u"one/up"_qs);
        for (const char* decoy : {"x", "y", "a", "b"})
            writeLocal(up + u'/' + QString::fromLatin1(decoy), QByteArray("decoy ") + decoy);
        const QMap<QString, QByteArray> sent{
            {u"{x,y}"_qs, "braces"},
            {u"[a-b]"_qs, "brackets"},
            {u"*"_qs, "star"},
            {u"a?"_qs, "question"},
            {u"{..}/{..}/secret.txt"_qs, "the folder's own file"},
        };
        for (auto it = sent.begin(); it != sent.end(); ++it)
            writeLocal(up + u'/' + it.key(), it.value());

        ProgressTracker tracker;
        const QList<Error> errors =
            RemoteTransfer::upload({RemoteTransfer::UploadEntry{QUrl::fromLocalFile(up), u"up"_qs}}, session,
                                   folder.remote(), tracker);
        QCOMPARE(messages(errors), QString());
        for (auto it = sent.begin(); it != sent.end(); ++it)
            QCOMPARE(folder.read(u"up/"_qs + it.key()), it.value());
        QCOMPARE(folder.read(u"up/x"_qs), QByteArray("decoy x"));

        // A folder named "{..}" lists itself, not its parent.
        QStringList names;
        for (const RemoteEntry& e : session.list(folder.remote(u"up/{..}"_qs)))
            names.append(e.name);
        QCOMPARE(names, QStringList{u"{..}"_qs});

        QTemporaryDir back;
        const QList<Error> downloadErrors =
            RemoteTransfer::download({RemoteTransfer::DownloadEntry{folder.remote(u"up"_qs), u"up"_qs, true,
                                                                    std::nullopt, false, QString()}},
                                     session, QUrl::fromLocalFile(back.path()), tracker);
        QCOMPARE(messages(downloadErrors), QString());
        QCOMPARE(tree(back.filePath(u"up"_qs)), tree(up));
    }

    // A name that starts with "-" in the login folder is a name, not a flag of sftp.
    void sftpNamesStartingWithADash()
    {
        const RemoteConfig config = testsupport::serverConfig(Server::sftpPassword);
        const RemoteSession session(config);
        const QString name = u"-r%1"_qs.arg(::getpid());
        const QString onDisk = testsupport::serverHome(config) + u'/' + name;
        writeLocal(onDisk, "dash");
        const passwd* pw = ::getpwnam(config.user.toUtf8().constData());
        QVERIFY(pw && ::chown(QFile::encodeName(onDisk).constData(), pw->pw_uid, pw->pw_gid) == 0);

        QTemporaryDir local;
        session.download(name, local.filePath(u"got"_qs));
        QCOMPARE(readLocal(local.filePath(u"got"_qs)), QByteArray("dash"));
        session.deleteItem(name, false);
        QVERIFY(!QFileInfo::exists(onDisk));
    }

    // A name that is no UTF-8 keeps its bytes: sftp prints them as "\ooo", as it prints a name
    // that really holds "\377"; both are listed as they are, fetched and deleted.
    void sftpNamesThatAreNotUtf8()
    {
        const RemoteConfig config = testsupport::serverConfig(Server::sftpPassword);
        const RemoteSession session(config);
        ServerFolder folder(config);
        const QByteArray raw("bad\xff\xfe name");
        const QByteArray rawPath = QFile::encodeName(folder.local()) + '/' + raw;
        const int fd = ::open(rawPath.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        QVERIFY(fd >= 0);
        QVERIFY(::write(fd, "raw", 3) == 3);
        ::close(fd);
        const passwd* pw = ::getpwnam(config.user.toUtf8().constData());
        QVERIFY(pw && ::chown(rawPath.constData(), pw->pw_uid, pw->pw_gid) == 0);
        folder.write(u"lit\\377x"_qs, "literal");

        QMap<QByteArray, QString> listed;
        for (const RemoteEntry& e : session.list(folder.remote()))
            listed.insert(SftpNames::encode(e.name), e.name);
        QCOMPARE(listed.keys(), (QList<QByteArray>{raw, QByteArray("lit\\377x")}));

        QTemporaryDir local;
        ProgressTracker tracker;
        const QList<Error> errors = RemoteTransfer::download(
            {RemoteTransfer::DownloadEntry{folder.remote(), u"got"_qs, true, std::nullopt, false, QString()}},
            session, QUrl::fromLocalFile(local.path()), tracker);
        QCOMPARE(messages(errors), QString());
        QList<QByteArray> contents = tree(local.filePath(u"got"_qs)).values();
        std::sort(contents.begin(), contents.end());
        QCOMPARE(contents, (QList<QByteArray>{"literal", "raw"}));

        session.deleteItem(folder.remote(listed.value(raw)), false);
        QVERIFY(::access(rawPath.constData(), F_OK) != 0);
        QVERIFY(folder.exists(u"lit\\377x"_qs));
    }

    // Another local user planted /tmp/tandro-<uid> as a link, and there is no runtime folder:
    // an SFTP login with a password says what is wrong instead of "Permission denied".
    void plantedTempFolder()
    {
        const QString setpriv = QStandardPaths::findExecutable(u"setpriv"_qs);
        const passwd* nobody = ::getpwnam("nobody");
        QVERIFY2(::geteuid() == 0, "planting a folder for another user needs root");
        QVERIFY2(!setpriv.isEmpty() && nobody, "running unprivileged needs setpriv and the user nobody");
        QTemporaryDir tmp;
        QVERIFY(::chmod(QFile::encodeName(tmp.path()).constData(), 01777) == 0);
        const QString planted = tmp.filePath(u"tandro-%1"_qs.arg(nobody->pw_uid));
        QVERIFY(QDir().mkpath(tmp.filePath(u"elsewhere"_qs)));
        QVERIFY(QFile::link(tmp.filePath(u"elsewhere"_qs), planted));

        const RemoteConfig config = testsupport::serverConfig(Server::sftpPassword);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(u"XDG_RUNTIME_DIR"_qs);
        env.insert(u"TMPDIR"_qs, tmp.path());
        env.insert(QString::fromLatin1(subjectVar), u"1"_qs);
        env.insert(u"TANDRO_HOSTILE_PLANTED"_qs, planted);
        env.insert(u"TANDRO_HOSTILE_SFTP_PORT"_qs, QString::number(config.port));
        env.insert(u"TANDRO_HOSTILE_SFTP_USER"_qs, config.user);
        env.insert(u"TANDRO_HOSTILE_SFTP_PASSWORD"_qs, config.password);
        QProcess child;
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.setWorkingDirectory(tmp.path());
        child.start(setpriv, {u"--reuid=nobody"_qs, u"--regid=nogroup"_qs, u"--clear-groups"_qs,
                              QCoreApplication::applicationFilePath()});
        QVERIFY2(child.waitForFinished(60000), "the unprivileged subject did not finish");
        const QByteArray output = child.readAll();
        QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0, output.constData());
        QVERIFY(QFileInfo(planted).isSymLink());
    }
};

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsSet(subjectVar)) {
        testsupport::isolateHome();
        qunsetenv("XDG_RUNTIME_DIR");
        QCoreApplication app(argc, argv);
        QCoreApplication::setOrganizationName(QStringLiteral("Tandro"));
        QCoreApplication::setApplicationName(QStringLiteral("Tandro"));
        PlantedTempFolderSubject subject;
        return QTest::qExec(&subject, argc, argv);
    }
    QTemporaryDir& root = testsupport::isolateHome();
    testsupport::isolateSshHome(root.path() + QStringLiteral("/home"));
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Tandro"));
    QApplication::setApplicationName(QStringLiteral("Tandro"));
    TestRemoteHostile tc;
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_remote_hostile.moc"
