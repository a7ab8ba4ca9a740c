// SPDX-License-Identifier: GPL-3.0-or-later
// tandro-test: bilingual
#include "app/AppDelegate.h"
#include "app/MainWindowController.h"
#include "app/PanelSplitView.h"
#include "app/QuickLookController.h"
#include "connect/RemoteConnectDialog.h"
#include "core/Hotlist.h"
#include "core/Localization.h"
#include "core/Preferences.h"
#include "operations/UndoHistory.h"
#include "panel/FilePanelView.h"
#include "panel/HotlistDialog.h"
#include "panel/PanelTableView.h"
#include "panel/PanelTabs.h"
#include "widgets/PathBar.h"
#include "widgets/PathEditor.h"
#include "platform/FilesClipboard.h"
#include "platform/Trash.h"
#include "settings/SettingsWindowController.h"
#include "support/ModalScript.h"
#include "support/OpenedUrls.h"
#include "support/PanelTestSupport.h"
#include "support/SMBDialogScript.h"
#include "support/ScriptedPrompt.h"
#include "support/TestMain.h"
#include "support/WindowFixture.h"

#include <QClipboard>
#include <QLineEdit>
#include <QMenuBar>
#include <QSignalSpy>
#include <cmath>

namespace {

// Tells which of the two expected wordings applies; in the tables below, a language other than
// "en" gets the Czech text.
bool english()
{
    return testsupport::testLanguage() == u"en";
}

// A title as the user reads it: without the mnemonic's marker.
QString readTitle(QString text)
{
    // A doubled ampersand stands for a real one, so it is parked as a control character while the
    // single markers are removed, then put back. "&Copy && Paste" becomes "Copy & Paste"; removing
    // the markers first would lose both.
    text.replace(u"&&"_qs, u"\x01"_qs).remove(u'&').replace(u'\x01', u'&');
    return text;
}

// One menu as the user reads it: each item as "action|title|keys shown", separators as "-".
// The keys shown are the text after a tab when the item has one, else its shortcut.
QStringList describe(const QMenu* menu)
{
    QStringList lines;
    for (const QAction* item : menu->actions()) {
        if (item->isSeparator()) {
            lines.append(u"-"_qs);
            continue;
        }
        const QString text = item->text();
        // Qt draws the text after a tab in the shortcut column of a menu, so it is what the user
        // sees even when the action has a shortcut of its own.
        const qsizetype tab = text.indexOf(u'\t');
        const QString keys =
            tab >= 0 ? text.mid(tab + 1) : item->shortcut().toString(QKeySequence::PortableText);
        // An item named openSelected with the text "&Open\tReturn" gives
        // "openSelected|Open|Return". Without any keys the line ends in an empty field, as in
        // "hide|Hide Tandro|".
        lines.append(item->objectName() + u'|' + readTitle(tab >= 0 ? text.left(tab) : text) + u'|' + keys);
    }
    return lines;
}

// The letter of a title's mnemonic, lower case; empty without one.
QString mnemonic(const QString& text)
{
    // The doubled ampersand is replaced by two characters and not one, so the position found also
    // fits the original text. In "A && &B" the marker is at 5 and the letter at 6; a shorter
    // replacement would shift the position to 4 and give the wrong letter.
    const qsizetype amp = QString(text).replace(u"&&"_qs, u"\x01\x01"_qs).indexOf(u'&');
    // A marker at the very end has no letter after it and counts as no mnemonic.
    return amp >= 0 && amp + 1 < text.size() ? text.mid(amp + 1, 1).toLower() : QString();
}

} // namespace

using namespace paneltest;

// Checks the main menu from three sides: the items and titles a fresh delegate builds, how the
// menus and the row menu behave in a launched window, and what each shortcut does to real files in
// a temporary folder. Cases that need a window launch it into `app`, and cleanup() takes it down
// before the next row.
class TestMainMenu : public QObject
{
    Q_OBJECT

    std::unique_ptr<AppDelegate> app;

private Q_SLOTS:
    // Without a session bus, Show in File Manager opens the folder through the desktop's
    // opener, which the cases watch.
    void initTestCase() { qunsetenv("DBUS_SESSION_BUS_ADDRESS"); }

    // Every case starts from a first launch (a swap must not carry over).
    void init()
    {
        windowtest::forgetPreferences();
        // The clipboard and the undo history live for the whole process, so a new delegate does
        // not reset them. Leftovers would change which Edit items are enabled in
        // menusFromTheKeyboard().
        QGuiApplication::clipboard()->clear();
        UndoHistory::shared().clear();
    }

    // Done here and not at the end of the cases, because a failed check returns early and would
    // leave its window open for the next row.
    void cleanup() { app.reset(); }

