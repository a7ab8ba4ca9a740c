// SPDX-License-Identifier: GPL-3.0-or-later
// Opening a folder of 100 000 entries in the real main window (offscreen platform): from the
// Return key on the folder's row until its rows are in the panel's model and painted, against
// `ls -l -U` of the same folder, and the longest stall of the GUI thread meanwhile, seen by a
// 10 ms timer. Then re-sorting the loaded items by size, grouping them by kind, and the heap
// the panel holds for them, and showing again a tab that holds them. The folder is made once
// beside the program and reused.
#include "BenchSupport.h"
#include "app/AppDelegate.h"
#include "app/MainWindowController.h"
#include "app/MessageBoxPrompt.h"
#include "core/FinderTag.h"
#include "core/Preferences.h"
#include "panel/FilePanelView.h"
#include "panel/PanelModel.h"
#include "panel/PanelTableView.h"
#include "panel/PanelTabs.h"
#include "platform/BackgroundPool.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QHeaderView>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QTimer>

#include <malloc.h>
#include <unistd.h>

#include <algorithm>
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

// Runs the event loop until `done`, looking every 20 ms, or gives up after a minute. (A
// tighter polling loop would itself keep the GUI thread busy.)
template <typename F> bool spinUntil(F&& done)
{
    QEventLoop loop;
    QTimer look;
    look.setInterval(20);
    QObject::connect(&look, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    QTimer::singleShot(60000, &loop, [&] { loop.exit(1); });
    look.start();
    return done() || loop.exec() == 0;
}

void press(QWidget* target, Qt::Key key)
{
    QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier);
    QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier);
    QApplication::sendEvent(target, &down);
    QApplication::sendEvent(target, &up);
}

/// Notes the moment the table's rows are painted and the longest gap between the ticks of a
/// 10 ms timer on the GUI thread.
struct Watch : QObject
{
    QElapsedTimer clock;
    qint64 lastTick = 0;
    qint64 longestGap = 0;
    qint64 paintedAt = -1;
    std::function<bool()> rowsArrived;
    QTimer ticker;
    QEventLoop* waiting = nullptr;

