// SPDX-License-Identifier: GPL-3.0-or-later
// Drags out of a panel, drops onto it and the files clipboard, with the data a real drag or
// another file manager's Copy carries, on real files.
#include "core/Localization.h"
#include "core/Preferences.h"
#include "operations/FileOperations.h"
#include "operations/Job.h"
#include "platform/FilesClipboard.h"
#include "support/PanelTestSupport.h"
#include "support/ScriptedPrompt.h"
#include "support/TestMain.h"

#include <QClipboard>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QScopeGuard>
#include <QWindow>

#include <fcntl.h>
#include <unistd.h>

using namespace paneltest;

namespace {

// What a drag from another file manager carries: file URIs, one per line.
std::unique_ptr<QMimeData> uriList(const QList<QByteArray>& uris)
{
    // The caller owns the result. Several tests pass uriList(...).get() straight to acceptDrop(),
    // which works because the temporary lives until the end of that statement.
    auto data = std::make_unique<QMimeData>();
    // join() puts the line ends only between the URIs, so the last one is added by hand: a and b
    // become a, CR LF, b, CR LF.
    data->setData(u"text/uri-list"_qs, uris.join("\r\n") + "\r\n");
    return data;
}

QByteArray uri(const QString& path)
{
    // Gives the percent-encoded form, so a space in a path arrives as %20. The path passes through
    // QString, so a name that is not valid UTF-8 has to be encoded by the test itself.
    return QUrl::fromLocalFile(path).toEncoded();
}

} // namespace

// Feeds drops, drag events and clipboard contents to one panel and checks the files on disk
// afterwards. init() builds a new folder tree and a new panel for each test and each data row, and
// cleanup() removes the panel. The delegate and the prompt live as long as the test object, so
// their counts and lists carry over from one test to the next.
class TestPanelDrops : public QObject
{
    Q_OBJECT

    QTemporaryDir tmp;
    QString root;  // the panel's folder: docs/inner, a.txt, b.txt
    QString other; // a folder elsewhere: x.txt
    // Created by init() and destroyed by cleanup(), so helpers that use it work only while a test
    // is running.
    std::unique_ptr<FilePanelView> panel;
    RecordingDelegate delegate;
    ScriptedPrompt prompt;

    QString at(const QString& relative) const { return root + u'/' + relative; }

    // Gives -1 for a name that is not listed. The panel reads -1 as a drop between rows, so a
    // caller that means a certain row has to rule -1 out first.
    int rowOf(const QString& name) const
    {
        const QList<int> rows = panel->rowIndexes({name});
        return rows.isEmpty() ? -1 : rows.first();
    }

    void waitIdle()
    {
        // A drop's job starts once the drop has returned.
        QCoreApplication::processEvents();
        // All three must hold together: no job left, the panel not busy, and the listing that
        // follows a job finished. Without the processEvents() above, the wait could succeed before
        // the job had even started.
        QTRY_VERIFY(noJobs() && panel->busyCount() == 0 && !panel->isListing());
    }

    // True only if the listing ended in time and the panel really shows that path. A load that
    // ends up in another folder counts as a failure.
    bool showFolder(const QString& path)
    {
        panel->load(QUrl::fromLocalFile(path));
        return QTest::qWaitFor([&] { return !panel->isListing(); }) && localPath(*panel) == path;
    }

private Q_SLOTS:
    void init()
    {
        // Each test and data row gets its own folder, named from the function and the tag, so
        // files moved by one cannot disturb another. Without a data row the tag is null, which
        // fromLatin1() turns into an empty string.
        const QString base = tmp.filePath(QString::fromLatin1(QTest::currentTestFunction()) +
                                          QString::fromLatin1(QTest::currentDataTag()));
        root = base + u"/root"_qs;
        other = base + u"/other"_qs;
        QVERIFY(QDir().mkpath(root + u"/docs/inner"_qs));
        QVERIFY(QDir().mkpath(other));
        touch(at(u"a.txt"_qs));
        touch(at(u"b.txt"_qs));
        touch(other + u"/x.txt"_qs);
        QVERIFY(QFile::link(root + u"/docs"_qs, root + u"/docs-link"_qs));
        // Stored before the panel is built, because the new panel opens the path it finds under
        // its id.
        Preferences::setPanelPath(u"panelA"_qs, root);
        panel = std::make_unique<FilePanelView>(u"panelA"_qs);
        panel->setDelegate(&delegate);
        waitIdle();
        // The clipboard outlives the single test, and pasteRefusals starts by expecting paste to
        // be disabled.
        QGuiApplication::clipboard()->clear();
    }

