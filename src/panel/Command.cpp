// SPDX-License-Identifier: GPL-3.0-or-later
#include "panel/Command.h"

#include "core/Localization.h"

#include <array>

namespace {

using Target = Commands::Target;

// Answers questions about commands from a constant table and from rules over a snapshot of the
// panel's state. The table gives a command its name, title, target and flags by direct index, so
// its rows must follow the enumeration, which the build checks. isEnabled() decides whether a menu
// item or button can be used, and guard() what happens when the command is asked to run. Both turn
// down an unavailable command first, but their other rules differ in places.
struct Entry
{
    Command command;
    const char16_t* name;
    const char16_t* title; ///< Czech key; "%@" stands for the product name
    Target target;
    bool available;
    // Rows that leave this out get false: quickLook is a panel command, yet its main menu item
    // does not ask the panel.
    bool mainMenuAsksPanel = false;
};

// In the order of the enumeration.
constexpr Entry table[] = {
    {Command::showAbout, u"showAbout", u"O aplikaci %@", Target::application, true},
    {Command::showSettings, u"showSettings", u"Nastavení…", Target::application, true},
    {Command::hide, u"hide", u"Skrýt %@", Target::window, true},
    {Command::terminate, u"terminate", u"Ukončit %@", Target::application, true},
    {Command::newFolder, u"newFolder", u"Nová složka", Target::panel, true},
    {Command::copyToOtherPanel, u"copyToOtherPanel", u"Kopírovat do druhého panelu", Target::panel, true,
     true},
    {Command::moveToOtherPanel, u"moveToOtherPanel", u"Přesunout do druhého panelu", Target::panel, true,
     true},
    {Command::shareSelected, u"shareSelected", u"Sdílet…", Target::panel, true, true},
    {Command::renameSelected, u"renameSelected", u"Přejmenovat", Target::panel, true, true},
    {Command::moveSelectedToTrash, u"moveSelectedToTrash", u"Přesunout do koše", Target::panel, true, true},
    {Command::revealInFinder, u"revealInFinder", u"Zobrazit ve správci souborů", Target::panel, true, true},
    {Command::quickLook, u"quickLook", u"Rychlý náhled", Target::panel, true},
    {Command::performClose, u"performClose", u"Zavřít okno", Target::window, true},
    {Command::undo, u"undo", u"Zpět", Target::focus, true},
    {Command::redo, u"redo", u"Znovu", Target::focus, true},
    {Command::cut, u"cut", u"Vyjmout", Target::focus, true},
    {Command::copy, u"copy", u"Kopírovat", Target::focus, true},
    {Command::paste, u"paste", u"Vložit", Target::focus, true},
    {Command::selectAll, u"selectAll", u"Vybrat vše", Target::focus, true},
    {Command::swapPanels, u"swapPanels", u"Prohodit panely", Target::window, true},
    {Command::equalizePanels, u"equalizePanels", u"Vyrovnat šířku panelů", Target::window, true},
    {Command::toggleHiddenFiles, u"toggleHiddenFiles", u"Zobrazit skryté soubory", Target::window, true},
    {Command::refresh, u"refresh", u"Obnovit", Target::panel, true},
    {Command::goHome, u"goHome", u"Domovská složka", Target::panel, true},
    {Command::goComputer, u"goComputer", u"Disky a síť", Target::panel, true},
    {Command::connectToServer, u"connectToServer", u"Připojit k serveru SMB…", Target::panel, true},
    {Command::connectFTP, u"connectFTP", u"Připojit k serveru FTP / SFTP…", Target::panel, true},
    {Command::goUp, u"goUp", u"Nadřazená složka", Target::panel, true},
    {Command::switchPanels, u"switchPanels", u"Přepnout do druhého panelu", Target::window, true},
    {Command::performMiniaturize, u"performMiniaturize", u"Minimalizovat", Target::window, true},
    {Command::performZoom, u"performZoom", u"Zvětšit", Target::window, true},
    {Command::openSelected, u"openSelected", u"Otevřít", Target::panel, true, true},
    {Command::copyPath, u"copyPath", u"Kopírovat cestu", Target::panel, true},
    {Command::setGrouping, u"setGrouping", u"Seskupit", Target::panel, true},
    {Command::toggleTag, u"toggleTag", u"Značky", Target::panel, true},
    {Command::addTag, u"addTag", u"Přidat značku…", Target::panel, true},
    {Command::editTags, u"editTags", u"Upravit značky…", Target::panel, true},
    {Command::removeAllTags, u"removeAllTags", u"Odstranit všechny značky", Target::panel, true},
    {Command::toggleColumn, u"toggleColumn", u"Sloupce", Target::panel, true},
    {Command::resetColumns, u"resetColumns", u"Obnovit výchozí sloupce", Target::panel, true},
    {Command::queueCopyToOtherPanel, u"queueCopyToOtherPanel", u"Kopírovat později (do fronty)",
     Target::panel, true, true},
    {Command::queueMoveToOtherPanel, u"queueMoveToOtherPanel", u"Přesunout později (do fronty)",
     Target::panel, true, true},
    {Command::showJobs, u"showJobs", u"Operace", Target::window, true},
    {Command::goBack, u"goBack", u"Dozadu", Target::panel, true, true},
    {Command::goForward, u"goForward", u"Dopředu", Target::panel, true, true},
    {Command::newTab, u"newTab", u"Nová karta", Target::window, true},
    {Command::closeTab, u"closeTab", u"Zavřít kartu", Target::window, true},
    {Command::nextTab, u"nextTab", u"Další karta", Target::window, true},
    {Command::previousTab, u"previousTab", u"Předchozí karta", Target::window, true},
    {Command::selectTab, u"selectTab", u"Přejít na kartu", Target::window, true},
    {Command::editPath, u"editPath", u"Přejít na cestu…", Target::panel, true},
    {Command::addToHotlist, u"addToHotlist", u"Přidat do oblíbených složek", Target::panel, true, true},
    {Command::manageHotlist, u"manageHotlist", u"Spravovat oblíbené složky…", Target::panel, true},
};

constexpr bool inEnumerationOrder()
{
    // newFolder has the value 4, for example, so its row must be the fifth; entry() would
    // otherwise hand out another command's data.
    for (size_t i = 0; i < std::size(table); ++i)
        if (static_cast<size_t>(table[i].command) != i)
            return false;
    return true;
}
static_assert(inEnumerationOrder(), "the command table follows the enumeration");
// The order test alone would pass a table that lacks its last rows. manageHotlist stands here as
// the last enumerator, so a command added after it must take its place in this line.
static_assert(std::size(table) == static_cast<size_t>(Command::manageHotlist) + 1,
              "every command is in the table");

const Entry& entry(Command command)
{
    return table[static_cast<size_t>(command)];
}

// Items go from a place they can be copied out of into a writable one; one of the two holds
// this computer's files (nothing goes straight from one server to another).
bool canTransfer(const PanelState& s)
{
    // hasOtherPanel comes first, as otherPlace means nothing without it. From a server to a
    // writable local folder the last test holds through otherPlace; between two servers it fails
    // on both sides.
    return s.hasOtherPanel && s.place.copiesOut && s.otherPlace.writable &&
           (s.place.localFiles || s.otherPlace.localFiles);
}

// Files handed on as files (the clipboard, Share): this computer's, and never whole volumes.
bool handsOnFiles(const PanelState& s)
{
    return s.selectedRows > 0 && s.place.localFiles && s.place.copiesOut;
}

} // namespace

