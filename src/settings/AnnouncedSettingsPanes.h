// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "settings/SettingsPane.h"

/// The Updates pane: the installed version; automatic updates are announced, not there yet.
class UpdatesSettingsViewController : public SettingsPane
{
    Q_OBJECT
public:
    using SettingsPane::SettingsPane;

protected:
    void build() override;
};

/// The Sync pane: syncing settings between computers is announced, not there yet.
class SyncSettingsViewController : public SettingsPane
{
    Q_OBJECT
public:
    using SettingsPane::SettingsPane;

protected:
    void build() override;
};