    void cleanup()
    {
        // Members are destroyed in reverse order of declaration, so a panel left to the destructor
        // would outlive the delegate and the prompt declared after it.
        panel.reset();
        // Done here as well as in the test that groups, since a failed check returns from the test
        // before its own reset.
        Preferences::setPanelGrouping(u"panelA"_qs, u"none"_qs);
        // An alert no test expected is a failure. A test that does expect one has to clear the
        // list before it ends, as pasteRefusals does.
        QVERIFY2(prompt.alerts.isEmpty(), qPrintable(prompt.alerts.value(0).title));
    }

    void validateDrop_data()
    {
        QTest::addColumn<QString>("shown");       // the panel's folder, relative to root's parent
        QTest::addColumn<QStringList>("dragged"); // relative to root's parent
        QTest::addColumn<QString>("onto");        // a row's name; empty: between rows
        QTest::addColumn<int>("allowed");
        QTest::addColumn<bool>("ctrl");
        QTest::addColumn<int>("action");
        QTest::addColumn<QString>("targetRow"); // empty: the whole panel
        QTest::addColumn<QString>("destination");
        // Kept as int because the columns are int. validateDrop() turns the value back into
        // Qt::DropActions for the call.
        const int all = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;
        const int move = Qt::MoveAction;
        const int copy = Qt::CopyAction;
        const int none = Qt::IgnoreAction;
        QTest::newRow("onto a folder row moves into it")
            << u"root"_qs << QStringList{u"other/x.txt"_qs} << u"docs"_qs << all << false << move
            << u"docs"_qs << u"root/docs"_qs;
        QTest::newRow("Ctrl copies") << u"root"_qs << QStringList{u"other/x.txt"_qs} << u"docs"_qs << all
                                     << true << copy << u"docs"_qs << u"root/docs"_qs;
        QTest::newRow("a source that only copies")
            << u"root"_qs << QStringList{u"other/x.txt"_qs} << u"docs"_qs << copy << false << copy
            << u"docs"_qs << u"root/docs"_qs;
        // The panel takes copies and moves only. A source that offers nothing but a link leaves no
        // common action, so the drop is ignored.
        QTest::newRow("a source that only links")
            << u"root"_qs << QStringList{u"other/x.txt"_qs} << u"docs"_qs << int(Qt::LinkAction) << false
            << none << u""_qs << u""_qs;
        // The row to outline and the destination differ here: the outline stays on docs-link,
        // while the files go to the folder it points to.
        QTest::newRow("onto a link to a folder: the folder")
            << u"root"_qs << QStringList{u"other/x.txt"_qs} << u"docs-link"_qs << all << false << move
            << u"docs-link"_qs << u"root/docs"_qs;
        QTest::newRow("between rows: the panel's folder")
            << u"root"_qs << QStringList{u"other/x.txt"_qs} << u""_qs << all << false << move << u""_qs
            << u"root"_qs;
        QTest::newRow("onto a file row: the panel's folder")
            << u"root"_qs << QStringList{u"other/x.txt"_qs} << u"a.txt"_qs << all << false << move << u""_qs
            << u"root"_qs;
        // A folder cannot go into itself, so the drop falls back to the panel's folder. The item
        // already lies there, which leaves a move nothing to do. With Ctrl, in the next row, the
        // same fallback gives a copy in root.
        QTest::newRow("a folder onto its own row: a move stays where it is")
            << u"root"_qs << QStringList{u"root/docs"_qs} << u"docs"_qs << all << false << none << u""_qs
            << u""_qs;
        QTest::newRow("a folder onto its own row with Ctrl: a copy beside it")
            << u"root"_qs << QStringList{u"root/docs"_qs} << u"docs"_qs << all << true << copy << u""_qs
            << u"root"_qs;
        // The panel shows docs while docs itself is dragged. Its sub-folder inner lies inside the
        // source, so even a copy is refused.
        QTest::newRow("into its own sub-folder") << u"root/docs"_qs << QStringList{u"root/docs"_qs}
                                                 << u"inner"_qs << all << true << none << u""_qs << u""_qs;
        QTest::newRow("into itself") << u"root/docs"_qs << QStringList{u"root/docs"_qs} << u""_qs << all
                                     << true << none << u""_qs << u""_qs;
        // A move is refused when every dragged item already lies in the destination. The next row
        // shows that a single item from elsewhere is enough to allow it.
        QTest::newRow("moved into its own folder")
            << u"root"_qs << QStringList{u"root/a.txt"_qs, u"root/b.txt"_qs} << u""_qs << all << false << none
            << u""_qs << u""_qs;
        QTest::newRow("one of them from elsewhere moves")
            << u"root"_qs << QStringList{u"root/a.txt"_qs, u"other/x.txt"_qs} << u""_qs << all << false
            << move << u""_qs << u"root"_qs;
        QTest::newRow("copied into its own folder") << u"root"_qs << QStringList{u"root/a.txt"_qs} << u""_qs
                                                    << all << true << copy << u""_qs << u"root"_qs;
    }

