// SPDX-License-Identifier: GPL-3.0-or-later
// The panel's keys, buttons, right-click selection, double-click and painted cells.
#include "core/FinderTag.h"
#include "core/Localization.h"
#include "core/Preferences.h"
#include "panel/PanelColumns.h"
#include "panel/PanelHeaderBar.h"
#include "panel/PanelModel.h"
#include "support/PanelTestSupport.h"
#include "support/ScriptedPrompt.h"
#include "support/TestMain.h"
#include "widgets/ThemeIcon.h"

#include <QAbstractButton>
#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMenu>
#include <QToolButton>

#include <fcntl.h>
#include <sys/stat.h>

using namespace paneltest;

// Drives FilePanelView widgets with key presses, mouse clicks, context-menu events and commands,
// then checks the path shown, the selection, the expanded groups, the button states, the alerts
// and the painted pixels. The tests share one folder tree built once in initTestCase, and settings
// stored under the ids panelA and panelB, so a test that alters grouping or columns has to put
// them back. Each test builds its own panels and waits with listed() or load() before it looks at
// rows, because a folder is listed asynchronously. A ScriptedPrompt collects alerts and a
// RecordingDelegate stands in for the main window.
class TestPanelControls : public QObject
{
    Q_OBJECT

    QTemporaryDir tmp;

private Q_SLOTS:
    // Qt Test runs this once before the first test. The tree is shared from then on: docs holds
    // the folder inner and three files, and the tests count on exactly these rows, so none of them
    // may add or remove anything there.
    void initTestCase()
    {
        QVERIFY(QDir().mkpath(tmp.filePath(u"docs/inner"_qs)));
        touch(tmp.filePath(u"docs/a.txt"_qs));
        touch(tmp.filePath(u"docs/b.txt"_qs));
        touch(tmp.filePath(u"docs/c.txt"_qs));
        // The tagged file for tagsArePaintedAsColouredDots, which looks for this name in the tool
        // tip and for the dot in the pixels. The negation means that write() returns something
        // true on failure.
        QVERIFY(!FinderTag::write({{u"Urgent"_qs, 6}}, tmp.filePath(u"docs/a.txt"_qs)));
        Preferences::setPanelPath(u"panelA"_qs, tmp.filePath(u"docs"_qs));
        // The second panel starts one level higher, so a test that opens both without loading a
        // folder has two different places to transfer between.
        Preferences::setPanelPath(u"panelB"_qs, tmp.path());
        Preferences::setPanelGrouping(u"panelA"_qs, u"none"_qs);
        // No launcher on this system: the desktop's "open" finds nothing to start files with.
        QVERIFY(QDir().mkpath(tmp.filePath(u"empty-path"_qs)));
        // This changes the environment of the whole process and is not undone, so it holds for
        // every test in the class. The alert tests depend on it: with a working launcher on the
        // path, opening b.txt would start a program.
        qputenv("PATH", QFile::encodeName(tmp.filePath(u"empty-path"_qs)));
    }

    // Each step starts from the state the one before it left: Return enters inner, Backspace comes
    // back with inner selected, and Down then moves on from that row. Reordering the steps changes
    // the expected selections.
    void keysOpenGoUpAndSwitchPanels()
    {
        // Declared before the panel, so it is destroyed after the panel that is given its address.
        // The other tests that use a delegate keep the same order.
        RecordingDelegate delegate;
        FilePanelView panel(u"panelA"_qs);
        QVERIFY(listed(panel));
        panel.setDelegate(&delegate);
        panel.show();
        panel.activateWindow();
        // keyClick() delivers to the table in any case, but focus changes and the report of
        // becoming active need a window that is really active.
        QVERIFY(QTest::qWaitForWindowActive(&panel));
        PanelTableView* table = panel.tableView();
        table->setFocus();
        // Only a lower bound, because activating the window and setting the focus can both give
        // the table focus. The exact number of reports is not part of the rule.
        QVERIFY(delegate.becameActive >= 1);

        select(panel, {u"inner"_qs});
        QTest::keyClick(table, Qt::Key_Return);
        QVERIFY(listed(panel));
        QCOMPARE(localPath(panel), tmp.filePath(u"docs/inner"_qs));
        // A newly shown folder normally gets its first row selected, but inner is empty, so there
        // is no row to select.
        QVERIFY(panel.selectedItems().isEmpty());

        QTest::keyClick(table, Qt::Key_Backspace);
        QVERIFY(listed(panel));
        QCOMPARE(localPath(panel), tmp.filePath(u"docs"_qs));
        // Going up selects the folder just left, so the user keeps their place. The Down key below
        // relies on it as its starting row.
        QCOMPARE(selectedNames(panel), QStringList{u"inner"_qs});

        QTest::keyClick(table, Qt::Key_Tab);
        QCOMPARE(delegate.focusSwitches, 1);
        QCOMPARE(panel.window()->focusWidget(), table); // the main window moves it, not the panel

        // Arrow keys are the table's own.
        QTest::keyClick(table, Qt::Key_Down);
        // From inner the next row is a.txt, so the folder is listed ahead of the files: inner,
        // a.txt, b.txt, c.txt.
        QCOMPARE(selectedNames(panel), QStringList{u"a.txt"_qs});

        // The other keys of the table: tst_panel_keys.
    }

