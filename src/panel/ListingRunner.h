// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "panel/PanelListing.h"

#include <QObject>

#include <functional>

/// Runs a panel's listings and hands each result to the GUI thread. A listing started while
/// another runs supersedes it: the older result is dropped when it arrives, so the panel only
/// ever shows what it was asked for last.
class ListingRunner : public QObject
{
    Q_OBJECT
public:
    using Apply = std::function<void(ListingResult result)>;

    explicit ListingRunner(QObject* parent = nullptr);

    /// Runs `work`; `apply` gets its result unless a newer listing started meanwhile.
    void start(ListingWork work, Apply apply);
    /// A listing has been started and its result has not been applied yet.
    bool isRunning() const { return running; }

private:
    bool running = false;
};
