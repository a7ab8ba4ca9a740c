// SPDX-License-Identifier: GPL-3.0-or-later
#include "operations/JobControl.h"

namespace {
// Lets one thread stop or hold work that runs on another. Outside calls set atomic flags; the
// worker polls them through checkpoint(), which sleeps on the condition variable while held. A
// Scope puts a control into this per-thread pointer, so code deep in the call stack can ask
// keepGoing() without a parameter.
thread_local JobControl* currentControl = nullptr;
}

void JobControl::cancel()
{
    // The lock keeps a notification from falling between a waiter's test of the flags and its
    // sleep.
    std::lock_guard guard(lock);
    stopped = true;
    changed.notify_all();
}

bool JobControl::cancelled() const
{
    if (stopped.load())
        return true;
    const std::int64_t limit = deadline.load();
    return limit != 0 && std::chrono::steady_clock::now().time_since_epoch().count() > limit;
}

std::shared_ptr<JobControl> JobControl::withTimeLimit(std::chrono::milliseconds limit)
{
    auto control = std::make_shared<JobControl>();
    const auto end = std::chrono::steady_clock::now() + limit;
    control->deadline = std::chrono::duration_cast<std::chrono::steady_clock::duration>(end.time_since_epoch()).count();
    return control;
}

void JobControl::pause()
{
    std::lock_guard guard(lock);
    held = true;
}

void JobControl::resume()
{
    std::lock_guard guard(lock);
    held = false;
    changed.notify_all();
}

bool JobControl::checkpoint()
{
    if (held.load()) {
        std::unique_lock guard(lock);
        changed.wait(guard, [this] { return !held.load() || stopped.load(); });
    }
    return !cancelled();
}

JobControl* JobControl::current()
{
    return currentControl;
}

bool JobControl::keepGoing()
{
    return !currentControl || currentControl->checkpoint();
}

bool JobControl::isCancelled()
{
    return currentControl && currentControl->cancelled();
}

JobControl::Scope::Scope(std::shared_ptr<JobControl> control)
    : control(std::move(control)), previous(currentControl)
{
    // The parameter of the same name was moved from and is empty; the member keeps the control
    // alive.
    currentControl = this->control.get();
}

JobControl::Scope::~Scope()
{
    // Restoring the earlier control lets scopes nest.
    currentControl = previous;
}
