// SPDX-License-Identifier: GPL-3.0-or-later
// tandro-test: bilingual
// Tabs in each panel of the real window: opened, closed, switched by every key, dragged into
// another order, restored at the next start, each keeping its own place and state, F5 and
// Tab going to the other side's shown tab, and hidden tabs listing only once shown.
#include "app/QuickLookController.h"
#include "app/StatusBarView.h"
#include "core/Localization.h"
#include "operations/Job.h"
#include "operations/UndoHistory.h"
#include "panel/PanelModel.h"
#include "panel/PanelTabs.h"
#include "platform/DirectoryWatcher.h"
#include "support/PanelTestSupport.h"
#include "support/TestMain.h"
#include "support/WindowFixture.h"

#include <QAbstractButton>
#include <QHeaderView>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QSignalSpy>
#include <QTabBar>

using namespace paneltest;
using windowtest::rawPreferences;

namespace {

// Returns the English text only when the test language is exactly "en"; with any other value the
// Czech one is used. The literals are UTF-16 so that letters such as č and ť are compared as they
// stand.
QString pick(const char16_t* cs, const char16_t* en)
{
    return QString::fromUtf16(testsupport::testLanguage() == u"en" ? en : cs);
}

/// The folder names of a side's tabs, in the bar's order.
QStringList folders(const PanelTabs* side)
{
    QStringList list;
    for (const FilePanelView* panel : side->panels())
        list.append(QFileInfo(localPath(*panel)).fileName());
    return list;
}

// Reads the texts from the tab bar, whereas folders() asks the panels themselves. Comparing both
// with the same list shows that the bar and the panels have stayed in the same order.
QStringList tabTitles(const PanelTabs* side)
{
    QStringList list;
    for (int i = 0; i < side->count(); ++i)
        list.append(side->tabBar()->tabText(i));
    return list;
}

// The keys under which the tabs store their state, in the order of side->panels(). Tests compare
// this list with Preferences::panelTabs, so a difference in order counts as well as a missing key.
QStringList keys(const PanelTabs* side)
{
    QStringList list;
    for (const FilePanelView* panel : side->panels())
        list.append(panel->key());
    return list;
}

/// The stored keys of one tab (its side's own list and current tab are not its).
QStringList storedKeysOf(const QString& key)
{
    // The dot after the key matters: without it "panelA" would also collect what belongs to
    // "panelA-2". A side's first tab can have the same key as the side itself, so "panelA.tabs"
    // and "panelA.currentTab" are left out; they stay when that tab is closed.
    QStringList found;
    for (const QString& name : rawPreferences().allKeys())
        if (name == u"Panel-"_qs + key ||
            (name.startsWith(key + u'.') && name != key + u".tabs"_qs && name != key + u".currentTab"_qs))
            found.append(name);
    return found;
}

// A title as the user reads it: without the mnemonic's marker.
QString readTitle(QString text)
{
    // A doubled marker stands for a real ampersand, so it is parked as \x01 while the single ones
    // are removed, then put back. "A && &B" becomes "A & B"; removing first would lose both kinds.
    text.replace(u"&&"_qs, u"\x01"_qs).remove(u'&').replace(u'\x01', u'&');
    return text;
}

} // namespace

// Drives the real window with key presses and mouse events and checks what the panels, the bar,
// the status bar and the preferences then say. Each test, and each row of a data-driven one,
// starts with forgotten preferences and calls launch() for a window of its own. The folders in
// fixture are made once and shared by all tests, so a test that puts files there removes them
// again, and one that changes its source folder works in a temporary directory.
class TestTabs : public QObject
{
    Q_OBJECT

    QTemporaryDir fixture;
    // Empty until launch() fills it and again after cleanup(). restoredAtStart() also resets it
    // halfway, to quit and start again within one test.
    std::unique_ptr<AppDelegate> app;

    // Goes through app on each call, so it may be used only after launch(). Panel and tab pointers
    // taken from it belong to that one start and have to be fetched again after another.
    MainWindowController* window() const { return app->windowController(); }
    QString folder(const QString& name) const { return fixture.filePath(name); }

    // An empty `left` means the folder "one"; the right side starts in "x" in either case. A test
    // passes its own folder when it is going to change the files in it.
    void launch(const QString& left = {})
    {
        windowtest::launch(app, left.isEmpty() ? folder(u"one"_qs) : left, folder(u"x"_qs));
    }

    /// Ctrl+T in the side's shown tab, then `path` listed in the new tab.
    [[nodiscard]] bool openTab(PanelTabs* side, const QString& path)
    {
        // The new tab has to land at the end and be shown: with one tab before, the count becomes
        // 2 and the current index 1. The && chain keeps the order, so the first listing is checked
        // before load() sends the tab elsewhere, and any failed step gives false.
        const int before = side->count();
        // Ctrl+T acts on the side that has the focus. After launch() that is side A, so a tab for
        // side B needs the focus moved there first.
        side->current()->tableView()->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(side->current()->tableView(), Qt::Key_T, Qt::ControlModifier);
        return side->count() == before + 1 && side->currentIndex() == before && listed(*side->current()) &&
               load(*side->current(), path);
    }

