// SPDX-License-Identifier: GPL-3.0-or-later
#include "panel/PreviewLink.h"

namespace {
// Holds the one process-wide link as a plain pointer, replaced by each install.
PreviewLink* current = nullptr;
}

PreviewLink* PreviewLink::installed()
{
    return current;
}

void PreviewLink::install(PreviewLink* link)
{
    current = link;
}
