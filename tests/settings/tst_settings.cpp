// SPDX-License-Identifier: GPL-3.0-or-later
// tandro-test: bilingual
#include "core/FileItem.h"
#include "core/Localization.h"
#include "core/SettingsNotifier.h"
#include "operations/Job.h"
#include "settings/AboutSettingsViewController.h"
#include "settings/AnnouncedSettingsPanes.h"
#include "settings/GeneralSettingsViewController.h"
#include "settings/LanguageSettingsViewController.h"
#include "settings/SettingsWindowController.h"
#include "support/LabelFit.h"
#include "support/PanelTestSupport.h"
#include "support/TestMain.h"
#include "support/WindowFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QToolBar>
#include <QToolButton>

#include <utime.h>

using namespace paneltest;

namespace {

// Drives the shared Settings window as a user would, by tabs, clicks and keys, and checks both the
// stored preferences and what the file panels then show. The window and its panes outlive the
// single case, while the application with its panels is launched only by the cases that need it.
// Preferences are therefore forgotten before each case, and afterwards the language and format are
// clicked back in the pane itself. The expected texts follow the language the process runs in,
// which does not change when another one is chosen.
SettingsWindowController& settings()
{
    return SettingsWindowController::shared();
}

// Opens the window, selects the tab and waits until its pane is visible. The result is also null
// when the pane at that index is not a Pane, so callers check it before use. With SettingsPane as
// the type, any tab will do.
template <typename Pane> Pane* showPane(int tab)
{
    settings().showWindow();
    settings().selectTab(tab);
    auto* pane = qobject_cast<Pane*>(settings().panes().at(tab));
    // Null when the pane does not appear.
    if (pane && !QTest::qWaitFor([pane] { return pane->isVisible(); }))
        return nullptr;
    return pane;
}

LanguageSettingsViewController* languagePane()
{
    return showPane<LanguageSettingsViewController>(0);
}

GeneralSettingsViewController* generalPane()
{
    return showPane<GeneralSettingsViewController>(1);
}

bool inEnglish()
{
    return testsupport::testLanguage() == u"en";
}

// A click on the button's own text, as the user aims it (the button may be wider than that).
void click(QAbstractButton* button)
{
    // Six pixels from the left edge at half height hits the indicator or the start of the text,
    // even when the layout stretches the button across the row.
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(6, button->height() / 2));
}

// The tabs of the Settings window, without the spacers around them.
QList<QAction*> tabs()
{
    QList<QAction*> tabs;
    // The spacers are actions as well, but without a text. Leaving them out makes the index of a
    // tab match the index of its pane.
    for (QAction* action : settings().tabBar()->actions())
        if (!action->text().isEmpty())
            tabs.append(action);
    return tabs;
}

} // namespace

/// The Settings window: its tabs, the language and format choices with their effects, the
/// panel settings, and the relaunch.
class TestSettings : public QObject
{
    Q_OBJECT

    QTemporaryDir fixture;
    // Stays null in cases that need no file panels; resetting it in cleanup() is harmless then.
    std::unique_ptr<AppDelegate> app;

private Q_SLOTS:
    void init() { windowtest::forgetPreferences(); }

    // Forgetting the preferences alone would leave the old choice checked in the living pane.
    // Clicking the buttons brings the pane and the stored values back together, and the window is
    // then hidden so that the next case opens it anew.
    void cleanup()
    {
        // The window lives on: back, through its pane, to the language the process runs in
        // and the system's format, whatever a case chose.
        if (LanguageSettingsViewController* pane = languagePane()) {
            click(pane->languageButtons.value(inEnglish() ? AppLanguage::en : AppLanguage::cs));
            click(pane->formatButtons.value(DateTimeStyle::system));
        }
        settings().hide();
        app.reset();
    }