    /// Side A with tabs on one, two and three (the last one shown).
    [[nodiscard]] PanelTabs* threeTabs()
    {
        // Needs a launch() with the default left folder, which supplies the tab on "one". A null
        // result means that one of the tabs could not be opened, so callers check it before use.
        PanelTabs* side = window()->tabsA;
        if (!openTab(side, folder(u"two"_qs)) || !openTab(side, folder(u"three"_qs)))
            return nullptr;
        return side;
    }

    /// Presses `key` in the focused widget, as the user types it.
    static void type(int key, Qt::KeyboardModifiers modifiers = {})
    {
        // The receiver is looked up at the moment of the press. A key typed after a switch
        // therefore goes wherever that switch left the focus, and a test fails if the focus stayed
        // behind.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key), modifiers);
    }

private Q_SLOTS:
    // QtTest runs this once, before the first test; if a check here fails, none of the tests run.
    // The names made here are the ones launch() and openTab() refer to later.
    void initTestCase()
    {
        QVERIFY(fixture.isValid());
        for (const char* name : {"one", "two", "three", "x", "y"})
            QVERIFY(QDir().mkpath(folder(QString::fromLatin1(name))));
        QVERIFY(QDir().mkpath(folder(u"one/sub"_qs)));
        touch(folder(u"one/a.txt"_qs), 10);
        touch(folder(u"one/b.txt"_qs), 2000);
        touch(folder(u"two/c.txt"_qs));
        touch(folder(u"three/d.txt"_qs));
    }

    // Runs before every test and every data row. The window is built later, by launch(), so a test
    // can still store preferences of its own in between, as storedTabsAreChecked() does.
    void init() { windowtest::forgetPreferences(); }

    // Runs after a failed check too, so a test that stops early does not leave its window to the
    // next one. The preview is closed first, while the window and the panel it serves still exist.
    void cleanup()
    {
        if (QuickLookController::shared().isShown())
            QuickLookController::shared().close();
        app.reset();
    }

    // ---- Opening and closing -------------------------------------------------------------------

    void newTabStartsWhereTheShownOneIs()
    {
        launch();
        PanelTabs* side = window()->tabsA;
        FilePanelView* first = window()->panelA;
        // With a single tab there is no bar; it is checked again below, once the second tab is
        // open.
        QVERIFY(side->tabBar()->isHidden());
        // Sorting, columns and selection are all changed before the new tab is opened, so that a
        // tab merely starting with the defaults would not pass.
        first->tableView()->horizontalHeader()->setSortIndicator(PanelModel::columnOf(ColumnID::size),
                                                                 Qt::DescendingOrder);
        first->toggleColumn(ColumnID::kind);
        // Read after the toggle rather than assumed, so the test does not depend on whether the
        // column is shown by default.
        const bool kindShown = !first->isColumnHidden(ColumnID::kind);
        select(*first, {u"b.txt"_qs});

        type(Qt::Key_T, Qt::ControlModifier);
        QCOMPARE(side->count(), 2);
        QCOMPARE(side->currentIndex(), 1);
        FilePanelView* tab = window()->panelA;
        QVERIFY(tab != first);
        // The side's first tab has the plain key "panelA"; the second one gets the number 2 after
        // it.
        QCOMPARE(tab->key(), u"panelA-2"_qs);
        QVERIFY(listed(*tab));
        QCOMPARE(localPath(*tab), folder(u"one"_qs));
        QCOMPARE(selectedNames(*tab), QStringList{u"b.txt"_qs});
        QCOMPARE(tab->isColumnHidden(ColumnID::kind), !kindShown);
        QCOMPARE(tab->tableView()->horizontalHeader()->sortIndicatorSection(),
                 PanelModel::columnOf(ColumnID::size));
        QCOMPARE(tab->tableView()->horizontalHeader()->sortIndicatorOrder(), Qt::DescendingOrder);
        // Shown, focused, active; the bar appears with the second tab.
        QVERIFY(tab->tableView()->hasFocus());
        QCOMPARE(window()->activePanel(), tab);
        QVERIFY(tab->isActive());
        QVERIFY(side->tabBar()->isVisible());
        QCOMPARE(tabTitles(side), (QStringList{u"one"_qs, u"one"_qs}));
        QVERIFY(first->isDormant());
        QVERIFY(!tab->isDormant());
        // The left label must already describe the new tab, not the one that was shown before it.
        QCOMPARE(window()->statusBar->leftLabel->text(), tab->statusText());

        // From now on each keeps its own.
        tab->setGrouping(Grouping::kind);
        // Grouping, column, selection and folder are all changed in the new tab only. The checks
        // that follow look at the first tab, which must still have the values it was given before
        // Ctrl+T.
        tab->toggleColumn(ColumnID::kind);
        select(*tab, {u"a.txt"_qs});
        QVERIFY(load(*tab, folder(u"two"_qs)));
        QCOMPARE(first->grouping(), Grouping::none);
        QCOMPARE(first->isColumnHidden(ColumnID::kind), !kindShown);
        QCOMPARE(selectedNames(*first), QStringList{u"b.txt"_qs});
        // A tab opened from a grouped one is grouped as well.
        type(Qt::Key_T, Qt::ControlModifier);
        QCOMPARE(window()->panelA->grouping(), Grouping::kind);
        QCOMPARE(localPath(*first), folder(u"one"_qs));
        // The third tab was opened from the second, which had moved to "two", so that name appears
        // twice while the first tab keeps "one".
        QTRY_COMPARE(tabTitles(side), (QStringList{u"one"_qs, u"two"_qs, u"two"_qs}));
    }

