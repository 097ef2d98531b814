/*
 * Checks vok::Time's local calendar fields, texts and zone names against the `date` tool under
 * chosen TZ values, the carry-over and saturation of its date constructor, and its clocks when
 * driven by a manual system clock. ScopedEnv switches TZ or the locale for one scope and rereads
 * the zone rules, so every zone-dependent test opens one first. DateText and DateSeconds run
 * `date` in that same environment, and ExpectLikeDate compares each MakeString layout with the
 * matching `date` format. The ManualClock fixture installs a scripted counter and time of day, and
 * resets Time's synchronisation before and after each test, so no test inherits another's offset.
 */
#include "foundation/datetime.h"

#include "platform/system/clock.h"
#include "support/support.h"

#include <gtest/gtest.h>

#include <sys/time.h>

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

namespace {

using vok::Time;

// Sets an environment variable for the scope (and the zone rules when it is TZ).
class ScopedEnv {
public:
    // The earlier value is kept, if there was one, so the destructor can restore it; tzset makes
    // the C library reread TZ at once, otherwise the zone functions could keep the previous rules.
    ScopedEnv(char const* name, char const* value) : name_(name) {
        if (char const* old = std::getenv(name)) old_ = old;
        setenv(name, value, 1);
        tzset();
    }
    ~ScopedEnv() {
        // Restores the earlier value, or removes the variable when there was none, then rereads
        // the rules so that later tests see the zone they started with.
        if (old_)
            setenv(name_.c_str(), old_->c_str(), 1);
        else
            unsetenv(name_.c_str());
        tzset();
    }
    // Not copyable, so each scope restores the variable exactly once.
    ScopedEnv(ScopedEnv const&) = delete;
    ScopedEnv& operator=(ScopedEnv const&) = delete;

private:
    std::string name_;
    std::optional<std::string> old_;
};

// Strips the trailing newline and spaces that `date` prints, so the texts compare exactly.
std::string Trimmed(std::string s) {
    while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
    return s;
}

// What `date` prints for the instant (whole seconds) in the zone of the environment.
std::string DateText(int64_t seconds, std::string const& format) {
    // The C locale keeps `date`'s month names and AM/PM in the English form that MakeString
    // produces.
    ScopedEnv locale("LC_ALL", "C");
    // "@" makes `date` read the number as seconds since 1970, and "+" introduces the output
    // format; a failing run is reported with the format that caused it.
    auto result = vokt::run({"date", "-d", "@" + std::to_string(seconds), "+" + format});
    EXPECT_EQ(result.status, 0) << format;
    return Trimmed(result.out);
}

// Seconds since 1970 of a local date text, as `date` reads it in the zone of the environment.
int64_t DateSeconds(std::string const& text) {
    // The text is read in the current TZ, so the result is the UTC second of that local wall-clock
    // text; std::stoll stops at the trailing newline.
    auto result = vokt::run({"date", "-d", text, "+%s"});
    EXPECT_EQ(result.status, 0) << text;
    return std::stoll(result.out);
}

// Converts through vok::String's char pointer so gtest can compare and print the text.
std::string Text(vok::String const& s) { return static_cast<char const*>(s); }

// ---------------------------------------------------------------------------------------
// Local calendar against `date`

struct Instant {
    char const* what;
    int64_t seconds;
    bool fallback;  // outside the span the C library converts
};

// Instants that the C library's local-time conversion handles; each one is checked in all three
// zones, so the summer-time edges matter only in London.
std::vector<Instant> const kLibraryInstants = {
    {"afternoon, half-hour zones show :37", 1709647629, false},  // 2024-03-05 14:07:09 UTC
    {"summer night across midnight", 1721086205, false},         // 2024-07-15 23:30:05 UTC
    {"new year midnight", 1704067200, false},                    // 2024-01-01 00:00:00 UTC
    {"noon", 1717243200, false},                                 // 2024-06-01 12:00:00 UTC
    {"last second of standard time", 1711846799, false},         // 2024-03-31 00:59:59 UTC
    {"first second of summer time", 1711846800, false},          // 2024-03-31 01:00:00 UTC
    {"first library second", 86400, false},
    {"last library second", 2145916799, false},
};

// Instants outside that span, including both ends of the four-digit years and the largest whole
// second whose millisecond count, 9223372036854775 × 1000, still fits in int64_t.
std::vector<Instant> const kFallbackInstants = {
    {"epoch", 0, true},
    {"one hour after the epoch", 3600, true},
    {"1890", -2524521600, true},
    {"first fallback second", 2145916800, true},
    {"2041", 2240611200, true},
    {"2100 summer", 4118083200 + 15 * 86400 + 3723, true},
    {"9999-12-31 23:59:59", 253402300799, true},
    {"year 1", -62135596800, true},
    {"year 0", -62135596801, true},
    {"largest", 9223372036854775, true},
};

// The MakeString flags pick, in order, the date, the time, the seconds and the 24-hour clock;
// without seconds, hours and minutes are joined by a dot, as the formats paired with each call
// show.
void ExpectLikeDate(Time const& t, int64_t seconds, bool zoneName) {
    EXPECT_EQ(Text(t.MakeString(true, true, true, true)), DateText(seconds, "%b %-d %-Y %-H:%M:%S"));
    EXPECT_EQ(Text(t.MakeString(true, true, true, false)), DateText(seconds, "%b %-d %-Y %-I:%M:%S %p"));
    EXPECT_EQ(Text(t.MakeString(false, true, false, true)), DateText(seconds, "%-H.%M"));
    EXPECT_EQ(Text(t.MakeString(false, true, false, false)), DateText(seconds, "%-I.%M %p"));
    EXPECT_EQ(Text(t.MakeString(true, false, true, false)), DateText(seconds, "%b %-d %-Y"));
    EXPECT_EQ(std::to_string(t.GetDayOfWeek()), DateText(seconds, "%w"));
    if (zoneName) {
        // Only the first three characters of `date`'s %Z are compared, as GetTimeZone shortens
        // names to that length (see ZoneNameRule).
        EXPECT_EQ(Text(t.GetTimeZone()), DateText(seconds, "%Z").substr(0, 3));
    }
}

TEST(TimeTest, TextsMatchDateInEachZone) {
    VOKT_REQUIRE_TOOL("date");
    for (char const* zone : {"Asia/Kolkata", "Europe/London", "UTC"}) {
        ScopedEnv tz("TZ", zone);
        for (auto const& instant : kLibraryInstants) {
            SCOPED_TRACE(std::string(zone) + ": " + instant.what);
            // Any milliseconds within the second show the same text.
            ExpectLikeDate(Time(instant.seconds * 1000 + 999), instant.seconds, true);
        }
    }
}

// Kolkata is 5:30 ahead, so 14:07 UTC shows as 19:37; the minutes must come from the local
// conversion, not from the UTC minutes.
TEST(TimeTest, HalfHourZoneTakesMinutesFromLocalTime) {
    ScopedEnv tz("TZ", "Asia/Kolkata");
    Time t(1709647629000LL);  // 14:07:09 UTC
    EXPECT_EQ(Text(t.MakeString(true, true, true, true)), "Mar 5 2024 19:37:09");
    EXPECT_EQ(t.GetHours(), 19);
    EXPECT_EQ(t.GetMinutes(), 37);
    EXPECT_EQ(t.GetSeconds(), 9);
}

TEST(TimeTest, OutsideTheLibrarySpanUsesTheFixedOffset) {
    VOKT_REQUIRE_TOOL("date");
    {
        ScopedEnv tz("TZ", "UTC");
        for (auto const& instant : kFallbackInstants) {
            SCOPED_TRACE(std::string("UTC: ") + instant.what);
            ExpectLikeDate(Time(instant.seconds * 1000), instant.seconds, false);
        }
        SCOPED_TRACE("UTC: smallest");
        // LLONG_MIN ms floors to second -9223372036854776, because -9223372036854776 × 1000 is the
        // largest multiple of 1000 not above it; `date` is asked about that second.
        ExpectLikeDate(Time(LLONG_MIN), -9223372036854776, false);
    }
    {
        // Kolkata has kept the offset it had in 1971 (+5:30) ever since.
        ScopedEnv tz("TZ", "Asia/Kolkata");
        // Each of these seconds is at or past the first fallback second, so only the fixed offset
        // is applied, and it must still agree with `date`.
        for (int64_t seconds : {int64_t(2145916800), int64_t(2240611200), int64_t(4102444800)}) {
            SCOPED_TRACE("Kolkata " + std::to_string(seconds));
            ExpectLikeDate(Time(seconds * 1000), seconds, false);
        }
    }
    {
        // No daylight saving is known there: the indicator is "unknown", read as standard
        // time. London kept UTC+1 as its standard time through 1971 ("BST"), so that is the
        // fixed zone there.
        ScopedEnv tz("TZ", "Europe/London");
        // Past the library span the fixed zone is used, so even a July instant reports no daylight
        // saving and shows 13:00 under the name "BST".
        Time const summer2041(int64_t(2256292800) * 1000);  // 2041-07-01 12:00 UTC
        EXPECT_FALSE(summer2041.IsDaylightSavingTime());
        EXPECT_EQ(Text(summer2041.MakeString(false, true, true, true)), "13:00:00");
        EXPECT_EQ(Text(summer2041.GetTimeZone()), "BST");
        // Inside the span the same date in 2024 is real summer time, with the same name.
        Time const summer2024(int64_t(1719835200) * 1000);  // 2024-07-01 12:00 UTC
        EXPECT_TRUE(summer2024.IsDaylightSavingTime());
        EXPECT_EQ(Text(summer2024.GetTimeZone()), "BST");
    }
}

TEST(TimeTest, FieldsOfNegativeTimesFloorToTheSecondBefore) {
    ScopedEnv tz("TZ", "UTC");
    // -1 ms floors to second -1 with 999 ms left, which is 23:59:59.999 on the last day of 1969;
    // GetMonth counts from zero, so December is 11.
    Time t(-1);
    EXPECT_EQ(t.GetMinutes(), 59);
    EXPECT_EQ(t.GetSeconds(), 59);
    EXPECT_EQ(t.GetMilliseconds(), 999);
    EXPECT_EQ(t.GetHours(), 23);
    EXPECT_EQ(t.GetYear(), 1969);
    EXPECT_EQ(t.GetMonth(), 11);
    EXPECT_EQ(t.GetDayOfMonth(), 31);
    // -1001 floors to second -2 (58), while -1000 is exactly second -1 (59).
    EXPECT_EQ(Time(-1001).GetSeconds(), 58);
    EXPECT_EQ(Time(-1000).GetSeconds(), 59);
    // The same floor as the smallest case above: LLONG_MIN minus -9223372036854776000 leaves 192
    // ms.
    EXPECT_EQ(Time(LLONG_MIN).GetMilliseconds(), 192);
}

TEST(TimeTest, ZoneNameRule) {
    struct Case {
        char const* tz;
        int64_t seconds;
        char const* expected;
    };
    // Summer and winter of 2024 under made-up zone names.
    int64_t const summer = 1719835200, winter = 1704067200;
    // The cases pin the rule: outside daylight time the standard name shows; a daylight name
    // starting with upper-case "GMT" shows as "BST"; any other shows its first three characters,
    // so lower-case "gmt" stays as it is.
    std::vector<Case> cases = {
        {"<XST>0<GMTDaylight>-1,M3.5.0/1,M10.5.0", summer, "BST"},
        {"<XST>0<GMTDaylight>-1,M3.5.0/1,M10.5.0", winter, "XST"},
        {"<XST>0<ABCDaylight>-1,M3.5.0/1,M10.5.0", summer, "ABC"},
        {"<XST>0<GMT+daylightish>-1,M3.5.0/1,M10.5.0", summer, "BST"},
        {"<XST>0<gmtDaylight>-1,M3.5.0/1,M10.5.0", summer, "gmt"},
        {"<XST>0<XDT>-1,M3.5.0/1,M10.5.0", summer, "XDT"},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.tz);
        ScopedEnv tz("TZ", c.tz);
        EXPECT_EQ(Text(Time(c.seconds * 1000).GetTimeZone()), c.expected);
    }
}