    void windowHasItsFiveTabs()
    {
        settings().showWindow();
        QVERIFY(QTest::qWaitForWindowExposed(&settings()));
        QCOMPARE(settings().windowTitle(), inEnglish() ? u"Settings"_qs : u"Nastavení"_qs);
        QCOMPARE(settings().size(), QSize(640, 520));
        // Equal limits mean that the user cannot resize the window.
        QCOMPARE(settings().minimumSize(), settings().maximumSize());
        QStringList titles;
        for (QAction* tab : tabs()) {
            titles.append(tab->text());
            QVERIFY(!tab->icon().isNull());
            // The button shows the whole title: an "&" is doubled, or it would mark a shortcut.
            auto* button = qobject_cast<QToolButton*>(settings().tabBar()->widgetForAction(tab));
            QVERIFY(button);
            // For example, the tab "Language & Region" needs the button text "Language && Region".
            QCOMPARE(button->text(), QString(tab->text()).replace(u'&', u"&&"_qs));
        }
        QCOMPARE(titles, inEnglish() ? (QStringList{u"Language & Region"_qs, u"General"_qs, u"Updates"_qs,
                                                    u"Sync"_qs, u"About"_qs})
                                     : (QStringList{u"Jazyk a lokalita"_qs, u"Aplikace"_qs, u"Aktualizace"_qs,
                                                    u"Synchronizace"_qs, u"O aplikaci"_qs}));
        const QList<SettingsPane*>& panes = settings().panes();
        QVERIFY(qobject_cast<LanguageSettingsViewController*>(panes.at(0)));
        QVERIFY(qobject_cast<GeneralSettingsViewController*>(panes.at(1)));
        QVERIFY(qobject_cast<UpdatesSettingsViewController*>(panes.at(2)));
        QVERIFY(qobject_cast<SyncSettingsViewController*>(panes.at(3)));
        QVERIFY(qobject_cast<AboutSettingsViewController*>(panes.at(4)));
        // A pane is built when it is first shown.
        QVERIFY(panes.at(0)->isBuilt());
        // Holds only while no earlier case has shown this tab, because the window is shared and a
        // built pane stays built. This case therefore has to remain the first one.
        QVERIFY(!panes.at(3)->isBuilt());
        tabs().at(4)->trigger();
        QTRY_VERIFY(panes.at(4)->isVisible());
        QVERIFY(panes.at(4)->isBuilt());
    }

    void escapeClosesTheWindow()
    {
        settings().showWindow();
        QVERIFY(QTest::qWaitForWindowActive(&settings()));
        QWidget* focus = QApplication::focusWidget();
        QTest::keyClick(focus ? focus : &settings(), Qt::Key_Escape);
        QTRY_VERIFY(!settings().isVisible());
    }

    void toolbarButtonOpensTheWindow()
    {
        const QString folder = fixture.filePath(u"toolbar"_qs);
        QVERIFY(QDir().mkpath(folder));
        windowtest::launch(app, folder, folder);
        // The window may exist from earlier cases, but cleanup() has hidden it, so its appearance
        // below is the work of the toolbar button.
        QVERIFY(!settings().isVisible());
        app->windowController()->toolbar()->findChild<QAction*>(u"settings"_qs)->trigger();
        QVERIFY(QTest::qWaitForWindowExposed(&settings()));
        QTRY_VERIFY(settings().isActiveWindow());
    }

    void everyTextShowsWhole()
    {
        LanguageSettingsViewController* language = languagePane();
        QVERIFY(language);
        // With the restart note, which shares its row with the button.
        click(language->languageButtons.value(inEnglish() ? AppLanguage::cs : AppLanguage::en));
        QVERIFY(language->restartNote->isVisible());
        for (int tab = 0; tab < settings().panes().size(); ++tab) {
            SettingsPane* pane = showPane<SettingsPane>(tab);
            QVERIFY(pane);
            // A pane built as it appears shows its content a moment later.
            const QList<QLabel*> labels = pane->findChildren<QLabel*>();
            QVERIFY(!labels.isEmpty());
            // Waits for every label, since the size of one that is not laid out yet says nothing
            // about whether its text fits.
            QTRY_VERIFY(
                std::all_of(labels.begin(), labels.end(), [](QLabel* label) { return label->isVisible(); }));
            const QStringList cut = testsupport::cutLabels(pane);
            QVERIFY2(cut.isEmpty(), qPrintable(cut.join(u" | ")));
        }
    }

