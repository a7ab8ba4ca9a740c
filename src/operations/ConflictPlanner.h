// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/Prompt.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <optional>

/// The one place a job's name conflicts are decided, for every destination: a local folder
/// or a server folder, in copies, moves, uploads and downloads. Asks on the GUI thread; an
/// answer given with "apply to all" is the answer for the rest of the job without asking.
class ConflictPlanner
{
public:
    explicit ConflictPlanner(QObject* window) : window(window) {}

    /// What to do about the item arriving as `name` where one exists. Cancel ends the
    /// planning of the whole job; Skip leaves this item out.
    ConflictChoice choose(const QString& name, const Prompt::ConflictItems& items = {});

private:
    QPointer<QObject> window;
    std::optional<ConflictChoice> remembered;
};
