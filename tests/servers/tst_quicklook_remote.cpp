// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/QuickLookController.h"
#include "panel/PanelTableView.h"
#include "platform/TempFolder.h"
#include "support/PanelTestSupport.h"
#include "support/RemoteServers.h"
#include "support/ScriptedPrompt.h"
#include "support/TestMain.h"

using namespace testsupport;

namespace {

// Runs the one shared QuickLookController against real servers. A test puts files on a server,
// hands a selection and a session to remoteItems(), and judges the outcome by the URLs returned,
// the keys in pendingRemote() and the folders added below the preview folder. The first call for a
// new file returns nothing and starts its download; waitForDownloads() lets that finish, and the
// next call returns the local copy. Controller, cache and preview folder are shared by the tests,
// so folder counts are taken as differences from a list made beforehand.
FileItemPtr serverItem(const ServerFolder& folder, const QString& name, bool directory = false)
{
    FileItem::RemoteFields fields;
    fields.name = name;
    fields.remotePath = folder.remote(name);
    fields.isDirectory = directory;
    // The scheme stays sftp even in the FTP rows. Which server is asked depends on the session
    // given to remoteItems(), not on this URL.
    fields.url = QUrl(QStringLiteral("sftp://127.0.0.1/") + folder.remote(name));
    return std::make_shared<const FileItem>(fields);
}

// Dereferences remotePath, so the item must have one, as those from serverItem() do. The session
// is part of the key because the same path can exist on two servers.
QString key(const RemoteSession& session, const FileItemPtr& item)
{
    return QuickLookController::remoteKey(session, *item->remotePath);
}

// An unreadable file gives the same empty result as an empty one, so callers compare with text
// that is not empty.
QByteArray contents(const QUrl& url)
{
    QFile file(url.toLocalFile());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The path comes without a slash at the end; callers add one before using it as a prefix.
QString previewFolder()
{
    return TempFolder::subfolder(QStringLiteral("TandroPreview")).path;
}

// The download folders made so far, one per started download.
QStringList downloadFolders()
{
    // QDir sorts by name by default, so two of these lists can be compared directly as well as by
    // size.
    return QDir(previewFolder()).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
}

} // namespace

/// Previewing server files: downloads into the private temporary folder, at most 20 per
/// selection, one per file at a time, kept for the next time; against the loopback servers.
class TestQuickLookRemote : public QObject
{
    Q_OBJECT

    QuickLookController& controller = QuickLookController::shared();

    // Keeps the event loop running while it waits. A failed download leaves pendingRemote() too,
    // so an empty set means finished, not successful. On a timeout the macro returns from this
    // helper, not from the calling test.
    void waitForDownloads() { QTRY_VERIFY_WITH_TIMEOUT(controller.pendingRemote().isEmpty(), 60000); }

    static void servers_data()
    {
        QTest::addColumn<Server>("server");
        QTest::newRow("FTP") << Server::ftp;
        QTest::newRow("SFTP") << Server::sftpPassword;
    }

private Q_SLOTS:
    void initTestCase() { REQUIRE_SERVERS(); }

    void twentyFivePickedTwentyDownloaded_data() { servers_data(); }

    // Checks the limit at both ends: what is started at first, and what is returned once the
    // downloads are done.
    void twentyFivePickedTwentyDownloaded()
    {
        QFETCH(Server, server);
        const RemoteConfig config = serverConfig(server);
        ServerFolder folder(config);
        // Held by a shared pointer, since the downloads go on after remoteItems() has returned.
        auto session = std::make_shared<RemoteSession>(config);
        QList<FileItemPtr> selection;
        for (int i = 1; i <= 25; ++i) {
            // Padded to two digits, so 3 gives "photo 03.txt". The name is also the content, which
            // lets a mixed-up download show below.
            const QString name = QStringLiteral("photo %1.txt").arg(i, 2, 10, QLatin1Char('0'));
            folder.write(name, name.toUtf8());
            selection.append(serverItem(folder, name));
        }
        const QStringList before = downloadFolders();

        // Nothing is there at first; the first 20 start downloading.
        QVERIFY(controller.remoteItems(selection, session).isEmpty());
        // The checks below write the limit out as 20, so a change of remoteLimit has to be made
        // there too.
        QCOMPARE(controller.pendingRemote().size(), QuickLookController::remoteLimit);
        // Index 19, "photo 20.txt", is the last one pending; index 20, "photo 21.txt", is the
        // first left out.
        for (int i = 0; i < 25; ++i)
            QCOMPARE(controller.pendingRemote().contains(key(*session, selection[i])), i < 20);
        waitForDownloads();
        QCOMPARE(downloadFolders().size() - before.size(), 20);

        // Now at once from the cache, in selection order, nothing downloaded again.
        const QList<QUrl> urls = controller.remoteItems(selection, session);
        QCOMPARE(urls.size(), 20);
        QVERIFY(controller.pendingRemote().isEmpty());
        for (int i = 0; i < 20; ++i) {
            const QString local = urls[i].toLocalFile();
            // The slash in the prefix keeps a neighbouring folder whose name merely begins the
            // same from passing.
            QVERIFY2(local.startsWith(previewFolder() + u'/'), qPrintable(local));
            // The local copy keeps the server file's name, so it is the separate download folders
            // that keep equal names apart.
            QCOMPARE(QFileInfo(local).fileName(), selection[i]->name);
            QFile file(local);
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(file.readAll(), selection[i]->name.toUtf8());
        }
        QCOMPARE(downloadFolders().size() - before.size(), 20);
        // The other five are never previewed for this selection.
        for (int i = 20; i < 25; ++i)
            QVERIFY(!controller.remoteCache().contains(key(*session, selection[i])));
    }