    void missingTabIconFallsBackToTheSeal()
    {
        // The two icons are compared as drawn pixels at the same size, so the unknown name must
        // lead to the very same picture as the seal.
        const QImage fallback =
            SettingsWindowController::tabIcon(u"tandro-no-such-icon"_qs).pixmap(24).toImage();
        QVERIFY(!fallback.isNull());
        QCOMPARE(fallback, SettingsWindowController::tabIcon(u"emblem-default"_qs).pixmap(24).toImage());
    }

    void restartNoteFollowsTheLanguageChoice_data()
    {
        QTest::addColumn<QList<AppLanguage>>("clicks");
        QTest::addColumn<bool>("noteShown");
        // The rows are built from the running language: in an English run "own" is en and "other"
        // is cs, in a Czech run the reverse.
        const AppLanguage own = inEnglish() ? AppLanguage::en : AppLanguage::cs;
        const AppLanguage other = inEnglish() ? AppLanguage::cs : AppLanguage::en;
        QTest::newRow("the other language") << QList<AppLanguage>{other} << true;
        // The note depends on where the choice ends and not on whether anything was clicked: going
        // back to the running language takes it away again.
        QTest::newRow("the other language, then back") << QList<AppLanguage>{other, own} << false;
        // The tests' system language is the one the process runs in.
        QTest::newRow("as in the system") << QList<AppLanguage>{other, AppLanguage::system} << false;
    }

    void restartNoteFollowsTheLanguageChoice()
    {
        QFETCH(QList<AppLanguage>, clicks);
        QFETCH(bool, noteShown);
        LanguageSettingsViewController* pane = languagePane();
        QVERIFY(pane);
        // The note and the button start hidden, otherwise a row that expects them shown would
        // prove nothing.
        QVERIFY(!pane->restartNote->isVisible());
        QVERIFY(!pane->restartButton->isVisible());
        for (AppLanguage language : clicks)
            click(pane->languageButtons.value(language));
        // The choice is stored at once, even though it takes effect only after a restart.
        QCOMPARE(Preferences::appLanguage(), rawValue(clicks.last()));
        QVERIFY(pane->languageButtons.value(clicks.last())->isChecked());
        QCOMPARE(pane->restartNote->isVisible(), noteShown);
        QCOMPARE(pane->restartButton->isVisible(), noteShown);
        // The text is compared in the rows where the note is hidden too; only its visibility
        // depends on the choice.
        QCOMPARE(pane->restartNote->text(),
                 inEnglish() ? u"The language change takes effect after the app restarts."_qs
                             : u"Změna jazyka se projeví po restartu aplikace."_qs);
        // The texts of this process stay in its language.
        QCOMPARE(Loc::isEnglish(), inEnglish());
    }

    void comingSoonLanguagesCannotBeChosen()
    {
        LanguageSettingsViewController* pane = languagePane();
        QVERIFY(pane);
        const QString before = Preferences::appLanguage();
        const QString suffix = inEnglish() ? u" – coming soon"_qs : u" – připravujeme"_qs;
        QList<AppLanguage> unavailable;
        // The suffix and the enabled state have to agree for each button: an enabled one must not
        // carry the suffix, and a disabled one must. The disabled ones are then clicked, which may
        // change neither the button nor the stored language.
        for (auto it = pane->languageButtons.constBegin(); it != pane->languageButtons.constEnd(); ++it) {
            if (it.value()->isEnabled()) {
                QVERIFY(!it.value()->text().endsWith(suffix));
                continue;
            }
            unavailable.append(it.key());
            QVERIFY2(it.value()->text().endsWith(suffix), qPrintable(it.value()->text()));
            click(it.value());
            QVERIFY(!it.value()->isChecked());
        }
        // Compared in the order the iteration yields them, so adding or enabling a language means
        // changing this list too.
        QCOMPARE(unavailable, (QList<AppLanguage>{AppLanguage::de, AppLanguage::es, AppLanguage::sk,
                                                  AppLanguage::pl, AppLanguage::it, AppLanguage::pt}));
        QCOMPARE(Preferences::appLanguage(), before);
        QVERIFY(!pane->restartNote->isVisible());
    }

