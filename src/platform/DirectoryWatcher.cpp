// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/DirectoryWatcher.h"

#include <QFile>
#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <fcntl.h>
#include <sys/inotify.h>
#include <unistd.h>

namespace {

// Turns inotify events on a folder, or changes of the mount table, into one delayed signal. A
// FolderWatch owns its descriptor until adopt() releases it to the watcher, whose stop() closes it
// from then on. Starting any watch goes through stop() first, so a watcher holds at most one
// descriptor and one notifier. Both kinds of notifier end in schedule(), which keeps a single
// timer running at a time.
constexpr uint32_t folderEvents = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_ATTRIB |
                                  IN_CLOSE_WRITE | IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT | IN_ONLYDIR;

} // namespace

FolderWatch FolderWatch::open(const QByteArray& folder)
{
    FolderWatch watch;
    // A fresh inotify instance per watch: no event of the previous folder can leak in.
    const int inotify = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (inotify < 0)
        return watch;
    // IN_ONLYDIR in the mask makes this fail for anything but a folder. The descriptor is closed
    // by hand because `watch` does not own it yet.
    if (::inotify_add_watch(inotify, folder.constData(), folderEvents) < 0) {
        ::close(inotify);
        return watch;
    }
    watch.fd = inotify;
    return watch;
}

FolderWatch& FolderWatch::operator=(FolderWatch&& other) noexcept
{
    // Without this test, assigning a watch to itself would close the descriptor it is meant to
    // keep.
    if (this != &other) {
        if (fd >= 0)
            ::close(fd);
        fd = std::exchange(other.fd, -1);
    }
    return *this;
}

FolderWatch::~FolderWatch()
{
    if (fd >= 0)
        ::close(fd);
}

DirectoryWatcher::DirectoryWatcher(QObject* parent) : QObject(parent) {}

DirectoryWatcher::~DirectoryWatcher()
{
    stop();
}

void DirectoryWatcher::stop()
{
    // The notifier goes before the descriptor is closed, so the event loop never polls a closed or
    // reused number.
    delete notifier;
    notifier = nullptr;
    if (fd >= 0)
        ::close(fd);
    fd = -1;
    path.clear();
}

void DirectoryWatcher::watch(const QString& folder)
{
    adopt(FolderWatch::open(QFile::encodeName(folder)), folder);
}

void DirectoryWatcher::adopt(FolderWatch watch, const QString& folder)
{
    stop();
    if (!watch.isValid())
        return;
    fd = watch.release();
    path = folder;
    notifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, &DirectoryWatcher::readEvents);
}

void DirectoryWatcher::watchMountTable()
{
    stop();
    const int mounts = ::open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC);
    if (mounts < 0)
        return;
    fd = mounts;
    path = QStringLiteral("/proc/self/mountinfo");
    // The kernel reports a mount table change as POLLPRI (with POLLERR) on this file.
    notifier = new QSocketNotifier(fd, QSocketNotifier::Exception, this);
    connect(notifier, &QSocketNotifier::activated, this, &DirectoryWatcher::schedule);
}

void DirectoryWatcher::readEvents()
{
    char buffer[16384];
    bool any = false;
    for (;;) {
        // The events' contents are discarded; reading only empties the queue, as the notifier
        // would otherwise fire again at once. The descriptor is non-blocking, so an empty queue
        // ends the loop with EAGAIN.
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0) {
            any = true;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        break;
    }
    if (any)
        schedule();
}

void DirectoryWatcher::schedule()
{
    // Later events do not extend the wait: events at 0, 100 and 250 ms give one signal at about
    // 300 ms, and one at 310 ms starts a new wait.
    if (pending)
        return;
    pending = true;
    // The timer's context is this watcher: a destroyed watcher reports nothing.
    QTimer::singleShot(quietPeriodMs, Qt::PreciseTimer, this, [this] {
        // Cleared before the signal, so a change noticed while the receivers run is scheduled
        // anew.
        pending = false;
        Q_EMIT changed();
    });
}
