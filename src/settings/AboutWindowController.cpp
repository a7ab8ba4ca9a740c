// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/AboutWindowController.h"

#include "core/Localization.h"
#include "panel/ThemeIcon.h"
#include "settings/AboutSettingsViewController.h"

#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>

AboutWindowController& AboutWindowController::shared()
{
    static AboutWindowController* const controller = new AboutWindowController;
    return *controller;
}

AboutWindowController::AboutWindowController()
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("AboutWindow"));
    // The product name is the same in every language.
    setWindowTitle(L(u"O aplikaci %@", u"Tandro"));
    setWindowIcon(appIcon());
    setAttribute(Qt::WA_QuitOnClose, false);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    pane = new AboutSettingsViewController(this);
    layout->addWidget(pane);
    setFixedSize(540, 640);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame(QPoint(), size());
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
}

void AboutWindowController::showWindow()
{
    show();
    raise();
    activateWindow();
}
