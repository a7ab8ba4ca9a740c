// SPDX-License-Identifier: GPL-3.0-or-later
// A mount that stops answering (a network share whose server went away) never freezes the
// window: the panel lists it in the background and stays busy until it answers, the computer
// view reads volume capacities in the background, and the copy progress does not wait for
// the size of a file on it. Also: a quick listing never shows the busy overlay, a newer
// listing wins over an older one, and keys typed during a listing act on its result.
#include "core/Error.h"
#include "core/Localization.h"
#include "core/Preferences.h"
#include "operations/FileOperations.h"
#include "panel/PanelModel.h"
#include "platform/BackgroundPool.h"
#include "platform/DirectoryWatcher.h"
#include "platform/Volumes.h"
#include "support/DeadMount.h"
#include "support/PanelTestSupport.h"
#include "support/ScriptedPrompt.h"
#include "support/TestMain.h"
#include "widgets/BusyOverlayView.h"
#include "widgets/PathBar.h"
#include "widgets/PathEditor.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QThreadPool>
#include <QTimer>

using namespace paneltest;

// Before any thread starts: the dead mount is seen by this program alone, so other tests
// that list the mounted volumes never wait for it.
static const bool ownMounts = DeadMount::ownMountNamespace();

class TestUnansweringMount : public QObject
{
    Q_OBJECT

    QTemporaryDir tmp;

