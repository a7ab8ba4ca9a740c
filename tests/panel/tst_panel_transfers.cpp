// SPDX-License-Identifier: GPL-3.0-or-later
// Copy, move and Trash from a panel: the refusals, the busy messages on both panels, a folder
// into itself, and the row selected after a deletion.
// tandro-test: bilingual
#include "core/Preferences.h"
#include "operations/FileCopy.h"
#include "platform/Trash.h"
#include "support/PanelTestSupport.h"
#include "support/ScriptedPrompt.h"
#include "support/TestMain.h"
#include "support/TreeFixture.h"
#include "widgets/BusyOverlayView.h"

#include <fcntl.h>

using namespace paneltest;

namespace {

// Picks the expected texts. A test language other than "en" gets the Czech wording, so each
// literal below needs both forms.
bool english()
{
    return testsupport::testLanguage() == u"en";
}

} // namespace

// Each case builds a fresh temporary root with two folders and two panels that reach each other
// through links. It then calls the actions of panelA, waits with jobsDone() and compares the disk,
// the rows, the alerts and the job strips with what is expected. Cases that must change nothing
// take a tree::list() snapshot before the action and compare it afterwards.
class TestPanelTransfers : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> tmp;
    // left is the source folder shown by panelA. right is the folder named "Archiv", and that name
    // is spelled out in the busy messages of transferMessages_data().
    QString left;
    QString right;
    // Members are destroyed in reverse order, so links goes before the panels that were given its
    // address. cleanup() therefore resets the panels first.
    std::unique_ptr<FilePanelView> panelA;
    std::unique_ptr<FilePanelView> panelB;
    RecordingDelegate links;

    // init() removes the whole Trash folder, so this path existing at all means that the current
    // case trashed something. refusals() relies on that.
    QString trashFiles() const { return Trash::homeTrash() + u"/files"_qs; }

