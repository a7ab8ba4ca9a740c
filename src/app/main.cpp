// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/AppDelegate.h"
#include "app/MessageBoxPrompt.h"
#include "panel/ThemeIcon.h"

#include <QApplication>
#include <QTimer>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setOrganizationName(u"Tandro"_qs);
    QApplication::setApplicationName(u"Tandro"_qs);
    QGuiApplication::setDesktopFileName(u"tandro"_qs);
    QApplication::setWindowIcon(appIcon());
    QApplication::setQuitOnLastWindowClosed(AppDelegate::applicationShouldTerminateAfterLastWindowClosed());

    MessageBoxPrompt prompt;
    Prompt::install(&prompt);

    AppDelegate delegate;
    QTimer::singleShot(0, &delegate, &AppDelegate::applicationDidFinishLaunching);
    app.exec();
    Prompt::install(nullptr);
    return 0;
}
