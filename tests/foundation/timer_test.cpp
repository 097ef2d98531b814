/*
 * Tests the per-thread RunLoop timers, and MMTimer, whose ticks arrive when the current thread's
 * loop is pumped, against a manual clock. The ManualTime fixture installs that clock for the run
 * loops, and on teardown it fails if any timer is still registered on the test thread's loop.
 * Advance moves the clock and serves whatever became due in one ProcessDue call. Repeating timers
 * keep a fixed grid from their start and skip the ticks they were too late for, and callbacks may
 * invalidate, restart or delete timers in the middle of a tick.
 */
#include "foundation/timer.h"

#include "platform/system/runloop.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <future>
#include <limits>
#include <thread>
#include <vector>

namespace {

using vok::sys::RunLoop;

// Every test runs on a manual clock and must leave no timer behind on its thread's loop.
class ManualTime : public testing::Test {
protected:
    // The clock starts at 1000 ms and is installed before any timer is added, so every deadline is
    // measured on it.
    void SetUp() override { vok::sys::SetRunLoopClock(&clock_); }
    void TearDown() override {
        // Checked before the clock is removed, so a leaked timer is reported against the test that
        // left it.
        EXPECT_EQ(RunLoop::Current()->TimerCount(), 0) << "a timer was left registered";
        vok::sys::SetRunLoopClock(nullptr);
    }
    double Now() { return clock_.NowMs(); }
    // Moves the clock and serves what is due.
    int Advance(double ms) {
        clock_.Advance(ms);
        // Returns the number of ticks served, which the tests compare exactly.
        return RunLoop::Current()->ProcessDue();
    }