    Watch()
    {
        ticker.setInterval(10);
        ticker.setTimerType(Qt::PreciseTimer);
        connect(&ticker, &QTimer::timeout, this, [this] {
            const qint64 now = clock.nsecsElapsed();
            longestGap = std::max(longestGap, now - lastTick);
            lastTick = now;
        });
    }
    void start()
    {
        paintedAt = -1;
        longestGap = 0;
        clock.start();
        lastTick = 0;
        ticker.start();
    }
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && paintedAt < 0 && rowsArrived && rowsArrived()) {
            paintedAt = clock.nsecsElapsed();
            if (waiting)
                waiting->quit();
        }
        return false;
    }
};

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
    MessageBoxPrompt prompt;
    Prompt::install(&prompt);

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
    const QString parent = QFileInfo(folder).absolutePath();
    const QString name = QFileInfo(folder).fileName();

    // The application as it starts: panel A on the folder that holds the big one.
    Preferences::setPanelPath(QStringLiteral("panelA"), parent);
    Preferences::setPanelPath(QStringLiteral("panelB"), home.path());
    AppDelegate delegate;
    delegate.applicationDidFinishLaunching();
    MainWindowController* window = delegate.windowController();
    FilePanelView* panel = window->panelA;
    PanelTableView* table = panel->tableView();
    // Also waits for the items a panel let go of to be freed in the background, as they are
    // long before a user's next key.
    auto idle = [&] {
        return !window->panelA->isListing() && !window->panelB->isListing() &&
               BackgroundPool::instance()->activeThreadCount() == 0;
    };
    if (!spinUntil(idle))
        return 1;

    Watch watch;
    watch.rowsArrived = [&] { return panel->rows().size() == entryCount; };
    table->viewport()->installEventFilter(&watch);

    // The panel's fixed costs (fonts, icons) are paid on a small folder first, so the memory
    // figure below is what the 100 000 items cost.
    malloc_trim(0);
    const size_t heapBefore = bench::heapInUse();
    const long rssBefore = rssKB();

    // One open to warm caches (the page cache, icon theme), then the timed ones.
    double bestOpen = 1e9, bestLs = 1e9, worstStall = 0, worstLeaveStall = 0;
    for (int i = 0; i <= runs; ++i) {
        if (i > 0)
            bestLs = std::min(bestLs, bench::timeLs(folder));
        // Back in the parent with the big folder's row selected, as after Backspace: the
        // 100 000 items shown so far are let go.
        watch.start();
        panel->load(QUrl::fromLocalFile(parent), QSet<QString>{name});
        if (!spinUntil(idle) || panel->selectedItems().size() != 1) {
            std::fprintf(stderr, "cannot select %s\n", qPrintable(name));
            return 1;
        }
        watch.ticker.stop();
        if (i > 1)
            worstLeaveStall = std::max(worstLeaveStall, double(watch.longestGap) / 1e6);
        table->setFocus();
        QCoreApplication::processEvents();

        QEventLoop untilPainted;
        watch.waiting = &untilPainted;
        QTimer::singleShot(60000, &untilPainted, [&] { untilPainted.exit(1); });
        watch.start();
        press(table, Qt::Key_Return);
        if (watch.paintedAt < 0)
            untilPainted.exec();
        watch.waiting = nullptr;
        if (watch.paintedAt < 0) {
            std::fprintf(stderr, "the rows never arrived (%lld)\n", qint64(panel->rows().size()));
            return 1;
        }
        watch.ticker.stop();
        if (i > 0) {
            bestOpen = std::min(bestOpen, double(watch.paintedAt) / 1e9);
            worstStall = std::max(worstStall, double(watch.longestGap) / 1e6);
        }
    }
    malloc_trim(0);
    const size_t heapLoaded = bench::heapInUse();
    const long rssLoaded = rssKB();

    QHeaderView* header = table->horizontalHeader();
    double bestSize = 1e9, bestKind = 1e9, bestExpand = 1e9;
    for (int i = 0; i < runs; ++i) {
        header->setSortIndicator(PanelModel::columnOf(ColumnID::name), Qt::AscendingOrder);
        panel->setGrouping(Grouping::none);
        bestSize =
            std::min(bestSize, bench::timed([&] {
                         header->setSortIndicator(PanelModel::columnOf(ColumnID::size), Qt::AscendingOrder);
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
    panel->setGrouping(Grouping::none);

    // A second tab on a small folder; then back to the tab holding the 100 000 items, which
    // shows the rows it kept without listing the unchanged folder again.
    PanelTabs* side = window->tabsA;
    table->setFocus();
    FilePanelView* small = side->openTab();
    small->load(QUrl::fromLocalFile(home.path()));
    if (!spinUntil([&] { return idle() && !small->isListing() && small->rows().size() < 10; })) {
        std::fprintf(stderr, "the second tab did not list its folder\n");
        return 1;
    }
    int bigListings = 0;
    QObject::connect(panel, &FilePanelView::listed, [&] { ++bigListings; });
    double worstSwitch = 0;
    constexpr int switches = 5;
    for (int i = 0; i < switches; ++i) {
        window->perform(Command::selectTab, 1);
        QCoreApplication::processEvents();
        if (window->panelA != small) {
            std::fprintf(stderr, "the second tab was not shown\n");
            return 1;
        }
        QEventLoop untilPainted;
        watch.waiting = &untilPainted;
        QTimer::singleShot(60000, &untilPainted, [&] { untilPainted.exit(1); });
        watch.start();
        window->perform(Command::previousTab);
        if (watch.paintedAt < 0)
            untilPainted.exec();
        watch.waiting = nullptr;
        watch.ticker.stop();
        if (watch.paintedAt < 0 || window->panelA != panel || panel->isListing()) {
            std::fprintf(stderr, "the tab was not shown as it was\n");
            return 1;
        }
        worstSwitch = std::max(worstSwitch, double(watch.paintedAt) / 1e6);
    }
    QCoreApplication::processEvents();
    if (bigListings != 0 || panel->isListing()) {
        std::fprintf(stderr, "the unchanged folder was listed again\n");
        return 1;
    }

    std::printf(
        "100 000 entries: sort by size %.3f s, group by kind %.3f s, expand the largest group %.3f s\n",
        bestSize, bestKind, bestExpand);
    std::printf("panel memory for 100 000 items: heap %.1f MB, RSS growth %.1f MB\n",
                double(heapLoaded - heapBefore) / 1e6, double(rssLoaded - rssBefore) / 1024.0);
    std::printf("panel-open-100k: tandro %.3f s, ls -l %.3f s, ratio %.2f\n", bestOpen, bestLs,
                bestOpen / bestLs);
    std::printf("panel-stall: longest GUI-thread stall %.0f ms while opening 100k entries\n", worstStall);
    std::printf("panel-leave-stall: longest GUI-thread stall %.0f ms while leaving 100k entries\n",
                worstLeaveStall);
    std::printf("tab-switch: %.0f ms to show a tab holding 100 000 entries (slowest of %d, no listing)\n",
                worstSwitch, switches);
    Prompt::install(nullptr);
    return 0;
}
