// SPDX-License-Identifier: GPL-3.0-or-later
// The busy state: nesting, the overlay swallowing input, and where the focus goes afterwards.
#include "core/Preferences.h"
#include "support/PanelTestSupport.h"
#include "support/ScriptedPrompt.h"
#include "support/TestMain.h"
#include "widgets/BusyOverlayView.h"

#include <QHBoxLayout>
#include <QMenu>
#include <QMimeData>
#include <QScrollBar>

using namespace paneltest;

// Drives real panels through setBusy and setProgress and checks what the overlay shows, which
// input gets through and where the focus ends up. A setBusy call with a text opens a job and one
// with nullopt closes it; the overlay stays until the count is back to zero. The tests share one
// temporary folder and the two stored panel paths, which must be set before a panel is
// constructed, because it is given only its name. Input is sent both to the overlay and straight
// to the table, so the block is tested beyond mere covering.
class TestPanelBusy : public QObject
{
    Q_OBJECT

    QTemporaryDir tmp;

private Q_SLOTS:
    void initTestCase()
    {
        // Padding to three digits (file000 to file199) makes the sort order match the numbers, and
        // 200 rows are enough to need scrolling.
        for (int i = 0; i < 200; ++i)
            touch(tmp.filePath(u"file%1"_qs.arg(i, 3, 10, QLatin1Char('0'))));
        QVERIFY(QDir().mkpath(tmp.filePath(u"sub"_qs)));
        Preferences::setPanelPath(u"panelA"_qs, tmp.filePath(u"sub"_qs));
        Preferences::setPanelPath(u"panelB"_qs, tmp.path());
    }

    void nestedJobsKeepTheOverlayUntilTheLastLeaves()
    {
        FilePanelView panel(u"panelA"_qs);
        QVERIFY(listed(panel));
        panel.show();
        BusyOverlayView* overlay = panel.busyOverlay();
        QVERIFY(overlay->isHidden());
        panel.setBusy(u"first"_qs);
        panel.setProgress(0.25, u"1 of 4"_qs);
        // The second job replaces the message, but the first one's bar and detail stay, as the
        // checks below show.
        panel.setBusy(u"second"_qs);
        QCOMPARE(panel.busyCount(), 2);
        QVERIFY(overlay->isVisible());
        QVERIFY(overlay->isSpinning());
        QCOMPARE(overlay->message(), u"second"_qs);
        QVERIFY(overlay->isBarShown());
        QCOMPARE(overlay->detail(), u"1 of 4"_qs);
        // Without a fraction there is nothing for the bar to show, so it is hidden while the text
        // is still updated.
        panel.setProgress(std::nullopt, u"measuring"_qs);
        QVERIFY(!overlay->isBarShown());
        QCOMPARE(overlay->detail(), u"measuring"_qs);

        panel.setBusy(std::nullopt);
        QVERIFY(overlay->isVisible());
        panel.setBusy(std::nullopt);
        QVERIFY(overlay->isHidden());
        QVERIFY(!overlay->isSpinning());
        // The count must stop at zero; if it went to -1, the next job would bring it to 0 and the
        // overlay would not appear.
        panel.setBusy(std::nullopt); // unbalanced: ignored
        QCOMPARE(panel.busyCount(), 0);

        // Progress is ignored while idle; the next job starts without the old bar and detail.
        panel.setProgress(0.5, u"stale"_qs);
        panel.setBusy(u"third"_qs);
        QVERIFY(!overlay->isBarShown());
        QVERIFY(!overlay->isDetailShown());
        panel.setBusy(std::nullopt);
    }

