// SPDX-License-Identifier: GPL-3.0-or-later
// tandro-test: bilingual
// Edit › Undo and Redo in the real window: each file change the panels make, taken back and
// done again with Ctrl+Z and Ctrl+Shift+Z, on real files and the freedesktop Trash.
#include "core/Localization.h"
#include "operations/UndoHistory.h"
#include "platform/Trash.h"
#include "support/PanelTestSupport.h"
#include "support/ScriptedPrompt.h"
#include "support/TestMain.h"
#include "support/TreeFixture.h"
#include "support/WindowFixture.h"

#include <QLineEdit>
#include <QMenuBar>
#include <QMimeData>

using namespace paneltest;

// Makes file changes through key events, a drop or the clipboard, then compares the folders on
// disk, the Edit menu's titles and the selection after Undo and again after Redo. Before each
// test, init lays out a left folder with a.txt (3 bytes) and b.txt (5 bytes) beside an empty right
// one, launches the window on them and selects a.txt, the item most keys then act on. Keys sent
// through typeInTable are followed by waitIdle, so the disk is read once the job queue and both
// panels have settled. The undo history and the Trash are shared between tests, so init empties
// both before the launch.
class TestUndo : public QObject
{
    Q_OBJECT

    std::unique_ptr<AppDelegate> app;
    std::unique_ptr<QTemporaryDir> fixture;
    QString left;
    QString right;

    MainWindowController* window() const { return app->windowController(); }
    FilePanelView* panel() const { return window()->panelA; }

    // Events are processed once first, so that work a key has only posted can start; without that
    // the condition could hold before the job begins. A timeout here fails the test but returns
    // from this helper alone, and the caller runs on.
    void waitIdle()
    {
        QCoreApplication::processEvents();
        QTRY_VERIFY(JobQueue::shared().activeCount() == 0 && panel()->busyCount() == 0 && !panel()->isListing() &&
                    window()->panelB->busyCount() == 0 && !window()->panelB->isListing());
    }

    // The Edit menu's item as it reads when the menu opens; the menu closes again, so its
    // shortcuts are live as before.
    QString menuTitle(const char* action)
    {
        QAction* item = window()->menuBar()->findChild<QAction*>(QString::fromLatin1(action));
        QMenu* edit = nullptr;
        // Finds the menu by the action it holds. The name passed in must belong to an item of one
        // of these menus, as edit starts null and is used right below.
        for (QMenu* menu : window()->menuBar()->findChildren<QMenu*>())
            if (menu->actions().contains(item))
                edit = menu;
        Q_EMIT edit->aboutToShow();
        QString text = item->text();
        Q_EMIT edit->aboutToHide();
        // Mnemonic marks are dropped, so expected titles are written without them or have them
        // removed the same way.
        return text.remove(u'&');
    }

    // Without a target the key goes to whatever has the focus at that moment, so after Tab the
    // next key lands in the other panel.
    void typeInTable(Qt::Key key, Qt::KeyboardModifiers modifiers = {}, QWidget* target = nullptr)
    {
        QTest::keyClick(target ? target : QApplication::focusWidget(), key, modifiers);
        waitIdle();
    }

    QStringList leftNames() const { return QDir(left).entryList(QDir::AllEntries | QDir::NoDotAndDotDot); }
    QStringList rightNames() const { return QDir(right).entryList(QDir::AllEntries | QDir::NoDotAndDotDot); }

private Q_SLOTS:
    void init()
    {
        windowtest::forgetPreferences();
        UndoHistory::shared().clear();
        QDir(Trash::homeTrash()).removeRecursively();
        // Replacing the old directory deletes it from the disk; cleanup has by then destroyed the
        // window that was showing it.
        fixture = std::make_unique<QTemporaryDir>();
        left = fixture->filePath(u"left"_qs);
        right = fixture->filePath(u"right"_qs);
        QVERIFY(QDir().mkpath(left));
        QVERIFY(QDir().mkpath(right));
        // The sizes serve as identity: 3 bytes is the original a.txt, and tests that put a rival
        // a.txt in place give it 9.
        touch(left + u"/a.txt"_qs, 3);
        touch(left + u"/b.txt"_qs, 5);
        windowtest::launch(app, left, right);
        select(*panel(), {u"a.txt"_qs});
    }

