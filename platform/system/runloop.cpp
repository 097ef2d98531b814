/*
 * Runs timers on a per-thread loop against a replaceable millisecond clock. The clock is steady by
 * default; a manual clock jumps forward instead of sleeping. AddTimer stores a shared timer under
 * a process-wide id. ProcessDue collects due timers under the mutex, fires them without holding
 * the lock and moves each repeating one onto its interval grid. RunFor alternates ProcessDue with
 * a wait until the next deadline or its own end, whichever comes first.
 */
#include "platform/system/runloop.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>
#include <utility>
#include <vector>

namespace vok::sys {

namespace {

SteadyRunLoopClock gSteadyClock;
std::atomic<RunLoopClock*> gClock{nullptr};
// Ids start at 1 and come from one counter shared by all threads' loops.
std::atomic<RunLoop::TimerId> gNextTimerId{1};

// Longest single sleep: long waits are taken in steps so that no duration overflows.
constexpr double kMaxSleepMs = 60'000;
constexpr double kMinIntervalMs = 0.1;

}  // namespace

// --- Clocks ----------------------------------------------------------------------------------

double SteadyRunLoopClock::NowMs() {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void SteadyRunLoopClock::WaitUntilMs(double deadlineMs) {
    for (;;) {
        double const left = deadlineMs - NowMs();
        // The negated comparison also returns on a NaN remainder instead of sleeping.
        if (!(left > 0)) return;
        std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(std::min(left, kMaxSleepMs)));
    }
}

void ManualRunLoopClock::WaitUntilMs(double deadlineMs) {
    double now = now_.load();
    // Waiting moves the manual clock forward to the deadline; a deadline not past now leaves it
    // alone, and the loop retries if another thread moved it meanwhile.
    while (deadlineMs > now && !now_.compare_exchange_weak(now, deadlineMs)) {
    }
}

void ManualRunLoopClock::Advance(double ms) {
    // Zero, negative and NaN steps are ignored, so the manual clock only moves forward.
    if (!(ms > 0)) return;
    double now = now_.load();
    while (!now_.compare_exchange_weak(now, now + ms)) {
    }
}

void SetRunLoopClock(RunLoopClock* clock) { gClock.store(clock); }

RunLoopClock& GetRunLoopClock() {
    RunLoopClock* clock = gClock.load();
    return clock ? *clock : gSteadyClock;
}

// --- Run loop --------------------------------------------------------------------------------

std::shared_ptr<RunLoop> RunLoop::Current() {
    // Each thread gets its own loop, made on its first call.
    thread_local std::shared_ptr<RunLoop> loop = std::make_shared<RunLoop>();
    return loop;
}

double RunLoop::EffectiveInterval(double intervalMs) {
    // 0.05 becomes 0.1, and -3 becomes 1.
    if (!(intervalMs > 0)) return 1.0;  // also NaN
    return intervalMs < kMinIntervalMs ? kMinIntervalMs : intervalMs;
}

RunLoop::TimerId RunLoop::AddTimer(double intervalMs, bool repeats, Callback callback) {
    double const interval = EffectiveInterval(intervalMs);
    auto timer = std::make_shared<Timer>(Timer{GetRunLoopClock().NowMs() + interval, interval, repeats, std::move(callback)});
    TimerId const id = gNextTimerId.fetch_add(1);
    std::lock_guard<std::mutex> lock(mutex_);
    timers_.emplace(id, std::move(timer));
    return id;
}

bool RunLoop::Invalidate(TimerId id) {
    std::lock_guard<std::mutex> lock(mutex_);
    return timers_.erase(id) != 0;
}

bool RunLoop::IsValid(TimerId id) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return timers_.count(id) != 0;
}

int RunLoop::TimerCount() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return int(timers_.size());
}

std::optional<double> RunLoop::NextDeadline() const {
    std::lock_guard<std::mutex> lock(mutex_);
    std::optional<double> next;
    for (auto const& [id, timer] : timers_)
        if (!next || timer->deadline < *next) next = timer->deadline;
    return next;
}

int RunLoop::ProcessDue() {
    double const now = GetRunLoopClock().NowMs();
    std::vector<std::pair<double, TimerId>> due;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (auto const& [id, timer] : timers_)
            if (timer->deadline <= now) due.emplace_back(timer->deadline, id);
    }
    // Due timers are fired outside the lock, so callbacks may add or invalidate timers; sorting
    // pairs fires the earliest deadline first, and ties go to the lower id.
    std::sort(due.begin(), due.end());

    int fired = 0;
    // A timer added by a callback is not in this list and waits for a later pass.
    for (auto const& [deadline, id] : due) {
        std::shared_ptr<Timer> timer;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            auto it = timers_.find(id);
            // Gone: invalidated by an earlier callback of this pass.
            if (it == timers_.end()) continue;
            timer = it->second;
            if (!timer->repeats) {
                timers_.erase(it);
            } else {
                double next = timer->deadline + timer->interval;
                // Deadline 100, interval 10, now 135: 110 is not ahead, so floor(35/10)+1 = 4
                // gives 140, the first grid point after now.
                if (next <= now) {
                    // Late by more than one interval: skip to the first grid point ahead.
                    next = timer->deadline + (std::floor((now - timer->deadline) / timer->interval) + 1) * timer->interval;
                    // If rounding still leaves the result at or before now, the next deadline is
                    // one interval from now.
                    if (next <= now) next = now + timer->interval;
                }
                timer->deadline = next;
            }
        }
        // Our own reference keeps the callback alive even if it invalidates its own timer.
        timer->callback();
        ++fired;
    }
    return fired;
}

int RunLoop::RunFor(double ms) {
    RunLoopClock& clock = GetRunLoopClock();
    double const end = clock.NowMs() + (ms > 0 ? ms : 0);
    int fired = 0;
    for (;;) {
        fired += ProcessDue();
        // The first pass runs before the end check, so due timers fire even when ms is zero or
        // negative.
        if (!(clock.NowMs() < end)) break;
        std::optional<double> const next = NextDeadline();
        // On the manual clock this wait advances time to the target instead of sleeping, so RunFor
        // returns at once, with simulated time at the end.
        clock.WaitUntilMs(next && *next < end ? *next : end);
    }
    return fired;
}

}  // namespace vok::sys
