// SPDX-License-Identifier: GPL-3.0-or-later
#include "panel/ListingRunner.h"

#include "platform/BackgroundPool.h"

#include <QFutureWatcher>
#include <QtConcurrent/QtConcurrentRun>

namespace {

struct Prepared
{
    ListingResult result;
    PanelItems sorted;
};

} // namespace

ListingRunner::ListingRunner(QObject* parent) : QObject(parent) {}

void ListingRunner::start(ListingWork work, Order order, Apply apply)
{
    const quint64 ticket = ++latest;
    running = true;
    // The watcher belongs to the runner: once the panel is gone, nothing arrives.
    auto* watcher = new QFutureWatcher<Prepared>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, ticket, apply = std::move(apply)] {
        watcher->deleteLater();
        if (ticket != latest)
            return;
        running = false;
        Prepared prepared = watcher->future().takeResult();
        apply(std::move(prepared.result), std::move(prepared.sorted));
    });
    watcher->setFuture(QtConcurrent::run(BackgroundPool::instance(), [work = std::move(work), order] {
        Prepared prepared{work(), {}};
        // Ranking 100 000 names and sorting them is work the GUI thread should not wait for.
        if (prepared.result.outcome == ListingResult::Outcome::listed) {
            prepared.sorted.assign(std::move(prepared.result.items));
            prepared.sorted.sort(order.column, order.ascending);
        }
        return prepared;
    }));
}
