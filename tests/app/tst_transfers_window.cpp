// SPDX-License-Identifier: GPL-3.0-or-later
// F5, F6 and Delete in the real main window: the files arrive, both panels are busy with the
// progress on both overlays, both list again afterwards; the Trash is the freedesktop one.
#include "app/AppDelegate.h"
#include "app/MainWindowController.h"
#include "core/Preferences.h"
#include "panel/BusyOverlayView.h"
#include "platform/Trash.h"
#include "support/PanelTestSupport.h"
#include "support/ScriptedPrompt.h"
#include "support/TestMain.h"
#include "support/TreeFixture.h"
#include "support/WindowFixture.h"

#include <QSemaphore>
#include <QSettings>
#include <QThreadPool>

using namespace paneltest;

class TestTransfersWindow : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> fixture;
    QString left;
    QString right;
    std::unique_ptr<AppDelegate> app;

    MainWindowController* window() const { return app->windowController(); }
    FilePanelView* panelA() const { return window()->panelA; }
    FilePanelView* panelB() const { return window()->panelB; }

    void launch() { windowtest::launch(app, left, right); }

    void typeKey(Qt::Key key, Qt::KeyboardModifiers modifiers = {})
    {
        QTest::keyClick(QApplication::focusWidget(), key, modifiers);
    }

