// SPDX-License-Identifier: GPL-3.0-or-later
// tandro-bench: servers
// Downloads from the loopback sshd and vsftpd with password logins: a folder of 200 small
// files, a tree of 200 small files in 10 folders and one 200 MiB file through RemoteTransfer,
// against the tools' own best (one sftp batch, one curl run, rsync, lftp mirror) in the same
// run; plus the cost of one login per file, and the listing of a folder of 10 000 entries
// against the tools printing it. Every comparison alternates the two within each round (in
// turns which one goes first) and prints the medians and the median of the rounds' ratios,
// so a noisy machine moves both sides of a ratio alike.
#include "BenchSupport.h"
#include "remote/RemoteTransfer.h"
#include "support/RemoteServers.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>

using bench::median;
using bench::timed;
using testsupport::Server;
using testsupport::ServerFolder;

namespace {

// Must stay a multiple of treeFolders: the tree gets smallFiles / treeFolders files per folder,
// and downloadTree() expects the bytes of exactly smallFiles files.
constexpr int smallFiles = 200;
constexpr int treeFolders = 10;
// One login per file is slow, so only this many are timed and the result is scaled up to
// smallFiles.
constexpr int designedSample = 20;
// The round counts are odd, so median() lands on a true middle value. It also means that ours goes
// first once more often than the peer does: in rounds 0, 2 and 4 of five.
constexpr int rounds = 5;
constexpr int largeRounds = 3;
constexpr int bigFolder = 10000;
constexpr int listRounds = 9;

// Writes `input` to the tool's standard input and closes it, so that a tool reading its commands
// from there knows when they end. A failed peer ends the program, because the time of a broken run
// would make the ratio meaningless.
void runTool(const QString& program, const QStringList& args, const QByteArray& input,
             const QProcessEnvironment& env)
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(program, args);
    p.write(input);
    p.closeWriteChannel();
    if (!p.waitForFinished(-1) || p.exitCode() != 0) {
        std::fprintf(stderr, "%s failed: %s\n", qPrintable(program), p.readAllStandardError().constData());
        std::exit(1);
    }
}

// Arguments for an sftp that reads its batch from standard input ("-b -"). BatchMode=no comes
// before -b because -b asks ssh for batch mode, which rules out password logins, and ssh keeps the
// first value it is given for an option.
QStringList peerSftpArguments(const RemoteConfig& c)
{
    return {u"-o"_qs,
            u"BatchMode=no"_qs,
            u"-o"_qs,
            u"StrictHostKeyChecking=accept-new"_qs,
            u"-P"_qs,
            QString::number(c.port),
            u"-b"_qs,
            u"-"_qs,
            c.user + u"@"_qs + c.host};
}

// Removes the folder itself and makes it again under the same path, so `to` and the paths written
// into the peers' batches stay valid. Each run then starts empty and finds nothing the other side
// has fetched.
void freshFolder(QTemporaryDir& dir)
{
    QDir(dir.path()).removeRecursively();
    QDir().mkpath(dir.path());
}

// Ends the program on a failed transfer, whose time must not enter the medians. It prints the
// first error and counts the rest: three errors give the first message "and 2 more".
void expectNoErrors(const QList<Error>& errors)
{
    if (!errors.isEmpty()) {
        std::fprintf(stderr, "transfer failed: %s (and %lld more)\n", qPrintable(errors.first().message),
                     static_cast<long long>(errors.size() - 1));
        std::exit(1);
    }
}

