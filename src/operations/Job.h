// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Long operations as jobs, and the one queue that runs them.
//
// A job is made on the GUI thread with a title, the places it touches (devices, servers)
// and a body. The queue starts it when nothing running shares a place with it (or at once,
// when the user chose so); the body then starts the work, whose pieces run on the program's
// BackgroundPool through Job::runStep with the job's JobControl current on that thread,
// asks questions between pieces on the GUI thread, and ends with Job::complete exactly
// once. `finished` follows, exactly once, with the errors; then the job deletes itself.

#include "core/Error.h"
#include "operations/JobControl.h"
#include "operations/ProgressTracker.h"
#include "platform/BackgroundPool.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class ProgressTimer;

class Job : public QObject
{
    Q_OBJECT
public:
    enum class State
    {
        queued,
        running,
        paused,
        finished,
        cancelled
    };
    /// Starts the work; ends, now or later, with job.complete().
    using Body = std::function<void(Job& job)>;

    Job(const QString& title, FileOperations::ProgressUnit unit, const QStringList& places, Body body);
    ~Job() override;

    QString title() const { return jobTitle; }
    State state() const { return jobState; }
    /// Queued, running or paused.
    bool isActive() const { return jobState != State::finished && jobState != State::cancelled; }
    /// Its body was started (a paused job may not have been).
    bool hasStarted() const { return started; }
    bool cancelRequested() const { return control()->cancelled(); }
    const QStringList& places() const { return jobPlaces; }
    /// The local items it reads or writes (sources, and what it makes in its destination).
    const QList<QByteArray>& paths() const { return jobPaths; }
    void setPaths(QList<QByteArray> paths) { jobPaths = std::move(paths); }
    std::shared_ptr<ProgressTracker> tracker() const { return progressTracker; }
    std::shared_ptr<JobControl> control() const { return jobControl; }
    /// The latest progress report: a fraction when known, and its text ("1 MB z 4 MB · zbývá …").
    std::optional<double> fraction() const { return lastFraction; }
    QString progressText() const { return lastText; }
    const QList<Error>& errors() const { return jobErrors; }

    void cancel();
    void pause();
    void resume();

    /// The end of the work; later calls are ignored.
    void complete(const QList<Error>& errors);

    /// Runs `work` on the BackgroundPool with this job's control current, then `then` with
    /// its result on the GUI thread.
    template <typename Work, typename Then> void runStep(Work work, Then then)
    {
        BackgroundPool::run(
            this,
            [control = jobControl, work = std::move(work)]() mutable {
                JobControl::Scope scope(control);
                return work();
            },
            std::move(then));
    }

    /// The place of a local path: its device ("dev:…"); empty when it cannot be read.
    static QString localPlace(const QByteArray& path);

Q_SIGNALS:
    /// State or progress changed.
    void changed();
    void finished(const QList<Error>& errors);

private:
    friend class JobQueue;
    void start();

    QString jobTitle;
    FileOperations::ProgressUnit unit;
    QStringList jobPlaces;
    QList<QByteArray> jobPaths;
    Body body;
    State jobState = State::queued;
    bool started = false;
    bool completed = false;
    std::shared_ptr<ProgressTracker> progressTracker;
    std::shared_ptr<JobControl> jobControl;
    ProgressTimer* timer = nullptr;
    std::optional<double> lastFraction;
    QString lastText;
    QList<Error> jobErrors;
};

/// Every job of the program, in order. A job waits while a running one shares a place with
/// it, or an earlier waiting one does, unless the user lets jobs run at once.
class JobQueue : public QObject
{
    Q_OBJECT
public:
    static JobQueue& shared();

    /// Takes the job; `paused`: it waits until resumed.
    void add(Job* job, bool paused = false);
    /// Active jobs in order.
    QList<Job*> jobs() const;
    /// Jobs whose work has started and not ended (running or paused).
    int runningCount() const;
    int activeCount() const { return int(jobs().size()); }
    /// The first active job that reads or writes one of `paths`, an item inside one of them,
    /// or a folder holding one of them; null when none does.
    Job* jobTouching(const QList<QByteArray>& paths) const;
    /// A queued job changes places with its waiting neighbour.
    void moveUp(Job* job);
    void moveDown(Job* job);
    void cancelAll();
    /// Cancels every job and waits, serving events, until their work has ended and cleaned
    /// up (partial items removed, tools ended), at most `limitMs`; false when some did not.
    bool endAll(int limitMs);
    /// The program is ending its jobs on its way out: their callers neither report nor list.
    bool isEnding() const { return ending; }

    /// Tests: overrides the user's "run at once" setting.
    void setRunAtOnceForTests(std::optional<bool> atOnce) { runAtOnceOverride = atOnce; }

Q_SIGNALS:
    void jobAdded(Job* job);
    /// The list, a state or a progress changed.
    void changed();

private:
    void schedule();
    bool runAtOnce() const;

    QList<QPointer<Job>> list;
    std::optional<bool> runAtOnceOverride;
    bool scheduling = false;
    bool ending = false;
};
