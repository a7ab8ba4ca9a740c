// SPDX-License-Identifier: GPL-3.0-or-later
#include "panel/ListingRunner.h"

ListingRunner::ListingRunner(QObject* parent) : QObject(parent) {}

void ListingRunner::start(ListingWork work, Apply apply)
{
    running = true;
    ListingResult result = work();
    running = false;
    apply(std::move(result));
}
