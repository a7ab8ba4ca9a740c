// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/QuickLookController.h"
#include "core/Localization.h"
#include "support/PanelTestSupport.h"
#include "support/ScriptedPrompt.h"
#include "support/TestMain.h"
#include "support/WindowFixture.h"

#include <QLabel>
#include <QSignalSpy>
#include <QToolButton>

#include <fcntl.h>
#include <unistd.h>

using namespace paneltest;

/// The preview in the real main window: Space, Escape, arrows typed in the preview, the other
/// panel, and what the window is told about the selected row.
class TestQuickLook : public QObject
{
    Q_OBJECT

    QTemporaryDir fixture;
    // Both folders are filled once in initTestCase() and shared by the tests, so a test that needs
    // other files makes its own folder, as the one for odd names does.
    QString left;
    QString right;
    // Launched anew by init() and destroyed by cleanup(), so panel and window pointers must not be
    // kept from one test to the next.
    std::unique_ptr<AppDelegate> app;
    std::unique_ptr<ScriptedPrompt> prompt;

    MainWindowController* window() const { return app->windowController(); }
    static QuickLookController& controller() { return QuickLookController::shared(); }
    static QuickLookWindow* preview() { return controller().previewPanel(); }
    // Also false while there is no preview window at all, so it can be polled before the first
    // Space.
    static bool previewShown() { return preview() && preview()->isVisible(); }

    QUrl url(const QString& folder, const QString& name) const
    {
        return QUrl::fromLocalFile(folder + u'/' + name);
    }

    // Space typed in the panel's table, as the user does.
    static void space(QWidget* target) { QTest::keyClick(target, Qt::Key_Space); }

