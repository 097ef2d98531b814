#include "foundation/thread.h"

#include "foundation/storage.h"

#include <cassert>
#include <cerrno>
#include <cstdint>
#include <ctime>
#include <sched.h>

#if defined(__GLIBCXX__)
#include <cxxabi.h>
#define VOK_HAVE_FORCED_UNWIND 1
#endif

namespace vok {

namespace {

// Holds a locked pthread mutex and unlocks it when the scope ends, also when a thread
// cancellation unwinds through a condition wait (which re-acquires the mutex first).
class MutexUnlocker {
public:
    explicit MutexUnlocker(pthread_mutex_t* m) : m_(m) {}
    ~MutexUnlocker() { pthread_mutex_unlock(m_); }
    MutexUnlocker(MutexUnlocker const&) = delete;
    MutexUnlocker& operator=(MutexUnlocker const&) = delete;

private:
    pthread_mutex_t* m_;
};

class SectionLock {
public:
    explicit SectionLock(CriticalSection& s) : s_(s) { s_.Lock(); }
    ~SectionLock() { s_.Unlock(); }
    SectionLock(SectionLock const&) = delete;
    SectionLock& operator=(SectionLock const&) = delete;

private:
    CriticalSection& s_;
};

timespec MonotonicDeadline(int ms) {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    t.tv_sec += ms / 1000;
    t.tv_nsec += long(ms % 1000) * 1'000'000L;
    if (t.tv_nsec >= 1'000'000'000L) {
        t.tv_sec += 1;
        t.tv_nsec -= 1'000'000'000L;
    }
    return t;
}

// The threads whose procedure runs. Made on first use and never freed: a detached
// procedure may still reach it while the process shuts down.
struct RunningThreads {
    CriticalSection lock;
    ValArray<Thread*> threads{4};
};

RunningThreads& Running() {
    static RunningThreads* list = new RunningThreads;
    return *list;
}

constexpr int kStartWaitMs = 10000;
constexpr int kPollMs = 5;

}  // namespace

// --- CriticalSection ---------------------------------------------------------------------------

CriticalSection::CriticalSection() {
    pthread_mutexattr_t attr;
    pthread_mutexattr_init(&attr);
    pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(&mutex_, &attr);
    pthread_mutexattr_destroy(&attr);
}

CriticalSection::~CriticalSection() { pthread_mutex_destroy(&mutex_); }
void CriticalSection::Lock() { pthread_mutex_lock(&mutex_); }
bool CriticalSection::TryLock() { return pthread_mutex_trylock(&mutex_) == 0; }
void CriticalSection::Unlock() { pthread_mutex_unlock(&mutex_); }

// --- WaitableEvent -------------------------------------------------------------------------------

struct WaitableEvent::Record {
    pthread_cond_t condition;
    pthread_mutex_t mutex;
    bool signalled = false;
};

WaitableEvent::WaitableEvent() : record_(new Record) {
    pthread_condattr_t attr;
    pthread_condattr_init(&attr);
    pthread_condattr_setclock(&attr, CLOCK_MONOTONIC);
    pthread_cond_init(&record_->condition, &attr);
    pthread_condattr_destroy(&attr);
    pthread_mutex_init(&record_->mutex, nullptr);
}

WaitableEvent::~WaitableEvent() {
    pthread_cond_destroy(&record_->condition);
    pthread_mutex_destroy(&record_->mutex);
    delete record_;
}

bool WaitableEvent::Wait(int timeoutMs) {
    Record& r = *record_;
    pthread_mutex_lock(&r.mutex);
    MutexUnlocker unlock(&r.mutex);
    if (timeoutMs < 0) {
        while (!r.signalled) pthread_cond_wait(&r.condition, &r.mutex);
    } else if (!r.signalled && timeoutMs > 0) {
        // One deadline for the whole wait: wake-ups without the flag do not extend it.
        timespec const deadline = MonotonicDeadline(timeoutMs);
        while (!r.signalled)
            if (pthread_cond_timedwait(&r.condition, &r.mutex, &deadline) == ETIMEDOUT) break;
    }
    // Also after a time-out: a signal that arrived meanwhile is ours, not lost.
    if (!r.signalled) return false;
    r.signalled = false;
    return true;
}

void WaitableEvent::Signal() {
    pthread_mutex_lock(&record_->mutex);
    record_->signalled = true;
    pthread_cond_broadcast(&record_->condition);
    pthread_mutex_unlock(&record_->mutex);
}

void WaitableEvent::Reset() {
    pthread_mutex_lock(&record_->mutex);
    record_->signalled = false;
    pthread_mutex_unlock(&record_->mutex);
}

// --- Thread ------------------------------------------------------------------------------------------

Thread::Thread(String const& name) : name_(name) {}

Thread::~Thread() {
    // The subclass's destructor stops the thread while OnRun's data still exists; a thread
    // running now would run on a half-destroyed object.
    assert(!IsThreadRunning() && "vok::Thread destroyed while running: stop it in the subclass destructor");
    if (IsThreadRunning()) StopThread(100);
    SectionLock lock(lock_);
    ReapThread();
}

int Thread::SchedulerPriority(int priority) {
    int64_t const p = 126 * int64_t(priority) / 11 + 1;
    return p < 1 ? 1 : (p > 127 ? 127 : int(p));
}

// Runs OnRun; an exception escaping it ends the run, it has nowhere else to go. A
// cancellation's unwind is no exception of that kind and goes on to the thread's end. (The
// unwind carries no C++ object, which the sanitizer's null-reference check would report at
// the handler that names its type.)
__attribute__((no_sanitize("null"))) void Thread::RunGuarded(Thread& thread) {
    try {
        thread.OnRun();
#if defined(VOK_HAVE_FORCED_UNWIND)
    } catch (abi::__forced_unwind&) {
        throw;
#endif
    } catch (...) {
    }
}

void* VokThreadProc(void* arg) {
    // No cancellation until the end of the run is guaranteed to be recorded.
    int oldState = 0;
    pthread_setcancelstate(PTHREAD_CANCEL_DISABLE, &oldState);
    Thread* const thread = static_cast<Thread*>(arg);
    pthread_t const self = pthread_self();
    {
        SectionLock lock(Running().lock);
        Running().threads.Add(thread);
    }
    thread->threadId_.store(self);

    // Runs on return and on cancellation alike.
    struct EndOfRun {
        Thread* thread;
        pthread_t self;
        ~EndOfRun() { thread->EndRun(self); }
    } const end{thread, self};
    pthread_setcancelstate(PTHREAD_CANCEL_ENABLE, &oldState);

    if (thread->start_.Wait(kStartWaitMs)) Thread::RunGuarded(*thread);
    return nullptr;
}

void Thread::EndRun(pthread_t self) {
    {
        SectionLock lock(Running().lock);
        Running().threads.RemoveObject(this);
    }
    pthread_t mine = self;
    threadId_.compare_exchange_strong(mine, 0);
    mine = self;
    handle_.compare_exchange_strong(mine, 0);  // the last touch of this object
}

void Thread::ReapThread() {
    if (joinable_ == 0) return;
    if (pthread_equal(joinable_, pthread_self()))
        pthread_detach(joinable_);
    else
        pthread_join(joinable_, nullptr);
    joinable_ = 0;
}

bool Thread::StartThread(int priority) {
    SectionLock lock(lock_);
    exitRequested_.store(false);
    if (IsThreadRunning()) return true;
    // The previous run has cleared its state; make sure its thread is gone too.
    ReapThread();
    start_.Reset();  // a start signal no run consumed must not start this one early
    pthread_t handle = 0;
    if (pthread_create(&handle, nullptr, &VokThreadProc, this) != 0) return false;
    joinable_ = handle;
    handle_.store(handle);
    int const scheduler = SchedulerPriority(priority);
    schedulerPriority_.store(scheduler);
    int policy = 0;
    sched_param param{};
    if (pthread_getschedparam(handle, &policy, &param) == 0) {
        param.sched_priority = scheduler;
        // Refused (EINVAL) under the default time-sharing policy, which has no priorities.
        pthread_setschedparam(handle, policy, &param);
    }
    start_.Signal();
    return true;
}

void Thread::StopThread(int timeoutMs) {
    SectionLock lock(lock_);
    if (!IsThreadRunning()) {
        ReapThread();
        return;
    }
    exitRequested_.store(true);
    notify_.Signal();
    // Called from OnRun itself: the request is all that can be done.
    if (pthread_equal(handle_.load(), pthread_self())) return;
    if (timeoutMs != 0) WaitForThreadToExit(timeoutMs);
    // The thread is joinable until ReapThread: cancelling it is safe even if it has just
    // ended by itself.
    if (IsThreadRunning()) pthread_cancel(joinable_);
    // Wait until the thread has really ended (returned, or unwound by the cancellation);
    // its procedure has cleared its list entry, id and handle by then.
    ReapThread();
}

bool Thread::WaitForThreadToExit(int timeoutMs) {
    if (!IsThreadRunning()) return true;
    int const polls = timeoutMs > 0 ? timeoutMs / kPollMs : -1;
    for (int i = 0; polls < 0 || i < polls; ++i) {
        SleepThread(kPollMs);
        if (!IsThreadRunning()) return true;
    }
    return false;
}

void Thread::SleepThread(int ms) {
    if (ms <= 0) return;
    timespec request{ms / 1000, long(ms % 1000) * 1'000'000L};
    timespec remaining{};
    while (nanosleep(&request, &remaining) != 0 && errno == EINTR) request = remaining;
}

void Thread::YieldThread() { sched_yield(); }

int Thread::RunningThreadCount() {
    SectionLock lock(Running().lock);
    return Running().threads.Count();
}

}  // namespace vok
