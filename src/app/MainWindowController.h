// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "panel/Command.h"
#include "panel/FilePanelDelegate.h"

#include <QMainWindow>
#include <QPointer>
#include <QTimer>

class FilePanelView;
class PanelSplitView;
class PanelTabs;
class QMenuBar;
class QToolBar;
class StatusBarView;

/// The main window: two file panels side by side above the status bar, a small toolbar,
/// the active-panel rules and the layout remembered across launches. Routes the menu and
/// toolbar commands to the focused or active panel and answers both panels' delegate calls.
class MainWindowController : public QMainWindow, public FilePanelDelegate
{
    Q_OBJECT
public:
    MainWindowController();
    ~MainWindowController() override;

    PanelSplitView* const splitView;
    StatusBarView* const statusBar;
    /// The tabs of each side; side A is on the left unless the panels are swapped.
    PanelTabs* const tabsA;
    PanelTabs* const tabsB;
    /// The shown tab of each side: they follow every tab switch.
    FilePanelView* const& panelA;
    FilePanelView* const& panelB;

    /// The panel that receives commands; panelA until restoreLayout or a panel takes the focus.
    FilePanelView* activePanel() const { return active; }
    bool layoutRestored() const { return restored; }
    QToolBar* toolbar() const { return mainToolbar; }

    /// Applies the stored split ratio and makes the left panel active and focused. Called
    /// once, after the window is shown, so the split view has its real width.
    void restoreLayout();
    /// The panels in display order, left first: the shown tab of each side.
    QList<FilePanelView*> orderedPanels() const;
    /// Every tab of both sides.
    QList<FilePanelView*> allPanels() const;
    /// The side holding `panel` (a tab of it); null when none does.
    PanelTabs* sideOf(const FilePanelView* panel) const;
    void setActive(FilePanelView* panel);
    void updateStatus();
    /// With jobs running, asks whether to cancel them and quit (Cancel is the default);
    /// true when nothing runs or the user agreed, the jobs then being cancelled and waited
    /// for (a few seconds at most) so that they clean up before the program ends.
    bool confirmEndingJobs();

    /// Makes `menuBar` the window's menu and routes its items (by their commands) here.
    void installMainMenu(QMenuBar* menuBar);
    /// The enabled state of a menu item, and the check mark of "Show Hidden Files".
    bool validateMenuItem(QAction* item);
    /// Carries out a command of the menus or the toolbar: the window's own here, the edit
    /// commands in the focused widget, a panel's in the focused panel, else the active one.
    /// `argument` carries the tab of selectTab.
    void perform(Command command, const QVariant& argument = {});

    // FilePanelDelegate
    void filePanelDidBecomeActive(FilePanelView* panel) override;
    void filePanelDidChangeState(FilePanelView* panel) override;
    FilePanelView* otherPanel(FilePanelView* panel) override;
    void filePanelDidModifyFiles(FilePanelView* panel) override;
    void filePanelRequestsFocusSwitch(FilePanelView* panel) override;

public Q_SLOTS:
    void swapPanels();
    void equalizePanels();
    void toggleHiddenFiles();
    void showSettings();
    /// The "TandroSettingsChanged" notification: both panels list again with the stored
    /// "showHidden" (and a possibly new date format).
    void settingsChanged();

Q_SIGNALS:
    /// The Settings window was asked for (toolbar or menu); the application shows it.
    void settingsRequested();

protected:
    void changeEvent(QEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void buildContent();
    void buildToolbar();
    /// The panel a command acts on: the one holding the keyboard focus, else the active one.
    FilePanelView* commandPanel() const;
    /// Stores the split ratio after a divider move, and moves the status bar's right column.
    void splitViewDidResizeSubviews(bool dividerMoved);
    void putDivider(double ratio);
    /// Keeps the whole frame on the screen that shows it, title and menus included.
    void fitToScreen();
    void linkKeyLoop();
    /// The edit commands go to the focused widget when it has the slot.
    static const char* focusSlot(Command command);
    /// Undo and Redo say what they would take back or do again.
    void nameUndoItem(QAction* item, Command command);
    /// Go › Recent Folders: the places the command panel's Back reaches.
    void fillRecentPlaces(QMenu* menu);
    /// View › Tabs: the command side's tabs by name; items for tabs it lacks are hidden.
    void fillTabsMenu(QMenu* menu);
    /// Carries out a tab command on the side of the command panel.
    void performOnTabs(Command command, const QVariant& argument);
    /// Another tab of `side` is shown: it is that side's panel now.
    void tabShown(PanelTabs* side, FilePanelView* now);
    /// The sides in display order, left first.
    QList<PanelTabs*> orderedSides() const;
    bool focusAnswers(Command command) const;
    /// The widget the commands act on: the focused one, or while the menu bar or a menu has
    /// the keyboard, the one that had it before.
    QWidget* commandFocus() const;

    FilePanelView* shownA = nullptr;
    FilePanelView* shownB = nullptr;
    FilePanelView* active = nullptr;
    bool restored = false;
    bool frameFitted = false; ///< fitted again once the window manager's frame was known
    QToolBar* mainToolbar = nullptr;
    QPointer<QAction> showHiddenItem;
    QPointer<QWidget> lastContentFocus;
    QTimer geometrySaver;
};