TEST(TimeTest, TwelveHourClock) {
    ScopedEnv tz("TZ", "UTC");
    struct Case {
        int hour, ampm;
        bool afternoon;
        char const* text;
    };
    // Hours 0 and 12 both read 12 on the twelve-hour clock, and hours from 12 on count as
    // afternoon.
    std::vector<Case> cases = {
        {0, 12, false, "12.05 AM"}, {1, 1, false, "1.05 AM"},  {11, 11, false, "11.05 AM"},
        {12, 12, true, "12.05 PM"}, {13, 1, true, "1.05 PM"}, {23, 11, true, "11.05 PM"},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.hour);
        // The base is midnight of the new year in UTC, so each case sits at hh:05.
        Time t((1704067200LL + c.hour * 3600 + 300) * 1000);
        EXPECT_EQ(t.GetHoursInAmPmFormat(), c.ampm);
        EXPECT_EQ(t.IsAfternoon(), c.afternoon);
        EXPECT_EQ(Text(t.MakeString(false, true, false, false)), c.text);
    }
    Time const t(1709647629000LL);
    EXPECT_EQ(Text(t.MakeString(true, true, true, false)), "Mar 5 2024 2:07:09 PM");
    EXPECT_EQ(Text(t.MakeString(true, true, false, true)), "Mar 5 2024 14.07");
    EXPECT_EQ(Text(t.MakeString(true, false, false, false)), "Mar 5 2024");
    // With neither date nor time the text is empty, whatever the other flags say.
    EXPECT_EQ(Text(t.MakeString(false, false, true, true)), "");
}