    // Each row pairs a selection with the files the alert must be about. In the second, inner
    // drops out of the three selected names, which leaves two: b.txt goes into the title, and
    // c.txt is the reason the alert needs a text as well.
    void openingFilesWithoutALauncherShowsOneAlert_data()
    {
        QTest::addColumn<QStringList>("selected");
        QTest::addColumn<QStringList>("named"); // the files the alert is about, first in full
        QTest::newRow("one file") << QStringList{u"b.txt"_qs} << QStringList{u"b.txt"_qs};
        // Folders among several are skipped, not entered.
        QTest::newRow("a folder and two files")
            << QStringList{u"inner"_qs, u"b.txt"_qs, u"c.txt"_qs} << QStringList{u"b.txt"_qs, u"c.txt"_qs};
    }
    void openingFilesWithoutALauncherShowsOneAlert()
    {
        QFETCH(QStringList, selected);
        QFETCH(QStringList, named);
        ScriptedPrompt prompt;
        FilePanelView panel(u"panelA"_qs);
        // The third argument names the rows to select once the folder is listed, so openSelected
        // has its selection as soon as load() succeeds.
        QVERIFY(load(panel, tmp.filePath(u"docs"_qs), QSet<QString>(selected.begin(), selected.end())));
        panel.perform(Command::openSelected);
        // One alert for the whole batch, not one per file. It is checked without waiting, so it
        // has to be raised before perform() returns.
        QCOMPARE(prompt.alerts.size(), 1);
        QCOMPARE(prompt.alerts.first().title,
                 L(u"„%@“ nelze otevřít: v systému není aplikace, která by ho otevřela.", named.first()));
        // One file is fully covered by the title, so the text stays empty. With two, the title
        // names only the first and the text must not be empty.
        QCOMPARE(prompt.alerts.first().text.isEmpty(), named.size() == 1);
        // Still docs: the selected folder inner was skipped. Entering it would have changed the
        // path.
        QCOMPARE(localPath(panel), tmp.filePath(u"docs"_qs));
    }

    // Grouping by kind starts with the groups collapsed, so row 0 is a header. Double-clicking it
    // expands the group and makes row 1 its first item, inner, which the second double-click
    // enters.
    void doubleClickEntersFoldersAndTogglesGroups()
    {
        FilePanelView panel(u"panelA"_qs);
        QVERIFY(listed(panel));
        QVERIFY(load(panel, tmp.filePath(u"docs"_qs)));
        panel.setGrouping(Grouping::kind);
        QVERIFY(panel.rows().first().isGroup());
        panel.doubleClicked(0);
        QCOMPARE(panel.expandedGroups().size(), 1);
        QCOMPARE(panel.fileItem(1)->name, u"inner"_qs);
        // fileItem() gives null instead of failing for a header row, for -1 and for the index one
        // past the last row, so callers can pass a row they have not checked.
        QVERIFY(!panel.fileItem(0));
        QVERIFY(!panel.fileItem(-1));
        QVERIFY(!panel.fileItem(panel.rows().size()));
        panel.doubleClicked(1);
        QVERIFY(listed(panel));
        QCOMPARE(localPath(panel), tmp.filePath(u"docs/inner"_qs));
        // Back to the grouping that initTestCase stored for panelA, since the other tests expect
        // plain file rows from row 0 on.
        panel.setGrouping(Grouping::none);
    }