    void validateDrop()
    {
        QFETCH(QString, shown);
        QFETCH(QStringList, dragged);
        QFETCH(QString, onto);
        QFETCH(int, allowed);
        QFETCH(bool, ctrl);
        QFETCH(int, action);
        QFETCH(QString, targetRow);
        QFETCH(QString, destination);
        // The parent of root, against which the data rows give their paths: root/docs and
        // other/x.txt both start from here.
        const QString base = QFileInfo(root).path();
        if (shown != u"root")
            QVERIFY(showFolder(base + u'/' + shown));
        QList<QByteArray> uris;
        for (const QString& path : dragged)
            uris.append(uri(base + u'/' + path));
        const std::unique_ptr<QMimeData> data = uriList(uris);
        const int row = onto.isEmpty() ? -1 : rowOf(onto);
        // An unlisted name would turn into -1 and quietly test a drop between rows, so a named row
        // must really be found.
        QVERIFY(onto.isEmpty() || row >= 0);
        const FilePanelView::DropProposal proposal = panel->validateDrop(
            data.get(), row, Qt::DropActions(allowed), ctrl ? Qt::ControlModifier : Qt::NoModifier);
        QCOMPARE(int(proposal.action), action);
        // For a refused drop only the action counts. Its row and destination are left unchecked.
        if (action == Qt::IgnoreAction)
            return;
        QCOMPARE(proposal.row, targetRow.isEmpty() ? -1 : rowOf(targetRow));
        QCOMPARE(QFile::decodeName(proposal.destination), base + u'/' + destination);
    }

    // Runs accepted drops one after another on the same files: x.txt is copied into docs, then
    // moved to root, and a.txt is copied beside itself. The URI data is a temporary that is gone
    // before the job starts, so acceptDrop() has to take what it needs during the call.
    void acceptedDropsRunAsJobsOfThisPanel()
    {
        const QByteArray x = uri(other + u"/x.txt"_qs);
        const Qt::DropActions all = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;

        // Copied onto a folder row: the panel's own folder is reloaded with nothing selected.
        QVERIFY(panel->acceptDrop(uriList({x}).get(), rowOf(u"docs"_qs), all, Qt::ControlModifier));
        QCOMPARE(panel->busyCount(), 0); // the panel stays usable while the job runs
        waitIdle();
        QVERIFY(QFile::exists(at(u"docs/x.txt"_qs)));
        QVERIFY(QFile::exists(other + u"/x.txt"_qs));
        // init() does not reset the delegate, so this count includes earlier tests. It is 1
        // because only validateDrop runs before this test, and that changes no files.
        QCOMPARE(delegate.modified, 1);

        // Moved onto the panel: the arrivals are selected.
        QVERIFY(panel->acceptDrop(uriList({x}).get(), -1, all, Qt::NoModifier));
        waitIdle();
        QVERIFY(QFile::exists(at(u"x.txt"_qs)));
        QVERIFY(!QFile::exists(other + u"/x.txt"_qs));
        // The panel lists its folder again after the job and selects what arrived, so this holds
        // only after waitIdle().
        QCOMPARE(selectedNames(*panel), QStringList{u"x.txt"_qs});

        // A copy into the items' own folder gives a numbered copy.
        QVERIFY(panel->acceptDrop(uriList({uri(at(u"a.txt"_qs))}).get(), -1, all, Qt::ControlModifier));
        waitIdle();
        QVERIFY(QFile::exists(at(u"a 2.txt"_qs)));

        // A refused drop does nothing.
        QVERIFY(!panel->acceptDrop(uriList({uri(at(u"b.txt"_qs))}).get(), -1, all, Qt::NoModifier));
        QCOMPARE(panel->busyCount(), 0);
        // Three accepted drops, three reports: the copy into docs, the move to root and the
        // numbered copy. The refused one adds nothing.
        QCOMPARE(delegate.modified, 3);
    }

