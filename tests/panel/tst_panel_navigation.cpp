// SPDX-License-Identifier: GPL-3.0-or-later
// tandro-test: bilingual
// A panel on real folders: listing, navigation, start-up rules, failures and the status line.
#include "core/Localization.h"
#include "core/Preferences.h"
#include "platform/DirectoryWatcher.h"
#include "platform/Volumes.h"
#include "support/PanelTestSupport.h"
#include "support/ScriptedPrompt.h"
#include "support/TestMain.h"
#include "widgets/BusyOverlayView.h"

#include <QScrollBar>

#include <algorithm>

using namespace paneltest;

namespace {
// Drives a file panel through real folders and checks where it ends up, what it selects, and what
// its path bar, history and status line say. Before a test runs, init() gives it a new temporary
// directory and resets the stored preferences, which a panel reads when it is constructed.
// Navigation finishes later than the call that starts it, so the tests wait for the listing before
// they look at the result. Expected texts are given in Czech and English, and the language of the
// test run decides which one counts.
bool english()
{
    return testsupport::testLanguage() == u"en";
}
// Takes the Czech text first and the English one second. A test language other than "en" gets the
// Czech text.
QString tr2(const char16_t* cs, const char16_t* en)
{
    return english() ? QString::fromUtf16(en) : QString::fromUtf16(cs);
}
} // namespace

// Holds the directory through a pointer so that init() can replace it. Qt Test calls init() before
// each test function and again before each of its data rows, so no files carry over between them.
class TestPanelNavigation : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> tmp;
    // Valid only once init() has run, so the _data functions cannot use it for their rows.
    QString path(const QString& relative) const { return tmp->filePath(relative); }
    void mkdirs(const QStringList& relatives)
    {
        for (const QString& r : relatives)
            QVERIFY(QDir().mkpath(path(r)));
    }

