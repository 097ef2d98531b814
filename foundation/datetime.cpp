/*
 * Implements vok::Time: conversion between signed milliseconds since the epoch and the local
 * calendar, its text forms, and the process clocks. Every calendar query calls ToLocal, which
 * hands times inside the C library's span to localtime_r and computes the rest with the civil-date
 * arithmetic below and the fixed offset from ZoneOf1971. The date constructor splits the same way,
 * through mktime or DaysFromCivil. CurrentTimeMillisecond keeps the last counter value and its
 * correction in one mutex-guarded ClockState shared by all threads.
 */
#include "foundation/datetime.h"

#include "foundation/numeric.h"
#include "platform/system/clock.h"

#include <ctime>
#include <mutex>

namespace vok {

namespace {

constexpr char const* kMonthLong[12] = {"January", "February", "March",     "April",   "May",      "June",
                                        "July",    "August",   "September", "October", "November", "December"};
constexpr char const* kMonthShort[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
constexpr char const* kWeekdayLong[7] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
constexpr char const* kWeekdayShort[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};

constexpr int64_t kSecondsPerDay = 86400;
// The span the C library converts: 1970-01-02 00:00:00 up to 2038-01-01 00:00:00 UTC.
constexpr int64_t kLibraryFirstSecond = 86400;
constexpr int64_t kLibraryEndSecond = 2145916800;
// 1971-01-01 00:00:00 UTC, the reference date of the fixed zone offset.
constexpr int64_t kReference1971 = 31536000;

// Division rounding toward negative infinity, not toward zero as C++ does: FloorDiv(-7, 2) first
// gives -3, and because the remainder is nonzero and the signs differ, it becomes -4.
int64_t FloorDiv(int64_t a, int64_t b) {
    int64_t q = a / b;
    if (a % b != 0 && ((a < 0) != (b < 0))) --q;
    return q;
}

// Remainder with the sign of b, so it pairs with FloorDiv: FloorMod(-1, 12) first gives -1, which
// is moved into range as 11.
int64_t FloorMod(int64_t a, int64_t b) {
    int64_t r = a % b;
    if (r != 0 && ((r < 0) != (b < 0))) r += b;
    return r;
}

// Clamps a 128-bit intermediate to the int64 range, so extreme dates saturate instead of wrapping.
int64_t Saturate(__int128 v) {
    if (v > INT64_MAX) return INT64_MAX;
    if (v < INT64_MIN) return INT64_MIN;
    return int64_t(v);
}

// Days since 1970-01-01 of a proleptic Gregorian date (month 1 to 12) and back.
int64_t DaysFromCivil(int64_t year, int month, int day) {
    // Years are counted from March, so February's leap day falls at the end of the year. For
    // 1970-01-01 this works as year 1969, era 4, year of era 369 and day of year 306. That gives
    // day of era 135080 and 584388 + 135080 - 719468 = 0.
    year -= month <= 2;
    int64_t const era = FloorDiv(year, 400);
    auto const yearOfEra = unsigned(year - era * 400);
    unsigned const dayOfYear = (153u * unsigned(month > 2 ? month - 3 : month + 9) + 2u) / 5u + unsigned(day) - 1u;
    unsigned const dayOfEra = yearOfEra * 365u + yearOfEra / 4u - yearOfEra / 100u + dayOfYear;
    return era * 146097 + int64_t(dayOfEra) - 719468;
}

struct CivilDate {
    int64_t year;
    int month;  // 1 to 12
    int day;    // 1 to 31
};

// Inverse of DaysFromCivil, working in 400-year eras of 146097 days. Day 0 becomes 719468, era 4,
// day of era 135080, year of era 369, day of year 306 and month index 10, which is 1970 January 1.
// The year moves up by one for January and February.
CivilDate CivilFromDays(int64_t days) {
    days += 719468;
    int64_t const era = FloorDiv(days, 146097);
    auto const dayOfEra = unsigned(days - era * 146097);
    unsigned const yearOfEra = (dayOfEra - dayOfEra / 1460u + dayOfEra / 36524u - dayOfEra / 146096u) / 365u;
    unsigned const dayOfYear = dayOfEra - (365u * yearOfEra + yearOfEra / 4u - yearOfEra / 100u);
    unsigned const mp = (5u * dayOfYear + 2u) / 153u;
    int const day = int(dayOfYear - (153u * mp + 2u) / 5u + 1u);
    int const month = int(mp < 10u ? mp + 3u : mp - 9u);
    return {int64_t(yearOfEra) + era * 400 + (month <= 2), month, day};
}

// The fixed zone of times outside the library's span: local time minus UTC, in seconds, at
// 1971-01-01 00:00:00 local time, and the zone's name then (offset 0 and no name when the C
// library cannot convert that date).
struct FixedZone {
    int64_t offset;
    char const* name;
};

// mktime reads these fields as local midnight of 1971-01-01 and answers the UTC second of that
// instant. In a zone one hour ahead of UTC that is 31536000 - 3600, so the offset is +3600.
// tm_isdst -1 leaves daylight saving to the library.
FixedZone ZoneOf1971() {
    std::tm t{};
    t.tm_year = 71;
    t.tm_mday = 1;
    t.tm_isdst = -1;
    time_t const utc = std::mktime(&t);
    if (utc == time_t(-1)) return {0, nullptr};
    return {kReference1971 - int64_t(utc), t.tm_zone};
}

struct LocalFields {
    int64_t year;
    int month;    // 0 to 11
    int day;      // 1 to 31
    int weekday;  // 0 (Sunday) to 6
    int hours;
    int minutes;
    int seconds;
    int isdst;         // > 0 daylight saving, 0 standard, < 0 unknown
    char const* zone;  // name of the zone in force (the C library's; may be null), valid
                       // until the zone rules are reloaded: copy it at once
};

// Days and the second of the day are floored, so a time before its local midnight falls on the
// previous day. At offset 0, -1 s gives day -1 and second 86399, which is 1969-12-31 23:59:59. The
// zone is looked up afresh on every call.
LocalFields ComputeLocal(int64_t seconds) {
    FixedZone const zone = ZoneOf1971();
    int64_t const local = seconds + zone.offset;
    int64_t const days = FloorDiv(local, kSecondsPerDay);
    auto const ofDay = int(local - days * kSecondsPerDay);
    CivilDate const date = CivilFromDays(days);
    LocalFields fields{};
    fields.year = date.year;
    fields.month = date.month - 1;
    fields.day = date.day;
    fields.weekday = int(FloorMod(days + 4, 7));  // 1970-01-01 was a Thursday
    fields.hours = ofDay / 3600;
    fields.minutes = ofDay / 60 % 60;
    fields.seconds = ofDay % 60;
    fields.isdst = -1;
    fields.zone = zone.name;
    return fields;
}

// The local calendar of a time (see the header comment for the split).
LocalFields ToLocal(int64_t millis) {
    // Milliseconds are floored, so -1 ms is second -1, which lies outside the span and goes to
    // ComputeLocal. A localtime_r that fails inside the span also falls through to ComputeLocal.
    int64_t const seconds = FloorDiv(millis, 1000);
    if (seconds >= kLibraryFirstSecond && seconds < kLibraryEndSecond) {
        tzset();  // localtime_r need not look at TZ again by itself
        auto const t = time_t(seconds);
        std::tm out{};
        if (localtime_r(&t, &out))
            return {int64_t(out.tm_year) + 1900, out.tm_mon, out.tm_mday,  out.tm_wday, out.tm_hour,
                    out.tm_min,                  out.tm_sec, out.tm_isdst, out.tm_zone};
    }
    return ComputeLocal(seconds);
}

int HoursInAmPmFormat(int hours) {
    if (hours == 0) return 12;
    return hours > 12 ? hours - 12 : hours;
}

// State of CurrentTimeMillisecond: the last counter value it saw and the correction from
// counter to time of day.
constexpr uint32_t kUnsynchronised = 0xFFFFFFFFu;
// A backward step of up to this many milliseconds keeps the current correction; a larger one takes
// the correction again.
constexpr uint32_t kStepBackLimitMs = 10;

struct ClockState {
    std::mutex mutex;
    uint32_t lastCounter = kUnsynchronised;
    int64_t correction = 0;
};

// A function-local static, so the state is built on first use, from whichever thread comes first.
ClockState& TheClockState() {
    static ClockState state;
    return state;
}

}  // namespace

Time::Time(int year, int month, int day, int hours, int minutes, int seconds, int milliseconds) {
    // In this year range mktime normalises out-of-range fields and applies the zone's daylight
    // saving. The milliseconds are added afterwards, without normalisation, and a failed mktime
    // leaves the time at 0.
    if (year >= 1971 && year <= 2037) {
        std::tm t{};
        t.tm_year = year - 1900;
        t.tm_mon = month;
        t.tm_mday = day;
        t.tm_hour = hours;
        t.tm_min = minutes;
        t.tm_sec = seconds;
        t.tm_isdst = -1;
        time_t const utc = std::mktime(&t);
        millis_ = utc == time_t(-1) ? 0 : Saturate(__int128(utc) * 1000 + milliseconds);
        return;
    }
    // Out-of-range months carry into the year: month 12 gives the next year and index 0 (January),
    // and month -1 gives the previous year and December. Days, hours, minutes and seconds are
    // added linearly, so day 0 is the last day of the previous month. Subtracting the 1971 offset
    // turns local time into UTC.
    int64_t const fullYear = int64_t(year) + FloorDiv(month, 12);
    int64_t const days = DaysFromCivil(fullYear, int(FloorMod(month, 12)) + 1, 1) + int64_t(day) - 1;
    __int128 const utc = __int128(days) * kSecondsPerDay + __int128(hours) * 3600 + __int128(minutes) * 60 + seconds -
                         ZoneOf1971().offset;
    millis_ = Saturate(utc * 1000 + milliseconds);
}

// ---------------------------------------------------------------------------------------
// Clocks

uint32_t Time::GetMillisecondCounter() { return uint32_t(sys::Microseconds() / 1000u); }

long long Time::CurrentTimeMillisecond() {
    uint32_t const counter = GetMillisecondCounter();
    ClockState& state = TheClockState();
    std::lock_guard<std::mutex> lock(state.mutex);
    // Resynchronises on the first call and after a backward step of more than kStepBackLimitMs.
    // When the 32-bit counter wraps, say from 0xFFFFFFF0 to 5, the step far exceeds 10, so the
    // correction is taken anew from the time of day.
    if (state.lastCounter == kUnsynchronised ||
        (counter < state.lastCounter && state.lastCounter - counter > kStepBackLimitMs))
        state.correction = FloorDiv(sys::TimeOfDayMicroseconds(), 1000) - int64_t(counter);
    state.lastCounter = counter;
    return int64_t(counter) + state.correction;
}

void Time::ResetClockSynchronisation() {
    ClockState& state = TheClockState();
    std::lock_guard<std::mutex> lock(state.mutex);
    state.lastCounter = kUnsynchronised;
    state.correction = 0;
}

unsigned long long Time::GetHighResolutionTicks() { return sys::HostTime(); }

long long Time::GetHighResolutionTicksPerSecond() {
    // A static local: the frequency is read and truncated once, on the first call, and reused
    // after that.
    static long long const perSecond = TruncateToInt64(sys::HostClockFrequency());
    return perSecond;
}

double Time::GetHighResolutionMillisecondCounter() { return double(sys::Microseconds()) * 0.001; }

// ---------------------------------------------------------------------------------------
// Local calendar

int Time::GetYear() const {
    int64_t const year = ToLocal(millis_).year;
    // The year is computed in 64 bits and clamped into the int range.
    return year > INT32_MAX ? INT32_MAX : (year < INT32_MIN ? INT32_MIN : int(year));
}
int Time::GetMonth() const { return ToLocal(millis_).month; }
int Time::GetDayOfMonth() const { return ToLocal(millis_).day; }
int Time::GetDayOfWeek() const { return ToLocal(millis_).weekday; }
int Time::GetHours() const { return ToLocal(millis_).hours; }
int Time::GetMinutes() const { return ToLocal(millis_).minutes; }
int Time::GetSeconds() const { return ToLocal(millis_).seconds; }
// Taken from millis_ directly with FloorMod, so -1 ms reads 999, which matches the floored second
// that ToLocal uses.
int Time::GetMilliseconds() const { return int(FloorMod(millis_, 1000)); }
int Time::GetHoursInAmPmFormat() const { return HoursInAmPmFormat(GetHours()); }
bool Time::IsDaylightSavingTime() const { return ToLocal(millis_).isdst > 0; }

String Time::GetTimeZone() const {
    // The name comes with the conversion of this very time: the C library's global names
    // (tzname) follow whatever time was converted last, in any thread.
    LocalFields const local = ToLocal(millis_);
    String name(local.zone);
    if (local.isdst > 0 && name.GetLength() >= 4 && name.ContainsIgnoreCase("daylight") && name.Contains("GMT"))
        name = "BST";
    return name.Substring(0, 3);
}

String Time::GetMonthName(int month, bool shortName) {
    // FloorMod wraps any integer into the table: -1 reads December and 13 reads February.
    auto const i = size_t(FloorMod(month, 12));
    return String(shortName ? kMonthShort[i] : kMonthLong[i]);
}

String Time::GetWeekdayName(int day, bool shortName) {
    auto const i = size_t(FloorMod(day, 7));
    return String(shortName ? kWeekdayShort[i] : kWeekdayLong[i]);
}

String Time::MakeString(bool date, bool time, bool seconds, bool hours24) const {
    if (!date && !time) return String();
    LocalFields const local = ToLocal(millis_);
    String text;
    if (date) {
        // local.month is 0 to 11 on both paths of ToLocal, so it indexes the short names directly.
        text.Printf("%s %d %lld", kMonthShort[local.month], local.day, static_cast<long long>(local.year));
        if (time) text += " ";
    }
    if (time) {
        int const hours = hours24 ? local.hours : HoursInAmPmFormat(local.hours);
        if (seconds)
            text += String::Formatted("%d:%02d:%02d ", hours, local.minutes, local.seconds);
        else
            text += String::Formatted("%d.%02d ", hours, local.minutes);
        // Each time format ends in a space. It separates the AM/PM suffix here and is removed by
        // TrimEnd when no suffix follows, so 14:07:09 in 12 hours reads "2:07:09 PM".
        if (!hours24) text += local.hours < 12 ? "AM" : "PM";
    }
    return text.TrimEnd();
}

}  // namespace vok
