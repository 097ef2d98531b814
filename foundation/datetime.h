// vok::Time: a point in time as signed 64-bit milliseconds since 1970-01-01 00:00:00 UTC,
// with calendar queries in the local time zone, a text form for display, and the process's
// clocks (a millisecond counter, the time of day, the audio host clock).
//
// Local calendar: a time is first floored to whole seconds. From 1970-01-02 up to (not
// including) 2038-01-01 UTC the C library converts it (localtime_r after tzset, daylight
// saving included, so a TZ set by the process is honoured). Outside that span the fields are
// computed directly with the zone offset of 1971-01-01 00:00 local time and no daylight
// saving; the daylight-saving indicator is then "unknown" (-1), which counts as standard
// time. Hours, minutes and seconds always come from the local calendar, so zones with
// half-hour offsets show the right clock time.
//
// The date constructor uses the same split: years 1971 to 2037 through mktime (daylight
// saving decided by the library, time 0 when it fails), other years directly with the 1971
// offset. Results beyond the int64 range saturate.
//
// Clocks: the millisecond counter and the host clock read platform/system/clock.h.
// CurrentTimeMillisecond follows the counter plus a correction to the time of day, taken on
// the first call and again whenever the counter steps back by more than 10 ms (such as its
// 32-bit wrap after about 49.7 days). Its state is process-wide and locked.
#pragma once

#include "foundation/string.h"

#include <cstdint>

namespace vok {

class Time {
public:
    Time() = default;
    explicit Time(long long milliseconds) : millis_(milliseconds) {}
    // A local date and time; month 0 (January) to 11, day from 1. Fields outside their
    // range carry over (month 12 is January of the next year).
    Time(int year, int month, int day, int hours, int minutes, int seconds, int milliseconds);
    Time(Time const&) = default;
    Time& operator=(Time const&) = default;
    ~Time() = default;

    long long GetTime() const { return millis_; }

    // The system time is never changed from here: false.
    bool SetSystemTimeToThisTime() const { return false; }

    // --- Clocks ------------------------------------------------------------------------
    // Microsecond counter / 1000, truncated, as unsigned 32 bits (wraps after ~49.7 days).
    static uint32_t GetMillisecondCounter();
    // Time of day in milliseconds since 1970 (see the header comment).
    static long long CurrentTimeMillisecond();
    static Time GetCurrentSystemTime() { return Time(CurrentTimeMillisecond()); }
    // Host clock ticks and their frequency (cached on first use).
    static unsigned long long GetHighResolutionTicks();
    static long long GetHighResolutionTicksPerSecond();
    // Microsecond counter in milliseconds with fraction.
    static double GetHighResolutionMillisecondCounter();
    // Forgets the synchronisation of CurrentTimeMillisecond, so that its next call takes the
    // correction afresh (for tests that install their own clock source).
    static void ResetClockSynchronisation();

    // --- Local calendar ----------------------------------------------------------------
    int GetYear() const;
    int GetMonth() const;       // 0 (January) to 11
    int GetDayOfMonth() const;  // 1 to 31
    int GetDayOfWeek() const;   // 0 (Sunday) to 6
    int GetHours() const;       // 0 to 23
    int GetMinutes() const;     // 0 to 59
    int GetSeconds() const;     // 0 to 59
    int GetMilliseconds() const;  // 0 to 999
    bool IsAfternoon() const { return GetHours() > 11; }
    // 12 for hours 0 and 12, hours - 12 for 13 to 23, else the hours.
    int GetHoursInAmPmFormat() const;
    // Only a known daylight-saving indicator counts.
    bool IsDaylightSavingTime() const;
    // The first three characters of the zone's name in force at this time: its daylight-
    // saving name when daylight saving is in force (a "...Daylight...GMT..." name reads as
    // "BST"), else its standard name; outside the library's span the name in force on
    // 1971-01-01, the zone whose offset is used there.
    String GetTimeZone() const;

    // Month modulo 12 and day modulo 7, negative values wrapped into range.
    static String GetMonthName(int month, bool shortName);
    static String GetWeekdayName(int day, bool shortName);

    // "Mar 5 2024 14:07:09": the date as short month, day and year; the time as
    // "%d:%02d:%02d" (with seconds) or "%d.%02d" (without), in 24 hours or 12 hours followed
    // by " AM" / " PM"; trailing white space removed. Neither part: empty.
    String MakeString(bool date, bool time, bool seconds, bool hours24) const;

    bool operator==(Time const& other) const { return millis_ == other.millis_; }
    bool operator!=(Time const& other) const { return millis_ != other.millis_; }
    bool operator<(Time const& other) const { return millis_ < other.millis_; }
    bool operator<=(Time const& other) const { return millis_ <= other.millis_; }
    bool operator>(Time const& other) const { return millis_ > other.millis_; }
    bool operator>=(Time const& other) const { return millis_ >= other.millis_; }

private:
    int64_t millis_ = 0;
};

}  // namespace vok
