// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/NetworkFailure.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <cerrno>
#include <functional>
#include <optional>

/// Outcomes of a mount, as POSIX error numbers where positive.
namespace SMBStatus {
inline constexpr int mounted = 0;
inline constexpr int noSuchShare = ENOENT;
inline constexpr int alreadyMounted = EEXIST;
inline constexpr int cancelled = -128;
/// The server refused the credentials (also a question asked again after our answer).
inline constexpr int refused = EACCES;
/// Network down or unreachable, timed out, connection refused, host down or unreachable.
bool isNotReachable(int status);
} // namespace SMBStatus

/// Mounting SMB shares through the desktop's mount service (GIO/GVfs); a mounted share is a
/// local folder under $XDG_RUNTIME_DIR/gvfs. Main thread only: GIO reports on the GLib main
/// context, which Qt's event loop serves.
namespace SMBMountService {

/// Called once with the status and the mounted folder (empty when the service named none).
using Completion = std::function<void(int status, QStringList mountPoints)>;

/// Mounts `url` (smb://[user@]host[:port]/share), answering the service's password question
/// once from `user` ("DOMAIN;name" for a domain account) and `password` (no user: a guest
/// login) and refusing when it asks again. Never shows a dialog of its own. `done` runs in
/// a later turn of the event loop, and not at all once `receiver` is gone.
void mount(const QUrl& url, const std::optional<QString>& user, const std::optional<QString>& password,
           QObject* receiver, Completion done);

/// The local folder of the mounted share on `host` (both compared ignoring case) and `port`
/// (none: 445); when none is mounted, the folder where the mount service would put it.
QString existingMountPoint(const QString& host, const QString& share, const std::optional<int>& port,
                           const std::optional<QString>& user);

/// "Connection refused (code 111)": the system's description of the status and its number.
QString describe(int status);
/// What a status means, in the words the program has for it.
std::optional<NetworkFailure> failureOf(int status);

/// Whether this thread's Qt event loop also runs GLib's main context (Qt's GLib dispatcher).
bool eventLoopServesGLib();

} // namespace SMBMountService
