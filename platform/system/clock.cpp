/*
 * Every clock read goes to the installed source, or else to one real clock built on first use. The
 * real clock takes its counter and host time from a single CLOCK_MONOTONIC reading in nanoseconds,
 * and its time of day from gettimeofday.
 */
#include "platform/system/clock.h"

#include <sys/time.h>
#include <time.h>

namespace vok::sys {

namespace {

RealSystemClock& TheRealClock() {
    static RealSystemClock clock;
    return clock;
}

std::atomic<SystemClock*> installed{nullptr};

uint64_t MonotonicNanoseconds() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return uint64_t(ts.tv_sec) * 1000000000u + uint64_t(ts.tv_nsec);
}

}  // namespace

// The division truncates, so 1,999 nanoseconds read as 1 microsecond.
uint64_t RealSystemClock::Microseconds() { return MonotonicNanoseconds() / 1000u; }

int64_t RealSystemClock::TimeOfDayMicroseconds() {
    timeval tv{};
    gettimeofday(&tv, nullptr);
    return int64_t(tv.tv_sec) * 1000000 + int64_t(tv.tv_usec);
}

uint64_t RealSystemClock::HostTime() { return MonotonicNanoseconds(); }

void SetSystemClock(SystemClock* clock) { installed.store(clock); }

SystemClock& GetSystemClock() {
    SystemClock* clock = installed.load();
    return clock ? *clock : TheRealClock();
}

}  // namespace vok::sys
