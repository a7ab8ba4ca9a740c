// SPDX-License-Identifier: GPL-3.0-or-later
// The panel's keyboard, typed into the real table, and the row menu's enabled items.
#include "core/Preferences.h"
#include "panel/PanelModel.h"
#include "platform/FilesClipboard.h"
#include "platform/Trash.h"
#include "support/OpenedUrls.h"
#include "support/PanelTestSupport.h"
#include "support/ScriptedPrompt.h"
#include "support/TestMain.h"

#include <QClipboard>
#include <QMenu>
#include <QMimeData>

using namespace paneltest;

// Types keys into a real file panel and compares what changed with a table of expected results. A
// test writes the folder it wants into the preferences before it constructs the view, because the
// view opens the stored path by itself, and then waits for the listing before it selects or types.
// The keyboard table boils the panel, Trash, clipboard, delegate and prompt down to one list of
// strings, so an unexpected side effect fails a row just as a missing effect does. The other tests
// look at the cursor, the selection, the open groups and the row menu directly. The temporary
// directory lives as long as the test object, so tests keep apart by using subfolders of their
// own.
class TestPanelKeys : public QObject
{
    Q_OBJECT

    QTemporaryDir tmp;

    // A shown, focused panel on a fresh folder `name`/keys: inner (holding deep.txt), a.txt,
    // b.txt and c.txt.
    std::unique_ptr<FilePanelView> shownPanel(const QString& name, RecordingDelegate& delegate)
    {
        const QString folder = tmp.filePath(name + u"/keys"_qs);
        QDir().mkpath(folder + u"/inner"_qs);
        touch(folder + u"/inner/deep.txt"_qs);
        for (const char16_t* file : {u"a.txt", u"b.txt", u"c.txt"})
            touch(folder + u'/' + QString::fromUtf16(file));
        // Must come before the constructor below: the panel is not told a folder afterwards, it
        // opens the one stored under its name.
        Preferences::setPanelPath(u"panelA"_qs, folder);
        auto panel = std::make_unique<FilePanelView>(u"panelA"_qs);
        panel->setDelegate(&delegate);
        panel->resize(700, 400);
        panel->show();
        // Null means that the window did not become active or the listing did not finish. Both are
        // needed first: focus works only in an active window, and there are no rows to put a
        // cursor on before the listing.
        if (!QTest::qWaitForWindowActive(panel.get()) || !listed(*panel))
            return nullptr;
        panel->tableView()->setFocus();
        return panel;
    }

private Q_SLOTS:
    void keys_data()
    {
        // Key and modifiers travel as plain ints and are cast back to the Qt types in keys(). The
        // values streamed by row() must keep the order and types of these columns.
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QStringList>("selection");
        QTest::addColumn<bool>("busy");
        QTest::addColumn<QStringList>("outcome"); // what changed, as observe() reports it
        const int ctrl = Qt::ControlModifier;
        const int alt = Qt::AltModifier;
        const QStringList none;
        const QStringList a{u"a.txt"_qs};
        const QStringList ab{u"a.txt"_qs, u"b.txt"_qs};
        // The row name is also the name of the row's folder in keys(), so it must be unique and
        // must not contain a slash.
        auto row = [&](const char* name, int key, int modifiers, const QStringList& selection, bool busy,
                       const QStringList& outcome) {
            QTest::newRow(name) << key << modifiers << selection << busy << outcome;
        };
        // The inner folder is empty in this test, so entering it leaves nothing selected. That
        // differs from the selection before the key, which is why "selected:" appears with no
        // names after it.
        row("Return enters a folder", Qt::Key_Return, 0, {u"inner"_qs}, false,
            {u"folder:keys/inner"_qs, u"selected:"_qs});
        row("keypad Enter too", Qt::Key_Enter, Qt::KeypadModifier, {u"inner"_qs}, false,
            {u"folder:keys/inner"_qs, u"selected:"_qs});
        // There is no "selected:" entry because the two files stay selected, and an unchanged
        // selection is not reported.
        row("Return opens several files", Qt::Key_Return, 0, ab, false, {u"opened:a.txt,b.txt"_qs});
        // The folder is passed over: entering it as well would add a "folder:" entry.
        row("Return with a folder and a file opens the file", Qt::Key_Return, 0, {u"inner"_qs, u"a.txt"_qs},
            false, {u"opened:a.txt"_qs});
        row("Return with any modifier", Qt::Key_Return, ctrl, a, false, {u"opened:a.txt"_qs});
        row("Return without a selection", Qt::Key_Return, 0, none, false, {});
        row("Tab switches panels", Qt::Key_Tab, 0, a, false, {u"focus switch"_qs});
        // Qt reports Shift+Tab as a key of its own, Key_Backtab, so sending Key_Tab with Shift
        // would not be the same event.
        row("Shift+Tab too", Qt::Key_Backtab, Qt::ShiftModifier, a, false, {u"focus switch"_qs});
        // The parent of keys is the row's base folder, which keys() writes as an empty name. The
        // folder just left ends up selected there.
        row("Backspace goes up", Qt::Key_Backspace, 0, a, false, {u"folder:"_qs, u"selected:keys"_qs});
        // Once a.txt is gone the selection moves on to the next row, b.txt, so a second press
        // would act on that file.
        row("Ctrl+Backspace to the Trash", Qt::Key_Backspace, ctrl, a, false,
            {u"trashed:a.txt"_qs, u"selected:b.txt"_qs});
        // With both files gone, c.txt is the next row that remains.
        row("Delete to the Trash", Qt::Key_Delete, 0, ab, false,
            {u"trashed:a.txt,b.txt"_qs, u"selected:c.txt"_qs});
        // The editor that opens may disturb the selection, so keys() reports no selection while a
        // rename is running.
        row("F2 renames", Qt::Key_F2, 0, a, false, {u"renaming:a.txt"_qs});
        row("F2 needs exactly one", Qt::Key_F2, 0, ab, false, {});
        // The paths reach the clipboard one to a line; keys() writes the line break as | and the
        // row's base folder as ~.
        row("Ctrl+Alt+C copies the paths", Qt::Key_C, ctrl | alt, {u"a.txt"_qs, u"b.txt"_qs, u"c.txt"_qs},
            false, {u"text:~/keys/a.txt|~/keys/b.txt|~/keys/c.txt"_qs});
        // With nothing selected the shown folder itself stands in, whereas plain Ctrl+C without a
        // selection leaves the clipboard empty.
        row("Ctrl+Alt+C without a selection: the folder", Qt::Key_C, ctrl | alt, none, false,
            {u"text:~/keys"_qs});
        row("Ctrl+C copies files", Qt::Key_C, ctrl, ab, false, {u"files:copy a.txt,b.txt"_qs});
        row("Ctrl+X cuts files", Qt::Key_X, ctrl, a, false, {u"files:cut a.txt"_qs});
        row("Ctrl+C without a selection", Qt::Key_C, ctrl, none, false, {});
        // The rows are inner, a.txt, b.txt, c.txt. The cursor starts on a.txt, so one step down
        // lands on b.txt.
        row("arrows are the table's", Qt::Key_Down, 0, a, false, {u"selected:b.txt"_qs});
        // The same key as in the Ctrl+C rows but without a modifier: the letter must reach the
        // table's search and not be taken for a copy.
        row("typing selects by name", Qt::Key_C, 0, a, false, {u"selected:c.txt"_qs});
        row("Escape without a preview", Qt::Key_Escape, 0, a, false, {});
        // The beep standing alone also shows that the folder was not entered: that would have
        // added "folder:" and "selected:" entries.
        row("a busy panel beeps", Qt::Key_Return, 0, {u"inner"_qs}, true, {u"beep"_qs});
        row("a busy panel beeps at Delete", Qt::Key_Delete, 0, a, true, {u"beep"_qs});
    }

