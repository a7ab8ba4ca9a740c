// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/AppDelegate.h"
#include "app/CommandLine.h"
#include "app/MessageBoxPrompt.h"
#include "widgets/ThemeIcon.h"

#include <QApplication>
#include <QFile>
#include <QTimer>

#include <cstdio>

namespace {

// Starts the program: it answers help and version straight away, then sets up Qt, the prompt and
// the delegate and runs the event loop. The command line is parsed twice, first from the raw
// arguments and again from the list Qt leaves after removing its own options. The exit code is 2
// for a command line error, otherwise 0.
QStringList rawArguments(int argc, char* argv[])
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(QFile::decodeName(argv[i]));
    return arguments;
}

void print(FILE* stream, const QString& text)
{
    std::fputs(text.toLocal8Bit().constData(), stream);
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication::setOrganizationName(u"Tandro"_qs);
    QCoreApplication::setApplicationName(u"Tandro"_qs);
    QCoreApplication::setApplicationVersion(QStringLiteral(TANDRO_VERSION));

    // Help and version need no display, so they come before the application object.
    const CommandLine early = CommandLine::parse(rawArguments(argc, argv));
    if (early.action == CommandLine::Action::help) {
        print(stdout, CommandLine::helpText());
        return 0;
    }
    if (early.action == CommandLine::Action::version) {
        print(stdout, CommandLine::versionText(QCoreApplication::applicationVersion()));
        return 0;
    }

    QApplication app(argc, argv);
    // Qt has taken its own options (-platform, -style, ...) out by now.
    const CommandLine line = CommandLine::parse(QApplication::arguments().mid(1));
    // An error from the first parse is passed over, because Qt's own options were still in that
    // list; it counts from here on.
    if (line.action == CommandLine::Action::error) {
        print(stderr, line.error + u'\n');
        return 2;
    }
    QGuiApplication::setDesktopFileName(u"tandro"_qs);
    QApplication::setWindowIcon(appIcon());
    QApplication::setQuitOnLastWindowClosed(AppDelegate::applicationShouldTerminateAfterLastWindowClosed());

    MessageBoxPrompt prompt;
    Prompt::install(&prompt);

    AppDelegate delegate;
    delegate.setStartLocations(line.locations);
    // The zero timer fires once app.exec() runs the event loop, so the start locations have to be
    // set before that.
    QTimer::singleShot(0, &delegate, &AppDelegate::applicationDidFinishLaunching);
    app.exec();
    // Cleared while the prompt still exists, so the installed pointer does not outlive it.
    Prompt::install(nullptr);
    return 0;
}
