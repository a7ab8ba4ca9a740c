// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/Error.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

/// The freedesktop Trash: the home trash for items on the home's volume, the volume's own
/// ".Trash/<uid>" or ".Trash-<uid>" for items elsewhere, each with its ".trashinfo" record
/// so the desktop's Trash can put the item back.
namespace Trash {

/// Moves the item at `path` (a link itself, never its target) into the Trash. Nothing is
/// copied: an item whose volume has no usable trash folder stays where it is and the
/// failure is returned. `trashedPath`, when given, receives the item's new path.
std::optional<Error> moveToTrash(const QByteArray& path, QByteArray* trashedPath = nullptr);
/// The same for a path as text (names that are valid UTF-8).
std::optional<Error> moveToTrash(const QString& path, QString* trashedPath = nullptr);

/// Why `moveToTrash` refused an item, for the question that follows: the system's reason,
/// or that the volume has no Trash.
QString refusalReason(const Error& refusal);

/// The home trash folder ($XDG_DATA_HOME/Trash).
QString homeTrash();

/// The trash folders an item in `folder` may have gone to: the home trash for the home's
/// volume, else the volume's own (those that exist).
QList<QByteArray> trashFoldersFor(const QByteArray& folder);

} // namespace Trash
