// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QString>

#include <optional>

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
/// mount table, in mount order; kernel and system mounts are left out.
QList<Volume> mounted();
/// Parses mountinfo text (exposed for tests); capacities are not read.
QList<Volume> parseMountInfo(const QByteArray& mountInfo);
/// The shown volume holding `path` (longest mount point prefix); absent when none does.
std::optional<Volume> holding(const QString& path);
/// $XDG_RUNTIME_DIR/gvfs when it exists: the computer view's Network entry.
std::optional<QString> networkFolder();

} // namespace Volumes
