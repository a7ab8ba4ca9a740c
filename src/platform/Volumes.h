// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

class QObject;

/// A mounted volume the computer view shows.
struct Volume
{
    QString mountPoint;
    QString name;           ///< the file-system label, else the mount point's last component; never empty
    bool isNetwork = false; ///< a network or FUSE network file system
    std::optional<qint64> capacity; ///< total bytes, absent when statvfs fails
};

namespace Volumes {

/// "/" and the user-visible mounts (block devices, network and FUSE file systems) from the
/// mount table, in mount order; kernel and system mounts are left out. Reading the
/// capacities waits for every network mount to answer.
QList<Volume> mounted(bool readCapacities = true);
/// The size of the volume mounted at `mountPoint` (statvfs); absent when it cannot be read.
std::optional<qint64> capacity(const QString& mountPoint);
/// Parses mountinfo text (exposed for tests); capacities are not read.
QList<Volume> parseMountInfo(const QByteArray& mountInfo);
/// The shown volume holding `path` (longest mount point prefix); absent when none does.
std::optional<Volume> holding(const QString& path);
/// $XDG_RUNTIME_DIR/gvfs when it exists: the computer view's Network entry.
std::optional<QString> networkFolder();

/// A mounted network share's folder, shown by the share's name rather than its folder's.
struct NamedMount
{
    QString root;  ///< the share's folder (a GVfs FUSE folder)
    QString title; ///< "Team Data na 127.0.0.1"
};
/// The SMB share mounted through GVfs ($XDG_RUNTIME_DIR/gvfs/smb-share:…) that holds `path`;
/// absent for any other path. It goes by the name given to nameShare, else by its folder's,
/// which GVfs (and its mount's name) keeps in lower case only: each word capitalised then.
std::optional<NamedMount> namedMount(const QString& path);
/// The share mounted at `root` is called `share` on its server, as the server lists it.
void nameShare(const QString& root, const QString& share);
/// The smb:// address (user, server, port, share, folders below it) that mounts the share
/// holding `path` again; absent when `path` is no folder of a GVfs SMB share.
std::optional<QUrl> shareAddress(const QString& path);
/// What the desktop's mount service (GIO) can do with the volume mounted at `mountPoint`.
struct Removal
{
    bool canUnmount = false;
    bool canEject = false;
};
Removal removal(const QString& mountPoint);
/// Unmounts, or ejects, the volume at `mountPoint` through GIO, never asking anything itself.
/// `done` runs on the main thread with nothing on success, else the reason (a volume in use
/// says so, with the programs that use it when GIO names them); not when `receiver` is gone.
void unmount(const QString& mountPoint, bool eject, QObject* receiver,
             std::function<void(const std::optional<QString>& failure)> done);

/// The path as a person reads it: a share's folder by its title ("Team Data na 127.0.0.1/docs"),
/// any other path unchanged.
QString displayPath(const QString& path);

} // namespace Volumes