/// Times ours and the peer's `count` times, alternating which goes first, each after its
/// `prepare`; prints the line with the medians and the median of the rounds' ratios.
void compare(const char* name, const char* peer, int count, const std::function<void()>& prepare,
             const std::function<void()>& ours, const std::function<void()>& theirs)
{
    QList<double> tandro, other, ratios;
    for (int r = 0; r < count; ++r) {
        double a = 0, b = 0;
        // prepare() runs before the stopwatch starts, so emptying the target costs neither side
        // anything.
        const auto runOurs = [&] {
            prepare();
            a = timed(ours);
        };
        const auto runTheirs = [&] {
            prepare();
            b = timed(theirs);
        };
        // Even rounds start with ours and odd ones with the peer, so whatever the first run warms
        // up for the second does not favour the same side each time.
        if (r % 2 == 0) {
            runOurs();
            runTheirs();
        } else {
            runTheirs();
            runOurs();
        }
        tandro.append(a);
        other.append(b);
        // Taken within the round, where both sides met the same conditions; a value below 1 means
        // ours was faster.
        ratios.append(a / b);
    }
    std::printf("%s: tandro %.3f s, %s %.3f s, ratio %.2f\n", name, median(tandro), peer, median(other),
                median(ratios));
    std::fflush(stdout);
}

} // namespace

