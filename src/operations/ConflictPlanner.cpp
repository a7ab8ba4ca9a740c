// SPDX-License-Identifier: GPL-3.0-or-later
#include "operations/ConflictPlanner.h"

#include "operations/FileOperations.h"

ConflictChoice ConflictPlanner::choose(const QString& name, const Prompt::ConflictItems& items)
{
    if (remembered)
        return *remembered;
    return FileOperations::askConflict(name, remembered, window, items);
}
