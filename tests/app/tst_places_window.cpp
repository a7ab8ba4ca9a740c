// SPDX-License-Identifier: GPL-3.0-or-later
// tandro-test: bilingual
// The hotlist and the typed path in the real window: Ctrl+D in each panel, the list still
// there after the program starts again, Go › Hotlist opening an entry in the panel the
// commands go to, and a path typed after a click on the path bar.
#include "app/AppDelegate.h"
#include "app/MainWindowController.h"
#include "core/Hotlist.h"
#include "core/Localization.h"
#include "widgets/PathBar.h"
#include "widgets/PathEditor.h"
#include "support/PanelTestSupport.h"
#include "support/ScriptedPrompt.h"
#include "support/TestMain.h"
#include "support/WindowFixture.h"

#include <QMenu>
#include <QMenuBar>

using namespace paneltest;

class TestPlacesWindow : public QObject
{
    Q_OBJECT

    std::unique_ptr<AppDelegate> app;
    std::unique_ptr<QTemporaryDir> fixture;
    QString path(const QString& relative) const { return fixture->filePath(relative); }

    QMenu* hotlistMenu() const
    {
        return app->windowController()->menuBar()->findChild<QMenu*>(u"hotlist"_qs);
    }

    /// Opens Go › Hotlist as the user would see it and reads its items.
    QStringList openHotlistMenu()
    {
        QMenu* menu = hotlistMenu();
        menu->popup(app->windowController()->mapToGlobal(QPoint(20, 20)));
        if (!QTest::qWaitFor([menu] { return menu->isVisible(); }))
            return {u"not shown"_qs};
        QStringList items;
        for (const QAction* item : menu->actions())
            items.append(item->text() + u'|' + item->toolTip() + u'|' +
                         (item->isEnabled() ? u"on"_qs : u"off"_qs));
        return items;
    }

private Q_SLOTS:
    void init()
    {
        windowtest::forgetPreferences();
        fixture = std::make_unique<QTemporaryDir>();
        for (const char* folder : {"left/a", "right/b", "third", "third/sub"})
            QVERIFY(QDir().mkpath(path(QString::fromLatin1(folder))));
    }

    void cleanup() { app.reset(); }

    void theHotlistOutlivesTheProgramAndOpensFromTheGoMenu()
    {
        windowtest::launch(app, path(u"left"_qs), path(u"right"_qs));
        MainWindowController* window = app->windowController();
        const QString empty =
            testsupport::testLanguage() == u"en" ? u"The hotlist is empty"_qs : u"Žádné oblíbené složky"_qs;
        QCOMPARE(openHotlistMenu(), QStringList{empty + u'|' + empty + u"|off"_qs});
        hotlistMenu()->hide();

        // Ctrl+D in each panel, typed as the user would.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_D, Qt::ControlModifier);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QTRY_VERIFY(window->panelB->tableView()->hasFocus());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_D, Qt::ControlModifier);
        QCOMPARE(Hotlist::entries().size(), 2);

        // The program starts again, both panels elsewhere.
        app.reset();
        windowtest::launch(app, path(u"third"_qs), path(u"third/sub"_qs));
        window = app->windowController();
        QCOMPARE(openHotlistMenu(), (QStringList{u"left|"_qs + path(u"left"_qs) + u"|on"_qs,
                                                 u"right|"_qs + path(u"right"_qs) + u"|on"_qs}));
        // Down twice and Return: "right", into the panel with the focus (the left one).
        QTest::keyClick(hotlistMenu(), Qt::Key_Down);
        QTest::keyClick(hotlistMenu(), Qt::Key_Down);
        QTest::keyClick(hotlistMenu(), Qt::Key_Return);
        QTRY_COMPARE(localPath(*window->panelA), path(u"right"_qs));
        QVERIFY(listed(*window->panelA));
        QCOMPARE(localPath(*window->panelB), path(u"third/sub"_qs));

        // From the right panel, "left" opens there.
        // The offscreen platform leaves the closed menu the active window.
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window));
        QTRY_VERIFY(window->panelA->tableView()->hasFocus());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QTRY_VERIFY(window->panelB->tableView()->hasFocus());
        openHotlistMenu();
        QTest::keyClick(hotlistMenu(), Qt::Key_Down);
        QTest::keyClick(hotlistMenu(), Qt::Key_Return);
        QTRY_COMPARE(localPath(*window->panelB), path(u"left"_qs));
        QCOMPARE(localPath(*window->panelA), path(u"right"_qs));
    }

    // A click beside the folders of the path bar, a path typed, Return; the panel whose path
    // bar it was lists it and takes the commands from then on.
    void aPathTypedIntoTheWindow()
    {
        ScriptedPrompt prompt;
        windowtest::launch(app, path(u"left"_qs), path(u"right"_qs));
        MainWindowController* window = app->windowController();
        PathBar* bar = window->panelB->pathBar();
        QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(bar->width() - 4, bar->height() / 2));
        QVERIFY(bar->isEditing());
        QTRY_VERIFY(bar->editor()->hasFocus());
        QTest::keyClicks(bar->editor(), u"../third/sub"_qs);
        QTest::keyClick(bar->editor(), Qt::Key_Return);
        QTRY_COMPARE(localPath(*window->panelB), path(u"third/sub"_qs));
        // The offscreen platform leaves a completion list that was shown the active window.
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window));
        QVERIFY(!bar->isEditing());
        QTRY_VERIFY(window->panelB->tableView()->hasFocus());
        QCOMPARE(window->activePanel(), window->panelB);
        QCOMPARE(localPath(*window->panelA), path(u"left"_qs));
        QVERIFY(prompt.alerts.isEmpty());

        // Ctrl+L in the left panel, Escape: nothing changed.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QTRY_VERIFY(window->panelA->tableView()->hasFocus());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_L, Qt::ControlModifier);
        QVERIFY(window->panelA->pathBar()->isEditing());
        QCOMPARE(window->panelA->pathBar()->editor()->text(), path(u"left"_qs));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QVERIFY(!window->panelA->pathBar()->isEditing());
        QTRY_VERIFY(window->panelA->tableView()->hasFocus());
        QCOMPARE(localPath(*window->panelA), path(u"left"_qs));
    }
};

TANDRO_TEST_MAIN(TestPlacesWindow)
#include "tst_places_window.moc"