    // "shown" and "closed" are positions in one, two, three before the closing; "left" lists the
    // folders that remain, and "nowShown" is the one shown afterwards. In the last row tab 1 is
    // shown and tab 0 closed: "two" stays shown although its position drops from 1 to 0.
    void closingATab_data()
    {
        QTest::addColumn<int>("shown");
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("closed");
        QTest::addColumn<QStringList>("left");
        QTest::addColumn<QString>("nowShown");
        const QString one = u"one"_qs, two = u"two"_qs, three = u"three"_qs;
        QTest::newRow("Ctrl+W on the middle tab: the next one shows")
            << 1 << u"Ctrl+W"_qs << 1 << QStringList{one, three} << three;
        QTest::newRow("Ctrl+W on the last tab: the one before shows")
            << 2 << u"Ctrl+W"_qs << 2 << QStringList{one, two} << two;
        QTest::newRow("middle click on a hidden tab")
            << 0 << u"middle"_qs << 2 << QStringList{one, two} << one;
        QTest::newRow("middle click on the shown tab")
            << 0 << u"middle"_qs << 0 << QStringList{two, three} << two;
        QTest::newRow("the tab's close button") << 1 << u"button"_qs << 0 << QStringList{two, three} << two;
    }

    void closingATab()
    {
        QFETCH(int, shown);
        QFETCH(QString, how);
        QFETCH(int, closed);
        QFETCH(QStringList, left);
        QFETCH(QString, nowShown);
        launch();
        PanelTabs* side = threeTabs();
        QVERIFY(side);
        side->panel(0)->setGrouping(Grouping::kind); // something of its own stored
        side->setCurrentIndex(shown);
        side->current()->tableView()->setFocus(Qt::OtherFocusReason);
        // Taken before the closing, because afterwards the same position belongs to another tab or
        // to none.
        const QString key = side->panel(closed)->key();
        // Something must be stored beforehand, otherwise finding nothing after the closing would
        // prove nothing.
        QVERIFY(!storedKeysOf(key).isEmpty());

        QTabBar* bar = side->tabBar();
        if (how == u"Ctrl+W") {
            type(Qt::Key_W, Qt::ControlModifier);
        } else if (how == u"middle") {
            // The click goes to the middle of the tab to be closed, which need not be the shown
            // one; in one row tab 2 is closed while tab 0 stays shown.
            QTest::mouseClick(bar, Qt::MiddleButton, {}, bar->tabRect(closed).center());
        } else {
            // The style decides on which side of a tab its close button sits, so the right is
            // tried first and then the left.
            QWidget* button = bar->tabButton(closed, QTabBar::RightSide);
            if (!button)
                button = bar->tabButton(closed, QTabBar::LeftSide);
            QVERIFY(qobject_cast<QAbstractButton*>(button));
            qobject_cast<QAbstractButton*>(button)->click();
        }

        QCOMPARE(folders(side), left);
        QCOMPARE(tabTitles(side), left);
        QCOMPARE(QFileInfo(localPath(*window()->panelA)).fileName(), nowShown);
        QCOMPARE(window()->panelA, side->current());
        QVERIFY(!window()->panelA->isDormant());
        // Waited for rather than compared at once, since focus and activation may arrive through
        // the event loop.
        QTRY_COMPARE(window()->activePanel(), window()->panelA);
        QCOMPARE(window()->statusBar->leftPathLabel->text(), folder(nowShown));
        QVERIFY(window()->isVisible());
        // The closed tab leaves nothing behind in the preferences.
        QCOMPARE(storedKeysOf(key), QStringList());
        // The stored list and position must match what is on screen now, because the next start is
        // built from them.
        QCOMPARE(Preferences::panelTabs(u"panelA"_qs), keys(side));
        QCOMPARE(Preferences::panelCurrentTab(u"panelA"_qs), side->currentIndex());

        // Down to one tab the bar goes; Ctrl+W then no longer closes a tab.
        type(Qt::Key_W, Qt::ControlModifier);
        QCOMPARE(side->count(), 1);
        QVERIFY(bar->isHidden());
        QVERIFY(window()->isVisible());
    }