    // A dropped or pasted move of what a job works on asks first, as F6 does; Cancel (the
    // default) leaves it where it is, a copy is not asked about.
    void movingAJobsItemsAsksFirst()
    {
        const QString x = other + u"/x.txt"_qs;
        const QString elsewhere = tmp.filePath(u"elsewhere"_qs);
        QVERIFY(QDir().mkpath(elsewhere));
        FileOperations::JobOptions waiting;
        // A paused job stays in the queue without copying, so x.txt counts as in use for as long
        // as the test needs it.
        waiting.paused = true;
        Job* job = FileOperations::transfer({QFile::encodeName(x)}, QFile::encodeName(elsewhere),
                                            TransferOperation::copy, nullptr, nullptr, [](const QList<Error>&) {},
                                            waiting);
        QVERIFY(job);
        // A failed check returns early, and the paused job never ends by itself. Left in the
        // queue, it would make waitIdle() time out in the tests that follow.
        const auto end = qScopeGuard([] { JobQueue::shared().cancelAll(); });
        const Qt::DropActions all = Qt::CopyAction | Qt::MoveAction;
        const QString question = L(u"S položkou „%@“ právě pracuje probíhající operace.", u"x.txt"_qs);

        QVERIFY(panel->acceptDrop(uriList({uri(x)}).get(), -1, all, Qt::NoModifier));
        // The question comes after acceptDrop() has returned, so its arrival is waited for. The
        // drop counts as accepted even though the user may still decline.
        QTRY_COMPARE(prompt.questions.size(), 1);
        QCOMPARE(prompt.questions.first().title, question);
        // Button 1 is the one that leaves the file where it is, so pressing Enter without reading
        // moves nothing. Button 0, scripted further down, goes ahead.
        QCOMPARE(prompt.questions.first().defaultButton, 1);
        FilesClipboard::put({QFile::encodeName(x)}, FilesClipboard::Operation::cut);
        panel->pasteFiles();
        QTRY_COMPARE(prompt.questions.size(), 2);
        QCOMPARE(prompt.questions.last().title, question);
        QCoreApplication::processEvents();
        QVERIFY(QFile::exists(x));
        QVERIFY(!QFile::exists(at(u"x.txt"_qs)));
        // Still only the paused job: neither the declined drop nor the declined paste has started
        // another.
        QCOMPARE(JobQueue::shared().activeCount(), 1);

        // A copy takes nothing away: no question.
        QVERIFY(panel->acceptDrop(uriList({uri(x)}).get(), rowOf(u"docs"_qs), all, Qt::ControlModifier));
        QTRY_VERIFY(QFile::exists(at(u"docs/x.txt"_qs)));
        QCOMPARE(prompt.questions.size(), 2);
        // The copy has ended and the panel listed its folder again.
        QTRY_VERIFY(JobQueue::shared().activeCount() == 1 && !panel->isListing());

        // Agreed to: the cut is pasted.
        prompt.answers = {{0, false}};
        // Nothing is put on the clipboard again, because the declined paste left the cut there.
        // This time the scripted answer agrees, and the file moves although the paused job still
        // names it as a source.
        panel->pasteFiles();
        QTRY_VERIFY(QFile::exists(at(u"x.txt"_qs)));
        QCOMPARE(prompt.questions.size(), 3);
        // Cancelled before waiting, since waitIdle() needs an empty queue and a paused job would
        // stay in it.
        job->cancel();
        waitIdle();
        QVERIFY(!QFile::exists(elsewhere + u"/x.txt"_qs));
    }

