// SPDX-License-Identifier: GPL-3.0-or-later
// tandro-test: bilingual
// The panel's columns, header sorting and menus.
#include "core/Localization.h"
#include "core/Preferences.h"
#include "panel/PanelColumns.h"
#include "panel/PanelHeaderBar.h"
#include "panel/PanelItemDelegate.h"
#include "panel/PanelModel.h"
#include "support/PanelTestSupport.h"
#include "support/TestMain.h"

#include <QAbstractButton>
#include <QHeaderView>
#include <QHelpEvent>
#include <QScrollBar>
#include <QStyleOptionViewItem>
#include <QToolTip>

#include <QMenu>
#include <fcntl.h>
#include <sys/stat.h>

using namespace paneltest;

namespace {
// Any test language other than "en" is taken as Czech, since tr2() has just two texts to pick
// from.
bool english()
{
    return testsupport::testLanguage() == u"en";
}
// The Czech text comes first and the English one second, and both must be null-terminated, because
// fromUtf16() is given no length.
QString tr2(const char16_t* cs, const char16_t* en)
{
    return english() ? QString::fromUtf16(en) : QString::fromUtf16(cs);
}
// Gives the logical section of a column, which stays the same when the header is rearranged. To
// learn where a column stands on screen, the tests pass this number through visualIndex().
int section(ColumnID c)
{
    return PanelModel::columnOf(c);
}
} // namespace

// The tests share one temporary folder, and each builds its own panels on it. Panels take their
// hidden columns, order and widths from preferences stored under a key, so a test that needs
// another starting state writes it before building the panel. init() puts the keys panelA and
// panelB back before each test. A check that needs rows first waits with listed() or load(),
// because listings arrive through the event loop.
class TestPanelColumns : public QObject
{
    Q_OBJECT

    QTemporaryDir tmp;

    // The marker "<absent>" keeps a key with no stored list apart from a key whose stored list is
    // empty, which means that no column is hidden.
    static QStringList storedHidden(const QString& key)
    {
        return Preferences::panelHiddenColumns(key).value_or(QStringList{u"<absent>"_qs});
    }

private Q_SLOTS:
    // Qt Test runs this once, before the first test. The sizes are chosen against the names: by
    // name the files go big, mid, small, while by size they go small (10), mid (300), big (5000),
    // so the two sort orders cannot be mistaken for each other.
    void initTestCase()
    {
        QVERIFY(QDir().mkpath(tmp.filePath(u"folder"_qs)));
        touch(tmp.filePath(u"big.bin"_qs), 5000);
        touch(tmp.filePath(u"small.txt"_qs), 10);
        touch(tmp.filePath(u"mid.txt"_qs), 300);
        // Both keys start in the shared folder, so a panel built with either of them lists it
        // without a call to load().
        Preferences::setPanelPath(u"panelA"_qs, tmp.path());
        Preferences::setPanelPath(u"panelB"_qs, tmp.path());
    }
    // Qt Test runs this before every test function and again before each data row, so rows of one
    // test cannot affect each other either.
    void init()
    {
        for (const QString& key : {u"panelA"_qs, u"panelB"_qs}) {
            // Order and widths pass from one panel to the next with the same key. Without this a
            // column moved or resized in one test would still be moved in the next.
            Preferences::removePanelColumnState(key);
            // The same three columns that firstLaunchDefaults() expects to be hidden, written out
            // so that a test always starts from a stored list.
            Preferences::setPanelHiddenColumns(key, {u"created"_qs, u"kind"_qs, u"opened"_qs});
            Preferences::setPanelGrouping(key, u"none"_qs);
        }
    }

    void firstLaunchDefaults()
    {
        // init() writes nothing for panelC, so this panel has to fall back on the built-in
        // defaults. It has no stored path here either, hence the load() below, which also supplies
        // the row that the cell alignment check reads.
        FilePanelView panel(u"panelC"_qs);
        QVERIFY(listed(panel));
        QVERIFY(load(panel, tmp.path()));
        const QHeaderView* header = panel.tableView()->horizontalHeader();
        for (ColumnID c : Columns::all()) {
            const bool hidden = c == ColumnID::created || c == ColumnID::kind || c == ColumnID::opened;
            QCOMPARE(panel.isColumnHidden(c), hidden);
            // Equal visual and logical indexes for every column mean that none has been moved.
            QCOMPARE(header->visualIndex(section(c)), section(c));
        }
        QCOMPARE(header->sortIndicatorSection(), section(ColumnID::name));
        QCOMPARE(header->sortIndicatorOrder(), Qt::AscendingOrder);
        const QAbstractItemModel* model = panel.tableView()->model();
        QCOMPARE(model->headerData(section(ColumnID::name), Qt::Horizontal).toString(),
                 tr2(u"Název", u"Name"));
        QCOMPARE(model->headerData(section(ColumnID::opened), Qt::Horizontal).toString(),
                 tr2(u"Otevřeno", u"Last Opened"));
        // The mask drops the vertical part, so right-aligned passes whether or not it is combined
        // with a vertical flag. The header and the cell are checked separately because the model
        // answers for each through a different call.
        QCOMPARE(model->headerData(section(ColumnID::size), Qt::Horizontal, Qt::TextAlignmentRole)
                         .value<Qt::Alignment>() &
                     Qt::AlignHorizontal_Mask,
                 Qt::AlignRight);
        QCOMPARE(model->index(0, section(ColumnID::size)).data(Qt::TextAlignmentRole).value<Qt::Alignment>() &
                     Qt::AlignHorizontal_Mask,
                 Qt::AlignRight);
    }

