// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/CommandLine.h"
#include "support/PanelTestSupport.h"
#include "support/ScriptedPrompt.h"
#include "support/TestMain.h"
#include "support/WindowFixture.h"

#include <QProcess>

using namespace paneltest;

/// `tandro [FOLDER [FOLDER]]`, `--help` and `--version`: what they mean, and what the
/// program does with them.
class TestCommandLine : public QObject
{
    Q_OBJECT

    QTemporaryDir fixture;
    QString stored; // the panels' stored folder
    QString folder; // a folder given on the command line
    QString file;   // a file given on the command line

    // Starts the application as main does, with `locations` from the command line.
    void launch(std::unique_ptr<AppDelegate>& app, const QStringList& locations)
    {
        // Both panels are given the same stored folder, so a panel that shows any other place can
        // only have got it from the command line. Written before the delegate exists, so the
        // values are there whenever the start reads them.
        Preferences::setPanelPath(u"panelA"_qs, stored);
        Preferences::setPanelPath(u"panelB"_qs, stored);
        app = std::make_unique<AppDelegate>();
        // Has to come before applicationDidFinishLaunching(): right after that call the window
        // exists and its panels are already listing.
        app->setStartLocations(locations);
        app->applicationDidFinishLaunching();
        MainWindowController* window = app->windowController();
        // A failing QVERIFY returns from this helper only, not from the test, so callers must look
        // at QTest::currentTestFailed() before they touch the window.
        QVERIFY(QTest::qWaitForWindowActive(window));
        QTRY_VERIFY(!window->panelA->isListing() && !window->panelB->isListing());
    }

    // Runs the built program as a separate process and blocks for up to 20 seconds until it ends.
    // The caller owns the returned process and reads its exit code and output from it.
    static QProcess* run(const QStringList& arguments, QProcessEnvironment environment)
    {
        auto* tandro = new QProcess;
        // Set before start(), because a process takes its environment when it is launched.
        tandro->setProcessEnvironment(environment);
        tandro->start(QStringLiteral(TANDRO_PATH), arguments);
        tandro->waitForFinished(20000);
        return tandro;
    }

private Q_SLOTS:
    void initTestCase()
    {
        stored = fixture.filePath(u"stored"_qs);
        // The space in the name matters: as an encoded URL the folder is "given%20folder", so the
        // URL rows of resolve_data() also check the decoding.
        folder = fixture.filePath(u"given folder"_qs);
        file = folder + u"/report 2024.pdf"_qs;
        QVERIFY(QDir().mkpath(stored));
        // mkpath creates the missing parents as well, so this makes the given folder itself, which
        // the files below need.
        QVERIFY(QDir().mkpath(folder + u"/inner"_qs));
        touch(file);
        touch(folder + u"/other.txt"_qs);
        // The target "gone" is never created, so the link exists while what it points to does not.
        QVERIFY(QFile::link(fixture.filePath(u"gone"_qs), fixture.filePath(u"dangling"_qs)));
    }

    // Forgets the preferences before every row, so the swap set by one row does not reach the next
    // start.
    void init() { windowtest::forgetPreferences(); }

