// SPDX-License-Identifier: GPL-3.0-or-later
#include "panel/ListingRunner.h"

#include "platform/BackgroundPool.h"

#include <QFutureWatcher>
#include <QtConcurrent/QtConcurrentRun>

// Runs a listing on a pool thread, sorts and arranges its rows there, and delivers the outcome
// through a callback on the runner's own thread. Each start() takes a new ticket, and the finished
// handler drops a result whose ticket is no longer the latest. The counter and the running flag
// are touched only outside the pool job, so they need no lock.
ListingRunner::ListingRunner(QObject* parent) : QObject(parent) {}

void ListingRunner::start(Work work, const Location& shown, const RowArrangement& arrangement, Apply apply)
{
    const quint64 ticket = ++latest;
    running = true;
    read = std::make_shared<std::atomic<qint64>>(0);
    // The watcher belongs to the runner: once the panel is gone, nothing arrives.
    auto* watcher = new QFutureWatcher<Prepared>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, ticket, apply = std::move(apply)] {
        watcher->deleteLater();
        if (ticket != latest)
            return;
        running = false;
        apply(watcher->future().takeResult());
    });
    watcher->setFuture(QtConcurrent::run(
        BackgroundPool::instance(), [work = std::move(work), shown, arrangement, read = read] {
            QList<FileItemPtr> items;
            Prepared prepared{work([&](QList<FileItemPtr>&& batch) {
                                  *read += batch.size();
                                  items.append(std::move(batch));
                              }),
                              {},
                              {},
                              arrangement,
                              false};
            // A work that hands its items back whole (a listing made earlier) sent no batches.
            if (prepared.result.items.isEmpty())
                prepared.result.items = std::move(items);
            else
                prepared.result.items.append(std::move(items));
            // Ranking and sorting 100 000 names and building their rows is work the GUI thread
            // should not wait for.
            if (prepared.result.outcome == Listing::Outcome::listed) {
                const Location& location = prepared.result.location;
                prepared.newLocation = !(location == shown);
                if (prepared.newLocation)
                    prepared.arrangement.expanded.clear();
                prepared.sorted.assign(std::move(prepared.result.items));
                prepared.sorted.sort(arrangement.column, arrangement.ascending);
                prepared.rows =
                    prepared.sorted.buildRows(arrangement.grouping, !location->capabilities().groups,
                                              prepared.arrangement.expanded, QDateTime::currentDateTime());
            }
            return prepared;
        }));
}