    void hiddenColumnsAreStoredPerKey()
    {
        {
            // The inner scope destroys this panel before the next one with the same key is built,
            // so what the second panel knows can come from the preferences alone.
            FilePanelView a(u"panelA"_qs);
            QVERIFY(listed(a));
            a.toggleColumn(ColumnID::permissions);
            QVERIFY(a.isColumnHidden(ColumnID::permissions));
            // "permissions" was hidden last yet stands first, so the list is not kept in the order
            // of the toggles. The parentheses around the list stop the macro from splitting it at
            // its commas.
            QCOMPARE(storedHidden(u"panelA"_qs),
                     (QStringList{u"permissions"_qs, u"created"_qs, u"kind"_qs, u"opened"_qs}));
        }
        FilePanelView again(u"panelA"_qs);
        QVERIFY(listed(again));
        QVERIFY(again.isColumnHidden(ColumnID::permissions));
        // A panel with another key, built while panelA's list has an extra entry, must not pick
        // that entry up.
        FilePanelView other(u"panelB"_qs);
        QVERIFY(listed(other));
        QVERIFY(!other.isColumnHidden(ColumnID::permissions));

        // The list starts as permissions, created, kind, opened. Each toggle shows a hidden column
        // and so takes its name out, which leaves created and opened.
        again.toggleColumn(ColumnID::permissions);
        again.toggleColumn(ColumnID::kind);
        QCOMPARE(storedHidden(u"panelA"_qs), (QStringList{u"created"_qs, u"opened"_qs}));
    }

    void nameIsNeverHidden()
    {
        // One stored name that must be ignored because the name column cannot be hidden, one that
        // must be obeyed, and one that matches no column and must not upset the rest.
        Preferences::setPanelHiddenColumns(u"panelA"_qs, {u"name"_qs, u"size"_qs, u"bogus"_qs});
        FilePanelView panel(u"panelA"_qs);
        QVERIFY(listed(panel));
        QVERIFY(!panel.isColumnHidden(ColumnID::name));
        QVERIFY(panel.isColumnHidden(ColumnID::size));
        QVERIFY(!panel.isColumnHidden(ColumnID::kind)); // not in the list: shown
        // The ban holds for toggling as well as for the stored list: this call has to leave the
        // column shown.
        panel.toggleColumn(ColumnID::name);
        QVERIFY(!panel.isColumnHidden(ColumnID::name));

        // The menu is never opened here, so its signal is emitted by hand to bring the entries up
        // to date before they are read.
        Q_EMIT panel.columnsMenu()->aboutToShow();
        const QList<QAction*> entries = panel.columnsMenu()->actions();
        QCOMPARE(entries.size(), 8);
        QCOMPARE(entries[0]->text(), tr2(u"Název", u"Name"));
        QVERIFY(entries[0]->isChecked());
        // The entry for the name column is ticked but disabled, so the menu offers no way to hide
        // it.
        QVERIFY(!entries[0]->isEnabled());
        QVERIFY(!entries[1]->isChecked());
        QVERIFY(entries[1]->isEnabled());
        // Entry 1 belongs to the size column, which the stored list hides. Triggering it must show
        // the column, just as toggleColumn() would.
        entries[1]->trigger();
        QVERIFY(!panel.isColumnHidden(ColumnID::size));
    }