private Q_SLOTS:
    void init()
    {
        // The new root is created before the assignment destroys the previous one, which deletes
        // the previous case's files.
        tmp = std::make_unique<QTemporaryDir>();
        QVERIFY(tmp->isValid());
        left = tmp->filePath(u"left"_qs);
        right = tmp->filePath(u"Archiv"_qs);
        QVERIFY(QDir().mkpath(left));
        QVERIFY(QDir().mkpath(right));
        // An a.txt left by an earlier case would satisfy the "is in the Trash" checks even if
        // nothing had been trashed.
        QDir(Trash::homeTrash()).removeRecursively();
        // The keys match the names given to the panels below. selectionAfterTrash() switches
        // panelA to grouping by kind, and the row orders expected elsewhere need ungrouped lists.
        for (const QString& key : {u"panelA"_qs, u"panelB"_qs})
            Preferences::setPanelGrouping(key, u"none"_qs);

        panelA = std::make_unique<FilePanelView>(u"panelA"_qs);
        panelB = std::make_unique<FilePanelView>(u"panelB"_qs);
        // The delegate object is shared by all cases, so its counter must start again at 0 for the
        // checks that expect exactly one modification.
        links.modified = 0;
        links.a = panelA.get();
        links.b = panelB.get();
        panelA->setDelegate(&links);
        panelB->setDelegate(&links);
    }

    // True once no job runs and both panels have finished listing. Waiting for the jobs alone
    // could compare rows while a panel is still reloading. It sits among the private slots, but
    // QtTest only runs slots that return void, so it is not taken for a case.
    bool jobsDone() const { return noJobs() && !panelA->isListing() && !panelB->isListing(); }

    void cleanup()
    {
        // Let a job that a failing case left running end before its panels go.
        JobQueue::shared().cancelAll();
        // A failed QTRY check returns from cleanup() at once, leaving the panels in place until
        // init() replaces them.
        QTRY_VERIFY_WITH_TIMEOUT(noJobs(), 10000);
        // panelA is null when init() returned early, before building the panels.
        if (panelA)
            QTRY_COMPARE_WITH_TIMEOUT(panelA->busyCount(), 0, 10000);
        panelA.reset();
        panelB.reset();
    }

    // ---- Refusals ---------------------------------------------------------------------------

    void refusals_data()
    {
        QTest::addColumn<QString>("situation");
        QTest::addColumn<bool>("beeps");
        // Whether Trash is tried as well. It is false where only the other panel is the obstacle:
        // trashing does not need that panel, so the call would really remove a.txt.
        QTest::addColumn<bool>("trashRefused");

        QTest::newRow("this panel shows the computer view") << u"computerHere"_qs << true << true;
        QTest::newRow("the other panel shows the computer view") << u"computerThere"_qs << true << false;
        QTest::newRow("no other panel") << u"noDelegate"_qs << true << false;
        // With nothing selected, or with a busy panel, the actions do nothing and make no sound.
        // The beep is for an unsuitable source or target.
        QTest::newRow("nothing selected") << u"noSelection"_qs << false << true;
        QTest::newRow("busy panel") << u"busy"_qs << false << true;
    }

    void refusals()
    {
        QFETCH(QString, situation);
        QFETCH(bool, beeps);
        QFETCH(bool, trashRefused);

        ScriptedPrompt prompt;
        touch(left + u"/a.txt"_qs);
        touch(left + u"/b.txt"_qs);
        // a.txt is selected in a normal folder first, so a copy would be possible and only the
        // situation set up below can be the reason for the refusal.
        QVERIFY(load(*panelA, left, QSet<QString>{u"a.txt"_qs}));
        QVERIFY(load(*panelB, right, QSet<QString>()));
        if (situation == u"computerHere") {
            QVERIFY(showComputer(*panelA));
            // A row is selected in the computer view too. Without it the case would only repeat
            // "nothing selected".
            panelA->tableView()->selectRow(0);
            QCOMPARE(panelA->selectedItems().size(), 1);
        } else if (situation == u"computerThere") {
            QVERIFY(showComputer(*panelB));
        } else if (situation == u"noDelegate") {
            panelA->setDelegate(nullptr);
        } else if (situation == u"noSelection") {
            select(*panelA, {});
        } else if (situation == u"busy") {
            panelA->setBusy(u"working"_qs);
        }
        // In the "busy" row setBusy() has already raised the count, so the later check compares
        // with this value and not with 0.
        const int busyBefore = panelA->busyCount();
        const QStringList before = tree::list(tmp->path());

        panelA->copyToOtherPanel();
        panelA->moveToOtherPanel();
        // One beep for the copy and one for the move make 2. This is compared before Trash is
        // tried, so the number covers the two transfers alone.
        QCOMPARE(prompt.beeps, beeps ? 2 : 0);
        if (trashRefused)
            panelA->moveSelectedToTrash();

        QCOMPARE(panelA->busyCount(), busyBefore);
        QCOMPARE(panelB->busyCount(), 0);
        QCOMPARE(tree::list(tmp->path()), before);
        QVERIFY(!QFileInfo::exists(trashFiles()));
        QVERIFY(prompt.alerts.isEmpty());
        QVERIFY(prompt.questions.isEmpty());
        // Without this release cleanup() would wait its full 10 seconds for the busy count to
        // reach 0 and then fail.
        if (situation == u"busy")
            panelA->setBusy(std::nullopt);
    }

    // ---- A folder into itself ---------------------------------------------------------------

    void folderIntoItself_data()
    {
        QTest::addColumn<QStringList>("selected");
        QTest::addColumn<QString>("destination"); // shown by the other panel, under the temporary root
        QTest::addColumn<QString>("refused");     // the folder the alert names; empty: the copy runs

        const QStringList photos{u"Photos"_qs};
        QTest::newRow("the folder itself") << photos << u"left/Photos"_qs << u"Photos"_qs;
        QTest::newRow("its sub-folder") << photos << u"left/Photos/2024"_qs << u"Photos"_qs;
        QTest::newRow("deeper down") << photos << u"left/Photos/2024/deep"_qs << u"Photos"_qs;
        // a.txt alone could be copied here. The unchanged tree shows that the check covers the
        // whole selection before the first item is written.
        QTest::newRow("with a file beside it, nothing is copied")
            << QStringList{u"a.txt"_qs, u"Photos"_qs} << u"left/Photos/2024"_qs << u"Photos"_qs;
        // Archiv/link points to Photos, so the path of the destination does not begin with
        // left/Photos although the folder lies inside it. Comparing the paths as typed would miss
        // this.
        QTest::newRow("reached through a link") << photos << u"Archiv/link/2024"_qs << u"Photos"_qs;
        QTest::newRow("reached through a bind mount") << photos << u"bind:2024"_qs << u"Photos"_qs;
        // The opposite trap: "left/Photos 2" begins with the text "left/Photos" but is a separate
        // folder, so this copy must run.
        QTest::newRow("a sibling whose name begins the same") << photos << u"left/Photos 2"_qs << QString();
    }

    void folderIntoItself()
    {
        QFETCH(QStringList, selected);
        QFETCH(QString, destination);
        QFETCH(QString, refused);

        ScriptedPrompt prompt;
        QVERIFY(QDir().mkpath(left + u"/Photos/2024/deep"_qs));
        QVERIFY(QDir().mkpath(left + u"/Photos 2"_qs));
        touch(left + u"/Photos/2024/img.jpg"_qs, 10);
        touch(left + u"/a.txt"_qs);
        QVERIFY(QFile::link(left + u"/Photos"_qs, right + u"/link"_qs));
        QVERIFY(load(*panelA, left, QSet<QString>(selected.begin(), selected.end())));
        // Makes sure that every requested name was really selected. A missing one could make the
        // refusal look right for the wrong reason.
        QCOMPARE(panelA->selectedItems().size(), selected.size());
        // "bind:" names a folder inside a bind mount of Photos.
        std::optional<BindMount> bind;
        // Only the "bind:" row creates a mount. The optional is declared outside this block
        // because panelB shows a folder inside the mount until the case ends.
        if (destination.startsWith(u"bind:")) {
            bind.emplace(left + u"/Photos"_qs);
            REQUIRE_VOLUME(*bind);
        }
        // mid(5) drops "bind:", so "bind:2024" becomes the mount's path plus "/2024". Other rows
        // are taken relative to the temporary root.
        QVERIFY(load(*panelB, bind ? bind->path() + u'/' + destination.mid(5) : tmp->filePath(destination),
                     QSet<QString>()));
        const QStringList before = tree::list(tmp->path());

        panelA->copyToOtherPanel();

        if (refused.isEmpty()) {
            QTRY_VERIFY(jobsDone());
            QVERIFY(prompt.alerts.isEmpty());
            // The folder itself arrives in the destination, not just its contents, hence "Photos
            // 2/Photos".
            QVERIFY(QFileInfo::exists(left + u"/Photos 2/Photos/2024/img.jpg"_qs));
            return;
        }
        // There is no wait before this check: the alert must already be there when the call
        // returns, and no job may have been started.
        QCOMPARE(prompt.alerts.size(), 1);
        QCOMPARE(prompt.alerts.first().title,
                 english() ? u"The folder “%1” can’t be placed inside itself."_qs.arg(refused)
                           : u"Složku „%1“ nelze vložit samu do sebe."_qs.arg(refused));
        QCOMPARE(prompt.alertWindows.first(), panelA->window());
        QCOMPARE(panelA->busyCount(), 0);
        QCOMPARE(panelB->busyCount(), 0);
        QCOMPARE(tree::list(tmp->path()), before);

        // Moving is refused the same way.
        panelA->moveToOtherPanel();
        // Alerts add up in the prompt, so the one for the move is the second.
        QCOMPARE(prompt.alerts.size(), 2);
        QCOMPARE(tree::list(tmp->path()), before);
    }

    // ---- Busy messages and the end of a job --------------------------------------------------

    void transferMessages_data()
    {
        QTest::addColumn<bool>("move");
        QTest::addColumn<QStringList>("selected");
        QTest::addColumn<QString>("sourceMessage");

        const bool en = english();
        QTest::newRow("move one item")
            << true << QStringList{u"a.txt"_qs}
            << (en ? u"Moving “a.txt” to “Archiv”…"_qs : u"Přesouvám „a.txt“ do „Archiv“…"_qs);
        // c is a folder with contents, yet it counts as one item: the number is that of the
        // selected rows, not of the files below them.
        QTest::newRow("copy three items")
            << false << QStringList{u"a.txt"_qs, u"b.txt"_qs, u"c"_qs}
            << (en ? u"Copying 3 items to “Archiv”…"_qs : u"Kopíruji 3 položky do „Archiv“…"_qs);
        // Five items are needed besides three because Czech changes the noun: "3 položky" but "5
        // položek".
        QTest::newRow("move five items")
            << true << QStringList{u"a.txt"_qs, u"b.txt"_qs, u"c"_qs, u"d.txt"_qs, u"e.txt"_qs}
            << (en ? u"Moving 5 items to “Archiv”…"_qs : u"Přesouvám 5 položek do „Archiv“…"_qs);
    }

    void transferMessages()
    {
        QFETCH(bool, move);
        QFETCH(QStringList, selected);
        QFETCH(QString, sourceMessage);

        ScriptedPrompt prompt;
        // f.txt is in none of the selections, so the source always keeps one row, which is looked
        // for at the end.
        for (const QString& name : {u"a.txt"_qs, u"b.txt"_qs, u"d.txt"_qs, u"e.txt"_qs, u"f.txt"_qs})
            touch(left + u'/' + name, 100);
        QVERIFY(QDir().mkpath(left + u"/c/inner"_qs));
        touch(left + u"/c/inner/x"_qs, 10);
        QVERIFY(load(*panelA, left, QSet<QString>(selected.begin(), selected.end())));
        QVERIFY(load(*panelB, right, QSet<QString>()));

        if (move)
            panelA->moveToOtherPanel();
        else
            panelA->copyToOtherPanel();

        // Neither panel is held; the job and its first report show in both strips at once.
        const QString preparing = english() ? u"Preparing…"_qs : u"Připravuji…"_qs;
        // These checks run before the first QTRY wait lets events through, so they see the state
        // that the call itself left behind.
        QCOMPARE(panelA->busyCount(), 0);
        QCOMPARE(panelB->busyCount(), 0);
        QCOMPARE(jobTitles(*panelA), QStringList{sourceMessage});
        QCOMPARE(jobTitles(*panelB), QStringList{sourceMessage});
        QCOMPARE(jobStripTexts(*panelB, u"jobDetail"_qs), QStringList{preparing});

        QTRY_VERIFY(jobsDone());
        QVERIFY(panelA->jobStripView()->isHidden() && panelB->jobStripView()->isHidden());
        QVERIFY(prompt.alerts.isEmpty());
        // One notification for the whole job, whatever the number of items.
        QCOMPARE(links.modified, 1);

        // The other panel lists the new items; this one keeps a copy's selection by names.
        const auto asSet = [](const QStringList& names) { return QSet<QString>(names.begin(), names.end()); };
        // Compared as sets, because the panel's row order need not be the order in which the names
        // were selected.
        QCOMPARE(asSet(itemNames(*panelB)), asSet(selected));
        for (const QString& name : selected) {
            // A copy leaves the source in place and a move removes it, so existence must equal
            // !move.
            QCOMPARE(QFileInfo::exists(left + u'/' + name), !move);
            QVERIFY(QFileInfo::exists(right + u'/' + name));
        }
        if (selected.contains(u"c"_qs))
            QVERIFY(QFileInfo::exists(right + u"/c/inner/x"_qs));
        if (move) // what is left has the cursor on its first row; nothing moved stays selected
            QVERIFY(!asSet(selectedNames(*panelA)).intersects(asSet(selected)));
        else
            QCOMPARE(asSet(selectedNames(*panelA)), asSet(selected));
        QVERIFY(itemNames(*panelA).contains(u"f.txt"_qs));
    }

    void jobErrorsAreShownOnceAndBothPanelsReload()
    {
        // A source that vanished after it was listed: one error, the rest goes on.
        ScriptedPrompt prompt;
        touch(left + u"/a.txt"_qs, 5);
        touch(left + u"/gone.txt"_qs, 5);
        touch(left + u"/z.txt"_qs, 5);
        QVERIFY(load(*panelA, left, QSet<QString>{u"a.txt"_qs, u"gone.txt"_qs, u"z.txt"_qs}));
        QVERIFY(load(*panelB, right, QSet<QString>()));
        // Removed only after load(), so the panel still lists and selects a file that is no longer
        // on disk.
        QVERIFY(QFile::remove(left + u"/gone.txt"_qs));

        panelA->copyToOtherPanel();
        QTRY_VERIFY(jobsDone());
        QCOMPARE(prompt.alerts.size(), 1);
        QVERIFY2(prompt.alerts.first().title.contains(u"gone.txt"_qs),
                 qPrintable(prompt.alerts.first().title));
        QCOMPARE(prompt.alertWindows.first(), panelA->window());
        QCOMPARE(itemNames(*panelB), (QStringList{u"a.txt"_qs, u"z.txt"_qs}));
        // A copy removes nothing from its source, so gone.txt can only have left this list because
        // panelA was read again.
        QCOMPARE(itemNames(*panelA), (QStringList{u"a.txt"_qs, u"z.txt"_qs}));
    }

    // ---- Trash --------------------------------------------------------------------------------

    void selectionAfterTrash_data()
    {
        QTest::addColumn<bool>("grouped"); // by kind, every group expanded
        QTest::addColumn<QStringList>("selected");
        QTest::addColumn<int>("headerAt");          // a row that must be a group header before; -1 none
        // The rows below expect the item that moves up to the index of the first removed one. If
        // no row is left there, it is the last remaining row.
        QTest::addColumn<QString>("selectedAfter"); // empty: nothing selected
        QTest::addColumn<QString>("message");

        const bool en = english();
        // Ungrouped rows: a.txt b.txt c.txt d.txt e.txt
        QTest::newRow("the last three rows")
            << false << QStringList{u"c.txt"_qs, u"d.txt"_qs, u"e.txt"_qs} << -1 << u"b.txt"_qs
            << (en ? u"Moving 3 items to Trash…"_qs : u"Přesouvám 3 položky do koše…"_qs);
        QTest::newRow("the first row")
            << false << QStringList{u"a.txt"_qs} << -1 << u"b.txt"_qs
            << (en ? u"Moving “a.txt” to Trash…"_qs : u"Přesouvám „a.txt“ do koše…"_qs);
        // b.txt is at index 1. Without b.txt and d.txt the list is a.txt, c.txt, e.txt, so index 1
        // now holds c.txt.
        QTest::newRow("two rows in the middle")
            << false << QStringList{u"b.txt"_qs, u"d.txt"_qs} << -1 << u"c.txt"_qs
            << (en ? u"Moving 2 items to Trash…"_qs : u"Přesouvám 2 položky do koše…"_qs);
        QTest::newRow("every row")
            << false << QStringList{u"a.txt"_qs, u"b.txt"_qs, u"c.txt"_qs, u"d.txt"_qs, u"e.txt"_qs} << -1
            << QString() << (en ? u"Moving 5 items to Trash…"_qs : u"Přesouvám 5 položek do koše…"_qs);
        // Grouped rows: [folders] dirA dirB [text] a.txt … e.txt; without dirB the text header
        // moves up to index 2, so dirA above it is chosen.
        QTest::newRow("a group header at the index")
            << true << QStringList{u"dirB"_qs} << 3 << u"dirA"_qs
            << (en ? u"Moving “dirB” to Trash…"_qs : u"Přesouvám „dirB“ do koše…"_qs);
    }

    void selectionAfterTrash()
    {
        QFETCH(bool, grouped);
        QFETCH(QStringList, selected);
        QFETCH(int, headerAt);
        QFETCH(QString, selectedAfter);
        QFETCH(QString, message);

        ScriptedPrompt prompt;
        for (const QString& name : {u"a.txt"_qs, u"b.txt"_qs, u"c.txt"_qs, u"d.txt"_qs, u"e.txt"_qs})
            touch(left + u'/' + name, 3);
        if (grouped) {
            QVERIFY(QDir().mkpath(left + u"/dirA"_qs));
            QVERIFY(QDir().mkpath(left + u"/dirB"_qs));
        }
        QVERIFY(load(*panelA, left, QSet<QString>()));
        QVERIFY(load(*panelB, right, QSet<QString>()));
        if (grouped) {
            panelA->setGrouping(Grouping::kind);
            // Goes from the bottom up, because expanding a group inserts rows beneath its header.
            // With the headers at 0 and 1, expanding 0 first would put dirA at index 1, and the
            // text group would be missed.
            for (int row = panelA->rows().size() - 1; row >= 0; --row)
                panelA->toggleGroup(row);
        }
        if (headerAt >= 0)
            QVERIFY(panelA->rows().at(headerAt).isGroup());
        // Selected after the groups are expanded, since the rows of a collapsed group are not in
        // the list.
        select(*panelA, selected);
        QCOMPARE(selectedNames(*panelA), selected);

        panelA->moveSelectedToTrash();
        QCOMPARE(jobTitles(*panelA), QStringList{message});
        QVERIFY(panelB->jobStripView()->isHidden()); // the other panel is left alone

        QTRY_VERIFY(jobsDone());
        QVERIFY(prompt.alerts.isEmpty());
        QCOMPARE(selectedNames(*panelA),
                 selectedAfter.isEmpty() ? QStringList() : QStringList{selectedAfter});
        for (const QString& name : selected) {
            QVERIFY(!QFileInfo::exists(left + u'/' + name));
            // The name is unchanged in the Trash because init() emptied it and nothing there could
            // clash.
            QVERIFY(QFileInfo::exists(trashFiles() + u'/' + name));
            QVERIFY(!itemNames(*panelA).contains(name));
        }
        QCOMPARE(links.modified, 1);
        // Index 2 was dirB's. A header must be there now, otherwise the case would not have tested
        // skipping one.
        if (grouped)
            QCOMPARE(panelA->rows().at(2).isGroup(), true);
    }

    // Names that are not valid UTF-8: listed with their attributes, opened, copied, moved and
    // trashed from the panel by their bytes.
    void namesThatAreNotUtf8()
    {
        ScriptedPrompt prompt;
        const QByteArray l = QFile::encodeName(left);
        const QByteArray r = QFile::encodeName(right);
        // In UTF-8 the byte E9 must be followed by continuation bytes, and "." is none. The byte
        // FF in the folder's name never occurs in UTF-8.
        const QByteArray file("caf\xe9.txt");
        const QByteArray folder("dir\xff");
        // System calls are used because a QString path is encoded as it goes to the disk and could
        // not produce these bytes.
        QVERIFY(::mkdir((l + '/' + folder).constData(), 0755) == 0);
        // O_EXCL makes the call fail if the file already exists, so the content is known to be the
        // one written here.
        const auto write = [](const QByteArray& path, const QByteArray& content) {
            const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
            return fd >= 0 && ::write(fd, content.constData(), size_t(content.size())) == content.size() &&
                   ::close(fd) == 0;
        };
        QVERIFY(write(l + '/' + file, "coffee"));
        QVERIFY(write(l + '/' + folder + "/inner.txt", "inner"));
        // Each bad byte is shown as U+FFFD. Encoding this text again gives a different name, so
        // the panel's actions cannot work from the shown name.
        const QString shownFile = u"caf\uFFFD.txt"_qs;
        const QString shownFolder = u"dir\uFFFD"_qs;
        QVERIFY(load(*panelA, left, QSet<QString>{shownFolder}));
        QVERIFY(load(*panelB, right, QSet<QString>()));
        // value(0) yields an empty pointer when nothing is selected, so the check below fails
        // cleanly without reading past the end.
        const FileItemPtr folderItem = panelA->selectedItems().value(0);
        QVERIFY(folderItem && folderItem->isFolderLike);

        panelA->openSelected();
        QVERIFY(listed(*panelA));
        QCOMPARE(itemNames(*panelA), QStringList{u"inner.txt"_qs});
        QCOMPARE(selectedNames(*panelA), QStringList{u"inner.txt"_qs}); // the first row

        QVERIFY(load(*panelA, left, QSet<QString>{shownFile}));
        // "coffee" has 6 bytes. The right size shows that the attributes were read from the file
        // with the real name.
        QCOMPARE(panelA->selectedItems().value(0)->size, 6);
        panelA->copyToOtherPanel();
        QTRY_VERIFY(jobsDone());
        select(*panelA, {shownFolder});
        panelA->moveToOtherPanel();
        QTRY_VERIFY(jobsDone());
        QVERIFY(prompt.alerts.isEmpty());
        struct stat st;
        // lstat with the original bytes proves that the name arrived unaltered, not in its U+FFFD
        // form.
        QCOMPARE(::lstat((r + '/' + file).constData(), &st), 0);
        QCOMPARE(st.st_size, 6);
        QCOMPARE(::lstat((r + '/' + folder + "/inner.txt").constData(), &st), 0);
        QVERIFY(::lstat((l + '/' + folder).constData(), &st) != 0);

        select(*panelA, {shownFile});
        panelA->moveSelectedToTrash();
        QTRY_VERIFY(jobsDone());
        QVERIFY(prompt.alerts.isEmpty());
        QVERIFY(::lstat((l + '/' + file).constData(), &st) != 0);
        QCOMPARE(::lstat((QFile::encodeName(trashFiles()) + '/' + file).constData(), &st), 0);
        // The folder was moved and the file trashed, so nothing is left in the source.
        QCOMPARE(itemNames(*panelA), QStringList{});

        // QTemporaryDir cannot remove names it cannot encode.
        QByteArray failed;
        // Both trees are removed by their bytes here, while the test still knows that they hold
        // such names. The Trash needs it too, because init() clears it through QDir.
        QCOMPARE(FileCopy::removeTree(QFile::encodeName(tmp->path()), &failed), 0);
        QCOMPARE(FileCopy::removeTree(QFile::encodeName(trashFiles()), &failed), 0);
    }

    void trashKeys()
    {
        // Delete, and Ctrl+Backspace (not the plain Backspace of the enclosing folder).
        ScriptedPrompt prompt;
        touch(left + u"/a.txt"_qs);
        touch(left + u"/b.txt"_qs);
        QVERIFY(load(*panelA, left, QSet<QString>{u"a.txt"_qs}));
        QTest::keyClick(panelA->tableView(), Qt::Key_Delete);
        QTRY_VERIFY(jobsDone());
        QVERIFY(QFileInfo::exists(trashFiles() + u"/a.txt"_qs));

        QVERIFY(load(*panelA, left, QSet<QString>{u"b.txt"_qs}));
        QTest::keyClick(panelA->tableView(), Qt::Key_Backspace, Qt::ControlModifier);
        QTRY_VERIFY(jobsDone());
        QVERIFY(QFileInfo::exists(trashFiles() + u"/b.txt"_qs));
        // Had Ctrl+Backspace acted like the plain key, the panel would now show the enclosing
        // folder.
        QCOMPARE(localPath(*panelA), left);
        QVERIFY(itemNames(*panelA).isEmpty());
    }
};

// The .moc include that follows is needed because a class with Q_OBJECT is defined in this source
// file and not in a header.
TANDRO_TEST_MAIN(TestPanelTransfers)
#include "tst_panel_transfers.moc"
