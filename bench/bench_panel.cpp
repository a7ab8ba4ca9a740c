// SPDX-License-Identifier: GPL-3.0-or-later
// A panel loading a folder of 100 000 entries (listing, items, sort by name, rows, model reset)
// against `ls -l -U` of the same folder; then re-sorting the loaded items by size and grouping
// them by kind, and the heap the panel holds for them. The folder is made once beside the
// program and reused.
#include "core/FinderTag.h"
#include "panel/FilePanelView.h"
#include "panel/PanelTableModel.h"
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

const char* const extensions[] = {".txt",    ".jpg", ".pdf", ".md",  "",
                                  ".tar.gz", ".cpp", ".png", ".mp3", ".odt"};

bool makeFolder(const QString& folder)
{
    const QString stamp = folder + QStringLiteral(".complete");
    if (QFile::exists(stamp))
        return true;
    std::printf("making %d entries in %s (once)...\n", entryCount, qPrintable(folder));
    std::fflush(stdout);
    QDir(folder).removeRecursively();
    if (!QDir().mkpath(folder))
        return false;
    const QList<FinderTag> tags{FinderTag{QStringLiteral("Práce"), 6}};
    for (int i = 0; i < entryCount; ++i) {
        // Mixed case and numbers, so the collation has real work to do.
        const QString name = QStringLiteral("%1 Entry %2%3")
                                 .arg(i % 3 == 0 ? QStringLiteral("photo") : QStringLiteral("Report"))
                                 .arg((i * 7919) % entryCount)
                                 .arg(QLatin1String(extensions[i % 10]));
        const QString path = folder + u'/' + name;
        if (i % 50 == 49) {
            if (!QDir().mkdir(path))
                return false;
        } else {
            const int fd = ::open(QFile::encodeName(path).constData(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
            if (fd < 0)
                return false;
            const QByteArray content(i % 13 * 97, 'x');
            if (!content.isEmpty() && ::write(fd, content.constData(), size_t(content.size())) < 0)
                return false;
            ::close(fd);
        }
        if (i % 10 == 3)
            FinderTag::write(tags, path);
    }
    QFile mark(stamp);
    return mark.open(QIODevice::WriteOnly);
}

double timeLs(const QString& folder)
{
    QProcess ls;
    ls.setStandardOutputFile(QProcess::nullDevice());
    QElapsedTimer t;
    t.start();
    ls.start(QStringLiteral("ls"),
             {QStringLiteral("-l"), QStringLiteral("-U"), QStringLiteral("--color=never"), folder});
    ls.waitForFinished(-1);
    return double(t.nsecsElapsed()) / 1e9;
}

template <typename F> double timed(F&& f)
{
    QElapsedTimer t;
    t.start();
    f();
    return double(t.nsecsElapsed()) / 1e9;
}

size_t heapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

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
    if (!makeFolder(folder)) {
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
    const size_t heapBefore = heapInUse();
    const long rssBefore = rssKB();

    double bestPanel = 1e9, bestLs = 1e9;
    for (int i = 0; i < runs; ++i) {
        bestLs = std::min(bestLs, timeLs(folder));
        panel->load(QUrl::fromLocalFile(empty));
        bestPanel = std::min(bestPanel, timed([&] { panel->load(QUrl::fromLocalFile(folder)); }));
        QCoreApplication::processEvents(); // paints the visible rows
    }
    if (panel->rows().size() != entryCount) {
        std::fprintf(stderr, "expected %d rows, got %lld\n", entryCount, qint64(panel->rows().size()));
        return 1;
    }
    malloc_trim(0);
    const size_t heapLoaded = heapInUse();
    const long rssLoaded = rssKB();

    QHeaderView* header = panel->tableView()->horizontalHeader();
    double bestSize = 1e9, bestKind = 1e9, bestExpand = 1e9;
    for (int i = 0; i < runs; ++i) {
        header->setSortIndicator(PanelTableModel::columnOf(ColumnID::name), Qt::AscendingOrder);
        panel->setGrouping(Grouping::none);
        bestSize = std::min(bestSize, timed([&] {
                                header->setSortIndicator(PanelTableModel::columnOf(ColumnID::size),
                                                         Qt::AscendingOrder);
                            }));
        bestKind = std::min(bestKind, timed([&] { panel->setGrouping(Grouping::kind); }));
        // The biggest group, expanded: rows rebuilt without sorting.
        int biggest = 0;
        for (int r = 0; r < panel->rows().size(); ++r)
            if (panel->rows()[r].count > panel->rows()[biggest].count)
                biggest = r;
        bestExpand = std::min(bestExpand, timed([&] { panel->toggleGroup(biggest); }));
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
