// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "panel/FilePanelDelegate.h"

#include <QHash>
#include <QMainWindow>
#include <QPointer>
#include <QTimer>

class FilePanelView;
class PanelSplitView;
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
    FilePanelView* const panelA;
    FilePanelView* const panelB;

    /// The panel that receives commands; panelA until restoreLayout or a panel takes the focus.
    FilePanelView* activePanel() const { return active; }
    bool layoutRestored() const { return restored; }
    QToolBar* toolbar() const { return mainToolbar; }

    /// Applies the stored split ratio and makes the left panel active and focused. Called
    /// once, after the window is shown, so the split view has its real width.
    void restoreLayout();
    /// The panels in display order, left first.
    QList<FilePanelView*> orderedPanels() const;
    void setActive(FilePanelView* panel);
    void updateStatus();

    /// Makes `menuBar` the window's menu and routes its items (by their action names) here.
    void installMainMenu(QMenuBar* menuBar);
    /// The enabled state of a menu item, and the check mark of "Show Hidden Files".
    bool validateMenuItem(QAction* item);

    // FilePanelDelegate
    void filePanelDidBecomeActive(FilePanelView* panel) override;
    void filePanelDidChangeState(FilePanelView* panel) override;
    FilePanelView* otherPanel(FilePanelView* panel) override;
    void filePanelDidModifyFiles(FilePanelView* panel) override;
    void filePanelSetOtherPanelProgress(FilePanelView* panel, std::optional<double> fraction,
                                        const QString& detail) override;
    void filePanelRequestsFocusSwitch(FilePanelView* panel) override;

public Q_SLOTS:
    void swapPanels();
    void equalizePanels();
    void toggleHiddenFiles();
    void refresh();
    void goHome();
    void goComputer();
    void goUp();
    void newFolder();
    void connectToServer();
    void connectFTP();
    void renameSelected();
    void revealInFinder();
    void quickLook();
    void copyToOtherPanel();
    void moveToOtherPanel();
    void moveSelectedToTrash();
    void shareSelected();
    void showSettings();
    /// The "TandroSettingsChanged" notification: both panels list again with the stored
    /// "showHidden" (and a possibly new date format).
    void settingsChanged();

Q_SIGNALS:
    /// The Settings window was asked for (toolbar or menu); the application shows it.
    void settingsRequested();

protected:
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    using Command = void (MainWindowController::*)();
    static const QHash<QString, Command>& commands();

    void buildContent();
    void buildToolbar();
    /// The panel a command acts on: the one holding the keyboard focus, else the active one.
    FilePanelView* commandPanel() const;
    /// Lists a panel again in its mode, keeping its selection by names.
    void reloadInPlace(FilePanelView* panel);
    /// Stores the split ratio after a divider move, and moves the status bar's right column.
    void splitViewDidResizeSubviews(bool dividerMoved);
    void putDivider(double ratio);
    void linkKeyLoop();

    // The platform's own items, routed through the focused widget or the window.
    void hideWindow();
    void performClose();
    void performMiniaturize();
    void performZoom();
    void undo();
    void redo();
    void cut();
    void copy();
    void paste();
    void selectAll();
    void sendToFocus(const char* slot);
    bool focusAnswers(const char* slot) const;

    FilePanelView* active = nullptr;
    bool restored = false;
    QToolBar* mainToolbar = nullptr;
    QPointer<QAction> showHiddenItem;
    QTimer geometrySaver;
};