TEST(TimeTest, NameTablesWrapTheirIndex) {
    struct Case {
        int index;
        bool shortName;
        bool month;
        char const* expected;
    };
    // Indexes wrap modulo the table size to a non-negative index: month 13 is 1 (Feb), INT_MIN
    // leaves 4 (May) since 2147483648 mod 12 is 8, and INT_MAX mod 12 is 7 (August); for weekdays
    // INT_MIN leaves 5 (Friday) since 2147483648 mod 7 is 2.
    std::vector<Case> cases = {
        {13, true, true, "Feb"},       {-1, false, true, "December"}, {0, false, true, "January"},
        {4, true, true, "May"},        {INT_MIN, true, true, "May"},  {INT_MAX, false, true, "August"},
        {7, false, false, "Sunday"},   {-1, true, false, "Sat"},      {3, false, false, "Wednesday"},
        {INT_MIN, false, false, "Friday"},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.index);
        vok::String name = c.month ? Time::GetMonthName(c.index, c.shortName) : Time::GetWeekdayName(c.index, c.shortName);
        EXPECT_EQ(Text(name), c.expected);
    }
}

// ---------------------------------------------------------------------------------------
// The date constructor

TEST(TimeTest, DateConstructorMatchesDate) {
    VOKT_REQUIRE_TOOL("date");
    struct Case {
        int year, month, day, hours, minutes, seconds;
        char const* text;  // the same local date for `date`
    };
    // Months count from zero and out-of-range ones carry into the year: month 12 of 2023 is
    // January 2024 and month -1 of 2040 is December 2039; day 29 of February 2100 rolls over to
    // March 1.
    std::vector<Case> cases = {
        {2024, 0, 1, 0, 0, 0, "2024-01-01 00:00:00"},
        {2024, 6, 15, 12, 30, 45, "2024-07-15 12:30:45"},   // summer time in London
        {2023, 12, 1, 0, 0, 0, "2024-01-01 00:00:00"},      // month 12 carries over
        {1971, 0, 1, 0, 0, 0, "1971-01-01 00:00:00"},
        {2037, 11, 31, 23, 59, 59, "2037-12-31 23:59:59"},
        {2041, 6, 1, 12, 0, 0, "2041-07-01 12:00:00"},
        {2040, -1, 1, 0, 0, 0, "2039-12-01 00:00:00"},       // month -1: December before
        {2100, 1, 29, 6, 0, 0, "2100-03-01 06:00:00"},      // 2100 is no leap year
        {2400, 1, 29, 6, 0, 0, "2400-02-29 06:00:00"},
    };
    // `date` reads each text in the same zone, so both sides get the same local offset.
    for (char const* zone : {"UTC", "Asia/Kolkata", "Europe/London"}) {
        ScopedEnv tz("TZ", zone);
        for (auto const& c : cases) {
            // Beyond 2037 London's fixed offset is its 1971 one (+1 h): only the other zones
            // agree with the calendar there.
            if (c.year > 2037 && std::string(zone) == "Europe/London") continue;
            SCOPED_TRACE(std::string(zone) + ": " + c.text);
            Time t(c.year, c.month, c.day, c.hours, c.minutes, c.seconds, 250);
            // The milliseconds are added unchanged after the second is found.
            EXPECT_EQ(t.GetTime(), DateSeconds(c.text) * 1000 + 250);
            EXPECT_EQ(t.GetMilliseconds(), 250);
        }
    }
    ScopedEnv tz("TZ", "UTC");
    // Years before 1970 and far ones go through the direct computation.
    EXPECT_EQ(Time(1900, 1, 29, 0, 0, 0, 0).GetTime(), DateSeconds("1900-03-01 00:00:00") * 1000);
    // 1600 is divisible by 400 and so a leap year, while 1900 is not; February 29 exists only in
    // the first.
    EXPECT_EQ(Time(1600, 1, 29, 23, 59, 58, 999).GetTime(), DateSeconds("1600-02-29 23:59:58") * 1000 + 999);
}