    vok::sys::ManualRunLoopClock clock_{1000};
};

// ---------------------------------------------------------------------------------------
// The run loop

using RunLoopTest = ManualTime;

TEST_F(RunLoopTest, RepeatingTimerTicksOnItsGrid) {
    auto loop = RunLoop::Current();
    std::vector<double> at;
    auto id = loop->AddTimer(50, true, [&] { at.push_back(Now()); });
    // Deadlines 1050, 1100 and so on up to 2000 fit in the 1000 ms from 1000: 20 ticks.
    EXPECT_EQ(loop->RunFor(1000), 20);
    ASSERT_EQ(at.size(), 20u);
    EXPECT_EQ(at.front(), 1050);
    EXPECT_EQ(at.back(), 2000);
    // Late by more than an interval: one tick, the missed ones skipped, the grid kept.
    EXPECT_EQ(Advance(1010), 1);
    EXPECT_EQ(loop->NextDeadline().value_or(-1), 3050);
    EXPECT_EQ(Advance(39), 0);
    EXPECT_EQ(Advance(1), 1);
    EXPECT_TRUE(loop->Invalidate(id));
    EXPECT_FALSE(loop->Invalidate(id));
}

TEST_F(RunLoopTest, IntervalsOfZeroOrLessOrNaNAreOneMillisecond) {
    auto loop = RunLoop::Current();
    double const nan = std::numeric_limits<double>::quiet_NaN();
    for (double interval : {0.0, -5.0, nan, 1.0}) {
        SCOPED_TRACE(interval);
        int ticks = 0;
        auto id = loop->AddTimer(interval, true, [&] { ++ticks; });
        // Zero, negative and NaN intervals give a first deadline 1 ms away and 10 ticks in 10 ms,
        // just like an interval of 1.
        EXPECT_EQ(loop->NextDeadline().value_or(-1), Now() + 1);
        EXPECT_EQ(loop->RunFor(10), 10);
        loop->Invalidate(id);
    }
    // An infinite interval never comes due, even 1e12 ms later.
    auto id = loop->AddTimer(std::numeric_limits<double>::infinity(), true, [] {});
    EXPECT_EQ(Advance(1e12), 0);
    loop->Invalidate(id);
}

TEST_F(RunLoopTest, InvalidationFromCallbacksTakesEffectAtOnce) {
    auto loop = RunLoop::Current();
    std::vector<char> fired;
    RunLoop::TimerId a = 0, b = 0, c = 0;
    // Due together, served in deadline order: a stops b before b's turn, c stops itself.
    a = loop->AddTimer(10, true, [&] { fired.push_back('a'); loop->Invalidate(b); });
    b = loop->AddTimer(10, true, [&] { fired.push_back('b'); });
    c = loop->AddTimer(10, true, [&] { fired.push_back('c'); EXPECT_TRUE(loop->Invalidate(c)); });
    EXPECT_EQ(Advance(30), 2);
    EXPECT_EQ(Advance(10), 1);
    EXPECT_EQ(fired, (std::vector<char>{'a', 'c', 'a'}));
    loop->Invalidate(a);

    // A one-shot timer is unregistered before its callback runs.
    RunLoop::TimerId once = 0;
    bool registeredDuringTick = true;
    // Reading the id inside the callback shows that a one-off timer is already unregistered while
    // it runs.
    once = loop->AddTimer(5, false, [&] { registeredDuringTick = loop->IsValid(once); });
    EXPECT_EQ(Advance(100), 1);
    EXPECT_FALSE(registeredDuringTick);
    EXPECT_EQ(Advance(100), 0);
}

TEST_F(RunLoopTest, TicksRunOnlyOnTheLoopsOwnThread) {
    auto here = RunLoop::Current();
    std::shared_ptr<RunLoop> there;
    std::thread::id tickThread;
    int ticks = 0;
    std::thread worker([&] {
        there = RunLoop::Current();
        there->AddTimer(10, false, [&] { ++ticks, tickThread = std::this_thread::get_id(); });
    });
    worker.join();
    ASSERT_NE(there, here);
    EXPECT_EQ(here->RunFor(100), 0);  // this thread's loop knows nothing of it
    EXPECT_EQ(ticks, 0);

    // Added from here to another thread's loop: it fires when that thread pumps, there.
    std::promise<std::shared_ptr<RunLoop>> handOver;
    // Hands its loop over, waits until the main thread has added a timer, then moves the shared
    // clock 10 ms, past the 5 ms interval, and serves the timer on this thread.
    std::thread pump([&] {
        auto mine = RunLoop::Current();
        handOver.set_value(mine);
        while (mine->TimerCount() == 0) std::this_thread::yield();
        clock_.Advance(10);
        mine->ProcessDue();
    });
    std::shared_ptr<RunLoop> const other = handOver.get_future().get();
    std::thread::id const pumpId = pump.get_id();
    other->AddTimer(5, false, [&] { ++ticks, tickThread = std::this_thread::get_id(); });
    pump.join();
    EXPECT_EQ(ticks, 1);
    EXPECT_EQ(tickThread, pumpId);
    // TearDown checks only the test thread's loop, so this timer, left on the finished worker's
    // loop, does not fail the test.
    EXPECT_EQ(there->TimerCount(), 1);  // never pumped: never fired
}

// ---------------------------------------------------------------------------------------
// MMTimer

class CountingTimer : public vok::MMTimer {
public:
    // Counts first, then calls the hook, which may stop, restart or delete this object; nothing of
    // the object is touched after the hook returns.
    void OnTimerCallback() override {
        ++ticks;
        if (onTick) onTick(this);
    }
    int ticks = 0;
    std::function<void(CountingTimer*)> onTick;
};

using MMTimerTest = ManualTime;

TEST_F(MMTimerTest, DefaultTimerRepeatsTwentyTimesASecond) {
    CountingTimer t;
    // The defaults are 50 ms and repeating, so a second holds 20 ticks.
    EXPECT_EQ(t.GetInterval(), 50);
    EXPECT_FALSE(t.IsOneOff());
    EXPECT_FALSE(t.HasTimer());
    EXPECT_TRUE(t.StartTimer());
    EXPECT_TRUE(t.HasTimer());
    RunLoop::Current()->RunFor(1000);
    EXPECT_EQ(t.ticks, 20);
    EXPECT_TRUE(t.StopTimer());
    // Stopping a timer that is already stopped reports false.
    EXPECT_FALSE(t.StopTimer());
    RunLoop::Current()->RunFor(1000);
    EXPECT_EQ(t.ticks, 20);
}

TEST_F(MMTimerTest, OneOffTickIsPostponedByARestartAndDroppedByAStop) {
    CountingTimer t;
    t.SetOneOff(true);
    t.SetInterval(1500);
    t.StartTimer();
    EXPECT_EQ(Advance(1000), 0);
    // The start at 1000 was due at 2500; restarting at 2000 moves the tick to 3500, so nothing
    // comes 1499 ms later and the tick comes one ms after that.
    t.StartTimer();  // postpones the tick to 1.5 s after this call
    EXPECT_EQ(Advance(1499), 0);
    EXPECT_EQ(Advance(1), 1);
    EXPECT_EQ(Advance(5000), 0);
    EXPECT_EQ(t.ticks, 1);
    EXPECT_TRUE(t.HasTimer());  // held, idle, until stopped
    EXPECT_TRUE(t.StopTimer());

    t.StartTimer();
    EXPECT_EQ(Advance(1000), 0);
    EXPECT_TRUE(t.StopTimer());
    EXPECT_EQ(Advance(5000), 0);
    EXPECT_EQ(t.ticks, 1);
}

TEST_F(MMTimerTest, CallbacksMayStopRestartOrDeleteTheirTimer) {
    enum Action { kStop, kRestart, kDelete };
    struct Case { char const* name; bool oneOff; Action action; int ticksIn1s; };
    // Restarting inside a one-off tick re-arms it every time, giving 20 ticks at the default 50
    // ms; stopping or deleting inside the first tick leaves only one.
    Case const cases[] = {
        {"stop inside a repeating tick", false, kStop, 1},
        {"restart inside a one-off tick", true, kRestart, 20},
        {"repeating owner deleted inside its tick", false, kDelete, 1},
        {"one-off owner deleted inside its tick", true, kDelete, 1},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        auto* t = new CountingTimer;
        int ticks = 0;
        t->SetOneOff(c.oneOff);
        t->onTick = [&ticks, &c](CountingTimer* self) {
            ++ticks;
            if (c.action == kStop) self->StopTimer();
            if (c.action == kRestart) self->StartTimer();
            if (c.action == kDelete) delete self;
        };
        t->StartTimer();
        RunLoop::Current()->RunFor(1000);
        EXPECT_EQ(ticks, c.ticksIn1s);
        // The deleting cases have already freed themselves inside their tick.
        if (c.action != kDelete) delete t;
    }
}

TEST_F(MMTimerTest, DeletingTheOwnerDropsItsPendingTick) {
    int ticks = 0;
    {
        CountingTimer t;
        t.SetOneOff(true);
        t.onTick = [&](CountingTimer*) { ++ticks; };
        t.StartTimer();
        // 10 ms of the default 50 ms interval: the tick is still pending when the object goes out
        // of scope.
        Advance(10);
    }
    // The destructor removed the pending tick, so nothing fires later and TearDown finds no timer.
    EXPECT_EQ(Advance(1000), 0);
    EXPECT_EQ(ticks, 0);
}

// On the steady clock: a smoke test that real waiting happens (no exact count).
TEST(MMTimerSteadyClock, TicksWhileTheLoopIsPumped) {
    // No fixture here: the real clock and real waiting; a 10 ms interval over 100 ms allows at
    // most 10 ticks, and the lower bound asks for only one.
    CountingTimer t;
    t.SetInterval(10);
    t.StartTimer();
    RunLoop::Current()->RunFor(100);
    t.StopTimer();
    EXPECT_GE(t.ticks, 1);
    EXPECT_LE(t.ticks, 10);
}

}  // namespace