    void toggleButtonOfAHeaderRow()
    {
        FilePanelView panel(u"panelA"_qs);
        QVERIFY(listed(panel));
        panel.resize(700, 300);
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        QVERIFY(load(panel, tmp.filePath(u"docs"_qs)));
        panel.setGrouping(Grouping::kind);
        PanelTableView* table = panel.tableView();
        // The toggle sits 6 points from the row's leading edge, whatever column comes first.
        QHeaderView* header = table->horizontalHeader();
        // Moves the name column to visual position 2, so that another column leads. A toggle tied
        // to the name column instead of the row's leading edge would then miss the click below.
        header->moveSection(header->visualIndex(PanelModel::columnOf(ColumnID::name)), 2);
        // Visual position 0 is turned into its logical column first, because model indexes use
        // logical columns, which no longer match the order on screen after the move.
        const QRect row = table->visualRect(table->model()->index(0, header->logicalIndex(0)));
        // The toggle begins 6 points in, and 8 more land inside it: with row.left() at 0 the click
        // is at x = 14. The same click repeated must collapse the group again.
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {},
                          QPoint(row.left() + 6 + 8, row.center().y()));
        QCOMPARE(panel.expandedGroups().size(), 1);
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {},
                          QPoint(row.left() + 6 + 8, row.center().y()));
        QVERIFY(panel.expandedGroups().isEmpty());
        // A click elsewhere on the header row neither toggles nor selects.
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, QPoint(row.left() + 200, row.center().y()));
        QVERIFY(panel.expandedGroups().isEmpty());
        QVERIFY(panel.selectedItems().isEmpty());
        // Drops the column order changed above, which would otherwise stay stored for panelA and
        // reach the tests that follow.
        Preferences::removePanelColumnState(u"panelA"_qs);
        panel.setGrouping(Grouping::none);
    }

    // Three rules in turn: a right click inside the selection keeps all of it, one on an
    // unselected row selects only that row, and one on the empty area clears the selection.
    void rightClickSelection()
    {
        FilePanelView panel(u"panelA"_qs);
        QVERIFY(listed(panel));
        panel.resize(700, 400);
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        QVERIFY(load(panel, tmp.filePath(u"docs"_qs)));
        PanelTableView* table = panel.tableView();
        // sendEvent() returns once the event is handled, so the selection can be read right after.
        // The menu must open without blocking, or hide() would not be reached, and it is hidden so
        // that the next click does not meet an open popup.
        auto rightClick = [&](const QPoint& pos) {
            QContextMenuEvent event(QContextMenuEvent::Mouse, pos, table->viewport()->mapToGlobal(pos));
            QApplication::sendEvent(table->viewport(), &event);
            panel.rowMenu()->hide();
        };
        // Only for names that are listed: rowIndexes() gives an empty list for others, and first()
        // must not be called on an empty list.
        auto centreOf = [&](const QString& name) {
            return table->visualRect(table->model()->index(panel.rowIndexes({name}).first(), 0)).center();
        };
        select(panel, {u"a.txt"_qs, u"b.txt"_qs});
        rightClick(centreOf(u"b.txt"_qs));
        QCOMPARE(selectedNames(panel), (QStringList{u"a.txt"_qs, u"b.txt"_qs}));
        rightClick(centreOf(u"c.txt"_qs));
        QCOMPARE(selectedNames(panel), QStringList{u"c.txt"_qs});
        rightClick(QPoint(10, table->viewport()->height() - 5)); // below the last row
        QVERIFY(panel.selectedItems().isEmpty());
    }

    // Walks through the states in order: nothing selected, one item without an other panel, one
    // item with it, two items, the other panel in the computer view, and at last this panel there
    // too.
    void actionButtonsFollowTheSelectionAndTheOtherPanel()
    {
        RecordingDelegate delegate;
        FilePanelView panel(u"panelA"_qs);
        QVERIFY(listed(panel));
        FilePanelView other(u"panelB"_qs);
        QVERIFY(listed(other));
        panel.setDelegate(&delegate);
        QVERIFY(load(panel, tmp.filePath(u"docs"_qs)));
        select(panel, {}); // the first row is selected when a folder is shown
        // The order matters: each expected list below gives its values in this order, so {false,
        // false, true, true, true} means no copy or move, but trash, rename and share.
        const QList<Command> commands{Command::copyToOtherPanel, Command::moveToOtherPanel,
                                      Command::moveSelectedToTrash, Command::renameSelected,
                                      Command::shareSelected};
        // The buttons, and the row menu's entries of the same commands, which must agree.
        auto states = [&] {
            QList<bool> buttons;
            for (Command c : commands)
                buttons.append(panel.headerBar()->button(c)->isEnabled());
            // The entries are brought up to date when the menu is about to open. Emitting the
            // signal by hand gives the state a user would see, without a popup.
            Q_EMIT panel.rowMenu()->aboutToShow();
            QList<bool> entries;
            for (Command c : commands)
                entries.append(panel.rowMenu()->findChild<QAction*>(Commands::name(c))->isEnabled());
            // QCOMPARE leaves the enclosing function with a plain return, which does not compile
            // in a lambda that returns a list. The inner lambda returns nothing; a mismatch is
            // still recorded as a failure, and states() carries on.
            [&] { QCOMPARE(entries, buttons); }();
            return buttons;
        };
        QCOMPARE(states(), (QList<bool>{false, false, false, false, false}));
        select(panel, {u"a.txt"_qs});
        // Without an other panel, no transfer.
        QCOMPARE(states(), (QList<bool>{false, false, true, true, true}));
        delegate.a = &panel;
        delegate.b = &other;
        // Assigning the delegate's fields tells the panel nothing, so it has to be asked to work
        // out its buttons again. The same goes for the change of the other panel further down.
        panel.updateActionButtons();
        QCOMPARE(states(), (QList<bool>{true, true, true, true, true}));
        // Rename takes exactly one item.
        select(panel, {u"a.txt"_qs, u"b.txt"_qs});
        QCOMPARE(states(), (QList<bool>{true, true, true, false, true}));
        QVERIFY(showComputer(other));
        panel.updateActionButtons();
        // The computer view is no destination, so copy and move go off. Trash and share depend
        // only on this panel's selection and stay on, and rename stays off because two items are
        // still selected.
        QCOMPARE(states(), (QList<bool>{false, false, true, false, true}));
        QVERIFY(showComputer(panel));
        select(panel, {panel.items().first()->name});
        QCOMPARE(states(), (QList<bool>{false, false, false, false, false}));

        // Forced on, the buttons still only ask: nothing happens in the computer view.
        for (Command c : commands) {
            QAbstractButton* b = panel.headerBar()->button(c);
            // click() does nothing on a disabled button, so each is enabled first to make sure the
            // command itself is reached.
            b->setEnabled(true);
            b->click();
        }
        QVERIFY(panel.isComputerView());
        QCOMPARE(panel.busyCount(), 0);
    }

    void arrowsPointToTheOtherPanel()
    {
        FilePanelView panel(u"panelA"_qs);
        QVERIFY(listed(panel));
        // QIcon has no equality operator, so icons are compared by the pixels they render at one
        // fixed size.
        auto image = [](const QIcon& icon) { return icon.pixmap(14, 14).toImage(); };
        for (bool onRight : {true, false}) {
            panel.setOtherPanelIsOnRight(onRight);
            panel.updateArrowImages();
            const QIcon arrow = themeIcon(onRight ? u"go-next"_qs : u"go-previous"_qs);
            for (Command c : {Command::copyToOtherPanel, Command::moveToOtherPanel}) {
                QAbstractButton* b = panel.headerBar()->button(c);
                QCOMPARE(image(b->icon()), image(arrow));
                // The icon before its own title in both panels, as on the other buttons.
                QCOMPARE(b->layoutDirection(), Qt::LeftToRight);
            }
        }
    }

    // However narrow the panel, an action button shows its whole title or its icon alone,
    // never a cut title; the tool tip names the command either way.
    void actionTitlesAreWholeOrIconsAlone()
    {
        FilePanelView panel(u"panelA"_qs);
        QVERIFY(listed(panel));
        panel.resize(1200, 400);
        panel.show();
        PanelHeaderBar* bar = panel.headerBar();
        const QList<Command> actions{Command::copyToOtherPanel, Command::moveToOtherPanel,
                                     Command::moveSelectedToTrash, Command::renameSelected,
                                     Command::shareSelected};
        // Only the two ends prescribe a style: titles at 1200 and icons at 200. In between, where
        // the switch falls depends on font and theme, so either style is accepted as long as it
        // fits.
        for (int asked : {1200, 520, 360, 200}) {
            panel.resize(asked, 400);
            // Lets the resize and the layout that follows reach the buttons before their style is
            // read.
            QCoreApplication::processEvents();
            QSet<Qt::ToolButtonStyle> styles;
            int used = 0;
            for (Command c : actions) {
                auto* b = qobject_cast<QToolButton*>(bar->button(c));
                QVERIFY(b);
                QVERIFY2(!b->text().contains(u"…"_qs), qPrintable(b->text()));
                QVERIFY(!b->toolTip().isEmpty());
                QVERIFY(!b->icon().isNull());
                styles.insert(b->toolButtonStyle());
                used += b->sizeHint().width();
            }
            QCOMPARE(styles.size(), 1); // all alike, never a mix
            const Qt::ToolButtonStyle style = *styles.begin();
            // The widths are the size hints in the style now in use. If the five titles needed 600
            // in a bar 520 wide, this fails unless the buttons have dropped to icons alone.
            QVERIFY2(used <= bar->width() || style == Qt::ToolButtonIconOnly,
                     qPrintable(QString::number(asked)));
            if (asked == 1200)
                QCOMPARE(style, Qt::ToolButtonTextBesideIcon);
            if (asked == 200)
                QCOMPARE(style, Qt::ToolButtonIconOnly);
        }
    }

    // Without a file manager or a mail program the commands say so instead of doing nothing.
    void revealAndEmailWithoutAHandlerShowAnAlert()
    {
        ScriptedPrompt prompt;
        FilePanelView panel(u"panelA"_qs);
        QVERIFY(load(panel, tmp.filePath(u"docs"_qs), QSet<QString>{u"a.txt"_qs}));
        panel.perform(Command::revealInFinder);
        // Waits, because this alert may come after perform() has returned. The e-mail alert below
        // is expected at once.
        QTRY_COMPARE(prompt.alerts.size(), 1);
        QCOMPARE(prompt.alerts.first().title, L(u"Položky nelze zobrazit ve správci souborů"));
        QCOMPARE(prompt.alerts.first().text, L(u"V systému není správce souborů, který by je ukázal."));

        panel.perform(Command::shareSelected);
        QMenu* share = panel.findChild<QMenu*>(u"shareMenu"_qs);
        QVERIFY(share);
        QAction* mail = share->findChild<QAction*>(u"shareByEmail"_qs);
        QVERIFY(mail && mail->isEnabled());
        mail->trigger();
        QCOMPARE(prompt.alerts.size(), 2);
        QCOMPARE(prompt.alerts.last().title, L(u"Soubory nelze poslat e-mailem"));
        QCOMPARE(prompt.alerts.last().text, L(u"V systému není poštovní program, který by je poslal."));
        // Triggering the action from code does not close the menu, as a click would, so it is
        // closed here.
        share->close();
    }

    // The active panel's selection in the active highlight, the other one's in the inactive
    // highlight, and the two differ, whichever panel is active.
    void inactivePanelDrawsTheInactiveHighlight()
    {
        // Both panels sit in one window and so share its activation. The layout hands them to the
        // window, which deletes them with itself.
        QWidget window;
        auto* layout = new QHBoxLayout(&window);
        auto* a = new FilePanelView(u"panelA"_qs);
        auto* b = new FilePanelView(u"panelB"_qs);
        layout->addWidget(a);
        layout->addWidget(b);
        window.resize(1200, 400);
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QVERIFY(load(*a, tmp.filePath(u"docs"_qs)) && load(*b, tmp.filePath(u"docs"_qs)));
        select(*a, {u"b.txt"_qs});
        select(*b, {u"b.txt"_qs});
        // The selected row's colour, where the name cell has no text.
        auto selectionColour = [](FilePanelView* panel) {
            // Takes the pixel 4 points from the right end of the name cell, at half its height. A
            // name as short as b.txt does not reach that far, so the pixel is pure row background.
            PanelTableView* table = panel->tableView();
            const int row = panel->rowIndexes({u"b.txt"_qs}).first();
            const QRect cell =
                table->visualRect(table->model()->index(row, PanelModel::columnOf(ColumnID::name)));
            table->viewport()->repaint();
            return table->viewport()->grab().toImage().pixel(cell.right() - 4, cell.center().y());
        };
        for (bool aActive : {true, false}) {
            a->setActive(aActive);
            b->setActive(!aActive);
            // Both in the active window: only the panels' own activity tells them apart.
            window.activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&window));
            FilePanelView* active = aActive ? a : b;
            FilePanelView* inactive = aActive ? b : a;
            const QPalette& palette = inactive->tableView()->palette();
            QCOMPARE(selectionColour(active), palette.color(QPalette::Active, QPalette::Highlight).rgb());
            QCOMPARE(selectionColour(inactive), palette.color(QPalette::Inactive, QPalette::Highlight).rgb());
            // If the palette had the same colour for both highlights, the two comparisons above
            // would pass whatever was drawn. This check rules that out.
            QVERIFY(selectionColour(active) != selectionColour(inactive));
        }
    }

    // Uses the access time as a probe. An item that has read its date keeps the old value after
    // the files change, while one that has not yet read it returns the new value, so the two dates
    // show which rows were painted.
    void lastOpenedIsReadOnlyForPaintedRows()
    {
        const QString folder = tmp.filePath(u"many"_qs);
        QVERIFY(QDir().mkpath(folder));
        auto setAccessed = [&](const QDateTime& when) {
            for (int i = 0; i < 400; ++i) {
                const QByteArray path =
                    QFile::encodeName(folder + u"/f%1"_qs.arg(i, 3, 10, QLatin1Char('0')));
                // The first entry sets the access time. UTIME_OMIT in the second leaves the
                // modification time alone.
                const timespec times[2] = {{when.toSecsSinceEpoch(), 0}, {0, UTIME_OMIT}};
                QVERIFY(::utimensat(AT_FDCWD, path.constData(), times, 0) == 0);
            }
        };
        for (int i = 0; i < 400; ++i)
            touch(folder + u"/f%1"_qs.arg(i, 3, 10, QLatin1Char('0')));
        const QDateTime before(QDate(2020, 1, 1), QTime(12, 0));
        const QDateTime after(QDate(2021, 6, 1), QTime(12, 0));
        setAccessed(before);

        // toggleColumn() flips the current state, so the stored columns are cleared first.
        // Otherwise a leftover setting could make the toggle hide the column, and no row would
        // read its date.
        Preferences::removePanelColumnState(u"panelA"_qs);
        FilePanelView panel(u"panelA"_qs);
        QVERIFY(listed(panel));
        panel.toggleColumn(ColumnID::opened);
        panel.resize(1200, 400);
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        QVERIFY(load(panel, folder));
        // repaint() paints at once, so the visible rows have read their dates before the files are
        // changed below. With 400 rows in a panel 400 high, the last one is far out of view.
        panel.tableView()->viewport()->repaint();

        // Reading the date later gives the new one: only painted rows have read it so far.
        setAccessed(after);
        QCOMPARE(panel.items().first()->lastOpened(), before);
        QCOMPARE(panel.items().last()->lastOpened(), after);
        panel.toggleColumn(ColumnID::opened);
    }

    void tagsArePaintedAsColouredDots()
    {
        Preferences::removePanelColumnState(u"panelA"_qs);
        FilePanelView panel(u"panelA"_qs);
        QVERIFY(listed(panel));
        panel.resize(900, 300);
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        QVERIFY(load(panel, tmp.filePath(u"docs"_qs)));
        PanelTableView* table = panel.tableView();
        const QAbstractItemModel* model = table->model();
        const int tagged = panel.rowIndexes({u"a.txt"_qs}).first();
        const QModelIndex cell = model->index(tagged, PanelModel::columnOf(ColumnID::tags));
        QCOMPARE(cell.data(Qt::ToolTipRole).toString(), u"Urgent"_qs);
        // Grabs only the tag cell, so that red anywhere else in the table cannot pass for the dot.
        const QImage image = table->viewport()->grab(table->visualRect(cell)).toImage();
        bool red = false;
        for (int y = 0; y < image.height() && !red; ++y)
            for (int x = 0; x < image.width() && !red; ++x) {
                const QColor c = image.pixelColor(x, y);
                // Wide limits, so shade and smoothed edges do not matter: (255, 59, 48) counts as
                // red, while (200, 59, 48) does not, because red must be above 200.
                red = c.red() > 200 && c.green() < 120 && c.blue() < 120;
            }
        QVERIFY2(red, "the tag's red dot is painted in its cell");
        const QModelIndex name = model->index(tagged, PanelModel::columnOf(ColumnID::name));
        QCOMPARE(name.data(Qt::DecorationRole).value<QIcon>().isNull(), false);
        QCOMPARE(table->iconSize(), QSize(16, 16));
    }
};

// The class has Q_OBJECT and is defined in a .cpp file, so the moc file is included after it,
// where the full class is known.
TANDRO_TEST_MAIN(TestPanelControls)
#include "tst_panel_controls.moc"
