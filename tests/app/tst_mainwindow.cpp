// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/AppDelegate.h"
#include "app/MainWindowController.h"
#include "app/PanelSplitView.h"
#include "app/StatusBarView.h"
#include "core/Localization.h"
#include "core/Preferences.h"
#include "core/SettingsNotifier.h"
#include "panel/FilePanelView.h"
#include "panel/PanelHeaderBar.h"
#include "panel/PanelTableView.h"
#include "connect/RemoteConnectDialog.h"
#include "settings/SettingsWindowController.h"
#include "connect/SMBDialogs.h"
#include "support/PanelTestSupport.h"
#include "support/ScriptedPrompt.h"
#include "support/TestMain.h"
#include "support/WindowFixture.h"
#include "widgets/BusyOverlayView.h"

using windowtest::rawPreferences;

#include <QAbstractButton>
#include <QMenuBar>
#include <QScopeGuard>
#include <QSettings>
#include <QSignalSpy>
#include <QTimer>
#include <QToolBar>

namespace {

// Creates an empty file, or empties an existing one. QVERIFY returns from the function it stands
// in, so a failed open marks the test as failed but the caller still runs on to its next line.
void touchFile(const QString& path)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
}

// Reads the panel's items, not its table rows, so group headers never turn up among the names.
QStringList listedNames(const FilePanelView* panel)
{
    QStringList names;
    for (const FileItemPtr& item : panel->items())
        names.append(item->name);
    return names;
}

// Looks the action up by object name through all levels of the menu bar and returns null when no
// action has that name.
QAction* menuItem(QMainWindow* window, const QString& action)
{
    return window->menuBar()->findChild<QAction*>(action);
}

} // namespace

/// The main window as the application builds it: menu, controller, shown, layout restored.
class TestMainWindow : public QObject
{
    Q_OBJECT

    QTemporaryDir fixture;
    QString left;  // panelA's folder
    QString right; // panelB's folder
    // Owns the application object of the current test. It is null between tests and for a moment
    // during a restart inside a test.
    std::unique_ptr<AppDelegate> app;

    // Dereferences `app`, so it may only be used once a delegate exists. Tests call it afresh
    // instead of keeping the pointer, because a restart replaces the window.
    MainWindowController* window() const { return app->windowController(); }

    // Starts the application with a window whose split view is `splitWidth` wide.
    void launch(int splitWidth = 1000)
    {
        windowtest::launch(app, left, right);
        resizeSplitView(splitWidth);
    }

    // The window is wider than its split view by whatever surrounds it; adding that difference to
    // the wanted width gives the window's width. The layout may follow a little later, hence the
    // retrying comparison. The height is set to 600 every time.
    void resizeSplitView(int splitWidth)
    {
        window()->resize(splitWidth + window()->width() - window()->splitView->width(), 600);
        QTRY_COMPARE(window()->splitView->width(), splitWidth);
    }

    // Moves the divider with real mouse events, `to` being an x position inside the split view.
    // Dragging this way goes through the splitter's own limits and the storing of the ratio.
    void dragDivider(int to)
    {
        PanelSplitView* split = window()->splitView;
        // Handle 0 of a QSplitter is always hidden; the one between the first two widgets has
        // index 1.
        QSplitterHandle* handle = split->handle(1);
        const int from = split->dividerPosition();
        QTest::mousePress(handle, Qt::LeftButton, {}, handle->mapFrom(split, QPoint(from, 50)));
        // The target is mapped to the handle's coordinates again for the release below, because
        // the handle itself has moved by then and the same point of the split view lies elsewhere
        // within it.
        QTest::mouseMove(handle, handle->mapFrom(split, QPoint(to, 50)));
        QTest::mouseRelease(handle, Qt::LeftButton, {}, handle->mapFrom(split, QPoint(to, 50)));
    }

private Q_SLOTS:
    // Builds the two folders once for the whole run. Tests that add a file or folder to them take
    // it away again, since later ones compare exact contents. Creating "sub/deeper" also creates
    // "left" and "sub".
    void initTestCase()
    {
        QVERIFY(fixture.isValid());
        left = fixture.filePath(u"left"_qs);
        right = fixture.filePath(u"right"_qs);
        QVERIFY(QDir().mkpath(left + u"/sub/deeper"_qs));
        QVERIFY(QDir().mkpath(right));
        touchFile(left + u"/a.txt"_qs);
        touchFile(left + u"/.hidden"_qs);
        touchFile(right + u"/b.txt"_qs);
    }

    // Runs before each test function and each data row, so a test that needs a stored preference
    // must write it in its own body, before it starts the application.
    void init() { windowtest::forgetPreferences(); }

