// SPDX-License-Identifier: GPL-3.0-or-later
// The main window on a small screen at scale factor 2: the whole frame, title and menus
// included, stays on the screen, whatever frame was stored.
#include "core/Preferences.h"
#include "panel/PanelColumns.h"
#include "panel/PanelModel.h"
#include "support/PanelTestSupport.h"
#include "support/TestMain.h"
#include "support/WindowFixture.h"

#include <QHeaderView>
#include <QMainWindow>
#include <QMenuBar>
#include <QScreen>

// Launches the main window on a simulated screen of 640 × 400 logical pixels and checks that its
// frame and menu bar lie within the available area, both with no stored geometry and with stored
// ones that do not fit. A separate test shows a single panel and checks its Kind cells at the
// default column width. Both depend on main, which sets up the screen and the scale factor before
// the application object exists; initTestCase stops the run if that did not take effect.
class TestWindowFit : public QObject
{
    Q_OBJECT

    QTemporaryDir fixture;
    std::unique_ptr<AppDelegate> app;

private Q_SLOTS:
    void initTestCase()
    {
        // 1280 × 800 pixels at scale 2: 640 × 400 for the window.
        QCOMPARE(QGuiApplication::primaryScreen()->geometry().size(), QSize(640, 400));
        QVERIFY(QDir().mkpath(fixture.filePath(u"left"_qs)));
        QVERIFY(QDir().mkpath(fixture.filePath(u"right"_qs)));
    }

    void cleanup() { app.reset(); }

    void frameFitsTheScreen_data()
    {
        QTest::addColumn<QRect>("stored"); // empty: none stored
        QTest::newRow("first start") << QRect();
        // Larger than the 640 × 400 screen in both directions, so moving the window is not enough;
        // it has to shrink.
        QTest::newRow("stored on a larger screen") << QRect(300, 200, 1400, 900);
        // Spans x from -900 to -101 and starts at y 700, so no part of it touches the screen, and
        // it is too large as well.
        QTest::newRow("stored off the screen") << QRect(-900, 700, 800, 500);
    }

    void frameFitsTheScreen()
    {
        QFETCH(QRect, stored);
        windowtest::forgetPreferences();
        if (!stored.isEmpty()) {
            // A frame as a window on another screen stored it.
            QMainWindow other;
            other.setGeometry(stored);
            // Has to be stored before the launch below, which opens the window under test.
            Preferences::setMainWindowGeometry(other.saveGeometry());
        }
        windowtest::launch(app, fixture.filePath(u"left"_qs), fixture.filePath(u"right"_qs));
        MainWindowController* window = app->windowController();
        const QRect available = window->screen()->availableGeometry();
        QVERIFY2(available.contains(window->frameGeometry()),
                 qPrintable(u"%1,%2 %3×%4"_qs.arg(window->frameGeometry().x())
                                .arg(window->frameGeometry().y())
                                .arg(window->frameGeometry().width())
                                .arg(window->frameGeometry().height())));
        // Mapped to global coordinates, the same ones the available area is given in.
        const QRect menus(window->menuBar()->mapToGlobal(QPoint()), window->menuBar()->size());
        QVERIFY(available.contains(menus));
    }

    // Measured in the fonts at scale 2, a presentation's long kind is not cut at the Kind
    // column's default width.
    void longKindsShowWholeAtScale2()
    {
        QTemporaryDir kinds;
        for (const QString& name : {u"slides.pptx"_qs, u"slides.odp"_qs, u"sheet.xlsx"_qs})
            paneltest::touch(kinds.filePath(name));
        // Both preferences are stored under the panel's name before the panel is built with that
        // name.
        Preferences::setPanelPath(u"panelK"_qs, kinds.path());
        Preferences::setPanelHiddenColumns(u"panelK"_qs, {u"created"_qs}); // Kind not last
        FilePanelView panel(u"panelK"_qs);
        panel.resize(620, 300);
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        QVERIFY(paneltest::listed(panel));
        PanelTableView* table = panel.tableView();
        const int kind = PanelModel::columnOf(ColumnID::kind);
        // Sets the width explicitly, so the check measures the default and not a width the layout
        // has given the column.
        table->horizontalHeader()->resizeSection(kind, PanelColumns::defaultWidth(ColumnID::kind));
        for (int row = 0; row < panel.rows().size(); ++row) {
            const QModelIndex cell = table->model()->index(row, kind);
            QVERIFY2(paneltest::cellShowsWhole(table, cell), qPrintable(cell.data().toString()));
        }
    }
};

int main(int argc, char* argv[])
{
    testsupport::isolateHome();
    // Static, so the directory and the screen file in it last until the program exits.
    static QTemporaryDir config;
    QFile screens(config.filePath(QStringLiteral("screens.json")));
    if (!screens.open(QIODevice::WriteOnly) ||
        screens.write(R"({"screens": [{"name": "small", "x": 0, "y": 0, "width": 1280, "height": 800,
                          "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})") < 0)
        return 1;
    // Closing flushes the buffered text, so the file is complete when the platform plugin reads
    // it.
    screens.close();
    // Both variables must be set before QApplication is constructed, as Qt reads them while
    // starting up. The 1280 × 800 screen divided by the factor 2 gives the 640 × 400 that
    // initTestCase expects.
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(screens.fileName()));
    qputenv("QT_SCALE_FACTOR", "2");
    QApplication application(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Tandro"));
    QApplication::setApplicationName(QStringLiteral("Tandro"));
    TestWindowFit test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_window_fit.moc"
