// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/AboutWindowController.h"

#include "core/Localization.h"
#include "settings/AboutSettingsViewController.h"
#include "widgets/ThemeIcon.h"

#include <QVBoxLayout>

// Keeps one About window per process, which showWindow() brings forward. The static pointer is
// never deleted, so no widget destructor runs during static destruction, when QApplication may be
// gone.
AboutWindowController& AboutWindowController::shared()
{
    static AboutWindowController* const controller = new AboutWindowController;
    return *controller;
}

AboutWindowController::AboutWindowController()
{
    setObjectName(QStringLiteral("AboutWindow"));
    // The product name is the same in every language.
    setWindowTitle(L(u"O aplikaci %@", u"Tandro"));
    setWindowIcon(appIcon());
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    pane = new AboutSettingsViewController(this);
    layout->addWidget(pane);
    setUpAuxiliaryWindow(this, QSize(540, 640));
}

void AboutWindowController::showWindow()
{
    // show() does nothing for a window already visible behind others, hence the two calls after
    // it.
    show();
    raise();
    activateWindow();
}