    // Qt Test calls this after a failed test too, so a window never survives into the next one.
    void cleanup() { app.reset(); }

    // ---- Construction and layout --------------------------------------------------------------

    void windowAsBuilt()
    {
        launch();
        QCOMPARE(window()->windowTitle(), u"Tandro"_qs);
        QCOMPARE(window()->minimumSize(), QSize(700, 400));
        QVERIFY(!window()->windowIcon().pixmap(32, 32).isNull());
        QCOMPARE(window()->statusBar->height(), 46);
        QCOMPARE(window()->panelA->key(), u"panelA"_qs);
        QCOMPARE(window()->panelB->key(), u"panelB"_qs);
        // `panelA` and `panelB` name fixed panels, while `orderedPanels()` lists them from left to
        // right. The two agree here because nothing has been swapped.
        QCOMPARE(window()->orderedPanels(), (QList<FilePanelView*>{window()->panelA, window()->panelB}));
        QCOMPARE(window()->panelA->currentURL().toLocalFile(), left);
        QCOMPARE(window()->panelB->currentURL().toLocalFile(), right);

        QToolBar* toolbar = window()->toolbar();
        QCOMPARE(toolbar->objectName(), u"MainToolbar"_qs);
        QStringList identifiers;
        for (QAction* action : toolbar->actions()) {
            // Actions without an object name are passed over; the named ones must have an icon and
            // appear in exactly the order compared below.
            if (!action->objectName().isEmpty()) {
                identifiers.append(action->objectName());
                QVERIFY2(!action->icon().pixmap(20, 20).isNull(), qPrintable(action->objectName()));
            }
        }
        QCOMPARE(identifiers, (QStringList{u"toggleHidden"_qs, u"swapPanels"_qs, u"settings"_qs}));
        // The toolbar has no row of its own: it ends the menu bar's row, and the panels begin
        // right below that row.
        QMenuBar* menuBar = window()->menuBar();
        QCOMPARE(menuBar->cornerWidget(Qt::TopRightCorner), toolbar);
        QVERIFY(toolbar->isVisible());
        // Brings the toolbar's rectangle into the window's coordinates, in which the menu bar's
        // geometry is expressed too; otherwise the two could not be compared.
        const QRect inBar(toolbar->mapTo(window(), QPoint()), toolbar->size());
        QVERIFY(menuBar->geometry().contains(inBar));
        QVERIFY(inBar.right() > menuBar->geometry().center().x());
        // QRect's bottom() is the last row inside the rectangle, so the first row below the menu
        // bar is one further.
        QCOMPARE(window()->centralWidget()->geometry().top(), menuBar->geometry().bottom() + 1);
    }

