// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>

/// The application-wide "TandroSettingsChanged" notification: posted after a setting
/// that changes what the panels show has been stored; the main window reloads both panels.
class SettingsNotifier : public QObject
{
    Q_OBJECT
public:
    static SettingsNotifier& instance();
    /// Posts the notification. Call on the GUI thread.
    static void post();

Q_SIGNALS:
    void tandroSettingsChanged();

private:
    SettingsNotifier() = default;
};
