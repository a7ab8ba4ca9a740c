// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

/// Mounts a FUSE file system of `type` on `dir` and returns the descriptor its requests
/// arrive on, or -1 with `why` saying what this machine lacks (root, /dev/fuse).
inline int mountFuse(const QString& dir, const char* source, const char* type, QString& why)
{
    const int fuse = ::open("/dev/fuse", O_RDWR | O_CLOEXEC);
    if (fuse < 0) {
        why = QStringLiteral("no /dev/fuse");
        return -1;
    }
    const QByteArray options = "fd=" + QByteArray::number(fuse) + ",rootmode=40000,user_id=0,group_id=0";
    if (::mount(source, QFile::encodeName(dir).constData(), type, MS_NOSUID | MS_NODEV, options.constData()) != 0) {
        why = QStringLiteral("cannot mount FUSE (run as root)");
        ::close(fuse);
        return -1;
    }
    return fuse;
}
