// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/AboutSettingsViewController.h"

#include "core/Localization.h"
#include "settings/AppInfo.h"
#include "widgets/ThemeIcon.h"

#include <QApplication>
#include <QDesktopServices>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

// Builds the About content as one column and opens the website when its link is clicked. build()
// takes its images and most details from AppInfo and makes a CompanyLogoView only when there is a
// company logo, so `companyLogoView` can stay null. That view fixes its size once from the image's
// proportions: 200 × 100 becomes 96 × 48, and a height of 0 is divided as 1. The colour is read
// from the palette at each paint instead.
CompanyLogoView::CompanyLogoView(const QImage& logo, QWidget* parent) : QWidget(parent), image(logo)
{
    shownSize = QSize(image.width() * 48 / std::max(image.height(), 1), 48);
    setFixedSize(shownSize);
}

void CompanyLogoView::paintEvent(QPaintEvent*)
{
    // The logo's shape, filled with the text colour at the time of drawing.
    const qreal ratio = devicePixelRatioF();
    // The buffer is in device pixels: at ratio 2 a 96 × 48 logo gets 192 × 96. Setting the ratio
    // on it lets the painting below use logical coordinates.
    QImage tinted(shownSize * ratio, QImage::Format_ARGB32_Premultiplied);
    tinted.setDevicePixelRatio(ratio);
    tinted.fill(Qt::transparent);
    QPainter tint(&tinted);
    tint.setRenderHint(QPainter::SmoothPixmapTransform);
    tint.drawImage(QRect(QPoint(), shownSize), image);
    // SourceAtop keeps the alpha already in the buffer, so the colour lands only where the logo
    // was drawn. This needs the transparent buffer; on the widget's opaque background it would
    // fill the whole rectangle.
    tint.setCompositionMode(QPainter::CompositionMode_SourceAtop);
    tint.fillRect(QRect(QPoint(), shownSize), palette().color(QPalette::WindowText));
    tint.end();
    QPainter(this).drawImage(QPoint(), tinted);
}

void AboutSettingsViewController::build()
{
    // Made without a parent: the widgets added to it become children of this pane when it joins
    // `outer` at the end.
    auto* stack = new QVBoxLayout;
    stack->setSpacing(0);

    // The logo, else the program's icon, scaled to fit 260 × 78.
    logoView = new QLabel;
    logoView->setObjectName(QStringLiteral("logo"));
    logoView->setFixedSize(260, 78);
    logoView->setAlignment(Qt::AlignCenter);
    const qreal ratio = devicePixelRatioF();
    QPixmap logo;
    // Scaled in device pixels to stay sharp: at ratio 2 a 400 × 100 image becomes 520 × 130, which
    // the ratio set below shows as 260 × 65.
    if (const QImage image = AppInfo::logo(); !image.isNull())
        logo = QPixmap::fromImage(
            image.scaled(QSize(260, 78) * ratio, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    else
        logo = appIcon().pixmap(QSize(78, 78), ratio);
    logo.setDevicePixelRatio(ratio);
    logoView->setPixmap(logo);
    stack->addWidget(logoView, 0, Qt::AlignHCenter);
    stack->addSpacing(6);

    auto* name = new QLabel(QStringLiteral("Tandro"));
    QFont nameFont = name->font();
    nameFont.setPixelSize(17);
    nameFont.setBold(true);
    name->setFont(nameFont);
    stack->addWidget(name, 0, Qt::AlignHCenter);
    stack->addSpacing(12);

    versionLabel = new QLabel(L(u"Verze %@", AppInfo::version()));
    versionLabel->setObjectName(QStringLiteral("version"));
    stack->addWidget(versionLabel, 0, Qt::AlignHCenter);
    stack->addSpacing(6);

    stack->addWidget(new QLabel(L(u"Dvoupanelový správce souborů pro Linux")), 0, Qt::AlignHCenter);
    stack->addSpacing(34);

    if (const std::optional<QImage> company = AppInfo::companyLogo()) {
        companyLogoView = new CompanyLogoView(*company);
        stack->addWidget(companyLogoView, 0, Qt::AlignHCenter);
        stack->addSpacing(6);
    }

    linkButton = new QPushButton(L(u"Orvel - IT správa Vašich systémů"));
    linkButton->setObjectName(QStringLiteral("link"));
    linkButton->setFlat(true);
    linkButton->setCursor(Qt::PointingHandCursor);
    linkButton->setToolTip(AppInfo::websiteURL().toString());
    QFont linkFont = linkButton->font();
    linkFont.setPixelSize(13);
    linkFont.setUnderline(true);
    linkButton->setFont(linkFont);
    QPalette linkPalette = linkButton->palette();
    // A button draws its label in ButtonText, so the link colour has to be put in that role.
    linkPalette.setColor(QPalette::ButtonText, linkPalette.color(QPalette::Link));
    linkButton->setPalette(linkPalette);
    linkButton->setStyleSheet(QStringLiteral("QPushButton { border: none; padding: 2px; }"));
    connect(linkButton, &QPushButton::clicked, this, &AboutSettingsViewController::openWebsite);
    stack->addWidget(linkButton, 0, Qt::AlignHCenter);
    stack->addSpacing(6);

    auto* copyright = new QLabel(AppInfo::copyright());
    copyright->setObjectName(QStringLiteral("copyright"));
    copyright->setWordWrap(true);
    copyright->setAlignment(Qt::AlignHCenter);
    QFont copyrightFont = copyright->font();
    copyrightFont.setPixelSize(11);
    copyright->setFont(copyrightFont);
    makeSecondary(copyright);
    // The pane's whole width: a wrapping label squeezed to its size hint loses its last line.
    stack->addWidget(copyright);

    // The stack stands in the middle of the pane.
    auto* outer = new QVBoxLayout(this);
    outer->addStretch();
    outer->addLayout(stack);
    outer->addStretch();
}

void AboutSettingsViewController::openWebsite()
{
    QDesktopServices::openUrl(AppInfo::websiteURL());
}
