// SPDX-License-Identifier: GPL-3.0-or-later
// Start-up time: from starting the process to the main window on screen with both panels
// listed, over several runs, next to `ls -l` listing the same two folders.
//
// The benchmark starts itself as the program (the same start-up path as main) with a
// prepared home: panel A on the home folder, panel B on a folder of 2,000 files.
#include "app/AppDelegate.h"
#include "app/MainWindowController.h"
#include "app/MessageBoxPrompt.h"
#include "panel/FilePanelView.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>

namespace {

constexpr int runs = 9;
constexpr int filesInFolder = 2000;

// The child: main's start-up, then report once the window has painted.
int child(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setOrganizationName(u"Tandro"_qs);
    QApplication::setApplicationName(u"Tandro"_qs);
    MessageBoxPrompt prompt;
    Prompt::install(&prompt);
    AppDelegate delegate;

    struct PaintWatch : QObject
    {
        AppDelegate* delegate;
        bool eventFilter(QObject* watched, QEvent* event) override
        {
            auto* window = delegate->windowController();
            // The panels list in the background: the first paint after both have their rows.
            auto* widget = qobject_cast<QWidget*>(watched);
            if (event->type() == QEvent::Paint && window && widget && widget->window() == window &&
                !window->panelA->isListing() && !window->panelB->isListing()) {
                const auto rowsA = window->panelA->rows().size();
                const auto rowsB = window->panelB->rows().size();
                std::printf("listed %lld %lld\n", qlonglong(rowsA), qlonglong(rowsB));
                std::fflush(stdout);
                QTimer::singleShot(0, qApp, &QCoreApplication::quit);
                qApp->removeEventFilter(this);
            }
            return false;
        }
    } watch;
    watch.delegate = &delegate;
    app.installEventFilter(&watch);
    QTimer::singleShot(0, &delegate, &AppDelegate::applicationDidFinishLaunching);
    app.exec();
    Prompt::install(nullptr);
    return 0;
}

// Milliseconds from starting `program` to its first line on standard output.
double timeToFirstLine(const QString& program, const QStringList& arguments,
                       const QProcessEnvironment& environment, QByteArray* line)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::SeparateChannels);
    QElapsedTimer clock;
    clock.start();
    process.start(program, arguments);
    process.waitForStarted(-1);
    while (!process.canReadLine() && process.state() != QProcess::NotRunning)
        process.waitForReadyRead(10000);
    const double ms = clock.nsecsElapsed() / 1e6;
    *line = process.readLine().trimmed();
    process.waitForFinished(30000);
    return ms;
}

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc > 1 && qstrcmp(argv[1], "--child") == 0)
        return child(argc, argv);

    QCoreApplication app(argc, argv);
    QTemporaryDir root;
    const QString home = root.path() + u"/home"_qs;
    const QString big = home + u"/Projects/photos"_qs;
    QDir().mkpath(big);
    for (const char* name : {"Desktop", "Documents", "Downloads", "Music", "Pictures", "Videos"})
        QDir(home).mkdir(QString::fromLatin1(name));
    for (int i = 0; i < 24; ++i) {
        QFile file(home + QStringLiteral("/notes-%1.txt").arg(i));
        file.open(QIODevice::WriteOnly);
        file.write(QByteArray(100 * i, 'x'));
    }
    for (int i = 0; i < filesInFolder; ++i) {
        QFile file(big + QStringLiteral("/IMG_%1.jpg").arg(i, 5, 10, QLatin1Char('0')));
        file.open(QIODevice::WriteOnly);
    }
    for (const char* dir : {"/config/Tandro", "/data", "/cache", "/runtime"})
        QDir().mkpath(root.path() + QString::fromLatin1(dir));
    QFile::setPermissions(root.path() + u"/runtime"_qs,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QFile conf(root.path() + u"/config/Tandro/Tandro.conf"_qs);
    conf.open(QIODevice::WriteOnly);
    conf.write("[General]\npanelA.path=" + home.toUtf8() + "\npanelB.path=" + big.toUtf8() + "\n");
    conf.close();

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"HOME"_qs, home);
    environment.insert(u"XDG_CONFIG_HOME"_qs, root.path() + u"/config"_qs);
    environment.insert(u"XDG_DATA_HOME"_qs, root.path() + u"/data"_qs);
    environment.insert(u"XDG_CACHE_HOME"_qs, root.path() + u"/cache"_qs);
    environment.insert(u"XDG_RUNTIME_DIR"_qs, root.path() + u"/runtime"_qs);
    if (!environment.contains(u"DISPLAY"_qs) && !environment.contains(u"WAYLAND_DISPLAY"_qs))
        environment.insert(u"QT_QPA_PLATFORM"_qs, u"offscreen"_qs);
    const QString platform = environment.value(u"QT_QPA_PLATFORM"_qs, u"the desktop's"_qs);

    QList<double> tandro;
    QList<double> ls;
    QByteArray line;
    QByteArray listed;
    for (int i = 0; i < runs; ++i) {
        tandro.append(
            timeToFirstLine(QCoreApplication::applicationFilePath(), {u"--child"_qs}, environment, &line));
        listed = line;
        if (!line.startsWith("listed")) {
            std::fprintf(stderr, "bench_startup: the program did not report its listing\n");
            return 1;
        }
        // `ls` prints its first line only after reading the whole folder; the second
        // folder's listing is what ends the run, as with the two panels.
        ls.append(timeToFirstLine(u"/bin/sh"_qs,
                                  {u"-c"_qs, u"ls -l \"$0\" \"$1\" >/dev/null; echo done"_qs, home, big},
                                  environment, &line));
    }
    std::printf("start-up to both panels listed and painted (%s platform), %d runs\n", qPrintable(platform),
                runs);
    std::printf("  rows in panel A and panel B: %s\n", listed.mid(7).constData());
    std::printf("  tandro    median %7.1f ms  (min %.1f, max %.1f)\n", median(tandro),
                *std::min_element(tandro.begin(), tandro.end()),
                *std::max_element(tandro.begin(), tandro.end()));
    std::printf("  ls -l     median %7.1f ms  (min %.1f, max %.1f)\n", median(ls),
                *std::min_element(ls.begin(), ls.end()), *std::max_element(ls.begin(), ls.end()));
    std::printf("  ratio tandro / ls -l: %.1f\n", median(tandro) / median(ls));
    return 0;
}
