// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>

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

public Q_SLOTS:
    void showSettings();
    void showAbout();

private:
    std::unique_ptr<MainWindowController> controller;
};
