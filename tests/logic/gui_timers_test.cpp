// The timed GUI utilities on a manual run-loop clock: the visibility trigger's delayed hide and
// the steppers' auto repeat, and modules deleted with a tick pending.
#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "modules/logic/gui_steppers.h"
#include "modules/logic/gui_visibility.h"
#include "platform/system/runloop.h"
#include "support/hosts.h"

namespace {

using vok::host::GuiHost;

class GuiTimers : public ::testing::Test {
protected:
    void SetUp() override { vok::sys::SetRunLoopClock(&clock_); }
    void TearDown() override {
        // Nothing may stay behind on the loop (a deleted module's tick least of all).
        EXPECT_EQ(vok::sys::RunLoop::Current()->TimerCount(), 0);
        vok::sys::SetRunLoopClock(nullptr);
    }
    // Moves the clock by ms, firing what falls due.
    static int Pump(double ms) { return vok::sys::RunLoop::Current()->RunFor(ms); }
    double now() { return clock_.NowMs(); }

    vok::sys::ManualRunLoopClock clock_;
};

// --- visibility --------------------------------------------------------------------------------

using V = SemVisibilityTrigger;

void input(GuiHost& host, int k, bool value) { host.set(V::kFirstInput + k, value); }

TEST_F(GuiTimers, VisibilityFollowsInputsAtOnceWithoutDelay) {
    auto host = vokt::Gui(L"VokVisibilityTrigger", {.echo = true});
    host.initialize();
    input(host, 2, true);
    EXPECT_TRUE(host.value<bool>(V::kVisible));
    EXPECT_EQ(host.value<int>(V::kIndex), 2);
    input(host, 2, false);
    EXPECT_FALSE(host.value<bool>(V::kVisible));
    EXPECT_EQ(host.value<int>(V::kIndex), 2);
    // Raw values: 4 bytes as an int, others by the first byte, none as false.
    host.setRaw(V::kFirstInput + 1, {0, 0, 1, 0});
    EXPECT_TRUE(host.value<bool>(V::kVisible));
    EXPECT_EQ(host.value<int>(V::kIndex), 1);
    host.setRaw(V::kFirstInput + 3, {});
    EXPECT_FALSE(host.value<bool>(V::kVisible));
    host.setRaw(V::kFirstInput + 3, {0, 1});
    EXPECT_FALSE(host.value<bool>(V::kVisible));
    host.setRaw(V::kFirstInput + 3, {5, 0, 0});
    EXPECT_TRUE(host.value<bool>(V::kVisible));
    EXPECT_TRUE(host.errors().empty());
}

TEST_F(GuiTimers, VisibilityHidesAfterTheLastFalse) {
    auto host = vokt::Gui(L"VokVisibilityTrigger", {.echo = true});
    host.set(V::kDelayedHide, true);
    host.set(V::kDuration, 0.5f);
    host.initialize();
    input(host, 0, true);
    input(host, 0, false);  // hide due at 500
    Pump(300);
    input(host, 0, false);  // again: due at 800, not 500
    Pump(499);
    EXPECT_TRUE(host.value<bool>(V::kVisible));
    Pump(1);
    EXPECT_FALSE(host.value<bool>(V::kVisible));
    EXPECT_EQ(now(), 800);
}

TEST_F(GuiTimers, VisibilityStaysWhenAnInputTurnsTrueBeforeTheTick) {
    auto host = vokt::Gui(L"VokVisibilityTrigger");
    host.set(V::kDelayedHide, true);
    host.set(V::kDuration, 0.5f);
    host.initialize();
    input(host, 0, true);
    input(host, 0, false);
    Pump(200);
    input(host, 1, true);
    Pump(1000);
    EXPECT_TRUE(host.value<bool>(V::kVisible));
    EXPECT_EQ(host.transmitted<bool>(V::kVisible), std::vector<bool>{true});
}

TEST_F(GuiTimers, VisibilityDurationChangeRestartsThePendingHide) {
    auto host = vokt::Gui(L"VokVisibilityTrigger", {.echo = true});
    host.set(V::kDelayedHide, true);
    host.set(V::kDuration, 0.5f);
    host.initialize();
    input(host, 0, true);
    input(host, 0, false);
    Pump(300);
    host.set(V::kDuration, 1.0f);  // a fresh full delay from now: due at 1300
    Pump(999);
    EXPECT_TRUE(host.value<bool>(V::kVisible));
    Pump(1);
    EXPECT_FALSE(host.value<bool>(V::kVisible));
    // After the hide fired, a change restarts once more; with the last input still false it
    // hides again (nothing changes).
    host.set(V::kDuration, 0.1f);
    EXPECT_EQ(Pump(100), 1);
    EXPECT_FALSE(host.value<bool>(V::kVisible));
}

TEST_F(GuiTimers, VisibilityDurationToInterval) {
    struct Case {
        float seconds;
        int ms;
    };
    for (Case c : {Case{0.0015f, 1}, Case{0.5f, 500}, Case{std::numeric_limits<float>::quiet_NaN(), 0}, Case{1e30f, INT32_MAX},
                   Case{-1e30f, INT32_MIN}, Case{std::numeric_limits<float>::infinity(), INT32_MAX}, Case{2147484.0f, INT32_MAX}}) {
        SCOPED_TRACE(c.seconds);
        auto host = vokt::Gui(L"VokVisibilityTrigger");
        host.set(V::kDuration, c.seconds);
        EXPECT_EQ(host.module<V>()->GetInterval(), c.ms);
    }
    // An interval of 0 or less fires at the loop's shortest interval, 1 ms.
    auto host = vokt::Gui(L"VokVisibilityTrigger");
    host.set(V::kDelayedHide, true);
    host.set(V::kDuration, std::numeric_limits<float>::quiet_NaN());
    host.initialize();
    input(host, 0, true);
    input(host, 0, false);
    Pump(1);
    EXPECT_FALSE(host.value<bool>(V::kVisible));
    // A huge one stays pending.
    host.set(V::kDuration, 1e30f);
    input(host, 0, true);
    input(host, 0, false);
    Pump(100000);
    EXPECT_TRUE(host.value<bool>(V::kVisible));
}

// Until initialize the timer repeats, as it starts out.
TEST_F(GuiTimers, VisibilityTimerRepeatsUntilInitialize) {
    auto host = vokt::Gui(L"VokVisibilityTrigger");
    host.set(V::kDelayedHide, true);
    host.set(V::kDuration, 0.01f);
    input(host, 0, false);
    EXPECT_EQ(Pump(50), 5);
    host.initialize();
    input(host, 0, false);
    EXPECT_EQ(Pump(50), 1);
}

TEST_F(GuiTimers, DeletedModulesGetNoTick) {
    {
        auto host = vokt::Gui(L"VokVisibilityTrigger");
        host.set(V::kDelayedHide, true);
        host.initialize();
        input(host, 0, false);
        auto stepper = vokt::Gui(L"VokIncrementGuiInt");
        stepper.set(SemIncrementGuiType<int>::kAutoRepeat, true);
        stepper.set(SemIncrementGuiType<int>::kIncrement, true);
        auto list = vokt::Gui(L"VokIncrementGuiList");
        list.set(SemIncrementGuiList::kItemList, L"a,b");
        list.set(SemIncrementGuiList::kAutoRepeat, true);
        list.set(SemIncrementGuiList::kDecrement, true);
        EXPECT_EQ(vok::sys::RunLoop::Current()->TimerCount(), 3);
    }
    EXPECT_EQ(Pump(1000), 0);
}

// --- steppers ----------------------------------------------------------------------------------

using I = SemIncrementGuiType<int>;

void setRepeating(GuiHost& host) {
    host.set(I::kMaximum, 99);
    host.set(I::kCount, 100);
    host.set(I::kAutoRepeat, true);
    host.set(I::kAutoDelay, 10);
    host.set(I::kAutoSpeed, 50);
}

TEST_F(GuiTimers, StepperRepeatsAfterTheDelay) {
    for (bool echo : {false, true}) {
        SCOPED_TRACE(echo);
        auto host = vokt::Gui(L"VokIncrementGuiInt", {.echo = echo});
        setRepeating(host);
        double const start = now();
        std::vector<double> steps;
        host.set(I::kIncrement, true);  // a step at once
        steps.push_back(now() - start);
        for (int ms = 0; ms < 800; ++ms) {
            int const before = host.value<int>(I::kPosition);
            Pump(1);
            if (host.value<int>(I::kPosition) != before) steps.push_back(now() - start);
        }
        EXPECT_EQ(steps, (std::vector<double>{0, 550, 600, 650, 700, 750, 800}));
        EXPECT_EQ(host.value<int>(I::kValue), 7);
        host.set(I::kIncrement, false);  // release: stops
        EXPECT_EQ(Pump(1000), 0);
        EXPECT_EQ(host.value<int>(I::kPosition), 7);
        EXPECT_TRUE(host.errors().empty());
    }
}

TEST_F(GuiTimers, StepperSpeedChanges) {
    auto host = vokt::Gui(L"VokIncrementGuiInt");
    setRepeating(host);
    host.set(I::kAutoDelay, 0);
    host.set(I::kAutoSpeed, 20);  // idle: only the next interval
    EXPECT_EQ(Pump(100), 0);
    host.set(I::kDecrement, true);  // at 0 without wrap: stays
    host.set(I::kWrap, true);
    Pump(20);  // wraps down to the last position
    EXPECT_EQ(host.value<int>(I::kPosition), 99);
    EXPECT_EQ(host.value<int>(I::kValue), 99);
    host.set(I::kAutoSpeed, 100);  // held: from now on every 100 ms
    EXPECT_EQ(Pump(99), 0);
    EXPECT_EQ(Pump(1), 1);
    EXPECT_EQ(host.value<int>(I::kPosition), 98);
    host.set(I::kDecrement, false);
}

TEST_F(GuiTimers, ListStepperRepeats) {
    using L = SemIncrementGuiList;
    auto host = vokt::Gui(L"VokIncrementGuiList", {.echo = true});
    host.set(L::kItemList, L"range 0,1000");
    host.set(L::kAutoRepeat, true);
    host.set(L::kAutoDelay, 2);
    host.set(L::kAutoSpeed, 10);
    host.set(L::kIncrement, true);
    Pump(50);  // steps at 0, 30, 40, 50
    EXPECT_EQ(host.value<int>(L::kChoice), 4);
    host.set(L::kIncrement, false);
    // Released without AutoRepeat: the timer goes on.
    host.set(L::kIncrement, true);
    host.set(L::kAutoRepeat, false);
    host.set(L::kIncrement, false);
    Pump(50);  // counts two ticks again, then steps at 80, 90, 100
    EXPECT_EQ(host.value<int>(L::kChoice), 8);
    host.set(L::kAutoRepeat, true);
    host.set(L::kIncrement, false);
    EXPECT_EQ(Pump(100), 0);
}

}  // namespace
