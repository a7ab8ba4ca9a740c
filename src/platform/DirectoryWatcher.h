// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QString>

#include <utility>

class QSocketNotifier;

/// An inotify watch on one folder, made where it suits the caller: adding a watch on a folder
/// of 100 000 entries takes a while, so listings make theirs on a background thread and hand
/// it to the panel's DirectoryWatcher. Move-only; closes its descriptor unless adopted.
class FolderWatch
{
public:
    /// Watches `folder` (native bytes); invalid when it cannot be watched.
    static FolderWatch open(const QByteArray& folder);
    FolderWatch() = default;
    FolderWatch(FolderWatch&& other) noexcept : fd(std::exchange(other.fd, -1)) {}
    FolderWatch& operator=(FolderWatch&& other) noexcept;
    ~FolderWatch();
    bool isValid() const { return fd >= 0; }
    /// Gives the descriptor away.
    int release() { return std::exchange(fd, -1); }

private:
    int fd = -1;
};

/// Watches one folder's own entries (inotify, no recursion), or the mount table, and emits
/// `changed` once, 0.3 s after the first event of a burst. Events arrive on the GUI thread.
class DirectoryWatcher : public QObject
{
    Q_OBJECT
public:
    static constexpr int quietPeriodMs = 300;

    explicit DirectoryWatcher(QObject* parent = nullptr);
    ~DirectoryWatcher() override;

    /// Replaces the current watch. A folder that cannot be watched is silently not watched.
    void watch(const QString& folder);
    /// Replaces the current watch with one made elsewhere (an invalid one: nothing watched).
    void adopt(FolderWatch watch, const QString& folder);
    /// Replaces the current watch with the mount table: mounting and unmounting report a change.
    void watchMountTable();
    /// Ends the current watch; a change already on its way is still reported.
    void stop();

    bool isWatching() const { return fd >= 0; }
    /// The folder watched, "/proc/self/mountinfo" for the mount table, empty when idle.
    QString watchedPath() const { return path; }

Q_SIGNALS:
    void changed();

private:
    void readEvents();
    void schedule();

    int fd = -1;
    QSocketNotifier* notifier = nullptr;
    QString path;
    bool pending = false;
};