    // Closes a tab while a move started from it is still paused. The tab leaves the bar at once,
    // but its panel lives on in the side until the job ends; only then are the panel and its
    // stored keys removed. The files are in a temporary directory because the move changes the
    // source folder.
    void closedTabWaitsForItsJob()
    {
        QTemporaryDir work;
        QVERIFY(QDir().mkpath(work.filePath(u"src"_qs)));
        QVERIFY(QDir().mkpath(work.filePath(u"dst"_qs)));
        touch(work.filePath(u"src/moved.txt"_qs));
        // The history is shared by the whole process, so it is emptied here; the entry found at
        // the end can then only come from this move.
        UndoHistory::shared().clear();
        windowtest::launch(app, folder(u"one"_qs), work.filePath(u"dst"_qs));
        PanelTabs* side = window()->tabsA;
        QVERIFY(openTab(side, work.filePath(u"src"_qs)));
        // A QPointer turns null when the panel is destroyed. That lets the test check first that
        // the panel outlives its tab, and later that it is really gone.
        QPointer<FilePanelView> tab = window()->panelA;
        // Copied now, because the stored keys are looked up again after the panel no longer
        // exists.
        const QString key = tab->key();
        select(*tab, {u"moved.txt"_qs});
        // Shift+F6: the move waits, paused, in the Jobs window and in the tab's strip.
        type(Qt::Key_F6, Qt::ShiftModifier);
        QTRY_COMPARE(JobQueue::shared().activeCount(), 1);
        Job* job = JobQueue::shared().jobs().first();
        QCOMPARE(tab->jobStripView()->jobCount(), 1);

        type(Qt::Key_W, Qt::ControlModifier);
        QCOMPARE(side->count(), 1);
        QVERIFY(tab);
        QVERIFY(window()->panelA != tab);
        // count() has dropped to 1, yet the side still owns up to the waiting panel through
        // holds().
        QVERIFY(side->holds(tab));
        // A new tab does not take the key of the one still waiting.
        type(Qt::Key_T, Qt::ControlModifier);
        QVERIFY(window()->panelA->key() != key);

        // Up to here nothing has been moved. Once resumed, the job finishes and the panel goes
        // with it, so `tab` and `job` are not used after this apart from the null check.
        job->resume();
        QTRY_VERIFY(!tab);
        QVERIFY(QFile::exists(work.filePath(u"dst/moved.txt"_qs)));
        QTRY_VERIFY(itemNames(*window()->panelB).contains(u"moved.txt"_qs));
        // Its end still reached the window: the move can be undone.
        QCOMPARE(UndoHistory::shared().undoKind(), std::optional(UndoHistory::Kind::move));
        QTRY_COMPARE(storedKeysOf(key), QStringList());
        QCOMPARE(Preferences::panelTabs(u"panelA"_qs), keys(side));
    }

    // ---- Switching -----------------------------------------------------------------------------

    void switchingByEveryKey_data()
    {
        // With three tabs the positions run from 0 to 2: one step on from 2 gives 0, and one step
        // back from 0 gives 2. Alt with a digit n goes to position n - 1, so Alt+4 has no target
        // and the shown tab stays.
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<int>("to");
        const int ctrl = Qt::ControlModifier, shift = Qt::ShiftModifier, alt = Qt::AltModifier;
        QTest::newRow("Ctrl+Tab") << 0 << int(Qt::Key_Tab) << ctrl << 1;
        QTest::newRow("Ctrl+Tab round the end") << 2 << int(Qt::Key_Tab) << ctrl << 0;
        // Qt reports Tab pressed together with Shift as Key_Backtab, so that is the key sent here,
        // with Shift still among the modifiers.
        QTest::newRow("Ctrl+Shift+Tab") << 2 << int(Qt::Key_Backtab) << (ctrl | shift) << 1;
        QTest::newRow("Ctrl+Shift+Tab round the start") << 0 << int(Qt::Key_Backtab) << (ctrl | shift) << 2;
        QTest::newRow("Ctrl+PgDown") << 1 << int(Qt::Key_PageDown) << ctrl << 2;
        QTest::newRow("Ctrl+PgDown round the end") << 2 << int(Qt::Key_PageDown) << ctrl << 0;
        QTest::newRow("Ctrl+PgUp") << 1 << int(Qt::Key_PageUp) << ctrl << 0;
        QTest::newRow("Alt+1") << 2 << int(Qt::Key_1) << alt << 0;
        QTest::newRow("Alt+2") << 0 << int(Qt::Key_2) << alt << 1;
        QTest::newRow("Alt+3") << 0 << int(Qt::Key_3) << alt << 2;
        QTest::newRow("Alt+4 without a fourth tab") << 1 << int(Qt::Key_4) << alt << 1;
    }

    void switchingByEveryKey()
    {
        QFETCH(int, from);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(int, to);
        launch();
        PanelTabs* side = threeTabs();
        QVERIFY(side);
        side->setCurrentIndex(from);
        side->current()->tableView()->setFocus(Qt::OtherFocusReason);
        // type() sends the key to whatever has the focus, so the press has to wait until the table
        // really has it.
        QTRY_VERIFY(side->current()->tableView()->hasFocus());

        type(key, Qt::KeyboardModifiers(modifiers));
        QCOMPARE(side->currentIndex(), to);
        FilePanelView* shown = side->panel(to);
        // The window's panel A is that tab now: status bar, focus, activity, the other panel.
        QCOMPARE(window()->panelA, shown);
        QCOMPARE(window()->orderedPanels().first(), shown);
        QTRY_VERIFY(shown->tableView()->hasFocus());
        QCOMPARE(window()->activePanel(), shown);
        QVERIFY(shown->isActive());
        QCOMPARE(window()->statusBar->leftPathLabel->text(), localPath(*shown));
        QCOMPARE(window()->statusBar->leftLabel->text(), shown->statusText());
        QCOMPARE(window()->otherPanel(shown), window()->panelB);
        // Exactly one tab of the side may be awake; a switch has to put the old one to sleep as
        // well as wake the new one.
        for (FilePanelView* each : side->panels())
            QCOMPARE(each->isDormant(), each != shown);
        QCOMPARE(Preferences::panelCurrentTab(u"panelA"_qs), to);
    }

