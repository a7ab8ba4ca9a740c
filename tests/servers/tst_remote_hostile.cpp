// SPDX-License-Identifier: GPL-3.0-or-later
// tandro-test: bilingual
// What a hostile server can send, against a crafted FTP server (hostile-ftpd.py) and the real
// ones: names that climb out of their folder, a folder inside itself, endless depth, sizes of
// 2^63 − 1, names with NUL, names with glob characters, a planted private temporary folder.
// Everything is checked on disk: nothing is ever written outside the place it belongs.
#include "app/QuickLookController.h"
#include "core/LocalName.h"
#include "operations/FileCopy.h"
#include "operations/JobControl.h"
#include "panel/PanelModel.h"
#include "panel/PanelTableView.h"
#include "platform/FileIdentity.h"
#include "platform/NativePath.h"
#include "platform/Trash.h"
#include "remote/RemoteTransfer.h"
#include "remote/RemoteTreeWalk.h"
#include "remote/SftpNames.h"
#include "support/LoopMount.h"
#include "support/OpenedUrls.h"
#include "support/PanelTestSupport.h"
#include "support/RemoteServers.h"
#include "support/ScriptedPrompt.h"
#include "support/TestMain.h"

#include <QDirIterator>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMimeData>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtConcurrent>

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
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

/// The names in a folder as the file system holds them, sorted.
QList<QByteArray> nativeNames(const QString& folder)
{
    QList<QByteArray> names;
    if (DIR* dir = ::opendir(QFile::encodeName(folder).constData())) {
        while (const dirent* entry = ::readdir(dir))
            if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
                names.append(QByteArray(entry->d_name));
        ::closedir(dir);
    }
    std::sort(names.begin(), names.end());
    return names;
}

QByteArray readNative(const QByteArray& path)
{
    QByteArray data;
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    char buffer[4096];
    for (ssize_t n; fd >= 0 && (n = ::read(fd, buffer, sizeof buffer)) > 0;)
        data.append(buffer, n);
    if (fd >= 0)
        ::close(fd);
    return data;
}

/// Writes `data` at `relative` below the native path `root`, making its folders.
void writeNative(const QByteArray& root, const QByteArray& relative, const QByteArray& data)
{
    QByteArray folder = root;
    const QList<QByteArray> parts = relative.split('/');
    for (qsizetype i = 0; i + 1 < parts.size(); ++i) {
        folder += '/' + parts[i];
        ::mkdir(folder.constData(), 0755);
    }
    const int fd =
        ::open((root + '/' + relative).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0 || ::write(fd, data.constData(), size_t(data.size())) != data.size())
        qFatal("cannot write %s", (root + '/' + relative).constData());
    ::close(fd);
}

