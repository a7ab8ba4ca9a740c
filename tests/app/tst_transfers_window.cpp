// SPDX-License-Identifier: GPL-3.0-or-later
// F5, F6 and Delete in the real main window: the files arrive, the job shows in the strips of
// both panels while both stay usable, both list again afterwards; the Trash is the
// freedesktop one. Shift+F5 queues a job paused; closing the window with a job running asks.
#include "app/AppDelegate.h"
#include "app/JobsWindow.h"
#include "app/MainWindowController.h"
#include "core/Localization.h"
#include "core/Preferences.h"
#include "operations/Job.h"
#include "panel/JobStrip.h"
#include "platform/Trash.h"
#include "support/PanelTestSupport.h"
#include "support/ScriptedPrompt.h"
#include "support/TestMain.h"
#include "support/TreeFixture.h"
#include "support/WindowFixture.h"
#include "widgets/BusyOverlayView.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QTreeWidget>

#include <thread>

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

    static QStringList stripTexts(FilePanelView& panel, const QString& name)
    {
        QStringList texts;
        for (const QLabel* label : panel.jobStripView()->findChildren<QLabel*>(name))
            if (!label->parentWidget()->isHidden())
                texts.append(label->text());
        return texts;
    }
    static void cursorTo(FilePanelView& panel, const QString& name)
    {
        const int row = panel.rowIndexes({name}).value(0, -1);
        QVERIFY(row >= 0);
        panel.tableView()->selectionModel()->setCurrentIndex(panel.tableView()->model()->index(row, 0),
                                                             QItemSelectionModel::ClearAndSelect |
                                                                 QItemSelectionModel::Rows);
    }
    static QStringList stripTitles(FilePanelView& panel) { return stripTexts(panel, u"jobTitle"_qs); }
    static QStringList stripDetails(FilePanelView& panel) { return stripTexts(panel, u"jobDetail"_qs); }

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
        JobQueue::shared().cancelAll();
        QTRY_COMPARE_WITH_TIMEOUT(JobQueue::shared().activeCount(), 0, 10000);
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
        // Neither panel is held: the job shows in both strips instead.
        QCOMPARE(panelA()->busyCount(), 0);
        QCOMPARE(panelB()->busyCount(), 0);
        const QString title =
            move ? u"Přesouvám 2 položky do „right“…"_qs : u"Kopíruji 2 položky do „right“…"_qs;
        QCOMPARE(stripTitles(*panelA()), QStringList{title});
        QCOMPARE(stripTitles(*panelB()), QStringList{title});

        QTRY_VERIFY(panelA()->jobStripView()->isHidden() && panelB()->jobStripView()->isHidden());
        QVERIFY(prompt.alerts.isEmpty());
        QCOMPARE(tree::list(right), (QStringList{u"a.txt=alpha"_qs, u"d/"_qs, u"d/e.txt=epsilon"_qs}));
        // The other panel listed its folder again; this one too.
        QTRY_COMPARE(itemNames(*panelB()), (QStringList{u"d"_qs, u"a.txt"_qs}));
        if (move) {
            QTRY_COMPARE(itemNames(*panelA()), (QStringList{u"b.txt"_qs, u"c.txt"_qs}));
        } else {
            QCOMPARE(itemNames(*panelA()), (QStringList{u"d"_qs, u"a.txt"_qs, u"b.txt"_qs, u"c.txt"_qs}));
            QCOMPARE(selectedNames(*panelA()), (QStringList{u"d"_qs, u"a.txt"_qs}));
        }
    }

    void queuedJobLeavesBothTablesToTheKeys()
    {
        QVERIFY(tree::make(right, {u"x.txt=x"_qs, u"y.txt=y"_qs}));
        ScriptedPrompt prompt;
        launch();
        cursorTo(*panelA(), u"b.txt"_qs);

        // Shift+F5: the job waits, paused, until resumed.
        typeKey(Qt::Key_F5, Qt::ShiftModifier);
        QCOMPARE(JobQueue::shared().activeCount(), 1);
        Job* job = JobQueue::shared().jobs().first();
        QCOMPARE(job->state(), Job::State::paused);
        QCOMPARE(stripDetails(*panelB()), QStringList{u"Pozastaveno"_qs});
        // Keys reach both tables meanwhile.
        typeKey(Qt::Key_Down);
        QCOMPARE(selectedNames(*panelA()), QStringList{u"c.txt"_qs});
        typeKey(Qt::Key_Tab);
        QTRY_VERIFY(panelB()->tableView()->hasFocus());
        cursorTo(*panelB(), u"x.txt"_qs);
        typeKey(Qt::Key_Down);
        QCOMPARE(selectedNames(*panelB()), QStringList{u"y.txt"_qs});
        QVERIFY(!QFileInfo::exists(right + u"/b.txt"_qs));

        // The Jobs window lists it and lets it go on.
        window()->perform(Command::showJobs);
        JobsWindow& jobs = JobsWindow::shared();
        QTRY_VERIFY(jobs.isVisible());
        QCOMPARE(jobs.list()->topLevelItemCount(), 1);
        QCOMPARE(jobs.list()->topLevelItem(0)->text(0), u"Kopíruji „b.txt“ do „right“…"_qs);
        jobs.list()->topLevelItem(0)->setSelected(true);
        jobs.findChild<QPushButton*>(u"jobPause"_qs)->click();
        QTRY_VERIFY(QFileInfo::exists(right + u"/b.txt"_qs));
        QTRY_COMPARE(jobs.list()->topLevelItemCount(), 0);
        jobs.close();
        QTRY_VERIFY(panelB()->jobStripView()->isHidden());
    }

    // While a copy runs (not waiting: writing), keys reach both tables.
    void runningCopyLeavesBothTablesToTheKeys()
    {
        {
            QFile file(left + u"/big.bin"_qs);
            QVERIFY(file.open(QIODevice::WriteOnly));
            const QByteArray block(1 << 20, 'r');
            for (int i = 0; i < 512; ++i)
                QCOMPARE(file.write(block), block.size());
        }
        QVERIFY(tree::make(right, {u"x.txt=x"_qs, u"y.txt=y"_qs}));
        ScriptedPrompt prompt;
        launch();
        cursorTo(*panelA(), u"big.bin"_qs);
        typeKey(Qt::Key_F5);
        QPointer<Job> job = JobQueue::shared().jobs().value(0);
        QVERIFY(job);
        QTRY_VERIFY(job->state() == Job::State::running && QFileInfo::exists(right + u"/big.bin"_qs));

        typeKey(Qt::Key_Down);
        QCOMPARE(selectedNames(*panelA()), QStringList{u"c.txt"_qs});
        typeKey(Qt::Key_Tab);
        QTRY_VERIFY(panelB()->tableView()->hasFocus());
        cursorTo(*panelB(), u"x.txt"_qs);
        typeKey(Qt::Key_Down);
        QCOMPARE(selectedNames(*panelB()), QStringList{u"y.txt"_qs});
        // All of that while the copy was still writing.
        QVERIFY(job && job->state() == Job::State::running);
        QVERIFY(QFileInfo(right + u"/big.bin"_qs).size() < (qint64(512) << 20));
        QTRY_VERIFY_WITH_TIMEOUT(!job, 30000);
        QCOMPARE(QFileInfo(right + u"/big.bin"_qs).size(), qint64(512) << 20);
        QVERIFY(prompt.alerts.isEmpty());
    }

    // Trash, rename or move of what a waiting job is to copy asks first; Cancel (the default)
    // leaves it; other items are not asked about.
    void commandsOnAJobsItemsAskFirst()
    {
        ScriptedPrompt prompt;
        launch();
        cursorTo(*panelA(), u"b.txt"_qs);
        typeKey(Qt::Key_F5, Qt::ShiftModifier);
        QCOMPARE(JobQueue::shared().activeCount(), 1);

        for (const Qt::Key key : {Qt::Key_F8, Qt::Key_F2, Qt::Key_F6}) {
            prompt.questions.clear();
            typeKey(key);
            QCOMPARE(prompt.questions.size(), 1);
            QCOMPARE(prompt.questions.first().title,
                     L(u"S položkou „%@“ právě pracuje probíhající operace.", u"b.txt"_qs));
            QCOMPARE(prompt.questions.first().defaultButton, 1);
            QVERIFY(!panelA()->isRenaming());
        }
        QCOMPARE(JobQueue::shared().activeCount(), 1);
        QVERIFY(QFileInfo::exists(left + u"/b.txt"_qs));

        // Another item: no question. The job's item, agreed to: it goes to the Trash. (The
        // Trash runs at once beside the waiting copy on the same disk.)
        JobQueue::shared().setRunAtOnceForTests(true);
        prompt.questions.clear();
        cursorTo(*panelA(), u"c.txt"_qs);
        typeKey(Qt::Key_F8);
        QTRY_VERIFY(!QFileInfo::exists(left + u"/c.txt"_qs));
        QVERIFY(prompt.questions.isEmpty());
        QVERIFY(listed(*panelA()));
        cursorTo(*panelA(), u"b.txt"_qs);
        prompt.answers = {Prompt::Answer{0, false}};
        typeKey(Qt::Key_F8);
        QCOMPARE(prompt.questions.size(), 1);
        QTRY_VERIFY(!QFileInfo::exists(left + u"/b.txt"_qs));
        JobQueue::shared().setRunAtOnceForTests(std::nullopt);
    }

    void closingWithARunningJobAsks()
    {
        ScriptedPrompt prompt;
        launch();
        select(*panelA(), {u"b.txt"_qs});
        typeKey(Qt::Key_F5, Qt::ShiftModifier);
        QPointer<Job> job = JobQueue::shared().jobs().value(0);
        QVERIFY(job);

        // Closed without a button (Escape, the default Cancel): the window and the job stay.
        window()->close();
        QCOMPARE(prompt.questions.size(), 1);
        QCOMPARE(prompt.questions.first().title, u"Probíhají operace: 1. Ukončit je a aplikaci zavřít?"_qs);
        QCOMPARE(prompt.questions.first().defaultButton, 1);
        QVERIFY(window()->isVisible());
        QVERIFY(job && job->isActive());

        prompt.answers = {{0, false}};
        window()->close();
        QVERIFY(!window()->isVisible());
        QTRY_VERIFY(!job);
        QVERIFY(!QFileInfo::exists(right + u"/b.txt"_qs));
    }

    // Ctrl+Q during a copy asks; agreed to, the program ends only once the cancelled copy
    // has removed what it was writing.
    void quittingDuringACopyWaitsForItsCleanUp()
    {
        const QString big = left + u"/big.bin"_qs;
        {
            QFile file(big);
            QVERIFY(file.open(QIODevice::WriteOnly));
            const QByteArray block(1 << 20, 'b');
            for (int i = 0; i < 96; ++i)
                QCOMPARE(file.write(block), block.size());
        }
        ScriptedPrompt prompt;
        launch();
        cursorTo(*panelA(), u"big.bin"_qs);
        typeKey(Qt::Key_F5);
        QCOMPARE(JobQueue::shared().activeCount(), 1);
        QPointer<Job> job = JobQueue::shared().jobs().first();
        // Held inside the file, part of it written, without the event loop running meanwhile.
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 20000 && !(job->tracker()->snapshot().currentFile &&
                                             QFileInfo(right + u"/big.bin"_qs).size() > 0))
            std::this_thread::yield();
        job->pause();
        QVERIFY(QFileInfo::exists(right + u"/big.bin"_qs));

        // What the program has when it quits: seen the moment quit() ends its event loop.
        prompt.answers = {{0, false}};
        bool timedOut = false;
        QTimer limit;
        limit.setSingleShot(true);
        connect(&limit, &QTimer::timeout, this, [&] {
            timedOut = true;
            QCoreApplication::quit();
        });
        limit.start(20000);
        QTimer::singleShot(0, this, [this] { typeKey(Qt::Key_Q, Qt::ControlModifier); });
        QCoreApplication::exec();
        const int activeAtQuit = JobQueue::shared().activeCount();
        const QStringList leftAtQuit = QDir(right).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);

        QVERIFY(!timedOut);
        QCOMPARE(prompt.questions.size(), 1);
        QCOMPARE(prompt.questions.first().title, u"Probíhají operace: 1. Ukončit je a aplikaci zavřít?"_qs);
        QCOMPARE(prompt.questions.first().defaultButton, 1);
        QCOMPARE(activeAtQuit, 0);
        QCOMPARE(leftAtQuit, QStringList());
        QCOMPARE(QFileInfo(big).size(), qint64(96) << 20);
    }

    void deleteMovesToTheTrash()
    {
        ScriptedPrompt prompt;
        launch();
        select(*panelA(), {u"b.txt"_qs});

        typeKey(Qt::Key_Delete);
        QCOMPARE(stripTitles(*panelA()), QStringList{u"Přesouvám „b.txt“ do koše…"_qs});
        QVERIFY(panelB()->jobStripView()->isHidden());
        QTRY_VERIFY(panelA()->jobStripView()->isHidden());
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
        QTRY_COMPARE(selectedNames(*panelA()), QStringList{u"c.txt"_qs});

        // Ctrl+Backspace is the same command through the menu.
        typeKey(Qt::Key_Backspace, Qt::ControlModifier);
        QTRY_VERIFY(panelA()->jobStripView()->isHidden());
        QVERIFY(QFileInfo::exists(trash + u"/files/c.txt"_qs));
        QCOMPARE(localPath(*panelA()), left);
        QTRY_COMPARE(selectedNames(*panelA()), QStringList{u"a.txt"_qs});
    }
};

TANDRO_TEST_MAIN(TestTransfersWindow)
#include "tst_transfers_window.moc"