    // Side B has tabs on "x" and "y" with "y" shown, and side A is active. One click on B's first
    // tab must both switch B to "x" and make B the active side, with the focus in its table.
    void clickOnATabOfTheOtherSide()
    {
        launch();
        PanelTabs* b = window()->tabsB;
        QVERIFY(openTab(b, folder(u"y"_qs)));
        window()->panelA->tableView()->setFocus(Qt::OtherFocusReason);
        QTRY_COMPARE(window()->activePanel(), window()->panelA);

        QTest::mouseClick(b->tabBar(), Qt::LeftButton, {}, b->tabBar()->tabRect(0).center());
        QCOMPARE(b->currentIndex(), 0);
        QCOMPARE(window()->panelB, b->panel(0));
        QTRY_VERIFY(window()->panelB->tableView()->hasFocus());
        QCOMPARE(window()->activePanel(), window()->panelB);
        QCOMPARE(window()->statusBar->rightPathLabel->text(), folder(u"x"_qs));
    }

    void reorderingByDrag()
    {
        launch();
        PanelTabs* side = threeTabs();
        QVERIFY(side);
        QTabBar* bar = side->tabBar();
        QCOMPARE(tabTitles(side), (QStringList{u"one"_qs, u"two"_qs, u"three"_qs}));
        // The order of keys before the drag, by which the stored order is checked afterwards.
        const QStringList before = keys(side);

        // The first tab dragged onto the last.
        const QPoint from = bar->tabRect(0).center();
        const QPoint to = bar->tabRect(2).center();
        QTest::mousePress(bar, Qt::LeftButton, {}, from);
        // The pointer travels in ten steps, since a tab bar starts a drag only after some distance
        // and swaps tabs as the pointer passes them. Multiplying before dividing makes step 10
        // land exactly on `to`: for a distance of 200 the steps are 20, 40 and so on up to 200.
        for (int step = 1; step <= 10; ++step)
            QTest::mouseMove(bar, from + (to - from) * step / 10);
        QTest::mouseRelease(bar, Qt::LeftButton, {}, to);

        QTRY_COMPARE(folders(side), (QStringList{u"two"_qs, u"three"_qs, u"one"_qs}));
        QCOMPARE(tabTitles(side), (QStringList{u"two"_qs, u"three"_qs, u"one"_qs}));
        // The tab taken hold of is shown, and the order is what starts next time.
        QCOMPARE(QFileInfo(localPath(*window()->panelA)).fileName(), u"one"_qs);
        QCOMPARE(side->currentIndex(), 2);
        // The keys move with their panels instead of being handed out anew: the old first key is
        // now the last.
        QCOMPARE(Preferences::panelTabs(u"panelA"_qs), (QStringList{before[1], before[2], before[0]}));
        QCOMPARE(Preferences::panelCurrentTab(u"panelA"_qs), 2);
        // Alt+1 follows the new order.
        type(Qt::Key_1, Qt::AltModifier);
        QCOMPARE(QFileInfo(localPath(*window()->panelA)).fileName(), u"two"_qs);
    }

    void titlesOfTabs_data()
    {
        QTest::addColumn<QString>("place"); // empty: the computer view
        QTest::addColumn<QString>("title");
        QTest::newRow("a folder by its name") << folder(u"two"_qs) << u"two"_qs;
        // The root has no file name of its own, so a title made from the name alone would be
        // empty.
        QTest::newRow("the root by its path") << u"/"_qs << u"/"_qs;
        QTest::newRow("the computer view") << QString() << pick(u"Počítač", u"Computer");
    }

    void titlesOfTabs()
    {
        QFETCH(QString, place);
        QFETCH(QString, title);
        launch();
        PanelTabs* side = window()->tabsA;
        type(Qt::Key_T, Qt::ControlModifier);
        FilePanelView* tab = window()->panelA;
        QVERIFY(listed(*tab));
        // The empty place is never loaded as a path; it selects the computer view instead.
        QVERIFY(place.isEmpty() ? showComputer(*tab) : load(*tab, place));
        QCOMPARE(side->tabBar()->tabText(1), title);
        QCOMPARE(side->tabBar()->tabToolTip(1), tab->posixPath());
        // The first tab has not moved, so the new title must have gone to position 1 only.
        QCOMPARE(side->tabBar()->tabText(0), u"one"_qs);
    }