namespace Commands {

QString name(Command command)
{
    return QString::fromUtf16(entry(command).name);
}

QString title(Command command)
{
    // The product name is the same in every language.
    return L(entry(command).title, u"Tandro");
}

Target target(Command command)
{
    return entry(command).target;
}

bool isAvailable(Command command)
{
    return entry(command).available;
}

bool mainMenuAsksPanel(Command command)
{
    return entry(command).mainMenuAsksPanel;
}

// Works by elimination: availability, then a busy panel, then write access, then the command's own
// rule. The state is only read, so the answer holds for the moment the snapshot was taken.
bool isEnabled(Command command, const PanelState& s)
{
    if (!isAvailable(command))
        return false;
    // This comes before the rules below, so even toggleTag, which otherwise returns true, is off
    // in a busy panel.
    if (s.busyCount > 0)
        return false;
    const int n = s.selectedRows;
    // This switch only refuses. A command that passes goes on to the second switch, where the
    // selection is judged; newFolder has no case there and ends at the default.
    switch (command) {
    case Command::moveSelectedToTrash:
    case Command::renameSelected:
    case Command::newFolder:
        if (!s.place.writable)
            return false;
        break;
    default:
        break;
    }
    switch (command) {
    case Command::quickLook:
        // An open preview keeps the command enabled with no row selected, so that it can be
        // closed.
        return (n > 0 && s.place.canPreview) || s.previewShown;
    case Command::openSelected:
        return n > 0 && s.place.canOpen;
    case Command::moveSelectedToTrash:
        return n > 0;
    case Command::renameSelected:
        // One row exactly: with two selected, renaming is off while moving to the Trash stays on.
        return n == 1;
    case Command::copyToOtherPanel:
    case Command::moveToOtherPanel:
    case Command::queueCopyToOtherPanel:
    case Command::queueMoveToOtherPanel:
        return n > 0 && canTransfer(s);
    case Command::shareSelected:
        return handsOnFiles(s);
    case Command::revealInFinder:
        return s.place.localFiles;
    case Command::setGrouping:
        return s.place.groups;
    case Command::toggleTag:
        // The Tags submenu opens also without targets, to say what it needs.
        return true;
    case Command::addTag:
    case Command::editTags:
    case Command::removeAllTags:
        // Tags are written into this computer's items, where they can be changed.
        return n > 0 && s.place.localFiles && s.place.writable;
    case Command::cut:
    case Command::copy:
        return handsOnFiles(s);
    case Command::paste:
        // Judges the place shown as the target, so the selection plays no part.
        return s.clipboardHasFiles && s.place.localFiles && s.place.writable;
    case Command::undo:
        return s.canUndo;
    case Command::redo:
        return s.canRedo;
    case Command::goBack:
        return s.canGoBack;
    case Command::goForward:
        return s.canGoForward;
    case Command::addToHotlist:
        // The computer view is one keystroke away anyway, and has no address to keep.
        return s.place.hasAddress;
    default:
        // Commands without a rule, such as refresh, need only be available in a panel that is not
        // busy.
        return true;
    }
}

// Looser than isEnabled() in places: Guard::run does not promise that rows are selected or that
// canTransfer() holds, so the code that carries the command out has to allow for that.
Guard guard(Command command, const PanelState& s)
{
    if (!isAvailable(command))
        return Guard::ignore;
    // This switch has to stay ahead of the busy test, or a grouping or column change would be
    // ignored while busyCount is above 0.
    switch (command) {
    case Command::setGrouping:
    case Command::toggleColumn:
    case Command::resetColumns:
        // Column and grouping changes touch no file; the overlay keeps them from a busy panel.
        return Guard::run;
    default:
        break;
    }
    // Silent for everything left, closing a shown preview included.
    if (s.busyCount > 0)
        return Guard::ignore;
    switch (command) {
    // isEnabled() has no rule for goUp, so at a place without an enclosing one this is the test
    // that stops it.
    case Command::goUp:
        return s.canGoUp ? Guard::run : Guard::ignore;
    // Only write access counts here; with no row selected the answer is still run.
    case Command::moveSelectedToTrash:
    case Command::renameSelected:
        return s.place.writable ? Guard::run : Guard::ignore;
    case Command::newFolder:
        return s.place.writable ? Guard::run : Guard::beep;
    case Command::addToHotlist:
        return s.place.hasAddress ? Guard::run : Guard::beep;
    case Command::cut:
    case Command::copy:
    case Command::paste:
        // Uses the menu's rule as it stands, so a shortcut and a menu item get the same answer.
        return isEnabled(command, s) ? Guard::run : Guard::ignore;
    case Command::revealInFinder:
        return s.place.localFiles ? Guard::run : Guard::ignore;
    // No rows and no preview gives a beep; no rows with a preview, or three rows without one,
    // gives run. canPreview is not asked.
    case Command::quickLook:
        // Nothing to preview; a shown preview still closes.
        return s.selectedRows == 0 && !s.previewShown ? Guard::beep : Guard::run;
    default:
        return Guard::run;
    }
}

} // namespace Commands
