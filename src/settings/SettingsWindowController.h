// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QIcon>
#include <QList>
#include <QWidget>

class QActionGroup;
class QStackedWidget;
class QToolBar;
class SettingsPane;

/// The Settings window: a toolbar of tabs over one pane each (Language & Region, General,
/// Updates, Sync, About). Every change is stored at once; there is no confirm button.
/// One window for the whole process, made on first use; closing it only hides it.
class SettingsWindowController : public QWidget
{
    Q_OBJECT
public:
    static SettingsWindowController& shared();

    /// Shows the window in front, with the keyboard.
    void showWindow();

    /// Starts a new instance of the program and ends this one, whether or not the new one
    /// could be started.
    static void relaunch();
    /// The same with the program to start; false when it could not be started.
    static bool relaunch(const QString& program, const QStringList& arguments);

    /// The icon of a theme name, or the seal when the theme has no such icon.
    static QIcon tabIcon(const QString& themeName);

    QToolBar* tabBar() const { return tabs; }
    /// The panes in tab order.
    const QList<SettingsPane*>& panes() const { return paneList; }
    int selectedTab() const;
    void selectTab(int index);

private:
    SettingsWindowController();
    void addTab(SettingsPane* pane, const QString& label, const QString& icon);

    QToolBar* tabs = nullptr;
    QActionGroup* tabGroup = nullptr;
    QStackedWidget* stack = nullptr;
    QList<SettingsPane*> paneList;
};