    void cleanup() { app.reset(); }

    void eachChangeIsUndoneAndRedone_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("undoTitle");
        QTest::addColumn<QString>("redoTitle");
        const bool en = testsupport::testLanguage() == u"en";
        // Picks the title for the language this run uses, so the same rows serve both languages.
        auto pick = [en](const char16_t* cs, const char16_t* english) {
            return QString::fromUtf16(en ? english : cs);
        };
        QTest::newRow("rename") << u"rename"_qs << pick(u"Zpět: přejmenování", u"Undo Rename")
                                << pick(u"Znovu: přejmenování", u"Redo Rename");
        QTest::newRow("new folder") << u"folder"_qs << pick(u"Zpět: nová složka", u"Undo New Folder")
                                    << pick(u"Znovu: nová složka", u"Redo New Folder");
        QTest::newRow("trash") << u"trash"_qs << pick(u"Zpět: přesun do koše", u"Undo Move to Trash")
                               << pick(u"Znovu: přesun do koše", u"Redo Move to Trash");
        QTest::newRow("move") << u"move"_qs << pick(u"Zpět: přesun", u"Undo Move")
                              << pick(u"Znovu: přesun", u"Redo Move");
    }

    // One path for the four kinds of change: make it, undo it, redo it. The names in the left
    // folder must go from before to after, back to before and to after again, and the menu must
    // name the change at each stage.
    void eachChangeIsUndoneAndRedone()
    {
        QFETCH(QString, change);
        QFETCH(QString, undoTitle);
        QFETCH(QString, redoTitle);
        ScriptedPrompt prompt;
        const QString trashed = Trash::homeTrash() + u"/files/a.txt"_qs;
        const QString record = Trash::homeTrash() + u"/info/a.txt.trashinfo"_qs;
        // With the history just cleared, the item reads as the bare word, with no change named
        // after it.
        QCOMPARE(menuTitle("undo"), L(u"Zpět"));

        QStringList before = leftNames();
        QStringList after;
        if (change == u"rename") {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_F2);
            QTRY_VERIFY(panel()->renameEditor());
            panel()->renameEditor()->setText(u"c.txt"_qs);
            // Return is sent to the editor itself, which commits the new name; waitIdle then
            // covers the rename and the listing after it.
            typeInTable(Qt::Key_Return, {}, panel()->renameEditor());
            after = QStringList{u"b.txt"_qs, u"c.txt"_qs};
        } else if (change == u"folder") {
            typeInTable(Qt::Key_F7);
            QTRY_VERIFY(panel()->renameEditor());
            // Escape ends only the naming that follows the creation: the folder stays under its
            // default name. The history's latest entry is therefore the new folder and not a
            // rename.
            QTest::keyClick(panel()->renameEditor(), Qt::Key_Escape);
            QTRY_VERIFY(!panel()->isRenaming());
            waitIdle();
            after = QStringList{u"a.txt"_qs, u"b.txt"_qs, L(u"Nová složka")};
        } else if (change == u"trash") {
            typeInTable(Qt::Key_Delete);
            QTRY_VERIFY(QFile::exists(trashed));
            QVERIFY(QFile::exists(record));
            after = QStringList{u"b.txt"_qs};
        } else {
            typeInTable(Qt::Key_F6);
            QTRY_VERIFY(QFile::exists(right + u"/a.txt"_qs));
            after = QStringList{u"b.txt"_qs};
        }
        QTRY_COMPARE(leftNames(), after);
        QCOMPARE(menuTitle("undo"), undoTitle);

        typeInTable(Qt::Key_Z, Qt::ControlModifier);
        QVERIFY2(prompt.alerts.isEmpty(), qPrintable(prompt.alerts.value(0).title));
        QTRY_COMPARE(leftNames(), before);
        // Matters for the move, where a.txt must have left the right folder; in the other cases
        // nothing was ever put there.
        QVERIFY(rightNames().isEmpty());
        QVERIFY(!QFile::exists(trashed));
        QVERIFY(!QFile::exists(record)); // the Trash no longer lists it
        QCOMPARE(menuTitle("redo"), redoTitle);
        // Undoing a new folder removes it, so there is no returned item to select. In the other
        // cases a.txt is back and must be the selection.
        if (change != u"folder")
            QTRY_COMPARE(selectedNames(*panel()), QStringList{u"a.txt"_qs});

        typeInTable(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        QTRY_COMPARE(leftNames(), after);
        // Redo must bring back the record as well as the file, since the Undo above removed both.
        if (change == u"trash")
            QVERIFY(QFile::exists(trashed) && QFile::exists(record));
        if (change == u"move")
            QCOMPARE(rightNames(), QStringList{u"a.txt"_qs});
        // Redo puts the change back on the undo side, under the same title as at first.
        QCOMPARE(menuTitle("undo"), undoTitle);
        QVERIFY(prompt.alerts.isEmpty());
    }

    // Every way of moving between the panels is taken back, by the name the item got: after
    // Keep Both, Undo moves "a 2.txt" back and leaves the a.txt that was there alone.
    void movesAreTakenBackByTheNamesTheyGot_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("conflict");
        for (const char* how : {"F6", "drop", "cut and paste"}) {
            QTest::addRow("%s", how) << QString::fromLatin1(how) << false;
            QTest::addRow("%s, Keep Both", how) << QString::fromLatin1(how) << true;
        }
    }

    void movesAreTakenBackByTheNamesTheyGot()
    {
        QFETCH(QString, how);
        QFETCH(bool, conflict);
        ScriptedPrompt prompt;
        if (conflict) {
            // The rival file must exist before the move starts. The 3-byte a.txt then lands as "a
            // 2.txt" and the 9-byte one keeps its name.
            touch(right + u"/a.txt"_qs, 9);
            prompt.conflictAnswers = {{ConflictChoice::keepBoth, false}};
        }
        const QStringList rightBefore = rightNames();
        if (how == u"F6") {
            typeInTable(Qt::Key_F6);
        } else if (how == u"drop") {
            // The test owns the drag data and keeps it alive until the drop has been handled and
            // its job is done.
            std::unique_ptr<QMimeData> data(panel()->dragData(panel()->rowIndexes({u"a.txt"_qs})));
            // Both actions are offered; the checks below expect a move, with a.txt gone from the
            // left folder.
            QVERIFY(window()->panelB->acceptDrop(data.get(), -1, Qt::CopyAction | Qt::MoveAction, {}));
            waitIdle();
        } else {
            typeInTable(Qt::Key_X, Qt::ControlModifier);
            // Tab hands the focus to the other panel, so the paste goes there. Undo and Redo below
            // are then typed from that panel too, unlike in the F6 case.
            typeInTable(Qt::Key_Tab);
            typeInTable(Qt::Key_V, Qt::ControlModifier);
        }
        const QString landed = right + (conflict ? u"/a 2.txt"_qs : u"/a.txt"_qs);
        QTRY_VERIFY(QFile::exists(landed));
        // The size shows that the item under this name is the one moved, not the rival.
        QCOMPARE(QFileInfo(landed).size(), 3);
        QCOMPARE(leftNames(), QStringList{u"b.txt"_qs});
        QCOMPARE(prompt.questions.size(), conflict ? 1 : 0);
        QCOMPARE(menuTitle("undo"), UndoHistory::undoTitle(UndoHistory::Kind::move).remove(u'&'));

        typeInTable(Qt::Key_Z, Qt::ControlModifier);
        QVERIFY2(prompt.alerts.isEmpty(), qPrintable(prompt.alerts.value(0).title));
        QTRY_COMPARE(leftNames(), (QStringList{u"a.txt"_qs, u"b.txt"_qs}));
        QCOMPARE(QFileInfo(left + u"/a.txt"_qs).size(), 3);
        // With a conflict this is a.txt alone, so "a 2.txt" must be gone; without one the folder
        // must be empty again.
        QCOMPARE(rightNames(), rightBefore);
        if (conflict)
            QCOMPARE(QFileInfo(right + u"/a.txt"_qs).size(), 9);

        typeInTable(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        QTRY_VERIFY(QFile::exists(landed));
        QCOMPARE(leftNames(), QStringList{u"b.txt"_qs});
        QVERIFY(prompt.alerts.isEmpty());
    }

    // A move to another volume was a copy and a removal, and so is its Undo (and Redo): a
    // rename across volumes fails.
    void aMoveToAnotherVolumeIsTakenBack_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("a file") << u"a.txt"_qs;
        QTest::newRow("a folder") << u"docs"_qs;
    }

    void aMoveToAnotherVolumeIsTakenBack()
    {
        QFETCH(QString, name);
        ScratchVolume volume("8m");
        REQUIRE_VOLUME(volume);
        ScriptedPrompt prompt;
        // The window is already open when docs is created, so the wait below lets the panel notice
        // the folder before it is selected.
        QVERIFY(tree::make(left + u"/docs"_qs, {u"inner/c.txt=C"_qs}));
        QVERIFY(load(*window()->panelB, volume.path()));
        QTRY_VERIFY(itemNames(*panel()).contains(u"docs"_qs));
        select(*panel(), {name});
        // Taken after docs is made, so it holds the complete tree that Undo must restore, contents
        // included.
        const QStringList before = tree::list(left);
        const QStringList moved = tree::list(left + u'/' + name);

        typeInTable(Qt::Key_F6);
        QTRY_VERIFY(QFileInfo::exists(volume.path() + u'/' + name));
        QVERIFY(!QFileInfo::exists(left + u'/' + name));

        typeInTable(Qt::Key_Z, Qt::ControlModifier);
        QVERIFY2(prompt.alerts.isEmpty(), qPrintable(prompt.alerts.value(0).title));
        QCOMPARE(tree::list(left), before);
        // Nothing may stay behind on the volume, not even an emptied folder such as docs/inner.
        QVERIFY(tree::list(volume.path()).isEmpty());
        QTRY_COMPARE(selectedNames(*panel()), QStringList{name});
        QCOMPARE(menuTitle("redo"), UndoHistory::redoTitle(UndoHistory::Kind::move).remove(u'&'));

        typeInTable(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        QVERIFY(prompt.alerts.isEmpty());
        QVERIFY(QFileInfo::exists(volume.path() + u'/' + name));
        QVERIFY(!QFileInfo::exists(left + u'/' + name));
        // For the folder this compares the whole subtree, so a Redo that brought over only the top
        // level would fail.
        QCOMPARE(tree::list(volume.path() + u'/' + name), moved);
    }

    // An item comes back from the Trash only where nothing has taken its place meanwhile.
    void nothingIsRestoredOverAnItemInTheWay()
    {
        ScriptedPrompt prompt;
        typeInTable(Qt::Key_Delete);
        const QString trashed = Trash::homeTrash() + u"/files/a.txt"_qs;
        QTRY_VERIFY(QFile::exists(trashed));
        touch(left + u"/a.txt"_qs, 9); // a new a.txt
        typeInTable(Qt::Key_Z, Qt::ControlModifier);
        // The refused Undo must say so with exactly one alert. Both files then stay as they were:
        // 9 bytes in the left folder, 3 in the Trash, with the record still beside it.
        QTRY_COMPARE(prompt.alerts.size(), 1);
        QCOMPARE(QFileInfo(left + u"/a.txt"_qs).size(), 9);
        QCOMPARE(QFileInfo(trashed).size(), 3);
        QVERIFY(QFile::exists(Trash::homeTrash() + u"/info/a.txt.trashinfo"_qs));
    }
};

TANDRO_TEST_MAIN(TestUndo)
#include "tst_undo.moc"
