// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/AppDelegate.h"
#include "app/MainWindowController.h"
#include "core/Preferences.h"
#include "panel/FilePanelView.h"
#include "panel/PanelTableView.h"

#include <QSettings>
#include <QTest>

#include <memory>

/// The main window as the application builds it, for the window tests.
namespace windowtest {

/// The preferences file as the program stores it.
inline QSettings rawPreferences()
{
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Tandro"),
                     QStringLiteral("Tandro"));
}

/// Forgets every preference but the language, so a case starts from a first launch in the
/// language the program runs in.
inline void forgetPreferences()
{
    QSettings settings = rawPreferences();
    const QVariant language = settings.value(QStringLiteral("appLanguage"));
    settings.clear();
    if (language.isValid())
        settings.setValue(QStringLiteral("appLanguage"), language);
    settings.sync();
}

/// Starts the application as main does (menu, window, layout) with panel A on `left` and
/// panel B on `right`, and waits until the window is active, its left panel's table has the
/// keyboard focus and both panels show their folders.
inline void launch(std::unique_ptr<AppDelegate>& app, const QString& left, const QString& right)
{
    Preferences::setPanelPath(QStringLiteral("panelA"), left);
    Preferences::setPanelPath(QStringLiteral("panelB"), right);
    Preferences::sync();
    app = std::make_unique<AppDelegate>();
    app->applicationDidFinishLaunching();
    MainWindowController* window = app->windowController();
    QVERIFY(QTest::qWaitForWindowActive(window));
    FilePanelView* first = window->orderedPanels().first();
    QTRY_VERIFY(first->tableView()->hasFocus());
    QTRY_VERIFY(!window->panelA->isListing() && !window->panelB->isListing());
}

} // namespace windowtest
