// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "panel/PanelItems.h"
#include "panel/PanelListing.h"

#include <QObject>

#include <functional>

/// Runs a panel's listings on a background thread and hands each result to the GUI thread,
/// already sorted. A listing started while another runs supersedes it: the older result is
/// dropped when it arrives, so the panel only ever shows what it asked for last. A listing
/// that never returns (a mount that stopped answering) holds its thread and nothing else.
class ListingRunner : public QObject
{
    Q_OBJECT
public:
    /// The order the items arrive in; the panel sorts again if its order changed meanwhile.
    struct Order
    {
        ColumnID column = ColumnID::name;
        bool ascending = true;
    };
    /// What arrives: the listing's result and its items, sorted (empty unless listed).
    using Apply = std::function<void(ListingResult result, PanelItems sorted)>;

    explicit ListingRunner(QObject* parent = nullptr);

    /// Runs `work` and sorts what it found; `apply` gets both on the GUI thread unless a newer
    /// listing started meanwhile.
    void start(ListingWork work, Order order, Apply apply);
    /// A listing has been started and its result has not arrived yet.
    bool isRunning() const { return running; }

private:
    quint64 latest = 0;
    bool running = false;
};
