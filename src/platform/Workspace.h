// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QList>

/// The desktop's own services for files: opening with the default application, showing
/// items in the desktop's file manager, attaching files to a new e-mail. Paths are native.
namespace Workspace {

/// Opens a file with its default application (xdg-open); false when nothing could start it.
bool open(const QByteArray& nativePath);

/// Shows the items, selected, in the desktop's file manager (org.freedesktop.FileManager1
/// ShowItems); without that service the folder holding the first item is opened.
void reveal(const QList<QByteArray>& nativePaths);

/// Starts the desktop's mail composer with the files attached (xdg-email --attach);
/// false when it could not be started.
bool email(const QList<QByteArray>& nativePaths);

} // namespace Workspace
