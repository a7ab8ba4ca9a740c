// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>

/// The desktop's own services for files: opening with the default application, showing
/// items in the desktop's file manager, attaching files to a new e-mail. Paths are native.
namespace Workspace {

/// Opens a file with its default application (xdg-open); false when nothing could start it.
bool open(const QByteArray& nativePath);

/// Shows the items, selected, in the desktop's file manager (org.freedesktop.FileManager1
/// ShowItems); without that service the folder holding the first item is opened.
/// `failed` runs (later, on this thread) when neither is possible.
void reveal(const QList<QByteArray>& nativePaths, std::function<void()> failed = {});

/// Starts the desktop's mail composer with the files attached (xdg-email --attach);
/// false when the desktop has no mail program or it could not be started.
bool email(const QList<QByteArray>& nativePaths);

/// Whether the desktop names a default application for a MIME type or a URL scheme's
/// handler type ("inode/directory", "x-scheme-handler/mailto"), as xdg-mime answers.
bool hasDefaultApplication(const QString& type);

/// A stand-in takes the place of the desktop's opener for file URLs (the tests' recorder):
/// folders count as having an application while it is installed.
void setFileOpenerStandIn(bool installed);

} // namespace Workspace
