// The helpers every sound module shares: the NaN-safe clamp, phase wrapping, the sleep
// countdown and the shared-table registry; and the kit's own spectrum against known signals.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <numbers>
#include <thread>
#include <vector>

#include "foundation/numeric.h"
#include "modules/sound/shared_tables.h"
#include "modules/common/sound_helpers.h"
#include "sound/soundkit.h"

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Values inside [0, 1] pass unchanged, values outside go to the nearer end, NaN goes to the lower
// bound and each infinity goes to its own end; each case runs in double and again in float.
TEST(SafeClamp, NaNGivesTheLowerBoundAndInfinitiesTheirEnds) {
    struct Case {
        double v, expected;
    };
    for (Case c : {Case{0.25, 0.25}, Case{-3.0, 0.0}, Case{7.0, 1.0}, Case{kNaN, 0.0}, Case{-kInf, 0.0},
                   Case{kInf, 1.0}, Case{-0.0, -0.0}, Case{1.0, 1.0}}) {
        SCOPED_TRACE(c.v);
        EXPECT_EQ(vok::SafeClamp(c.v, 0.0, 1.0), c.expected);
        EXPECT_EQ(vok::SafeClamp(float(c.v), 0, 1), float(c.expected));  // float, with int bounds
    }
    // The static_assert requires SafeClamp to be usable in a constant expression.
    static_assert(vok::SafeClamp(5.0f, -1, 2) == 2.0f);
}

// The -1e-20 case matters: -1e-20 minus floor(-1e-20) rounds to exactly 1.0 in double, so
// expecting 0 checks that a raw result of 1 is folded to 0, while the largest double below 1 must
// stay as it is.
TEST(WrapPhase, EveryFiniteValueLandsInTheUnitIntervalAndNeverOnOne) {
    struct Case {
        double phase, expected;
    };
    for (Case c : {Case{0.0, 0.0}, Case{0.75, 0.75}, Case{1.0, 0.0}, Case{1.25, 0.25}, Case{2.0, 0.0},
                   Case{3.5, 0.5}, Case{-0.25, 0.75}, Case{-1.0, 0.0}, Case{-2.75, 0.25}, Case{-1e-20, 0.0},
                   Case{std::nextafter(1.0, 0.0), std::nextafter(1.0, 0.0)}, Case{kNaN, 0.0}, Case{kInf, 0.0},
                   Case{-kInf, 0.0}, Case{1e300, 0.0}, Case{-1e300, 0.0}}) {
        SCOPED_TRACE(c.phase);
        EXPECT_EQ(vok::WrapPhase(c.phase), c.expected);
    }
    // Sums a phase really meets: never 1, always finite.
    for (double base : {0.0, 0.3, std::nextafter(1.0, 0.0)})
        for (double step : {0.0, 0.999, 1.0, 1.25, 2.0, 7.3, -0.5, -1e-20, -3.7, 1e7, -1e30}) {
            double const r = vok::WrapPhase(base + step);
            EXPECT_TRUE(r >= 0.0 && r < 1.0) << base << " + " << step << " gave " << r;
        }
}

// A fresh countdown holds 0; Due() reports true only when it finds the count already negative, and
// the minimum of int32 must not wrap around.
TEST(SleepCountdown, ChecksWhenTheCountWasNegativeThenAboutOnceASecond) {
    vok::SleepCountdown countdown;
    EXPECT_FALSE(countdown.Due());  // 0 before: no check; now -1
    EXPECT_TRUE(countdown.Due());
    // 44100.9 is cut to 44100, and 44100 / 64 = 689.06 is cut to 689.
    countdown.SetPerSecond(44100.9, 64);  // trunc(44100.9) / 64
    EXPECT_EQ(countdown.Count(), 689);
    int spans = 0;
    while (!countdown.Due()) ++spans;
    EXPECT_EQ(spans, 690);  // 689 down to 0, then the one that finds -1
    countdown.SetPerSecond(48000.0, 0);  // a span of 0 counts as 1
    EXPECT_EQ(countdown.Count(), 48000);
    // RaiseTo only ever increases the count: 3 is raised to 50, and a later 2 leaves 50 in place.
    countdown.Set(3);
    countdown.RaiseTo(50);
    EXPECT_EQ(countdown.Count(), 50);
    countdown.RaiseTo(2);
    EXPECT_EQ(countdown.Count(), 50);
    countdown.Set(std::numeric_limits<int32_t>::min());
    EXPECT_TRUE(countdown.Due());  // stays due, never wraps around
    EXPECT_EQ(countdown.Count(), std::numeric_limits<int32_t>::min());
}

