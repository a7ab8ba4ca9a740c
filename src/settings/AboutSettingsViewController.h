// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "settings/SettingsPane.h"

#include <QImage>

class QLabel;
class QPushButton;

/// The maker's logo drawn in the current text colour, so its shape reads in light and dark
/// appearances alike; 48 px high, as wide as its proportions ask.
class CompanyLogoView : public QWidget
{
    Q_OBJECT
public:
    explicit CompanyLogoView(const QImage& image, QWidget* parent = nullptr);
    QSize sizeHint() const override { return shownSize; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage image;
    QSize shownSize;
};

/// The About content: logo, name, version, description, the maker's logo and web address,
/// and the copyright line. Fills the About window and the Settings window's last tab.
class AboutSettingsViewController : public SettingsPane
{
    Q_OBJECT
public:
    using SettingsPane::SettingsPane;

    QLabel* logoView = nullptr;
    QLabel* versionLabel = nullptr;
    CompanyLogoView* companyLogoView = nullptr;
    QPushButton* linkButton = nullptr;

public Q_SLOTS:
    void openWebsite();

protected:
    void build() override;
};