int main(int argc, char* argv[])
{
    QTemporaryDir home;
    // HOME and the runtime folder are replaced before the application object and the tools start,
    // as child processes inherit the environment from here.
    qputenv("HOME", home.path().toUtf8());
    QDir().mkpath(home.path() + u"/runtime"_qs);
    QFile::setPermissions(home.path() + u"/runtime"_qs,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", (home.path() + u"/runtime"_qs).toUtf8());
    testsupport::isolateSshHome(home.path());
    QCoreApplication app(argc, argv);
    if (!testsupport::ServerEnvironment::instance().available()) {
        std::fprintf(stderr, "the test servers are not running (scripts/bench starts them)\n");
        return 1;
    }

    // The parse alone, 10 000 lines of every layout: at most 10 ms.
    {
        QString text;
        for (int i = 0; i < bigFolder; ++i) {
            // The four layouts take turns, 2 500 lines each, so the parser has to tell them apart
            // line by line. Two of them end in CRLF and two in a bare LF.
            switch (i % 4) {
            case 0:
                text += u"-rw-r--r--    1 jana     users       4096 Mar  3  2021 report %1.pdf\r\n"_qs.arg(i);
                break;
            case 1:
                text += u"drwxr-xr-x 2 jana 4096 Dec 16 12:57 folder %1\n"_qs.arg(i);
                break;
            case 2:
                text += u"-rw-r--r--    ? jana jana  5 May 31 23:59 pub/sftp %1.txt\n"_qs.arg(i);
                break;
            default:
                text += u"03-15-2023  12:41PM  10485760 windows %1.iso\r\n"_qs.arg(i);
                break;
            }
        }
        QList<double> parses;
        for (int r = 0; r < listRounds; ++r)
            parses.append(timed([&] {
                // A line dropped or split by the parser changes the count and ends the program, so
                // a fast but wrong parse never yields a figure.
                if (RemoteListingParser::parse(text).size() != bigFolder)
                    std::exit(1);
            }));
        // timed() gives seconds, hence the factor of 1000. The limit is only printed for
        // comparison; a slower parse does not fail the run.
        std::printf("remote-parse-10k: %.1f ms for 10 000 lines (at most 10 ms)\n", median(parses) * 1000);
    }

    const RemoteConfig sftp = testsupport::serverConfig(Server::sftpPassword);
    const RemoteConfig ftp = testsupport::serverConfig(Server::ftp);
    ServerFolder sftpFolder(sftp);
    ServerFolder ftpFolder(ftp);
    const QByteArray block(4096, 'x');
    // The same names and contents go to both servers, 200 files of 4 096 bytes, which is 819 200
    // bytes on each.
    for (int i = 0; i < smallFiles; ++i) {
        sftpFolder.write(u"small/f%1.bin"_qs.arg(i, 3, 10, QLatin1Char('0')), block);
        ftpFolder.write(u"small/f%1.bin"_qs.arg(i, 3, 10, QLatin1Char('0')), block);
    }
    sftpFolder.write(u"large.bin"_qs, QByteArray());
    // The empty file is stretched in place to 209 715 200 bytes, which read as zeros, instead of
    // sending that much data through write().
    QFile::resize(sftpFolder.local(u"large.bin"_qs), 200ll * 1024 * 1024);

    QTemporaryDir target;
    const QUrl to = QUrl::fromLocalFile(target.path());
    // Made once and used for each sftp peer, and for rsync too, whose ssh child inherits it.
    const QProcessEnvironment askpass = RemoteSession(sftp, false).sftpEnvironment();

    const auto fresh = [&] { freshFolder(target); };

    // SFTP, 200 small files.
    QByteArray batch;
    // All the get lines go into one batch, so the peer logs in once for the 200 files. The local
    // names are not padded: f007.bin arrives as f7.
    for (int i = 0; i < smallFiles; ++i)
        batch += "get " + sftpFolder.remote(u"small/f%1.bin"_qs.arg(i, 3, 10, QLatin1Char('0'))).toUtf8() +
                 ' ' + target.path().toUtf8() + "/f" + QByteArray::number(i) + '\n';
    compare(
        "remote-small-files", "sftp batch", rounds, fresh,
        [&] {
            const RemoteSession session(sftp); // a new connection each round: the login counts
            // A new tracker for each round, so its progress counts start from nothing.
            ProgressTracker tracker;
            expectNoErrors(RemoteTransfer::download(
                {{sftpFolder.remote(u"small"_qs), u"small"_qs, true, {}, false, {}}}, session, to, tracker));
        },
        [&] { runTool(RemoteSession::sftpPath(), peerSftpArguments(sftp), batch, askpass); });

    // FTP, 200 small files.
    QByteArray config = RemoteSession(ftp).curlCredentials();
    // curl pairs each url with the output line that follows it, so the two must be added together
    // and in this order. All pairs go to a single curl process, which can keep its connection from
    // one file to the next.
    for (int i = 0; i < smallFiles; ++i)
        config += "url = \"" +
                  RemoteSession(ftp)
                      .ftpURL(ftpFolder.remote(u"small/f%1.bin"_qs.arg(i, 3, 10, QLatin1Char('0'))), false)
                      .toUtf8() +
                  "\"\noutput = \"" + target.path().toUtf8() + "/f" + QByteArray::number(i) + "\"\n";
    // "-K -" makes curl read its configuration, credentials included, from standard input, which
    // runTool() fills. -s with -S keeps it quiet except for errors.
    const QStringList curlArgs{u"-K"_qs, u"-"_qs, u"-s"_qs, u"-S"_qs, u"--ftp-pasv"_qs};
    // Shared by the two FTP comparisons, but timed again in each, so each ratio rests on runs of
    // ours from its own rounds.
    const auto oursFtp = [&] {
        const RemoteSession session(ftp);
        ProgressTracker tracker;
        expectNoErrors(RemoteTransfer::download(
            {{ftpFolder.remote(u"small"_qs), u"small"_qs, true, {}, false, {}}}, session, to, tracker));
    };
    compare("remote-small-files-ftp", "curl", rounds, fresh, oursFtp, [&] {
        runTool(RemoteSession::curlPath(), curlArgs, config, QProcessEnvironment::systemEnvironment());
    });
    // curl 7.88 idles a second on some passive connections when transfers run one by one;
    // side by side (as Tandro runs them) it does not: the fairer peer.
    compare("remote-small-files-ftp-parallel", "curl -Z", rounds, fresh, oursFtp, [&] {
        // The same configuration as the plain curl run; only the options for up to four transfers
        // at a time are added.
        runTool(RemoteSession::curlPath(),
                curlArgs + QStringList{u"--no-progress-meter"_qs, u"-Z"_qs, u"--parallel-max"_qs, u"4"_qs},
                config, QProcessEnvironment::systemEnvironment());
    });

    // 200 small files in 10 folders, the walk and the login counted: against rsync over ssh
    // and lftp's mirror, which walk and fetch over one connection each.
    const QByteArray treeBlock(4096, 't');
    // 10 folders of 20 files, from tree/d0/f00.bin to tree/d9/f19.bin, so the total is again 200
    // files and 819 200 bytes.
    for (int d = 0; d < treeFolders; ++d)
        for (int i = 0; i < smallFiles / treeFolders; ++i) {
            const QString name = u"tree/d%1/f%2.bin"_qs.arg(d).arg(i, 2, 10, QLatin1Char('0'));
            sftpFolder.write(name, treeBlock);
            ftpFolder.write(name, treeBlock);
        }
    const auto downloadTree = [&](const RemoteConfig& c, const ServerFolder& folder) {
        const RemoteSession session(c);
        ProgressTracker tracker;
        expectNoErrors(RemoteTransfer::download({{folder.remote(u"tree"_qs), u"tree"_qs, true, {}, false, {}}},
                                                session, to, tracker));
        // An empty error list alone would not show that the walk missed a folder, so the bytes are
        // counted too: 200 × 4 096 = 819 200.
        if (tracker.snapshot().done != qint64(smallFiles) * treeBlock.size()) {
            std::fprintf(stderr, "the tree did not arrive whole\n");
            std::exit(1);
        }
    };
    // With "yes" ssh refuses a host whose key is not on record, while the sftp runs above use
    // accept-new, which records an unknown one. The key therefore has to be known by the time
    // rsync runs.
    const QString sshCommand = u"ssh -o BatchMode=no -o StrictHostKeyChecking=yes -p %1"_qs.arg(sftp.port);
    compare(
        "remote-tree-small", "rsync", rounds, fresh, [&] { downloadTree(sftp, sftpFolder); },
        [&] {
            // The source path has no trailing slash, so rsync creates the folder `tree` itself
            // inside the target, the same layout as our download.
            runTool(u"rsync"_qs,
                    {u"-r"_qs, u"-e"_qs, sshCommand,
                     sftp.user + u"@"_qs + sftp.host + u":"_qs + sftpFolder.remote(u"tree"_qs),
                     target.path() + u'/'},
                    QByteArray(), askpass);
        });
    QProcessEnvironment lftpEnvironment = QProcessEnvironment::systemEnvironment();
    // --env-password makes lftp take the password from this variable, so it is not among the
    // command's arguments.
    lftpEnvironment.insert(u"LFTP_PASSWORD"_qs, ftp.password);
    compare(
        "remote-tree-small-ftp", "lftp mirror", rounds, fresh, [&] { downloadTree(ftp, ftpFolder); },
        [&] {
            // cmd:fail-exit makes lftp stop with an error when the mirror fails. Without it lftp
            // would go on to the quit, and runTool() might not notice the failure. --norc keeps
            // start-up files from changing the settings.
            runTool(u"lftp"_qs,
                    {u"--norc"_qs, u"--env-password"_qs, u"-u"_qs, ftp.user, u"-p"_qs,
                     QString::number(ftp.port), u"-e"_qs,
                     u"set cmd:fail-exit yes; mirror \"%1\" \"%2\"; quit"_qs.arg(ftpFolder.remote(u"tree"_qs),
                                                                                 target.path() + u"/tree"_qs),
                     ftp.host},
                    QByteArray(), lftpEnvironment);
        });

    // One login per file, as each single download does on its own.
    freshFolder(target);
    // Both session objects are made before the stopwatch starts, so the timings cover the download
    // calls alone.
    const RemoteSession separateSftp(sftp, false);
    const RemoteSession separateFtp(ftp);
    const double designedSftp = timed([&] {
        for (int i = 0; i < designedSample; ++i)
            separateSftp.download(sftpFolder.remote(u"small/f%1.bin"_qs.arg(i, 3, 10, QLatin1Char('0'))),
                                  target.path() + u"/s%1"_qs.arg(i));
    });
    // Saved as f0 to f19 beside the s0 to s19 of the SFTP run, so neither overwrites the other's
    // files in the shared target.
    const double designedFtp = timed([&] {
        for (int i = 0; i < designedSample; ++i)
            separateFtp.download(ftpFolder.remote(u"small/f%1.bin"_qs.arg(i, 3, 10, QLatin1Char('0'))),
                                 target.path() + u"/f%1"_qs.arg(i));
    });
    // 200 / 20 = 10, so 20 files in 0.5 s are reported as 5 s for all 200. This assumes that the
    // cost grows evenly with the number of files.
    const double scale = double(smallFiles) / designedSample;
    std::printf("remote-small-files-one-login-each: sftp %.3f s, ftp %.3f s (%d files timed, scaled to %d)\n",
                designedSftp * scale, designedFtp * scale, designedSample, smallFiles);

    // SFTP, one 200 MiB file.
    const QByteArray get =
        "get " + sftpFolder.remote(u"large.bin"_qs).toUtf8() + ' ' + target.path().toUtf8() + "/l\n";
    // Here the transfer itself outweighs the login, and three rounds are enough to have a middle
    // one.
    compare(
        "remote-large-file", "sftp", largeRounds, fresh,
        [&] {
            const RemoteSession session(sftp);
            ProgressTracker tracker;
            expectNoErrors(RemoteTransfer::download(
                {{sftpFolder.remote(u"large.bin"_qs), u"large.bin"_qs, false, 200ll * 1024 * 1024, false, {}}},
                session, to, tracker));
        },
        [&] { runTool(RemoteSession::sftpPath(), peerSftpArguments(sftp), get, askpass); });

    // A folder of 10 000 entries listed with a new login, ours parsed into entries; the tools
    // only print it.
    for (int i = 0; i < bigFolder; ++i) {
        // The server folders are filled once, before any timing, as listing them changes nothing.
        const QString name = u"big/entry %1.txt"_qs.arg(i, 5, 10, QLatin1Char('0'));
        sftpFolder.write(name, QByteArray());
        ftpFolder.write(name, QByteArray());
    }
    // One listing comparison: `config` and `folder` are for our session, `run` is the tool's
    // command for the same folder. The lambdas stored in `run` refer to locals of main() and must
    // not outlive them.
    struct Peer
    {
        const char* name;
        const char* tool;
        RemoteConfig config;
        QString folder;
        std::function<void()> run;
    };
    const QString sftpBig = sftpFolder.remote(u"big"_qs);
    const QString ftpBig = ftpFolder.remote(u"big"_qs);
    // The path is quoted because sftp splits its batch lines into words.
    const QByteArray ls = "ls -la \"" + sftpBig.toUtf8() + "\"\n";
    // The credentials come first, then a single url whose listing curl throws away.
    const QByteArray ftpListing = RemoteSession(ftp).curlCredentials() + "url = \"" +
                                  RemoteSession(ftp).ftpURL(ftpBig, true).toUtf8() +
                                  "\"\noutput = \"/dev/null\"\n";
    const QList<Peer> peers{
        {"remote-list-10k", "sftp batch", sftp, sftpBig,
         [&] { runTool(RemoteSession::sftpPath(), peerSftpArguments(sftp), ls, askpass); }},
        {"remote-list-10k-ftp", "curl", ftp, ftpBig, [&] {
             runTool(RemoteSession::curlPath(), {u"-K"_qs, u"-"_qs, u"-s"_qs, u"-S"_qs, u"--ftp-pasv"_qs},
                     ftpListing, QProcessEnvironment::systemEnvironment());
         }}};
    for (const Peer& peer : peers) {
        // Nothing is written to the target here, so the preparation is empty.
        compare(
            peer.name, peer.tool, listRounds, [] {},
            [&] {
                const RemoteSession session(peer.config);
                const qsizetype listed = session.list(peer.folder).size();
                // Exactly the 10 000 files written above must come back, so a listing cut short,
                // or one with "." and ".." among the entries, ends the program.
                if (listed != bigFolder) {
                    std::fprintf(stderr, "%s: listed %lld entries\n", peer.name,
                                 static_cast<long long>(listed));
                    std::exit(1);
                }
            },
            peer.run);
    }
    return 0;
}