    void resetRestoresOrderWidthsAndTheHiddenList()
    {
        // Kept outside the block, because the position is measured on the first panel and compared
        // on the second.
        int nameAt = -1;
        {
            FilePanelView panel(u"panelA"_qs);
            QVERIFY(listed(panel));
            QHeaderView* header = panel.tableView()->horizontalHeader();
            // moveSection() works with visual positions, so the logical section is converted
            // first, and again for the second move because the first one has shifted the columns.
            header->moveSection(header->visualIndex(section(ColumnID::name)), 3);
            header->moveSection(header->visualIndex(section(ColumnID::tags)), 0);
            // Read back instead of assumed: moving tags to the front pushes name from 3 to 4 if
            // tags stood to its right, and leaves it at 3 if tags stood to its left.
            nameAt = header->visualIndex(section(ColumnID::name));
            QVERIFY(nameAt > 0);
            header->resizeSection(section(ColumnID::size), 150);
            // Kind is hidden by init(), so this shows it. The change gives resetColumns() a hidden
            // list to restore, besides the order and the widths.
            panel.toggleColumn(ColumnID::kind);
        }
        // The order and widths come back with the next panel of the same key.
        FilePanelView panel(u"panelA"_qs);
        QVERIFY(listed(panel));
        QHeaderView* header = panel.tableView()->horizontalHeader();
        QCOMPARE(header->visualIndex(section(ColumnID::tags)), 0);
        QCOMPARE(header->visualIndex(section(ColumnID::name)), nameAt);
        QCOMPARE(header->sectionSize(section(ColumnID::size)), 150);
        QVERIFY(!panel.isColumnHidden(ColumnID::kind));
        // panelA's new order must stay with its own key, so tags is still in its original place
        // here.
        FilePanelView other(u"panelB"_qs);
        QVERIFY(listed(other));
        QCOMPARE(other.tableView()->horizontalHeader()->visualIndex(section(ColumnID::tags)),
                 section(ColumnID::tags));

        // The reset acts on the open panel, so the header fetched above shows the result at once
        // and no new panel is needed.
        panel.resetColumns();
        // Overwritten at each shown column, so it ends as the last of them. That column is left
        // out of the width check below, since its width depends on the table and not on its
        // default.
        int lastVisible = -1;
        for (ColumnID c : Columns::all()) {
            QCOMPARE(header->visualIndex(section(c)), section(c));
            QCOMPARE(panel.isColumnHidden(c), !PanelColumns::visibleByDefault(c));
            if (!panel.isColumnHidden(c))
                lastVisible = section(c);
        }
        // The last visible column stretches to the table's edge.
        for (ColumnID c : Columns::all())
            if (!panel.isColumnHidden(c) && section(c) != lastVisible)
                QCOMPARE(header->sectionSize(section(c)), PanelColumns::defaultWidth(c));
        // The reset writes the default list out. Had it just removed the entry, storedHidden()
        // would return "<absent>" here.
        QCOMPARE(storedHidden(u"panelA"_qs), (QStringList{u"created"_qs, u"kind"_qs, u"opened"_qs}));
    }

    // Both sides of the layout are covered: columns that must shrink or grow to fill the table,
    // and columns whose minimum widths add up to more than the table has.
    void columnsFillTheTable_data()
    {
        QTest::addColumn<int>("panelWidth");
        QTest::addColumn<bool>("allColumns");
        QTest::addColumn<bool>("scrolls"); // the minimums need more than the width
        QTest::newRow("narrower than the defaults") << 600 << false << false;
        QTest::newRow("wider than the defaults") << 1100 << false << false;
        QTest::newRow("all eight, narrower than their minimums") << 600 << true << true;
    }
    void columnsFillTheTable()
    {
        QFETCH(int, panelWidth);
        QFETCH(bool, allColumns);
        QFETCH(bool, scrolls);
        // An empty list hides nothing. It has to be stored before the panel is built, and init()
        // puts the usual list back before the next row.
        if (allColumns)
            Preferences::setPanelHiddenColumns(u"panelA"_qs, {});
        FilePanelView panel(u"panelA"_qs);
        panel.resize(panelWidth, 300);
        panel.show();
        // The widths depend on the real size of the table's viewport, so they are measured once
        // the window is on screen.
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        QVERIFY(listed(panel));
        PanelTableView* table = panel.tableView();
        const QHeaderView* header = table->horizontalHeader();
        int total = 0;
        for (ColumnID c : Columns::all()) {
            // A hidden section reports a size of 0, which would fail the check against the minimum
            // width.
            if (panel.isColumnHidden(c))
                continue;
            QVERIFY(header->sectionSize(section(c)) >= PanelColumns::minimumWidth(c));
            total += header->sectionSize(section(c));
        }
        // The scroll bar can appear or vanish a little later, through the event loop, so the check
        // is repeated until it holds or times out.
        QTRY_COMPARE(table->horizontalScrollBar()->isVisible(), scrolls);
        // Without scrolling the shown columns must add up to the viewport exactly, with neither a
        // gap at the right edge nor a column running past it.
        if (!scrolls)
            QCOMPARE(total, table->viewport()->width());
        // Each column keeps its share: the name column stays the widest.
        for (ColumnID c : {ColumnID::size, ColumnID::permissions, ColumnID::tags})
            QVERIFY2(header->sectionSize(section(ColumnID::name)) >= header->sectionSize(section(c)),
                     qPrintable(u"%1: %2 < %3"_qs.arg(PanelColumns::title(c))
                                    .arg(header->sectionSize(section(ColumnID::name)))
                                    .arg(header->sectionSize(section(c)))));
    }