    // Counts the GUI thread's timer ticks: it keeps turning while a listing waits.
    struct Heartbeat
    {
        QTimer timer;
        int ticks = 0;
        Heartbeat()
        {
            QObject::connect(&timer, &QTimer::timeout, [this] { ++ticks; });
            timer.start(10);
        }
    };

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(ownMounts, "the test needs a mount namespace of its own (run as root)");
        QVERIFY(QDir().mkpath(tmp.filePath(u"shown/docs/inner"_qs)));
        QVERIFY(QDir().mkpath(tmp.filePath(u"a/b/c"_qs)));
        for (const char* name :
             {"shown/a.txt", "shown/.hidden", "shown/docs/first.txt", "shown/docs/second.txt"})
            touch(tmp.filePath(QString::fromLatin1(name)));
        Preferences::setPanelPath(u"panelA"_qs, tmp.filePath(u"shown"_qs));
    }

    void aFolderThatNeverAnswersLeavesTheWindowResponsive()
    {
        DeadMount dead;
        QVERIFY2(dead.mounted(), qPrintable(dead.why));
        ScriptedPrompt prompt;
        FilePanelView panel(u"panelA"_qs);
        panel.resize(600, 400);
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        QVERIFY(listed(panel));
        const QStringList before = itemNames(panel);

        QElapsedTimer clock;
        clock.start();
        panel.load(QUrl::fromLocalFile(dead.path()), QSet<QString>());
        QVERIFY(clock.elapsed() < 1000);
        QVERIFY(panel.isListing());
        QCOMPARE(panel.busyCount(), 1);

        // The window goes on; after a moment the panel shows that it is busy.
        Heartbeat heartbeat;
        QTRY_VERIFY(panel.busyOverlay()->isVisible());
        QCOMPARE(panel.busyOverlay()->message(), L(u"Načítám %@…", dead.path()));
        QTRY_VERIFY(heartbeat.ticks >= 20);
        QVERIFY(panel.isListing());
        QCOMPARE(itemNames(panel), before);
        QCOMPARE(localPath(panel), tmp.filePath(u"shown"_qs));

        // The server is gone for good: the error, and the panel where it was.
        dead.release();
        QVERIFY(listed(panel));
        QCOMPARE(panel.busyCount(), 0);
        QVERIFY(panel.busyOverlay()->isHidden());
        QCOMPARE(prompt.alerts.size(), 1);
        QCOMPARE(prompt.alerts.first().title, Error::fromErrno(ENOTCONN, dead.path()).message);
        QCOMPARE(localPath(panel), tmp.filePath(u"shown"_qs));
        QCOMPARE(itemNames(panel), before);
    }

    // A path typed on a mount that stopped answering: its folders for the completions and
    // the question of what it names wait on pool threads, each folder asked once however
    // often it is typed; the field keeps taking keys, and Escape gives up.
    void aPathTypedOnAMountThatNeverAnswersLeavesTheWindowResponsive()
    {
        DeadMount dead;
        QVERIFY2(dead.mounted(), qPrintable(dead.why));
        ScriptedPrompt prompt;
        FilePanelView panel(u"panelA"_qs);
        panel.resize(600, 400);
        panel.show();
        panel.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&panel));
        QVERIFY(listed(panel));
        const QString shown = localPath(panel);
        const int idle = BackgroundPool::instance()->activeThreadCount();

        panel.perform(Command::editPath);
        PathEditor* editor = panel.pathBar()->editor();
        QTRY_VERIFY(editor->hasFocus());
        QElapsedTimer clock;
        clock.start();
        QTest::keyClicks(editor, dead.path() + u"/docs"_qs);
        for (int i = 0; i < 5; ++i) { // back and forth over the dead folder's "/"
            for (int c = 0; c < 5; ++c)
                QTest::keyClick(editor, Qt::Key_Backspace);
            QTest::keyClicks(editor, u"/docs"_qs);
        }
        for (int i = 0; i < 3; ++i)
            QTest::keyClick(editor, Qt::Key_Return);
        QVERIFY(clock.elapsed() < 1000);

        Heartbeat heartbeat;
        QTRY_VERIFY(heartbeat.ticks >= 20);
        // One thread waits for the folder's names, one for what the path is; nothing else.
        QCOMPARE(BackgroundPool::instance()->activeThreadCount() - idle, 2);
        QVERIFY(panel.pathBar()->isEditing());
        QTest::keyClicks(editor, u"/x"_qs);
        QCOMPARE(editor->text(), dead.path() + u"/docs/x"_qs);
        QTest::keyClick(editor, Qt::Key_Escape);
        QVERIFY(!panel.pathBar()->isEditing());
        QCOMPARE(localPath(panel), shown);

        // The late answers change nothing.
        dead.release();
        QTRY_COMPARE(BackgroundPool::instance()->activeThreadCount(), idle);
        QCoreApplication::processEvents();
        QCOMPARE(localPath(panel), shown);
        QVERIFY(!panel.pathBar()->isEditing());
        QVERIFY(prompt.alerts.isEmpty());
    }

    void aNewerListingWinsOverAnOlderOne()
    {
        DeadMount dead;
        QVERIFY2(dead.mounted(), qPrintable(dead.why));
        ScriptedPrompt prompt;
        FilePanelView panel(u"panelA"_qs);
        QVERIFY(listed(panel));
        panel.load(QUrl::fromLocalFile(dead.path()), QSet<QString>());
        // Showing hidden files lists the shown folder again, while the dead one still waits.
        panel.setShowHidden(true);
        QTRY_VERIFY(itemNames(panel).contains(u".hidden"_qs));
        QVERIFY(!panel.isListing());
        QCOMPARE(panel.busyCount(), 0);
        // The older listing ends at last; what it brings is dropped.
        dead.release();
        QTRY_COMPARE(BackgroundPool::instance()->activeThreadCount(), 0);
        QCoreApplication::processEvents();
        QCOMPARE(localPath(panel), tmp.filePath(u"shown"_qs));
        QVERIFY(prompt.alerts.isEmpty());
    }

    void aChangeOfTheFolderLeftDoesNotDropTheNavigation()
    {
        DeadMount dead;
        QVERIFY2(dead.mounted(), qPrintable(dead.why));
        ScriptedPrompt prompt;
        FilePanelView panel(u"panelA"_qs);
        QVERIFY(listed(panel));
        QVERIFY(panel.watcher()->isWatching());
        panel.load(QUrl::fromLocalFile(dead.path()), QSet<QString>());
        // The folder being left changes meanwhile; its watcher's report must not take the
        // panel back there.
        const QString late = tmp.filePath(u"shown/late.txt"_qs);
        QSignalSpy reported(panel.watcher(), &DirectoryWatcher::changed);
        touch(late);
        QTRY_VERIFY(reported.count() > 0);
        QVERIFY(panel.isListing());
        dead.release();
        QVERIFY(listed(panel));
        QCOMPARE(prompt.alerts.size(), 1);
        QVERIFY(QFile::remove(late));
    }

    void theComputerViewDoesNotWaitForAVolume()
    {
        DeadMount dead;
        QVERIFY2(dead.mounted(), qPrintable(dead.why));
        FilePanelView panel(u"panelA"_qs);
        QVERIFY(listed(panel));
        Heartbeat heartbeat;
        panel.showComputer();
        QTRY_VERIFY(heartbeat.ticks >= 20);
        QVERIFY(panel.isListing());
        QVERIFY(!panel.isComputerView());
        // The overlay counts the volumes read before the one that does not answer.
        qsizetype before = 0;
        for (const Volume& volume : Volumes::mounted(false)) {
            if (volume.mountPoint == dead.path())
                break;
            ++before;
        }
        QVERIFY(before > 0);
        QTRY_COMPARE(panel.busyOverlay()->detail(),
                     czechPlural(before, u"položka"_qs, u"položky"_qs, u"položek"_qs));

        dead.release();
        QVERIFY(listed(panel));
        QVERIFY(panel.isComputerView());
        // Listed without a capacity, as a network volume.
        const QList<int> rows = panel.rowIndexes({QFileInfo(dead.path()).fileName()});
        QCOMPARE(rows.size(), 1);
        const FileItemPtr volume = panel.fileItem(rows.first());
        QCOMPARE(volume->kind, L(u"Síťový svazek"));
        QVERIFY(!volume->size);
    }

    void aQuickListingNeverShowsTheOverlay()
    {
        FilePanelView panel(u"panelA"_qs);
        panel.resize(600, 400);
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        QVERIFY(listed(panel));
        // The overlay may only appear once the delay is over, and a small folder is listed
        // long before that.
        struct ShowWatch : QObject
        {
            QElapsedTimer clock;
            qint64 shownAfter = -1;
            bool eventFilter(QObject*, QEvent* event) override
            {
                if (event->type() == QEvent::Show && shownAfter < 0)
                    shownAfter = clock.elapsed();
                return false;
            }
        } watch;
        panel.busyOverlay()->installEventFilter(&watch);
        for (const char* folder : {"shown/docs", "shown", "a/b", "shown/docs/inner"}) {
            watch.clock.start();
            QVERIFY(load(panel, tmp.filePath(QString::fromLatin1(folder))));
            QVERIFY2(watch.shownAfter < 0 || watch.shownAfter >= FilePanelView::overlayDelayMs,
                     qPrintable(u"shown after %1 ms"_qs.arg(watch.shownAfter)));
        }
    }

    void keysTypedDuringAListingActOnItsResult()
    {
        FilePanelView panel(u"panelA"_qs);
        panel.show();
        panel.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&panel));
        PanelTableView* table = panel.tableView();
        table->setFocus();

        // Return on a folder and Down at once: the first row of the folder entered.
        QVERIFY(load(panel, tmp.filePath(u"shown"_qs), QSet<QString>{u"docs"_qs}));
        QTest::keyClick(table, Qt::Key_Return);
        QTest::keyClick(table, Qt::Key_Down);
        QVERIFY(listed(panel));
        QTRY_COMPARE(selectedNames(panel), QStringList{u"inner"_qs});
        QCOMPARE(localPath(panel), tmp.filePath(u"shown/docs"_qs));

        // A command (F7 through its menu item) right after Return: made in the folder entered,
        // not dropped because the panel was listing.
        QVERIFY(load(panel, tmp.filePath(u"shown"_qs), QSet<QString>{u"docs"_qs}));
        QTest::keyClick(table, Qt::Key_Return);
        QVERIFY(panel.isListing());
        panel.perform(Command::newFolder);
        const QString made = tmp.filePath(u"shown/docs/"_qs) + L(u"Nová složka");
        QTRY_VERIFY(QFileInfo(made).isDir());
        QVERIFY(!QFileInfo::exists(tmp.filePath(u"shown/"_qs) + L(u"Nová složka")));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QVERIFY(QDir().rmdir(made));

        // Backspace held down: one level up per key, each after the listing before it.
        QVERIFY(load(panel, tmp.filePath(u"a/b/c"_qs)));
        for (int i = 0; i < 2; ++i)
            QTest::keyClick(table, Qt::Key_Backspace);
        QTRY_COMPARE(localPath(panel), tmp.filePath(u"a"_qs));
        QVERIFY(listed(panel));
        QCOMPARE(selectedNames(panel), QStringList{u"b"_qs});
    }

    void theCopyProgressDoesNotWaitForTheFileSize()
    {
        DeadMount dead;
        QVERIFY2(dead.mounted(), qPrintable(dead.why));
        auto tracker = std::make_shared<ProgressTracker>();
        tracker->setTotal(4000);
        tracker->addDone(1000);
        tracker->beginFile(dead.path() + u"/copy.bin"_qs, 2000);
        QStringList texts;
        ProgressTimer* timer = FileOperations::startProgressTimer(
            tracker, FileOperations::ProgressUnit::bytes,
            [&](std::optional<double>, const QString& text) { texts.append(text); });
        // Two reports, each at once; the part of the file on disk is unknown, so only what
        // is done counts.
        for (int i = 0; i < 2; ++i) {
            QElapsedTimer clock;
            clock.start();
            timer->tick();
            QVERIFY(clock.elapsed() < 500);
            QVERIFY2(texts.last().startsWith(L(u"%@ z %@", FileItem::sizeFormatter().string(1000),
                                               FileItem::sizeFormatter().string(4000))),
                     qPrintable(texts.last()));
        }
        timer->stop();
        dead.release();
    }
};

TANDRO_TEST_MAIN(TestUnansweringMount)
#include "tst_unanswering_mount.moc"