    void twoRefreshesStartOneDownload_data() { servers_data(); }

    // Asks twice for the same file before waiting, as a refresh during a running download would.
    void twoRefreshesStartOneDownload()
    {
        QFETCH(Server, server);
        const RemoteConfig config = serverConfig(server);
        ServerFolder folder(config);
        auto session = std::make_shared<RemoteSession>(config);
        folder.write(u"notes.txt"_qs, QByteArray(256 * 1024, 'n'));
        const QList<FileItemPtr> selection{serverItem(folder, u"notes.txt"_qs)};
        const QStringList before = downloadFolders();

        QVERIFY(controller.remoteItems(selection, session).isEmpty());
        QVERIFY(controller.remoteItems(selection, session).isEmpty());
        // This is a set of keys, so it would hold one entry even if two downloads ran. The folder
        // count after the wait is what rules out a second one.
        QCOMPARE(controller.pendingRemote().size(), 1);
        waitForDownloads();
        QCOMPARE(downloadFolders().size() - before.size(), 1);
        const QList<QUrl> urls = controller.remoteItems(selection, session);
        QCOMPARE(urls.size(), 1);
        QCOMPARE(QFileInfo(urls.first().toLocalFile()).size(), 256 * 1024);
    }

    // Mixes one usable file with three entries that must be passed over: a folder, an item without
    // a remote path and one named "..".
    void folderAndUnsafeNamesAreSkipped()
    {
        const RemoteConfig config = serverConfig(Server::sftpPassword);
        ServerFolder folder(config);
        auto session = std::make_shared<RemoteSession>(config);
        folder.makeFolder(u"Archive"_qs);
        folder.write(u"a.txt"_qs, "a");
        FileItem::RemoteFields noPath;
        noPath.name = u"b.txt"_qs;
        FileItem::RemoteFields climbing;
        climbing.name = u".."_qs;
        // A path different from that of the real a.txt, so accepting this item would add a second
        // key to the pending set.
        climbing.remotePath = folder.remote(u"a.txt"_qs) + u"x"_qs;
        const QList<FileItemPtr> selection{
            serverItem(folder, u"Archive"_qs, true), std::make_shared<const FileItem>(noPath),
            std::make_shared<const FileItem>(climbing), serverItem(folder, u"a.txt"_qs)};
        QVERIFY(controller.remoteItems(selection, session).isEmpty());
        // Compares the whole set: one key too many fails just as a missing one does.
        QCOMPARE(controller.pendingRemote(),
                 QSet<QString>{QuickLookController::remoteKey(*session, folder.remote(u"a.txt"_qs))});
        waitForDownloads();
        QCOMPARE(controller.remoteItems(selection, session).size(), 1);
    }

    // Goes the whole way from the panel's key press to the file shown, so here the panel and the
    // preview link call the controller, not the test.
    void serverPanelSelectionShowsAsFilesArrive()
    {
        const RemoteConfig config = serverConfig(Server::sftpPassword);
        ServerFolder folder(config);
        folder.makeFolder(u"Archive"_qs);
        folder.write(u"a.txt"_qs, "first");
        folder.write(u"b.txt"_qs, "second");
        FilePanelView panel(u"panelB"_qs);
        panel.loadRemote(folder.remote(), QSet<QString>(), std::make_shared<RemoteSession>(config));
        QVERIFY(paneltest::listed(panel, 60000) && panel.isRemote());
        // Has to be in place before the key press, which reaches the controller through this link.
        PreviewLink::install(&controller);
        ScriptedPrompt prompt;
        QuickLookWindow* preview = nullptr;
        // Captures preview by reference: it gives an empty path while the pointer is null and
        // follows the window once that is set below.
        auto shownFile = [&] { return preview ? preview->shownURL().toLocalFile() : QString(); };
        auto shownText = [&] {
            QFile file(shownFile());
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        };

        // Space in the panel: nothing at first, the file once it is downloaded.
        paneltest::select(panel, {u"a.txt"_qs});
        QTest::keyClick(panel.tableView(), Qt::Key_Space);
        preview = controller.previewPanel();
        QVERIFY(controller.isShown());
        QCOMPARE(controller.urls(), QList<QUrl>());
        QTRY_VERIFY_WITH_TIMEOUT(shownFile().startsWith(previewFolder() + u'/'), 60000);
        QCOMPARE(shownText(), QByteArray("first"));
        // The preview follows the selection to the next file.
        paneltest::select(panel, {u"b.txt"_qs});
        // The text is read anew on each try, so the wait ends when the preview has moved from
        // "first" to "second".
        QTRY_COMPARE_WITH_TIMEOUT(shownText(), QByteArray("second"), 60000);
        // Back to the first: at once from the cache, no new download.
        const QStringList folders = downloadFolders();
        paneltest::select(panel, {u"a.txt"_qs});
        // Checked right after selecting, without waiting: a download started for a.txt would still
        // be pending here.
        QVERIFY(controller.pendingRemote().isEmpty());
        QCOMPARE(controller.urls().size(), 1);
        QTRY_COMPARE(shownText(), QByteArray("first"));
        // Compares names, not just the count, so a folder replaced by a new one would be noticed
        // as well.
        QCOMPARE(downloadFolders(), folders);

        // Only a folder selected: the preview opens, empty, without a beep.
        controller.close();
        paneltest::select(panel, {u"Archive"_qs});
        panel.perform(Command::quickLook);
        QVERIFY(controller.isShown());
        QCOMPARE(controller.numberOfPreviewItems(), 0);
        QTRY_COMPARE(preview->shownURL(), QUrl());
        QCOMPARE(prompt.beeps, 0);
        controller.close();
        PreviewLink::install(nullptr);
    }