private Q_SLOTS:
    void init()
    {
        // Assigning the new directory destroys the old one, and QTemporaryDir removes its files
        // with it.
        tmp = std::make_unique<QTemporaryDir>();
        QVERIFY(tmp->isValid());
        // Preferences outlive a single test: startupRules(), for one, leaves "home" or an unknown
        // value behind. The home folder is a starting path that exists, unlike a folder of the
        // directory just removed.
        Preferences::setStartupFolder(u"last"_qs);
        Preferences::setPanelPath(u"panelA"_qs, QDir::homePath());
        Preferences::setPanelGrouping(u"panelA"_qs, u"none"_qs); // a grouped panel shows collapsed groups
    }

    void refreshKeepsSelectionAndExpandedGroupsAnotherFolderCollapses()
    {
        mkdirs({u"work/alpha"_qs, u"work/beta"_qs, u"other"_qs});
        touch(path(u"work/report.pdf"_qs), 10);
        touch(path(u"work/notes.txt"_qs), 10);
        FilePanelView panel(u"panelA"_qs);
        QVERIFY(listed(panel));
        QVERIFY(load(panel, path(u"work"_qs)));
        panel.setGrouping(Grouping::kind);
        QVERIFY(panel.rows().first().isGroup());
        // Groups start collapsed. The folders group, at row 0, has to be open before beta has a
        // row that can be selected.
        panel.toggleGroup(0); // the folders
        select(panel, {u"beta"_qs});

        // Added behind the panel's back, so finding it below proves that refresh() read the folder
        // again.
        touch(path(u"work/later.txt"_qs));
        panel.refresh();
        QVERIFY(listed(panel));
        // Groups are identified by their title, which is why the expected key depends on the
        // language.
        QCOMPARE(panel.expandedGroups(), QSet<QString>{tr2(u"Složky", u"Folders")});
        QCOMPARE(selectedNames(panel), QStringList{u"beta"_qs});
        // The new file belongs to a group that is still collapsed, so itemNames() covers the items
        // of the folder and not just the visible rows.
        QVERIFY(itemNames(panel).contains(u"later.txt"_qs));

        QVERIFY(load(panel, path(u"other"_qs)));
        QVERIFY(panel.expandedGroups().isEmpty());
        // Coming back does not restore the open group either: the expansion belongs to the current
        // stay in a folder.
        QVERIFY(load(panel, path(u"work"_qs)));
        QVERIFY(panel.expandedGroups().isEmpty());
        for (const PanelRow& row : panel.rows())
            QVERIFY(row.isGroup());
    }

    void goUpSelectsTheFolderLeftAndScrollsToIt()
    {
        QStringList names;
        // Padded to three digits, d000 to d299, so that name order equals number order and d250
        // lies far below the first screenful.
        for (int i = 0; i < 300; ++i)
            names.append(u"up/d%1"_qs.arg(i, 3, 10, QLatin1Char('0')));
        mkdirs(names);
        FilePanelView panel(u"panelA"_qs);
        QVERIFY(listed(panel));
        // The table needs a real size and must be shown, or the visible rectangle and the scroll
        // range checked below would mean nothing.
        panel.resize(500, 400);
        panel.show();
        QVERIFY(load(panel, path(u"up/d250"_qs)));
        panel.goUp();
        QVERIFY(listed(panel));
        QCOMPARE(localPath(panel), path(u"up"_qs));
        QCOMPARE(selectedNames(panel), QStringList{u"d250"_qs});
        PanelTableView* table = panel.tableView();
        const int row = panel.rowIndexes({u"d250"_qs}).first();
        // Checks the middle of the row, so a row cut off slightly at the edge still counts as
        // visible.
        QVERIFY(
            table->viewport()->rect().contains(table->visualRect(table->model()->index(row, 0)).center()));
        // Shows that the list had to scroll; in a window tall enough for the 300 rows the check
        // above would pass without it.
        QVERIFY(table->verticalScrollBar()->value() > 0);
    }

    void goUpFromRootShowsTheComputerWithTheRootVolume()
    {
        FilePanelView panel(u"panelA"_qs);
        QVERIFY(listed(panel));
        QVERIFY(load(panel, u"/"_qs));
        panel.goUp();
        QVERIFY(listed(panel));
        QVERIFY(panel.isComputerView());
        // The name of the root volume depends on the machine, so it is looked up and not written
        // into the test.
        const std::optional<Volume> root = Volumes::holding(u"/"_qs);
        QVERIFY(root);
        QCOMPARE(selectedNames(panel), QStringList{root->name});
        // The computer view has no folder path and is stored under this marker, which
        // startupRules() feeds back in at start.
        QCOMPARE(Preferences::panelPath(u"panelA"_qs), std::optional<QString>(u"::computer"_qs));
        // Up in the computer view does nothing; Back comes back to the folder left.
        panel.goUp();
        QVERIFY(listed(panel));
        QVERIFY(panel.isComputerView());
        QCOMPARE(panel.posixPath(), tr2(u"Počítač  (disky a síť)", u"Computer  (disks and network)"));
        QCOMPARE(panel.pathBar()->componentTitles(), QStringList{tr2(u"Počítač", u"Computer")});
        // Emitted directly with the empty path of that item; the panel must take it as no move.
        Q_EMIT panel.pathBar()->clicked(QString()); // the one item leads nowhere
        QVERIFY(listed(panel));
        QVERIFY(panel.isComputerView());
        // A single step back reaches the root folder, so neither the second goUp() nor the click
        // left an entry in the history.
        panel.goBack();
        QVERIFY(listed(panel));
        QCOMPARE(localPath(panel), u"/"_qs);
    }

    // Going home selects nothing of the folder left behind: the first row is the cursor.
    void goHomeSelectsTheFirstRow()
    {
        mkdirs({u"elsewhere/x"_qs});
        // Makes sure that the home folder has at least one visible item, since the check at the
        // end takes the first one.
        touch(QDir::home().filePath(u"home-file"_qs));
        FilePanelView panel(u"panelA"_qs);
        QVERIFY(listed(panel));
        QVERIFY(load(panel, QDir::homePath(), QSet<QString>{u"home-file"_qs}));
        QCOMPARE(selectedNames(panel), QStringList{u"home-file"_qs});
        // Leaves with x selected, a name that going home must not try to carry over.
        QVERIFY(load(panel, path(u"elsewhere"_qs), QSet<QString>{u"x"_qs}));
        panel.goHome();
        QVERIFY(listed(panel));
        QCOMPARE(localPath(panel), QDir::cleanPath(QDir::homePath()));
        QCOMPARE(panel.selectedItems(), QList<FileItemPtr>{panel.items().first()});
    }

    void startupRules_data()
    {
        QTest::addColumn<QString>("startupFolder");
        QTest::addColumn<QString>("stored"); // "<dir>" stands for an existing folder
        QTest::addColumn<bool>("computer");
        QTest::addColumn<bool>("inHome");
        QTest::newRow("last, a folder") << u"last"_qs << u"<dir>"_qs << false << false;
        QTest::newRow("last, the computer") << u"last"_qs << u"::computer"_qs << true << false;
        // The root folder is an existing ancestor here, yet the panel goes home. Climbing to the
        // nearest ancestor is what happens when a folder vanishes while it is shown.
        QTest::newRow("last, a vanished folder") << u"last"_qs << u"/no/such/folder"_qs << false << true;
        QTest::newRow("home ignores a folder") << u"home"_qs << u"<dir>"_qs << false << true;
        QTest::newRow("home ignores the computer") << u"home"_qs << u"::computer"_qs << false << true;
        // The stored folder is opened just as with "last", so an unreadable setting does not send
        // the user home.
        QTest::newRow("unknown value counts as last") << u"sometimes"_qs << u"<dir>"_qs << false << false;
    }
    void startupRules()
    {
        QFETCH(QString, startupFolder);
        QFETCH(QString, stored);
        QFETCH(bool, computer);
        QFETCH(bool, inHome);
        mkdirs({u"start"_qs});
        Preferences::setStartupFolder(startupFolder);
        // The data rows are built before init() makes the directory, so they carry a marker that
        // is turned into a real path here. Both preferences must be set before the panel is
        // constructed.
        Preferences::setPanelPath(u"panelA"_qs, stored == u"<dir>" ? path(u"start"_qs) : stored);
        FilePanelView panel(u"panelA"_qs);
        QVERIFY(listed(panel));
        QCOMPARE(panel.isComputerView(), computer);
        // The computer view is no local folder, so the path is compared only for the other rows.
        if (!computer)
            QCOMPARE(localPath(panel), inHome ? QDir::cleanPath(QDir::homePath()) : path(u"start"_qs));
    }

    void hiddenFilesOnAndOff()
    {
        mkdirs({u"h/.config"_qs});
        touch(path(u"h/.profile"_qs));
        touch(path(u"h/visible"_qs));
        FilePanelView panel(u"panelA"_qs);
        QVERIFY(listed(panel));
        QVERIFY(load(panel, path(u"h"_qs)));
        QCOMPARE(itemNames(panel), QStringList{u"visible"_qs});
        panel.setShowHidden(true);
        QVERIFY(listed(panel));
        // The hidden folder comes before the files, and the files follow by name. Changing the
        // setting starts a new listing, hence the wait before each comparison.
        QCOMPARE(itemNames(panel), (QStringList{u".config"_qs, u".profile"_qs, u"visible"_qs}));
        panel.setShowHidden(false);
        QVERIFY(listed(panel));
        QCOMPARE(itemNames(panel), QStringList{u"visible"_qs});
    }

    void pathBarGoesToTheClickedFolder()
    {
        mkdirs({u"p/q/r"_qs});
        FilePanelView panel(u"panelA"_qs);
        QVERIFY(listed(panel));
        QVERIFY(load(panel, path(u"p/q/r"_qs)));
        PathBar* bar = panel.pathBar();
        const QStringList paths = bar->componentPaths();
        // The paths are cumulative, from the root to the shown folder, so a crumb can be followed
        // without putting its path together.
        QCOMPARE(paths.last(), path(u"p/q/r"_qs));
        QCOMPARE(paths.first(), u"/"_qs);
        // Jumps two levels at once, from p/q/r to p, by sending the signal that a click on that
        // crumb would send.
        Q_EMIT bar->clicked(path(u"p"_qs));
        QVERIFY(listed(panel));
        QCOMPARE(localPath(panel), path(u"p"_qs));
        QCOMPARE(selectedNames(panel), QStringList{u"q"_qs}); // the first row
    }

    // A share mounted through GVfs is one crumb named after the share, with its folders below.
    // The FUSE folder is stood in for by a plain folder of the same name.
    void mountedShareGoesByItsName()
    {
        const QString gvfs = qEnvironmentVariable("XDG_RUNTIME_DIR") + u"/gvfs"_qs;
        // The folder name carries the server and the share as key=value pairs, the share
        // percent-encoded: team%20data becomes "Team Data" in the title. The port is not shown
        // there.
        const QString share = gvfs + u"/smb-share:port=4451,server=127.0.0.1,share=team%20data"_qs;
        QVERIFY(QDir().mkpath(share + u"/docs/2024"_qs));
        const QString title = tr2(u"Team Data na 127.0.0.1", u"Team Data on 127.0.0.1");
        FilePanelView panel(u"panelA"_qs);
        QVERIFY(listed(panel));
        QVERIFY(load(panel, share + u"/docs/2024"_qs));
        PathBar* bar = panel.pathBar();
        // The trail starts at the share: the root and the runtime folders above it have no crumbs,
        // unlike in an ordinary path.
        QCOMPARE(bar->componentTitles(), (QStringList{title, u"docs"_qs, u"2024"_qs}));
        QCOMPARE(bar->componentPaths(), (QStringList{share, share + u"/docs"_qs, share + u"/docs/2024"_qs}));
        // The overlay keeps the text of the last load, so it can be read after the listing has
        // finished. The share's title replaces its long path there too.
        QCOMPARE(panel.busyOverlay()->message(),
                 tr2(u"Načítám %1/docs/2024…", u"Loading %1/docs/2024…").arg(title));
        Q_EMIT bar->clicked(share);
        QVERIFY(listed(panel));
        QCOMPARE(bar->componentTitles(), QStringList{title});
        QCOMPARE(panel.busyOverlay()->message(), tr2(u"Načítám %1…", u"Loading %1…").arg(title));
        // Any other folder of GVfs keeps its own name.
        QVERIFY(load(panel, gvfs));
        QCOMPARE(bar->componentTitles().last(), u"gvfs"_qs);
        // The runtime directory is not part of the temporary one, so init() would not clear this
        // away.
        QVERIFY(QDir(gvfs).removeRecursively());
    }

    void vanishedFolderMovesToTheNearestAncestorSilently()
    {
        mkdirs({u"a/b/c/d"_qs});
        ScriptedPrompt prompt;
        FilePanelView panel(u"panelA"_qs);
        QVERIFY(listed(panel));
        QVERIFY(load(panel, path(u"a/b/c/d"_qs)));
        // Removes b together with c and d, so the shown folder and two of its ancestors are gone
        // and the nearest one left is a.
        QVERIFY(QDir(path(u"a/b"_qs)).removeRecursively());
        // Nothing here asks the panel to move; it has to notice the loss by itself, so the test
        // allows it up to three seconds.
        QTRY_COMPARE_WITH_TIMEOUT(localPath(panel), path(u"a"_qs), 3000);
        QVERIFY(prompt.alerts.isEmpty());
        // The watch must move along with the panel, or later changes in the new folder would go
        // unnoticed.
        QCOMPARE(panel.watcher()->watchedPath(), path(u"a"_qs));
    }

    void navigationIntoAMissingFolderShowsTheErrorAndKeepsTheListing()
    {
        mkdirs({u"stay"_qs});
        touch(path(u"stay/kept"_qs));
        ScriptedPrompt prompt;
        FilePanelView panel(u"panelA"_qs);
        QVERIFY(listed(panel));
        QVERIFY(load(panel, path(u"stay"_qs), QSet<QString>{u"kept"_qs}));
        // True although the folder is missing: load() reports that the attempt has finished, not
        // that the folder was opened.
        QVERIFY(load(panel, path(u"missing"_qs)));
        QCOMPARE(prompt.alerts.size(), 1);
        // Built from the same error code and path as the failure, so the check holds in both
        // languages.
        QCOMPARE(prompt.alerts.first().title, Error::fromErrno(ENOENT, path(u"missing"_qs)).message);
        QCOMPARE(localPath(panel), path(u"stay"_qs));
        QCOMPARE(selectedNames(panel), QStringList{u"kept"_qs});
        // The failed attempt must not take the watch away from the folder that is still shown.
        QCOMPARE(panel.watcher()->watchedPath(), path(u"stay"_qs));
    }

    // Back and Forward return with the selection the place had; a new place drops what lay
    // ahead; a refresh is no move; a place gone is skipped with its error; the mouse's back
    // button goes back too.
    void historyGoesBackAndForwardWithTheSelection()
    {
        mkdirs({u"a/b/c"_qs, u"a/gone"_qs, u"other"_qs});
        touch(path(u"a/b/file.txt"_qs));
        ScriptedPrompt prompt;
        FilePanelView panel(u"panelA"_qs);
        panel.show();
        QVERIFY(listed(panel));
        QVERIFY(load(panel, path(u"a"_qs), QSet<QString>{u"b"_qs}));
        // Runs the command the way the menu or a key would and waits for the listing, so a result
        // of false means a listing that did not finish.
        const auto step = [&](Command command) {
            panel.perform(command);
            return listed(panel);
        };
        QVERIFY(load(panel, path(u"a/b"_qs), QSet<QString>{u"file.txt"_qs}));
        // Had the refresh counted as a move, the Back below would land on a/b again and not on a.
        panel.refresh();
        QVERIFY(listed(panel));
        QVERIFY(step(Command::goBack));
        QCOMPARE(localPath(panel), path(u"a"_qs));
        QCOMPARE(selectedNames(panel), QStringList{u"b"_qs});
        QVERIFY(step(Command::goForward));
        QCOMPARE(localPath(panel), path(u"a/b"_qs));
        QCOMPARE(selectedNames(panel), QStringList{u"file.txt"_qs});
        QVERIFY(!panel.placesVisited().canGo(PanelHistory::Step::forward));

        // Back, then somewhere new: nothing lies ahead any more.
        QVERIFY(step(Command::goBack));
        QVERIFY(panel.placesVisited().canGo(PanelHistory::Step::forward));
        // Before this load a/b lay ahead; going to a new place drops it.
        QVERIFY(load(panel, path(u"other"_qs)));
        QVERIFY(!panel.placesVisited().canGo(PanelHistory::Step::forward));

        // The mouse's back button; the place left is offered first among the recent ones.
        QTest::mouseClick(panel.tableView()->viewport(), Qt::BackButton);
        QVERIFY(listed(panel));
        QCOMPARE(localPath(panel), path(u"a"_qs));
        QStringList recent;
        for (const PanelHistory::Entry& place : panel.recentPlaces())
            recent.append(panel.placeTitle(place.location()));
        // The place left last comes first, although it was left by going back and lies ahead in
        // the history.
        QCOMPARE(recent.value(0), Volumes::displayPath(path(u"other"_qs)));
        // The folder being shown is not offered among the recent places.
        QCOMPARE(recent.count(Volumes::displayPath(path(u"a"_qs))), 0);

        // A place that is gone: its error, the panel stays, and the next Back goes past it.
        QVERIFY(load(panel, path(u"a/gone"_qs)));
        // The history now ends with a, a/gone, a/b/c. Loading a/gone dropped the "other" entry
        // that lay ahead.
        QVERIFY(load(panel, path(u"a/b/c"_qs)));
        // The panel watches a/b/c, so losing this sibling does not move it; the loss shows up on
        // the way back.
        QVERIFY(QDir(path(u"a/gone"_qs)).removeRecursively());
        QVERIFY(step(Command::goBack));
        QCOMPARE(prompt.alerts.size(), 1);
        QCOMPARE(localPath(panel), path(u"a/b/c"_qs));
        QVERIFY(step(Command::goBack));
        QCOMPARE(localPath(panel), path(u"a"_qs));
        // Still the one alert from before: the second Back passed the missing place without trying
        // it again.
        QVERIFY(prompt.alerts.size() == 1);
    }

    void statusText_data()
    {
        QTest::addColumn<int>("folders");
        QTest::addColumn<QList<qint64>>("files");
        QTest::addColumn<int>("selected");
        QTest::addColumn<QString>("expected"); // %Z stands for the formatter's text of the total
        // A total of zero bytes still gets its parenthesis, because what counts is having a file.
        // The rows also go through the Czech plurals: 1 složka, 2 and 3 složky, 0 složek.
        QTest::newRow("one folder, one empty file")
            << 1 << QList<qint64>{0} << 0 << tr2(u"1 složka, 1 soubor (%Z)", u"1 folder, 1 file (%Z)");
        QTest::newRow("no files: no parenthesis")
            << 2 << QList<qint64>{} << 0 << tr2(u"2 složky, 0 souborů", u"2 folders, 0 files");
        QTest::newRow("empty folder")
            << 0 << QList<qint64>{} << 0 << tr2(u"0 složek, 0 souborů", u"0 folders, 0 files");
        // Twelve files of 3509 bytes in total. The size covers the whole folder, not just the two
        // selected files.
        QTest::newRow("with a selection")
            << 3 << QList<qint64>{1000, 2000, 500, 1, 1, 1, 1, 1, 1, 1, 1, 1} << 2
            << tr2(u"3 složky, 12 souborů (%Z) · vybráno: 2", u"3 folders, 12 files (%Z) · selected: 2");
    }
    void statusText()
    {
        QFETCH(int, folders);
        QFETCH(QList<qint64>, files);
        QFETCH(int, selected);
        QFETCH(QString, expected);
        mkdirs({u"s"_qs});
        for (int i = 0; i < folders; ++i)
            mkdirs({u"s/dir%1"_qs.arg(i)});
        qint64 total = 0;
        for (int i = 0; i < files.size(); ++i) {
            touch(path(u"s/file%1"_qs.arg(i)), files[i]);
            total += files[i];
        }
        RecordingDelegate delegate;
        FilePanelView panel(u"panelA"_qs);
        QVERIFY(listed(panel));
        panel.setDelegate(&delegate);
        QVERIFY(load(panel, path(u"s"_qs)));
        // The delegate was attached after the first listing, so this counts the one load alone: a
        // listing and its selection are announced together, as a single change.
        QCOMPARE(delegate.stateChanges, 1);
        select(panel, {}); // the first row came selected
        if (selected > 0) {
            QStringList names;
            // With selected at 2 this picks file0 and file1, which exist because the files are
            // numbered from 0.
            for (int i = 0; i < selected; ++i)
                names.append(u"file%1"_qs.arg(i));
            select(panel, names);
            QVERIFY(delegate.stateChanges > 1); // a selection change tells the main window
        }
        // The size comes from the same formatter the panel uses, so the test does not depend on
        // how it writes units. Rows without %Z stay as they are.
        QCOMPARE(panel.statusText(), expected.replace(u"%Z"_qs, FileItem::sizeFormatter().string(total)));
    }

    void computerViewCountsTheNetworkEntry()
    {
        const QString gvfs = qEnvironmentVariable("XDG_RUNTIME_DIR") + u"/gvfs"_qs;
        // The folder alone is enough for the network entry to appear; no share has to be mounted.
        QVERIFY(QDir().mkpath(gvfs));
        FilePanelView panel(u"panelA"_qs);
        QVERIFY(listed(panel));
        QVERIFY(showComputer(panel));
        // Other programs' volumes may come and go meanwhile: find the entry by its place.
        const auto network = std::find_if(panel.items().cbegin(), panel.items().cend(),
                                          [&](const FileItemPtr& item) { return item->path() == gvfs; });
        // Must come before the iterator is used below, since a missing entry would leave it at the
        // end of the list.
        QVERIFY(network != panel.items().cend());
        QCOMPARE((*network)->name, tr2(u"Síť", u"Network"));
        // The number is taken from the panel itself because the volumes differ from machine to
        // machine.
        QCOMPARE(panel.statusText(),
                 tr2(u"Počítač: ", u"Computer: ") +
                     czechPlural(panel.items().size(), u"položka"_qs, u"položky"_qs, u"položek"_qs));
        QDir(gvfs).removeRecursively();
    }
};

TANDRO_TEST_MAIN(TestPanelNavigation)
#include "tst_panel_navigation.moc"