    // Each row is a whole menu in the form describe() gives, in order and with separators. An item
    // added to, moved in or renamed in the main menu has to be changed here in both languages.
    void menusInTheLanguageInForce_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QStringList>("items");
        const bool en = english();
        // Takes the Czech text first and the English second. The language is read once, above, so
        // a row cannot mix the two.
        auto pick = [en](const char16_t* cs, const char16_t* english) {
            return QString::fromUtf16(en ? english : cs);
        };
        QTest::newRow("application")
            << 0 << u"Tandro"_qs
            << QStringList{
                   pick(u"showAbout|O aplikaci Tandro|", u"showAbout|About Tandro|"),
                   pick(u"showSettings|Nastavení…|Ctrl+,", u"showSettings|Settings…|Ctrl+,"),
                   u"-"_qs,
                   pick(u"hide|Skrýt Tandro|", u"hide|Hide Tandro|"),
                   u"-"_qs,
                   pick(u"terminate|Ukončit Tandro|Ctrl+Q", u"terminate|Quit Tandro|Ctrl+Q"),
               };
        // Only the keys shown are compared, and a command may answer to more: New Folder shows F7
        // here, while shortcutsReachTheirCommands() also reaches it with Ctrl+Shift+N.
        QTest::newRow("file")
            << 1 << pick(u"Soubor", u"File")
            << QStringList{
                   pick(u"openSelected|Otevřít|Return", u"openSelected|Open|Return"),
                   pick(u"newFolder|Nová složka|F7", u"newFolder|New Folder|F7"),
                   pick(u"copyToOtherPanel|Kopírovat do druhého panelu|F5",
                        u"copyToOtherPanel|Copy to Other Panel|F5"),
                   pick(u"moveToOtherPanel|Přesunout do druhého panelu|F6",
                        u"moveToOtherPanel|Move to Other Panel|F6"),
                   pick(u"queueCopyToOtherPanel|Kopírovat později (do fronty)|Shift+F5",
                        u"queueCopyToOtherPanel|Copy Later (Queued)|Shift+F5"),
                   pick(u"queueMoveToOtherPanel|Přesunout později (do fronty)|Shift+F6",
                        u"queueMoveToOtherPanel|Move Later (Queued)|Shift+F6"),
                   pick(u"shareSelected|Sdílet…|", u"shareSelected|Share…|"),
                   u"-"_qs,
                   pick(u"renameSelected|Přejmenovat|F2", u"renameSelected|Rename|F2"),
                   pick(u"moveSelectedToTrash|Přesunout do koše|F8, Del",
                        u"moveSelectedToTrash|Move to Trash|F8, Del"),
                   u"-"_qs,
                   pick(u"revealInFinder|Zobrazit ve správci souborů|Ctrl+Alt+R",
                        u"revealInFinder|Show in File Manager|Ctrl+Alt+R"),
                   pick(u"quickLook|Rychlý náhled|Space", u"quickLook|Quick Look|Space"),
                   pick(u"copyPath|Kopírovat cestu|Ctrl+Alt+C", u"copyPath|Copy Path|Ctrl+Alt+C"),
                   u"-"_qs,
                   pick(u"performClose|Zavřít okno|Ctrl+Shift+W", u"performClose|Close Window|Ctrl+Shift+W"),
               };
        QTest::newRow("edit") << 2 << pick(u"Úpravy", u"Edit")
                              << QStringList{
                                     pick(u"undo|Zpět|Ctrl+Z", u"undo|Undo|Ctrl+Z"),
                                     pick(u"redo|Znovu|Ctrl+Shift+Z", u"redo|Redo|Ctrl+Shift+Z"),
                                     u"-"_qs,
                                     pick(u"cut|Vyjmout|Ctrl+X", u"cut|Cut|Ctrl+X"),
                                     pick(u"copy|Kopírovat|Ctrl+C", u"copy|Copy|Ctrl+C"),
                                     pick(u"paste|Vložit|Ctrl+V", u"paste|Paste|Ctrl+V"),
                                     pick(u"selectAll|Vybrat vše|Ctrl+A", u"selectAll|Select All|Ctrl+A"),
                                 };
        // describe() reads one level only, so whatever an item such as Tabs opens is not covered
        // by this row.
        QTest::newRow("view") << 3 << pick(u"Zobrazení", u"View")
                              << QStringList{
                                     pick(u"swapPanels|Prohodit panely|Ctrl+U",
                                          u"swapPanels|Swap Panels|Ctrl+U"),
                                     pick(u"equalizePanels|Vyrovnat šířku panelů|Ctrl+=",
                                          u"equalizePanels|Equalize Panel Widths|Ctrl+="),
                                     u"-"_qs,
                                     pick(u"toggleHiddenFiles|Zobrazit skryté soubory|Ctrl+H",
                                          u"toggleHiddenFiles|Show Hidden Files|Ctrl+H"),
                                     pick(u"refresh|Obnovit|Ctrl+R", u"refresh|Refresh|Ctrl+R"),
                                     u"-"_qs,
                                     pick(u"tabs|Karty|", u"tabs|Tabs|"),
                                 };
        QTest::newRow("go")
            << 4 << pick(u"Přejít", u"Go")
            << QStringList{
                   pick(u"goHome|Domovská složka|Ctrl+Shift+H", u"goHome|Home Folder|Ctrl+Shift+H"),
                   pick(u"goComputer|Disky a síť|Ctrl+Shift+C", u"goComputer|Disks and Network|Ctrl+Shift+C"),
                   u"-"_qs,
                   pick(u"connectToServer|Připojit k serveru SMB…|Ctrl+K",
                        u"connectToServer|Connect to SMB Server…|Ctrl+K"),
                   pick(u"connectFTP|Připojit k serveru FTP / SFTP…|Ctrl+Shift+K",
                        u"connectFTP|Connect to FTP / SFTP Server…|Ctrl+Shift+K"),
                   pick(u"goUp|Nadřazená složka|Backspace", u"goUp|Enclosing Folder|Backspace"),
                   pick(u"switchPanels|Přepnout do druhého panelu|Tab",
                        u"switchPanels|Switch to Other Panel|Tab"),
                   u"-"_qs,
                   pick(u"goBack|Dozadu|Alt+Left", u"goBack|Back|Alt+Left"),
                   pick(u"goForward|Dopředu|Alt+Right", u"goForward|Forward|Alt+Right"),
                   pick(u"recentPlaces|Nedávné složky|", u"recentPlaces|Recent Folders|"),
                   u"-"_qs,
                   pick(u"editPath|Přejít na cestu…|Ctrl+L", u"editPath|Go to Path…|Ctrl+L"),
                   pick(u"hotlist|Oblíbené složky|", u"hotlist|Hotlist|"),
                   pick(u"addToHotlist|Přidat do oblíbených složek|Ctrl+D",
                        u"addToHotlist|Add to Hotlist|Ctrl+D"),
                   pick(u"manageHotlist|Spravovat oblíbené složky…|Ctrl+Shift+D",
                        u"manageHotlist|Manage Hotlist…|Ctrl+Shift+D"),
               };
        QTest::newRow("window") << 5 << pick(u"Okno", u"Window")
                                << QStringList{
                                       pick(u"performMiniaturize|Minimalizovat|Ctrl+M",
                                            u"performMiniaturize|Minimize|Ctrl+M"),
                                       pick(u"performZoom|Zvětšit|", u"performZoom|Zoom|"),
                                       u"-"_qs,
                                       pick(u"showJobs|Operace|Ctrl+J", u"showJobs|Operations|Ctrl+J"),
                                   };
    }

    void menusInTheLanguageInForce()
    {
        QFETCH(int, index);
        QFETCH(QString, title);
        QFETCH(QStringList, items);
        AppDelegate delegate;
        // The caller owns the bar. It is declared after the delegate and so destroyed first, while
        // the delegate that built it still exists.
        std::unique_ptr<QMenuBar> bar(delegate.buildMainMenu());
        const QList<QAction*> top = bar->actions();
        // Also guards the indexing below: the rows use the indexes 0 to 5.
        QCOMPARE(top.size(), 6);
        QMenu* menu = top[index]->menu();
        QVERIFY(menu);
        QCOMPARE(readTitle(top[index]->text()), title);
        QCOMPARE(readTitle(menu->title()), title);
        QCOMPARE(describe(menu), items);

        // Every title has a mnemonic of its own within its menu (Alt+letter), in each language.
        QSet<QString> letters;
        for (const QAction* item : top)
            letters.insert(mnemonic(item->text()));
        // Equal letters collapse in the set, so two menus sharing one would leave 5 letters for 6
        // menus.
        QCOMPARE(letters.size(), top.size());
        // The set is started afresh because letters must differ within one menu only; an item may
        // use the same letter as a title in the bar.
        letters.clear();
        for (const QAction* item : menu->actions()) {
            if (item->isSeparator())
                continue;
            const QString letter = mnemonic(item->text());
            // Tested before the letter is inserted, so the message names the second item of a
            // clashing pair.
            QVERIFY2(!letter.isEmpty() && !letters.contains(letter), qPrintable(item->text()));
            letters.insert(letter);
        }
    }

    // A row's menu shows the keys of its commands as the main menu does, and every item and
    // submenu item has a mnemonic of its own, in each language.
    void rowMenuShowsKeysAndMnemonics()
    {
        QTemporaryDir fixture;
        const QString left = fixture.filePath(u"left"_qs);
        QVERIFY(QDir().mkpath(left));
        // The temporary QFile closes at the end of the statement and leaves an empty file behind.
        QVERIFY(QFile(left + u"/a.txt"_qs).open(QIODevice::WriteOnly));
        windowtest::launch(app, left, fixture.path());
        MainWindowController* window = app->windowController();
        FilePanelView* panel = window->panelA;
        select(*panel, {u"a.txt"_qs});
        QMenu* rowMenu = panel->rowMenu();
        // The menu is never opened here, so the signal is sent by hand to let anything that
        // prepares the menu on opening do its work, without a popup that takes over the input.
        Q_EMIT rowMenu->aboutToShow();

        // Reads the keys as describe() does, but in native form. Both menus go through this one
        // function, so the comparison does not depend on the form.
        auto keysOf = [](const QAction* item) {
            const qsizetype tab = item->text().indexOf(u'\t');
            return tab >= 0 ? item->text().mid(tab + 1) : item->shortcut().toString(QKeySequence::NativeText);
        };
        QStringList shown;
        for (const QAction* item : rowMenu->actions()) {
            // Submenus are looked at further down, and hidden items are not something the user
            // sees.
            if (item->isSeparator() || item->menu() || !item->isVisible())
                continue;
            const QString keys = keysOf(item);
            if (!keys.isEmpty())
                shown.append(item->objectName() + u'|' + keys);
            // The same keys as the main menu's item for the command.
            const QAction* main = window->menuBar()->findChild<QAction*>(item->objectName());
            // The two menus are tied together by object name: a row item without a namesake in the
            // main menu fails here.
            QVERIFY2(main, qPrintable(item->objectName()));
            // Also holds for items without keys: if the row menu shows none, the main menu must
            // show none either.
            QCOMPARE(keys, keysOf(main));
        }
        // The order counts as well, since the names are collected in the order of the row menu.
        // The extra parentheses keep the commas of the list from splitting the macro's arguments.
        QCOMPARE(shown, (QStringList{u"openSelected|Return"_qs, u"quickLook|Space"_qs,
                                     u"revealInFinder|Ctrl+Alt+R"_qs, u"renameSelected|F2"_qs,
                                     u"moveSelectedToTrash|F8, Del"_qs, u"copyToOtherPanel|F5"_qs,
                                     u"moveToOtherPanel|F6"_qs, u"copyPath|Ctrl+Alt+C"_qs, u"newFolder|F7"_qs,
                                     u"refresh|Ctrl+R"_qs}));

        QList<QMenu*> menus{rowMenu};
        for (const QAction* item : rowMenu->actions())
            if (QMenu* submenu = item->menu()) {
                // Sent for the same reason as for the row menu: a submenu filled on opening would
                // otherwise be empty and its mnemonics go unchecked.
                Q_EMIT submenu->aboutToShow();
                menus.append(submenu);
            }
        // The row menu itself is the first of the three.
        QCOMPARE(menus.size(), 3); // Group By, Tags
        for (const QMenu* menu : menus) {
            // A new set for each menu, as a letter may return in a submenu.
            QSet<QString> letters;
            for (const QAction* item : menu->actions()) {
                if (item->isSeparator() || !item->isVisible())
                    continue;
                const QString letter = mnemonic(item->text());
                QVERIFY2(!letter.isEmpty() && !letters.contains(letter), qPrintable(item->text()));
                letters.insert(letter);
            }
        }
    }

    // Alt with a menu's letter opens that menu, F10 the first; from an open menu the arrows
    // reach the Edit menu, whose clipboard items are enabled as their shortcuts would work.
    void menusFromTheKeyboard()
    {
        QTemporaryDir fixture;
        const QString left = fixture.filePath(u"left"_qs);
        QVERIFY(QDir().mkpath(left));
        QVERIFY(QFile(left + u"/a.txt"_qs).open(QIODevice::WriteOnly));
        windowtest::launch(app, left, fixture.path());
        MainWindowController* window = app->windowController();
        FilePanelView* panel = window->panelA;
        select(*panel, {u"a.txt"_qs});
        // Gives Paste something to work on, so that it can be among the enabled items checked
        // below.
        FilesClipboard::put({QFile::encodeName(left + u"/a.txt"_qs)}, FilesClipboard::Operation::copy);
        QMenuBar* bar = window->menuBar();
        const QList<QAction*> top = bar->actions();
        // Gives the menu of the bar that is open now, or null when none is. It is asked anew each
        // time, because the arrows change the answer.
        auto openMenu = [&]() -> QMenu* {
            for (QAction* item : top)
                if (item->menu() && item->menu()->isVisible())
                    return item->menu();
            return nullptr;
        };

        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F10);
        QTRY_COMPARE(openMenu(), top[0]->menu());
        QTest::keyClick(openMenu(), Qt::Key_Escape);
        // The first Escape closes the popup, the second takes the bar itself out of keyboard mode.
        // The next key is typed into the focused widget, so the table must have the focus back
        // first.
        QTest::keyClick(bar, Qt::Key_Escape);
        QTRY_VERIFY(!openMenu());
        QTRY_VERIFY(panel->tableView()->hasFocus());

        // The letter is read from the title because it differs with the language.
        const QString view = mnemonic(top[3]->text());
        // Key codes for letters run in alphabetical order like the letters: "v" is 21 after "a",
        // and Qt::Key_A + 21 is Qt::Key_V. This holds for plain letters a to z only, so a menu
        // title must not use an accented letter as its mnemonic here.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(Qt::Key_A + (view[0].unicode() - u'a')),
                        Qt::AltModifier);
        QTRY_COMPARE(openMenu(), top[3]->menu());
        // Left arrives at the Edit menu.
        QTest::keyClick(openMenu(), Qt::Key_Left);
        // From index 3 to index 2. The Edit menu is reached with the arrow and not with its own
        // letter, so it opens while another menu already has the keyboard.
        QTRY_COMPARE(openMenu(), top[2]->menu());
        QStringList enabled;
        for (QAction* item : top[2]->menu()->actions())
            if (!item->isSeparator() && item->isEnabled())
                enabled.append(item->objectName());
        // Undo and Redo are missing because init() cleared the history. Cut and Copy have the
        // selected a.txt, and Paste has the file put on the clipboard above.
        QCOMPARE(enabled, (QStringList{u"cut"_qs, u"copy"_qs, u"paste"_qs, u"selectAll"_qs}));
        QTest::keyClick(openMenu(), Qt::Key_Escape);
        QTest::keyClick(bar, Qt::Key_Escape);
        QTRY_VERIFY(!openMenu());
    }

    // One row for each way to reach a command, so a command with two keys, such as newFolder or
    // toggleHiddenFiles, has two rows. The outcome is looked up by command, and both rows share
    // it.
    void shortcutsReachTheirCommands_data()
    {
        QTest::addColumn<Command>("command");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        // Kept as plain ints so that a combination such as ctrl | shift is an int too, which is
        // the type the column was declared with.
        const int ctrl = Qt::ControlModifier;
        const int shift = Qt::ShiftModifier;
        const int alt = Qt::AltModifier;
        QTest::newRow("F5 alone copies") << Command::copyToOtherPanel << int(Qt::Key_F5) << 0;
        QTest::newRow("F6 alone moves") << Command::moveToOtherPanel << int(Qt::Key_F6) << 0;
        // A key that the menu does not show: the File menu names F8 and Del for this command.
        QTest::newRow("Ctrl+Backspace to the Trash")
            << Command::moveSelectedToTrash << int(Qt::Key_Backspace) << ctrl;
        QTest::newRow("Ctrl+Up enclosing folder") << Command::goUp << int(Qt::Key_Up) << ctrl;
        QTest::newRow("Ctrl+K SMB") << Command::connectToServer << int(Qt::Key_K) << ctrl;
        QTest::newRow("Ctrl+Shift+K FTP") << Command::connectFTP << int(Qt::Key_K) << (ctrl | shift);
        QTest::newRow("Ctrl+Shift+N") << Command::newFolder << int(Qt::Key_N) << (ctrl | shift);
        QTest::newRow("F7 new folder too") << Command::newFolder << int(Qt::Key_F7) << 0;
        QTest::newRow("F8 to the Trash too") << Command::moveSelectedToTrash << int(Qt::Key_F8) << 0;
        QTest::newRow("Ctrl+Alt+R") << Command::revealInFinder << int(Qt::Key_R) << (ctrl | alt);
        QTest::newRow("Ctrl+Y") << Command::quickLook << int(Qt::Key_Y) << ctrl;
        // With a single tab there is nothing left to show, so this row expects the same end as
        // Ctrl+Shift+W: the window closes.
        QTest::newRow("Ctrl+W with one tab") << Command::closeTab << int(Qt::Key_W) << ctrl;
        QTest::newRow("Ctrl+Shift+W") << Command::performClose << int(Qt::Key_W) << (ctrl | shift);
        QTest::newRow("Ctrl+T") << Command::newTab << int(Qt::Key_T) << ctrl;
        QTest::newRow("Ctrl+Z") << Command::undo << int(Qt::Key_Z) << ctrl;
        QTest::newRow("Ctrl+Shift+Z") << Command::redo << int(Qt::Key_Z) << (ctrl | shift);
        QTest::newRow("Ctrl+X") << Command::cut << int(Qt::Key_X) << ctrl;
        QTest::newRow("Ctrl+C") << Command::copy << int(Qt::Key_C) << ctrl;
        QTest::newRow("Ctrl+V") << Command::paste << int(Qt::Key_V) << ctrl;
        QTest::newRow("Ctrl+A") << Command::selectAll << int(Qt::Key_A) << ctrl;
        QTest::newRow("Ctrl+U") << Command::swapPanels << int(Qt::Key_U) << ctrl;
        QTest::newRow("Ctrl+=") << Command::equalizePanels << int(Qt::Key_Equal) << ctrl;
        QTest::newRow("Ctrl+Shift+.") << Command::toggleHiddenFiles << int(Qt::Key_Period) << (ctrl | shift);
        QTest::newRow("Ctrl+H hidden files too") << Command::toggleHiddenFiles << int(Qt::Key_H) << ctrl;
        QTest::newRow("F2 renames") << Command::renameSelected << int(Qt::Key_F2) << 0;
        QTest::newRow("Ctrl+Alt+C copies the path") << Command::copyPath << int(Qt::Key_C) << (ctrl | alt);
        QTest::newRow("Ctrl+R") << Command::refresh << int(Qt::Key_R) << ctrl;
        QTest::newRow("Ctrl+Shift+H") << Command::goHome << int(Qt::Key_H) << (ctrl | shift);
        QTest::newRow("Ctrl+Shift+C") << Command::goComputer << int(Qt::Key_C) << (ctrl | shift);
        QTest::newRow("Ctrl+,") << Command::showSettings << int(Qt::Key_Comma) << ctrl;
        QTest::newRow("Ctrl+M") << Command::performMiniaturize << int(Qt::Key_M) << ctrl;
        QTest::newRow("Ctrl+Q") << Command::terminate << int(Qt::Key_Q) << ctrl;
        QTest::newRow("Ctrl+L types a path") << Command::editPath << int(Qt::Key_L) << ctrl;
        QTest::newRow("Ctrl+D adds to the hotlist") << Command::addToHotlist << int(Qt::Key_D) << ctrl;
        QTest::newRow("Ctrl+Shift+D the hotlist")
            << Command::manageHotlist << int(Qt::Key_D) << (ctrl | shift);
    }

    // Sets up the same two folders for every row, types the key and checks the result in three
    // steps: the right action fired exactly once, the command had its effect, and no alert or
    // running job is left. A new command needs a row above and, unless it changes nothing, a case
    // in the switch.
    void shortcutsReachTheirCommands()
    {
        QFETCH(Command, command);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QTemporaryDir fixture;
        const QString left = fixture.filePath(u"left"_qs);
        const QString right = fixture.filePath(u"right"_qs);
        QVERIFY(QDir().mkpath(left + u"/sub"_qs));
        QVERIFY(QDir().mkpath(right));
        QVERIFY(QFile(left + u"/a.txt"_qs).open(QIODevice::WriteOnly));
        // The Trash outlives the rows, and two of them trash an a.txt. A leftover would make the
        // check for files/a.txt pass before the key had done anything.
        QDir(Trash::homeTrash()).removeRecursively();
        // In place before the launch, so an alert raised during the start also counts in the check
        // at the end.
        ScriptedPrompt prompt;
        windowtest::launch(app, left, right);
        MainWindowController* window = app->windowController();
        FilePanelView* panel = window->panelA;
        select(*panel, {u"a.txt"_qs});
        // A fixed position to start from, so that equalizePanels is measured against a move and
        // not against the default layout.
        window->splitView->setDividerPosition(300);
        QVERIFY(QFile(left + u"/late.txt"_qs).open(QIODevice::WriteOnly)); // for a refresh to find
        const QString elsewhere = fixture.filePath(u"elsewhere.txt"_qs);
        QVERIFY(QFile(elsewhere).open(QIODevice::WriteOnly));
        // Only this row gets files on the clipboard; the others start with it empty from init().
        if (command == Command::paste) // another file manager's Copy
            FilesClipboard::put({QFile::encodeName(elsewhere)}, FilesClipboard::Operation::copy);
        testsupport::OpenedUrls opened;

        auto* item = window->menuBar()->findChild<QAction*>(Commands::name(command));
        QVERIFY(item);
        // The action carries its command as a number, and this must agree with the name it was
        // found by.
        QCOMPARE(item->data().toInt(), int(command));
        // Has to be listening before the key is typed, or the trigger would be missed.
        QSignalSpy triggered(item, &QAction::triggered);
        // The connect commands ask at once; cancelled here. Any other dialog is unexpected.
        std::optional<SMBDialogScript> smbDialogs;
        // The dialog runs its own event loop inside the key press, so the answer must be ready
        // beforehand: keyClick does not return until the dialog is closed. The scripts are
        // optional objects so that they exist only in the row that expects a dialog.
        if (command == Command::connectToServer) {
            smbDialogs.emplace();
            smbDialogs->steps = {SMBDialogScript::cancel()};
        }
        std::optional<testsupport::ModalScript> ftpDialogs;
        // Noted while the dialog is open, because it is closed again by the time the checks run.
        QWidget* dialogParent = nullptr;
        if (command == Command::connectFTP) {
            ftpDialogs.emplace();
            ftpDialogs->steps = {
                testsupport::ModalScript::on<RemoteConnectDialog>([&](RemoteConnectDialog* d) {
                    dialogParent = d->parentWidget();
                    d->reject();
                })};
        }
        std::optional<testsupport::ModalScript> hotlistDialogs;
        // Same arrangement as for the FTP dialog: keep the parent for the check below, then
        // cancel.
        if (command == Command::manageHotlist) {
            hotlistDialogs.emplace();
            hotlistDialogs->steps = {testsupport::ModalScript::on<HotlistDialog>([&](HotlistDialog* d) {
                dialogParent = d->parentWidget();
                d->reject();
            })};
        }
        // Typed into the focused table, as the user would.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        // Zero means that the key did not reach the action. That also happens when two actions
        // claim the same key, since Qt then reports it as ambiguous and triggers neither.
        QCOMPARE(triggered.count(), 1);

        // What the command does, seen from outside.
        switch (command) {
        case Command::copyToOtherPanel:
            // Polled, because the copy may still be running when the key press returns; the source
            // is looked at only once the target is there.
            QTRY_VERIFY(QFile::exists(right + u"/a.txt"_qs));
            QVERIFY(QFile::exists(left + u"/a.txt"_qs));
            break;
        case Command::moveToOtherPanel:
            QTRY_VERIFY(QFile::exists(right + u"/a.txt"_qs));
            QVERIFY(!QFile::exists(left + u"/a.txt"_qs));
            break;
        case Command::moveSelectedToTrash:
            // Trashed files lie in the "files" folder inside the Trash, as the freedesktop layout
            // has it.
            QTRY_VERIFY(QFile::exists(Trash::homeTrash() + u"/files/a.txt"_qs));
            QVERIFY(!QFile::exists(left + u"/a.txt"_qs));
            break;
        case Command::newFolder:
            QTRY_VERIFY(panel->renameEditor());
            // The Czech text is the key for L(), which gives the wording of the language in force,
            // so one line serves both. The folder exists on the disk under this name before the
            // user types another.
            QCOMPARE(panel->renameEditor()->text(), L(u"Nová složka"));
            QVERIFY(QFileInfo(left + u'/' + L(u"Nová složka")).isDir());
            break;
        case Command::revealInFinder:
            QTRY_COMPARE(opened.paths(), QStringList{left}); // the folder holding a.txt
            break;
        case Command::copy:
        case Command::cut: {
            const std::optional<FilesClipboard::Contents> files = FilesClipboard::current();
            QVERIFY(files);
            // Paths are compared as encoded bytes, the form in which the clipboard contents hold
            // them.
            QCOMPARE(files->paths, QList<QByteArray>{QFile::encodeName(left + u"/a.txt"_qs)});
            QCOMPARE(files->operation, command == Command::cut ? FilesClipboard::Operation::cut
                                                               : FilesClipboard::Operation::copy);
            QVERIFY(QFile::exists(left + u"/a.txt"_qs)); // nothing moves before the paste
            break;
        }
        case Command::paste:
            QTRY_VERIFY(QFile::exists(left + u"/elsewhere.txt"_qs));
            // The clipboard was filled as a copy, so the source has to stay; a cut would have
            // moved it.
            QVERIFY(QFile::exists(elsewhere));
            QTRY_COMPARE(selectedNames(*panel), QStringList{u"elsewhere.txt"_qs});
            break;
        case Command::goUp:
            QTRY_COMPARE(localPath(*panel), fixture.path());
            // Going up leaves the cursor on the folder just left, so the user does not lose the
            // place.
            QCOMPARE(selectedNames(*panel), QStringList{u"left"_qs});
            break;
        case Command::selectAll:
            // In row order, folder first. The late.txt made after the launch is absent, because
            // the panel has not listed the folder again.
            QCOMPARE(selectedNames(*panel), (QStringList{u"sub"_qs, u"a.txt"_qs}));
            break;
        case Command::swapPanels:
            // Swapping changes the order on screen only; panelA and panelB stay the same objects.
            QCOMPARE(window->orderedPanels().first(), window->panelB);
            break;
        case Command::equalizePanels:
            // Rounded to the nearest pixel: an available width of 1001 gives 500.5 and so 501.
            // Plain integer division would expect 500.
            QCOMPARE(window->splitView->dividerPosition(),
                     int(std::lround(window->splitView->availableWidth() * 0.5)));
            break;
        case Command::toggleHiddenFiles:
            // Both are checked because the choice must be stored for later starts and also reach
            // the panel that is already open.
            QVERIFY(Preferences::showHidden());
            QVERIFY(panel->showHidden());
            break;
        case Command::refresh:
            // The file was made after the first listing, so it can appear only through a new one.
            QTRY_VERIFY(itemNames(*panel).contains(u"late.txt"_qs));
            break;
        case Command::goHome:
            // Cleaned because the home path comes from the environment and may hold a trailing
            // slash or dots, which a panel's path would not match.
            QTRY_COMPARE(localPath(*panel), QDir::cleanPath(QDir::homePath()));
            break;
        case Command::goComputer:
            QTRY_VERIFY(panel->isComputerView());
            break;
        case Command::connectFTP:
            // The connect dialog, over the window; cancelled, it leaves the panel as it was.
            QVERIFY(ftpDialogs->steps.isEmpty() && ftpDialogs->unexpected.isEmpty());
            QCOMPARE(dialogParent, static_cast<QWidget*>(window));
            QCOMPARE(localPath(*panel), left);
            QVERIFY(!panel->isRemote());
            break;
        case Command::connectToServer:
            // Exactly one message, so the command asked once and nothing followed the cancel.
            QCOMPARE(smbDialogs->messages,
                     QStringList{testsupport::testLanguage() == u"en" ? u"Connect to SMB Server"_qs
                                                                      : u"Připojit k serveru SMB"_qs});
            QCOMPARE(localPath(*panel), left);
            break;
        case Command::performClose:
        case Command::closeTab: // the last tab
            QVERIFY(!window->isVisible());
            break;
        case Command::newTab:
            QCOMPARE(window->tabsA->count(), 2);
            QCOMPARE(window->tabsA->currentIndex(), 1);
            // The panel is taken from the window again and not from `panel`, which was fetched
            // before the new tab and need not be the view now in front. The new tab opens on the
            // folder of the old one.
            QTRY_COMPARE(localPath(*window->panelA), left);
            QVERIFY(window->panelA->tableView()->hasFocus());
            break;
        case Command::quickLook:
            QTRY_VERIFY(QuickLookController::shared().isShown());
            QCOMPARE(QuickLookController::shared().urls(),
                     QList<QUrl>{QUrl::fromLocalFile(left + u"/a.txt"_qs)});
            break;
        case Command::showSettings:
            QTRY_VERIFY(SettingsWindowController::shared().isVisible());
            // The settings window is shared by the process and does not belong to `app`, so
            // cleanup() cannot be relied on to close it.
            SettingsWindowController::shared().close();
            break;
        case Command::renameSelected:
            QTRY_VERIFY(panel->renameEditor());
            QCOMPARE(panel->renamingOriginalName(), u"a.txt"_qs);
            break;
        case Command::copyPath:
            // The whole path and nothing else: no quotes, no URL form and no line end.
            QCOMPARE(QGuiApplication::clipboard()->text(), left + u"/a.txt"_qs);
            break;
        case Command::performMiniaturize:
            QTRY_VERIFY(window->isMinimized());
            break;
        case Command::editPath:
            QVERIFY(panel->pathBar()->isEditing());
            // Typing must go straight into the field, which starts out with the current folder's
            // path to edit.
            QVERIFY(panel->pathBar()->editor()->hasFocus());
            QCOMPARE(panel->pathBar()->editor()->text(), left);
            break;
        case Command::addToHotlist:
            // Counts from zero because init() made the program forget its preferences, so the one
            // entry is the folder just added.
            QCOMPARE(Hotlist::entries().size(), 1);
            QCOMPARE(Hotlist::entries().first().folder, QFile::encodeName(left));
            // The title starts out as the last part of the folder's path.
            QCOMPARE(Hotlist::entries().first().title, u"left"_qs);
            break;
        case Command::manageHotlist:
            QVERIFY(hotlistDialogs->steps.isEmpty() && hotlistDialogs->unexpected.isEmpty());
            QCOMPARE(dialogParent, static_cast<QWidget*>(window));
            QCOMPARE(localPath(*panel), left);
            break;
        default:
            // Commands whose work is not part of the program yet, the edit commands a table
            // has no use for, and Quit (it ends a running event loop, and none runs here):
            // nothing changes.
            QVERIFY(!Commands::isAvailable(command) || Commands::target(command) == Commands::Target::focus ||
                    command == Command::terminate);
            QCOMPARE(localPath(*panel), left);
            QCOMPARE(selectedNames(*panel), QStringList{u"a.txt"_qs});
            // No job was started either, which would show up in the files only later.
            QCOMPARE(panel->busyCount(), 0);
            QVERIFY(QFile::exists(left + u"/a.txt"_qs));
            QVERIFY(window->isVisible() && !window->isMinimized());
            break;
        }
        QVERIFY(prompt.alerts.isEmpty());
        // Waits for the work of both panels to end before the function returns, because the
        // temporary folder is removed at that moment and a running job would lose its files.
        QTRY_VERIFY(panel->busyCount() == 0 && window->panelB->busyCount() == 0);
    }
};

TANDRO_TEST_MAIN(TestMainMenu)
#include "tst_mainmenu.moc"
