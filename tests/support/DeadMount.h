// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "support/FuseMount.h"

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
        fuse = mountFuse(dir.path(), "tandro-dead", "fuse.sshfs", why);
        if (fuse < 0)
            return;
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
