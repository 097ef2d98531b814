// Worker threads, events and locks on POSIX threads.
//
//   vok::CriticalSection  a recursive mutex: the owning thread may lock it again and unlocks
//                         it as often.
//   vok::WaitableEvent    an auto-reset event: Signal sets it and wakes every waiter, the
//                         first waiter to run consumes it, so each signal releases exactly
//                         one Wait. Time-outs in milliseconds (negative: no limit, 0: poll),
//                         measured on the monotonic clock. A signal that lands as a wait
//                         times out is consumed by that wait, which then answers true.
//   vok::Thread           runs a subclass's OnRun on a thread of its own, with an exit
//                         request that OnRun polls (IsExitRequested), a wake-up event
//                         (WaitThread / NotifyThread), a 0 ... 10 priority, and a stop that
//                         waits and then cancels.
//
// Stopping: StopThread sets the exit request, wakes the thread, waits for OnRun to return
// (up to the time-out; 0: no wait; negative: no limit), and cancels a thread still running
// then (POSIX deferred cancellation: it ends at its next cancellation point, e.g. a wait,
// a sleep or a file read). Either way StopThread returns only once that thread has really
// ended, so a following StartThread never runs two OnRun on one object.
//
// Destruction: a subclass stops its thread in its own destructor (StopThread), while its
// members still exist; the base destructor expects the thread to be stopped already.
//
// Cancellation unwinds the thread's stack: keep locks and resources that OnRun holds in
// scoped objects, and never swallow the unwind (a catch (...) must rethrow
// abi::__forced_unwind first).
#pragma once

#include "foundation/string.h"

#include <pthread.h>

#include <atomic>

namespace vok {

class CriticalSection {
public:
    CriticalSection();
    ~CriticalSection();
    CriticalSection(CriticalSection const&) = delete;
    CriticalSection& operator=(CriticalSection const&) = delete;

    void Lock();
    // True when the mutex was acquired (always for the thread that holds it already).
    bool TryLock();
    void Unlock();

private:
    pthread_mutex_t mutex_;
};

class WaitableEvent {
public:
    WaitableEvent();
    ~WaitableEvent();
    WaitableEvent(WaitableEvent const&) = delete;
    WaitableEvent& operator=(WaitableEvent const&) = delete;

    // True when the event was signalled (and consumes it), false on time-out.
    bool Wait(int timeoutMs);
    void Signal();
    void Reset();
    // The address of the event's record (condition, mutex and flag).
    void* GetHandle() const { return record_; }

private:
    struct Record;
    Record* record_;
};

class Thread;
// The procedure every vok::Thread runs on its own thread.
void* VokThreadProc(void* thread);

class Thread {
public:
    explicit Thread(String const& name);
    virtual ~Thread();
    Thread(Thread const&) = delete;
    Thread& operator=(Thread const&) = delete;

    // Runs on the new thread; returns when the exit request is set.
    virtual void OnRun() = 0;

    // Clears the exit request; when no thread runs, starts one at the given priority (0 ... 10,
    // see SchedulerPriority) that calls OnRun. A thread that is already running only has its
    // exit request cleared. True when a thread runs afterwards.
    bool StartThread(int priority);
    // See the header comment. From inside OnRun it only sets the exit request.
    void StopThread(int timeoutMs);
    // True at once when no thread runs; otherwise polls every 5 ms, at most timeoutMs / 5
    // times when timeoutMs > 0 and without limit otherwise; true as soon as OnRun has ended.
    bool WaitForThreadToExit(int timeoutMs);
    bool IsThreadRunning() const { return handle_.load() != 0; }

    // Sleeps inside OnRun until NotifyThread (or StopThread) wakes it, or the time-out.
    bool WaitThread(int timeoutMs) { return notify_.Wait(timeoutMs); }
    void NotifyThread() { notify_.Signal(); }
    // Sets the exit request without waking the thread.
    void SignalThreadExit() { exitRequested_.store(true); }
    // The exit request, for OnRun to poll.
    bool IsExitRequested() const { return exitRequested_.load(); }

    // The running thread's identity, 0 when none runs.
    pthread_t GetThreadId() const { return threadId_.load(); }
    String GetThreadName() const { return name_; }
    // Stored, never applied.
    void SetAffinityMask(unsigned int mask) { affinityMask_ = mask; }
    unsigned int GetAffinityMask() const { return affinityMask_; }
    // The scheduler priority the last StartThread that started a thread asked for (0 before).
    int GetSchedulerPriority() const { return schedulerPriority_.load(); }

    // The scheduler priority of a 0 ... 10 priority: 126 * priority / 11 + 1 (integer
    // division), clamped to 1 ... 127; 0 ... 10 give 1, 12, 23, 35, 46, 58, 69, 81, 92, 104, 115.
    static int SchedulerPriority(int priority);
    static pthread_t GetCurrentThreadId() { return pthread_self(); }
    // Does nothing.
    static void SetCurrentThreadAffinityMask(unsigned int) {}
    // Sleeps ms milliseconds (nothing for ms <= 0).
    static void SleepThread(int ms);
    static void YieldThread();
    // The number of vok::Thread objects whose thread runs, process-wide.
    static int RunningThreadCount();

private:
    friend void* VokThreadProc(void* thread);

    static void RunGuarded(Thread& thread);

    // Joins the last thread started when it has ended (or detaches it when that thread is
    // the caller). Under lock_.
    void ReapThread();
    // The end of a run, on the thread itself: list entry, thread id, and the handle last;
    // nothing of the object is touched after the handle is cleared.
    void EndRun(pthread_t self);

    String name_;
    std::atomic<pthread_t> threadId_{0};
    std::atomic<pthread_t> handle_{0};
    std::atomic<bool> exitRequested_{false};
    CriticalSection lock_;
    unsigned int affinityMask_ = 0;
    WaitableEvent notify_;
    WaitableEvent start_;
    std::atomic<int> schedulerPriority_{0};
    // The last thread started and not joined yet (under lock_); 0 when none.
    pthread_t joinable_ = 0;
};

}  // namespace vok