    void isoFormatShowsAtOnceAndInThePanelsAfterTheNotification()
    {
        const QString folder = fixture.filePath(u"dates"_qs);
        QVERIFY(QDir().mkpath(folder));
        touch(folder + u"/letter.txt"_qs);
        // 14 March 2024 10:21 local time.
        const QDateTime when(QDate(2024, 3, 14), QTime(10, 21));
        // The first value is the access time, the second the modification time that the column
        // shows. Both are set before the launch, so that the panels list the file with the known
        // date.
        utimbuf times{when.toSecsSinceEpoch(), when.toSecsSinceEpoch()};
        QCOMPARE(::utime(QFile::encodeName(folder + u"/letter.txt"_qs).constData(), &times), 0);
        windowtest::launch(app, folder, folder);
        FilePanelView* panel = app->windowController()->panelA;
        auto modifiedText = [panel] {
            // A row of -1 stands for a file that is not in the list; the text is then empty
            // instead of read from a missing item.
            const int row = panel->rowIndexes({u"letter.txt"_qs}).value(0, -1);
            return panel->fileItem(row) ? panel->fileItem(row)->text(ColumnID::modified) : QString();
        };
        // The format must not be ISO to begin with, or the last check would pass without any
        // change.
        QVERIFY(modifiedText() != u"2024-03-14 10:21"_qs);

        LanguageSettingsViewController* pane = languagePane();
        QVERIFY(pane);
        const QString example = inEnglish() ? u"Example: "_qs : u"Ukázka: "_qs;
        QVERIFY(pane->preview->text().startsWith(example));
        // The spies are set up before the click, since a signal sent during the click itself would
        // otherwise be missed.
        QSignalSpy notified(&SettingsNotifier::instance(), &SettingsNotifier::tandroSettingsChanged);
        QSignalSpy listedA(panel, &FilePanelView::listed);
        QSignalSpy listedB(app->windowController()->panelB, &FilePanelView::listed);
        click(pane->formatButtons.value(DateTimeStyle::iso));
        // The example at once: "Ukázka: 2026-05-20 14:36".
        static const QRegularExpression iso(u"^\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}$"_qs);
        // Only the part after the prefix is matched. The example shows a date of its own, so its
        // shape is checked and not its value.
        QVERIFY2(iso.match(pane->preview->text().mid(example.size())).hasMatch(),
                 qPrintable(pane->preview->text()));
        QCOMPARE(Preferences::dateTimeStyle(), u"iso"_qs);
        // One click sends one notification; a second one would make the panels list their folders
        // twice.
        QCOMPARE(notified.count(), 1);
        // Both panels list again on the notification and show the new format, no restart.
        QTRY_VERIFY(listedA.count() == 1 && listedB.count() == 1);
        QCOMPARE(modifiedText(), u"2024-03-14 10:21"_qs);
    }