    void keys()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QStringList, selection);
        QFETCH(bool, busy);
        QFETCH(QStringList, outcome);

        // A folder per data row keeps what one row trashes or renames from changing the files the
        // next one starts with.
        const QString base = tmp.filePath(QString::fromLatin1(QTest::currentDataTag()));
        const QString folder = base + u"/keys"_qs;
        QVERIFY(QDir().mkpath(folder + u"/inner"_qs));
        for (const char16_t* name : {u"a.txt", u"b.txt", u"c.txt"})
            touch(folder + u'/' + QString::fromUtf16(name));
        // The Trash and the clipboard are shared by the rows. Without this, the a.txt trashed by
        // the Ctrl+Backspace row would still be reported by the rows after it.
        QDir(Trash::homeTrash()).removeRecursively();
        QGuiApplication::clipboard()->clear();
        Preferences::setPanelPath(u"panelA"_qs, folder);
        ScriptedPrompt prompt;
        testsupport::OpenedUrls opened;
        // Declared before the panel and so destroyed after it, which keeps the address given to
        // setDelegate() valid for the panel's whole life.
        RecordingDelegate delegate;
        FilePanelView panel(u"panelA"_qs);
        panel.setDelegate(&delegate);
        panel.resize(700, 400);
        panel.show();
        QVERIFY(QTest::qWaitForWindowActive(&panel));
        QTRY_VERIFY(!panel.isListing());
        // Replaces the selection of the first row that a fresh listing brings. An empty list
        // leaves nothing selected.
        select(panel, selection);
        PanelTableView* table = panel.tableView();
        table->setFocus();
        // Moves the cursor to the first selected file without touching the selection (NoUpdate).
        // Keys that start from the cursor, such as Down, depend on it; with several files
        // selected, another update flag could drop the rest.
        if (!selection.isEmpty())
            table->selectionModel()->setCurrentIndex(
                table->model()->index(panel.rowIndexes({selection.first()}).first(), 0),
                QItemSelectionModel::NoUpdate);
        if (busy)
            panel.setBusy(u"Pracuji…"_qs);

        // Goes to whichever widget has the focus, as real typing does, so a wrong focus shows up
        // as a failure.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        // The busy state has to end before the wait below, which needs a busy count of zero and
        // would otherwise time out.
        if (busy)
            panel.setBusy(std::nullopt);
        // Gives work queued by the key a chance to start. The wait below tests its condition at
        // once and could pass before a job or a listing has begun.
        QCoreApplication::processEvents();
        QTRY_VERIFY(noJobs() && panel.busyCount() == 0 && !panel.isListing());

        // What a user would notice, apart from what stayed as it was.
        QStringList seen;
        // Relative to base the path is "keys" when nothing changed, "keys/inner" after entering
        // the folder and "." after going up.
        const QString shown = QDir(base).relativeFilePath(localPath(panel));
        if (shown != u"keys")
            seen.append(u"folder:"_qs + (shown == u"." ? QString() : shown));
        QStringList names;
        for (const QString& path : opened.paths())
            names.append(QFileInfo(path).fileName());
        if (!names.isEmpty())
            seen.append(u"opened:"_qs + names.join(u','));
        // Sorted by name so that the result does not depend on the order in which the files were
        // trashed.
        const QStringList trashed =
            QDir(Trash::homeTrash() + u"/files"_qs).entryList(QDir::Files, QDir::Name);
        if (!trashed.isEmpty())
            seen.append(u"trashed:"_qs + trashed.join(u','));
        if (panel.isRenaming())
            seen.append(u"renaming:"_qs + panel.renamingOriginalName());
        // Files win over text: the text branch runs only when the clipboard holds no file list, so
        // one copy gives one entry.
        if (const std::optional<FilesClipboard::Contents> files = FilesClipboard::current()) {
            QStringList fileNames;
            for (const QByteArray& path : files->paths)
                fileNames.append(QFileInfo(QFile::decodeName(path)).fileName());
            seen.append(
                (files->operation == FilesClipboard::Operation::cut ? u"files:cut "_qs : u"files:copy "_qs) +
                fileNames.join(u','));
        } else if (const QString text = QGuiApplication::clipboard()->text(); !text.isEmpty()) {
            // Works on a copy because replace() changes the string in place and text is const. For
            // example, base/keys/a.txt, a line break and base/keys/b.txt become
            // ~/keys/a.txt|~/keys/b.txt.
            seen.append(u"text:"_qs + QString(text).replace(base, u"~"_qs).replace(u'\n', u'|'));
        }
        if (delegate.focusSwitches > 0)
            seen.append(u"focus switch"_qs);
        // The lists are compared in order, so a data row must name its selection from top to
        // bottom as the panel shows it.
        if (const QStringList now = selectedNames(panel); now != selection && !panel.isRenaming())
            seen.append(u"selected:"_qs + now.join(u','));
        if (prompt.beeps > 0)
            seen.append(u"beep"_qs);
        // The outcome of a data row must follow the order of the blocks above: folder, opened,
        // trashed, renaming, clipboard, focus switch, selected, beep.
        QCOMPARE(seen, outcome);
        // Checked apart from the outcome, so an alert fails a row even when the changes are the
        // expected ones.
        QVERIFY(prompt.alerts.isEmpty());
    }

    // Home and End (with Ctrl, or Shift to extend) go to the first and last row; the cursor
    // never leaves the name column, so typing finds names wherever the user clicked.
    void homeAndEndGoToRows_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QStringList>("selected");
        // Home reaches inner, at row 0, and End reaches c.txt, at row 3. The starting file lies
        // elsewhere so that the cursor has to move.
        QTest::newRow("Home") << int(Qt::Key_Home) << 0 << u"c.txt"_qs << QStringList{u"inner"_qs};
        QTest::newRow("End") << int(Qt::Key_End) << 0 << u"a.txt"_qs << QStringList{u"c.txt"_qs};
        QTest::newRow("Ctrl+Home") << int(Qt::Key_Home) << int(Qt::ControlModifier) << u"c.txt"_qs
                                   << QStringList{u"inner"_qs};
        QTest::newRow("Ctrl+End") << int(Qt::Key_End) << int(Qt::ControlModifier) << u"a.txt"_qs
                                  << QStringList{u"c.txt"_qs};
        // Extends from b.txt at row 2 up to row 0, so three of the four rows are selected, the
        // starting one included.
        QTest::newRow("Shift+Home") << int(Qt::Key_Home) << int(Qt::ShiftModifier) << u"b.txt"_qs
                                    << QStringList{u"inner"_qs, u"a.txt"_qs, u"b.txt"_qs};
        QTest::newRow("Shift+End") << int(Qt::Key_End) << int(Qt::ShiftModifier) << u"a.txt"_qs
                                   << QStringList{u"a.txt"_qs, u"b.txt"_qs, u"c.txt"_qs};
    }

    void homeAndEndGoToRows()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QString, from);
        QFETCH(QStringList, selected);
        RecordingDelegate delegate;
        const std::unique_ptr<FilePanelView> panel = shownPanel(u"home-end"_qs, delegate);
        PanelTableView* table = panel->tableView();
        const int start = panel->rowIndexes({from}).first();
        // The cursor in another column, as a click there leaves it.
        table->selectionModel()->setCurrentIndex(
            table->model()->index(start, 2), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        QTest::keyClick(table, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(selectedNames(*panel), selected);
        // The panel is not grouped, so its rows are the four items and End must reach row 3.
        const int expectedRow = key == Qt::Key_Home ? 0 : int(panel->rows().size()) - 1;
        QCOMPARE(table->currentIndex().row(), expectedRow);
        // The cursor was put in column 2 above; the key has to bring it back to the names as well
        // as move it to the right row.
        QCOMPARE(table->currentIndex().column(), 0);

        // Typing searches the names from wherever the cursor is.
        table->selectionModel()->setCurrentIndex(table->model()->index(start, 2),
                                                 QItemSelectionModel::NoUpdate);
        // Qt's standard search looks in the column of the current index. With the cursor in column
        // 2 it would not be matching file names, so finding b.txt proves that the panel searches
        // column 0.
        QTest::keyClicks(table, u"b"_qs);
        QCOMPARE(selectedNames(*panel), QStringList{u"b.txt"_qs});
    }

    // A folder is shown with its first row current and selected, so the keys act at once;
    // entering and leaving a folder put the cursor where the user expects it.
    void theCursorIsThereFromTheStart()
    {
        RecordingDelegate delegate;
        const std::unique_ptr<FilePanelView> panel = shownPanel(u"start"_qs, delegate);
        PanelTableView* table = panel->tableView();
        QCOMPARE(selectedNames(*panel), QStringList{u"inner"_qs});
        QCOMPARE(table->currentIndex().row(), 0);

        QTest::keyClick(table, Qt::Key_Down);
        QCOMPARE(selectedNames(*panel), QStringList{u"a.txt"_qs});
        // Back to inner, so that Return enters the folder and does not open a.txt.
        QTest::keyClick(table, Qt::Key_Up);
        QTest::keyClick(table, Qt::Key_Return);
        // Waits for the new path as well as for the end of the listing, because right after the
        // key the old folder may still be shown with no listing running.
        QTRY_VERIFY(localPath(*panel).endsWith(u"/start/keys/inner"_qs) && !panel->isListing());
        QCOMPARE(selectedNames(*panel), QStringList{u"deep.txt"_qs});
        QCOMPARE(table->currentIndex().row(), 0);
        QTest::keyClick(table, Qt::Key_Backspace);
        QTRY_VERIFY(localPath(*panel).endsWith(u"/start/keys"_qs) && !panel->isListing());
        QCOMPARE(selectedNames(*panel), QStringList{u"inner"_qs});

        // A refresh keeps a cursor the user left without a selection.
        QTest::keyClick(table, Qt::Key_Down);
        // A Ctrl+click on the cursor's row deselects it.
        QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::ControlModifier,
                          table->visualRect(table->currentIndex()).center());
        // Deselecting leaves the current index where it was: the cursor is on a.txt with nothing
        // selected, which is the state the reload has to keep.
        QCOMPARE(selectedNames(*panel), QStringList());
        panel->reloadInPlace();
        QTRY_VERIFY(!panel->isListing());
        QCOMPARE(selectedNames(*panel), QStringList());
        // Row 1 is a.txt. Treating the reload like a newly opened folder would have moved the
        // cursor to row 0 and selected it.
        QCOMPARE(table->currentIndex().row(), 1);
    }

    // In a grouped panel Right and + open the header under the cursor, Left and − close it,
    // Left on an item goes to its header, Return toggles a header.
    void groupsFromTheKeyboard()
    {
        RecordingDelegate delegate;
        // Read when the panel is created, so it is set before shownPanel() and put back right
        // after. The panel keeps its grouping, while the panels of later tests start ungrouped.
        Preferences::setPanelGrouping(u"panelA"_qs, u"kind"_qs);
        const std::unique_ptr<FilePanelView> panel = shownPanel(u"groups"_qs, delegate);
        Preferences::setPanelGrouping(u"panelA"_qs, u"none"_qs);
        PanelTableView* table = panel->tableView();
        // The title is also the key in expandedGroups(). It is read from the row because its text
        // depends on the language.
        const QString folders = panel->rows().first().title;
        QVERIFY(panel->rows().first().isGroup());
        QCOMPARE(table->currentIndex().row(), 0); // the first header, nothing selectable there
        QCOMPARE(selectedNames(*panel), QStringList());

        // Sends one key and tells whether the folders group is open afterwards, so a check with !
        // means that the key closed the group or left it closed.
        auto typed = [&](Qt::Key key) {
            QTest::keyClick(table, key);
            return panel->expandedGroups().contains(folders);
        };
        QVERIFY(typed(Qt::Key_Right));
        QVERIFY(typed(Qt::Key_Right)); // already open
        QCOMPARE(table->currentIndex().row(), 0);
        // An open group has its items right below the header, so one step down reaches inner.
        QVERIFY(typed(Qt::Key_Down));
        QCOMPARE(selectedNames(*panel), QStringList{u"inner"_qs});
        QVERIFY(typed(Qt::Key_Left)); // to the header, the group stays open
        QCOMPARE(table->currentIndex().row(), 0);
        // The second Left acts on the header, where the first one put the cursor, and so closes
        // the group.
        QVERIFY(!typed(Qt::Key_Left));
        QVERIFY(typed(Qt::Key_Return));
        QVERIFY(!typed(Qt::Key_Return));
        QVERIFY(typed(Qt::Key_Plus));
        QVERIFY(!typed(Qt::Key_Minus));
        QCOMPARE(table->currentIndex().row(), 0);
        // Return was pressed on a header twice; the unchanged path shows that it did not navigate.
        QCOMPARE(localPath(*panel), tmp.filePath(u"groups/keys"_qs));
    }

    void rowMenuEnabledItems_data()
    {
        // Holds the object names of the enabled actions in menu order. The comparison is ordered,
        // so moving a menu item means changing these lists too.
        QTest::addColumn<QString>("state");
        QTest::addColumn<QStringList>("enabled");
        // Items that need a selected file are missing. Copying the path stays, since without a
        // selection it takes the folder itself, as the Ctrl+Alt+C row above shows.
        QTest::newRow("nothing selected")
            << u"none"_qs << QStringList{u"revealInFinder"_qs, u"setGrouping"_qs, u"toggleTag"_qs,
                                         u"copyPath"_qs,       u"newFolder"_qs,   u"refresh"_qs};
        QTest::newRow("one file") << u"one"_qs
                                  << QStringList{u"openSelected"_qs,
                                                 u"quickLook"_qs,
                                                 u"revealInFinder"_qs,
                                                 u"renameSelected"_qs,
                                                 u"moveSelectedToTrash"_qs,
                                                 u"setGrouping"_qs,
                                                 u"toggleTag"_qs,
                                                 u"copyToOtherPanel"_qs,
                                                 u"moveToOtherPanel"_qs,
                                                 u"shareSelected"_qs,
                                                 u"copyPath"_qs,
                                                 u"newFolder"_qs,
                                                 u"refresh"_qs};
        // The same as for one file except renameSelected, which needs exactly one item.
        QTest::newRow("several files")
            << u"several"_qs
            << QStringList{
                   u"openSelected"_qs,  u"quickLook"_qs, u"revealInFinder"_qs,   u"moveSelectedToTrash"_qs,
                   u"setGrouping"_qs,   u"toggleTag"_qs, u"copyToOtherPanel"_qs, u"moveToOtherPanel"_qs,
                   u"shareSelected"_qs, u"copyPath"_qs,  u"newFolder"_qs,        u"refresh"_qs};
        // A volume is selected here, yet renaming, trashing, sharing, grouping, a new folder and
        // transfers to the other panel are left out.
        QTest::newRow("the computer view")
            << u"computer"_qs << QStringList{u"openSelected"_qs, u"quickLook"_qs, u"revealInFinder"_qs,
                                             u"toggleTag"_qs,    u"copyPath"_qs,  u"refresh"_qs};
        // A file is selected in this state too, so the empty list is due to the busy panel and not
        // to a missing selection.
        QTest::newRow("a busy panel") << u"busy"_qs << QStringList();
    }

    void rowMenuEnabledItems()
    {
        QFETCH(QString, state);
        QFETCH(QStringList, enabled);
        const QString folder = tmp.filePath(u"menu"_qs);
        QVERIFY(QDir().mkpath(folder));
        touch(folder + u"/a.txt"_qs);
        touch(folder + u"/b.txt"_qs);
        Preferences::setPanelPath(u"panelA"_qs, folder);
        Preferences::setPanelPath(u"panelB"_qs, tmp.path());
        RecordingDelegate delegate;
        FilePanelView panel(u"panelA"_qs);
        FilePanelView other(u"panelB"_qs);
        // The delegate knows both panels because the menu has items that copy and move to the
        // other one.
        delegate.a = &panel;
        delegate.b = &other;
        panel.setDelegate(&delegate);
        QTRY_VERIFY(!panel.isListing() && !other.isListing());
        // A fresh listing selects its first row, so having nothing selected takes an explicit
        // step.
        if (state == u"none")
            select(panel, {});
        if (state == u"one" || state == u"busy")
            select(panel, {u"a.txt"_qs});
        else if (state == u"several")
            select(panel, {u"a.txt"_qs, u"b.txt"_qs});
        else if (state == u"computer") {
            panel.showComputer();
            QTRY_VERIFY(panel.isComputerView() && !panel.isListing());
            // Volumes differ between machines, so the first one listed is taken by whatever name
            // it has.
            select(panel, {panel.items().first()->name});
        }
        if (state == u"busy")
            panel.setBusy(u"Pracuji…"_qs);
        // Stands in for opening the menu, so the actions can be read without a popup that the test
        // would have to close.
        Q_EMIT panel.rowMenu()->aboutToShow();
        QStringList seen;
        for (QAction* action : panel.rowMenu()->actions())
            if (!action->isSeparator() && action->isEnabled())
                seen.append(action->objectName());
        QCOMPARE(seen, enabled);
        if (state == u"busy")
            panel.setBusy(std::nullopt);
    }
};

TANDRO_TEST_MAIN(TestPanelKeys)
#include "tst_panel_keys.moc"
