// SPDX-License-Identifier: GPL-3.0-or-later
// A panel loading a folder of 100 000 entries (listing, items, sort by name, rows, model reset)
// against `ls -l -U` of the same folder; then re-sorting the loaded items by size and grouping
// them by kind, and the heap the panel holds for them. The folder is made once beside the
// program and reused.
#include "core/FinderTag.h"
#include "BenchSupport.h"
#include "panel/FilePanelView.h"
#include "panel/PanelColumns.h"
#include "panel/PanelModel.h"
#include "panel/PanelTableView.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHeaderView>
#include <QProcess>
#include <QTemporaryDir>

#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

#include <cstdio>

namespace {

constexpr int entryCount = 100000;
constexpr int runs = 3;

long rssKB()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toLong() * (sysconf(_SC_PAGESIZE) / 1024) : 0;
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

    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1])
                                    : QCoreApplication::applicationDirPath() + QStringLiteral("/panel-100k");
    bench::EntryFolder recipe;
    recipe.count = entryCount;
    // Mixed case and numbers, so the collation has real work to do.
    recipe.name = [](int i) {
        return QStringLiteral("%1 Entry %2%3")
            .arg(i % 3 == 0 ? QStringLiteral("photo") : QStringLiteral("Report"))
            .arg((i * 7919) % entryCount)
            .arg(QLatin1String(bench::extensions[i % 10]));
    };
    recipe.contentSize = [](int i) { return i % 13 * 97; };
    recipe.tags = {FinderTag{QStringLiteral("Práce"), 6}};
    if (!bench::makeEntryFolder(folder, recipe)) {
        std::fprintf(stderr, "cannot make %s\n", qPrintable(folder));
        return 1;
    }
    const QString empty = home.filePath(QStringLiteral("empty"));
    QDir().mkpath(empty);

    // The panel's fixed costs (widgets, fonts, icon theme) are paid on an empty folder first, so
    // the figure below is what the 100 000 items cost.
    auto* panel = new FilePanelView(QStringLiteral("panelA"));
    panel->resize(900, 700);
    panel->show();
    panel->load(QUrl::fromLocalFile(empty));
    QCoreApplication::processEvents();
    malloc_trim(0);
    const size_t heapBefore = bench::heapInUse();
    const long rssBefore = rssKB();

    double bestPanel = 1e9, bestLs = 1e9;
    for (int i = 0; i < runs; ++i) {
        bestLs = std::min(bestLs, bench::timeLs(folder));
        panel->load(QUrl::fromLocalFile(empty));
        bestPanel = std::min(bestPanel, bench::timed([&] { panel->load(QUrl::fromLocalFile(folder)); }));
        QCoreApplication::processEvents(); // paints the visible rows
    }
    if (panel->rows().size() != entryCount) {
        std::fprintf(stderr, "expected %d rows, got %lld\n", entryCount, qint64(panel->rows().size()));
        return 1;
    }
    malloc_trim(0);
    const size_t heapLoaded = bench::heapInUse();
    const long rssLoaded = rssKB();

    QHeaderView* header = panel->tableView()->horizontalHeader();
    double bestSize = 1e9, bestKind = 1e9, bestExpand = 1e9;
    for (int i = 0; i < runs; ++i) {
        header->setSortIndicator(PanelModel::columnOf(ColumnID::name), Qt::AscendingOrder);
        panel->setGrouping(Grouping::none);
        bestSize = std::min(bestSize, bench::timed([&] {
                                header->setSortIndicator(PanelModel::columnOf(ColumnID::size),
                                                         Qt::AscendingOrder);
                            }));
        bestKind = std::min(bestKind, bench::timed([&] { panel->setGrouping(Grouping::kind); }));
        // The biggest group, expanded: rows rebuilt without sorting.
        int biggest = 0;
        for (int r = 0; r < panel->rows().size(); ++r)
            if (panel->rows()[r].count > panel->rows()[biggest].count)
                biggest = r;
        bestExpand = std::min(bestExpand, bench::timed([&] { panel->toggleGroup(biggest); }));
        QCoreApplication::processEvents();
    }

    std::printf(
        "100 000 entries: sort by size %.3f s, group by kind %.3f s, expand the largest group %.3f s\n",
        bestSize, bestKind, bestExpand);
    std::printf("panel memory for 100 000 items: heap %.1f MB, RSS growth %.1f MB\n",
                double(heapLoaded - heapBefore) / 1e6, double(rssLoaded - rssBefore) / 1024.0);
    std::printf("panel-load-100k: tandro %.3f s, ls -l %.3f s, ratio %.2f\n", bestPanel, bestLs,
                bestPanel / bestLs);
    delete panel;
    return 0;
}