    // A failure must not be remembered: the key stays out of the cache, and the next request
    // starts a new download.
    void failedDownloadIsTriedAgainNextTime()
    {
        const RemoteConfig config = serverConfig(Server::sftpPassword);
        ServerFolder folder(config);
        auto session = std::make_shared<RemoteSession>(config);
        // Refers to a file that is not on the server yet, which makes the first download fail.
        const QList<FileItemPtr> selection{serverItem(folder, u"late.txt"_qs)};

        QVERIFY(controller.remoteItems(selection, session).isEmpty());
        waitForDownloads();
        QVERIFY(!controller.remoteCache().contains(
            QuickLookController::remoteKey(*session, folder.remote(u"late.txt"_qs))));

        folder.write(u"late.txt"_qs, "here now");
        QVERIFY(controller.remoteItems(selection, session).isEmpty());
        QCOMPARE(controller.pendingRemote().size(), 1);
        waitForDownloads();
        const QList<QUrl> urls = controller.remoteItems(selection, session);
        QCOMPARE(urls.size(), 1);
        QFile file(urls.first().toLocalFile());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("here now"));
    }

    void sameNameOnAnotherServerIsAnotherFile()
    {
        // One path, two servers: the FTP account's copy and the SFTP account's copy.
        const RemoteConfig ftp = serverConfig(Server::ftp);
        const RemoteConfig sftp = serverConfig(Server::sftpPassword);
        ServerFolder folder(ftp);
        folder.write(u"notes.txt"_qs, "on the FTP server");
        // The same relative path below the SFTP account's home, so the two files differ in nothing
        // but the server.
        const QString twin = serverHome(sftp) + u'/' + folder.remote();
        QVERIFY(QDir().mkpath(twin));
        // Runs on an early return from a failed check too, as this folder is outside the one
        // ServerFolder was made for.
        const auto removeTwin = qScopeGuard([&] { QDir(twin).removeRecursively(); });
        {
            // The inner block closes the file, and so flushes it, before any download reads it.
            QFile file(twin + u"/notes.txt"_qs);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("on the SFTP server");
        }
        // One selection serves both sessions, which leaves the session as the sole difference
        // between the two keys.
        const QList<FileItemPtr> selection{serverItem(folder, u"notes.txt"_qs)};
        auto ftpSession = std::make_shared<RemoteSession>(ftp);
        auto sftpSession = std::make_shared<RemoteSession>(sftp);

        QVERIFY(controller.remoteItems(selection, ftpSession).isEmpty());
        waitForDownloads();
        // For an empty list value(0) gives an empty URL, so a missing result fails the comparison
        // instead of going out of range.
        QCOMPARE(contents(controller.remoteItems(selection, ftpSession).value(0)),
                 QByteArray("on the FTP server"));
        // Empty although the FTP copy of this path is cached: that copy must not answer for the
        // other server.
        QVERIFY(controller.remoteItems(selection, sftpSession).isEmpty());
        waitForDownloads();
        QCOMPARE(contents(controller.remoteItems(selection, sftpSession).value(0)),
                 QByteArray("on the SFTP server"));
        // Asks for the FTP file once more, to see that the SFTP copy has not taken its place in
        // the cache.
        QCOMPARE(contents(controller.remoteItems(selection, ftpSession).value(0)),
                 QByteArray("on the FTP server"));
    }
};

TANDRO_SERVER_TEST_MAIN(TestQuickLookRemote)
#include "tst_quicklook_remote.moc"
