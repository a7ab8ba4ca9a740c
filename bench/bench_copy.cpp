// SPDX-License-Identifier: GPL-3.0-or-later
// Copy and move speed against `cp -a` on the same data in the same run, both warm:
// one 2 GiB file, a tree of 20 000 small files in 200 folders (some with tags), and a move
// of that tree within its volume, which must be a rename.
//
//   scripts/bench copy [folder]     (default: a temporary folder under /var/tmp)

#include "BenchSupport.h"
#include "operations/FileOperations.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdlib>
#include <cstdio>
#include <linux/magic.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

using bench::median;

// The cast comes before the shift because 2 << 30 does not fit a 32-bit int; the result is
// 2147483648 bytes.
constexpr qint64 largeSize = qint64(2) << 30;
constexpr int folders = 200;
constexpr int filesPerFolder = 100;
// An odd number lets median() return a real middle value: with 5 rounds it takes index 2 of the
// sorted list, with two on either side.
constexpr int rounds = 5;

// Writes the file in 8 MiB blocks, 256 of them for 2 GiB. The fixed seed gives the same bytes in
// every run, so figures from different runs rest on the same data.
bool makeLarge(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    QByteArray block(8 << 20, Qt::Uninitialized);
    QRandomGenerator random(42);
    // fillRange counts in 32-bit words, not bytes, hence the division by 4: 8388608 bytes are
    // 2097152 words.
    random.fillRange(reinterpret_cast<quint32*>(block.data()), block.size() / 4);
    for (qint64 written = 0; written < largeSize; written += block.size()) {
        // A block is 2^23 bytes, so the shift gives the block's index: at offset 16777216 it is 2.
        // The indexes 0 to 255 just fit one byte; a larger file or smaller blocks would make the
        // values repeat.
        block[0] = char(written >> 23); // no two blocks alike
        if (f.write(block) != block.size())
            return false;
    }
    return true;
}

bool makeTree(const QString& root)
{
    QRandomGenerator random(7);
    QByteArray content(8192, Qt::Uninitialized);
    random.fillRange(reinterpret_cast<quint32*>(content.data()), content.size() / 4);
    for (int d = 0; d < folders; ++d) {
        const QString folder = root + QStringLiteral("/folder %1").arg(d);
        if (!QDir().mkpath(folder))
            return false;
        for (int i = 0; i < filesPerFolder; ++i) {
            const QString path = folder + QStringLiteral("/file %1.txt").arg(i);
            QFile f(path);
            if (!f.open(QIODevice::WriteOnly))
                return false;
            // Lengths run from 100 to 8099 bytes, which stays within the 8192 bytes of content.
            // Raising either number means enlarging that buffer too.
            f.write(content.constData(), 100 + random.bounded(8000));
            f.close();
            // Tags 10 files in each folder, 2000 in all. The 4 is the length of "Work" without its
            // terminating zero. The result is not looked at, so a volume without user attributes
            // yields an untagged tree.
            if (i % 10 == 0)
                ::setxattr(QFile::encodeName(path).constData(), "user.xdg.tags", "Work", 4, 0);
        }
    }
    return true;
}

// Nothing left from the last run may be written back while the next one is timed.
void settle() { ::sync(); }

// Takes the full path of the copy, whereas timeTransfer takes the folder it goes into. The figure
// includes starting the cp process; a failed run prints a message but still returns its time.
double timeCp(const QString& src, const QString& dst)
{
    settle();
    QElapsedTimer t;
    t.start();
    const int rc = QProcess::execute(QStringLiteral("cp"), {QStringLiteral("-a"), src, dst});
    const double s = t.nsecsElapsed() / 1e9;
    if (rc != 0)
        std::fprintf(stderr, "cp -a failed\n");
    return s;
}

// Turns the callback-driven transfer into a blocking call: the local event loop runs until the
// completion callback quits it. Errors are printed only after the clock is read, and the time is
// returned all the same.
double timeTransfer(const QString& src, const QString& dstFolder, TransferOperation operation, bool sync = true)
{
    if (sync)
        settle();
    QEventLoop loop;
    QList<Error> errors;
    bool done = false;
    QElapsedTimer t;
    t.start();
    FileOperations::transfer({QUrl::fromLocalFile(src)}, QUrl::fromLocalFile(dstFolder), operation, nullptr,
                             [](std::optional<double>, const QString&) {},
                             [&](const QList<Error>& e) {
                                 errors = e;
                                 done = true;
                                 loop.quit();
                             });
    // If the callback has already run inside transfer(), its quit() had no running loop to stop,
    // and exec() would then wait forever. The flag covers that case.
    if (!done)
        loop.exec();
    const double s = t.nsecsElapsed() / 1e9;
    for (const Error& e : errors)
        std::fprintf(stderr, "error: %s\n", qPrintable(e.message));
    return s;
}

void removeAll(const QString& path)
{
    QFileInfo info(path);
    // isDir() follows links, so the second test is what makes a link to a folder go to
    // QFile::remove, which deletes the link and not the folder behind it.
    if (info.isDir() && !info.isSymLink())
        QDir(path).removeRecursively();
    else
        QFile::remove(path);
}

struct Comparison
{
    double ours;  ///< median seconds
    double cp;    ///< median seconds
    double ratio; ///< median of the rounds' ratios: each round's pair ran under the same load
};