    void tabsMenuListsTheFocusedSidesTabs()
    {
        launch();
        QVERIFY(threeTabs());
        QMenu* menu = window()->menuBar()->findChild<QMenu*>(u"tabs"_qs);
        QVERIFY(menu);
        // The signal is sent by hand, which lets the menu prepare its items without being opened
        // on screen.
        Q_EMIT menu->aboutToShow();
        QStringList lines;
        for (const QAction* item : menu->actions()) {
            // Each item becomes one line of the form name|title|keys, with a tick if it is
            // checked, and a separator becomes "-". One comparison then covers order, texts,
            // shortcuts and the shown tab together.
            if (item->isSeparator()) {
                lines.append(u"-"_qs);
                continue;
            }
            if (!item->isVisible())
                continue;
            const QString text = item->text();
            // In a Qt menu the text after a tab character appears in the shortcut column. Items
            // with two keys, such as "Ctrl+Tab, Ctrl+PgDown", spell them out there; for the others
            // the keys come from the action's own shortcut.
            const qsizetype tab = text.indexOf(u'\t');
            const QString keys =
                tab >= 0 ? text.mid(tab + 1) : item->shortcut().toString(QKeySequence::PortableText);
            lines.append(item->objectName() + u'|' + readTitle(tab >= 0 ? text.left(tab) : text) + u'|' +
                         keys + (item->isChecked() ? u" ✓"_qs : QString()));
        }
        QCOMPARE(lines, (QStringList{
                            pick(u"newTab|Nová karta|Ctrl+T", u"newTab|New Tab|Ctrl+T"),
                            pick(u"closeTab|Zavřít kartu|Ctrl+W", u"closeTab|Close Tab|Ctrl+W"),
                            u"-"_qs,
                            pick(u"nextTab|Další karta|Ctrl+Tab, Ctrl+PgDown",
                                 u"nextTab|Next Tab|Ctrl+Tab, Ctrl+PgDown"),
                            pick(u"previousTab|Předchozí karta|Ctrl+Shift+Tab, Ctrl+PgUp",
                                 u"previousTab|Previous Tab|Ctrl+Shift+Tab, Ctrl+PgUp"),
                            u"-"_qs,
                            u"selectTab1|one|Alt+1"_qs,
                            u"selectTab2|two|Alt+2"_qs,
                            u"selectTab3|three|Alt+3 ✓"_qs,
                        }));
        QCOMPARE(readTitle(menu->title()), pick(u"Karty", u"Tabs"));
        // Closed, every item is there again, so Alt+9 works once there are nine tabs.
        Q_EMIT menu->aboutToHide();
        // Qt does not trigger the shortcut of an invisible action, which is why items hidden for
        // the open menu have to be visible again afterwards.
        for (const QAction* item : menu->actions())
            QVERIFY(item->isVisible());
    }

    // ---- Each tab its own ------------------------------------------------------------------------

    void eachTabKeepsItsHistory()
    {
        // The first tab goes from "one" to "two"; the second starts at "two", goes to "three" and
        // comes back. Going back in each tab must then use that tab's own steps only.
        launch();
        PanelTabs* side = window()->tabsA;
        FilePanelView* first = window()->panelA;
        QVERIFY(load(*first, folder(u"two"_qs)));
        QVERIFY(first->placesVisited().canGo(PanelHistory::Step::back));
        // A new tab has no past of its own.
        type(Qt::Key_T, Qt::ControlModifier);
        FilePanelView* second = window()->panelA;
        QVERIFY(listed(*second));
        QCOMPARE(localPath(*second), folder(u"two"_qs));
        QVERIFY(!second->placesVisited().canGo(PanelHistory::Step::back));
        QVERIFY(load(*second, folder(u"three"_qs)));
        type(Qt::Key_Left, Qt::AltModifier);
        QVERIFY(listed(*second));
        QCOMPARE(localPath(*second), folder(u"two"_qs));
        // One step back has used up the second tab's past. Had it inherited the first tab's
        // history, "one" would still be reachable here.
        QVERIFY(!second->placesVisited().canGo(PanelHistory::Step::back));

        type(Qt::Key_1, Qt::AltModifier);
        QCOMPARE(window()->panelA, first);
        type(Qt::Key_Left, Qt::AltModifier);
        QVERIFY(listed(*first));
        QCOMPARE(localPath(*first), folder(u"one"_qs));
        // The second tab is where it was, its way forward kept.
        type(Qt::Key_2, Qt::AltModifier);
        QCOMPARE(localPath(*second), folder(u"two"_qs));
        // The way forward leads to "three"; going back in the first tab in the meantime must not
        // have cleared it.
        QVERIFY(second->placesVisited().canGo(PanelHistory::Step::forward));
        QCOMPARE(side->count(), 2);
    }

