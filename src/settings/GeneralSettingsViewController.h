// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "settings/SettingsPane.h"

class QCheckBox;
class QComboBox;

/// The General pane: hidden files in both panels, and the folders the panels open at launch.
class GeneralSettingsViewController : public SettingsPane
{
    Q_OBJECT
public:
    using SettingsPane::SettingsPane;

    QCheckBox* hiddenCheckbox = nullptr;
    QCheckBox* jobsAtOnceCheckbox = nullptr;
    QComboBox* startupPopup = nullptr;

public Q_SLOTS:
    void hiddenChanged();
    void startupChanged();

protected:
    void build() override;
    /// The main window's toggle may have changed "showHidden" since the pane was last shown.
    void showEvent(QShowEvent* event) override;
};