    void aBusyPanelRefusesEveryDrop()
    {
        const std::unique_ptr<QMimeData> data = uriList({uri(other + u"/x.txt"_qs)});
        panel->setBusy(u"Pracuji…"_qs);
        QCOMPARE(int(panel->validateDrop(data.get(), -1, Qt::CopyAction | Qt::MoveAction, {}).action),
                 int(Qt::IgnoreAction));
        // acceptDrop() checks for itself and does not count on validateDrop() having been asked
        // first. The row is a valid target, so being busy is the only reason to refuse.
        QVERIFY(!panel->acceptDrop(data.get(), rowOf(u"docs"_qs), Qt::CopyAction | Qt::MoveAction, {}));
        panel->setBusy(std::nullopt);
        QVERIFY(QFile::exists(other + u"/x.txt"_qs));
        QVERIFY(!QFile::exists(at(u"docs/x.txt"_qs)));
    }

    void onlyLocalFilesAreTaken()
    {
        std::unique_ptr<QMimeData> data = uriList({"https://example.org/x.txt", "sftp://host/x.txt"});
        QCOMPARE(int(panel->validateDrop(data.get(), -1, Qt::CopyAction, {}).action), int(Qt::IgnoreAction));
        data = std::make_unique<QMimeData>();
        // A path as plain text is no file drag, even though the file exists. Only the URI list
        // counts.
        data->setText(other + u"/x.txt"_qs);
        QCOMPARE(int(panel->validateDrop(data.get(), -1, Qt::CopyAction, {}).action), int(Qt::IgnoreAction));
        // A file URI among others is taken by itself.
        data = uriList({"https://example.org/y", uri(other + u"/x.txt"_qs)});
        QVERIFY(panel->acceptDrop(data.get(), -1, Qt::CopyAction, {}));
        waitIdle();
        QVERIFY(QFile::exists(at(u"x.txt"_qs)));
    }

    void aNameThatIsNoUtf8ArrivesByItsBytes()
    {
        // The byte E9 alone is not valid UTF-8, so the name would not survive a trip through
        // QString. The test therefore builds the path as bytes and uses open(), access() and
        // unlink() instead of QFile.
        const QByteArray odd = QFile::encodeName(other) + "/caf\xe9.txt";
        const int fd = ::open(odd.constData(), O_CREAT | O_WRONLY, 0644);
        QVERIFY(fd >= 0);
        ::close(fd);
        // As another program percent-encodes it.
        QVERIFY(panel->acceptDrop(uriList({"file://" + odd.toPercentEncoding("/")}).get(), -1, Qt::MoveAction,
                                  {}));
        // The slashes were kept and the odd byte went out as %E9. It has to be decoded straight
        // back to that byte; going through text would give the file another name, or fail to find
        // it.
        waitIdle();
        const QByteArray arrived = QFile::encodeName(root) + "/caf\xe9.txt";
        QCOMPARE(::access(arrived.constData(), F_OK), 0);
        QVERIFY(::access(odd.constData(), F_OK) != 0);
        QCOMPARE(::unlink(arrived.constData()), 0); // QTemporaryDir cannot remove such a name
    }

    // A row dragged onto a folder row of its own panel moves into that folder (Ctrl copies),
    // with the row outlined meanwhile. The drag enters the table over the row it started
    // from, where it cannot go; the events travel through the window as the platform's do.
    void aRowDraggedOntoAFolderRowOfItsOwnPanel_data()
    {
        QTest::addColumn<bool>("ctrl");
        QTest::newRow("moves") << false;
        QTest::newRow("Ctrl copies") << true;
    }

