// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "location/Location.h"
#include "panel/PanelItems.h"

#include <QObject>

#include <atomic>
#include <functional>
#include <memory>

/// Runs a panel's listings on a background thread and hands each result to the GUI thread,
/// already sorted. A listing started while another runs supersedes it: the older result is
/// dropped when it arrives, so the panel only ever shows what it asked for last. A listing
/// that never returns (a mount that stopped answering) holds its thread and nothing else.
class ListingRunner : public QObject
{
    Q_OBJECT
public:
    /// What arrives: the listing's result, its items sorted and its rows built as the panel
    /// showed them when the listing started (empty unless listed), and whether the listing
    /// is of another place than the one shown then (its groups all start collapsed).
    /// The work of one listing, run on a pool thread: everything it needs is captured when it
    /// is made, on the GUI thread, as it may wait on a mount that stopped answering. It hands
    /// the items it reads to the sink, in batches (Place::list).
    using Work = std::function<Listing(const BatchSink& batches)>;
    struct Prepared
    {
        Listing result;
        PanelItems sorted;
        QList<PanelRow> rows;
        RowArrangement arrangement;
        bool newLocation = false;
    };
    using Apply = std::function<void(Prepared prepared)>;

    explicit ListingRunner(QObject* parent = nullptr);

    /// Runs `work`, then sorts and arranges what it found as the panel showing `shown`
    /// arranges its rows; `apply` gets it on the GUI thread unless a newer listing started
    /// meanwhile.
    void start(Work work, const Location& shown, const RowArrangement& arrangement, Apply apply);
    /// A listing has been started and its result has not arrived yet.
    bool isRunning() const { return running; }
    /// How many items the latest listing has read so far.
    qint64 itemsRead() const { return read ? read->load() : 0; }

private:
    quint64 latest = 0;
    bool running = false;
    std::shared_ptr<std::atomic<qint64>> read;
};
