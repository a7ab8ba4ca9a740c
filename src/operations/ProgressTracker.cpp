// SPDX-License-Identifier: GPL-3.0-or-later
#include "operations/ProgressTracker.h"

#include "core/FileItem.h"
#include "core/Localization.h"
#include "core/SaturatingMath.h"
#include "operations/FileOperations.h"
#include "platform/BackgroundPool.h"

#include <QElapsedTimer>
#include <QFile>
#include <QThreadPool>

#include <sys/stat.h>

#include <algorithm>

// Counts finished work under a lock and turns it into a fraction and a text for the user. The code
// doing the work reports whole files or units to the tracker; ProgressTimer::tick takes a
// snapshot, adds what the current file already has on disk, and hands the result to its callback.
// The size on disk is read on a pool thread, so a stalled file system delays a tick only briefly.
void ProgressTracker::setTotal(qint64 value)
{
    std::lock_guard guard(lock);
    total = value;
}

void ProgressTracker::addDone(qint64 units)
{
    std::lock_guard guard(lock);
    done = saturatingAdd(done, units);
}

void ProgressTracker::beginFile(const QString& path, qint64 size)
{
    std::lock_guard guard(lock);
    currentFile = path;
    currentSize = size;
}

void ProgressTracker::endFile()
{
    std::lock_guard guard(lock);
    // The file counts with its announced size. Clearing it under the same lock keeps a snapshot
    // from counting it both as done and as current.
    done = saturatingAdd(done, currentSize);
    currentFile.reset();
    currentSize = 0;
}

ProgressTracker::Snapshot ProgressTracker::snapshot() const
{
    std::lock_guard guard(lock);
    return Snapshot{total, done, currentFile, currentSize};
}

namespace {

// Seconds since this object was made, so only differences between two readings mean anything.
class MonotonicClock final : public ProgressClock
{
public:
    MonotonicClock() { origin.start(); }
    double seconds() const override { return origin.nsecsElapsed() / 1e9; }

private:
    QElapsedTimer origin;
};

} // namespace

std::shared_ptr<const ProgressClock> ProgressClock::monotonic()
{
    static const auto clock = std::make_shared<const MonotonicClock>();
    return clock;
}

// A null clock selects the shared monotonic one. The start time is read through the member because
// the parameter may have been moved from.
ProgressTimer::ProgressTimer(std::shared_ptr<ProgressTracker> tracker, FileOperations::ProgressUnit unit,
                             FileOperations::ProgressCallback callback,
                             std::shared_ptr<const ProgressClock> clock)
    : tracker(std::move(tracker)), unit(unit), callback(std::move(callback)),
      clock(clock ? std::move(clock) : ProgressClock::monotonic()), start(this->clock->seconds())
{
    timer.setInterval(interval);
    connect(&timer, &QTimer::timeout, this, &ProgressTimer::tick);
    timer.start();
}

void ProgressTimer::tick()
{
    if (stopped)
        return;
    // Copy under the lock, then let go before touching the file system or formatting.
    const ProgressTracker::Snapshot s = tracker->snapshot();

    // A negative total means the size is not known yet, so there is no fraction to give.
    if (s.total < 0) {
        callback(std::nullopt, L(u"Zjišťuji velikost…"));
        return;
    }

    qint64 shown = s.done;
    if (s.currentFile) {
        // The bar moves inside one large file as its copy grows on disk.
        if (const std::optional<qint64> onDisk = sizeOnDisk(*s.currentFile))
            shown = saturatingAdd(s.done, std::min<qint64>(s.currentSize, *onDisk));
    }

    std::optional<double> fraction;
    // A total of zero leaves the fraction empty instead of dividing by zero.
    if (s.total != 0)
        fraction = std::min(1.0, double(shown) / double(s.total));

    const auto amount = [this](qint64 n) {
        return unit == FileOperations::ProgressUnit::bytes ? FileItem::sizeFormatter().string(n)
                                                           : QString::number(n);
    };
    const QString amountText = L(u"%@ z %@", amount(shown), amount(s.total));

    const double elapsed = clock->seconds() - start;
    QString tail;
    // Waits for one second and one unit, which also keeps the division valid. After 10 s with 25
    // of 100 shown, 10 / 25 * 75 gives 30 s left.
    if (elapsed >= 1.0 && shown >= 1 && shown < s.total) {
        // A straight line from the average rate since the start, unsmoothed.
        const double remaining = elapsed / double(shown) * double(s.total - shown);
        tail = L(u"zbývá ") + FileOperations::formatRemaining(remaining);
    } else if (shown < s.total) {
        tail = L(u"odhaduji čas…");
    } else {
        tail = L(u"dokončuji…");
    }
    callback(fraction, amountText + u" · "_qs + tail);
}

std::optional<qint64> ProgressTimer::sizeOnDisk(const QString& path)
{
    // The size is read on a background thread: the file may lie on a mount that stopped
    // answering. A quick answer is used at once; a slow one is waited for no longer than a
    // moment, and no second check starts while it is still out.
    if (!sizeCheck) {
        sizeCheck = std::make_shared<SizeCheck>();
        sizeCheck->path = path;
        // The task shares ownership of the check, so a late answer has somewhere to go even if the
        // timer is gone. The stat runs outside the lock, or the timed wait could not return on
        // time.
        BackgroundPool::instance()->start([check = sizeCheck] {
            struct stat st;
            const bool ok = ::stat(QFile::encodeName(check->path).constData(), &st) == 0;
            std::lock_guard guard(check->lock);
            check->size = ok ? std::optional<qint64>(st.st_size) : std::nullopt;
            check->done = true;
            check->answered.notify_all();
        });
    }
    std::unique_lock guard(sizeCheck->lock);
    sizeCheck->answered.wait_for(guard, std::chrono::milliseconds(20), [this] { return sizeCheck->done; });
    // The check stays out for a later tick to collect. Until then the last known size serves, but
    // only for the same file.
    if (!sizeCheck->done)
        return lastSize.first == path ? lastSize.second : std::nullopt;
    const auto [checked, size] = std::pair(sizeCheck->path, sizeCheck->size);
    // Released before the reset, which may destroy the mutex the guard refers to.
    guard.unlock();
    sizeCheck.reset();
    lastSize = {checked, size};
    // The answer may belong to an earlier file when the copy moved on during the check; it must
    // not count for this one.
    return checked == path ? size : std::nullopt;
}

// The timer deletes itself from the event loop, so callers must drop their pointer after this, as
// Job::complete does.
void ProgressTimer::stop()
{
    if (stopped)
        return;
    stopped = true;
    timer.stop();
    deleteLater();
}

namespace FileOperations {

ProgressTimer* startProgressTimer(std::shared_ptr<ProgressTracker> tracker, ProgressUnit unit,
                                  ProgressCallback callback, std::shared_ptr<const ProgressClock> clock)
{
    // Called before the timer exists, so the user sees a text without waiting for the first tick;
    // the callback must be ready to run before this returns.
    callback(std::nullopt, L(u"Připravuji…"));
    return new ProgressTimer(std::move(tracker), unit, std::move(callback), std::move(clock));
}

} // namespace FileOperations
