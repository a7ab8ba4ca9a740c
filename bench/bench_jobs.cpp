// SPDX-License-Identifier: GPL-3.0-or-later
// tandro-bench: servers
// Jobs: how fast a large copy stops when cancelled, how long the GUI thread stalls while a
// copy runs and a panel moves through a large folder, and deleting a folder of 500 files on
// the loopback sshd and vsftpd against one sftp batch and one curl run with the same commands.
#include "BenchSupport.h"
#include "operations/FileOperations.h"
#include "operations/Job.h"
#include "panel/FilePanelView.h"
#include "panel/PanelTableView.h"
#include "remote/RemoteSession.h"
#include "support/RemoteServers.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <cstdio>

using bench::median;
using bench::timed;
using testsupport::Server;
using testsupport::ServerFolder;

namespace {

// Three rounds give median() a true middle: it sorts the figures and takes index 3 / 2 = 1.
constexpr int rounds = 3;
// fillFolder() and both peers' command lists count up to this, so they name the same files,
// f000.bin to f499.bin.
constexpr int deletedFiles = 500;

// Turns this thread's event loop until `done` holds, so timers and callbacks that it waits for can
// run. The condition is looked at before the clock: one that already holds returns at once, and
// one that never holds makes this a plain wait of a little over `ms`.
bool waitFor(const std::function<bool()>& done, int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        // processEvents returns early when nothing is pending, so this short sleep keeps the wait
        // from spinning on a core.
        QThread::msleep(1);
    }
    return true;
}

// sendEvent delivers directly rather than through the queue, so the widget has handled both events
// on return and they can live on the stack.
void press(QWidget* widget, Qt::Key key)
{
    QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier);
    QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &down);
    QCoreApplication::sendEvent(widget, &up);
}

// Ends the whole program with status 1, so the code after a failed check need not handle that
// case.
void fail(const char* what)
{
    std::fprintf(stderr, "%s\n", what);
    std::exit(1);
}

// A 2 GiB file is copied; once a few hundred MiB are written the job is cancelled.
void jobCancel(const QString& base)
{
    const QString source = base + u"/big.bin"_qs;
    QFile f(source);
    if (!f.open(QIODevice::WriteOnly))
        fail("cannot write the source");
    // 8 << 20 is 8 MiB, and 256 such blocks make the 2 GiB.
    QByteArray block(8 << 20, 'b');
    for (int i = 0; i < 256; ++i) {
        // The first byte runs through all 256 values, so no two blocks of the file are the same.
        block[0] = char(i);
        f.write(block);
    }
    // Closing writes out what QFile still buffers, so the copy finds the file at its full size.
    f.close();
    const QString destination = base + u"/to"_qs;
    QDir().mkpath(destination);
    // The completion callback holds this local by reference, so the function must not return while
    // the job can still call it.
    bool done = false;
    Job* job = FileOperations::transfer({QUrl::fromLocalFile(source)}, QUrl::fromLocalFile(destination),
                                        TransferOperation::copy, nullptr, nullptr,
                                        [&](const QList<Error>&) { done = true; });
    if (!job)
        fail("the copy did not start");
    const QString partial = destination + u"/big.bin"_qs;
    // 256 << 20 is 256 MiB, an eighth of the file, so most of the copy is still ahead when the
    // cancel comes. QFileInfo caches what it reads, hence a new one for each look.
    if (!waitFor([&] { return QFileInfo(partial).size() > (256 << 20); }, 60000))
        fail("the copy did not get going");
    QElapsedTimer clock;
    // The figure runs from just before cancel() to the completion callback being noticed, so it
    // includes the few milliseconds between two looks of waitFor().
    clock.start();
    job->cancel();
    if (!waitFor([&] { return done; }, 60000))
        fail("the cancelled copy did not end");
    const qint64 ms = clock.elapsed();
    // A partial file left behind is only mentioned in the printed line; it does not end the run.
    std::printf("job-cancel: cancelled a 2 GiB copy in %lld ms%s\n", static_cast<long long>(ms),
                QFileInfo::exists(partial) ? " (the partial file is still there!)" : "");
    std::fflush(stdout);
    // Gives the 2 GiB back before browseStall() fills the same base folder.
    QFile::remove(source);
}