    void copyAndTabGoToTheOtherSidesShownTab()
    {
        QTemporaryDir work;
        QVERIFY(QDir().mkpath(work.filePath(u"src"_qs)));
        touch(work.filePath(u"src/a.txt"_qs));
        touch(work.filePath(u"src/b.txt"_qs));
        // Side A starts in a temporary folder, because F6 below takes a file out of it.
        launch(work.filePath(u"src"_qs));
        PanelTabs* b = window()->tabsB;
        QVERIFY(openTab(b, folder(u"y"_qs)));
        FilePanelView* x = b->panel(0);
        FilePanelView* y = b->panel(1);
        FilePanelView* a = window()->panelA;
        a->tableView()->setFocus(Qt::OtherFocusReason);
        QTRY_COMPARE(window()->activePanel(), a);

        select(*a, {u"a.txt"_qs});
        type(Qt::Key_F5);
        // The copy runs as a job, so its result is waited for. Side B shows "y" at this point, and
        // the hidden "x" must get nothing.
        QTRY_VERIFY(QFile::exists(folder(u"y/a.txt"_qs)));
        QVERIFY(!QFile::exists(folder(u"x/a.txt"_qs)));
        QTRY_VERIFY(itemNames(*y).contains(u"a.txt"_qs));
        // "y" belongs to the shared fixture, so the copy is removed before other tests list that
        // folder.
        QVERIFY(QFile::remove(folder(u"y/a.txt"_qs)));

        // Tab reaches that tab's table as well.
        type(Qt::Key_Tab);
        QTRY_VERIFY(y->tableView()->hasFocus());
        QCOMPARE(window()->activePanel(), y);

        // Another tab shown there: F6 moves into it.
        type(Qt::Key_1, Qt::AltModifier);
        QCOMPARE(window()->panelB, x);
        a->tableView()->setFocus(Qt::OtherFocusReason);
        QTRY_COMPARE(window()->activePanel(), a);
        // The table must list b.txt before it can be selected for the move.
        QTRY_VERIFY(itemNames(*a).contains(u"b.txt"_qs));
        select(*a, {u"b.txt"_qs});
        type(Qt::Key_F6);
        QTRY_VERIFY(QFile::exists(folder(u"x/b.txt"_qs)));
        QVERIFY(!QFile::exists(work.filePath(u"src/b.txt"_qs)));
        QVERIFY(!QFile::exists(folder(u"y/b.txt"_qs)));
        // The file is deleted only once no job is left, so that the move is not still busy with
        // it.
        QTRY_VERIFY(noJobs());
        QVERIFY(QFile::remove(folder(u"x/b.txt"_qs)));
    }

