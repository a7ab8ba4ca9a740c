// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/DateTimeStyle.h"
#include "core/Localization.h"
#include "settings/SettingsPane.h"

#include <QMap>

class QAbstractButton;
class QLabel;
class QPushButton;
class QRadioButton;

/// The Language & Region pane: the application language (taking effect at the next start,
/// which the pane can bring about at once) and the date and time format (at once).
class LanguageSettingsViewController : public SettingsPane
{
    Q_OBJECT
public:
    using SettingsPane::SettingsPane;

    QMap<AppLanguage, QRadioButton*> languageButtons;
    QMap<DateTimeStyle, QRadioButton*> formatButtons;
    QLabel* preview = nullptr;
    QLabel* restartNote = nullptr;
    QPushButton* restartButton = nullptr;

public Q_SLOTS:
    void languageChanged(QAbstractButton* sender);
    void formatChanged(QAbstractButton* sender);
    void restart();

protected:
    void build() override;

private:
    void updatePreview();
    void updateRestart();
};