    void aRowDraggedOntoAFolderRowOfItsOwnPanel()
    {
        QFETCH(bool, ctrl);
        panel->resize(600, 400);
        panel->show();
        QVERIFY(QTest::qWaitForWindowExposed(panel.get()));
        select(*panel, {u"a.txt"_qs});
        PanelTableView* table = panel->tableView();
        // The native window exists only once the panel has been shown, so this cannot move up.
        QWindow* window = panel->windowHandle();
        // The events go to the window, so the row's centre is mapped from the viewport to the
        // panel, which is the top-level widget here.
        auto pointOf = [&](const QString& name) {
            const QRect rect = table->visualRect(table->model()->index(rowOf(name), 0));
            return table->viewport()->mapTo(panel.get(), rect.center());
        };
        // dragData() hands the object to the caller, and the unique_ptr keeps it alive for all
        // three events below, which hold only a pointer to it.
        std::unique_ptr<QMimeData> data(panel->dragData({rowOf(u"a.txt"_qs)}));
        const Qt::DropActions allowed = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;
        const Qt::KeyboardModifiers modifiers = ctrl ? Qt::ControlModifier : Qt::NoModifier;

        // Its acceptance is not checked: over its own row the file has nowhere to go. What matters
        // is that the move onto docs is accepted all the same.
        QDragEnterEvent enter(pointOf(u"a.txt"_qs), allowed, data.get(), Qt::LeftButton, modifiers);
        QCoreApplication::sendEvent(window, &enter);
        QDragMoveEvent move(pointOf(u"docs"_qs), allowed, data.get(), Qt::LeftButton, modifiers);
        QCoreApplication::sendEvent(window, &move);
        QVERIFY(move.isAccepted());
        QVERIFY(table->isDropTarget());
        QCOMPARE(table->dropHighlightRow(), rowOf(u"docs"_qs));
        QCOMPARE(move.dropAction(), ctrl ? Qt::CopyAction : Qt::MoveAction);
        QDropEvent drop(pointOf(u"docs"_qs), allowed, data.get(), Qt::LeftButton, modifiers);
        QCoreApplication::sendEvent(window, &drop);
        // The outline has to go with the drop itself, before the job has run.
        QVERIFY(!table->isDropTarget());
        waitIdle();
        QVERIFY(QFile::exists(at(u"docs/a.txt"_qs)));
        // A copy leaves a.txt in place and a move takes it away, so its presence must equal the
        // value of ctrl.
        QCOMPARE(QFile::exists(at(u"a.txt"_qs)), ctrl);
    }

    void dragsCarryOneUriPerItemRow()
    {
        QMimeData* data = panel->dragData({rowOf(u"a.txt"_qs), rowOf(u"docs"_qs)});
        QVERIFY(data);
        QCOMPARE(data->urls(),
                 (QList<QUrl>{QUrl::fromLocalFile(at(u"a.txt"_qs)), QUrl::fromLocalFile(at(u"docs"_qs))}));
        delete data;

        panel->setGrouping(Grouping::kind);
        // The groups start collapsed. Opening the first puts an item at row 1, so rows 0 and 1 are
        // a header and a file.
        panel->toggleGroup(0);
        QVERIFY(panel->rows().first().isGroup() && !panel->rows().at(1).isGroup());
        QVERIFY(!panel->dragData({0})); // a group header
        data = panel->dragData({0, 1});
        QVERIFY(data);
        // Two rows but one URI: the header is left out, and the item beside it is still dragged.
        QCOMPARE(data->urls().size(), 1);
        delete data;
        panel->setGrouping(Grouping::none);

        panel->showComputer();
        waitIdle();
        QVERIFY(!panel->dragData({0}));

        // A move that ended the drag took items away: the source lists again.
        QVERIFY(showFolder(root));
        QFile::remove(at(u"b.txt"_qs));
        // The file is already gone from disk, so the list shows whether the panel read its folder
        // again. After a copy it does not, and b.txt is still listed; after a move it does.
        panel->dragEnded(Qt::CopyAction);
        QVERIFY(itemNames(*panel).contains(u"b.txt"_qs));
        panel->dragEnded(Qt::MoveAction);
        QTRY_VERIFY(!itemNames(*panel).contains(u"b.txt"_qs));
    }

