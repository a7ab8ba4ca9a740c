// SPDX-License-Identifier: GPL-3.0-or-later
#include "operations/Job.h"

#include "core/Preferences.h"
#include "operations/FileOperations.h"

#include <QEventLoop>
#include <QScopeGuard>
#include <QSet>
#include <QTimer>

#include <sys/stat.h>

// Runs long operations as jobs and decides when each may begin. JobQueue::add listens to a job's
// signals, so a change of state or progress leads back to schedule(), which starts waiting jobs
// through Job::start. start() sets up progress reports and calls the body; the work then ends with
// complete(), which settles the state, emits the signals and deletes the job later. Jobs conflict
// when their place strings match, and the order of the queue's list decides who claims a place
// first.
Job::Job(const QString& title, FileOperations::ProgressUnit unit, const QStringList& places, Body body)
    : jobTitle(title), unit(unit), jobPlaces(places), body(std::move(body)),
      progressTracker(std::make_shared<ProgressTracker>()), jobControl(std::make_shared<JobControl>())
{
    // localPlace() gives an empty string for a path it cannot read. Kept, it would make two
    // unrelated jobs seem to share a place.
    jobPlaces.removeAll(QString());
}

Job::~Job()
{
    // Still set only when the job is destroyed without complete(). The timer's callback holds
    // `this`, so no tick may come after this point.
    if (timer)
        timer->stop();
    // Nothing may wait for an answer from a job that is gone.
    jobControl->cancel();
}

QString Job::localPlace(const QByteArray& path)
{
    struct stat st;
    if (::stat(path.constData(), &st) != 0)
        return QString();
    return QStringLiteral("dev:%1").arg(quint64(st.st_dev));
}

void Job::start()
{
    if (started || !isActive())
        return;
    // Set before the timer is made, because startProgressTimer calls the callback at once and
    // `changed` already reaches the queue from there.
    started = true;
    jobState = State::running;
    timer = FileOperations::startProgressTimer(progressTracker, unit,
                                               [this](std::optional<double> fraction, const QString& text) {
                                                   lastFraction = fraction;
                                                   lastText = text;
                                                   Q_EMIT changed();
                                               });
    body(*this);
}

void Job::cancel()
{
    if (!isActive())
        return;
    jobControl->cancel();
    // A job that never started has no body to call complete(), so it ends here. A started one
    // stays active until its work notices the cancel and completes.
    if (!started) {
        complete({});
        return;
    }
    Q_EMIT changed();
}

void Job::pause()
{
    if (jobState != State::running && jobState != State::queued)
        return;
    jobControl->pause();
    jobState = State::paused;
    Q_EMIT changed();
}

void Job::resume()
{
    if (jobState != State::paused)
        return;
    jobControl->resume();
    // A job paused before its start goes back in line; the signal below makes the queue consider
    // it again.
    jobState = started ? State::running : State::queued;
    Q_EMIT changed();
}

void Job::complete(const QList<Error>& errors)
{
    if (completed)
        return;
    completed = true;
    if (timer) {
        timer->stop();
        timer = nullptr;
    }
    jobErrors = errors;
    // The state is final before any signal goes out, so handlers that ask the queue for active
    // jobs no longer see this one. A cancel wins over the errors.
    jobState = jobControl->cancelled() ? State::cancelled : State::finished;
    Q_EMIT changed();
    Q_EMIT finished(jobErrors);
    deleteLater();
}

// ---- The queue -------------------------------------------------------------------------------------

JobQueue& JobQueue::shared()
{
    static JobQueue* const queue = new JobQueue;
    return *queue;
}

void JobQueue::add(Job* job, bool paused)
{
    // Listed and paused before the signals are connected, so the pause does not trigger schedule()
    // and the job cannot start first.
    list.append(job);
    if (paused)
        job->pause();
    connect(job, &Job::changed, this, [this] {
        schedule();
        Q_EMIT changed();
    });
    connect(job, &Job::finished, this, [this, job] {
        list.removeAll(QPointer<Job>(job));
        // The next one starts after the finished job's own handlers ran.
        QMetaObject::invokeMethod(
            this, [this] { schedule(); }, Qt::QueuedConnection);
        Q_EMIT changed();
    });
    Q_EMIT jobAdded(job);
    Q_EMIT changed();
    schedule();
}

