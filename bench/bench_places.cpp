// SPDX-License-Identifier: GPL-3.0-or-later
// The path bar's completions for a folder of 20 000 folders (the most one list holds), in a
// real panel on the offscreen platform: from the "/" typed until the list shows them all,
// against `find -maxdepth 1 -type d` of the same folder, and the longest stall of the GUI
// thread meanwhile, seen by a 1 ms timer. The folder is made once beside the program.
#include "BenchSupport.h"
#include "core/Preferences.h"
#include "panel/FilePanelView.h"
#include "widgets/PathBar.h"
#include "widgets/PathEditor.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>

namespace {

constexpr int folderCount = PathEditor::maxCompletions;
constexpr int runs = 3;

/// A key typed into `widget`, as the window system would deliver it.
void type(QWidget* widget, int key, const QString& text = {})
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(widget, &release);
}

/// Runs the event loop until `done`, looking every 5 ms, at most `ms`.
template <typename F> bool waitFor(F&& done, int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > ms)
            return false;
        QEventLoop loop;
        QTimer::singleShot(5, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

} // namespace

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Keep the user's preferences out of it.
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.path()));
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Tandro"));
    QApplication::setApplicationName(QStringLiteral("TandroBench"));
    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/bench-places-folders");
    if (!QFile::exists(folder + QStringLiteral(".complete"))) {
        std::printf("making %d folders in %s (once)...\n", folderCount, qPrintable(folder));
        std::fflush(stdout);
        QDir(folder).removeRecursively();
        for (int i = 0; i < folderCount; ++i)
            if (!QDir().mkpath(folder + QStringLiteral("/folder-%1").arg(i))) {
                std::fprintf(stderr, "cannot make %s\n", qPrintable(folder));
                return 1;
            }
        QFile stamp(folder + QStringLiteral(".complete"));
        if (!stamp.open(QIODevice::WriteOnly))
            return 1;
    }

    Preferences::setStartupFolder(QStringLiteral("home"));
    FilePanelView panel(QStringLiteral("panelA"));
    panel.resize(900, 600);
    panel.show();
    panel.activateWindow();
    if (!waitFor([&] { return panel.isActiveWindow(); }, 5000)) {
        std::fprintf(stderr, "the panel was not shown\n");
        return 1;
    }
    PathEditor* editor = panel.pathBar()->editor();
    QList<double> shown;
    QList<double> finds;
    double worstStall = 0;
    for (int run = 0; run < runs; ++run) {
        panel.perform(Command::editPath);
        editor->setText(folder);
        QElapsedTimer clock;
        qint64 last = 0;
        qint64 worst = 0;
        QTimer beat;
        QObject::connect(&beat, &QTimer::timeout, [&] {
            const qint64 now = clock.elapsed();
            worst = std::max(worst, now - last);
            last = now;
        });
        beat.start(1);
        clock.start();
        type(editor, Qt::Key_Slash, QStringLiteral("/"));
        QAbstractItemModel* list = editor->completions()->completionModel();
        const bool arrived = waitFor(
            [&] { return editor->completions()->popup()->isVisible() && list->rowCount() == folderCount; },
            60000);
        const double took = double(clock.nsecsElapsed()) / 1e9;
        waitFor([] { return false; }, 100);
        beat.stop();
        if (!arrived) {
            std::fprintf(stderr, "the completions never arrived (%d)\n", list->rowCount());
            return 1;
        }
        shown.append(took);
        worstStall = std::max(worstStall, double(worst));
        type(editor->completions()->popup(), Qt::Key_Escape); // the list
        type(editor, Qt::Key_Escape);                         // the editing
        finds.append(bench::timed([&] {
            QProcess find;
            find.start(QStringLiteral("find"),
                       {folder, QStringLiteral("-mindepth"), QStringLiteral("1"), QStringLiteral("-maxdepth"),
                        QStringLiteral("1"), QStringLiteral("-type"), QStringLiteral("d")});
            find.waitForFinished(60000);
            find.readAllStandardOutput();
        }));
    }
    const double best = *std::min_element(shown.begin(), shown.end());
    const double bestFind = *std::min_element(finds.begin(), finds.end());
    std::printf("path-complete-20k: tandro %.3f s until the list shows, find %.3f s, ratio %.2f\n", best,
                bestFind, best / bestFind);
    std::printf("path-complete-stall: longest GUI-thread stall %.0f ms while offering %d folders\n",
                worstStall, folderCount);
    return 0;
}