    void generalPaneShowsHiddenFilesAsTheToolbarLeftThem()
    {
        const QString folder = fixture.filePath(u"hidden"_qs);
        QVERIFY(QDir().mkpath(folder));
        touch(folder + u"/.secret"_qs);
        touch(folder + u"/plain"_qs);
        windowtest::launch(app, folder, folder);
        MainWindowController* window = app->windowController();
        GeneralSettingsViewController* pane = generalPane();
        QVERIFY(pane);
        QVERIFY(!pane->hiddenCheckbox->isChecked());

        // Changes the setting behind the pane's back, through the main window, so the check box is
        // out of date until the pane appears again.
        window->toolbar()->findChild<QAction*>(u"toggleHidden"_qs)->trigger();
        QVERIFY(Preferences::showHidden());
        // The pane appears again: another tab, then General; then the window closed and reopened.
        showPane<LanguageSettingsViewController>(0);
        QVERIFY(generalPane()->hiddenCheckbox->isChecked());
        window->toolbar()->findChild<QAction*>(u"toggleHidden"_qs)->trigger();
        // Hidden files are switched off while General is the open tab, so this time closing and
        // reopening the window has to refresh the check box, not a change of tabs.
        settings().close();
        QVERIFY(!generalPane()->hiddenCheckbox->isChecked());

        // And the check box drives both panels.
        click(pane->hiddenCheckbox);
        QVERIFY(Preferences::showHidden());
        // The preference is stored during the click, but the panels list their folders in the
        // background, so their content is waited for.
        QTRY_VERIFY(itemNames(*window->panelA).contains(u".secret"_qs));
        QTRY_VERIFY(itemNames(*window->panelB).contains(u".secret"_qs));
        click(pane->hiddenCheckbox);
        QVERIFY(!Preferences::showHidden());
        QTRY_VERIFY(!itemNames(*window->panelA).contains(u".secret"_qs));
    }

    void launchFolderIsStored()
    {
        GeneralSettingsViewController* pane = generalPane();
        QVERIFY(pane);
        QCOMPARE(pane->startupPopup->currentText(),
                 inEnglish() ? u"Last opened folders"_qs : u"Naposledy otevřené složky"_qs);
        pane->startupPopup->setFocus();
        // With the focus on the closed list, the Down key moves to the next entry without opening
        // it, here from the last folders to the home folder.
        QTest::keyClick(pane->startupPopup, Qt::Key_Down);
        QCOMPARE(pane->startupPopup->currentText(), inEnglish() ? u"Home folder"_qs : u"Domovskou složku"_qs);
        QCOMPARE(Preferences::startupFolder(), u"home"_qs);

        // At the next launch the panels open the home folder, not the folder they showed.
        const QString elsewhere = fixture.filePath(u"elsewhere"_qs);
        QVERIFY(QDir().mkpath(elsewhere));
        // The stored path points to another folder on purpose. A panel that still followed it
        // would open "elsewhere", so ending up in the home folder shows that the setting wins.
        Preferences::setPanelPath(u"panelA"_qs, elsewhere);
        {
            // A new panel under the same name reads the preferences as it would at launch. It is
            // gone again before the setting is changed back below.
            FilePanelView panel(u"panelA"_qs);
            QTRY_VERIFY(!panel.isListing());
            QCOMPARE(localPath(panel), QDir::cleanPath(QDir::homePath()));
        }

        // cleanup() puts back only the language and the format, so the list is returned to its
        // first entry here.
        QTest::keyClick(pane->startupPopup, Qt::Key_Up);
        QCOMPARE(Preferences::startupFolder(), u"last"_qs);
    }

    // General › "run at once": off, a second job on one disk waits for the first; ticked,
    // the queue lets it run beside it at once, and the choice is stored.
    void runAtOnceLetsJobsOfOneDiskRunTogether()
    {
        GeneralSettingsViewController* pane = generalPane();
        QVERIFY(pane);
        QCOMPARE(pane->jobsAtOnceCheckbox->text(),
                 inEnglish() ? u"Run operations on the same disk or server at once, without waiting"_qs
                             : u"Spouštět operace na stejném disku nebo serveru hned, bez čekání"_qs);
        QVERIFY(!pane->jobsAtOnceCheckbox->isChecked());
        JobQueue& queue = JobQueue::shared();
        queue.setRunAtOnceForTests(std::nullopt);
        const auto held = [](const QString& title) {
            return new Job(title, FileOperations::ProgressUnit::items, {u"dev:1"_qs}, [](Job&) {});
        };
        QPointer<Job> first = held(u"first"_qs);
        QPointer<Job> second = held(u"second"_qs);
        queue.add(first);
        queue.add(second);
        QCOMPARE(second->state(), Job::State::queued);

        click(pane->jobsAtOnceCheckbox);
        QVERIFY(Preferences::jobsRunAtOnce());
        QPointer<Job> third = held(u"third"_qs);
        queue.add(third);
        QCOMPARE(second->state(), Job::State::running);
        QCOMPARE(third->state(), Job::State::running);
        click(pane->jobsAtOnceCheckbox);
        QVERIFY(!Preferences::jobsRunAtOnce());
        for (Job* job : {first.data(), second.data(), third.data()})
            job->complete({});
        QTRY_COMPARE(queue.activeCount(), 0);
    }