// The longest gap between ticks of a 5 ms timer while a copy of 2 000 files runs into the
// folder one panel shows (which lists it again as it fills) and the other panel moves its
// cursor through a folder of 10 000 entries.
void browseStall(const QString& base)
{
    const QString files = base + u"/files"_qs;
    const QString many = base + u"/many"_qs;
    QDir().mkpath(files);
    QDir().mkpath(many);
    // 16 KiB each, so the 2 000 sources come to about 31 MiB: many small files rather than much
    // data.
    const QByteArray content(16 << 10, 'f');
    for (int i = 0; i < 2000; ++i) {
        QFile f(files + u"/f%1.bin"_qs.arg(i));
        if (!f.open(QIODevice::WriteOnly))
            fail("cannot write the files");
        f.write(content);
    }
    for (int i = 0; i < 10000; ++i) {
        // The number is padded to five digits, as in "entry 00042.txt", so order by name and order
        // by number agree.
        QFile f(many + u"/entry %1.txt"_qs.arg(i, 5, 10, QLatin1Char('0')));
        if (!f.open(QIODevice::WriteOnly))
            fail("cannot write the entries");
    }
    const QString destination = base + u"/copies"_qs;
    QDir().mkpath(destination);

    FilePanelView panel(u"panelB"_qs);
    panel.resize(600, 800);
    panel.show();
    panel.load(QUrl::fromLocalFile(many));
    FilePanelView shown(u"panelA"_qs);
    shown.resize(600, 800);
    shown.show();
    shown.load(QUrl::fromLocalFile(destination));
    // Both first listings must be over before the clock starts, or their cost would show up as a
    // stall of the copy.
    if (!waitFor([&] { return !panel.isListing() && !shown.isListing(); }, 60000))
        fail("the folders did not list");

    QList<QUrl> sources;
    for (int i = 0; i < 2000; ++i)
        sources.append(QUrl::fromLocalFile(files + u"/f%1.bin"_qs.arg(i)));
    bool done = false;
    QElapsedTimer clock;
    clock.start();
    qint64 last = 0;
    qint64 longest = 0;
    QTimer ticker;
    ticker.setInterval(5);
    // A blocked event loop delays the tick, which makes the gap the measure of the stall. Ticks at
    // 100 ms and then at 142 ms give 42. The timer's own interval is part of each gap, so an idle
    // thread reads about 5 rather than 0.
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        longest = std::max(longest, now - last);
        last = now;
    });
    ticker.start();
    // The panel lists the folder once more at the end, as after F5.
    Job* job = FileOperations::transfer(sources, QUrl::fromLocalFile(destination), TransferOperation::copy,
                                        nullptr, nullptr, [&](const QList<Error>&) {
                                            done = true;
                                            shown.reloadInPlace();
                                        });
    // As the panels do for a job into a folder one of them shows.
    shown.showJob(job, true);
    // Measuring starts afresh here: the time this thread spent in transfer() and showJob() is left
    // out of the longest gap.
    last = clock.elapsed();
    longest = 0;
    int presses = 0;
    // Until the panel showing the copies has listed them all: its listings while the copy
    // runs and its last one are on the GUI thread's path too.
    while (!done || shown.isListing() || shown.items().size() != 2000) {
        // 39 steps down and then a page down, over and over, so the cursor both creeps and jumps
        // through the list.
        press(panel.tableView(), presses % 40 == 39 ? Qt::Key_PageDown : Qt::Key_Down);
        ++presses;
        // The condition never holds, so this just runs the event loop for about 2 ms between keys.
        // The ticker, the listings and the repaints get their turn here.
        waitFor([] { return false; }, 2);
        if (clock.elapsed() > 120000)
            fail("the copy did not end, or the panel showing the copies did not list them all");
    }
    ticker.stop();
    std::printf("job-browse-stall: longest GUI-thread stall %lld ms while a copy of 2 000 files runs and the "
                "other panel moves through a 10 000-entry folder\n",
                static_cast<long long>(longest));
    std::printf("  (%d keys pressed meanwhile)\n", presses);
    std::fflush(stdout);
}

// Feeds `input` to the tool and closes the channel, so the tool sees the end of its input, then
// waits without a time limit. A failure is printed but does not stop the run; remoteDelete()
// checks afterwards whether the folder is really gone.
void runTool(const QString& program, const QStringList& args, const QByteArray& input,
             const QProcessEnvironment& env)
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(program, args);
    p.write(input);
    p.closeWriteChannel();
    if (!p.waitForFinished(-1) || p.exitCode() != 0)
        std::fprintf(stderr, "%s failed: %s\n", qPrintable(program), p.readAllStandardError().constData());
}

void fillFolder(const ServerFolder& folder)
{
    for (int i = 0; i < deletedFiles; ++i)
        folder.write(u"del/f%1.bin"_qs.arg(i, 3, 10, QLatin1Char('0')), "x");
}

