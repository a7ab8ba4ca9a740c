// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

/// A real mount that stops answering, as a network share does when its server goes away: a
/// FUSE file system (typed as sshfs, so it counts as a network volume) whose server never
/// replies. Every call that touches it (stat, opendir,
/// statvfs) waits until release(), then fails with "Transport endpoint is not connected".
/// Needs root and /dev/fuse.
class DeadMount
{
public:
    DeadMount()
    {
        fuse = ::open("/dev/fuse", O_RDWR | O_CLOEXEC);
        if (fuse < 0) {
            why = QStringLiteral("no /dev/fuse");
            return;
        }
        const QByteArray options = "fd=" + QByteArray::number(fuse) + ",rootmode=40000,user_id=0,group_id=0";
        if (::mount("tandro-dead", QFile::encodeName(dir.path()).constData(), "fuse.sshfs",
                    MS_NOSUID | MS_NODEV, options.constData()) != 0) {
            why = QStringLiteral("cannot mount FUSE (run as root)");
            ::close(fuse);
            fuse = -1;
            return;
        }
        isMounted = true;
    }
    ~DeadMount()
    {
        release();
        if (isMounted)
            ::umount2(QFile::encodeName(dir.path()).constData(), MNT_DETACH);
    }
    /// The server goes for good: waiting calls return with an error, and so do new ones.
    void release()
    {
        if (fuse >= 0)
            ::close(fuse);
        fuse = -1;
    }
    bool mounted() const { return isMounted; }
    QString path() const { return dir.path(); }
    QString why;

    /// Gives the process mounts of its own, so other programs (other tests listing the
    /// mounted volumes) never meet this one. Call before any thread starts.
    static bool ownMountNamespace()
    {
        return ::unshare(CLONE_NEWNS) == 0 &&
               ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
    }

private:
    QTemporaryDir dir;
    int fuse = -1;
    bool isMounted = false;
};