TEST(TimeTest, DateConstructorRoundTripsAndSaturates) {
    ScopedEnv tz("TZ", "Asia/Kolkata");
    Time t(2024, 0, 1, 0, 0, 0, 250);
    EXPECT_EQ(t.GetYear(), 2024);
    EXPECT_EQ(t.GetMonth(), 0);
    EXPECT_EQ(t.GetDayOfMonth(), 1);
    EXPECT_EQ(t.GetHours(), 0);
    EXPECT_EQ(t.GetMilliseconds(), 250);
    // A date before 1970 round-trips through the fields and reports no daylight saving.
    Time old(1600, 1, 29, 23, 59, 58, 999);
    EXPECT_EQ(Text(old.MakeString(true, true, true, true)), "Feb 29 1600 23:59:58");
    EXPECT_FALSE(old.IsDaylightSavingTime());

    // Fields at INT_MAX or INT_MIN clamp the result to the int64_t range instead of wrapping; with
    // a real year and huge other fields the result still stays positive.
    EXPECT_EQ(Time(INT_MAX, INT_MAX, INT_MAX, INT_MAX, INT_MAX, INT_MAX, INT_MAX).GetTime(), LLONG_MAX);
    EXPECT_EQ(Time(INT_MIN, INT_MIN, INT_MIN, INT_MIN, INT_MIN, INT_MIN, INT_MIN).GetTime(), LLONG_MIN);
    EXPECT_GT(Time(2037, INT_MAX, INT_MAX, INT_MAX, INT_MAX, INT_MAX, INT_MAX).GetTime(), 0);
    EXPECT_EQ(Time(LLONG_MAX).GetYear(), 292278994);
}

