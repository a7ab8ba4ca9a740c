// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QStringList>

#include <memory>

class MainWindowController;
class QMenuBar;

/// The application: builds the main menu (which fixes the language of the process),
/// creates the one main window and keeps it for the life of the process.
class AppDelegate : public QObject
{
    Q_OBJECT
public:
    AppDelegate();
    ~AppDelegate() override;

    /// Menu, main window, layout: run once, when the event loop is about to start.
    void applicationDidFinishLaunching();
    /// Closing the main window ends the program.
    static bool applicationShouldTerminateAfterLastWindowClosed() { return true; }

    /// The main menu bar with every item, command and shortcut; the caller owns it. Each item
    /// carries its Command (object name: the command's name); items without a fixed target
    /// reach the main window, which routes them (MainWindowController::installMainMenu).
    QMenuBar* buildMainMenu();

    MainWindowController* windowController() const { return controller.get(); }

    /// Folders from the command line for the left and right panel, for this start only
    /// (paths or file URLs; relative paths to the working folder). Set before launching.
    void setStartLocations(const QStringList& locations) { startLocations = locations; }

public Q_SLOTS:
    void showSettings();
    void showAbout();

private:
    /// Lists the command line's folders in the panels; a location that cannot be opened is
    /// reported and its panel keeps its stored folder.
    void openStartLocations();
    /// Puts back or removes what a killed earlier run left (Leftovers), in the background.
    void recoverLeftovers();

    std::unique_ptr<MainWindowController> controller;
    QStringList startLocations;
};