    void inputIsSwallowedWhileBusy()
    {
        ScriptedPrompt prompt;
        FilePanelView panel(u"panelB"_qs);
        QVERIFY(listed(panel));
        panel.resize(600, 400);
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        PanelTableView* table = panel.tableView();
        table->setFocus();
        select(panel, {u"file005"_qs});
        panel.setBusy(u"working"_qs);
        // This asks for the window's own focus widget, which is set even when the window is not
        // the active one on the desktop.
        QCOMPARE(panel.window()->focusWidget(), panel.busyOverlay());

        // Whatever lies under the pointer is the overlay, not the table.
        const QModelIndex target = table->model()->index(panel.rowIndexes({u"file010"_qs}).first(), 0);
        // visualRect is in viewport coordinates, while childAt below expects panel coordinates.
        const QPoint inPanel = table->viewport()->mapTo(&panel, table->visualRect(target).center());
        QWidget* hit = panel.childAt(inPanel);
        // The point may hit a widget inside the overlay, so one of its descendants is accepted as
        // well.
        QVERIFY(hit == panel.busyOverlay() || panel.busyOverlay()->isAncestorOf(hit));
        QTest::mouseClick(hit, Qt::LeftButton, {}, hit->mapFrom(&panel, inPanel));
        QTest::mouseDClick(hit, Qt::LeftButton, {}, hit->mapFrom(&panel, inPanel));
        QCOMPARE(selectedNames(panel), QStringList{u"file005"_qs});
        // The double click must not open anything, so the path is checked along with the
        // selection.
        QCOMPARE(localPath(panel), tmp.path());

        const int scroll = table->verticalScrollBar()->value();
        // An angle of -240 is two ordinary wheel steps of 120 downwards, which would move the long
        // list if it got through.
        QWheelEvent wheel(QPointF(inPanel), panel.mapToGlobal(QPointF(inPanel)), QPoint(), QPoint(0, -240),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(hit, &wheel);
        QCOMPARE(table->verticalScrollBar()->value(), scroll);

        QContextMenuEvent menu(QContextMenuEvent::Mouse, hit->mapFrom(&panel, inPanel),
                               panel.mapToGlobal(inPanel));
        QApplication::sendEvent(hit, &menu);
        QVERIFY(!panel.rowMenu()->isVisible());

        // Keys beep: on the overlay, and on the table should it get the focus anyway.
        QTest::keyClick(panel.busyOverlay(), Qt::Key_Down);
        // Keys are also sent to the table directly, since keyClick does not depend on which widget
        // has the focus. Return and Backspace would otherwise be able to change the folder.
        QTest::keyClick(table, Qt::Key_Backspace);
        QTest::keyClick(table, Qt::Key_Return);
        // One key went to the overlay and two to the table, and each gives one beep.
        QCOMPARE(prompt.beeps, 3);
        QCOMPARE(selectedNames(panel), QStringList{u"file005"_qs});
        QCOMPARE(localPath(panel), tmp.path());

        // Navigation commands wait for the job.
        panel.goHome();
        QVERIFY(listed(panel));
        panel.goComputer();
        QVERIFY(listed(panel));
        QCOMPARE(localPath(panel), tmp.path());
        QVERIFY(!panel.isComputerView());

        // Dropped files are refused.
        QMimeData files;
        files.setUrls({QUrl::fromLocalFile(tmp.filePath(u"file001"_qs))});
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction | Qt::MoveAction, &files, Qt::LeftButton,
                              Qt::NoModifier);
        QApplication::sendEvent(panel.busyOverlay(), &enter);
        // The event offers copy and move; the overlay has to set the action to ignore, not just
        // leave the event alone.
        QCOMPARE(enter.dropAction(), Qt::IgnoreAction);
        QDropEvent drop(QPointF(10, 10), Qt::CopyAction | Qt::MoveAction, &files, Qt::LeftButton,
                        Qt::NoModifier);
        QApplication::sendEvent(panel.busyOverlay(), &drop);
        QVERIFY(!drop.isAccepted());
        QCOMPARE(drop.dropAction(), Qt::IgnoreAction);

        panel.setBusy(std::nullopt);
        // Closing the last job gives the focus back to the table, which had it before the job
        // began.
        QCOMPARE(panel.window()->focusWidget(), table);
        // The same row is clicked again after the job, which shows that the earlier clicks failed
        // because of the overlay and not because of a wrong position.
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualRect(target).center());
        QCOMPARE(selectedNames(panel), QStringList{u"file010"_qs});
    }

    void focusReturnsOnlyToThePanelThatHadIt()
    {
        QWidget window;
        auto* layout = new QHBoxLayout(&window);
        // Adding the panels to the layout makes them children of the window, which deletes them
        // when it goes out of scope.
        auto* left = new FilePanelView(u"panelA"_qs);
        auto* right = new FilePanelView(u"panelB"_qs);
        layout->addWidget(left);
        layout->addWidget(right);
        window.resize(1000, 400);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(listed(*left) && listed(*right));
        left->tableView()->setFocus();
        QCOMPARE(window.focusWidget(), left->tableView());

        // A transfer makes both panels busy; only the left one had the focus.
        left->setBusy(u"Copying"_qs);
        right->setBusy(u"Copying into this folder"_qs);
        // The right panel became busy last, yet the focus stays on the overlay of the panel that
        // had it.
        QCOMPARE(window.focusWidget(), left->busyOverlay());
        right->setBusy(std::nullopt);
        // The right panel's job ends while the left one is still running; it has no focus to give
        // back, so nothing moves.
        QCOMPARE(window.focusWidget(), left->busyOverlay());
        left->setBusy(std::nullopt);
        QCOMPARE(window.focusWidget(), left->tableView());

        // The other way round: the right panel ends first and does not take the focus.
        right->setBusy(u"Trash"_qs);
        // The right panel is busy without having had the focus, so its overlay must leave the left
        // table alone, and so must the end of its job.
        QCOMPARE(window.focusWidget(), left->tableView());
        right->setBusy(std::nullopt);
        QCOMPARE(window.focusWidget(), left->tableView());
    }
};

TANDRO_TEST_MAIN(TestPanelBusy)
#include "tst_panel_busy.moc"