QList<Job*> JobQueue::jobs() const
{
    // The list may still hold pointers that went null or jobs that have ended. Callers loop over
    // this copy, as starting or cancelling a job can change the list itself.
    QList<Job*> active;
    for (const QPointer<Job>& job : list)
        if (job && job->isActive())
            active.append(job);
    return active;
}

Job* JobQueue::jobTouching(const QList<QByteArray>& paths) const
{
    const auto within = [](const QByteArray& path, const QByteArray& folder) {
        // The slash check keeps siblings apart: "/a/bc" starts with "/a/b" but has 'c' at index 4,
        // while "/a/b/c" has '/' there.
        return path == folder || (path.startsWith(folder) && path.at(folder.size()) == '/');
    };
    for (Job* job : jobs())
        for (const QByteArray& used : job->paths())
            for (const QByteArray& path : paths)
                if (within(path, used) || within(used, path))
                    return job;
    return nullptr;
}

int JobQueue::runningCount() const
{
    int count = 0;
    for (Job* job : jobs())
        if (job->hasStarted())
            ++count;
    return count;
}

void JobQueue::moveUp(Job* job)
{
    const qsizetype at = list.indexOf(QPointer<Job>(job));
    if (at <= 0 || job->hasStarted())
        return;
    // Looks past running jobs to the nearest waiting one. With A and C running in A, B, C, D,
    // moving D up gives A, D, C, B.
    for (qsizetype i = at - 1; i >= 0; --i) {
        if (list[i] && !list[i]->hasStarted() && list[i]->isActive()) {
            list.swapItemsAt(i, at);
            Q_EMIT changed();
            schedule();
            return;
        }
    }
}

void JobQueue::moveDown(Job* job)
{
    const qsizetype at = list.indexOf(QPointer<Job>(job));
    if (at < 0 || job->hasStarted())
        return;
    for (qsizetype i = at + 1; i < list.size(); ++i) {
        if (list[i] && !list[i]->hasStarted() && list[i]->isActive()) {
            list.swapItemsAt(i, at);
            Q_EMIT changed();
            schedule();
            return;
        }
    }
}

void JobQueue::cancelAll()
{
    for (Job* job : jobs())
        job->cancel();
}

bool JobQueue::endAll(int limitMs)
{
    ending = true;
    const auto over = qScopeGuard([this] { ending = false; });
    cancelAll();
    // Jobs that had not started are complete by now; only started ones need the wait below.
    if (activeCount() == 0)
        return true;
    // Input waits: nothing new may start while the program is on its way out.
    QEventLoop loop;
    QTimer::singleShot(limitMs, &loop, &QEventLoop::quit);
    const QMetaObject::Connection watching = connect(this, &JobQueue::changed, &loop, [this, &loop] {
        if (activeCount() == 0)
            loop.quit();
    });
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    disconnect(watching);
    // Counted again, since the loop also quits when the time limit runs out.
    return activeCount() == 0;
}

bool JobQueue::runAtOnce() const
{
    return runAtOnceOverride ? *runAtOnceOverride : Preferences::jobsRunAtOnce();
}

void JobQueue::schedule()
{
    // Starting a job reports a change, which comes back here.
    if (scheduling)
        return;
    // Nested calls return at once. A job that ends during its own start is still followed up by
    // the queued call from its `finished` handler.
    scheduling = true;
    const bool atOnce = runAtOnce();
    // Places held by jobs that run, or wait ahead in the line.
    QSet<QString> held;
    for (Job* job : jobs())
        if (job->hasStarted())
            for (const QString& place : job->places())
                held.insert(place);
    for (Job* job : jobs()) {
        if (job->hasStarted())
            continue;
        // A job held before it started lets the others by.
        if (job->state() != Job::State::queued)
            continue;
        bool free = true;
        for (const QString& place : job->places())
            if (held.contains(place))
                free = false;
        // Claimed even when the job must wait, so later ones cannot overtake it. If A runs on
        // dev:1, B waits for dev:1 and dev:2, and C wants dev:2, then C waits behind B. This comes
        // after the check, or a job would block itself.
        for (const QString& place : job->places())
            held.insert(place);
        if (atOnce || free)
            job->start();
    }
    scheduling = false;
}