private Q_SLOTS:
    void init()
    {
        fixture = std::make_unique<QTemporaryDir>();
        left = fixture->filePath(u"left"_qs);
        right = fixture->filePath(u"right"_qs);
        QVERIFY(QDir().mkpath(left));
        QVERIFY(QDir().mkpath(right));
        QVERIFY(tree::make(left,
                           {u"a.txt=alpha"_qs, u"b.txt=beta"_qs, u"c.txt=gamma"_qs, u"d/e.txt=epsilon"_qs}));
        QDir(Trash::homeTrash()).removeRecursively();
        windowtest::forgetPreferences();
    }

    void cleanup()
    {
        if (app)
            QTRY_VERIFY_WITH_TIMEOUT(panelA()->busyCount() == 0 && panelB()->busyCount() == 0, 10000);
        app.reset();
    }

    void keysCopyAndMoveIntoTheOtherPanel_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("move");
        QTest::newRow("F5 copies") << int(Qt::Key_F5) << false;
        QTest::newRow("F6 moves") << int(Qt::Key_F6) << true;
    }

    void keysCopyAndMoveIntoTheOtherPanel()
    {
        QFETCH(int, key);
        QFETCH(bool, move);
        ScriptedPrompt prompt;
        launch();
        select(*panelA(), {u"a.txt"_qs, u"d"_qs});

        typeKey(Qt::Key(key));
        // Both busy at once, the first report already on both overlays.
        QCOMPARE(panelA()->busyCount(), 1);
        QCOMPARE(panelA()->busyOverlay()->message(),
                 move ? u"Přesouvám 2 položky do „right“…"_qs : u"Kopíruji 2 položky do „right“…"_qs);
        QCOMPARE(panelB()->busyCount(), 1);
        QVERIFY(panelB()->busyOverlay()->isVisible());
        QCOMPARE(panelB()->busyOverlay()->message(),
                 move ? u"Přesouvá se do této složky…"_qs : u"Kopíruje se do této složky…"_qs);
        QCOMPARE(panelB()->busyOverlay()->detail(), u"Připravuji…"_qs);

        QTRY_VERIFY(panelA()->busyCount() == 0 && panelB()->busyCount() == 0);
        QVERIFY(panelA()->busyOverlay()->isHidden());
        QVERIFY(panelB()->busyOverlay()->isHidden());
        QVERIFY(prompt.alerts.isEmpty());
        QCOMPARE(tree::list(right), (QStringList{u"a.txt=alpha"_qs, u"d/"_qs, u"d/e.txt=epsilon"_qs}));
        // The other panel listed its folder again; this one too.
        QCOMPARE(itemNames(*panelB()), (QStringList{u"d"_qs, u"a.txt"_qs}));
        if (move) {
            QCOMPARE(itemNames(*panelA()), (QStringList{u"b.txt"_qs, u"c.txt"_qs}));
        } else {
            QCOMPARE(itemNames(*panelA()), (QStringList{u"d"_qs, u"a.txt"_qs, u"b.txt"_qs, u"c.txt"_qs}));
            QCOMPARE(selectedNames(*panelA()), (QStringList{u"d"_qs, u"a.txt"_qs}));
        }
    }

    void pressingF5TwiceStartsOneJob()
    {
        // The name is taken in the other panel: every job would ask once.
        QVERIFY(tree::make(right, {u"a.txt=old"_qs}));
        ScriptedPrompt prompt;
        prompt.conflictAnswers = {{ConflictChoice::keepBoth, false}, {ConflictChoice::keepBoth, false}};
        launch();
        select(*panelA(), {u"a.txt"_qs});

        typeKey(Qt::Key_F5);
        typeKey(Qt::Key_F5); // before the event loop turns again
        QTRY_VERIFY(panelA()->busyCount() == 0 && panelB()->busyCount() == 0);
        QCOMPARE(prompt.questions.size(), 1);
        QCOMPARE(tree::list(right), (QStringList{u"a 2.txt=alpha"_qs, u"a.txt=old"_qs}));
        QCOMPARE(itemNames(*panelB()), (QStringList{u"a 2.txt"_qs, u"a.txt"_qs}));
    }

    void progressIsMirroredOnTheOtherPanel()
    {
        ScriptedPrompt prompt;
        launch();
        select(*panelA(), {u"b.txt"_qs});

        // Hold the job back on a full pool, so the 0.5 s reports come while its size is unknown.
        // The raster painter hands work to the same pool, so nothing may be painted meanwhile.
        window()->hide();
        struct PoolHold
        {
            QThreadPool* pool = QThreadPool::globalInstance();
            const int threads = pool->maxThreadCount();
            QSemaphore started;
            QSemaphore release;
            bool held = true;
            PoolHold()
            {
                pool->setMaxThreadCount(1);
                pool->start([this] {
                    started.release();
                    release.acquire();
                });
                started.acquire();
            }
            ~PoolHold() { letGo(); }
            void letGo()
            {
                if (held) {
                    held = false;
                    release.release();
                    pool->waitForDone();
                    pool->setMaxThreadCount(threads);
                }
            }
        } hold;

        panelA()->copyToOtherPanel();
        const QString calculating = u"Zjišťuji velikost…"_qs;
        QTRY_COMPARE(panelA()->busyOverlay()->detail(), calculating);
        QTRY_COMPARE(panelB()->busyOverlay()->detail(), calculating);
        QVERIFY(panelB()->busyOverlay()->isDetailShown());
        QVERIFY(!panelB()->busyOverlay()->isBarShown());
        QVERIFY(!panelA()->busyOverlay()->isBarShown());

        hold.letGo();
        QTRY_VERIFY(panelA()->busyCount() == 0 && panelB()->busyCount() == 0);
        QVERIFY(QFileInfo::exists(right + u"/b.txt"_qs));
        // A panel that is not busy shows no progress.
        QVERIFY(panelB()->busyOverlay()->isHidden());
    }

    void deleteMovesToTheTrash()
    {
        ScriptedPrompt prompt;
        launch();
        select(*panelA(), {u"b.txt"_qs});

        typeKey(Qt::Key_Delete);
        QCOMPARE(panelA()->busyOverlay()->message(), u"Přesouvám „b.txt“ do koše…"_qs);
        QCOMPARE(panelB()->busyCount(), 0);
        QTRY_COMPARE(panelA()->busyCount(), 0);
        QVERIFY(prompt.alerts.isEmpty());

        // The home trash of the isolated data folder, with the record the desktop needs.
        const QString trash = qEnvironmentVariable("XDG_DATA_HOME") + u"/Trash"_qs;
        QCOMPARE(Trash::homeTrash(), trash);
        QCOMPARE(tree::list(trash + u"/files"_qs), QStringList{u"b.txt=beta"_qs});
        QFile info(trash + u"/info/b.txt.trashinfo"_qs);
        QVERIFY(info.open(QIODevice::ReadOnly));
        const QString record = QString::fromUtf8(info.readAll());
        QVERIFY2(record.startsWith(u"[Trash Info]\nPath="_qs) && record.contains(u"/left/b.txt\n"_qs),
                 qPrintable(record));
        QVERIFY(!QFileInfo::exists(left + u"/b.txt"_qs));
        // The item that followed takes the row and the selection.
        QCOMPARE(selectedNames(*panelA()), QStringList{u"c.txt"_qs});

        // Ctrl+Backspace is the same command through the menu.
        typeKey(Qt::Key_Backspace, Qt::ControlModifier);
        QTRY_COMPARE(panelA()->busyCount(), 0);
        QVERIFY(QFileInfo::exists(trash + u"/files/c.txt"_qs));
        QCOMPARE(localPath(*panelA()), left);
        QCOMPARE(selectedNames(*panelA()), QStringList{u"a.txt"_qs});
    }
};

TANDRO_TEST_MAIN(TestTransfersWindow)
#include "tst_transfers_window.moc"
