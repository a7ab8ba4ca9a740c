// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the benchmarks share: a large folder of entries made once and reused, the `ls -l`
// peer, a stopwatch and heap figures.
#include "core/FinderTag.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>

#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace bench {

inline const char* const extensions[] = {".txt",    ".jpg", ".pdf", ".md",  "",
                                         ".tar.gz", ".cpp", ".png", ".mp3", ".odt"};

/// How the entries of a benchmark folder look: every 50th a folder, every tenth tagged.
struct EntryFolder
{
    int count = 100000;
    std::function<QString(int)> name;
    std::function<int(int)> contentSize;
    QList<FinderTag> tags;
};

/// Makes the folder once; a stamp beside it marks it complete, so later runs reuse it.
inline bool makeEntryFolder(const QString& folder, const EntryFolder& recipe)
{
    const QString stamp = folder + QStringLiteral(".complete");
    if (QFile::exists(stamp))
        return true;
    std::printf("making %d entries in %s (once)...\n", recipe.count, qPrintable(folder));
    std::fflush(stdout);
    QDir(folder).removeRecursively();
    if (!QDir().mkpath(folder))
        return false;
    int tagFailures = 0;
    for (int i = 0; i < recipe.count; ++i) {
        const QString path = folder + u'/' + recipe.name(i);
        if (i % 50 == 49) {
            if (!QDir().mkdir(path))
                return false;
        } else {
            const int fd = ::open(QFile::encodeName(path).constData(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
            if (fd < 0)
                return false;
            const QByteArray content(recipe.contentSize(i), 'x');
            const bool written =
                content.isEmpty() || ::write(fd, content.constData(), size_t(content.size())) >= 0;
            ::close(fd);
            if (!written)
                return false;
        }
        if (i % 10 == 3 && FinderTag::write(recipe.tags, path))
            ++tagFailures;
    }
    if (tagFailures)
        std::printf("note: %d entries could not be tagged (no user attributes here)\n", tagFailures);
    QFile mark(stamp);
    return mark.open(QIODevice::WriteOnly);
}

template <typename F> double timed(F&& f)
{
    QElapsedTimer t;
    t.start();
    f();
    return double(t.nsecsElapsed()) / 1e9;
}

/// The middle of several rounds' figures.
inline double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

/// The peer: `ls -l` of the same folder, unsorted, output discarded.
inline double timeLs(const QString& folder)
{
    return timed([&] {
        QProcess ls;
        ls.setStandardOutputFile(QProcess::nullDevice());
        ls.start(QStringLiteral("ls"),
                 {QStringLiteral("-l"), QStringLiteral("-U"), QStringLiteral("--color=never"), folder});
        ls.waitForFinished(-1);
    });
}

/// Bytes handed out by malloc and not yet freed.
inline size_t heapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

} // namespace bench