    void clipboardSpeaksTheOtherFileManagersFormats()
    {
        select(*panel, {u"a.txt"_qs, u"docs"_qs});
        panel->perform(Command::cut);
        const QMimeData* data = QGuiApplication::clipboard()->mimeData();
        QVERIFY(data);
        QCOMPARE(data->data(u"x-special/gnome-copied-files"_qs),
                 "cut\n" + uri(at(u"docs"_qs)) + '\n' + uri(at(u"a.txt"_qs))); // in row order
        QCOMPARE(data->data(u"application/x-kde-cutselection"_qs), QByteArray("1"));
        QCOMPARE(data->urls().size(), 2);
        panel->perform(Command::copy);
        // Fetched again, because the copy has replaced the clipboard's contents and the earlier
        // pointer must no longer be used.
        data = QGuiApplication::clipboard()->mimeData();
        QVERIFY(data->data(u"x-special/gnome-copied-files"_qs).startsWith("copy\n"));
        // The marker stands for a cut. Left behind after a copy, it would make the paste move the
        // files.
        QVERIFY(!data->hasFormat(u"application/x-kde-cutselection"_qs));
        QCOMPARE(data->text(), at(u"docs"_qs) + u'\n' + at(u"a.txt"_qs));
    }

    void pasteFromAnotherFileManager_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<bool>("moves");
        QTest::newRow("GNOME copy") << u"gnome-copy"_qs << false;
        QTest::newRow("GNOME cut") << u"gnome-cut"_qs << true;
        QTest::newRow("KDE cut") << u"kde-cut"_qs << true;
        QTest::newRow("a bare URI list copies") << u"uri-list"_qs << false;
    }

    void pasteFromAnotherFileManager()
    {
        QFETCH(QString, format);
        QFETCH(bool, moves);
        auto* data = new QMimeData;
        const QByteArray x = uri(other + u"/x.txt"_qs);
        // The GNOME format carries the operation in its first line, ahead of the URIs. The other
        // formats use a plain URI list, where a cut shows only in the separate KDE marker and a
        // list without it means copy.
        if (format.startsWith(u"gnome"))
            data->setData(u"x-special/gnome-copied-files"_qs, (moves ? "cut\n" : "copy\n") + x);
        else
            data->setData(u"text/uri-list"_qs, x + "\r\n");
        if (format == u"kde-cut")
            data->setData(u"application/x-kde-cutselection"_qs, "1");
        // The clipboard takes ownership of the data, which is why it is a plain pointer and is not
        // deleted here.
        QGuiApplication::clipboard()->setMimeData(data);
        QVERIFY(panel->isEnabled(Command::paste));
        panel->pasteFiles();
        QCOMPARE(panel->busyCount(), 0); // a job: the panel stays usable
        waitIdle();
        QVERIFY(QFile::exists(at(u"x.txt"_qs)));
        // The source survives exactly when the paste copies.
        QCOMPARE(QFile::exists(other + u"/x.txt"_qs), !moves);
        QCOMPARE(selectedNames(*panel), QStringList{u"x.txt"_qs});
        // A cut can be pasted once: the clipboard no longer names the moved files.
        QCOMPARE(FilesClipboard::current().has_value(), !moves);
    }

    void pasteRefusals()
    {
        QVERIFY(!panel->isEnabled(Command::paste)); // nothing on the clipboard

        // A cut pasted where it is: nothing happens and the cut stays.
        FilesClipboard::put({QFile::encodeName(at(u"a.txt"_qs))}, FilesClipboard::Operation::cut);
        panel->pasteFiles();
        QCOMPARE(panel->busyCount(), 0);
        QVERIFY(FilesClipboard::current());

        // A folder into itself: the alert of the transfers.
        FilesClipboard::put({QFile::encodeName(at(u"docs"_qs))}, FilesClipboard::Operation::copy);
        // Shows a folder inside the copied one, so the paste would put docs into its own
        // sub-folder.
        QVERIFY(showFolder(at(u"docs/inner"_qs)));
        panel->pasteFiles();
        QCOMPARE(prompt.alerts.size(), 1);
        QCOMPARE(prompt.alerts.first().title, L(u"Složku „%@“ nelze vložit samu do sebe.", u"docs"_qs));
        // Without this, cleanup() would report the expected alert as a failure.
        prompt.alerts.clear();
        // The folder must still be empty: the refusal comes before anything is created.
        QCOMPARE(QDir(at(u"docs/inner"_qs)).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
                 QStringList());

        panel->showComputer();
        waitIdle();
        // The clipboard still holds the copy of docs, so it is the computer view, which is no
        // folder to paste into, that disables the command.
        QVERIFY(!panel->isEnabled(Command::paste));
    }
};

TANDRO_TEST_MAIN(TestPanelDrops)
#include "tst_panel_drops.moc"