// An entry that counts its live instances, so each test can check that every entry it created was
// destroyed.
struct Table : vok::RefObject {
    explicit Table(int key) : key(key) { ++alive; }
    ~Table() override { --alive; }
    int key;
    // Static and shared by every test in the run, so each test that creates entries has to leave
    // it at 0.
    static inline std::atomic<int> alive{0};
};

TEST(SharedTableRegistry, FindsOrCreatesAndTheLastReleaseRemoves) {
    vok::SharedTableRegistry<Table> registry;
    // byKey builds the match predicate for Acquire; make builds a factory that counts how often
    // the registry really creates an entry.
    auto byKey = [](int key) { return [key](Table const& t) { return t.key == key; }; };
    int created = 0;
    auto make = [&](int key) {
        return [&created, key] {
            ++created;
            return new Table(key);
        };
    };
    Table* a = registry.Acquire(byKey(1), make(1));
    ASSERT_NE(a, nullptr);
    // A new entry is held once by the registry's list and once by the caller.
    EXPECT_EQ(a->RefCount(), 2);  // the list's and ours
    Table* b = registry.Acquire(byKey(1), make(1));
    EXPECT_EQ(b, a);
    EXPECT_EQ(a->RefCount(), 3);
    Table* c = registry.Acquire(byKey(2), make(2));
    EXPECT_NE(c, a);
    EXPECT_EQ(created, 2);
    EXPECT_EQ(registry.Count(), 2);

    registry.Release(a);
    EXPECT_EQ(registry.Count(), 2);  // b still holds it
    registry.Release(b);
    EXPECT_EQ(registry.Count(), 1);
    registry.Release(c);
    // Releasing null must change nothing.
    registry.Release(nullptr);
    EXPECT_EQ(registry.Count(), 0);
    EXPECT_EQ(Table::alive, 0);
    // A factory that returns null makes Acquire return null and leaves the list unchanged.
    EXPECT_EQ(registry.Acquire(byKey(3), [] { return static_cast<Table*>(nullptr); }), nullptr);
    EXPECT_EQ(registry.Count(), 0);
}

// Four threads each acquire and release 2000 times over five keys, so entries are created, shared
// and removed concurrently; afterwards the list must be empty and no entry alive.
TEST(SharedTableRegistry, ThreadsBindingAndReleasingAtOnceKeepTheListWhole) {
    vok::SharedTableRegistry<Table> registry;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&registry, t] {
            for (int i = 0; i < 2000; ++i) {
                int const key = (i + t) % 5;
                Table* entry = registry.Acquire([key](Table const& e) { return e.key == key; },
                                                [key] { return new Table(key); });
                // An ASSERT that fails here returns only from this thread's lambda.
                ASSERT_NE(entry, nullptr);
                ASSERT_EQ(entry->key, key);
                registry.Release(entry);
            }
        });
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(registry.Count(), 0);
    EXPECT_EQ(Table::alive, 0);
}