    // Gives a file a date from last year with two digits in the day, month, hour and minute,
    // narrows the date column, and measures whether the text fits the room that the style leaves
    // for it.
    void aTypicalDateShowsWhole()
    {
        // The 28th of December last year at 22:58, in the date style in force.
        const QDateTime typical(QDate(QDate::currentDate().year() - 1, 12, 28), QTime(22, 58));
        const QString file = tmp.filePath(u"dated.txt"_qs);
        touch(file);
        // The first entry is the access time, which UTIME_OMIT leaves alone, and the second is the
        // modification time that the column shows. The order is fixed by utimensat().
        const timespec times[2] = {{0, UTIME_OMIT}, {typical.toSecsSinceEpoch(), 0}};
        QVERIFY(::utimensat(AT_FDCWD, QFile::encodeName(file).constData(), times, 0) == 0);

        FilePanelView panel(u"panelA"_qs);
        panel.resize(500, 300);
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        // Loaded after the time has been set, so the row is sure to carry the date from last year.
        QVERIFY(load(panel, tmp.path()));
        PanelTableView* table = panel.tableView();
        QHeaderView* header = table->horizontalHeader();
        // Made as narrow as the user can: a date still shows whole.
        header->resizeSection(section(ColumnID::modified), 60);
        const QModelIndex cell =
            table->model()->index(panel.rowIndexes({u"dated.txt"_qs}).first(), section(ColumnID::modified));
        const QString text = cell.data().toString();
        // Makes sure that the cell shows the date set above. Either the year or the day is enough,
        // because the date style in force may leave one of them out.
        QVERIFY(text.contains(QString::number(typical.date().year())) || text.contains(u"28"_qs));
        // Filled in with the cell's own rectangle, text and font, so that the style can say where
        // the text would go. Without HasDisplay it would reckon with a cell that has no text.
        QStyleOptionViewItem option;
        option.initFrom(table->viewport());
        option.rect = table->visualRect(cell);
        option.text = text;
        option.font = PanelModel::cellFont(ColumnID::modified);
        option.features |= QStyleOptionViewItem::HasDisplay;
        const QRect textRect = table->style()->subElementRect(QStyle::SE_ItemViewItemText, &option, table);
        // Qt's item views keep this margin free on both sides of the text, so it is subtracted
        // twice: a text rectangle 100 wide with a margin of 3 leaves 94 for the date.
        const int margin = table->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, table) + 1;
        QVERIFY2(QFontMetrics(option.font).horizontalAdvance(text) <= textRect.width() - 2 * margin,
                 qPrintable(
                     u"%1 in %2 points"_qs.arg(text).arg(header->sectionSize(section(ColumnID::modified)))));
        // Later tests compare the complete list of names in the shared folder, so the extra file
        // has to go.
        QFile::remove(file);
    }

    void headerClickSortsFoldersFirstAndKeepsTheSelection()
    {
        FilePanelView panel(u"panelA"_qs);
        QVERIFY(listed(panel));
        panel.resize(900, 400);
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        // The selection is handed over with the load, and the checks below follow the same two
        // files through each new order.
        QVERIFY(load(panel, tmp.path(), QSet<QString>{u"mid.txt"_qs, u"big.bin"_qs}));
        QCOMPARE(itemNames(panel),
                 (QStringList{u"folder"_qs, u"big.bin"_qs, u"mid.txt"_qs, u"small.txt"_qs}));

        QHeaderView* header = panel.tableView()->horizontalHeader();
        // Ten pixels in from the left edge keeps the click off the border between two columns,
        // where a press would start a resize instead of a sort.
        const QPoint sizeHeader(header->sectionViewportPosition(section(ColumnID::size)) + 10,
                                header->height() / 2);
        // The click goes to the header's viewport, the widget that receives mouse events in a Qt
        // scroll area, and the point is in its coordinates.
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, sizeHeader);
        QCOMPARE(header->sortIndicatorSection(), section(ColumnID::size));
        // Ascending by size gives 10, 300, 5000 for the files, with the folder ahead of them.
        QCOMPARE(itemNames(panel),
                 (QStringList{u"folder"_qs, u"small.txt"_qs, u"mid.txt"_qs, u"big.bin"_qs}));
        // The same two files stay selected although their rows have changed. They are returned in
        // row order, so mid.txt (300) now comes before big.bin (5000).
        QCOMPARE(selectedNames(panel), (QStringList{u"mid.txt"_qs, u"big.bin"_qs}));

        // A second click on the same column turns the order round. The files are reversed, but the
        // folder stays first, so it takes no part in the reversal.
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, sizeHeader);
        QCOMPARE(header->sortIndicatorOrder(), Qt::DescendingOrder);
        QCOMPARE(itemNames(panel),
                 (QStringList{u"folder"_qs, u"big.bin"_qs, u"mid.txt"_qs, u"small.txt"_qs}));
        QCOMPARE(selectedNames(panel), (QStringList{u"big.bin"_qs, u"mid.txt"_qs}));

        // Another column starts ascending again.
        const QPoint nameHeader(header->sectionViewportPosition(section(ColumnID::name)) + 10,
                                header->height() / 2);
        // Size descending and name ascending give the same list for these files, so it is the
        // indicator that shows the direction going back to ascending.
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, nameHeader);
        QCOMPARE(header->sortIndicatorOrder(), Qt::AscendingOrder);
        QCOMPARE(itemNames(panel),
                 (QStringList{u"folder"_qs, u"big.bin"_qs, u"mid.txt"_qs, u"small.txt"_qs}));
    }

    void sortingOrGroupingWhileAListingRunsHolds_data()
    {
        QTest::addColumn<bool>("group"); // else sort by size
        QTest::newRow("sorted by size") << false;
        QTest::newRow("grouped by kind") << true;
    }
    // Changes the sorting or the grouping after a load has started and before its result is in.
    // The result must then be arranged by the new setting and not by the one in force when the
    // load began.
    void sortingOrGroupingWhileAListingRunsHolds()
    {
        QFETCH(bool, group);
        FilePanelView panel(u"panelA"_qs);
        QVERIFY(listed(panel));
        panel.load(QUrl::fromLocalFile(tmp.path()));
        // Before the listing's result arrives (it comes through the event loop).
        QVERIFY(panel.isListing());
        if (group)
            panel.setGrouping(Grouping::kind);
        else
            panel.tableView()->horizontalHeader()->setSortIndicator(section(ColumnID::size),
                                                                    Qt::AscendingOrder);
        // Runs the event loop until the listing is done, so the rows read below come from its
        // result.
        QVERIFY(listed(panel));
        if (group) {
            // With no rows the loop below would pass without checking anything. All rows are group
            // headers because the groups start collapsed.
            QVERIFY(!panel.rows().isEmpty());
            for (const PanelRow& row : panel.rows())
                QVERIFY(row.isGroup());
        } else {
            QCOMPARE(itemNames(panel),
                     (QStringList{u"folder"_qs, u"small.txt"_qs, u"mid.txt"_qs, u"big.bin"_qs}));
        }
    }

    void rowMenuEntriesInOrder()
    {
        // Declared before the panels, so it is destroyed after them and the pointer given to
        // setDelegate() stays valid for as long as the panel lives.
        RecordingDelegate delegate;
        FilePanelView panel(u"panelA"_qs);
        QVERIFY(listed(panel));
        FilePanelView other(u"panelB"_qs);
        QVERIFY(listed(other));
        delegate.a = &panel;
        delegate.b = &other;
        panel.setDelegate(&delegate);
        // One selected file gives the entries that act on a selection something to work with.
        QVERIFY(load(panel, tmp.path(), QSet<QString>{u"mid.txt"_qs}));
        Q_EMIT panel.rowMenu()->aboutToShow();
        QStringList titles;
        QStringList enabled;
        for (QAction* action : panel.rowMenu()->actions()) {
            if (!action->isVisible())
                continue; // the volume entries, shown for a volume only
            // Separators are recorded as "-", so a single comparison checks the titles, their
            // order and the way they are grouped.
            titles.append(action->isSeparator() ? u"-"_qs : shownTitle(action));
            if (action->isEnabled() && !action->isSeparator())
                enabled.append(shownTitle(action));
        }
        const QStringList expected = english() ? QStringList{u"Open"_qs,
                                                             u"Quick Look"_qs,
                                                             u"Show in File Manager"_qs,
                                                             u"-"_qs,
                                                             u"Rename"_qs,
                                                             u"Move to Trash"_qs,
                                                             u"-"_qs,
                                                             u"Group By"_qs,
                                                             u"Tags"_qs,
                                                             u"-"_qs,
                                                             u"Copy to Other Panel"_qs,
                                                             u"Move to Other Panel"_qs,
                                                             u"Share…"_qs,
                                                             u"-"_qs,
                                                             u"Copy Path"_qs,
                                                             u"-"_qs,
                                                             u"New Folder"_qs,
                                                             u"Refresh"_qs}
                                               : QStringList{u"Otevřít"_qs,
                                                             u"Rychlý náhled"_qs,
                                                             u"Zobrazit ve správci souborů"_qs,
                                                             u"-"_qs,
                                                             u"Přejmenovat"_qs,
                                                             u"Přesunout do koše"_qs,
                                                             u"-"_qs,
                                                             u"Seskupit"_qs,
                                                             u"Značky"_qs,
                                                             u"-"_qs,
                                                             u"Kopírovat do druhého panelu"_qs,
                                                             u"Přesunout do druhého panelu"_qs,
                                                             u"Sdílet…"_qs,
                                                             u"-"_qs,
                                                             u"Kopírovat cestu"_qs,
                                                             u"-"_qs,
                                                             u"Nová složka"_qs,
                                                             u"Obnovit"_qs};
        QCOMPARE(titles, expected);
        // Every entry can be triggered safely, also those whose work comes later. Those that
        // change files are left out (copy, move and the Trash: tst_panel_transfers).
        const QStringList leftOut{tr2(u"Otevřít", u"Open"), tr2(u"Přesunout do koše", u"Move to Trash"),
                                  tr2(u"Kopírovat do druhého panelu", u"Copy to Other Panel"),
                                  tr2(u"Přesunout do druhého panelu", u"Move to Other Panel")};
        // The loop runs over the list that actions() returned, so a triggered entry cannot disturb
        // it by changing the menu. Entries with a submenu are skipped, as they just open it.
        for (QAction* action : panel.rowMenu()->actions())
            if (!action->isSeparator() && !action->menu() && !leftOut.contains(shownTitle(action)))
                action->trigger();
        // These titles were collected before anything was triggered, so they describe the menu as
        // it was first shown.
        QVERIFY(enabled.contains(tr2(u"Obnovit", u"Refresh")));
        QVERIFY(enabled.contains(tr2(u"Seskupit", u"Group By")));

        // The signal is emitted again after the panel turns busy, because that is when the entries
        // take on their new state. While the job lasts, not one of them may be enabled.
        panel.setBusy(u"job"_qs);
        Q_EMIT panel.rowMenu()->aboutToShow();
        for (QAction* action : panel.rowMenu()->actions())
            QVERIFY(action->isSeparator() || !action->isEnabled());
        panel.setBusy(std::nullopt);
    }

    void headerMenu()
    {
        FilePanelView panel(u"panelA"_qs);
        QVERIFY(listed(panel));
        const QList<QAction*> entries = panel.headerMenu()->actions();
        QCOMPARE(entries.size(), 3);
        // Compares pointers: the header menu holds the same columns menu that the panel hands out,
        // not a second one with the same entries.
        QCOMPARE(entries[0]->menu(), panel.columnsMenu());
        QCOMPARE(entries[0]->text(), tr2(u"Sloupce", u"Columns"));
        QVERIFY(entries[1]->isSeparator());
        QCOMPARE(entries[2]->text(), tr2(u"Obnovit výchozí sloupce", u"Restore Default Columns"));
        // Size is shown by default, so it is hidden first to give the restore entry a visible
        // effect.
        panel.toggleColumn(ColumnID::size);
        entries[2]->trigger();
        QVERIFY(!panel.isColumnHidden(ColumnID::size));
    }

    // Checks the group menu in a folder, where it must work, and then in the same panel in the
    // computer view, where it must be disabled and the chosen grouping must have no effect.
    void groupMenuIsDisabledInTheComputerView()
    {
        FilePanelView panel(u"panelA"_qs);
        QVERIFY(listed(panel));
        Q_EMIT panel.groupMenu()->aboutToShow();
        QList<QAction*> entries = panel.groupMenu()->actions();
        QCOMPARE(entries.size(), 9); // eight modes and a separator after "none"
        QVERIFY(entries[1]->isSeparator());
        QCOMPARE(shownTitle(entries[2]), tr2(u"Podle typu", u"Kind"));
        // The first entry is the "none" mode, ticked because init() stored that mode for this key.
        QVERIFY(entries[0]->isChecked() && entries[0]->isEnabled());
        // The choice must reach both the open panel and its stored setting.
        entries[2]->trigger();
        QCOMPARE(panel.grouping(), Grouping::kind);
        QCOMPARE(Preferences::panelGrouping(u"panelA"_qs), u"kind"_qs);

        // Grouping by kind is still chosen at this point, so finding no group rows below shows
        // that the computer view ignores it.
        QVERIFY(showComputer(panel));
        Q_EMIT panel.groupMenu()->aboutToShow();
        for (QAction* action : panel.groupMenu()->actions())
            QVERIFY(action->isSeparator() || !action->isEnabled());
        for (const PanelRow& row : panel.rows())
            QVERIFY(!row.isGroup());
    }

    void choosingTheModeInForceCollapsesEveryGroup()
    {
        FilePanelView panel(u"panelA"_qs);
        QVERIFY(listed(panel));
        QVERIFY(load(panel, tmp.path()));
        panel.setGrouping(Grouping::kind);
        // Groups start collapsed. Opening the first one puts its members right below its header,
        // which is why row 1 is no longer a group.
        panel.toggleGroup(0);
        QVERIFY(!panel.expandedGroups().isEmpty());
        QVERIFY(!panel.rows()[1].isGroup());
        // Choosing the mode already in force is not ignored: it closes the group opened above and
        // leaves just the headers.
        panel.setGrouping(Grouping::kind);
        QVERIFY(panel.expandedGroups().isEmpty());
        for (const PanelRow& row : panel.rows())
            QVERIFY(row.isGroup());
    }

    void collapsingDropsTheSelectionInsideTheGroupAndHeadersNeverSelect()
    {
        FilePanelView panel(u"panelA"_qs);
        QVERIFY(listed(panel));
        QVERIFY(load(panel, tmp.path()));
        panel.setGrouping(Grouping::sizeMB);
        // Folders first, then the one bracket holding the three files.
        QCOMPARE(panel.rows().size(), 2);
        panel.toggleGroup(1);
        select(panel, {u"mid.txt"_qs, u"small.txt"_qs});
        QCOMPARE(panel.selectedItems().size(), 2);
        // The rows are now two headers and three files. The folder's group is still closed, so the
        // folder has no row to select and the count is 3.
        panel.tableView()->selectAll();
        QCOMPARE(panel.selectedItems().size(), 3); // the header rows are never among them
        QCOMPARE(panel.selectedRowCount(), 3);
        // Looks at the flags as well as the result: header rows are not selectable in the model,
        // so no way of selecting in the view can include them.
        for (int row = 0; row < panel.rows().size(); ++row)
            if (panel.rows()[row].isGroup())
                QVERIFY(!(panel.tableView()->model()->flags(panel.tableView()->model()->index(row, 0)) &
                          Qt::ItemIsSelectable));
        // Closing the group takes its files out of the rows, and they must leave the selection
        // too, or commands could act on items that the user no longer sees.
        panel.toggleGroup(1);
        QVERIFY(panel.selectedItems().isEmpty());
        QVERIFY(!panel.statusText().contains(u'·'));
    }

    // However narrow the panel, every title shows whole with its sort arrow; what does not
    // fit scrolls.
    void titlesShowWholeInANarrowPanel()
    {
        Preferences::setPanelHiddenColumns(u"panelA"_qs, {});
        FilePanelView panel(u"panelA"_qs);
        panel.resize(320, 300);
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        QVERIFY(listed(panel));
        // sectionSizeHint() is the width that the header itself asks for to draw a title, so it
        // serves as the lower limit for each column.
        const QHeaderView* header = panel.tableView()->horizontalHeader();
        for (ColumnID c : Columns::all())
            QVERIFY2(header->sectionSize(section(c)) >= header->sectionSizeHint(section(c)),
                     qPrintable(PanelColumns::title(c)));
    }

    // The Kind column opens wide enough for the kinds of everyday files (a presentation's
    // long kind among them); a longer one is cut and shows whole in its tool tip.
    void commonKindsShowWholeInTheKindColumn()
    {
        // A folder of its own keeps these files out of the lists that other tests compare. It is
        // declared before the panel and so is removed after the panel is gone.
        QTemporaryDir kinds;
        const QStringList common{u"slides.pptx"_qs, u"slides.odp"_qs, u"sheet.xlsx"_qs, u"letter.docx"_qs,
                                 u"notes.txt"_qs,   u"paper.pdf"_qs,  u"photo.jpg"_qs,  u"script.py"_qs};
        for (const QString& name : common + QStringList{u"backup.tar.gz"_qs})
            touch(kinds.filePath(name));
        // Not the last column, which takes up the rest of the table's width.
        Preferences::setPanelHiddenColumns(u"panelA"_qs, {u"created"_qs});
        FilePanelView panel(u"panelA"_qs);
        panel.resize(1400, 300);
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        QVERIFY(load(panel, kinds.path()));
        PanelTableView* table = panel.tableView();
        // In a table this wide the column may have been stretched. It is set back to its default
        // width, and the next check makes sure that the header kept it, since the test is about
        // that width.
        table->horizontalHeader()->resizeSection(section(ColumnID::kind),
                                                 PanelColumns::defaultWidth(ColumnID::kind));
        QCOMPARE(table->horizontalHeader()->sectionSize(section(ColumnID::kind)),
                 PanelColumns::defaultWidth(ColumnID::kind));
        for (const QString& name : common) {
            const QModelIndex cell =
                table->model()->index(panel.rowIndexes({name}).first(), section(ColumnID::kind));
            QVERIFY2(cellShowsWhole(table, cell), qPrintable(cell.data().toString()));
        }
        const QModelIndex archive =
            table->model()->index(panel.rowIndexes({u"backup.tar.gz"_qs}).first(), section(ColumnID::kind));
        // Whether this kind fits depends on its wording and on the font, so both outcomes are
        // allowed. The tool tip is needed just when the text is cut.
        if (!cellShowsWhole(table, archive)) {
            const QRect rect = table->visualRect(archive);
            // Clears any earlier tool tip, so the one found below comes from this event.
            QToolTip::hideText();
            // The event carries the point twice, in the viewport's coordinates and in the
            // screen's. Sending it directly spares the test from moving the pointer and waiting
            // for the hover delay.
            QHelpEvent help(QEvent::ToolTip, rect.center(), table->viewport()->mapToGlobal(rect.center()));
            QApplication::sendEvent(table->viewport(), &help);
            QTRY_VERIFY(QToolTip::isVisible());
            QCOMPARE(QToolTip::text(), archive.data().toString());
            QToolTip::hideText();
        }
    }

    // A text cut in its cell ends in "…" and shows whole in a tool tip.
    void cutTextsShowWholeInAToolTip()
    {
        // Kind is hidden by default and has to be shown here. With all the columns on, the table
        // also has less room to widen it.
        Preferences::setPanelHiddenColumns(u"panelA"_qs, {});
        FilePanelView panel(u"panelA"_qs);
        panel.resize(900, 300);
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        QVERIFY(load(panel, tmp.path()));
        PanelTableView* table = panel.tableView();
        table->horizontalHeader()->resizeSection(section(ColumnID::kind),
                                                 PanelColumns::minimumWidth(ColumnID::kind));
        const QModelIndex kind =
            table->model()->index(panel.rowIndexes({u"mid.txt"_qs}).first(), section(ColumnID::kind));
        const QString full = kind.data().toString();
        const QRect cell = table->visualRect(kind);
        // If the kind fitted, there would be no cut text and the tool tip check below would say
        // nothing, so this is checked first.
        QVERIFY2(QFontMetrics(PanelModel::cellFont(ColumnID::kind)).horizontalAdvance(full) > cell.width(),
                 qPrintable(full)); // the fixture: a kind wider than its column
        QToolTip::hideText();
        QHelpEvent help(QEvent::ToolTip, cell.center(), table->viewport()->mapToGlobal(cell.center()));
        QApplication::sendEvent(table->viewport(), &help);
        QTRY_VERIFY(QToolTip::isVisible());
        QCOMPARE(QToolTip::text(), full);
        QToolTip::hideText();

        // A short text shows whole and needs none.
        const QModelIndex size =
            table->model()->index(panel.rowIndexes({u"mid.txt"_qs}).first(), section(ColumnID::size));
        const QRect sizeCell = table->visualRect(size);
        QHelpEvent shortHelp(QEvent::ToolTip, sizeCell.center(),
                             table->viewport()->mapToGlobal(sizeCell.center()));
        QApplication::sendEvent(table->viewport(), &shortHelp);
        // hideText() may leave the old tool tip up for a moment. A visible tip is therefore
        // accepted as long as it does not show the size cell's text.
        QVERIFY(!QToolTip::isVisible() || QToolTip::text() != size.data().toString());
    }

    // Tags that do not all fit end in "…"; when they fit they show as they are.
    void tagsThatDoNotFitEndInAnEllipsis()
    {
        const QList<FinderTag::Run> runs =
            FinderTag::attributedString({{u"Work"_qs, 6}, {u"Home"_qs, 4}, {u"Important"_qs, 0}});
        QFont font = QApplication::font();
        // A fixed pixel size keeps the text widths independent of the point size in the
        // application's font.
        font.setPixelSize(12);
        const QFontMetrics metrics(font);
        int total = 0;
        for (const FinderTag::Run& run : runs)
            total += metrics.horizontalAdvance(run.text);
        // A width exactly equal to the text counts as enough, so no run may be dropped or cut.
        QCOMPARE(PanelItemDelegate::fittedTagRuns(runs, metrics, total).size(), runs.size());
        // From slightly too narrow down to room for the ellipsis alone. If the whole text were 150
        // wide, the first three widths would be 145, 100 and 50.
        for (int width : {total - 5, total * 2 / 3, total / 3, metrics.horizontalAdvance(u"…"_qs)}) {
            const QList<FinderTag::Run> shown = PanelItemDelegate::fittedTagRuns(runs, metrics, width);
            QVERIFY(shown.size() <= runs.size());
            // Reading the last run requires at least one to be there, so even the narrowest width
            // must give back a run holding the ellipsis.
            QVERIFY2(shown.last().text.endsWith(u'…'), qPrintable(QString::number(width)));
            // The ellipsis is counted with the rest: cutting the text and then adding it must not
            // take the result past the given width.
            int used = 0;
            for (const FinderTag::Run& run : shown)
                used += metrics.horizontalAdvance(run.text);
            QVERIFY2(used <= width, qPrintable(QString::number(width)));
        }
    }

    // The action buttons are never squeezed and their titles never cut: in a narrow panel
    // the titles drop the keys, then the icons stand alone; in a wide one they are whole again.
    void actionButtonTitlesFitTheirRow()
    {
        FilePanelView panel(u"panelA"_qs);
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        QVERIFY(listed(panel));
        const QList<Command> actions{Command::copyToOtherPanel, Command::moveToOtherPanel,
                                     Command::moveSelectedToTrash, Command::renameSelected,
                                     Command::shareSelected};
        const QString deleteTitle = tr2(u"Smazat [Del]", u"Delete [Del]");
        // The width of 900 comes first and last, so the titles must also return to full length
        // after they have been shortened.
        for (int width : {900, 420, 260, 900}) {
            panel.resize(width, 300);
            QTRY_COMPARE(panel.width(), width);
            for (Command c : actions) {
                QAbstractButton* b = panel.headerBar()->button(c);
                // The layout may settle after the resize, so the width is tried repeatedly. The
                // text is read afterwards, when the button has the title chosen for this width.
                QTRY_VERIFY2(b->width() >= b->sizeHint().width(), qPrintable(b->text()));
                QVERIFY2(!b->text().contains(u'…'), qPrintable(b->text()));
            }
            const QString shown = panel.headerBar()->button(Command::moveSelectedToTrash)->text();
            // The exact title is required at full width. At 420 and 260 it just has to differ from
            // the full one, which leaves the header bar free to choose its shorter form.
            if (width == 900)
                QCOMPARE(shown, deleteTitle);
            else
                QVERIFY2(shown != deleteTitle, qPrintable(shown));
        }
    }

    void cellToolTips()
    {
        FilePanelView panel(u"panelA"_qs);
        QVERIFY(listed(panel));
        QVERIFY(load(panel, tmp.path()));
        const QAbstractItemModel* model = panel.tableView()->model();
        const int row = panel.rowIndexes({u"mid.txt"_qs}).first();
        // The name cell offers the file's full path, which the column itself does not show.
        QCOMPARE(model->index(row, section(ColumnID::name)).data(Qt::ToolTipRole).toString(),
                 tmp.filePath(u"mid.txt"_qs));
        // An invalid value means that the model has no tool tip of its own for these cells, which
        // is different from an empty text.
        QVERIFY(!model->index(row, section(ColumnID::tags)).data(Qt::ToolTipRole).isValid());
        QVERIFY(!model->index(row, section(ColumnID::size)).data(Qt::ToolTipRole).isValid());
    }
};

// The class uses Q_OBJECT inside a .cpp file, so the generated moc code is included at the end,
// where the class is already fully defined.
TANDRO_TEST_MAIN(TestPanelColumns)
#include "tst_panel_columns.moc"