    // Ratios outside 0.1 to 0.9 are pulled to the nearer limit, one within is taken as it is, and
    // a missing or non-numeric value gives the even split of 0.5.
    void storedRatioIsClampedWhenRestored_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<double>("applied");
        QTest::newRow("absent") << QVariant() << 0.5;
        QTest::newRow("0.05") << QVariant(0.05) << 0.1;
        QTest::newRow("0.95") << QVariant(0.95) << 0.9;
        QTest::newRow("0.3") << QVariant(0.3) << 0.3;
        QTest::newRow("not a number") << QVariant(u"wide"_qs) << 0.5;
    }

    void storedRatioIsClampedWhenRestored()
    {
        QFETCH(QVariant, stored);
        QFETCH(double, applied);
        // The "absent" row carries an invalid variant and writes nothing. The block ends the life
        // of the QSettings object, which hands its value over for storing before the application
        // starts and reads it.
        if (stored.isValid()) {
            QSettings settings = rawPreferences();
            settings.setValue(u"splitRatio"_qs, stored);
        }
        // The ratio is applied at the window's real width, here the default size.
        Preferences::setPanelPath(u"panelA"_qs, left);
        Preferences::setPanelPath(u"panelB"_qs, right);
        // The application is started by hand because `launch()` would go on to resize the split
        // view, and the position could no longer be checked at the default width.
        app = std::make_unique<AppDelegate>();
        app->applicationDidFinishLaunching();
        QVERIFY(QTest::qWaitForWindowExposed(window()));
        PanelSplitView* split = window()->splitView;
        QVERIFY(split->width() > 700);
        // The share is taken of the width without the divider and rounded to the nearest point:
        // with 999 points available, 0.3 gives 299.7 and so position 300.
        QCOMPARE(split->dividerPosition(), int(std::lround(applied * split->availableWidth())));
        // Restoring stores nothing.
        QCOMPARE(rawPreferences().value(u"splitRatio"_qs), stored);
    }

    // Only a move of the divider stores a ratio. Neither starting up nor resizing the window
    // writes one, and a later resize leaves a stored one unchanged.
    void ratioFollowsTheDividerNotTheWindow()
    {
        launch(1000);
        QVERIFY(!rawPreferences().contains(u"splitRatio"_qs));
        resizeSplitView(1300);
        QVERIFY(!rawPreferences().contains(u"splitRatio"_qs));

        dragDivider(400);
        QCOMPARE(window()->splitView->dividerPosition(), 400);
        // A split view of 1300 points has 1299 for the panels once the one-point divider is taken
        // off, so a divider at 400 is stored as 400 / 1299.
        QCOMPARE(rawPreferences().value(u"splitRatio"_qs).toDouble(), 400.0 / 1299);
        resizeSplitView(900);
        QCOMPARE(rawPreferences().value(u"splitRatio"_qs).toDouble(), 400.0 / 1299);
    }

    // Each panel keeps at least 220 points during a drag. At the right end the divider would come
    // to rest at 1000 - 1 - 220 = 779, which is checked through the width of the right panel.
    void dividerDragStopsAtTheMinimumWidth()
    {
        launch(1000);
        dragDivider(50);
        QCOMPARE(window()->splitView->dividerPosition(), 220);
        dragDivider(990);
        QCOMPARE(window()->orderedPanels().at(1)->width(), 220);
    }

    void swapKeepsTheMovedPanelsWidth()
    {
        launch(1000);
        window()->splitView->setDividerPosition(699); // the right panel is 300 wide
        QCOMPARE(window()->panelB->width(), 300);
        FilePanelView* activeBefore = window()->activePanel();
        // The key goes to whatever widget has the focus, so the shortcut is tested along with the
        // command.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_U, Qt::ControlModifier);
        QCOMPARE(window()->orderedPanels(), (QList<FilePanelView*>{window()->panelB, window()->panelA}));
        // Panel B is now on the left and keeps its 300 points, so the divider stands at 300; panel
        // A gets the remaining 699. Keeping the divider where it was would have changed both
        // widths.
        QCOMPARE(window()->splitView->dividerPosition(), 300);
        QCOMPARE(window()->panelB->width(), 300);
        QCOMPARE(rawPreferences().value(u"panelsSwapped"_qs).toBool(), true);
        // The same panel stays active, now on the other side, and its arrows follow.
        QCOMPARE(window()->activePanel(), activeBefore);
        QVERIFY(window()->panelA->tableView()->hasFocus());
        QVERIFY(!window()->panelA->otherPanelIsOnRight());
        QVERIFY(window()->panelB->otherPanelIsOnRight());
        // The status bar's labels belong to the sides and not to the panels: after the swap the
        // left one shows panel B's folder.
        QCOMPARE(window()->statusBar->leftPathLabel->text(), right);

        // A second swap, this time by direct call, must bring back the first order and store that
        // as well.
        window()->swapPanels();
        QCOMPARE(rawPreferences().value(u"panelsSwapped"_qs).toBool(), false);
        QCOMPARE(window()->orderedPanels().first(), window()->panelA);
    }

    void launchSwappedPutsPanelBLeftActiveAndFocused()
    {
        // Must come before `launch()`, as the order of the panels is settled while the application
        // starts.
        Preferences::setPanelsSwapped(true);
        launch();
        QCOMPARE(window()->orderedPanels(), (QList<FilePanelView*>{window()->panelB, window()->panelA}));
        QCOMPARE(window()->activePanel(), window()->panelB);
        // The window's active panel and each panel's own flag are separate answers, so both are
        // checked for agreement.
        QVERIFY(window()->panelB->isActive());
        QVERIFY(!window()->panelA->isActive());
        // Keyboard focus may arrive only after the window has become active, so the check is
        // repeated until it holds.
        QTRY_VERIFY(window()->panelB->tableView()->hasFocus());
        QCOMPARE(window()->statusBar->leftPathLabel->text(), right);
        QCOMPARE(window()->statusBar->rightPathLabel->text(), left);
        QCOMPARE(window()->statusBar->leftLabel->text(), window()->panelB->statusText());
    }

    void leftPanelIsActiveAndFocusedAtLaunch()
    {
        launch();
        QCOMPARE(window()->activePanel(), window()->panelA);
        QVERIFY(window()->panelA->isActive());
        QTRY_VERIFY(window()->panelA->tableView()->hasFocus());
        QCOMPARE(window()->statusBar->leftPathLabel->text(), left);
        QCOMPARE(window()->statusBar->leftLabel->text(), window()->panelA->statusText());
    }

    void dividerDoubleClickEqualises()
    {
        // With 1001 points and a one-point divider, 1000 remain for the panels and the even split
        // falls on exactly 500.
        launch(1001);
        window()->splitView->setDividerPosition(300);
        // A few points right of the one-point divider, over the right panel's edge.
        const QPoint point = window()->splitView->mapTo(window(), QPoint(304, 200));
        // childAt() finds the widget that lies on top at that point. Sending the double click
        // there shows that the area which reacts is wider than the visible divider.
        QWidget* target = window()->childAt(point);
        QVERIFY(target);
        QTest::mouseDClick(target, Qt::LeftButton, {}, target->mapFrom(window(), point));
        QCOMPARE(window()->splitView->dividerPosition(), 500);
        // The right column begins 10 points inside the right panel: 500 for the left panel, 1 for
        // the divider and 10 more make 511.
        QCOMPARE(window()->statusBar->rightLabel->x(), 511);
    }

    void statusBarRightColumnStartsAtTheRightPanel()
    {
        launch(1000);
        dragDivider(500);
        QCOMPARE(window()->splitView->dividerThickness(), 1);
        QCOMPARE(window()->statusBar->rightLabel->x(), 511);
        QCOMPARE(window()->statusBar->rightPathLabel->x(), 511);
        // A window resize moves the column with the panel.
        resizeSplitView(1200);
        // After the resize the expected x is measured from the right panel's actual left edge plus
        // the same 10 points, so the test does not depend on how the extra width was shared out.
        const int column = window()->orderedPanels().at(1)->mapTo(window()->splitView, QPoint()).x() + 10;
        QCOMPARE(window()->statusBar->rightLabel->x(), column);
        QCOMPARE(window()->statusBar->rightPathLabel->x(), column);
    }

    // ---- Commands -----------------------------------------------------------------------------

    void tabMovesFocusAndActivity()
    {
        launch();
        QTRY_VERIFY(window()->panelA->tableView()->hasFocus());
        QTest::keyClick(window()->panelA->tableView(), Qt::Key_Tab);
        QTRY_VERIFY(window()->panelB->tableView()->hasFocus());
        QCOMPARE(window()->activePanel(), window()->panelB);
        QVERIFY(window()->panelB->isActive());
        QVERIFY(!window()->panelA->isActive());
        QTest::keyClick(window()->panelB->tableView(), Qt::Key_Tab);
        QTRY_VERIFY(window()->panelA->tableView()->hasFocus());
        QCOMPARE(window()->activePanel(), window()->panelA);
    }

    void tabIsSwallowedWhileBothPanelsAreBusy()
    {
        // Stands in for the application's prompts for as long as it lives and counts the beeps.
        ScriptedPrompt prompt;
        launch();
        FilePanelView* a = window()->panelA;
        FilePanelView* b = window()->panelB;
        QTRY_VERIFY(a->tableView()->hasFocus());
        // Kept for comparison at the end: none of the keys pressed here may change the selection
        // in the other panel.
        const QList<FileItemPtr> bSelected = b->selectedItems();
        // A transfer makes both panels busy; the one with the focus hands it to its overlay.
        a->setBusy(u"Kopíruji…"_qs);
        b->setBusy(u"Kopíruje se do této složky…"_qs);
        QCOMPARE(QApplication::focusWidget(), a->busyOverlay());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(prompt.beeps, 1);
        QCOMPARE(QApplication::focusWidget(), a->busyOverlay());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
        QVERIFY(prompt.beeps > 1);
        QCOMPARE(QApplication::focusWidget(), a->busyOverlay());
        QCOMPARE(window()->activePanel(), a);
        // Panel B is freed first, while panel A is still busy. Its table becoming available must
        // not draw the focus over; that returns to panel A's table once A is freed.
        b->setBusy(std::nullopt);
        a->setBusy(std::nullopt);
        // The next key after the job acts in the panel that had the focus.
        QCOMPARE(QApplication::focusWidget(), a->tableView());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        // The first row was selected from the start, so one Down selects the second.
        QCOMPARE(a->selectedItems(), QList<FileItemPtr>{a->items().at(1)});
        QCOMPARE(b->selectedItems(), bSelected);
    }

    // The first row is current and selected from the start, also after the focus went away
    // and came back: the first Down goes to the second row.
    void theFirstRowIsSelectedFromTheStart_data()
    {
        QTest::addColumn<bool>("afterTabbingBack");
        QTest::newRow("right after start-up") << false;
        QTest::newRow("after the focus went away and came back") << true;
    }
    void theFirstRowIsSelectedFromTheStart()
    {
        QFETCH(bool, afterTabbingBack);
        launch();
        FilePanelView* panel = window()->panelA;
        if (afterTabbingBack) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QTRY_VERIFY(window()->panelB->tableView()->hasFocus());
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QTRY_VERIFY(panel->tableView()->hasFocus());
        }
        QCOMPARE(panel->selectedItems(), QList<FileItemPtr>{panel->items().first()});
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        // Without the hidden file the left folder lists two entries, "sub" and "a.txt", so there
        // is a second row to go to.
        QCOMPARE(panel->selectedItems(), QList<FileItemPtr>{panel->items().at(1)});
    }

    void selectionInAGroupThatGoesAwayLeavesTheStatusAndButtons_data()
    {
        QTest::addColumn<bool>("regroup"); // else the group is collapsed
        QTest::newRow("collapsing the group") << false;
        QTest::newRow("grouping again") << true;
    }
    void selectionInAGroupThatGoesAwayLeavesTheStatusAndButtons()
    {
        QFETCH(bool, regroup);
        launch();
        FilePanelView* panel = window()->panelA;
        panel->setGrouping(Grouping::kind);
        // The last row is the files' header only while that group is collapsed, as it is right
        // after grouping. The first `toggleGroup` opens it; its files appear below the header, so
        // the index stays right for closing it again.
        const int files = panel->rows().size() - 1; // the folders' header comes first
        panel->toggleGroup(files);
        paneltest::select(*panel, {u"a.txt"_qs});
        // Built through the same localisation call as the application's texts, so the comparison
        // does not rely on one particular language.
        const QString selectedOne = L(u" · vybráno: %@", 1);
        QVERIFY(window()->statusBar->leftLabel->text().endsWith(selectedOne));
        QVERIFY(panel->headerBar()->button(Command::moveSelectedToTrash)->isEnabled());

        // Setting the grouping that is already in force is not a mere repetition: it collapses the
        // group again, and the selected file loses its row just as when the group is closed by
        // hand.
        if (regroup)
            panel->setGrouping(Grouping::kind);
        else
            panel->toggleGroup(files);
        QVERIFY(panel->selectedItems().isEmpty());
        // Compared without waiting: the label must be up to date as soon as the call has returned.
        QCOMPARE(window()->statusBar->leftLabel->text(), panel->statusText());
        QVERIFY(!window()->statusBar->leftLabel->text().endsWith(selectedOne));
        // These commands act on selected files, so all of their buttons must go off with the
        // selection.
        for (Command c : {Command::copyToOtherPanel, Command::moveToOtherPanel, Command::moveSelectedToTrash})
            QVERIFY(!panel->headerBar()->button(c)->isEnabled());
        panel->setGrouping(Grouping::none);
    }

    void busyPanelRefusesRefreshAndHome()
    {
        launch();
        FilePanelView* panel = window()->panelA;
        // Present on disk but not yet in the list, so its later appearance proves that the refresh
        // after the busy state really ran.
        touchFile(left + u"/new.txt"_qs);
        panel->setBusy(u"Kopíruji…"_qs);
        window()->perform(Command::refresh);
        window()->perform(Command::goHome);
        // Either would have started a listing at once.
        QVERIFY(!panel->isListing());
        QCOMPARE(panel->currentURL().toLocalFile(), left);
        panel->setBusy(std::nullopt);
        window()->perform(Command::refresh);
        QVERIFY(paneltest::listed(*panel));
        QVERIFY(listedNames(panel).contains(u"new.txt"_qs));
        QVERIFY(QFile::remove(left + u"/new.txt"_qs));
    }

    void keyboardNavigationReachesThePanel()
    {
        // The menu's shortcuts must leave the table's own keys alone.
        launch();
        PanelTableView* table = window()->panelA->tableView();
        QTRY_VERIFY(table->hasFocus());
        const QList<int> sub = window()->panelA->rowIndexes({u"sub"_qs});
        QCOMPARE(sub.size(), 1);
        // Only makes the row current; the Return key that follows has to open the folder from
        // there.
        table->setCurrentIndex(table->model()->index(sub.first(), 0));
        QTest::keyClick(table, Qt::Key_Return);
        QVERIFY(paneltest::listed(*window()->panelA));
        QCOMPARE(window()->panelA->currentURL().toLocalFile(), left + u"/sub"_qs);
        QCOMPARE(window()->statusBar->leftPathLabel->text(), left + u"/sub"_qs);
        QTest::keyClick(table, Qt::Key_Backspace);
        QVERIFY(paneltest::listed(*window()->panelA));
        QCOMPARE(window()->panelA->currentURL().toLocalFile(), left);
        QCOMPARE(window()->panelA->selectedItems().size(), 1);
        // Going up selects the folder the panel came from, so the user does not lose their place.
        QCOMPARE(window()->panelA->selectedItems().first()->name, u"sub"_qs);
        // Down must start from "sub". If only the selection had been restored and not the current
        // row, the key could land somewhere else.
        QTest::keyClick(table, Qt::Key_Down);
        QCOMPARE(window()->panelA->selectedItems().size(), 1);
        QVERIFY(window()->panelA->selectedItems().first()->name != u"sub"_qs);
    }

    void copyKeyIsRefusedWhileTheActivePanelIsBusy()
    {
        launch();
        FilePanelView* panel = window()->panelA;
        PanelTableView* table = panel->tableView();
        QTRY_VERIFY(table->hasFocus());
        table->selectRow(panel->rowIndexes({u"a.txt"_qs}).first());
        // Shows that the command is available with this selection, so that the refusal below can
        // only come from the busy state.
        QVERIFY(panel->isEnabled(Command::copyToOtherPanel));

        panel->setBusy(u"Pracuji…"_qs);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F5);
        // A transfer would have made the other panel busy before the key returned.
        QCOMPARE(panel->busyCount(), 1);
        // The first panel's count of 1 comes from the `setBusy` above. A copy would have raised it
        // further and set this one to 1.
        QCOMPARE(window()->panelB->busyCount(), 0);
        QVERIFY(!QFile::exists(right + u"/a.txt"_qs));
        panel->setBusy(std::nullopt);

        // The same key on an idle panel copies: the refusal above was the busy rule.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F5);
        QTRY_VERIFY(QFile::exists(right + u"/a.txt"_qs));
        // The file exists before the job is over. Waiting for the count to reach zero keeps the
        // removal and the end of the test from cutting into a running copy.
        QTRY_COMPARE(panel->busyCount(), 0);
        QVERIFY(QFile::remove(right + u"/a.txt"_qs));
    }

    void newFolderIsForwardedAndThePanelDecides()
    {
        launch();
        FilePanelView* panel = window()->panelB;
        QTest::keyClick(window()->panelA->tableView(), Qt::Key_Tab);
        QTRY_COMPARE(window()->activePanel(), panel);
        const QStringList listed = listedNames(panel);
        const QSet<QString> before(listed.cbegin(), listed.cend());

        // Not refused by the window while busy: the busy panel itself declines.
        panel->setBusy(u"Pracuji…"_qs);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(QDir(right).entryList(QDir::Dirs | QDir::NoDotAndDotDot), QStringList());
        panel->setBusy(std::nullopt);

        QTest::keyClick(QApplication::focusWidget(), Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier);
        // The new folder's name is not fixed by the test; it is found by listing, which works
        // because the right folder has no subfolders of its own.
        const QStringList created = QDir(right).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        QCOMPARE(created.size(), 1);
        QVERIFY(!before.contains(created.first()));
        QVERIFY(QDir(right + u'/' + created.first()).removeRecursively());
        // Only the active panel's folder got one.
        QCOMPARE(QDir(left).entryList(QDir::Dirs | QDir::NoDotAndDotDot), QStringList{u"sub"_qs});
    }

    void commandsGoToTheActivePanel()
    {
        launch();
        // Ctrl+Up in panel B, after Tab made it active: only panel B moves up.
        QTest::keyClick(window()->panelA->tableView(), Qt::Key_Tab);
        QTRY_COMPARE(window()->activePanel(), window()->panelB);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up, Qt::ControlModifier);
        QVERIFY(paneltest::listed(*window()->panelB));
        // The right folder's parent is the temporary directory itself. Panel A's unchanged folder
        // shows that the command did not reach both panels.
        QCOMPARE(window()->panelB->currentURL().toLocalFile(), fixture.path());
        QCOMPARE(window()->panelA->currentURL().toLocalFile(), left);
        QCOMPARE(window()->panelB->selectedItems().size(), 1);
        QCOMPARE(window()->panelB->selectedItems().first()->name, u"right"_qs);
    }

    void showHiddenFilesCheckMarkFollowsThePreference()
    {
        launch();
        QAction* item = menuItem(window(), u"toggleHiddenFiles"_qs);
        QVERIFY(item);
        QVERIFY(item->isCheckable());
        // Besides reporting whether the item is enabled, this call brings its check mark in line
        // with the stored preference.
        QVERIFY(window()->validateMenuItem(item));
        QVERIFY(!item->isChecked());
        QVERIFY(!listedNames(window()->panelA).contains(u".hidden"_qs));

        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Period, Qt::ControlModifier | Qt::ShiftModifier);
        QVERIFY(Preferences::showHidden());
        QVERIFY(item->isChecked());
        QVERIFY(window()->panelA->showHidden());
        QVERIFY(window()->panelB->showHidden());
        QVERIFY(paneltest::listed(*window()->panelA));
        QVERIFY(listedNames(window()->panelA).contains(u".hidden"_qs));

        // Changed elsewhere (the Settings window): the menu shows the stored value.
        Preferences::setShowHidden(false);
        // Called for that effect alone, so the result is not used.
        window()->validateMenuItem(item);
        QVERIFY(!item->isChecked());
    }

    // The folders are restored whatever the hidden files setting, and stay stored.
    void relaunchRestoresBothFoldersWithHiddenFilesShown_data()
    {
        QTest::addColumn<bool>("showHidden");
        QTest::newRow("hidden files shown") << true;
        QTest::newRow("hidden files not shown") << false;
    }

    void relaunchRestoresBothFoldersWithHiddenFilesShown()
    {
        QFETCH(bool, showHidden);
        Preferences::setShowHidden(showHidden);
        launch();
        // The checks at the top of the second round judge the restart made at the end of the
        // first, so the paths must have survived a full close and start.
        for (int run = 0; run < 2; ++run) {
            QCOMPARE(window()->panelA->posixPath(), left);
            QCOMPARE(window()->panelB->posixPath(), right);
            QCOMPARE(listedNames(window()->panelA).contains(u".hidden"_qs), showHidden);
            QCOMPARE(Preferences::panelPath(u"panelA"_qs), std::optional<QString>(left));
            QCOMPARE(Preferences::panelPath(u"panelB"_qs), std::optional<QString>(right));
            // Quit and start again, as "Restart Now" does.
            window()->close();
            // Destroys the old application object before the new one is made. Assigning directly
            // would construct the new one while the old one was still alive.
            app.reset();
            app = std::make_unique<AppDelegate>();
            app->applicationDidFinishLaunching();
            QVERIFY(QTest::qWaitForWindowActive(window()));
            // The restored folders are listed in the background; names may be compared only when
            // both panels have finished.
            QTRY_VERIFY(!window()->panelA->isListing() && !window()->panelB->isListing());
        }
    }

    void settingsNotificationReloadsBothPanels()
    {
        launch();
        // The spies are attached after the launch, so the listings done at start-up are not
        // counted.
        QSignalSpy listedA(window()->panelA, &FilePanelView::listed);
        QSignalSpy listedB(window()->panelB, &FilePanelView::listed);
        touchFile(left + u"/late-a.txt"_qs);
        touchFile(right + u"/late-b.txt"_qs);
        // "showHidden" stays false; the panels list again anyway, once each.
        SettingsNotifier::post();
        QVERIFY(paneltest::listed(*window()->panelA) && paneltest::listed(*window()->panelB));
        QCOMPARE(listedA.count(), 1);
        QCOMPARE(listedB.count(), 1);
        QVERIFY(listedNames(window()->panelA).contains(u"late-a.txt"_qs));
        QVERIFY(listedNames(window()->panelB).contains(u"late-b.txt"_qs));
        QVERIFY(QFile::remove(left + u"/late-a.txt"_qs));
        QVERIFY(QFile::remove(right + u"/late-b.txt"_qs));

        // A changed flag: each panel lists once, with the hidden files.
        Preferences::setShowHidden(true);
        SettingsNotifier::post();
        QVERIFY(paneltest::listed(*window()->panelA) && paneltest::listed(*window()->panelB));
        // The counts run on from before, so 2 means one more listing. Reacting separately to the
        // changed flag and to the notification would give 3.
        QCOMPARE(listedA.count(), 2);
        QCOMPARE(listedB.count(), 2);
        QVERIFY(listedNames(window()->panelA).contains(u".hidden"_qs));
        QVERIFY(menuItem(window(), u"toggleHiddenFiles"_qs)->isChecked());
    }

    void modifiedFilesReloadTheOtherPanel()
    {
        launch();
        touchFile(right + u"/arrived.txt"_qs);
        // Panel A is named as the one that changed files, so it is panel B that has to list its
        // folder again.
        window()->filePanelDidModifyFiles(window()->panelA);
        QVERIFY(paneltest::listed(*window()->panelB));
        QVERIFY(listedNames(window()->panelB).contains(u"arrived.txt"_qs));
        QCOMPARE(window()->statusBar->rightLabel->text(), window()->panelB->statusText());
        QVERIFY(QFile::remove(right + u"/arrived.txt"_qs));
    }

    // The last rows of the window and of its dialogs are the window's colour, in a light and
    // a dark palette: no strip of another colour along the bottom. (The light bar with grips
    // that a window manager such as Openbox draws below a resizable window is its frame's.)
    void bottomRowsAreTheWindowsColour_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }

    void bottomRowsAreTheWindowsColour()
    {
        QFETCH(bool, dark);
        // The palette belongs to the whole application and the settings window is shared, so both
        // outlive this test. The guard puts them back even when a failed check returns early.
        const QPalette original = QApplication::palette();
        const auto restore = qScopeGuard([&] {
            SettingsWindowController::shared().hide();
            QApplication::setPalette(original);
        });
        if (dark) {
            QPalette palette;
            palette.setColor(QPalette::Window, QColor(0x2b, 0x2b, 0x2b));
            palette.setColor(QPalette::WindowText, Qt::white);
            palette.setColor(QPalette::Base, QColor(0x1e, 0x1e, 0x1e));
            palette.setColor(QPalette::AlternateBase, QColor(0x26, 0x26, 0x26));
            palette.setColor(QPalette::Text, Qt::white);
            palette.setColor(QPalette::Button, QColor(0x35, 0x35, 0x35));
            palette.setColor(QPalette::ButtonText, Qt::white);
            palette.setColor(QPalette::Light, QColor(0x50, 0x50, 0x50));
            palette.setColor(QPalette::Midlight, QColor(0x40, 0x40, 0x40));
            palette.setColor(QPalette::Mid, QColor(0x30, 0x30, 0x30));
            palette.setColor(QPalette::Dark, QColor(0x18, 0x18, 0x18));
            palette.setColor(QPalette::Shadow, Qt::black);
            QApplication::setPalette(palette);
        }
        launch();
        // The dialogs are local objects with the window as their parent. They are destroyed when
        // the function returns, before `cleanup()` deletes the window, so the parent never tries
        // to delete them.
        RemoteConnectDialog connect(window());
        SMBAddressDialog address(window(), {}, true, u"jana"_qs);
        for (QWidget* shown :
             QList<QWidget*>{window(), &connect, &address, &SettingsWindowController::shared()}) {
            shown->show();
            QVERIFY(QTest::qWaitForWindowExposed(shown));
            // grab() renders the widget itself and not the screen, which keeps the window
            // manager's frame out of the picture.
            const QImage image = shown->grab().toImage();
            const QRgb expected = shown->palette().color(QPalette::Window).rgb();
            // Checks every pixel of the last four rows. On a mismatch the message gives the
            // widget's class, the position and the colour as six hex digits without alpha, for
            // example #2b2b2b.
            for (int y = image.height() - 4; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    QVERIFY2(image.pixel(x, y) == expected,
                             qPrintable(u"%1 at %2,%3: #%4"_qs
                                            .arg(QString::fromLatin1(shown->metaObject()->className()))
                                            .arg(x)
                                            .arg(y)
                                            .arg(image.pixel(x, y) & 0xffffff, 6, 16, QLatin1Char('0'))));
        }
    }

    void closingTheWindowStoresItsFrame()
    {
        launch();
        // Lies above the minimum of 700 × 400, so that limit does not alter the size that is
        // stored.
        window()->resize(760, 500); // on the 800 × 600 screen
        window()->close();
        QVERIFY(!Preferences::mainWindowGeometry().isEmpty());
        app.reset();
        app = std::make_unique<AppDelegate>();
        app->applicationDidFinishLaunching();
        QVERIFY(QTest::qWaitForWindowExposed(window()));
        QCOMPARE(window()->size(), QSize(760, 500));
    }

    // Last: it runs the application's event loop to its end.
    void closingTheWindowEndsTheProgram()
    {
        launch();
        // Uses the delegate's own answer, so the test follows the rule the application declares
        // and not one of its own.
        QApplication::setQuitOnLastWindowClosed(
            AppDelegate::applicationShouldTerminateAfterLastWindowClosed());
        // A timer of zero fires once the event loop runs; closing the window before exec() would
        // have nothing to end.
        QTimer::singleShot(0, window(), &QWidget::close);
        // If closing the window does not end the loop, this ends it after ten seconds with code 1,
        // and the comparison below fails instead of the run hanging.
        QTimer::singleShot(10000, qApp, [] { QApplication::exit(1); });
        QCOMPARE(QApplication::exec(), 0);
    }
};

// The class has Q_OBJECT but is declared in a .cpp file, so the code moc generates for it has to
// be included here, after the class.
TANDRO_TEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