/// Everything below `root` by the file system's bytes (folders end with "/"), with the
/// contents of files.
QMap<QByteArray, QByteArray> nativeTree(const QByteArray& root, const QByteArray& prefix = {})
{
    QMap<QByteArray, QByteArray> found;
    DIR* dir = ::opendir(root.constData());
    if (!dir)
        return found;
    QList<QByteArray> names;
    while (const dirent* entry = ::readdir(dir))
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            names.append(QByteArray(entry->d_name));
    ::closedir(dir);
    for (const QByteArray& name : names) {
        const QByteArray path = root + '/' + name;
        struct stat st;
        if (::lstat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode)) {
            found.insert(prefix + name + '/', QByteArray());
            found.insert(nativeTree(path, prefix + name + '/'));
        } else {
            found.insert(prefix + name, readNative(path));
        }
    }
    return found;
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

    // Folders arrive with the mode their listing showed, masked by the umask (a folder
    // without "w" for its owner still gets its contents first); private when the listing
    // shows none (the Windows layout). A listed link shows its own "rwxrwxrwx", not the mode
    // of the file behind it: what arrives is private.
    void folderModesFollowTheListing()
    {
        const RemoteSession session(hostileConfig());
        QTemporaryDir local;
        ProgressTracker tracker;
        const QList<Error> errors =
            RemoteTransfer::download({RemoteTransfer::DownloadEntry{u"modes"_qs, u"modes"_qs, true,
                                                                    std::nullopt, false, u"drwxr-x--x"_qs},
                                      RemoteTransfer::DownloadEntry{u"dosmodes"_qs, u"dosmodes"_qs, true,
                                                                    std::nullopt, false, QString()}},
                                     session, QUrl::fromLocalFile(local.path()), tracker);
        QCOMPARE(messages(errors), QString());
        const mode_t mask = currentUmask();
        const QMap<QString, mode_t> expected{
            {u"modes"_qs, 0751 & ~mask},
            {u"modes/private"_qs, 0700 & ~mask},
            {u"modes/group"_qs, 0750 & ~mask},
            {u"modes/wide"_qs, 0777 & ~mask},
            {u"modes/readonly"_qs, 0500 & ~mask},
            {u"modes/readonly/f.txt"_qs, 0644 & ~mask},
            {u"modes/link"_qs, 0600},
            {u"modes/private.txt"_qs, 0600 & ~mask},
            {u"dosmodes"_qs, 0700},
            {u"dosmodes/sub"_qs, 0700},
            {u"dosmodes/f.txt"_qs, 0600},
        };
        QMap<QString, mode_t> found;
        for (auto it = expected.begin(); it != expected.end(); ++it)
            found.insert(it.key(), modeOf(local.filePath(it.key())));
        QCOMPARE(found, expected);
        QCOMPARE(readLocal(local.filePath(u"modes/readonly/f.txt"_qs)), QByteArray("hostile data"));
        QCOMPARE(readLocal(local.filePath(u"modes/link"_qs)), QByteArray("hostile data"));
    }

    // A transfer that ends before the listed size did not arrive whole, whatever the server
    // reports ("226" after a cut, or the server gone): nothing is put at the name.
    void transferCutShortIsRefused_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("reported complete") << u"short.bin"_qs;
        QTest::newRow("server stops") << u"stop.bin"_qs;
    }
    void transferCutShortIsRefused()
    {
        QFETCH(QString, name);
        const RemoteSession session(hostileConfig());
        QTemporaryDir local;
        ProgressTracker tracker;
        RemoteTransfer::DownloadOutcome outcome;
        const QList<Error> errors = RemoteTransfer::download(
            {RemoteTransfer::DownloadEntry{u"cut/"_qs + name, name, false, qint64(8 << 20), false,
                                           u"-rw-r--r--"_qs}},
            session, QUrl::fromLocalFile(local.path()), tracker, &outcome);
        QCOMPARE(errors.size(), 1);
        QCOMPARE(outcome.failed, QList<bool>{true});
        QCOMPARE(tree(local.path()), (QMap<QString, QByteArray>()));
    }

    // Opening or previewing such a file hands the application nothing: a part of it would be
    // shown as the whole file.
    void openingAFileCutShortIsRefused_data() { transferCutShortIsRefused_data(); }
    void openingAFileCutShortIsRefused()
    {
        QFETCH(QString, name);
        FilePanelView panel(u"panelA"_qs);
        panel.loadRemote(u"cut"_qs, QSet<QString>(), std::make_shared<RemoteSession>(hostileConfig()));
        QVERIFY(listed(panel, 60000));
        const int row = panel.rowIndexes({name}).value(0, -1);
        QVERIFY(row >= 0);

        testsupport::OpenedUrls desktop;
        ScriptedPrompt prompt;
        select(panel, {name});
        panel.tableView()->setCurrentIndex(panel.tableView()->model()->index(row, 0));
        QTest::keyClick(panel.tableView(), Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(prompt.alerts.size(), 1, 60000);
        QVERIFY(QTest::qWaitFor([&] { return noJobs() && panel.busyCount() == 0; }, 60000));
        QVERIFY(desktop.urls.isEmpty());

        QuickLookController& preview = QuickLookController::shared();
        const QList<FileItemPtr> item = panel.selectedItems();
        QCOMPARE(item.size(), 1);
        QVERIFY(preview.remoteItems(item, panel.remote()).isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(preview.pendingRemote().isEmpty(), 60000);
        QVERIFY(preview.remoteItems(item, panel.remote()).isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(preview.pendingRemote().isEmpty(), 60000);
    }

    // Downloading into a folder others may write to (as /tmp): what another user put at the
    // name first, a link or a folder of their own, is never written into; the error says so.
    void plantedItemAtAFolderName_data()
    {
        QTest::addColumn<bool>("link");
        QTest::newRow("a link to a folder") << true;
        QTest::newRow("another user's folder") << false;
    }
    void plantedItemAtAFolderName()
    {
        QFETCH(bool, link);
        const passwd* nobody = ::getpwnam("nobody");
        QVERIFY(nobody);
        QTemporaryDir shared;
        QVERIFY(::chmod(QFile::encodeName(shared.path()).constData(), 01777) == 0);
        const QString elsewhere = shared.filePath(u"elsewhere"_qs);
        const QString planted = shared.filePath(u"same"_qs);
        QVERIFY(QDir().mkpath(link ? elsewhere : planted));
        const QString watched = link ? elsewhere : planted;
        QVERIFY(::chmod(QFile::encodeName(watched).constData(), 0777) == 0);
        QVERIFY(::chown(QFile::encodeName(watched).constData(), nobody->pw_uid, nobody->pw_gid) == 0);
        if (link)
            QVERIFY(QFile::link(elsewhere, planted));

        const RemoteSession session(hostileConfig());
        ProgressTracker tracker;
        RemoteTransfer::DownloadOutcome outcome;
        const QList<Error> errors =
            RemoteTransfer::download({RemoteTransfer::DownloadEntry{u"same"_qs, u"same"_qs, true,
                                                                    std::nullopt, false, u"drwxr-xr-x"_qs}},
                                     session, QUrl::fromLocalFile(shared.path()), tracker, &outcome);
        QCOMPARE(outcome.failed, QList<bool>{true});
        QCOMPARE(errors.size(), 1);
        const QString said = english()
                                 ? u"The folder “%1” can’t be created: something other than a folder of your "
                                   u"own (a link, for example) is already there."_qs
                                 : u"Složku „%1“ nelze vytvořit: na jejím místě už je něco jiného než vaše "
                                   u"vlastní složka (například odkaz)."_qs;
        QCOMPARE(errors.first().message, said.arg(planted));
        QCOMPARE(tree(watched), (QMap<QString, QByteArray>()));
    }

    // A folder whose listing holds a name that cannot be a local name ("../../escape-unix")
    // does not arrive whole: a Replace keeps the old folder where it is, out of the Trash.
    void refusedNameKeepsTheReplacedFolder()
    {
        QTemporaryDir local;
        writeLocal(local.filePath(u"unix/old.txt"_qs), "old");
        FilePanelView panel(u"panelA"_qs);
        panel.loadRemote(QString(), QSet<QString>(), std::make_shared<RemoteSession>(hostileConfig()));
        QVERIFY(listed(panel, 60000));
        ScriptedPrompt prompt;
        prompt.conflictAnswers = {{ConflictChoice::replace, false}};
        select(panel, {u"unix"_qs});
        panel.downloadFromRemote(panel.selectedItems(), panel.remote(), QUrl::fromLocalFile(local.path()),
                                 false, {&panel});
        QVERIFY(QTest::qWaitFor([&] { return noJobs() && panel.busyCount() == 0; }, 60000));
        QCOMPARE(prompt.questions.size(), 1);
        QCOMPARE(prompt.alerts.size(), 1);
        QCOMPARE(tree(local.path()),
                 (QMap<QString, QByteArray>{{u"unix/"_qs, {}}, {u"unix/old.txt"_qs, "old"}}));
        QVERIFY(QDir(Trash::homeTrash() + u"/files"_qs)
                    .isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
    }

    // A folder listed inside itself, and one that goes deeper forever, end with an error
    // instead of listing on and on, for downloads and deletes alike.
    void endlessFoldersEnd_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("said");
        const QString loop = QStringList(RemoteWalk::loopRepeats, u"loop"_qs).join(u'/');
        QTest::newRow("inside itself")
            << u"loop"_qs
            << (english() ? u"“%1” contains itself"_qs.arg(loop) : u"„%1“ obsahuje sama sebe"_qs.arg(loop));
        QTest::newRow("deeper forever") << u"deep"_qs
                                        << (english() ? u"nested too deeply (more than 100 levels)"_qs
                                                      : u"vnořená příliš hluboko (víc než 100 úrovní)"_qs);
        QTest::newRow("a listing without end")
            << u"endless"_qs
            << (english() ? u"The program “curl” printed more than 64 MB and was ended."_qs
                          : u"Program „curl“ vypsal víc než 64 MB, a proto byl ukončen."_qs);
        QTest::newRow("new names at every level")
            << u"wide"_qs
            << (english()
                    ? u"“wide” holds too many items (more than 100000 items or 10000 folders)"_qs
                    : u"„wide“ obsahuje příliš mnoho položek (víc než 100000 položek nebo 10000 složek)"_qs);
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
    // the minute, and "same4" at three: that is no loop, and it arrives whole.
    void sameNamesNestedAreNoLoop_data()
    {
        QTest::addColumn<QString>("top");
        QTest::addColumn<int>("levels");
        QTest::newRow("three levels") << u"same"_qs << 3;
        QTest::newRow("four levels") << u"same4"_qs << 4;
    }
    void sameNamesNestedAreNoLoop()
    {
        QFETCH(QString, top);
        QFETCH(int, levels);
        const RemoteSession session(hostileConfig());
        QTemporaryDir local;
        ProgressTracker tracker;
        const QList<Error> errors = RemoteTransfer::download(
            {RemoteTransfer::DownloadEntry{top, top, true, std::nullopt, false, QString()}}, session,
            QUrl::fromLocalFile(local.path()), tracker);
        QCOMPARE(messages(errors), QString());
        const QString file = QStringList(levels, top).join(u'/') + u"/file.txt"_qs;
        QCOMPARE(readLocal(local.filePath(file)), QByteArray("hostile data"));
    }

    // A mounted share whose server holds "self -> ." shows a new folder at every level, as
    // GVfs does: an upload of it walks no deeper than any real tree, and says so.
    void uploadOfAShareThatLoops()
    {
        LoopMount share;
        if (!share.mounted())
            QSKIP(qPrintable(share.why));
        const RemoteSession session(hostileConfig());
        const std::optional<QList<Error>> errors = within<QList<Error>>(300, [&] {
            ProgressTracker tracker;
            return RemoteTransfer::upload(
                {RemoteTransfer::UploadEntry{QUrl::fromLocalFile(share.path()), u"share"_qs, false}}, session,
                QString(), tracker);
        });
        QVERIFY2(errors, "the upload never ended");
        const QString said = english() ? u"is nested too deeply (more than 256 levels); skipped."_qs
                                       : u"je vnořená příliš hluboko (víc než 256 úrovní); přeskočeno."_qs;
        QCOMPARE(errors->size(), 1);
        QVERIFY2(errors->first().message.contains(said), qPrintable(errors->first().message));
        QVERIFY2(share.foldersSeen() <= FileIdentity::WalkChain::maxDepth + 1,
                 qPrintable(QString::number(share.foldersSeen())));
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

    // In the folder "unix", which lists "../../escape-unix" and "../escape-unix.txt" beside two
    // plain files: every command refuses the two by name and goes on with the rest of the
    // selection; nothing reaches the server for a path outside the folder shown.
    void namesThatPointElsewhere_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("command");
        QTest::addColumn<QStringList>("selected");
        QTest::addColumn<int>("refused");
        QTest::addColumn<QByteArray>("restGot"); // what the server got for the plain items
        const QStringList all{u"../../escape-unix"_qs, u"../escape-unix.txt"_qs, u"ok.txt"_qs,
                              u"private.txt"_qs};
        const QString unix = u"unix"_qs;
        QTest::newRow("delete") << unix << u"delete"_qs << all << 2 << QByteArray("DELE unix/ok.txt");
        QTest::newRow("move") << unix << u"move"_qs << all << 2 << QByteArray("DELE unix/private.txt");
        QTest::newRow("download") << unix << u"download"_qs << all << 2 << QByteArray("RETR ok.txt");
        QTest::newRow("rename") << unix << u"rename"_qs << QStringList{u"../escape-unix.txt"_qs} << 1
                                << QByteArray();
        QTest::newRow("open a file") << unix << u"open"_qs << QStringList{u"../escape-unix.txt"_qs} << 1
                                     << QByteArray();
        QTest::newRow("open a folder")
            << unix << u"open"_qs << QStringList{u"../../escape-unix"_qs} << 1 << QByteArray();
        QTest::newRow("drop onto a folder") << unix << u"drop"_qs << QStringList{u"../../escape-unix"_qs} << 1
                                            << QByteArray("STOR dropped.txt");
        // "target" with a NUL: DELE would cut it to "names/target".
        QTest::newRow("a NUL, delete")
            << u"names"_qs << u"delete"_qs << QStringList{QStringLiteral("target") + QChar(0) + u"junk"_qs}
            << 1 << QByteArray();
    }
    void namesThatPointElsewhere()
    {
        QFETCH(QString, folder);
        QFETCH(QString, command);
        QFETCH(QStringList, selected);
        QFETCH(int, refused);
        QFETCH(QByteArray, restGot);
        // A log of this client's sessions alone: the other language's run talks to the server too.
        RemoteConfig config = hostileConfig();
        config.user =
            u"log-%1x%2"_qs.arg(::getpid()).arg(qHash(QString::fromLatin1(QTest::currentDataTag())));
        const QString ownLog =
            ServerEnvironment::instance().value(u"HOSTILE_FTP_LOG"_qs) + u'.' + config.user;
        QFile::remove(ownLog);

        FilePanelView panel(u"panelA"_qs);
        panel.resize(600, 400);
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        panel.setShowHidden(true); // "../x" starts with "."
        panel.loadRemote(folder, QSet<QString>(), std::make_shared<RemoteSession>(config));
        QVERIFY(listed(panel, 60000));
        ScriptedPrompt prompt;
        prompt.answers = {Prompt::Answer{0, false}}; // "Delete" for the rest
        QTemporaryDir local;
        QTemporaryDir dropFolder;
        writeLocal(dropFolder.filePath(u"dropped.txt"_qs), "dropped");
        if (selected.size() == 1)
            panel.tableView()->setCurrentIndex(
                panel.tableView()->model()->index(panel.rowIndexes({selected.first()}).value(0, -1), 0));
        select(panel, selected);
        QCOMPARE(panel.selectedItems().size(), selected.size());
        panel.tableView()->setFocus();

        if (command == u"delete") {
            QTest::keyClick(panel.tableView(), Qt::Key_Delete);
        } else if (command == u"move" || command == u"download") {
            panel.downloadFromRemote(panel.selectedItems(), panel.remote(), QUrl::fromLocalFile(local.path()),
                                     command == u"move", {&panel});
        } else if (command == u"rename") {
            QTest::keyClick(panel.tableView(), Qt::Key_F2);
            // Were it opened, the new name would be sent for the path the server gave.
            if (QTest::qWaitFor([&] { return panel.renameEditor() != nullptr; }, 1000)) {
                panel.renameEditor()->setText(u"renamed.txt"_qs);
                QTest::keyClick(panel.renameEditor(), Qt::Key_Return);
            }
        } else if (command == u"open") {
            QTest::keyClick(panel.tableView(), Qt::Key_Return);
        } else {
            QMimeData data;
            data.setUrls({QUrl::fromLocalFile(dropFolder.filePath(u"dropped.txt"_qs))});
            QVERIFY(panel.acceptDrop(&data, panel.rowIndexes({selected.first()}).value(0, -1), Qt::CopyAction,
                                     Qt::NoModifier));
        }
        QVERIFY(QTest::qWaitFor([&] { return noJobs() && panel.busyCount() == 0 && !panel.isRenaming(); },
                                60000));

        const QByteArray sent = readLocal(ownLog);
        QVERIFY2(!sent.contains("escape"), sent.constData());
        if (!restGot.isEmpty())
            QVERIFY2(sent.split('\n').contains(restGot), sent.constData());
        if (command == u"drop") {
            // The row is no place to drop on: the file goes into the folder shown.
            QVERIFY2(prompt.alerts.isEmpty(), qPrintable(prompt.alerts.value(0).title));
            QVERIFY(sent.split('\n').contains("CWD unix"));
            return;
        }
        // Told once, each refused item by name, as its greyed row's tool tip says; nothing asked
        // about the refused ones.
        QCOMPARE(prompt.alerts.size(), 1);
        const Prompt::Message& told = prompt.alerts.first();
        const QStringList said = told.details.isEmpty() ? QStringList{told.title} : told.details.split(u'\n');
        QStringList greyed;
        for (const QString& name : selected) {
            const QModelIndex index =
                panel.tableView()->model()->index(panel.rowIndexes({name}).value(0, -1), 0);
            if (index.data(Qt::ForegroundRole).value<QColor>() ==
                QApplication::palette().color(QPalette::Disabled, QPalette::Text))
                greyed.append(index.data(Qt::ToolTipRole).toString());
        }
        QCOMPARE(greyed.size(), refused);
        QCOMPARE(said, greyed);
        if (command == u"delete" && refused == selected.size()) {
            QVERIFY(prompt.questions.isEmpty());
        } else if (command == u"delete") {
            QCOMPARE(prompt.questions.size(), 1);
            QCOMPARE(prompt.questions.first().title, english()
                                                         ? u"Permanently delete 2 items from the server?"_qs
                                                         : u"Opravdu trvale smazat 2 položky ze serveru?"_qs);
        }
        if (command == u"move" || command == u"download")
            QCOMPARE(tree(local.path()),
                     (QMap<QString, QByteArray>{{u"ok.txt"_qs, "ok\n"}, {u"private.txt"_qs, "secret"}}));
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
            RemoteTransfer::upload({RemoteTransfer::UploadEntry{QUrl::fromLocalFile(up), u"up"_qs, false}},
                                   session, folder.remote(), tracker);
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

    // An FTP upload that replaces a file is written under a hidden name beside it and takes
    // the name (RNFR/RNTO) only once it arrived; cancelled midway, only the hidden file goes.
    // A server that refuses to rename over a file gets the old one deleted first, once the
    // new one is there whole. A new name is written as itself (upload-only servers refuse
    // renames).
    void ftpUploadTakesItsNameWhenComplete_data()
    {
        QTest::addColumn<bool>("cancel");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("replaces");
        QTest::newRow("finished") << false << u"up-finished.bin"_qs << true;
        QTest::newRow("cancelled") << true << u"up-cancelled.bin"_qs << true;
        QTest::newRow("no rename over a file") << false << u"norename.bin"_qs << true;
        QTest::newRow("a new name") << false << u"up-new.bin"_qs << false;
    }
    void ftpUploadTakesItsNameWhenComplete()
    {
        QFETCH(bool, cancel);
        QFETCH(QString, name);
        QFETCH(bool, replaces);
        // A log of this client's sessions alone: the other language's run talks to the server too.
        RemoteConfig config = hostileConfig();
        config.user = u"log-%1x%2"_qs.arg(::getpid()).arg(qHash(name));
        const QString ownLog =
            ServerEnvironment::instance().value(u"HOSTILE_FTP_LOG"_qs) + u'.' + config.user;
        QFile::remove(ownLog);
        const auto sentSoFar = [&] { return readLocal(ownLog); };
        const RemoteSession session(config);
        QTemporaryDir local;
        writeLocal(local.filePath(name), QByteArray(cancel ? 16 << 20 : 1000, 'u'));
        auto control = std::make_shared<JobControl>();
        QFuture<QList<Error>> upload = QtConcurrent::run([&, control] {
            JobControl::Scope scope(control);
            ProgressTracker tracker;
            return RemoteTransfer::upload(
                {RemoteTransfer::UploadEntry{QUrl::fromLocalFile(local.filePath(name)), name, replaces}},
                session, QString(), tracker);
        });
        if (cancel) {
            QVERIFY(QTest::qWaitFor([&] { return sentSoFar().contains("STOR "); }, 30000));
            control->cancel();
        }
        QVERIFY(QTest::qWaitFor([&] { return upload.isFinished(); }, 120000));
        if (!cancel)
            QCOMPARE(messages(upload.result()), QString());
        const QList<QByteArray> sent = sentSoFar().split('\n');
        QByteArray stored;
        for (const QByteArray& line : sent)
            if (line.startsWith("STOR "))
                stored = line.mid(5);
        if (!replaces) {
            QCOMPARE(stored, name.toUtf8());
            QVERIFY(!sentSoFar().contains("RNFR"));
            return;
        }
        QVERIFY2(stored.startsWith(".tandro-part-"), stored.constData());
        QVERIFY(!sent.contains("STOR " + name.toUtf8()));
        if (!name.startsWith(u"norename"))
            QVERIFY(!sent.contains("DELE " + name.toUtf8()));
        if (cancel) {
            QVERIFY(sent.contains("DELE " + stored));
            QVERIFY(!sent.contains("RNTO " + name.toUtf8()));
        } else {
            const qsizetype from = sent.lastIndexOf("RNFR " + stored);
            QVERIFY(from >= 0);
            QCOMPARE(sent.value(from + 1), "RNTO " + name.toUtf8());
            if (name.startsWith(u"norename")) {
                // Refused, then the old file goes and the rename is made again.
                const qsizetype refused = sent.indexOf("RNTO " + name.toUtf8());
                const qsizetype deleted = sent.indexOf("DELE " + name.toUtf8());
                QVERIFY(refused >= 0 && refused < deleted && deleted < from);
            }
        }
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
        // Two names that are one name once their odd bytes become U+FFFD.
        const QByteArray raw("bad\xff\xfe name");
        const QByteArray swapped("bad\xfe\xff name");
        const QByteArray rawPath = QFile::encodeName(folder.local()) + '/' + raw;
        const passwd* pw = ::getpwnam(config.user.toUtf8().constData());
        QVERIFY(pw);
        for (const QByteArray& name : {raw, swapped}) {
            const QByteArray path = QFile::encodeName(folder.local()) + '/' + name;
            const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
            QVERIFY(fd >= 0);
            QVERIFY(::write(fd, name.constData(), size_t(name.size())) == name.size());
            ::close(fd);
            QVERIFY(::chown(path.constData(), pw->pw_uid, pw->pw_gid) == 0);
        }
        folder.write(u"lit\\377x"_qs, "literal");

        QMap<QByteArray, QString> listed;
        for (const RemoteEntry& e : session.list(folder.remote()))
            listed.insert(SftpNames::encode(e.name), e.name);
        QCOMPARE(listed.keys(), (QList<QByteArray>{swapped, raw, QByteArray("lit\\377x")}));

        QTemporaryDir local;
        ProgressTracker tracker;
        const QList<Error> errors = RemoteTransfer::download(
            {RemoteTransfer::DownloadEntry{folder.remote(), u"got"_qs, true, std::nullopt, false, QString()}},
            session, QUrl::fromLocalFile(local.path()), tracker);
        QCOMPARE(messages(errors), QString());
        // The local names are the server's bytes, each with its own contents.
        const QByteArray got = QFile::encodeName(local.filePath(u"got/"_qs));
        QCOMPARE(nativeNames(local.filePath(u"got"_qs)),
                 (QList<QByteArray>{swapped, raw, QByteArray("lit\\377x")}));
        QCOMPARE(readNative(got + raw), raw);
        QCOMPARE(readNative(got + swapped), swapped);
        QCOMPARE(readNative(got + "lit\\377x"), QByteArray("literal"));

        // Selected on their own in the panel, each arrives under its own bytes too.
        FilePanelView panel(u"panelA"_qs);
        panel.loadRemote(folder.remote(), QSet<QString>(), std::make_shared<RemoteSession>(config));
        QVERIFY(paneltest::listed(panel, 60000));
        QTemporaryDir direct;
        select(panel, {listed.value(raw), listed.value(swapped)});
        panel.downloadFromRemote(panel.selectedItems(), panel.remote(), QUrl::fromLocalFile(direct.path()),
                                 false, {&panel});
        QVERIFY(QTest::qWaitFor([&] { return noJobs() && panel.busyCount() == 0; }, 60000));
        QCOMPARE(nativeNames(direct.path()), (QList<QByteArray>{swapped, raw}));
        QCOMPARE(readNative(QFile::encodeName(direct.path()) + '/' + raw), raw);

        session.deleteItem(folder.remote(listed.value(raw)), false);
        QVERIFY(::access(rawPath.constData(), F_OK) != 0);
        QVERIFY(folder.exists(u"lit\\377x"_qs));
    }

    // Local names that are no UTF-8, uploaded from the panel: over SFTP the server's disk gets
    // the same bytes (a name that reads alike once its odd byte is U+FFFD is another file, and
    // neither is sent for the other); over FTP, which takes names as text, each such item is
    // refused by name and nothing arrives under another name, while the rest arrives.
    void uploadNamesThatAreNotUtf8_data()
    {
        QTest::addColumn<Server>("server");
        QTest::newRow("sftp") << Server::sftpPassword;
        QTest::newRow("ftp") << Server::ftp;
        QTest::newRow("ftps") << Server::ftps;
    }
    void uploadNamesThatAreNotUtf8()
    {
        QFETCH(Server, server);
        const RemoteConfig config = testsupport::serverConfig(server);
        const bool sftp = config.proto == RemoteProtocol::sftp;
        ServerFolder folder(config);

        QTemporaryDir root;
        const QByteArray local = QFile::encodeName(root.path());
        // QDir cannot remove names that are no UTF-8.
        const auto removeAll = qScopeGuard([&] {
            QByteArray failed;
            FileCopy::removeTree(local, &failed);
            FileCopy::removeTree(QFile::encodeName(folder.local()), &failed);
        });
        // "ok/caf\xef\xbf\xbd" is "ok/caf\xe9" with its odd byte as U+FFFD.
        const QMap<QByteArray, QByteArray> files{
            {"top\xff", "top"},     {"dir\xfe/in\xe9.txt", "in"},    {"dir\xfe/plain.txt", "plain"},
            {"ok/caf\xe9", "cafe"}, {"ok/caf\xef\xbf\xbd", "decoy"}, {"ok/fine.txt", "fine"},
        };
        for (auto it = files.begin(); it != files.end(); ++it)
            writeNative(local, it.key(), it.value());

        FilePanelView panel(u"panelA"_qs);
        panel.loadRemote(folder.remote(), QSet<QString>(), std::make_shared<RemoteSession>(config));
        QVERIFY(listed(panel, 60000));
        ScriptedPrompt prompt;
        QList<QUrl> urls;
        for (const char* name : {"top\xff", "dir\xfe", "ok"})
            urls.append(NativePath::toUrl(local + '/' + name));
        panel.uploadToRemote(urls, panel.remote(), folder.remote(), panel.remoteNames(), false, {&panel});
        QVERIFY(QTest::qWaitFor([&] { return noJobs() && panel.busyCount() == 0; }, 120000));

        const QMap<QByteArray, QByteArray> onServer = nativeTree(QFile::encodeName(folder.local()));
        if (sftp) {
            QVERIFY2(prompt.alerts.isEmpty(), qPrintable(prompt.alerts.value(0).title));
            QMap<QByteArray, QByteArray> expected = files;
            expected.insert("dir\xfe/", {});
            expected.insert("ok/", {});
            QCOMPARE(onServer, expected);
            return;
        }
        QCOMPARE(onServer, (QMap<QByteArray, QByteArray>{
                               {"ok/", {}}, {"ok/caf\xef\xbf\xbd", "decoy"}, {"ok/fine.txt", "fine"}}));
        QCOMPARE(prompt.alerts.size(), 1);
        const QString said = english()
                                 ? u"can’t be uploaded to the FTP server: its name contains bytes that "
                                   u"aren’t valid UTF-8"_qs
                                 : u"nelze nahrát na server FTP: název obsahuje bajty, které nejsou platné "
                                   u"UTF-8"_qs;
        QStringList errors = prompt.alerts.first().details.split(u'\n');
        for (const QString& error : errors)
            QVERIFY2(error.contains(said), qPrintable(error));
        // Each refused item by its path, its odd byte shown as U+FFFD.
        QStringList shown;
        for (const char* name : {"top\xff", "dir\xfe", "ok/caf\xe9"})
            shown.append(NativePath::display(local + '/' + name));
        for (QString& error : errors)
            error = english() ? error.section(u'“', 1).section(u'”', 0, 0)
                              : error.section(u'„', 1).section(u'“', 0, 0);
        errors.sort();
        shown.sort();
        QCOMPARE(errors, shown);
    }

    // An SFTP file whose name is no UTF-8, opened (Return) and previewed: the local copy has
    // the server's bytes for its name, and what the application or the preview is handed
    // leads to it.
    void sftpNameThatIsNotUtf8OpensAndPreviews()
    {
        const RemoteConfig config = testsupport::serverConfig(Server::sftpPassword);
        ServerFolder folder(config);
        const QByteArray onDisk = QFile::encodeName(folder.local());
        const auto removeAll = qScopeGuard([&] {
            QByteArray failed;
            FileCopy::removeTree(onDisk, &failed);
        });
        writeNative(onDisk, "bad\xff name.txt", "raw bytes");
        const passwd* pw = ::getpwnam(config.user.toUtf8().constData());
        QVERIFY(pw && ::chown((onDisk + "/bad\xff name.txt").constData(), pw->pw_uid, pw->pw_gid) == 0);

        FilePanelView panel(u"panelA"_qs);
        panel.loadRemote(folder.remote(), QSet<QString>(), std::make_shared<RemoteSession>(config));
        QVERIFY(listed(panel, 60000));
        QCOMPARE(panel.items().size(), 1);
        const FileItemPtr item = panel.items().first();
        QCOMPARE(SftpNames::encode(item->name), QByteArray("bad\xff name.txt"));

        testsupport::OpenedUrls desktop;
        ScriptedPrompt prompt;
        panel.tableView()->setCurrentIndex(panel.tableView()->model()->index(0, 0));
        select(panel, {item->name});
        QTest::keyClick(panel.tableView(), Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(desktop.urls.size(), 1, 60000);
        QVERIFY2(prompt.alerts.isEmpty(), qPrintable(prompt.alerts.value(0).title));
        const QByteArray opened = NativePath::fromUrl(desktop.urls.first());
        QCOMPARE(NativePath::fileName(opened), QByteArray("bad\xff name.txt"));
        QCOMPARE(readNative(opened), QByteArray("raw bytes"));

        QuickLookController& preview = QuickLookController::shared();
        QVERIFY(preview.remoteItems({item}, panel.remote()).isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(preview.pendingRemote().isEmpty(), 60000);
        const QList<QUrl> previewed = preview.remoteItems({item}, panel.remote());
        QCOMPARE(previewed.size(), 1);
        QCOMPARE(NativePath::fileName(NativePath::fromUrl(previewed.first())),
                 QByteArray("bad\xff name.txt"));
        QCOMPARE(readNative(NativePath::fromUrl(previewed.first())), QByteArray("raw bytes"));
    }

    // FTP names are read as text: "caf\xe9" is listed as "caf\uFFFD", which is also the name of
    // another file ("caf\xef\xbf\xbd"). Deleting, fetching or opening the row would reach that
    // other file: each is refused, with the reason on the greyed row, and both files stay.
    void ftpNamesThatAreNotUtf8_data()
    {
        QTest::addColumn<Server>("server");
        QTest::addColumn<QString>("command");
        QTest::newRow("ftp, delete") << Server::ftp << u"delete"_qs;
        QTest::newRow("ftp, download") << Server::ftp << u"download"_qs;
        QTest::newRow("ftps, open") << Server::ftps << u"open"_qs;
    }
    void ftpNamesThatAreNotUtf8()
    {
        QFETCH(Server, server);
        QFETCH(QString, command);
        const RemoteConfig config = testsupport::serverConfig(server);
        ServerFolder folder(config);
        const QByteArray onDisk = QFile::encodeName(folder.local());
        const auto removeAll = qScopeGuard([&] {
            QByteArray failed;
            FileCopy::removeTree(onDisk, &failed);
        });
        writeNative(onDisk, "caf\xe9", "selected");
        writeNative(onDisk, "caf\xef\xbf\xbd", "stranger"); // as long as "selected"
        const passwd* pw = ::getpwnam(config.user.toUtf8().constData());
        QVERIFY(pw);
        for (const char* name : {"/caf\xe9", "/caf\xef\xbf\xbd"})
            QVERIFY(::chown((onDisk + name).constData(), pw->pw_uid, pw->pw_gid) == 0);

        FilePanelView panel(u"panelA"_qs);
        panel.loadRemote(folder.remote(), QSet<QString>(), std::make_shared<RemoteSession>(config));
        QVERIFY(listed(panel, 60000));
        const QString shown = u"caf\uFFFD"_qs;
        QCOMPARE(itemNames(panel), (QStringList{shown, shown}));
        const QString said =
            english()
                ? u"“%1” can’t be used on the FTP server: its name contains bytes that aren’t valid UTF-8, "
                  u"and the server would get a different name."_qs.arg(shown)
                : u"S položkou „%1“ nelze na serveru FTP pracovat: její název obsahuje bajty, které nejsou "
                  u"platné UTF-8, a server by dostal jiný název."_qs.arg(shown);
        const QModelIndex index =
            panel.tableView()->model()->index(panel.rowIndexes({shown}).value(0, -1), 0);
        QCOMPARE(index.data(Qt::ToolTipRole).toString(), said);
        QCOMPARE(index.data(Qt::ForegroundRole).value<QColor>(),
                 QApplication::palette().color(QPalette::Disabled, QPalette::Text));

        ScriptedPrompt prompt;
        prompt.answers = {Prompt::Answer{0, false}};
        testsupport::OpenedUrls desktop;
        QTemporaryDir local;
        panel.tableView()->setCurrentIndex(index);
        panel.tableView()->selectionModel()->select(index, QItemSelectionModel::ClearAndSelect |
                                                               QItemSelectionModel::Rows);
        QCOMPARE(panel.selectedItems().size(), 1);
        if (command == u"delete")
            QTest::keyClick(panel.tableView(), Qt::Key_Delete);
        else if (command == u"open")
            QTest::keyClick(panel.tableView(), Qt::Key_Return);
        else
            panel.downloadFromRemote(panel.selectedItems(), panel.remote(), QUrl::fromLocalFile(local.path()),
                                     false, {&panel});
        QVERIFY(QTest::qWaitFor([&] { return noJobs() && panel.busyCount() == 0; }, 60000));

        QCOMPARE(prompt.alerts.size(), 1);
        QCOMPARE(prompt.alerts.first().title, said);
        QVERIFY(prompt.questions.isEmpty());
        QCOMPARE(nativeTree(onDisk),
                 (QMap<QByteArray, QByteArray>{{"caf\xe9", "selected"}, {"caf\xef\xbf\xbd", "stranger"}}));
        QCOMPARE(nativeTree(QFile::encodeName(local.path())), (QMap<QByteArray, QByteArray>()));
        QVERIFY(desktop.urls.isEmpty());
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