    // Each tab has its own selected file. The preview is opened from the first tab, and switching
    // to the second must change both the panel it serves and the file it shows.
    void previewFollowsTheShownTab()
    {
        launch();
        PanelTabs* side = window()->tabsA;
        FilePanelView* first = window()->panelA;
        select(*first, {u"a.txt"_qs});
        QVERIFY(openTab(side, folder(u"two"_qs)));
        FilePanelView* second = window()->panelA;
        select(*second, {u"c.txt"_qs});
        type(Qt::Key_1, Qt::AltModifier);
        type(Qt::Key_Space);
        QTRY_VERIFY(QuickLookController::shared().isShown());
        QCOMPARE(QuickLookController::shared().servedPanel(), first);
        QCOMPARE(QuickLookController::shared().urls(),
                 QList<QUrl>{QUrl::fromLocalFile(folder(u"one/a.txt"_qs))});

        // The preview is a window of its own, so the main window is made active again before the
        // keys are sent to it.
        window()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window()));
        first->tableView()->setFocus(Qt::OtherFocusReason);
        type(Qt::Key_Tab, Qt::ControlModifier);
        QCOMPARE(window()->panelA, second);
        QTRY_COMPARE(QuickLookController::shared().servedPanel(), second);
        QCOMPARE(QuickLookController::shared().urls(),
                 QList<QUrl>{QUrl::fromLocalFile(folder(u"two/c.txt"_qs))});
    }

    // ---- Hidden tabs ---------------------------------------------------------------------------

    void hiddenTabListsOnlyOnceShown_data()
    {
        QTest::addColumn<QString>("change");
        // How many listings the hidden tab may start from the moment it is hidden until it has
        // been shown again. Two new files still count as one, since changes are only noted while
        // the tab is hidden.
        QTest::addColumn<int>("listings");
        QTest::newRow("nothing changed: shown as it was") << u"none"_qs << 0;
        QTest::newRow("two files made meanwhile: one listing") << u"files"_qs << 1;
        QTest::newRow("hidden files shown meanwhile: one listing") << u"hidden"_qs << 1;
    }

    void hiddenTabListsOnlyOnceShown()
    {
        QFETCH(QString, change);
        QFETCH(int, listings);
        QTemporaryDir watched;
        touch(watched.filePath(u"kept.txt"_qs));
        touch(watched.filePath(u".dot"_qs));
        launch(watched.path());
        PanelTabs* side = window()->tabsA;
        FilePanelView* hidden = window()->panelA;
        QVERIFY(openTab(side, folder(u"two"_qs)));
        QVERIFY(hidden->isDormant());
        // Created after the tab has gone to sleep, so its first listing is not counted. The name
        // hides the helper of the same name, which is why that is called as paneltest::listed
        // further down.
        QSignalSpy listed(hidden, &FilePanelView::listed);
        QSignalSpy noticed(hidden->watcher(), &DirectoryWatcher::changed);
        QStringList expected{u"kept.txt"_qs};

        if (change == u"files") {
            touch(watched.filePath(u"new1.txt"_qs));
            touch(watched.filePath(u"new2.txt"_qs));
            // Without this wait the stale mark might be checked before the watcher has reported
            // the new files.
            QVERIFY(noticed.wait());
            expected = QStringList{u"kept.txt"_qs, u"new1.txt"_qs, u"new2.txt"_qs};
        } else if (change == u"hidden") {
            // Pressed in the visible tab; the setting is common to all panels, so the hidden tab
            // goes out of date as well.
            type(Qt::Key_H, Qt::ControlModifier);
            QVERIFY(Preferences::showHidden());
            expected = QStringList{u".dot"_qs, u"kept.txt"_qs};
        }
        // Not shown, it only notes that it is out of date.
        QCOMPARE(hidden->isStale(), listings > 0);
        QVERIFY(!hidden->isListing());
        QCOMPARE(listed.count(), 0);
        // The old items stay in place while the tab is hidden, new files or not.
        QCOMPARE(itemNames(*hidden), QStringList{u"kept.txt"_qs});

        type(Qt::Key_PageUp, Qt::ControlModifier);
        QCOMPARE(window()->panelA, hidden);
        // Checked straight after the key press: the listing starts with the switch itself, and
        // only when something had changed.
        QCOMPARE(hidden->isListing(), listings > 0);
        QVERIFY(paneltest::listed(*hidden));
        QCOMPARE(listed.count(), listings);
        QVERIFY(!hidden->isStale());
        QStringList names = itemNames(*hidden);
        // Sorted because only the set of names matters here, not the order in which the panel
        // holds them.
        names.sort();
        QCOMPARE(names, expected);
        // Ctrl+H is a toggle, so a second press turns the hidden files off again.
        if (change == u"hidden")
            type(Qt::Key_H, Qt::ControlModifier);
    }

    // ---- The next start --------------------------------------------------------------------------

    void restoredAtStart()
    {
        // The two sides are left in different states: A has three tabs with the second shown and
        // only "three" grouped, B has two tabs with the first shown. A mix-up between sides or
        // tabs at the next start would show.
        launch();
        PanelTabs* a = threeTabs();
        QVERIFY(a);
        a->current()->setGrouping(Grouping::kind); // "three"
        type(Qt::Key_2, Qt::AltModifier);
        PanelTabs* b = window()->tabsB;
        QVERIFY(openTab(b, folder(u"y"_qs)));
        // The focus is in side B after openTab(), so this Alt+1 switches B and leaves A on its
        // second tab.
        type(Qt::Key_1, Qt::AltModifier);
        QCOMPARE(window()->panelB, b->panel(0));
        const QStringList keysA = keys(a);

        // Quit and start again.
        app.reset();
        launch();
        // The window is a new one after the restart, so both sides have to be fetched again.
        a = window()->tabsA;
        b = window()->tabsB;
        QCOMPARE(keys(a), keysA);
        // Waited for, since the panels may still be on their way to their folders right after the
        // start.
        QTRY_COMPARE(folders(a), (QStringList{u"one"_qs, u"two"_qs, u"three"_qs}));
        QTRY_COMPARE(tabTitles(a), (QStringList{u"one"_qs, u"two"_qs, u"three"_qs}));
        QCOMPARE(a->currentIndex(), 1);
        QCOMPARE(window()->panelA, a->panel(1));
        QVERIFY(a->tabBar()->isVisible());
        // Grouping belongs to the single tab: it comes back on "three" and must not spread to the
        // shown one.
        QCOMPARE(a->panel(2)->grouping(), Grouping::kind);
        QCOMPARE(a->panel(1)->grouping(), Grouping::none);
        for (FilePanelView* each : a->panels())
            QCOMPARE(each->isDormant(), each != a->panel(1));
        QTRY_COMPARE(folders(b), (QStringList{u"x"_qs, u"y"_qs}));
        QCOMPARE(b->currentIndex(), 0);
        QCOMPARE(window()->panelB, b->panel(0));
        QCOMPARE(window()->statusBar->leftPathLabel->text(), folder(u"two"_qs));
        QCOMPARE(window()->statusBar->rightPathLabel->text(), folder(u"x"_qs));
    }

    void storedTabsAreChecked()
    {
        // A hand-edited or older file: unknown and repeated keys go, a current tab beyond the
        // end gives the first.
        Preferences::setPanelTabs(u"panelA"_qs, {u"panelA-2"_qs, u"bogus"_qs, u"panelA-2"_qs, u"panelB"_qs,
                                                 u"panelA-x"_qs, u"panelA"_qs});
        // Stored before launch(), because the tabs are built from the preferences at the start.
        Preferences::setPanelPath(u"panelA-2"_qs, folder(u"two"_qs));
        // Only two keys of the list survive, so the valid positions are 0 and 1, and 7 falls back
        // to 0.
        Preferences::setPanelCurrentTab(u"panelA"_qs, 7);
        launch();
        PanelTabs* a = window()->tabsA;
        // Going through the stored list: "bogus" is no key of this side, the second "panelA-2" is
        // a repeat, "panelB" belongs to the other side and "panelA-x" has no number. The two that
        // remain keep their stored order, so the plain "panelA" comes second.
        QCOMPARE(keys(a), (QStringList{u"panelA-2"_qs, u"panelA"_qs}));
        QCOMPARE(a->currentIndex(), 0);
        QTRY_COMPARE(folders(a), (QStringList{u"two"_qs, u"one"_qs}));
        // Finding "panelB" in side A's list must not give side B another tab.
        QCOMPARE(window()->tabsB->count(), 1);
    }
};

// The class has Q_OBJECT and is declared in a .cpp file, so the code that moc generates for it is
// included below, after the class is complete.
TANDRO_TEST_MAIN(TestTabs)
#include "tst_tabs.moc"