// Copies `src` both ways, alternating which goes first.
Comparison compare(const QString& name, const QString& src, const QString& work)
{
    QList<double> ours;
    QList<double> cp;
    QList<double> ratios;
    const QString outOurs = work + QStringLiteral("/ours");
    const QString outCp = work + QStringLiteral("/cp");
    QDir().mkpath(outOurs);
    QDir().mkpath(outCp);
    const QString leaf = QFileInfo(src).fileName();
    // Warm-up: both read the source once before anything is timed.
    timeCp(src, outCp + u'/' + leaf);
    // The copy has to go before the rounds start: given a destination folder that exists, cp -a
    // would put the tree inside it, as cp/tree/tree, instead of creating it.
    removeAll(outCp + u'/' + leaf);
    for (int round = 0; round < rounds; ++round) {
        const auto runOurs = [&] {
            ours.append(timeTransfer(src, outOurs, TransferOperation::copy));
            removeAll(outOurs + u'/' + leaf);
        };
        const auto runCp = [&] {
            cp.append(timeCp(src, outCp + u'/' + leaf));
            removeAll(outCp + u'/' + leaf);
        };
        // Rounds 0, 2 and 4 start with cp, rounds 1 and 3 with the transfer. Each lambda removes
        // its copy after its timing ends, so the next run finds the destination free.
        if (round % 2) {
            runOurs();
            runCp();
        } else {
            runCp();
            runOurs();
        }
        ratios.append(ours.last() / cp.last());
        std::printf("%s round %d: tandro %.3f s, cp -a %.3f s\n", qPrintable(name), round + 1, ours.last(),
                    cp.last());
        std::fflush(stdout);
    }
    // The third figure need not be the first divided by the second. Times of 2, 3, 10 against 4,
    // 3, 5 have medians 3 and 4, a quotient of 0.75, but their ratios 0.5, 1 and 2 have the median
    // 1.
    return {median(ours), median(cp), median(ratios)};
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QString base = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("/var/tmp");
    // The X's are replaced to make a unique name, and the destructor removes the folder with all
    // its contents, on the early returns as well.
    QTemporaryDir dir(base + QStringLiteral("/tandro-bench-XXXXXX"));
    if (!dir.isValid()) {
        std::fprintf(stderr, "cannot create a folder under %s\n", qPrintable(base));
        return 1;
    }
    struct statvfs vfs;
    // Comes to 7 GiB, shown as 7168 MiB in the message. The check counts f_bavail, the blocks open
    // to unprivileged users, in units of f_frsize.
    const qint64 needed = 3 * largeSize + (qint64(1) << 30);
    if (::statvfs(QFile::encodeName(dir.path()).constData(), &vfs) != 0
        || qint64(vfs.f_bavail) * qint64(vfs.f_frsize) < needed) {
        std::fprintf(stderr, "not enough free space under %s (need %lld MiB)\n", qPrintable(base),
                     needed >> 20);
        return 1;
    }
    struct statfs fs;
    if (::statfs(QFile::encodeName(dir.path()).constData(), &fs) == 0 && fs.f_type == TMPFS_MAGIC)
        std::printf("warning: %s is a tmpfs (memory), not a disk\n", qPrintable(base));

    const QString data = dir.filePath(QStringLiteral("data"));
    const QString work = dir.filePath(QStringLiteral("work"));
    QDir().mkpath(data);
    QDir().mkpath(work);
    double load[1] = {0};
    ::getloadavg(load, 1);
    std::printf("preparing data in %s (load average %.1f)\n", qPrintable(dir.path()), load[0]);
    std::fflush(stdout);
    if (!makeLarge(data + QStringLiteral("/large.bin")) || !makeTree(data + QStringLiteral("/tree"))) {
        std::fprintf(stderr, "could not write the test data\n");
        return 1;
    }

    const Comparison large = compare(QStringLiteral("copy-large"), data + QStringLiteral("/large.bin"), work);
    removeAll(work);
    QDir().mkpath(work);
    const Comparison tree = compare(QStringLiteral("copy-tree"), data + QStringLiteral("/tree"), work);

    // Move within the volume, there and back; only the way there is timed.
    QList<double> moves;
    const QString moveTarget = work + QStringLiteral("/moved");
    QDir().mkpath(moveTarget);
    for (int i = 0; i < 5; ++i) {
        moves.append(timeTransfer(data + QStringLiteral("/tree"), moveTarget, TransferOperation::move, false));
        // Puts the tree back so that the next pass has a source to move. It also serves as the
        // check that the move really delivered the tree, since the rename fails if nothing is
        // there.
        if (!QDir().rename(moveTarget + QStringLiteral("/tree"), data + QStringLiteral("/tree"))) {
            std::fprintf(stderr, "the moved tree is not where it should be\n");
            return 1;
        }
    }

    std::printf("copy-large: tandro %.3f s, cp -a %.3f s (medians of %d rounds)\n", large.ours, large.cp, rounds);
    std::printf("copy-tree: tandro %.3f s, cp -a %.3f s (medians of %d rounds)\n", tree.ours, tree.cp, rounds);
    std::printf("copy-large: ratio %.2f\n", large.ratio);
    std::printf("copy-tree: ratio %.2f\n", tree.ratio);
    std::printf("move-same-volume: %.2f ms\n", median(moves) * 1000.0);
    return 0;
}
