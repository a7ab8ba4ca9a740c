// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Local copy, move and Trash jobs, their progress display and the one error report.
//
// How a panel uses it (everything is called and called back on the GUI thread):
//
//   Error report after any command:
//       FileOperations::showErrors(errors, window());   // nothing when the list is empty
//

#include "core/Error.h"

#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace FileOperations {

/// "méně než 5 s", "asi 40 s", "asi 2 min", "asi 1 h 31 min" for a duration in seconds.
QString formatRemaining(double seconds);

/// One alert for a command's failures: the first in full, the number of the others after
/// it. Window-modal on `window` without waiting; modal when there is no window. Nothing
/// happens for an empty list.
void showErrors(const QList<Error>& errors, QObject* window);

} // namespace FileOperations