TEST(TimeTest, ComparisonsAndCopies) {
    Time a(5), b(7);
    Time c = a;
    EXPECT_TRUE(a == c && a != b && a < b && a <= c && b > a && b >= a);
    c = b;
    EXPECT_EQ(c.GetTime(), 7);
    EXPECT_FALSE(a.SetSystemTimeToThisTime());
    EXPECT_EQ(Time().GetTime(), 0);
}

// ---------------------------------------------------------------------------------------
// Clocks

class ManualClock : public testing::Test {
protected:
    // Installs the manual clock first, then clears any earlier synchronisation, so the next
    // CurrentTimeMillisecond takes its base from this clock's time of day.
    void SetUp() override {
        vok::sys::SetSystemClock(&clock_);
        Time::ResetClockSynchronisation();
    }
    // Puts the real clock back (null) and resets again, so later tests keep no offset taken from
    // the manual clock.
    void TearDown() override {
        vok::sys::SetSystemClock(nullptr);
        Time::ResetClockSynchronisation();
    }
    static constexpr int64_t kDay = 1700000000123456;  // time of day, microseconds
    // The counter starts at 5000000 µs; HighResolutionClocks shows it runs in microseconds (1500
    // reads as 1 ms).
    vok::sys::ManualSystemClock clock_{5000000, kDay};
};

