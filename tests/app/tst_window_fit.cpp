// SPDX-License-Identifier: GPL-3.0-or-later
// The main window on a small screen at scale factor 2: the whole frame, title and menus
// included, stays on the screen, whatever frame was stored.
#include "core/Preferences.h"
#include "support/TestMain.h"
#include "support/WindowFixture.h"

#include <QMainWindow>
#include <QMenuBar>
#include <QScreen>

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
        QTest::newRow("stored on a larger screen") << QRect(300, 200, 1400, 900);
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
        const QRect menus(window->menuBar()->mapToGlobal(QPoint()), window->menuBar()->size());
        QVERIFY(available.contains(menus));
    }
};

int main(int argc, char* argv[])
{
    testsupport::isolateHome();
    static QTemporaryDir config;
    QFile screens(config.filePath(QStringLiteral("screens.json")));
    if (!screens.open(QIODevice::WriteOnly) ||
        screens.write(R"({"screens": [{"name": "small", "x": 0, "y": 0, "width": 1280, "height": 800,
                          "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})") < 0)
        return 1;
    screens.close();
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(screens.fileName()));
    qputenv("QT_SCALE_FACTOR", "2");
    QApplication application(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Tandro"));
    QApplication::setApplicationName(QStringLiteral("Tandro"));
    TestWindowFit test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_window_fit.moc"
