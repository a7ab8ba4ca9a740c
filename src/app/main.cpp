// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/AppDelegate.h"
#include "app/MessageBoxPrompt.h"

#include <QApplication>
#include <QIcon>
#include <QTimer>

namespace {

// Without a desktop session (a bare X server, a kiosk) Qt falls back to an icon theme
// without file-type icons; the freedesktop default theme has them.
void ensureIconTheme()
{
    if (QIcon::hasThemeIcon(u"folder"_qs))
        return;
    const QString current = QIcon::themeName();
    QIcon::setThemeName(u"Adwaita"_qs);
    if (!QIcon::hasThemeIcon(u"folder"_qs))
        QIcon::setThemeName(current);
}

} // namespace

int main(int argc, char* argv[])
{
    Q_INIT_RESOURCE(tandro);
    QApplication app(argc, argv);
    QApplication::setOrganizationName(u"Tandro"_qs);
    QApplication::setApplicationName(u"Tandro"_qs);
    QGuiApplication::setDesktopFileName(u"tandro"_qs);
    QApplication::setWindowIcon(QIcon(u":/icons/tandro.svg"_qs));
    QApplication::setQuitOnLastWindowClosed(AppDelegate::applicationShouldTerminateAfterLastWindowClosed());
    ensureIconTheme();

    MessageBoxPrompt prompt;
    Prompt::install(&prompt);

    AppDelegate delegate;
    QTimer::singleShot(0, &delegate, &AppDelegate::applicationDidFinishLaunching);
    app.exec();
    Prompt::install(nullptr);
    return 0;
}
