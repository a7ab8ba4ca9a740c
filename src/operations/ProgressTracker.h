// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace FileOperations {
/// The unit a job's total and done count in.
enum class ProgressUnit
{
    bytes,
    items
};
/// A fraction 0…1 (absent while the size is unknown or zero) and one line of detail text.
using ProgressCallback = std::function<void(std::optional<double> fraction, const QString& text)>;
} // namespace FileOperations

/// The counters of one running job, shared by its worker and its progress timer. The
/// worker updates them once per file or item, never per block of data.
class ProgressTracker
{
public:
    struct Snapshot
    {
        qint64 total = -1;
        qint64 done = 0;
        std::optional<QString> currentFile;
        qint64 currentSize = 0;
    };

    /// The size of the whole job; -1 until known.
    void setTotal(qint64 total);
    void addDone(qint64 units);
    /// The local file about to be written and the size it will have when complete.
    void beginFile(const QString& path, qint64 size);
    /// The file being written is finished (or failed): its full size counts as done.
    void endFile();
    Snapshot snapshot() const;

private:
    mutable std::mutex lock;
    qint64 total = -1;
    qint64 done = 0;
    std::optional<QString> currentFile;
    qint64 currentSize = 0;
};

/// Where the progress display takes its time from; tests substitute a clock they control.
class ProgressClock
{
public:
    virtual ~ProgressClock() = default;
    /// Seconds from an arbitrary fixed origin, never going backwards.
    virtual double seconds() const = 0;
    /// The system's monotonic clock.
    static std::shared_ptr<const ProgressClock> monotonic();
};

/// Turns a tracker into progress reports twice a second on the GUI thread. Made by
/// FileOperations::startProgressTimer; the job calls stop() when it ends, after which the
/// object deletes itself and reports nothing more.
class ProgressTimer : public QObject
{
    Q_OBJECT
public:
    ProgressTimer(std::shared_ptr<ProgressTracker> tracker, FileOperations::ProgressUnit unit,
                  FileOperations::ProgressCallback callback, std::shared_ptr<const ProgressClock> clock);

    /// One report from the tracker's current values; the timer calls it every 0.5 s.
    void tick();
    void stop();

    static constexpr int interval = 500;

private:
    /// The size of the file being written, as far as a check that may never answer tells.
    std::optional<qint64> sizeOnDisk(const QString& path);

    struct SizeCheck
    {
        QString path;
        std::mutex lock;
        std::condition_variable answered;
        bool done = false;
        std::optional<qint64> size;
    };
    std::shared_ptr<SizeCheck> sizeCheck; ///< the check still out, if any
    std::pair<QString, std::optional<qint64>> lastSize;

    std::shared_ptr<ProgressTracker> tracker;
    FileOperations::ProgressUnit unit;
    FileOperations::ProgressCallback callback;
    std::shared_ptr<const ProgressClock> clock;
    double start;
    QTimer timer;
    bool stopped = false;
};
