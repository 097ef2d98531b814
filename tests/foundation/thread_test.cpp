#include "foundation/thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <functional>
#include <stdexcept>
#include <thread>

namespace {

// A thread whose run is a function; it stops its thread in its own destructor.
class Worker : public vok::Thread {
public:
    explicit Worker(std::function<void(Worker&)> run) : vok::Thread("Worker"), run_(std::move(run)) {}
    ~Worker() override { StopThread(100); }
    void OnRun() override {
        // Counted in and out, also when a cancellation unwinds the run.
        struct Inside {
            Worker& w;
            explicit Inside(Worker& worker) : w(worker) {
                int const now = ++w.inside;
                int seen = w.mostInside.load();
                while (now > seen && !w.mostInside.compare_exchange_weak(seen, now)) {
                }
                ++w.runs;
            }
            ~Inside() { --w.inside, ++w.unwound; }
        } const in(*this);
        run_(*this);
        ++finished;
    }

    std::atomic<int> inside{0}, mostInside{0}, runs{0}, finished{0}, unwound{0};

private:
    std::function<void(Worker&)> run_;
};

// Polls the exit request, as a well-behaved run does.
void PollExit(Worker& w) {
    while (!w.IsExitRequested()) vok::Thread::SleepThread(2);
}

template <typename Done>
bool Eventually(Done done) {
    for (int i = 0; i < 2000; ++i) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return done();
}

TEST(Thread, SchedulerPriorities) {
    struct Case { int priority, scheduler; };
    Case const cases[] = {{5, 58}, {0, 1}, {11, 127}, {-1, 1}, {1, 12}, {10, 115}, {INT_MAX, 127}, {INT_MIN, 1}};
    for (auto const& c : cases) {
        SCOPED_TRACE(c.priority);
        EXPECT_EQ(vok::Thread::SchedulerPriority(c.priority), c.scheduler);
    }
    Worker w(PollExit);
    ASSERT_TRUE(w.StartThread(5));  // the default scheduler refuses 58: the thread runs anyway
    EXPECT_EQ(w.GetSchedulerPriority(), 58);
    w.StopThread(1000);
}

TEST(Thread, StopWithTimeOutLetsAPollingRunFinish) {
    int const before = vok::Thread::RunningThreadCount();
    Worker w(PollExit);
    EXPECT_EQ(w.GetThreadName(), "Worker");
    ASSERT_TRUE(w.StartThread(5));
    ASSERT_TRUE(Eventually([&] { return w.runs == 1; }));
    EXPECT_TRUE(w.IsThreadRunning());
    EXPECT_NE(w.GetThreadId(), pthread_t(0));
    EXPECT_FALSE(pthread_equal(w.GetThreadId(), vok::Thread::GetCurrentThreadId()));
    EXPECT_EQ(vok::Thread::RunningThreadCount(), before + 1);

    w.StopThread(1000);
    EXPECT_EQ(w.finished, 1);  // returned by itself: not cancelled
    EXPECT_FALSE(w.IsThreadRunning());
    EXPECT_EQ(w.GetThreadId(), pthread_t(0));
    EXPECT_EQ(vok::Thread::RunningThreadCount(), before);
}

TEST(Thread, StopWithoutTimeOutCancelsABlockedRunAndUnwindsIt) {
    vok::WaitableEvent never;
    Worker w([&](Worker&) { never.Wait(-1); });
    ASSERT_TRUE(w.StartThread(3));
    ASSERT_TRUE(Eventually([&] { return w.runs == 1; }));
    w.StopThread(0);
    // StopThread returns once the thread has ended: its run was unwound, never finished.
    EXPECT_FALSE(w.IsThreadRunning());
    EXPECT_EQ(w.unwound, 1);
    EXPECT_EQ(w.finished, 0);
    // The cancelled wait gave its event's lock back.
    never.Signal();
    EXPECT_TRUE(never.Wait(0));
}

// Stop-then-start, as the sample display does for each new file, with a run that ignores the
// exit request: every stop cancels, and no two runs ever overlap on the object.
TEST(Thread, RestartAfterCancellingNeverOverlapsTwoRuns) {
    Worker w([](Worker&) {
        for (;;) vok::Thread::SleepThread(1);
    });
    for (int i = 0; i < 25; ++i) {
        ASSERT_TRUE(w.StartThread(5));
        w.StopThread(i % 3);  // 0, 1 and 2 ms: cancelled at once or after a short wait
        EXPECT_FALSE(w.IsThreadRunning());
    }
    EXPECT_EQ(w.mostInside, 1);
    EXPECT_EQ(w.unwound, w.runs);
    EXPECT_EQ(w.inside, 0);
}

TEST(Thread, ARunThatEndsByItselfCanBeStartedAgain) {
    Worker w([](Worker&) {});
    for (int i = 1; i <= 3; ++i) {
        ASSERT_TRUE(w.StartThread(5));
        EXPECT_TRUE(w.WaitForThreadToExit(-1));
        EXPECT_EQ(w.finished, i);
    }
    EXPECT_TRUE(w.WaitForThreadToExit(12));  // nothing runs: true at once
}

TEST(Thread, WaitForThreadToExitGivesUpAfterItsPolls) {
    Worker w(PollExit);
    w.StartThread(5);
    EXPECT_FALSE(w.WaitForThreadToExit(12));  // two polls of 5 ms
    EXPECT_FALSE(w.WaitForThreadToExit(4));   // no poll at all
    EXPECT_TRUE(w.IsThreadRunning());
    w.SignalThreadExit();
    EXPECT_TRUE(w.WaitForThreadToExit(-1));
    EXPECT_EQ(w.finished, 1);
}

TEST(Thread, NotifyWakesARunWaitingInWaitThread) {
    std::atomic<int> wakeUps{0};
    Worker w([&](Worker& self) {
        while (!self.IsExitRequested())
            if (self.WaitThread(-1) && !self.IsExitRequested()) ++wakeUps;
    });
    w.StartThread(5);
    for (int i = 1; i <= 3; ++i) {
        w.NotifyThread();
        ASSERT_TRUE(Eventually([&] { return wakeUps == i; }));
    }
    w.StopThread(1000);  // wakes the wait itself
    EXPECT_EQ(w.finished, 1);
}

TEST(Thread, StartOnARunningThreadOnlyClearsTheExitRequest) {
    Worker w([](Worker& self) {
        // Stopping from inside the run only asks; the run then ends by itself.
        while (!self.IsExitRequested()) vok::Thread::SleepThread(1);
        self.StopThread(1000);
    });
    w.StartThread(5);
    ASSERT_TRUE(Eventually([&] { return w.runs == 1; }));
    pthread_t const id = w.GetThreadId();
    w.SignalThreadExit();
    ASSERT_TRUE(w.StartThread(5));
    EXPECT_FALSE(w.IsExitRequested());
    EXPECT_TRUE(pthread_equal(w.GetThreadId(), id) || !w.IsThreadRunning());
    w.SignalThreadExit();
    EXPECT_TRUE(w.WaitForThreadToExit(-1));
    EXPECT_EQ(w.runs, 1);
    EXPECT_EQ(w.finished, 1);
}

TEST(Thread, AnExceptionEscapingTheRunEndsIt) {
    Worker w([](Worker&) { throw std::runtime_error("run failed"); });
    w.StartThread(5);
    EXPECT_TRUE(w.WaitForThreadToExit(-1));
    EXPECT_EQ(w.runs, 1);
    EXPECT_EQ(w.finished, 0);
    EXPECT_EQ(w.unwound, 1);
}

// ---------------------------------------------------------------------------------------

TEST(WaitableEvent, AutoResetAndTimeOuts) {
    vok::WaitableEvent e;
    EXPECT_NE(e.GetHandle(), nullptr);
    EXPECT_FALSE(e.Wait(0));
    EXPECT_FALSE(e.Wait(20));
    e.Signal();
    EXPECT_TRUE(e.Wait(-1));
    EXPECT_FALSE(e.Wait(0));  // consumed
    e.Signal();
    e.Reset();
    EXPECT_FALSE(e.Wait(0));
    e.Signal();
    e.Signal();  // not counted: one signal is pending at most
    EXPECT_TRUE(e.Wait(5));
    EXPECT_FALSE(e.Wait(0));
}

TEST(WaitableEvent, OneSignalReleasesExactlyOneWaiter) {
    vok::WaitableEvent e;
    std::atomic<int> released{0};
    std::thread a([&] { e.Wait(-1), ++released; });
    std::thread b([&] { e.Wait(-1), ++released; });
    e.Signal();
    ASSERT_TRUE(Eventually([&] { return released == 1; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(released, 1);
    e.Signal();
    a.join();
    b.join();
    EXPECT_EQ(released, 2);
}

// A waiter with a short time-out, called again and again: every signal must reach it, also
// one that lands just as a wait times out.
TEST(WaitableEvent, NoSignalIsLostToATimeOut) {
    vok::WaitableEvent e;
    constexpr int kSignals = 1000;
    std::atomic<int> received{0};
    std::atomic<bool> stop{false};
    std::thread waiter([&] {
        while (!stop)
            if (e.Wait(1)) ++received;
    });
    for (int i = 1; i <= kSignals; ++i) {
        e.Signal();
        ASSERT_TRUE(Eventually([&] { return received == i; })) << "signal " << i << " was lost";
    }
    stop = true;
    waiter.join();
    EXPECT_EQ(received, kSignals);
}

TEST(CriticalSection, IsRecursiveAndExcludesOtherThreads) {
    vok::CriticalSection cs;
    cs.Lock();
    EXPECT_TRUE(cs.TryLock());
    bool otherGotIt = true;
    std::thread([&] { otherGotIt = cs.TryLock(); }).join();
    EXPECT_FALSE(otherGotIt);
    cs.Unlock();
    std::thread([&] { otherGotIt = cs.TryLock(); }).join();
    EXPECT_FALSE(otherGotIt);  // still held once
    cs.Unlock();
    std::thread([&] {
        otherGotIt = cs.TryLock();
        if (otherGotIt) cs.Unlock();
    }).join();
    EXPECT_TRUE(otherGotIt);
}

}  // namespace
