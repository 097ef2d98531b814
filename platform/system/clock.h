// The process's clocks: a monotonic microsecond counter, the time of day and the audio host
// clock. Plain std types only: this layer sits below the foundation library.
//
//   Microseconds()           monotonic counter (CLOCK_MONOTONIC), microseconds since an
//                            arbitrary origin (boot); never steps back on the real clock.
//   TimeOfDayMicroseconds()  wall-clock time, microseconds since 1970-01-01 00:00:00 UTC, as
//                            gettimeofday gives it; it may step when the system time is set.
//   HostTime()               host clock ticks, nanoseconds of the monotonic clock; the
//                            frequency is exactly kHostClockFrequency ticks per second.
//
// Every read goes through one process-wide clock source, the real clock unless a test
// installs another (ManualSystemClock), so the rules built on the counter (synchronisation,
// steps back, the 32-bit millisecond wrap) can be driven without waiting.
//
// Threads: all functions may be called from any thread. Installing a source is atomic; the
// source must stay alive until it is replaced.
#pragma once

#include <atomic>
#include <cstdint>

namespace vok::sys {

// Ticks per second of HostTime().
inline constexpr double kHostClockFrequency = 1000000000.0;

class SystemClock {
public:
    virtual ~SystemClock() = default;
    virtual uint64_t Microseconds() = 0;
    virtual int64_t TimeOfDayMicroseconds() = 0;
    virtual uint64_t HostTime() = 0;
};

// The operating system's clocks.
class RealSystemClock final : public SystemClock {
public:
    uint64_t Microseconds() override;
    int64_t TimeOfDayMicroseconds() override;
    uint64_t HostTime() override;
};

// A test double: the counter and the time of day stand still until set or advanced, each on
// its own (so a test can make them disagree, as after the system time was changed). The
// host time follows the counter: counter microseconds times 1000.
class ManualSystemClock final : public SystemClock {
public:
    ManualSystemClock(uint64_t counterMicroseconds, int64_t timeOfDayMicroseconds)
        : counter_(counterMicroseconds), timeOfDay_(timeOfDayMicroseconds) {}

    uint64_t Microseconds() override { return counter_.load(); }
    int64_t TimeOfDayMicroseconds() override { return timeOfDay_.load(); }
    uint64_t HostTime() override { return counter_.load() * 1000u; }

    void SetCounter(uint64_t microseconds) { counter_.store(microseconds); }
    void SetTimeOfDay(int64_t microseconds) { timeOfDay_.store(microseconds); }
    // Moves both by the same amount (a negative step moves them back).
    void Advance(int64_t microseconds) {
        counter_.fetch_add(uint64_t(microseconds));
        timeOfDay_.fetch_add(microseconds);
    }

private:
    std::atomic<uint64_t> counter_;
    std::atomic<int64_t> timeOfDay_;
};

// Installs the clock source (null: the real clock again).
void SetSystemClock(SystemClock* clock);
SystemClock& GetSystemClock();

// Reads of the installed source.
inline uint64_t Microseconds() { return GetSystemClock().Microseconds(); }
inline int64_t TimeOfDayMicroseconds() { return GetSystemClock().TimeOfDayMicroseconds(); }
inline uint64_t HostTime() { return GetSystemClock().HostTime(); }
inline double HostClockFrequency() { return kHostClockFrequency; }

}  // namespace vok::sys
