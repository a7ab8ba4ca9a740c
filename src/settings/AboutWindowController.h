// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QWidget>

class AboutSettingsViewController;

/// The About window, opened from the application menu: the About content in a window of its
/// own. One for the whole process, made on first use; closing it only hides it.
class AboutWindowController : public QWidget
{
    Q_OBJECT
public:
    static AboutWindowController& shared();

    /// Shows the window in front, with the keyboard.
    void showWindow();
    AboutSettingsViewController* content() const { return pane; }

private:
    AboutWindowController();

    AboutSettingsViewController* pane = nullptr;
};