TEST_F(ManualClock, CurrentTimeFollowsTheCounterAndResynchronises) {
    // The first call synchronises with the time of day.
    EXPECT_EQ(Time::CurrentTimeMillisecond(), kDay / 1000);
    // Later calls follow the counter, whatever the time of day does.
    clock_.SetCounter(5250000);
    // The time of day jumps 9 s while the counter moves 250 ms; only the counter is followed,
    // giving kDay / 1000 + 250.
    clock_.SetTimeOfDay(kDay + 9000000);
    EXPECT_EQ(Time::CurrentTimeMillisecond(), kDay / 1000 + 250);
    EXPECT_EQ(Time::GetCurrentSystemTime().GetTime(), kDay / 1000 + 250);
    // A step back of 10 ms is followed...
    clock_.SetCounter(5240000);
    // A step back of 10 ms (5250000 to 5240000) is still followed, giving +240; the next step, 11
    // ms back, exceeds that tolerance, so the result is the time of day again, (kDay + 9000000) /
    // 1000.
    EXPECT_EQ(Time::CurrentTimeMillisecond(), kDay / 1000 + 240);
    // ...one of more than 10 ms synchronises again.
    clock_.SetCounter(5229000);
    EXPECT_EQ(Time::CurrentTimeMillisecond(), (kDay + 9000000) / 1000);
}

TEST_F(ManualClock, CounterWrapSynchronisesAgain) {
    // 2^32 ms is where the 32-bit millisecond counter wraps.
    uint64_t const wrapMs = uint64_t(1) << 32;
    // Starts 3 ms and 999 µs short of the wrap, which reads as 0xFFFFFFFD.
    clock_.SetCounter((wrapMs - 3) * 1000 + 999);
    EXPECT_EQ(Time::GetMillisecondCounter(), 0xFFFFFFFDu);
    int64_t const first = Time::CurrentTimeMillisecond();
    EXPECT_EQ(first, kDay / 1000);
    // 8000 µs later the count is 2^32 + 5 ms, truncated to 5; the wrap makes
    // CurrentTimeMillisecond synchronise again, and the time of day has moved by the same 8 ms,
    // giving (kDay + 8000) / 1000.
    clock_.Advance(8000);  // the 32-bit count wraps to 5
    EXPECT_EQ(Time::GetMillisecondCounter(), 5u);
    EXPECT_EQ(Time::CurrentTimeMillisecond(), (kDay + 8000) / 1000);
    // Once synchronised, a normal 1 ms step is followed from the counter again.
    clock_.Advance(1000);
    EXPECT_EQ(Time::CurrentTimeMillisecond(), (kDay + 9000) / 1000);
}

TEST_F(ManualClock, HighResolutionClocks) {
    // 1500 µs gives 1 whole ms, 1.5 ms at high resolution, and 1500000 ticks at 1e9 ticks per
    // second, so ticks are nanoseconds.
    clock_.SetCounter(1500);
    EXPECT_EQ(Time::GetMillisecondCounter(), 1u);
    EXPECT_DOUBLE_EQ(Time::GetHighResolutionMillisecondCounter(), 1.5);
    EXPECT_EQ(Time::GetHighResolutionTicks(), 1500000u);
    EXPECT_EQ(Time::GetHighResolutionTicksPerSecond(), 1000000000);
}

TEST(TimeClockTest, FirstCurrentTimeAgreesWithTheTimeOfDay) {
    // No manual clock here: the reset makes the first call synchronise with the real time of day,
    // which must then lie between two gettimeofday readings.
    Time::ResetClockSynchronisation();
    timeval before{}, after{};
    gettimeofday(&before, nullptr);
    long long const now = Time::CurrentTimeMillisecond();
    gettimeofday(&after, nullptr);
    EXPECT_GE(now, before.tv_sec * 1000LL + before.tv_usec / 1000);
    EXPECT_LE(now, after.tv_sec * 1000LL + after.tv_usec / 1000);
    // The real counter is monotonic and the host clock runs in nanoseconds of it.
    uint64_t const t0 = Time::GetHighResolutionTicks();
    uint32_t const c0 = Time::GetMillisecondCounter();
    struct timespec pause{0, 3000000};
    nanosleep(&pause, nullptr);
    EXPECT_GE(Time::GetHighResolutionTicks() - t0, 3000000u);
    // The uint32_t cast takes the difference modulo 2^32, so a wrap during the pause still counts
    // as 3 ms or more.
    EXPECT_GE(uint32_t(Time::GetMillisecondCounter() - c0), 3u);
}

}  // namespace
