// SPDX-License-Identifier: GPL-3.0-or-later
// Folder watching: bursts coalesce into one reload, subfolders are not watched, a rename in
// progress defers the reload, and the computer view follows the mount table.
#include "core/Preferences.h"
#include "platform/DirectoryWatcher.h"
#include "platform/Volumes.h"
#include "support/PanelTestSupport.h"
#include "support/TestMain.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QSignalSpy>

#include <unistd.h>

using namespace paneltest;

// Drives a FilePanelView over real folders in a fresh temporary directory and observes it through
// two signals: the panel's listed and its watcher's changed. The panel cases check the first
// listing, open their folder or the computer view, and only then create their spies, so signals
// from that setup are not counted. Silence is proved by waiting three quiet periods, an expected
// signal by waiting up to three seconds. The parsing case needs no panel and feeds fixed mount
// table text to Volumes.
class TestPanelWatcher : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> tmp;
    QString mountPoint; // unmounted in cleanup when a test leaves it mounted

    // True only when the program started, ended by itself within 20 seconds and returned 0. The
    // output is filled on failure too, with standard error merged in, so a caller can report why a
    // command was refused.
    static bool run(const QStringList& command, QByteArray* output = nullptr)
    {
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(command.first(), command.mid(1));
        // The wait comes first because exit status and code mean nothing until the process has
        // ended.
        const bool ok =
            p.waitForFinished(20000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
        if (output)
            *output = p.readAll();
        return ok;
    }

private Q_SLOTS:
    void init()
    {
        // Assigning a new folder deletes the one left by the previous case, so that one must
        // already be free of mounts; cleanup sees to it.
        tmp = std::make_unique<QTemporaryDir>();
        QVERIFY(tmp->isValid());
        Preferences::setPanelGrouping(u"panelA"_qs, u"none"_qs);
    }
    void cleanup()
    {
        // Runs after a failed check as well, since QVERIFY merely returns from the test. The
        // result is ignored: the folder may already be unmounted.
        if (!mountPoint.isEmpty())
            run({u"umount"_qs, mountPoint});
        mountPoint.clear();
    }

    void tenFilesInABurstCauseOneReloadAfterTheQuietPeriod()
    {
        FilePanelView panel(u"panelA"_qs);
        QVERIFY(listed(panel));
        QVERIFY(load(panel, tmp->path()));
        // From here on the spy hides the helper function of the same name, so the helper has to be
        // called above this line.
        QSignalSpy listed(&panel, &FilePanelView::listed);
        QElapsedTimer clock;
        clock.start();
        for (int i = 0; i < 10; ++i)
            touch(tmp->filePath(u"burst%1"_qs.arg(i)));
        // Guards the premise of the test: files written too slowly might no longer count as one
        // burst.
        QVERIFY(clock.elapsed() < 100);
        QVERIFY(listed.wait(3000));
        const qint64 after = clock.elapsed();
        // The clock started before the first file, so the time spent writing is included. For a
        // quiet period of Q ms the accepted range runs from Q - 20 up to, but not including, Q +
        // 400.
        QVERIFY2(after >= DirectoryWatcher::quietPeriodMs - 20 &&
                     after < DirectoryWatcher::quietPeriodMs + 400,
                 qPrintable(u"reloaded after %1 ms"_qs.arg(after)));
        QCOMPARE(itemNames(panel).size(), 10);
        // Nothing else follows the burst.
        QVERIFY(!listed.wait(DirectoryWatcher::quietPeriodMs * 3));
        // The spy keeps every emission since it was made, so 1 is the reload already waited for
        // above.
        QCOMPARE(listed.size(), 1);

        // A later change starts a new period.
        QFile::remove(tmp->filePath(u"burst3"_qs));
        QVERIFY(listed.wait(3000));
        QCOMPARE(itemNames(panel).size(), 9);
    }

    void changesInsideASubfolderCauseNone()
    {
        QVERIFY(QDir().mkpath(tmp->filePath(u"sub/deeper"_qs)));
        // Made before the panel loads, so that the later touch hits a file that already exists
        // instead of creating one.
        touch(tmp->filePath(u"sub/existing"_qs));
        FilePanelView panel(u"panelA"_qs);
        QVERIFY(listed(panel));
        QVERIFY(load(panel, tmp->path()));
        // Listens to the watcher itself, so a stray notification would show even if the panel did
        // not reload for it.
        QSignalSpy changed(panel.watcher(), &DirectoryWatcher::changed);
        touch(tmp->filePath(u"sub/new"_qs));
        touch(tmp->filePath(u"sub/existing"_qs), 100);
        QVERIFY(QDir().mkpath(tmp->filePath(u"sub/deeper/more"_qs)));
        QFile::remove(tmp->filePath(u"sub/new"_qs));
        QVERIFY(!changed.wait(DirectoryWatcher::quietPeriodMs * 3));
        // The folder's own entries still are watched.
        touch(tmp->filePath(u"own"_qs));
        QVERIFY(changed.wait(3000));
    }

    void folderChangeDuringARenameIsOwed()
    {
        FilePanelView panel(u"panelA"_qs);
        QVERIFY(listed(panel));
        QVERIFY(load(panel, tmp->path()));
        QSignalSpy listed(&panel, &FilePanelView::listed);
        // Two spies separate the layers: the watcher must report the new file while the panel
        // holds back its listing.
        QSignalSpy changed(panel.watcher(), &DirectoryWatcher::changed);
        panel.setRenaming(true);
        touch(tmp->filePath(u"while-renaming"_qs));
        QVERIFY(changed.wait(3000));
        QCOMPARE(listed.size(), 0);
        QVERIFY(panel.reloadPending());
        QVERIFY(!itemNames(panel).contains(u"while-renaming"_qs));
    }

    void computerViewFollowsTheMountTable()
    {
        if (::geteuid() != 0)
            QSKIP("mounting needs root (CI runs as root)");
        const QString source = tmp->filePath(u"source"_qs);
        mountPoint = tmp->filePath(u"Mounted Disk"_qs);
        QVERIFY(QDir().mkpath(source));
        QVERIFY(QDir().mkpath(mountPoint));

        FilePanelView panel(u"panelA"_qs);
        QVERIFY(listed(panel));
        QVERIFY(showComputer(panel));
        // The name shown for the root volume depends on the machine, so it is looked up and not
        // written out.
        const std::optional<Volume> root = Volumes::holding(u"/"_qs);
        QVERIFY(root);
        // Selected before the mount, so the check after the reload shows that the selection
        // survives it.
        select(panel, {root->name});
        QSignalSpy listed(&panel, &FilePanelView::listed);

        QByteArray output;
        if (!run({u"mount"_qs, u"--bind"_qs, source, mountPoint}, &output)) {
            // Nothing was mounted, so cleanup must not try to unmount.
            mountPoint.clear();
            QSKIP(qPrintable(u"mount --bind was refused: "_qs + QString::fromLocal8Bit(output).trimmed()));
        }
        // A bind mount carries the file system of its source; the view shows block-device and
        // network file systems only, so a temporary folder on overlay or tmpfs cannot show up.
        QFile table(u"/proc/self/mountinfo"_qs);
        QVERIFY(table.open(QIODevice::ReadOnly));
        const QByteArray mountInfo = table.readAll();
        // The mount table writes a space as \040, so the folder appears there as Mounted\040Disk.
        const QByteArray escaped = QFile::encodeName(mountPoint).replace(" ", "\\040");
        // The spaces around the path make it match a whole field. The file system type and source
        // follow the " - " separator, so /dev/ is looked for only after it. Skipping here leaves
        // mountPoint set, and cleanup unmounts the folder.
        for (const QByteArray& line : mountInfo.split('\n'))
            if (line.contains(" " + escaped + " ") && !line.mid(line.indexOf(" - ")).contains(" /dev/"))
                QSKIP("the temporary folder is on a file system without a block device (overlay or tmpfs); "
                      "the computer view rightly hides bind mounts of it");

        QVERIFY(listed.wait(3000));
        bool found = false;
        for (const FileItemPtr& item : panel.items())
            if (item->path() == mountPoint) {
                found = true;
                QCOMPARE(item->name, u"Mounted Disk"_qs);
                QCOMPARE(item->kind, u"Disk"_qs);
                QVERIFY(item->size && *item->size > 0);
            }
        QVERIFY(found);
        QCOMPARE(selectedNames(panel), QStringList{root->name});

        QVERIFY(run({u"umount"_qs, mountPoint}));
        QVERIFY(listed.wait(3000));
        for (const FileItemPtr& item : panel.items())
            QVERIFY(item->path() != mountPoint);
        // Cleared only at the end, so that a check failing while the folder is still mounted
        // leaves the path for cleanup.
        mountPoint.clear();
    }

    void mountTableParsing()
    {
        const QByteArray info = "27 1 254:0 / / rw,relatime - ext4 /dev/vda rw\n"
                                "21 27 0:20 / /proc rw - proc proc rw\n"
                                "22 27 0:21 / /sys rw - sysfs sysfs rw\n"
                                "30 27 0:27 / /run/user/1000 rw - tmpfs tmpfs rw\n"
                                "31 30 0:50 / /run/user/1000/gvfs rw - fuse.gvfsd-fuse gvfsd-fuse rw\n"
                                "40 27 8:17 / /run/media/anna/USB\\040STICK rw - vfat /dev/sdb1 rw\n"
                                "41 27 8:2 / /boot/efi rw - vfat /dev/sda2 rw\n"
                                "42 27 7:0 / /snap/core/1 ro - squashfs /dev/loop0 ro\n"
                                "43 27 0:60 / /mnt/share rw - cifs //server/share rw\n"
                                "44 27 0:61 / /home/anna/remote rw - fuse.sshfs anna@host: rw\n"
                                "45 27 0:62 / /mnt/ram rw - tmpfs tmpfs rw\n"
                                "46 27 0:63 / /var/lib/docker/overlay2/x/merged rw - overlay overlay rw\n"
                                "47 27 8:33 / /mnt/data rw - ext4 /dev/sdc1 rw\n"
                                "48 27 8:34 / /mnt/data rw - xfs /dev/sdc2 rw\n"
                                "49 27 254:0 /srv/files /home/anna/.hidden/bind rw - ext4 /dev/vda rw\n";
        const QList<Volume> volumes = Volumes::parseMountInfo(info);
        QStringList points;
        for (const Volume& v : volumes)
            points.append(v.mountPoint);
        QCOMPARE(points, (QStringList{u"/"_qs, u"/run/media/anna/USB STICK"_qs, u"/mnt/share"_qs,
                                      u"/home/anna/remote"_qs, u"/mnt/data"_qs}));
        QCOMPARE(volumes[1].name, u"USB STICK"_qs);
        QVERIFY(!volumes[1].isNetwork);
        QVERIFY(volumes[2].isNetwork);
        QCOMPARE(volumes[2].name, u"share"_qs);
        QVERIFY(volumes[3].isNetwork);
        // The path / has no last component to serve as a name, so only a non-empty one is
        // required.
        QVERIFY(!volumes[0].name.isEmpty());
    }
};

TANDRO_TEST_MAIN(TestPanelWatcher)
#include "tst_panel_watcher.moc"
