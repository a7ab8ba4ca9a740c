// SPDX-License-Identifier: GPL-3.0-or-later
// Lists a folder of 100 000 entries into file items, as a panel does, against `ls -l` on
// the same folder. The folder is made once beside the program and reused.
#include "core/FileItem.h"
#include "core/FinderTag.h"

#include "BenchSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>

#include <dirent.h>
#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

#include <cstdio>
#include <vector>

namespace {

constexpr int entryCount = 100000;
constexpr int runs = 3;

// What the panel's listing does: read the folder once, one item per entry.
std::vector<FileItemPtr> listFolder(const QString& folder)
{
    std::vector<FileItemPtr> items;
    DIR* d = ::opendir(QFile::encodeName(folder).constData());
    // A folder that cannot be opened gives an empty list, the same as an empty folder.
    if (!d)
        return items;
    const QString prefix = folder + u'/';
    while (const dirent* e = ::readdir(d)) {
        // Skips only "." and "..": names such as ".a" or "..x" fail the test for the end of the
        // string and are kept.
        if (e->d_name[0] == '.' && (e->d_name[1] == 0 || (e->d_name[1] == '.' && e->d_name[2] == 0)))
            continue;
        items.push_back(
            std::make_shared<const FileItem>(prefix + QFile::decodeName(e->d_name)));
    }
    ::closedir(d);
    return items;
}

// The clock stops before the tags are counted, and the items are freed only on return, so neither
// counts towards the time.
double timeTandro(const QString& folder, qsizetype* count, qsizetype* tagged)
{
    QElapsedTimer t;
    t.start();
    const std::vector<FileItemPtr> items = listFolder(folder);
    const double seconds = t.nsecsElapsed() / 1e9;
    *count = qsizetype(items.size());
    *tagged = 0;
    for (const auto& item : items)
        *tagged += item->tags.isEmpty() ? 0 : 1;
    return seconds;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QString folder = argc > 1
                               ? QString::fromLocal8Bit(argv[1])
                               : QCoreApplication::applicationDirPath() + QStringLiteral("/fileitems-100k");
    bench::EntryFolder recipe;
    recipe.count = entryCount;
    recipe.name = [](int i) {
        // Entry 12 becomes "entry-000012.pdf": six digits padded with zeros, then the extension at
        // index 12 % 10 = 2.
        return QStringLiteral("entry-%1%2").arg(i, 6, 10, QLatin1Char('0')).arg(QLatin1String(bench::extensions[i % 10]));
    };
    // Sizes cycle through 0, 300 and so on up to 1800 bytes, so every seventh index asks for no
    // content.
    recipe.contentSize = [](int i) { return i % 7 * 300; };
    recipe.tags = {FinderTag{QStringLiteral("Práce"), 6}, FinderTag{QStringLiteral("Later"), 0}};
    // If the stamp beside the folder exists, the folder is taken as it is. A changed recipe
    // therefore has no effect until the stamp is deleted.
    if (!bench::makeEntryFolder(folder, recipe)) {
        std::fprintf(stderr, "cannot make %s\n", qPrintable(folder));
        return 1;
    }
    // Starts above any plausible time so that the first run replaces it. The minimum is kept,
    // which drops runs slowed by other load or a cold cache.
    double bestTandro = 1e9, bestLs = 1e9;
    qsizetype count = 0, tagged = 0;
    for (int i = 0; i < runs; ++i) {
        bestLs = std::min(bestLs, bench::timeLs(folder));
        bestTandro = std::min(bestTandro, timeTandro(folder, &count, &tagged));
    }
    const size_t before = bench::heapInUse();
    // A separate listing for the memory figure; the items of the timed runs are already freed.
    // This vector has to stay alive until the second heap reading.
    const std::vector<FileItemPtr> kept = listFolder(folder);
    const size_t after = bench::heapInUse();
    // The pointer vector belongs to the caller, not to the items.
    const double itemBytes = double(after - before) - double(kept.capacity() * sizeof(FileItemPtr));
    std::printf("%lld items (%lld tagged), memory held by the items: %.1f MB (%.0f bytes each)\n",
                qint64(count), qint64(tagged), itemBytes / 1e6, itemBytes / double(kept.size()));
    std::printf("fileitems-100k: tandro %.3f s, ls -l %.3f s, ratio %.2f\n", bestTandro, bestLs,
                bestTandro / bestLs);
    return 0;
}
