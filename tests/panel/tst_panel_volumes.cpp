// SPDX-License-Identifier: GPL-3.0-or-later
// A real volume: an ext4 image with a label, mounted through a loop device under /media (where
// the desktop's mount service shows it), unmounted from the computer view's row menu and from
// a panel showing a folder of it.
// Needs root and loop devices; skipped where they are missing.
#include "core/Localization.h"
#include "platform/Volumes.h"
#include "support/PanelTestSupport.h"
#include "support/ScriptedPrompt.h"
#include "support/TestMain.h"

#include <QMenu>
#include <QProcess>
#include <QStandardPaths>

#include <unistd.h>

using namespace paneltest;

namespace {

bool run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    return process.waitForFinished(30000) && process.exitStatus() == QProcess::NormalExit &&
           process.exitCode() == 0;
}

bool isMounted(const QString& mountPoint)
{
    QFile table(u"/proc/self/mountinfo"_qs);
    if (!table.open(QIODevice::ReadOnly))
        return false;
    for (const QByteArray& line : table.readAll().split('\n'))
        if (line.split(' ').value(4) == QFile::encodeName(mountPoint))
            return true;
    return false;
}

} // namespace

class TestPanelVolumes : public QObject
{
    Q_OBJECT

    QTemporaryDir tmp;
    QString image;
    QString mountPoint;
    const QString label = u"Stick 2024"_qs;

private Q_SLOTS:
    void initTestCase()
    {
        if (::geteuid() != 0 || !QFile::exists(u"/dev/loop-control"_qs) ||
            QStandardPaths::findExecutable(u"mkfs.ext4"_qs).isEmpty())
            QSKIP("needs root, loop devices and mkfs.ext4");
        image = tmp.filePath(u"stick.img"_qs);
        QFile file(image);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.resize(8 * 1024 * 1024));
        file.close();
        QVERIFY(run(u"mkfs.ext4"_qs, {u"-q"_qs, u"-L"_qs, label, image}));
        mountPoint = u"/media/tandro-test-%1"_qs.arg(QCoreApplication::applicationPid());
        QVERIFY(QDir().mkpath(mountPoint));
        if (!run(u"mount"_qs, {u"-o"_qs, u"loop"_qs, image, mountPoint})) {
            QDir().rmdir(mountPoint);
            mountPoint.clear();
            QSKIP("a loop image cannot be mounted here");
        }
        touch(mountPoint + u"/inside.txt"_qs, 10);
        QVERIFY(QDir().mkpath(mountPoint + u"/photos"_qs));
    }

    // Every case starts with the volume mounted.
    void init()
    {
        if (!isMounted(mountPoint))
            QVERIFY(run(u"mount"_qs, {u"-o"_qs, u"loop"_qs, image, mountPoint}));
    }

    void cleanupTestCase()
    {
        if (mountPoint.isEmpty())
            return;
        if (isMounted(mountPoint))
            run(u"umount"_qs, {mountPoint});
        QDir().rmdir(mountPoint);
    }

    // The computer view names the volume by its label, not by its folder.
    void labelIsTheName()
    {
        bool found = false;
        for (const Volume& volume : Volumes::mounted())
            if (volume.mountPoint == mountPoint) {
                QCOMPARE(volume.name, label);
                found = true;
            }
        QVERIFY(found);
    }

    // Unmount from the row menu; a volume in use stays and says why; a loop image is no
    // removable medium, so there is no Eject.
    void unmountFromTheComputerView()
    {
        ScriptedPrompt prompt;
        FilePanelView panel(u"panelA"_qs);
        QVERIFY(listed(panel));
        QVERIFY(showComputer(panel));
        QVERIFY(itemNames(panel).contains(label));
        select(panel, {label});
        QMenu* menu = panel.rowMenu();
        Q_EMIT menu->aboutToShow();
        auto* unmount = menu->findChild<QAction*>(u"unmountVolume"_qs);
        auto* eject = menu->findChild<QAction*>(u"ejectVolume"_qs);
        QVERIFY(unmount && eject);
        QVERIFY(unmount->isVisible() && unmount->isEnabled());
        QVERIFY(!eject->isVisible());

        {
            QFile inUse(mountPoint + u"/inside.txt"_qs);
            QVERIFY(inUse.open(QIODevice::ReadOnly));
            unmount->trigger();
            QTRY_COMPARE_WITH_TIMEOUT(prompt.alerts.size(), 1, 20000);
            QCOMPARE(prompt.alerts.first().title, L(u"„%@“ nelze odpojit", label));
            QVERIFY2(prompt.alerts.first().text.contains(u"busy"_qs, Qt::CaseInsensitive),
                     qPrintable(prompt.alerts.first().text));
            QVERIFY(isMounted(mountPoint));
        }

        unmount->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(!isMounted(mountPoint), 20000);
        QCOMPARE(prompt.alerts.size(), 1);
        // The computer view follows the mount table.
        QTRY_VERIFY_WITH_TIMEOUT(!itemNames(panel).contains(label), 10000);

        // Any other row has neither entry.
        select(panel, {panel.items().first()->name});
        Q_EMIT menu->aboutToShow();
        QVERIFY(!unmount->isVisible());
    }

    // A panel showing a folder of the volume offers to unmount it, by its label, whatever row
    // is selected; once it is gone the panel shows the volumes. Elsewhere there is no entry.
    void unmountFromThePanelShowingIt_data()
    {
        QTest::addColumn<QString>("folder"); // relative to the mount point
        QTest::newRow("its root") << QString();
        QTest::newRow("a folder on it") << u"photos"_qs;
    }

    void unmountFromThePanelShowingIt()
    {
        QFETCH(QString, folder);
        ScriptedPrompt prompt;
        FilePanelView panel(u"panelA"_qs);
        QVERIFY(listed(panel));
        QMenu* menu = panel.rowMenu();
        auto* unmount = menu->findChild<QAction*>(u"unmountVolume"_qs);
        QVERIFY(load(panel, tmp.path()));
        Q_EMIT menu->aboutToShow();
        QVERIFY(!unmount->isVisible()); // the temporary folder is on no removable volume

        QVERIFY(load(panel, folder.isEmpty() ? mountPoint : mountPoint + u'/' + folder));
        if (folder.isEmpty())
            select(panel, {u"inside.txt"_qs});
        Q_EMIT menu->aboutToShow();
        QVERIFY(unmount->isVisible() && unmount->isEnabled());
        QCOMPARE(shownTitle(unmount), L(u"Odpojit") + u' ' + quotedName(label));
        QVERIFY(!menu->findChild<QAction*>(u"ejectVolume"_qs)->isVisible());

        {
            QFile inUse(mountPoint + u"/inside.txt"_qs);
            QVERIFY(inUse.open(QIODevice::ReadOnly));
            unmount->trigger();
            QTRY_COMPARE_WITH_TIMEOUT(prompt.alerts.size(), 1, 20000);
            QCOMPARE(prompt.alerts.first().title, L(u"„%@“ nelze odpojit", label));
            QVERIFY(isMounted(mountPoint));
            QVERIFY(!panel.isComputerView());
        }
        unmount->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(!isMounted(mountPoint), 20000);
        QTRY_VERIFY(panel.isComputerView());
        QVERIFY(listed(panel));
        QVERIFY(!itemNames(panel).contains(label));
        QCOMPARE(prompt.alerts.size(), 1);
    }
};

TANDRO_TEST_MAIN(TestPanelVolumes)
#include "tst_panel_volumes.moc"
