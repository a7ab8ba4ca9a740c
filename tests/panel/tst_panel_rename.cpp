// SPDX-License-Identifier: GPL-3.0-or-later
// tandro-test: bilingual
// New Folder and rename in place on real files, typed into the real editor.
#include "core/Localization.h"
#include "core/Preferences.h"
#include "support/OpenedUrls.h"
#include "support/PanelTestSupport.h"
#include "support/ScriptedPrompt.h"
#include "support/TestMain.h"

#include <QLineEdit>

#include <fcntl.h>
#include <unistd.h>

using namespace paneltest;

// Drives a real FilePanelView on a temporary folder: keys are typed into its table and rename
// editor, and the outcome is read from the disk, the panel's rows and the recorded alerts. init()
// builds a fresh panel over a small set of files, and cleanup() destroys it and fails the test if
// an alert or an opened URL is left over. A test that expects an alert must therefore clear
// prompt.alerts itself. Listing runs asynchronously, so the tests wait for isListing() to turn
// false before they rely on the rows.
class TestPanelRename : public QObject
{
    Q_OBJECT

    QTemporaryDir tmp;
    QString folder;
    std::unique_ptr<FilePanelView> panel;
    std::unique_ptr<RecordingDelegate> recorder;
    ScriptedPrompt prompt;
    testsupport::OpenedUrls opened; // Return ends an edit; it must not open the item too

    QString file(const QString& name) const { return folder + u'/' + name; }
    // Hidden entries are included so that a leftover dot file shows up, and the order is by name
    // so that two snapshots can be compared directly.
    QStringList onDisk() const
    {
        return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    }

    // F2 on the one selected row, as the user starts a rename.
    QLineEdit* startRename(const QString& name)
    {
        select(*panel, {name});
        QTest::keyClick(panel->tableView(), Qt::Key_F2);
        return panel->renameEditor();
    }

    // Types the new name over the whole field and presses a key that ends the edit.
    void finish(QLineEdit* editor, const QString& text, Qt::Key key = Qt::Key_Return)
    {
        // The editor opens with just part of the name selected, so without selectAll() typing
        // "README.txt" over "readme.txt" would give "README.txt.txt".
        editor->selectAll();
        QTest::keyClicks(editor, text);
        QTest::keyClick(editor, key);
        // The edit has to end before the listing is waited for: isListing() may still be false
        // while the editor is open, and checking it first would prove nothing.
        QTRY_VERIFY(!panel->isRenaming());
        QTRY_VERIFY(!panel->isListing());
    }

private Q_SLOTS:
    void init()
    {
        // The function name carries no data tag, so all rows of a data-driven test share one
        // folder. Files left by one row are still there for the next, which is why tests take a
        // snapshot or remove what they made.
        folder = tmp.filePath(QString::fromLatin1(QTest::currentTestFunction()));
        QVERIFY(QDir().mkpath(folder));
        touch(file(u"report.txt"_qs));
        touch(file(u"notes"_qs));
        touch(file(u"archive.tar.gz"_qs));
        touch(file(u".profile"_qs));
        QVERIFY(QDir().mkpath(file(u"a.b"_qs)));
        // The path is stored under the same key the panel is constructed with, so this has to come
        // before the constructor.
        Preferences::setPanelPath(u"panelA"_qs, folder);
        recorder = std::make_unique<RecordingDelegate>();
        panel = std::make_unique<FilePanelView>(u"panelA"_qs);
        // The panel gets a bare pointer. cleanup() destroys the panel before the next init()
        // replaces the recorder, so the pointer does not dangle between tests.
        panel->setDelegate(recorder.get());
        panel->resize(800, 400);
        panel->show();
        // Several tests check keyboard focus, which a widget gets only in a window that is really
        // on screen.
        QVERIFY(QTest::qWaitForWindowExposed(panel.get()));
        QTRY_VERIFY(!panel->isListing());
        panel->tableView()->setFocus();
    }

    void cleanup()
    {
        // The panel goes first, so an alert or an opened URL caused by its destruction is still
        // caught by the two checks below.
        panel.reset();
        QVERIFY2(prompt.alerts.isEmpty(), qPrintable(prompt.alerts.value(0).title));
        QCOMPARE(opened.urls, QList<QUrl>());
    }