    void announcedPanesOfferNothingYet()
    {
        for (int tab : {2, 3}) {
            SettingsPane* pane = showPane<SettingsPane>(tab);
            QVERIFY(pane);
            const QList<QAbstractButton*> controls = pane->findChildren<QAbstractButton*>();
            // An empty list would let the loop below pass without checking a single control.
            QVERIFY(!controls.isEmpty());
            for (QAbstractButton* control : controls) {
                QVERIFY(!control->isEnabled());
                QVERIFY(!control->isChecked());
            }
        }
        QStringList texts;
        // The labels exist because the loop above has already shown this tab, and a pane is built
        // only when it first appears.
        for (QLabel* label : settings().panes().at(2)->findChildren<QLabel*>())
            texts.append(label->text());
        QVERIFY(texts.contains(inEnglish() ? u"Installed version: 2026.10.1"_qs
                                           : u"Nainstalovaná verze: 2026.10.1"_qs));
    }

    void relaunchStartsANewProcessAndEndsThisOne_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<bool>("starts");
        QTest::newRow("new instance starts") << u"/bin/sh"_qs << true;
        // Nothing creates this path in the fixture folder, so the start is certain to fail.
        QTest::newRow("new instance fails to start") << fixture.filePath(u"no-such-program"_qs) << false;
    }

    void relaunchStartsANewProcessAndEndsThisOne()
    {
        QFETCH(QString, program);
        QFETCH(bool, starts);
        const QString marker = fixture.filePath(u"started"_qs);
        // Both rows use the same path, and a file left there would look like a sign of life from
        // the new process.
        QFile::remove(marker);
        // Starts out as the opposite of the expected value, so the comparison fails if relaunch()
        // is never called.
        bool started = !starts;
        // Runs once the event loop below has started. Called directly, relaunch() would ask the
        // application to end before there is a loop to leave, and the request would be lost.
        QTimer::singleShot(0, [&] {
            // After -c and its command the shell takes the next argument as $0, so the marker's
            // path needs no quoting inside the command. The new shell writes its process number
            // there.
            started = SettingsWindowController::relaunch(program, {u"-c"_qs, u"echo $$ > \"$0\""_qs, marker});
        });
        // Ends this instance: the event loop returns by itself, not by the watchdog.
        QTimer watchdog;
        watchdog.setSingleShot(true);
        // The exit code 3 tells a timeout from a normal end, which returns 0 in the comparison
        // below.
        connect(&watchdog, &QTimer::timeout, [] { QCoreApplication::exit(3); });
        watchdog.start(10000);
        // Expected in both rows: this instance ends even when the new one could not be started,
        // and only the returned value tells the two apart.
        QCOMPARE(QCoreApplication::exec(), 0);
        QCOMPARE(started, starts);
        // The new process runs on its own, so its file may appear later than the loop ends. The
        // size is checked and not mere existence, because the shell creates the file before it
        // writes to it.
        if (starts)
            QTRY_VERIFY(QFileInfo(marker).size() > 0);
    }
};

// Included after the class because the test's Q_OBJECT code is generated from this source file.
TANDRO_TEST_MAIN(TestSettings)
#include "tst_settings.moc"
