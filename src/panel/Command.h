// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "location/Capabilities.h"

#include <QString>

/// Every command of the main menu, the toolbar, a panel's row and header menus, its tags
/// submenu, its buttons and its keys. Menu items, buttons and shortcuts carry one of these;
/// nothing is routed by name.
enum class Command
{
    // Application menu
    showAbout,
    showSettings,
    hide,
    terminate,
    // File
    newFolder,
    copyToOtherPanel,
    moveToOtherPanel,
    shareSelected,
    renameSelected,
    moveSelectedToTrash,
    revealInFinder,
    quickLook,
    performClose,
    // Edit: the focused widget's own
    undo,
    redo,
    cut,
    copy,
    paste,
    selectAll,
    // View
    swapPanels,
    equalizePanels,
    toggleHiddenFiles,
    refresh,
    // Go
    goHome,
    goComputer,
    connectToServer,
    connectFTP,
    goUp,
    switchPanels,
    // Window
    performMiniaturize,
    performZoom,
    // A panel's row menu, beyond the above
    openSelected,
    copyPath,
    setGrouping, ///< with a grouping mode's raw value
                 // Tags submenu
    toggleTag,   ///< with a tag name
    addTag,
    editTags,
    removeAllTags,
    // Header menu
    toggleColumn, ///< with a column identifier
    resetColumns,
    // Jobs (File and Window menus)
    queueCopyToOtherPanel,
    queueMoveToOtherPanel,
    showJobs,
    // Go: the panel's history
    goBack,
    goForward,
    // View › Tabs: the tabs of the focused (else the active) side
    newTab,
    closeTab, ///< the last tab closes the window
    nextTab,
    previousTab,
    selectTab, ///< with the tab's index
    // Go: typed paths and the folder hotlist
    editPath,
    addToHotlist,
    manageHotlist,
};

/// The state of a panel that decides its commands, taken when a menu opens, a button is
/// updated or a command is about to run.
struct PanelState
{
    int busyCount = 0;
    /// What the place shown allows; the rules never ask what kind of place it is.
    Capabilities place;
    /// The place shown has an enclosing one.
    bool canGoUp = false;
    int selectedRows = 0;
    bool hasOtherPanel = false;
    /// What the other panel's place allows (meaningless without hasOtherPanel).
    Capabilities otherPlace;
    bool previewShown = false;
    /// The clipboard holds files (another file manager's Copy or Cut, or ours).
    bool clipboardHasFiles = false;
    /// A file change can be undone, or an undone one done again.
    bool canUndo = false;
    bool canRedo = false;
    /// The panel's history has a place behind it, or ahead of it.
    bool canGoBack = false;
    bool canGoForward = false;
};

/// The one table of commands: their names and titles, who carries them out, which are
/// built yet, when a menu item or button is enabled and when a command may run.
namespace Commands {

/// Who carries a command out.
enum class Target
{
    application, ///< the application delegate
    window,      ///< the main window itself
    focus,       ///< the widget with the keyboard focus (the edit commands)
    panel,       ///< the focused panel, else the active one
};

/// What a command does when asked to run in a panel's state.
enum class Guard
{
    run,
    ignore, ///< refused silently
    beep,   ///< refused with the system beep
};

/// The action name ("copyToOtherPanel"): menu items' object names and accessible names.
QString name(Command command);
/// The menu title in the language in force.
QString title(Command command);
Target target(Command command);
/// False while the work behind a command is not part of the program yet: its menu items and
/// buttons stay disabled and it does nothing.
bool isAvailable(Command command);
/// The main menu item's enabled state comes from the panel's rules (the other main-menu items
/// are enabled whenever the command is available).
bool mainMenuAsksPanel(Command command);

/// Whether a menu item or button of a panel's command is enabled in the panel's state.
bool isEnabled(Command command, const PanelState& state);
/// Whether a panel's command runs in the panel's state.
Guard guard(Command command, const PanelState& state);

} // namespace Commands