    void preselectsTheNameBeforeItsExtension_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("selected");
        QTest::newRow("file with an extension") << u"report.txt"_qs << u"report"_qs;
        // The split is at the last dot: "archive.tar.gz" gives "archive.tar", leaving ".gz"
        // unselected.
        QTest::newRow("only the last extension") << u"archive.tar.gz"_qs << u"archive.tar"_qs;
        QTest::newRow("no extension") << u"notes"_qs << u"notes"_qs;
        // init() makes "a.b" a directory. Its dot does not start an extension, so the selection
        // covers all three characters.
        QTest::newRow("a folder is whole") << u"a.b"_qs << u"a.b"_qs;
    }

    void preselectsTheNameBeforeItsExtension()
    {
        QFETCH(QString, name);
        QFETCH(QString, selected);
        QLineEdit* editor = startRename(name);
        QVERIFY(editor);
        QVERIFY(panel->isRenaming());
        QCOMPARE(panel->renamingOriginalName(), name);
        QCOMPARE(editor->text(), name);
        QCOMPARE(editor->selectionStart(), 0);
        QCOMPARE(editor->selectedText(), selected);
        QTRY_VERIFY(editor->hasFocus());
        QTest::keyClick(editor, Qt::Key_Escape);
        // Checked without waiting: Escape has to close the edit before keyClick() returns.
        QVERIFY(!panel->isRenaming());
    }

    void typedNameIsTaken()
    {
        QLineEdit* editor = startRename(u"report.txt"_qs);
        QVERIFY(editor);
        // Only the part before the extension was selected: typing keeps ".txt".
        QTest::keyClicks(editor, u"summary"_qs);
        QTest::keyClick(editor, Qt::Key_Return);
        QTRY_VERIFY(!panel->isRenaming());
        QTRY_VERIFY(!panel->isListing());
        QVERIFY(QFile::exists(file(u"summary.txt"_qs)));
        QVERIFY(!QFile::exists(file(u"report.txt"_qs)));
        QCOMPARE(selectedNames(*panel), QStringList{u"summary.txt"_qs});
        // One rename must reach the delegate as exactly one modification, not as separate ones for
        // the old and the new name.
        QCOMPARE(recorder->modified, 1);
        QTRY_VERIFY(panel->tableView()->hasFocus());
    }

    void letterCaseOnlyThroughATemporaryName()
    {
        // init() has already listed the folder, so the extra file needs a reload before its row
        // can be selected.
        touch(file(u"readme.txt"_qs));
        panel->reloadInPlace();
        QTRY_VERIFY(!panel->isListing());
        finish(startRename(u"readme.txt"_qs), u"README.txt"_qs);
        // The directory listing gives the stored spelling. An existence check could not tell the
        // two names apart on a volume that ignores letter case.
        QVERIFY(onDisk().contains(u"README.txt"_qs));
        QVERIFY(!onDisk().contains(u"readme.txt"_qs));
        // filter() matches substrings, so an intermediate name left behind is found whatever
        // follows the prefix.
        QVERIFY(onDisk().filter(u".tandro-rename-"_qs).isEmpty());
        QCOMPARE(selectedNames(*panel), QStringList{u"README.txt"_qs});
    }

    void takenNameShowsTheMessageAndKeepsTheOldName_data()
    {
        QTest::addColumn<QString>("other");
        QTest::addColumn<QString>("typed");
        QTest::newRow("another item's name") << u"taken.txt"_qs << u"taken.txt"_qs;
        // Here the volume tells letter case apart: the other item is another item.
        QTest::newRow("another item differing in case") << u"REPORT.TXT"_qs << u"Report.txt"_qs;
        QTest::newRow("a folder's name") << u"a.b"_qs << u"a.b"_qs;
    }

    void takenNameShowsTheMessageAndKeepsTheOldName()
    {
        QFETCH(QString, other);
        QFETCH(QString, typed);
        // In the folder row "a.b" already exists from init() and must stay a directory, so nothing
        // is created over it.
        if (!QFile::exists(file(other)))
            touch(file(other));
        // This row needs both spellings on disk. REPORT.TXT is then renamed to Report.txt, which
        // looks like a mere change of case but would overwrite a separate file.
        if (typed == u"Report.txt")
            touch(file(u"Report.txt"_qs));
        panel->reloadInPlace();
        QTRY_VERIFY(!panel->isListing());
        // Taken after the extra files are created, so the later comparison shows just what the
        // refused rename did.
        const QStringList before = onDisk();
        const QString renamed = typed == u"Report.txt" ? u"REPORT.TXT"_qs : u"report.txt"_qs;
        // The editor comes back at once after the alert: wait for the alert, not for the edit to end.
        QLineEdit* first = startRename(renamed);
        first->selectAll();
        QTest::keyClicks(first, typed);
        QTest::keyClick(first, Qt::Key_Return);
        QTRY_COMPARE(prompt.alerts.size(), 1);
        QCOMPARE(prompt.alerts.first().title, L(u"Název „%@“ je již použit. Zvolte jiný název.", typed));
        // Cleared at once, since cleanup() fails on any alert still recorded.
        prompt.alerts.clear();
        // The editor is open again on the same item with what was typed, all selected.
        QTRY_VERIFY(panel->renameEditor());
        QLineEdit* editor = panel->renameEditor();
        QCOMPARE(panel->renamingOriginalName(), renamed);
        QCOMPARE(editor->text(), typed);
        QCOMPARE(editor->selectedText(), typed);
        QTRY_VERIFY(editor->hasFocus());
        QTest::keyClick(editor, Qt::Key_Escape);
        QTRY_VERIFY(!panel->isRenaming() && !panel->isListing());
        QCOMPARE(onDisk(), before);
        QVERIFY(itemNames(*panel).contains(renamed));
        QCOMPARE(recorder->modified, 0);
    }

    // Inputs that end the edit without renaming and without a message; cleanup() verifies the
    // silence. Surrounding spaces are dropped before the comparison, so " report.txt " counts as
    // unchanged.
    void ignoredNames_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("key");
        QTest::newRow("empty") << u""_qs << int(Qt::Key_Return);
        QTest::newRow("only spaces") << u"   "_qs << int(Qt::Key_Return);
        QTest::newRow("unchanged") << u"report.txt"_qs << int(Qt::Key_Return);
        QTest::newRow("unchanged but for spaces") << u" report.txt "_qs << int(Qt::Key_Return);
        QTest::newRow("a slash") << u"a/b.txt"_qs << int(Qt::Key_Return);
        QTest::newRow("Escape restores the old name") << u"other.txt"_qs << int(Qt::Key_Escape);
    }

    void ignoredNames()
    {
        QFETCH(QString, typed);
        QFETCH(int, key);
        const QStringList before = onDisk();
        finish(startRename(u"report.txt"_qs), typed, Qt::Key(key));
        QCOMPARE(onDisk(), before);
        QCOMPARE(recorder->modified, 0);
        // The row must be back under its old name exactly once, neither missing nor doubled.
        QCOMPARE(itemNames(*panel).filter(u"report.txt"_qs).size(), 1);
    }

    void folderChangesShowOnlyAfterTheRename()
    {
        QLineEdit* editor = startRename(u"notes"_qs);
        QVERIFY(editor);
        touch(file(u"arrived.txt"_qs)); // another program
        // The change is noticed while the editor is open but only marked as pending, because
        // rebuilding the rows now would take the editor away from the user.
        QTRY_VERIFY(panel->reloadPending());
        QVERIFY(!itemNames(*panel).contains(u"arrived.txt"_qs));
        QCOMPARE(panel->renameEditor(), editor); // still editing
        // Ending the edit releases the held-back reload, with no explicit reload from the test.
        QTest::keyClick(editor, Qt::Key_Escape);
        QTRY_VERIFY(itemNames(*panel).contains(u"arrived.txt"_qs));
        QVERIFY(!panel->reloadPending());
    }

    void aNameThatIsNoUtf8IsRenamedByItsBytes()
    {
        // The byte 0xE9 opens a three-byte sequence in UTF-8, and the "." after it cannot continue
        // one, so the name does not decode. It is built as bytes because a QString could not carry
        // it.
        const QByteArray odd = QFile::encodeName(folder) + "/caf\xe9.txt";
        const int fd = ::open(odd.constData(), O_CREAT | O_WRONLY, 0644);
        QVERIFY(fd >= 0);
        ::close(fd);
        panel->reloadInPlace();
        QTRY_VERIFY(!panel->isListing());
        int row = -1;
        // The row is looked up by its native bytes, since the displayed name no longer tells which
        // byte stood there.
        for (int r = 0; r < panel->rows().size(); ++r)
            if (FileItemPtr item = panel->fileItem(r); item && item->nativePath() == odd)
                row = r;
        QVERIFY(row >= 0);
        panel->tableView()->selectRow(row);
        QTest::keyClick(panel->tableView(), Qt::Key_F2);
        QVERIFY(panel->renameEditor());
        finish(panel->renameEditor(), u"cafe.txt"_qs);
        QVERIFY(QFile::exists(file(u"cafe.txt"_qs)));
        // Asked through access(), as QFile::exists() would need the old name as a QString.
        QVERIFY(::access(odd.constData(), F_OK) != 0);
    }

    // Only the edited part of a name that is no valid UTF-8 changes; the rest keeps its bytes.
    // An edit whose bytes cannot be known is refused with a message.
    void anEditedNameThatIsNoUtf8KeepsItsOtherBytes_data()
    {
        QTest::addColumn<QString>("typed"); // "#" stands for the name as shown
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("appended") << u"#_x"_qs << QByteArray("caf\xe9.txt_x");
        QTest::newRow("prefixed") << u"x#"_qs << QByteArray("xcaf\xe9.txt");
        // The one U+FFFD in the typed text lines up with the one shown for 0xE9, so that byte is
        // put back and just "txt" becomes "md".
        QTest::newRow("extension changed") << u"caf\uFFFD.md"_qs << QByteArray("caf\xe9.md");
        // A real "é" replaces the placeholder, so the name is written as ordinary UTF-8: C3 A9
        // instead of E9.
        QTest::newRow("the odd byte retyped") << u"café.txt"_qs << QByteArray("caf\xc3\xa9.txt");
        // Two placeholders stand where the name had one, so the bytes for the second are unknown.
        // The empty expected value marks the refusal.
        QTest::newRow("a replacement character typed") << u"caf\uFFFD\uFFFD.txt"_qs << QByteArray();
    }

    void anEditedNameThatIsNoUtf8KeepsItsOtherBytes()
    {
        QFETCH(QString, typed);
        QFETCH(QByteArray, expected);
        const QByteArray folderBytes = QFile::encodeName(folder);
        const QByteArray odd = folderBytes + "/caf\xe9.txt";
        const int fd = ::open(odd.constData(), O_CREAT | O_WRONLY, 0644);
        QVERIFY(fd >= 0);
        ::close(fd);
        panel->reloadInPlace();
        QTRY_VERIFY(!panel->isListing());
        int row = -1;
        for (int r = 0; r < panel->rows().size(); ++r)
            if (FileItemPtr item = panel->fileItem(r); item && item->nativePath() == odd)
                row = r;
        QVERIFY(row >= 0);
        const QString shown = panel->fileItem(row)->name;
        panel->tableView()->selectRow(row);
        QTest::keyClick(panel->tableView(), Qt::Key_F2);
        QLineEdit* editor = panel->renameEditor();
        QVERIFY(editor);
        // With "#_x" the field receives the shown name followed by "_x". Rows without "#" are
        // entered as they are.
        editor->setText(QString(typed).replace(u"#"_qs, shown));
        QTest::keyClick(editor, Qt::Key_Return);
        QTRY_VERIFY(!panel->isRenaming());
        QTRY_VERIFY(!panel->isListing());
        if (expected.isEmpty()) {
            QCOMPARE(prompt.alerts.size(), 1);
            QVERIFY(prompt.alerts.first().title.contains(u"UTF-8"_qs));
            prompt.alerts.clear();
            QCOMPARE(::unlink(odd.constData()), 0); // still there; QTemporaryDir cannot remove it
            return;
        }
        QVERIFY(::access(odd.constData(), F_OK) != 0);
        // unlink() succeeds only if a file with exactly these bytes exists, so it checks the
        // result and also clears the shared folder for the next row.
        QCOMPARE(::unlink((folderBytes + '/' + expected).constData()), 0);
    }

    void newFolderTwiceNumbersTheSecondAndOpensEachForRenaming()
    {
        const QString first = testsupport::testLanguage() == u"en" ? u"New Folder"_qs : u"Nová složka"_qs;
        const QStringList names{first, first + u" 2"_qs};
        // The first pass finds the name free; the second meets the folder from the first pass and
        // must get " 2" appended.
        for (const QString& expected : names) {
            panel->newFolder();
            QVERIFY(QFileInfo(file(expected)).isDir());
            QTRY_VERIFY(panel->renameEditor());
            QCOMPARE(panel->renamingOriginalName(), expected);
            QCOMPARE(panel->renameEditor()->selectedText(), expected);
            QCOMPARE(selectedNames(*panel), QStringList{expected});
            QTest::keyClick(panel->renameEditor(), Qt::Key_Return); // keeps the name
            QTRY_VERIFY(!panel->isRenaming());
        }
        // One modification per created folder. Confirming the offered name unchanged adds none.
        QCOMPARE(recorder->modified, 2);
    }

    void newFolderNamedAtOnce()
    {
        panel->newFolder();
        QTRY_VERIFY(panel->renameEditor());
        // The editor is already open on the new folder, so the name goes in without F2.
        finish(panel->renameEditor(), u"Photos"_qs);
        QVERIFY(QFileInfo(file(u"Photos"_qs)).isDir());
        QCOMPARE(selectedNames(*panel), QStringList{u"Photos"_qs});
    }

    void newFolderInAFolderThatRefusesIt()
    {
        // The folder vanished meanwhile (as root, permission bits would not stop the creation).
        QVERIFY(QDir(folder).removeRecursively());
        panel->newFolder();
        // Checked without waiting: the failure has to be reported before newFolder() returns, and
        // no editor may open for a folder that does not exist.
        QCOMPARE(prompt.alerts.size(), 1);
        prompt.alerts.clear();
        QVERIFY(!panel->isRenaming());
    }
};

TANDRO_TEST_MAIN(TestPanelRename)
#include "tst_panel_rename.moc"
