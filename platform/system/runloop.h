// Run loops: one per thread, holding that thread's timers. A timer's callback runs only on
// the thread that owns the loop, and only while that thread pumps it (ProcessDue, RunFor),
// between the other work of that thread. Plain std types only: this layer sits below the
// foundation library.
//
// Timing rules:
//   - A timer added at time t with interval i is first due at t + i; an interval of 0 or
//     less, or NaN, counts as 1 ms (and anything below 0.1 ms as 0.1 ms).
//   - A repeating timer stays on its grid t + n * i. When it is served late by more than one
//     interval it fires once and skips the ticks it missed (its next tick is the first grid
//     point after the present). A one-shot timer is unregistered just before its callback.
//   - Invalidate takes effect at once, also from inside a callback (its own timer's or
//     another's): an invalidated timer never fires again, even later in the same pass.
//   - A callback may destroy whatever owns its timer: after a callback the loop touches only
//     its own bookkeeping, never the callback's captures.
//
// Time comes from one process-wide clock (milliseconds, arbitrary origin), the steady clock
// unless a test installs a ManualRunLoopClock, whose time moves only when told to (and which
// RunFor moves from deadline to deadline instead of sleeping).
//
// Threads: adding and invalidating timers is safe from any thread (the loop locks its own
// table), but callbacks run only on the loop's thread. A loop lives as long as its thread
// or the longest holder of its shared pointer, whichever is later.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

namespace vok::sys {

class RunLoopClock {
public:
    virtual ~RunLoopClock() = default;
    // The present time in milliseconds.
    virtual double NowMs() = 0;
    // Returns once the clock reads at least `deadlineMs`.
    virtual void WaitUntilMs(double deadlineMs) = 0;
};

// The system's monotonic clock.
class SteadyRunLoopClock final : public RunLoopClock {
public:
    double NowMs() override;
    void WaitUntilMs(double deadlineMs) override;
};

// A test double: time stands still until Advance or WaitUntilMs moves it forward.
class ManualRunLoopClock final : public RunLoopClock {
public:
    explicit ManualRunLoopClock(double startMs = 0) : now_(startMs) {}
    double NowMs() override { return now_.load(); }
    // Jumps to the deadline (never backwards).
    void WaitUntilMs(double deadlineMs) override;
    // Moves the time forward by ms (a negative or NaN step does nothing).
    void Advance(double ms);

private:
    std::atomic<double> now_;
};

// Installs the clock every run loop reads (null: the steady clock again). The clock must
// stay alive until it is replaced.
void SetRunLoopClock(RunLoopClock* clock);
RunLoopClock& GetRunLoopClock();

class RunLoop {
public:
    using TimerId = uint64_t;  // 0 is never a timer
    using Callback = std::function<void()>;

    // The calling thread's loop (made on first use).
    static std::shared_ptr<RunLoop> Current();

    RunLoop() = default;
    RunLoop(RunLoop const&) = delete;
    RunLoop& operator=(RunLoop const&) = delete;

    // Registers a timer (see the timing rules) and answers its id.
    TimerId AddTimer(double intervalMs, bool repeats, Callback callback);
    // Unregisters the timer; false when it was not registered (unknown, fired one-shot,
    // already invalidated).
    bool Invalidate(TimerId id);
    bool IsValid(TimerId id) const;
    int TimerCount() const;

    // Fires every timer due now, earliest deadline first (ties in the order they were
    // added), each at most once; answers the number of callbacks run.
    int ProcessDue();
    // The earliest deadline of a registered timer, or nothing.
    std::optional<double> NextDeadline() const;
    // Pumps the loop for ms of clock time: fires due timers, waits for the next deadline,
    // and so on, up to and including timers due at the end. Answers the callbacks run.
    int RunFor(double ms);

    // The interval a request becomes (the clamping rule above).
    static double EffectiveInterval(double intervalMs);

private:
    struct Timer {
        double deadline;
        double interval;
        bool repeats;
        Callback callback;
    };

    mutable std::mutex mutex_;
    std::map<TimerId, std::shared_ptr<Timer>> timers_;
};

}  // namespace vok::sys