    // Expects the preview to be closed, since Space on an open one closes it. The selection comes
    // first because Space acts on it. Waiting until the preview is active, not just visible, lets
    // the caller type into it straight away.
    void openOn(FilePanelView* panel, const QStringList& names)
    {
        select(*panel, names);
        space(panel->tableView());
        QTRY_VERIFY(previewShown());
        QVERIFY(QTest::qWaitForWindowActive(preview()));
    }

private Q_SLOTS:
    void initTestCase()
    {
        left = fixture.filePath(u"left"_qs);
        right = fixture.filePath(u"right"_qs);
        QVERIFY(QDir().mkpath(left + u"/sub"_qs));
        QVERIFY(QDir().mkpath(right));
        // Each file holds its own name, for example "contents of b.txt", so a test can tell that
        // the text changed along with the URL.
        for (const char* name : {"a.txt", "b.txt", "c.txt"}) {
            QFile file(left + u'/' + QLatin1String(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(QByteArray("contents of ") + name);
        }
        touch(right + u"/r1.txt"_qs, 10);
        touch(right + u"/r2.txt"_qs, 20);
    }

    void init()
    {
        // Preferences are cleared and the prompt exists before the window is launched, so nothing
        // from an earlier test reaches the new window and a beep during the launch would be
        // counted too.
        windowtest::forgetPreferences();
        prompt = std::make_unique<ScriptedPrompt>();
        windowtest::launch(app, left, right);
    }

    void cleanup()
    {
        // The reverse of init(): the window goes first, while the prompt is still there.
        app.reset();
        prompt.reset();
    }

    void spaceOpensTheSelectedFileAndSpaceClosesIt_data()
    {
        QTest::addColumn<bool>("typedInPreview");
        QTest::newRow("second Space in the preview") << true;
        QTest::newRow("second Space in the table") << false;
    }

    void spaceOpensTheSelectedFileAndSpaceClosesIt()
    {
        QFETCH(bool, typedInPreview);
        FilePanelView* panel = window()->panelA;
        openOn(panel, {u"a.txt"_qs});
        // The URL is polled because the window can be visible before its file has been read. Kind,
        // text and title are then compared without waiting, so the preview has to change them no
        // later than the URL.
        QTRY_COMPARE(preview()->shownURL(), url(left, u"a.txt"_qs));
        QCOMPARE(preview()->shownKind(), QuickLookContent::Kind::text);
        QCOMPARE(preview()->content().text, u"contents of a.txt"_qs);
        QCOMPARE(preview()->windowTitle(), u"a.txt"_qs);

        // The cast gives both arms of the conditional one type; two unrelated widget pointers
        // would not compile.
        space(typedInPreview ? static_cast<QWidget*>(preview()) : panel->tableView());
        QTRY_VERIFY(!previewShown());
        // The keyboard is back in the panel, whose selection did not change.
        QTRY_VERIFY(panel->tableView()->hasFocus());
        QCOMPARE(selectedNames(*panel), QStringList{u"a.txt"_qs});
        // Beeps are counted for a Space with nothing selected; opening and closing must add none.
        QCOMPARE(prompt->beeps, 0);

        // And it opens again.
        space(panel->tableView());
        QTRY_VERIFY(previewShown());
        QTRY_COMPARE(preview()->shownURL(), url(left, u"a.txt"_qs));
    }

    // A file whose name is not UTF-8 is previewed as any other; a folder shows what it holds.
    void oddNamesAndFoldersArePreviewed()
    {
        const QString odd = fixture.filePath(u"odd"_qs);
        QVERIFY(QDir().mkpath(odd + u"/sub/deeper"_qs));
        // The byte E9 followed by a dot is not valid UTF-8. Only the folder goes through
        // encodeName(); the file name is appended as raw bytes.
        const QByteArray file = QFile::encodeName(odd) + "/caf\xe9.txt";
        // Created with the POSIX call because QFile takes a QString, which cannot carry this name
        // unchanged.
        const int fd = ::open(file.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        QVERIFY(fd >= 0);
        QCOMPARE(::write(fd, "daily menu", 10), ssize_t(10));
        ::close(fd);
        touch(odd + u"/sub/one.bin"_qs, 1000);
        touch(odd + u"/sub/deeper/two.bin"_qs, 2000);
        FilePanelView* panel = window()->panelA;
        QVERIFY(load(*panel, odd));
        QString oddName;
        // How the panel spells the odd name is not assumed. The item is found by its bytes, and
        // its display name is then used to select it.
        for (const FileItemPtr& item : panel->items())
            if (item->nativePath() == file)
                oddName = item->name;
        QVERIFY(!oddName.isEmpty());

        openOn(panel, {oddName});
        QTRY_COMPARE(preview()->shownKind(), QuickLookContent::Kind::text);
        QCOMPARE(preview()->content().text, u"daily menu"_qs);

        // The spy is connected before the selection changes, so the signal cannot slip by unseen.
        QSignalSpy counted(preview(), &QuickLookWindow::folderCounted);
        select(*panel, {u"sub"_qs});
        // wait() counts only signals that arrive while it runs, so the result must come later than
        // select() returns.
        QVERIFY(counted.wait(10000));
        // The three items are one.bin, deeper and deeper/two.bin, without sub itself; the bytes
        // are 1000 + 2000 = 3000.
        QCOMPARE(preview()->sizeText(),
                 L(u"%@, celkem %@", u"3 položky"_qs, FileItem::sizeFormatter().string(3000)));
    }

    void escapeClosesThePreviewAndDoesNothingElse()
    {
        FilePanelView* panel = window()->panelA;
        openOn(panel, {u"b.txt"_qs});
        // Typed in the table although the preview is the active window. The next check does not
        // poll, so the preview has to be hidden by the time the key has been handled.
        QTest::keyClick(panel->tableView(), Qt::Key_Escape);
        QVERIFY(!previewShown());
        QCOMPARE(selectedNames(*panel), QStringList{u"b.txt"_qs});
        QCOMPARE(localPath(*panel), left);
        // Closed by its title bar, it opens again on Space.
        openOn(panel, {u"b.txt"_qs});
        // After this close, the next Space must count as opening; a leftover idea that the preview
        // is still open would swallow it.
        QVERIFY(preview()->close());
        QVERIFY(!previewShown());
        space(panel->tableView());
        QTRY_VERIFY(previewShown());
        QTRY_COMPARE(preview()->shownURL(), url(left, u"b.txt"_qs));
    }

    void arrowsTypedInThePreviewMoveTheSelection()
    {
        FilePanelView* panel = window()->panelA;
        // The user clicks a.txt, then presses Space.
        PanelTableView* table = panel->tableView();
        const QModelIndex row = table->model()->index(panel->rowIndexes({u"a.txt"_qs}).first(), 0);
        // A real click sets the table's current row as well as the selection, and the arrow keys
        // below move from the current row.
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualRect(row).center());
        QCOMPARE(selectedNames(*panel), QStringList{u"a.txt"_qs});
        space(table);
        QTRY_VERIFY(previewShown());
        QVERIFY(QTest::qWaitForWindowActive(preview()));
        QTRY_COMPARE(preview()->shownURL(), url(left, u"a.txt"_qs));

        // The key goes to the preview, yet the table's selection must have moved when keyClick()
        // returns. The preview follows on its own time, so its URL is polled. The walk is a, b, c
        // and back to b.
        QTest::keyClick(preview(), Qt::Key_Down);
        QCOMPARE(selectedNames(*panel), QStringList{u"b.txt"_qs});
        QTRY_COMPARE(preview()->shownURL(), url(left, u"b.txt"_qs));
        QCOMPARE(preview()->content().text, u"contents of b.txt"_qs);
        QTest::keyClick(preview(), Qt::Key_Down);
        QTRY_COMPARE(preview()->shownURL(), url(left, u"c.txt"_qs));
        QTest::keyClick(preview(), Qt::Key_Up);
        QCOMPARE(selectedNames(*panel), QStringList{u"b.txt"_qs});
        QTRY_COMPARE(preview()->shownURL(), url(left, u"b.txt"_qs));
        // Escape typed in the preview goes the same way.
        QTest::keyClick(preview(), Qt::Key_Escape);
        QTRY_VERIFY(!previewShown());
    }

    void switchingPanelsFollowsTheOtherSelection_data()
    {
        QTest::addColumn<bool>("byTab");
        QTest::newRow("click into the other panel") << false;
        QTest::newRow("Tab typed in the preview") << true;
    }

    void switchingPanelsFollowsTheOtherSelection()
    {
        QFETCH(bool, byTab);
        openOn(window()->panelA, {u"a.txt"_qs});
        FilePanelView* other = window()->panelB;
        // The other panel gets its selection before the switch, so the preview has a file to
        // follow to.
        select(*other, {u"r2.txt"_qs});
        if (byTab) {
            QTest::keyClick(preview(), Qt::Key_Tab);
        } else {
            // The user clicks into the other panel's row.
            window()->activateWindow();
            // The preview was the active window until now; the click waits until the main window
            // has taken over.
            QVERIFY(QTest::qWaitForWindowActive(window()));
            const QModelIndex row =
                other->tableView()->model()->index(other->rowIndexes({u"r2.txt"_qs}).first(), 0);
            // visualRect() is in viewport coordinates, so the click goes to the viewport and not
            // to the table around it.
            QTest::mouseClick(other->tableView()->viewport(), Qt::LeftButton, {},
                              other->tableView()->visualRect(row).center());
        }
        QTRY_COMPARE(window()->activePanel(), other);
        QVERIFY(previewShown());
        QCOMPARE(controller().servedPanel(), other);
        QTRY_COMPARE(preview()->shownURL(), url(right, u"r2.txt"_qs));
        // The first panel's selection no longer moves the preview.
        select(*window()->panelA, {u"c.txt"_qs});
        // That nothing happens cannot be polled for, so the preview gets 50 ms in which a wrong
        // update would show.
        QTest::qWait(50);
        QCOMPARE(preview()->shownURL(), url(right, u"r2.txt"_qs));
        // After the click the main window has the keyboard, so the second Tab applies to the other
        // row only.
        if (!byTab)
            return;
        // Tab again, typed where the key goes (the preview's focus), switches back.
        QVERIFY(QTest::qWaitForWindowActive(preview()));
        // The first Tab was sent to the preview window itself; this one goes to whichever widget
        // holds the focus, which catches a child widget that would keep Tab for itself.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QTRY_COMPARE(window()->activePanel(), window()->panelA);
        QCOMPARE(controller().servedPanel(), window()->panelA);
        // c.txt was selected while this panel was not served; the preview picks that selection up
        // on return.
        QTRY_COMPARE(preview()->shownURL(), url(left, u"c.txt"_qs));
        QVERIFY(previewShown());
    }

    void nothingSelectedBeeps()
    {
        FilePanelView* panel = window()->panelA;
        select(*panel, {});
        space(panel->tableView());
        // Compared without polling: the beep has to happen while the key is handled.
        QCOMPARE(prompt->beeps, 1);
        QVERIFY(!previewShown());
        // A folder is an item like any other.
        openOn(panel, {u"sub"_qs});
        QTRY_COMPARE(preview()->shownURL(), url(left, u"sub"_qs));
        QCOMPARE(preview()->shownKind(), QuickLookContent::Kind::item);
        // Still the one beep from the empty selection above.
        QCOMPARE(prompt->beeps, 1);
    }

    void severalItemsAreSteppedThrough()
    {
        openOn(window()->panelA, {u"a.txt"_qs, u"c.txt"_qs});
        // The extra parentheses keep the commas inside the braces from splitting the macro's
        // arguments. b.txt lies between the two files and must not appear.
        QCOMPARE(controller().urls(), (QList<QUrl>{url(left, u"a.txt"_qs), url(left, u"c.txt"_qs)}));
        QTRY_COMPARE(preview()->shownURL(), url(left, u"a.txt"_qs));
        auto* counter = preview()->findChild<QLabel*>(u"counter"_qs);
        auto* next = preview()->findChild<QToolButton*>(u"next"_qs);
        QVERIFY(counter && next);
        QVERIFY(counter->isVisible());
        QCOMPARE(counter->text(), u"1 / 2"_qs);
        QTest::mouseClick(next, Qt::LeftButton);
        QTRY_COMPARE(preview()->shownURL(), url(left, u"c.txt"_qs));
        QCOMPARE(counter->text(), u"2 / 2"_qs);
        // Stepping stops at the last item and does not wrap to the first.
        QVERIFY(!next->isEnabled());
        // One item again: no stepping.
        select(*window()->panelA, {u"a.txt"_qs});
        QTRY_COMPARE(preview()->shownURL(), url(left, u"a.txt"_qs));
        QVERIFY(!counter->isVisible());
    }

    void sourceFrameIsTheSelectedRow()
    {
        FilePanelView* panel = window()->panelA;
        openOn(panel, {u"b.txt"_qs});
        PanelTableView* table = panel->tableView();
        const QModelIndex row = table->model()->index(panel->rowIndexes({u"b.txt"_qs}).first(), 0);
        // The argument is an index into the previewed items, not a table row: b.txt is the only
        // item, so 0, whatever row it is on.
        const QRect frame = controller().sourceFrameOnScreenFor(0);
        // The frame is in screen coordinates, so the centre of the row is mapped from the viewport
        // before the comparison.
        QVERIFY(frame.contains(table->viewport()->mapToGlobal(table->visualRect(row).center())));
        QCOMPARE(frame.height(), table->rowHeight(row.row()));

        // With no selected row the frame is empty, whichever item is asked about; the
        // preview then has nothing to show.
        select(*panel, {});
        QVERIFY(controller().sourceFrameOnScreenFor(0).isEmpty());
        // An index past the end gets the same empty answer as index 0, not a failure.
        QVERIFY(controller().sourceFrameOnScreenFor(5).isEmpty());
        // Clearing the selection reaches the preview later, so the empty URL is polled. The
        // controller's own count and items are compared directly after it.
        QTRY_COMPARE(preview()->shownURL(), QUrl());
        QCOMPARE(controller().numberOfPreviewItems(), 0);
        QCOMPARE(controller().previewItemAt(0), QUrl());
    }
};

TANDRO_TEST_MAIN(TestQuickLook)
#include "tst_quicklook.moc"