// The kit's judge against signals whose spectrum is known.
TEST(SoundKit, SpectrumFindsAToneItsLevelAndASpur) {
    // 65536 points at 48000 Hz give bins 0.732 Hz wide, so 1000.3 Hz falls between bins, near bin
    // 1365.74, and the refinement is exercised.
    double const rate = 48000.0;
    std::vector<float> signal(65536);
    for (size_t i = 0; i < signal.size(); ++i) {
        double const t = double(i) / rate;
        signal[i] = float(0.5 * std::sin(2 * std::numbers::pi * 1000.3 * t) + 0.25 * std::sin(2 * std::numbers::pi * 3000.9 * t) +
                          0.0005 * std::sin(2 * std::numbers::pi * 5432.1 * t));
    }
    vokt::Spectrum spectrum(signal, rate);
    EXPECT_NEAR(spectrum.PeakFrequency(), 1000.3, 1e-3);
    EXPECT_NEAR(spectrum.PeakDb(990.0, 1010.0), 20 * std::log10(0.5), 0.85);  // at most 0.82 dB scalloping with BH
    // rate / 3 is 16000 Hz; 4 guard bins are about 2.93 Hz on each side of every harmonic.
    vokt::Spur const spur = spectrum.WorstSpur(1000.3, rate / 3, 4);
    EXPECT_NEAR(spur.frequency, 5432.1, spectrum.BinHz());
    EXPECT_NEAR(spur.dbc, -60.0, 1.0);  // 0.0005 against 0.5
    // 3000.9 Hz is a harmonic of 1000.3 Hz: not a spur.
    EXPECT_LT(spectrum.WorstSpur(1000.3, 5000.0, 4).dbc, -90.0);
}

TEST(SoundKit, ResponsesOfAKnownFilter) {
    // y[n] = 0.5 x[n] + 0.5 y[n-1]: H = 0.5 / (1 - 0.5 z^-1), 1 at DC, 1/3 at Nyquist.
    std::vector<float> impulse(64);
    double y = 0.0;
    // Runs the filter on a unit impulse, giving h[n] = 0.5^(n + 1); the tail lost after 64 samples
    // sums to 0.5^64, far under the 1e-6 tolerance.
    for (size_t n = 0; n < impulse.size(); ++n) impulse[n] = float(y = 0.5 * (n == 0 ? 1.0 : 0.0) + 0.5 * y);
    std::vector<double> const b{0.5}, a{1.0, -0.5};
    std::vector<double> const magnitude = vokt::MagnitudeResponse(impulse, 256);
    // 256 points give 256 / 2 + 1 = 129 bins, bin k at omega = pi k / 128, so bins 0, 40 and 128
    // check DC, a middle point and Nyquist.
    ASSERT_EQ(magnitude.size(), 129u);
    for (size_t k : {size_t(0), size_t(40), size_t(128)})
        EXPECT_NEAR(magnitude[k], std::abs(vokt::RationalResponse(b, a, std::numbers::pi * double(k) / 128.0)), 1e-6);
    EXPECT_NEAR(std::abs(vokt::RationalResponse(b, a, std::numbers::pi)), 1.0 / 3.0, 1e-12);
}

TEST(SoundKit, SourcesArePureFunctionsOfTime) {
    vokt::Signal const noise = vokt::WhiteNoise(7);
    float const later = noise(1000);
    EXPECT_EQ(noise(3), noise(3));
    EXPECT_EQ(noise(1000), later);
    EXPECT_NE(noise(3), vokt::WhiteNoise(8)(3));
    EXPECT_EQ(vokt::Impulse(5, 2.0f)(5), 2.0f);
    EXPECT_EQ(vokt::Impulse(5, 2.0f)(4), 0.0f);
    // At 1 Hz and 4 samples a second, t = 1 is a quarter cycle, so the sample is sin(pi / 2) = 1.
    EXPECT_NEAR(vokt::Sine(1.0, 4.0)(1), 1.0f, 1e-7);
    EXPECT_EQ(vokt::Ramp(1.0f, 3.0f, 10, 4)(9), 1.0f);
    // The ramp runs from 1 at sample 10 to 3 at sample 14: t = 12 is halfway, 1 + 2 x 2 / 4 = 2.
    EXPECT_EQ(vokt::Ramp(1.0f, 3.0f, 10, 4)(12), 2.0f);
    EXPECT_EQ(vokt::Ramp(1.0f, 3.0f, 10, 4)(20), 3.0f);
}

}  // namespace
