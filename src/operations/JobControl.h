// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <condition_variable>
#include <memory>
#include <mutex>

/// Cancel and pause of one running job, shared by the GUI thread and the job's worker.
/// The worker asks at its checkpoints (per chunk of data, between files, while a tool
/// runs); the thread running a job's work carries it as its current control, so the copy
/// routine and the tool runner find it without being handed it.
class JobControl
{
public:
    void cancel();
    /// Cancelled, or past its time limit.
    bool cancelled() const;
    void pause();
    void resume();
    bool paused() const { return held.load(); }

    /// Waits while the job is paused; false once it is cancelled.
    bool checkpoint();

    /// The control of the job whose work runs on this thread; null outside a job.
    static JobControl* current();
    /// The current thread works for `control` while this lives.
    class Scope
    {
    public:
        explicit Scope(std::shared_ptr<JobControl> control);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        std::shared_ptr<JobControl> control;
        JobControl* previous;
    };

    /// Shorthands on the current control: true when there is none.
    static bool keepGoing();
    static bool isCancelled();

    /// A control that cancels itself once `limit` has passed: for the clean-up after a
    /// cancel, which must not hold the job on a server that stopped answering.
    static std::shared_ptr<JobControl> withTimeLimit(std::chrono::milliseconds limit);

private:
    std::atomic<bool> stopped{false};
    /// The steady clock's time after which the control counts as cancelled; 0: never.
    std::atomic<std::int64_t> deadline{0};
    std::atomic<bool> held{false};
    std::mutex lock;
    std::condition_variable changed;
};