    // The expected locations are the arguments as typed: "docs" stays relative here, and turning
    // it into a real folder is left to StartLocation::resolve.
    void parse_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<CommandLine::Action>("action");
        QTest::addColumn<QStringList>("locations");
        using A = CommandLine::Action;
        QTest::newRow("nothing") << QStringList() << A::run << QStringList();
        QTest::newRow("one folder") << QStringList{u"/srv"_qs} << A::run << QStringList{u"/srv"_qs};
        QTest::newRow("two folders") << QStringList{u"/srv"_qs, u"docs"_qs} << A::run
                                     << QStringList{u"/srv"_qs, u"docs"_qs};
        QTest::newRow("a desktop's third folder is left out")
            << QStringList{u"/a"_qs, u"/b"_qs, u"/c"_qs} << A::run << QStringList{u"/a"_qs, u"/b"_qs};
        QTest::newRow("--help") << QStringList{u"--help"_qs} << A::help << QStringList();
        QTest::newRow("-h") << QStringList{u"-h"_qs} << A::help << QStringList();
        // Options count after a folder too, and the folder already read is dropped: the result is
        // version with no locations.
        QTest::newRow("--version after a folder")
            << QStringList{u"/srv"_qs, u"--version"_qs} << A::version << QStringList();
        QTest::newRow("-v") << QStringList{u"-v"_qs} << A::version << QStringList();
        // Help is chosen although the unknown option comes first, so parsing cannot stop at the
        // first error.
        QTest::newRow("help wins over an unknown option")
            << QStringList{u"--bogus"_qs, u"--help"_qs} << A::help << QStringList();
        QTest::newRow("unknown option") << QStringList{u"--bogus"_qs} << A::error << QStringList();
        // The "--" itself is not a location, and what follows it is taken literally: even "--help"
        // becomes a folder name and the action stays run.
        QTest::newRow("after --, a dash is a name") << QStringList{u"--"_qs, u"-notes"_qs, u"--help"_qs}
                                                    << A::run << QStringList{u"-notes"_qs, u"--help"_qs};
    }

    void parse()
    {
        QFETCH(QStringList, arguments);
        QFETCH(CommandLine::Action, action);
        QFETCH(QStringList, locations);
        const CommandLine line = CommandLine::parse(arguments);
        QCOMPARE(line.action, action);
        QCOMPARE(line.locations, locations);
        // The error text is filled exactly when the action is error, so an empty text is as good a
        // sign of success as the action.
        QCOMPARE(line.error.isEmpty(), action != CommandLine::Action::error);
        if (action == CommandLine::Action::error)
            QVERIFY(line.error.contains(u"--bogus"_qs));
    }

    void resolve_data()
    {
        QTest::addColumn<QString>("argument");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("selected");
        QTest::addColumn<bool>("fails");
        const QString base = fixture.path();
        QTest::newRow("folder") << folder << folder << QString() << false;
        // Resolved against the second argument of resolve(), which the test sets to the fixture's
        // path, and not against the real working folder of the test.
        QTest::newRow("relative to the working folder")
            << u"given folder/inner"_qs << folder + u"/inner"_qs << QString() << false;
        QTest::newRow("dots and doubled slashes")
            << folder + u"//inner/.."_qs << folder << QString() << false;
        QTest::newRow("file: its folder, selected") << file << folder << u"report 2024.pdf"_qs << false;
        // FullyEncoded writes the space of "report 2024.pdf" as %20; the selected name must come
        // back with the space.
        QTest::newRow("file URL as %U passes it") << QUrl::fromLocalFile(file).toString(QUrl::FullyEncoded)
                                                  << folder << u"report 2024.pdf"_qs << false;
        QTest::newRow("folder URL") << QUrl::fromLocalFile(folder).toString() << folder << QString() << false;
        QTest::newRow("missing") << base + u"/nothing here"_qs << QString() << QString() << true;
        // Has to fail like a missing folder, although the link itself is present on the disk.
        QTest::newRow("dangling link") << base + u"/dangling"_qs << QString() << QString() << true;
        QTest::newRow("not on this computer") << u"smb://nas/share"_qs << QString() << QString() << true;
    }

    void resolve()
    {
        QFETCH(QString, argument);
        QFETCH(QString, folder);
        QFETCH(QString, selected);
        QFETCH(bool, fails);
        const StartLocation location = StartLocation::resolve(argument, fixture.path());
        QCOMPARE(location.error.has_value(), fails);
        if (fails) {
            // The alert names what was asked for.
            QVERIFY2(location.error->message.contains(argument.section(u'/', -1)),
                     qPrintable(location.error->message));
            // Rows that fail leave folder and selected empty, so there is nothing further to
            // compare.
            return;
        }
        QCOMPARE(location.folder, folder);
        // No selection and an empty name count as the same here, which lets the folder rows use an
        // empty QString.
        QCOMPARE(location.selectedName.value_or(QString()), selected);
    }

    void panelsOpenTheGivenFoldersForThisStart_data()
    {
        QTest::addColumn<bool>("swapped");
        QTest::newRow("panel A on the left") << false;
        QTest::newRow("panels swapped") << true;
    }

    void panelsOpenTheGivenFoldersForThisStart()
    {
        QFETCH(bool, swapped);
        // Stored before the launch, so the window already starts with the panels in this order.
        Preferences::setPanelsSwapped(swapped);
        ScriptedPrompt prompt;
        std::unique_ptr<AppDelegate> app;
        // Both locations lead to the same folder, one as a path and one as a file URL, so the
        // panels can be told apart only by the selected row.
        launch(app, {folder, QUrl::fromLocalFile(file).toString()});
        if (QTest::currentTestFailed())
            return;
        const QList<FilePanelView*> panels = app->windowController()->orderedPanels();
        // Locations follow the order on screen and not the panels' letters: with swapped panels
        // the first one opens in panelB.
        QCOMPARE(panels.first(), swapped ? app->windowController()->panelB : app->windowController()->panelA);
        QTRY_COMPARE(localPath(*panels[0]), folder);
        QTRY_COMPARE(localPath(*panels[1]), folder);
        // A folder opens with its first row under the cursor; a file given opens with that file.
        QCOMPARE(selectedNames(*panels[0]), QStringList{u"inner"_qs});
        QCOMPARE(selectedNames(*panels[1]), QStringList{u"report 2024.pdf"_qs});
        QVERIFY(prompt.alerts.isEmpty());
        // The launch folder setting is not changed by a start with folders.
        QCOMPARE(Preferences::startupFolder(), u"last"_qs);
    }

    // A bad location costs only its own panel: the first falls back to the stored folder after one
    // alert, while the second still opens what it was given.
    void missingFolderIsReportedAndTheStoredOneShown()
    {
        ScriptedPrompt prompt;
        const QString missing = fixture.filePath(u"not there"_qs);
        std::unique_ptr<AppDelegate> app;
        launch(app, {missing, folder});
        if (QTest::currentTestFailed())
            return;
        QTRY_COMPARE(prompt.alerts.size(), 1);
        QVERIFY(prompt.alerts.first().title.contains(missing) ||
                prompt.alerts.first().text.contains(missing));
        const QList<FilePanelView*> panels = app->windowController()->orderedPanels();
        QCOMPARE(localPath(*panels[0]), stored);
        QTRY_COMPARE(localPath(*panels[1]), folder);
    }

    // Runs the real program without any display to connect to. Exit code 0 then shows that both
    // options are answered without needing one.
    void helpAndVersionNeedNoDisplay()
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(u"DISPLAY"_qs);
        environment.remove(u"WAYLAND_DISPLAY"_qs);
        // A test run may set this to "offscreen", which would let a graphical start succeed
        // without a display and hide the very thing checked here.
        environment.remove(u"QT_QPA_PLATFORM"_qs);

        std::unique_ptr<QProcess> version(run({u"--version"_qs}, environment));
        QCOMPARE(version->exitCode(), 0);
        // The pattern covers the whole output, so a warning printed before or after a line such as
        // "Tandro 1.2.3" fails the case.
        static const QRegularExpression versionLine(u"^Tandro \\d+\\.\\d+\\.\\d+\\n$"_qs);
        const QString printed = QString::fromUtf8(version->readAllStandardOutput());
        QVERIFY2(versionLine.match(printed).hasMatch(), qPrintable(printed));

        std::unique_ptr<QProcess> help(run({u"-h"_qs}, environment));
        QCOMPARE(help->exitCode(), 0);
        QCOMPARE(QString::fromUtf8(help->readAllStandardOutput()), CommandLine::helpText());
    }

    void unknownOptionEndsWithAnError()
    {
        // Qt's own options are not ours to refuse.
        std::unique_ptr<QProcess> tandro(
            run({u"-platform"_qs, u"offscreen"_qs, u"--bogus"_qs}, QProcessEnvironment::systemEnvironment()));
        // Checked before the exit code, which means something only when the process ended by
        // itself and did not crash.
        QCOMPARE(tandro->exitStatus(), QProcess::NormalExit);
        QCOMPARE(tandro->exitCode(), 2);
        QVERIFY(QString::fromUtf8(tandro->readAllStandardError()).contains(u"--bogus"_qs));
    }
};

TANDRO_TEST_MAIN(TestCommandLine)
#include "tst_commandline.moc"