void remoteDelete(Server server, const char* name, const char* peer)
{
    const RemoteConfig config = testsupport::serverConfig(server);
    ServerFolder folder(config);
    QList<double> ours, theirs, ratios;
    for (int r = 0; r < rounds; ++r) {
        // Alternating within each round keeps a noisy machine's drift out of the ratio.
        fillFolder(folder);
        // Only the connection and the deletion are inside the timing; filling the folder and
        // checking the result stay outside.
        const double t = timed([&] {
            const RemoteSession session(config); // a new connection each round: the login counts
            const QList<Error> errors = session.deleteItems(
                {{folder.remote(u"del"_qs), true}}, [](qint64) {}, [](qint64) {});
            if (!errors.isEmpty())
                fail(qPrintable(errors.first().message));
        });
        if (folder.exists(u"del"_qs))
            fail("the folder is still there");
        // Our deletion took the folder away, so it is filled again to give the peer the same 500
        // files.
        fillFolder(folder);
        double p = 0;
        if (server == Server::ftp) {
            const RemoteSession session(config);
            QStringList args = session.curlArguments();
            // With -I curl fetches no body from the URL at the end, so the run is the login and
            // the -Q commands, which curl sends in the order given.
            args << u"-s"_qs << u"-S"_qs << u"-I"_qs;
            for (int i = 0; i < deletedFiles; ++i)
                args << u"-Q"_qs
                     << u"DELE "_qs + folder.remote(u"del/f%1.bin"_qs.arg(i, 3, 10, QLatin1Char('0')));
            // RMD has to follow the DELE commands, because the folder must be empty by then.
            args << u"-Q"_qs << u"RMD "_qs + folder.remote(u"del"_qs) << session.ftpURL(QString(), true);
            const QByteArray credentials = session.curlCredentials();
            p = timed([&] {
                runTool(RemoteSession::curlPath(), args, credentials,
                        QProcessEnvironment::systemEnvironment());
            });
        } else {
            const RemoteSession plain(config, false);
            QByteArray batch;
            for (int i = 0; i < deletedFiles; ++i)
                batch +=
                    "rm " + folder.remote(u"del/f%1.bin"_qs.arg(i, 3, 10, QLatin1Char('0'))).toUtf8() + '\n';
            // Last for the same reason. A batch stops at the first command that fails, so a failed
            // rm would leave the folder for the check below to find.
            batch += "rmdir " + folder.remote(u"del"_qs).toUtf8() + '\n';
            // -b turns on ssh's batch mode, which rules out password logins. The first value given
            // for an ssh option wins, so BatchMode=no has to stand before it. "-b -" reads the
            // commands from standard input.
            const QStringList args{u"-o"_qs,
                                   u"BatchMode=no"_qs,
                                   u"-o"_qs,
                                   u"StrictHostKeyChecking=accept-new"_qs,
                                   u"-P"_qs,
                                   QString::number(config.port),
                                   u"-b"_qs,
                                   u"-"_qs,
                                   config.user + u"@"_qs + config.host};
            const QProcessEnvironment env = plain.sftpEnvironment();
            p = timed([&] { runTool(RemoteSession::sftpPath(), args, batch, env); });
        }
        if (folder.exists(u"del"_qs))
            fail("the peer left the folder");
        ours.append(t);
        theirs.append(p);
        // Below 1 means ours was faster. The median of these can differ from the ratio of the two
        // medians: rounds of 1/2, 3/3 and 4/2 seconds give ratios 0.5, 1 and 2, so 1 is printed,
        // while the medians 3 and 2 would give 1.5.
        ratios.append(t / p);
    }
    std::printf("%s: tandro %.3f s, %s %.3f s, ratio %.2f\n", name, median(ours), peer, median(theirs),
                median(ratios));
    std::fflush(stdout);
}

} // namespace

int main(int argc, char* argv[])
{
    QTemporaryDir home;
    // The environment is set before QApplication exists, since Qt and its libraries may read it
    // while starting.
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_DATA_HOME", (home.path() + u"/data"_qs).toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + u"/config"_qs).toUtf8());
    QDir().mkpath(home.path() + u"/runtime"_qs);
    // The XDG base directory specification asks for a runtime folder that only its owner can
    // enter, mode 0700.
    QFile::setPermissions(home.path() + u"/runtime"_qs,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", (home.path() + u"/runtime"_qs).toUtf8());
    // A platform chosen by the caller is kept, so the benchmark can also be watched on a real
    // display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    testsupport::isolateSshHome(home.path());
    QApplication app(argc, argv);
    JobQueue::shared().setRunAtOnceForTests(true);

    // homePath() follows the HOME set above, so the work folder lies inside the temporary home.
    // Being declared later, it is removed first.
    QTemporaryDir work(QDir::homePath() + u"/bench-jobs-XXXXXX"_qs);
    jobCancel(work.path());
    browseStall(work.path());
    // The two local benchmarks have already printed their figures by now; without the servers only
    // the remote ones are missing, though the exit status is 1.
    if (!testsupport::ServerEnvironment::instance().available()) {
        std::fprintf(stderr, "the test servers are not running (scripts/bench starts them)\n");
        return 1;
    }
    remoteDelete(Server::sftpPassword, "remote-delete-500", "sftp batch");
    remoteDelete(Server::ftp, "remote-delete-500-ftp", "curl");
    return 0;
}
