// The oscillator: clean spectra below a third of the sample rate, pitch by its three scales,
// the shared tables, sync, offset, pulse and noise reading, "WAVE" blobs, and what garbage on
// any pin does (nothing lasting).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>
#include <string>
#include <thread>
#include <vector>

#include "modules/types/curveblobs.h"
#include "foundation/wavetable.h"
#include "modules/sound/oscillator.h"
#include "platform/gmpi/factory.h"
#include "sound/soundkit.h"
#include "support/hosts.h"

#if defined(__SSE__)
#include <xmmintrin.h>
#endif

namespace {

using enum SemOscillator::Pin;
using vok::host::DspHost;
using vok::host::DspHostOptions;
using Osc = SemOscillator;

// Quiet NaN and infinity are the non-finite inputs used below, both as pitch cases and as garbage
// on pins; the tests expect each to be clamped or ignored, never carried into the output.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// On, amplitude 1, the waveform and a pitch in a mode, all from the start.
void Play(DspHost& host, int32_t waveform, int32_t mode, float pitch, float width = 0.5f) {
    // Every value is scheduled at sample 0, so a host run from 0 sees the whole voice before its
    // first sample. Tests that change a pin later schedule it at a later sample on top of this.
    // The pulse width is set even for waveforms that may not read it, with 0.5 as the default.
    host.set(kOn, true, 0);
    host.set(kWaveform, waveform, 0);
    host.set(kPitchMode, mode, 0);
    host.setAudio(kAmplitude, 1.0f, 0);
    host.setAudio(kPitch, pitch, 0);
    host.setAudio(kPulseWidth, width, 0);
}

// One period of sine over n points, computed in double and then narrowed to float. Point 0 is
// exactly 0, and for n = 256 point 64 lies at a quarter cycle, near 1.
std::vector<float> SineCycle(int n) {
    std::vector<float> cycle(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) cycle[size_t(i)] = float(std::sin(2.0 * std::numbers::pi * i / n));
    return cycle;
}

// The size is narrowed to int for the blob's count. Blobs of up to 2^17 floats are built here,
// well inside that range.
MpBlob WaveBlob(std::vector<float> const& values) { return BlobWaveform::Create(values.data(), int(values.size())); }

// Builds a copy of the last n samples. The caller must pass an n no larger than v.size().
std::vector<float> Tail(std::vector<float> const& v, size_t n) { return {v.end() - std::ptrdiff_t(n), v.end()}; }

// Checks the half-open range [from, min(to, size)). With the defaults this is the whole vector,
// and a from past the end checks nothing and returns true.
bool AllFinite(std::vector<float> const& v, size_t from = 0, size_t to = SIZE_MAX) {
    for (size_t i = from; i < std::min(to, v.size()); ++i)
        if (!std::isfinite(v[i])) return false;
    return true;
}

// Upward zero crossings: whole cycles of a waveform that crosses zero once each way.
int64_t UpwardCrossings(std::vector<float> const& v) {
    // A crossing counts when the previous sample is negative and the current one is zero or above.
    // For {-1, 0, 1} that gives one crossing, at index 1.
    int64_t count = 0;
    for (size_t i = 1; i < v.size(); ++i)
        if (v[i - 1] < 0.0f && v[i] >= 0.0f) ++count;
    return count;
}

// ---------------------------------------------------------------------------------------
// Pitch rules.

TEST(Oscillator, PitchRulesByMode) {
    // The test pins entry 16384 at exactly 27.5 and entry 0 at 440 × 2^-14. The mode-0 cases below
    // read entries of this same table, so they hold whatever its other values are.
    float const* table = vok::OscillatorFrequencyTable();
    EXPECT_EQ(table[16384], 27.5f);
    EXPECT_FLOAT_EQ(table[0], 440.0f * std::exp2(-14.0f));
    double const rate = 44100.0;
    struct Case {
        float p;
        int32_t mode;
        double hz;  // increment x rate
    };
    // Each case gives increment × rate in Hz. Mode 0 halves a table entry: p = 0 gives 27.5 × 0.5
    // = 13.75. Mode 1 is 10 kHz per unit and stops at 2 units (20 kHz). Mode 2 and every other
    // mode, including the lowest int, are 10 Hz per unit. The negative side of each mode falls to
    // its floor, or to 0 Hz.
    Case const cases[] = {
        {0.0f, 0, 13.75},                             // entry 16384, exactly
        {0.5f, 0, double(table[24575]) * 0.5},        // 0.75 x 32767 = 24575.25: about 439.81 Hz
        {-1.0f, 0, double(table[0]) * 0.5},           // entry 0
        {1.0f, 0, double(table[32767]) * 0.5},        // entry 32767
        {-7.0f, 0, double(table[0]) * 0.5},           // clamped
        {kNaN, 0, double(table[0]) * 0.5},            // NaN reads entry 0
        {kInf, 0, double(table[32767]) * 0.5},
        {0.044f, 1, double(0.044f) * 10000.0},        // 10 kHz per unit
        {-0.3f, 1, 0.0},
        {5.0f, 1, 20000.0},                           // min(p, 2)
        {kNaN, 1, 0.0},
        {kInf, 1, 20000.0},
        {44.0f, 2, 440.0},                            // 10 Hz per unit
        {44.0f, 7, 440.0},                            // any other mode
        {44.0f, std::numeric_limits<int32_t>::min(), 440.0},
        {1e30f, 2, rate},                             // clamped to an increment of 1
        {-1e30f, 2, 0.0},
        {kNaN, 2, 0.0},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(testing::Message() << "p " << c.p << " mode " << c.mode);
        // The tolerance is absolute and tight (1e-9 Hz), so each listed mapping must hold to
        // rounding. For example, 1e30 in mode 2 must come out as exactly the rate.
        EXPECT_NEAR(vok::OscillatorIncrement(c.p, c.mode, rate) * rate, c.hz, 1e-9);
    }
    // A separate check that entry 24575 of the table really plays near 439.814 Hz. The tolerance
    // is looser because the exact value depends on the table.
    EXPECT_NEAR(vok::OscillatorIncrement(0.5f, 0, rate) * rate, 439.814, 5e-4);
    // Mode 1 has no upper clamp: 20 kHz at 16 kHz is an increment of 1.25.
    EXPECT_EQ(vok::OscillatorIncrement(2.0f, 1, 16000.0), 1.25);
    // A sample rate of 0 cannot make a phase NaN.
    for (int32_t mode : {0, 1, 2})
        for (float p : {0.0f, 1.0f}) EXPECT_TRUE(std::isfinite(vok::OscillatorIncrement(p, mode, 0.0)));
}

TEST(Oscillator, BandChoiceTakesTheFirstBandAboveTheIncrement) {
    vok::WaveTable saw;
    // A saw table for 44.1 kHz starting from 20 Hz, which the next assert expects to hold 10
    // bands.
    saw.BuildWaveform(vok::WaveTable::kSaw, 44100, 20.0);
    vok::BandView const view(saw);
    ASSERT_EQ(saw.GetCount(), 10);
    double const limit = 40.0 / 44100.0;  // of the first band, doubling band by band
    struct Case {
        double increment;
        int band;
    };
    // Zero and negative increments take band 0. An increment exactly at the first limit already
    // moves to band 1, so the choice is strict. Three times the limit passes band 1's limit (2×)
    // but not band 2's (4×), so it takes band 2. From 511× upward, and for NaN, the last band (9)
    // is taken, since its limit would be 512×.
    for (Case c : {Case{0.0, 0}, Case{-1.0, 0}, Case{limit * 0.999, 0}, Case{limit, 1}, Case{limit * 3, 2},
                   Case{limit * 511, 9}, Case{limit * 512, 9}, Case{1.25, 9}, Case{double(kNaN), 9}}) {
        SCOPED_TRACE(c.increment);
        // Data pointers are compared, so the test checks which band was chosen, not whether two
        // bands hold equal samples.
        EXPECT_EQ(view.Choose(c.increment)->data, saw.GetBand(c.band)->data);
    }
    // The remembered index gives the same answers as the walk, up and down, in jumps too.
    int32_t at = 0;
    for (int step = 0; step < 4000; ++step) {
        // The increment sweeps smoothly between 0 and 0.3. Every 97th step is scaled down a
        // hundredfold, so the cached index in at has to jump down several bands and back up.
        double const increment = 0.3 * std::fabs(std::sin(step * 0.0037)) * (step % 97 == 0 ? 0.01 : 1.0);
        ASSERT_EQ(view.Choose(increment, at), view.Choose(increment)) << increment;
    }
    // A view of a table with no bands is empty, and choosing from it gives nullptr rather than a
    // band.
    EXPECT_TRUE(vok::BandView(vok::WaveTable()).empty());
    EXPECT_EQ(vok::BandView(vok::WaveTable()).Choose(0.1), nullptr);
}

TEST(Oscillator, PlaysItsPitchWithinOneHundredthOfAHertz) {
    double const rate = 44100.0;
    struct Case {
        int32_t mode;
        float p;
        double nominal, tolerance;
    };
    for (Case c : {Case{0, 0.5f, 439.814, 1e-3}, Case{0, 0.0f, 13.75, 1e-9}, Case{1, 0.044f, 440.0, 1e-4},
                   Case{2, 44.0f, 440.0, 1e-9}}) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " p " << c.p);
        // The expected frequency comes from OscillatorIncrement itself. The render is therefore
        // checked against the pitch function, and the function against the nominal Hz.
        double const expected = vok::OscillatorIncrement(c.p, c.mode, rate) * rate;
        EXPECT_NEAR(expected, c.nominal, c.tolerance);
        DspHost host = vokt::Dsp(L"VokOscillator", {.sampleRate = float(rate), .blockSize = 512});
        Play(host, Osc::kTriangle, c.mode, c.p);
        // 2^18 samples of one steady triangle give the spectrum fine enough bins to find the peak
        // within 0.01 Hz.
        host.run(1 << 18);
        EXPECT_NEAR(vokt::Spectrum(host.output(kOutput), rate).PeakFrequency(), expected, 0.01);
    }
}

TEST(Oscillator, AStreamingPitchCountsTheSumOfItsIncrements) {
    double const rate = 44100.0;
    int64_t const samples = 10 * 44100;
    // Pitch units in kLinear10Hz are 10 Hz each. A linear ramp from 2 to 200 would average about
    // 1010 Hz, some 10100 cycles over 10 s, which is why the count must exceed 10000.
    vokt::Signal const ramp = vokt::Ramp(2.0f, 200.0f, 0, samples);  // 20 Hz to 2 kHz
    DspHost host = vokt::Dsp(L"VokOscillator", {.sampleRate = float(rate), .blockSize = 64});
    // The ramp on the pitch pin replaces the constant 0 that Play sets; a block size of 64 makes
    // the stream cross many block boundaries.
    Play(host, Osc::kTriangle, Osc::kLinear10Hz, 0.0f);
    host.streamAudio(kPitch, ramp, 0);
    host.run(samples);
    double cycles = 0.0;
    // Summing the per-sample increments of the same ramp counts the cycles the phase should
    // complete. The crossing count may differ by at most one partial cycle.
    for (int64_t t = 0; t < samples; ++t) cycles += vok::OscillatorIncrement(ramp(t), Osc::kLinear10Hz, rate);
    EXPECT_NEAR(double(UpwardCrossings(host.output(kOutput))), cycles, 1.0);
    EXPECT_GT(cycles, 10000.0);
}

// ---------------------------------------------------------------------------------------
// Spectra: every waveform band-limited below a third of the rate.

TEST(Oscillator, NothingBelowAThirdOfTheRateComesWithin60dBOfTheFundamental) {
    struct Shape {
        int32_t waveform;
        float width;
    };
    Shape const shapes[] = {{Osc::kSoftSaw, 0.5f}, {Osc::kSaw, 0.5f},   {Osc::kReverseSaw, 0.5f},
                            {Osc::kTriangle, 0.5f}, {Osc::kPulse, 0.5f}, {Osc::kPulse, 0.25f}};
    // 2 rates × 6 shapes × 5 fundamentals make 60 renders. The pulse appears at widths 0.5 and
    // 0.25.
    for (double rate : {44100.0, 96000.0})
        for (Shape shape : shapes)
            for (double f0 : {110.0, 440.0, 1000.0, 3000.0, 9000.0}) {
                SCOPED_TRACE(testing::Message() << rate << " Hz, waveform " << shape.waveform << " width "
                                                << shape.width << ", f0 " << f0);
                DspHost host = vokt::Dsp(L"VokOscillator", {.sampleRate = float(rate), .blockSize = 512});
                // In kLinear10Hz the pitch pin is f0 / 10, so 9000 Hz is sent as 900.
                Play(host, shape.waveform, Osc::kLinear10Hz, float(f0 / 10.0), shape.width);
                host.run(65536);
                // Only content up to rate / 3 is searched. At 44.1 kHz that is 14700 Hz, so a 9
                // kHz fundamental has no harmonics inside the window, and what is measured there
                // is aliasing.
                vokt::Spur const spur = vokt::Spectrum(host.output(kOutput), rate).WorstSpur(f0, rate / 3.0, 4);
                EXPECT_LE(spur.dbc, -60.0) << "at " << spur.frequency << " Hz";
            }
}

// ---------------------------------------------------------------------------------------
// Shared tables.

TEST(Oscillator, InstancesWithOneHandleShareOneTable) {
    // The count is process-wide, so the test measures changes from its starting value rather than
    // absolute numbers.
    int32_t const before = Osc::SharedTableCount();
    auto memory = std::make_shared<vok::host::SharedMemoryStore>();
    // Both hosts get the same handle and the same memory store, which is what makes them share a
    // table.
    DspHostOptions const options{.handle = 7, .sharedMemory = memory};
    {
        DspHost a = vokt::Dsp(L"VokOscillator", options);
        DspHost b = vokt::Dsp(L"VokOscillator", options);
        for (DspHost* host : {&a, &b}) Play(*host, Osc::kSaw, Osc::kLinear10Hz, 30.0f);
        a.run(1000);
        b.run(1000);
        EXPECT_EQ(Osc::SharedTableCount(), before + 1);
        // One table and identical settings from sample 0 give bit-identical output.
        EXPECT_EQ(a.output(kOutput), b.output(kOutput));
        // A's rebuild serves B at once: B plays the triangle while its own pin still says saw.
        a.set(kWaveform, Osc::kTriangle, 1000);
        a.run(1000);
        b.run(1000);
        EXPECT_EQ(Tail(a.output(kOutput), 1000), Tail(b.output(kOutput), 1000));
        // The triangle tail must differ from the first 1000 saw samples, so a tail that stayed on
        // the saw would fail.
        EXPECT_NE(Tail(a.output(kOutput), 1000), std::vector<float>(a.output(kOutput).begin(), a.output(kOutput).begin() + 1000));
        // Another handle, or another engine's memory, gets a table of its own.
        DspHost c = vokt::Dsp(L"VokOscillator", {.handle = 8, .sharedMemory = memory});
        DspHost d = vokt::Dsp(L"VokOscillator", {.handle = 7});
        for (DspHost* host : {&c, &d}) {
            Play(*host, Osc::kSaw, Osc::kLinear10Hz, 30.0f);
            host->run(64);
        }
        EXPECT_EQ(Osc::SharedTableCount(), before + 3);
    }
    // Leaving the scope destroys all four hosts, and the count returns to where it started, so
    // every table was released.
    EXPECT_EQ(Osc::SharedTableCount(), before);
}

TEST(Oscillator, ANamedTableIsBuiltByItsOwnerAlone) {
    int32_t const before = Osc::SharedTableCount();
    auto memory = std::make_shared<vok::host::SharedMemoryStore>();
    // Hosts are held through unique_ptr so that the owner and the player can be destroyed in a
    // chosen order with reset.
    auto player = std::make_unique<DspHost>(MP_GetFactory, L"VokOscillator", DspHostOptions{.handle = 2, .sharedMemory = memory});
    Play(*player, Osc::kTriangle, Osc::kLinear10Hz, 30.0f);
    player->set(kTableName, L"lead", 0);
    player->set(kTableOwner, false, 0);
    // The table name and owner flag are set before the first run, so the binding is made with the
    // name already in place.
    player->run(256);
    // No owner yet: the non-owner binds an empty table and is silent, yet streaming.
    for (float s : player->output(kOutput)) ASSERT_EQ(s, 0.0f);
    EXPECT_TRUE(player->isStreaming(kOutput));
    EXPECT_EQ(Osc::SharedTableCount(), before + 1);

    auto owner = std::make_unique<DspHost>(MP_GetFactory, L"VokOscillator", DspHostOptions{.handle = 1, .sharedMemory = memory});
    Play(*owner, Osc::kSaw, Osc::kLinear10Hz, 30.0f);
    owner->set(kTableName, L"lead", 0);
    owner->set(kTableOwner, true, 0);
    owner->run(256);
    EXPECT_EQ(Osc::SharedTableCount(), before + 1);  // found by its name
    // The non-owner keeps its silent routine until its pins next change, then plays the owner's
    // saw; its own waveform pin (triangle, now 2) builds nothing.
    player->run(256);
    EXPECT_EQ(player->output(kOutput).back(), 0.0f);
    // Sample 512 is the start of the player's third run (256 + 256). Changing any pin here makes
    // it rebind, and it plays the owner's saw despite asking for a reverse saw.
    player->set(kWaveform, Osc::kReverseSaw, 512);
    player->run(256);
    {
        DspHost saw = vokt::Dsp(L"VokOscillator");  // silence left the phase at 0
        Play(saw, Osc::kSaw, Osc::kLinear10Hz, 30.0f);
        saw.run(256);
        // A fresh saw at the same pitch started from phase 0 must match the player's last 256
        // samples bit for bit.
        EXPECT_EQ(Tail(player->output(kOutput), 256), saw.output(kOutput));
    }

    owner.reset();  // the non-owner still holds the entry
    EXPECT_EQ(Osc::SharedTableCount(), before + 1);
    player->run(64);
    // With its owner gone, the player must still read only finite values from the table it holds.
    EXPECT_TRUE(AllFinite(player->output(kOutput)));
    player.reset();  // the last release removes it
    EXPECT_EQ(Osc::SharedTableCount(), before);
}

TEST(Oscillator, TwoEnginesOnTwoThreadsCreateAndDestroyOscillatorsCleanly) {
    int32_t const before = Osc::SharedTableCount();
    // Each engine has its own memory store. Handles cycle through 1, 2 and 3, so consecutive
    // iterations reuse handle numbers after the previous hosts have released their tables.
    auto engine = [](int32_t seed) {
        auto memory = std::make_shared<vok::host::SharedMemoryStore>();
        for (int i = 0; i < 60; ++i) {
            DspHost a = vokt::Dsp(L"VokOscillator", {.handle = 1 + i % 3, .sharedMemory = memory});
            DspHost b = vokt::Dsp(L"VokOscillator", {.handle = 1 + i % 3, .sharedMemory = memory});
            // (seed + i) % 9 runs through waveforms 0 to 8, and seeds 0 and 4 keep the two threads
            // on different waveforms at the same iteration.
            Play(a, (seed + i) % 9, Osc::kLinear10Hz, 44.0f);
            Play(b, (seed + i) % 9, Osc::kLinear10Hz, 44.0f);
            a.run(64);
            b.run(64);
            // b rebuilt the table a played: the same harmonics, but fresh noise.
            bool const same = (seed + i) % 9 >= Osc::kWhiteNoise || a.output(kOutput) == b.output(kOutput);
            // ADD_FAILURE records the iteration and lets the loop go on, so every failing
            // iteration on either thread is reported.
            if (!AllFinite(a.output(kOutput)) || !same) ADD_FAILURE() << i;
        }
    };
    std::thread first(engine, 0), second(engine, 4);
    first.join();
    second.join();
    // After both threads finish, the count is back to its start: no table outlived its last host.
    EXPECT_EQ(Osc::SharedTableCount(), before);
}

// ---------------------------------------------------------------------------------------
// Sync, offset, pulse width, waveform values beyond the tables, noise.

TEST(Oscillator, SyncHeldHighRestartsTheCycleOnce) {
    DspHost synced = vokt::Dsp(L"VokOscillator");
    DspHost fresh = vokt::Dsp(L"VokOscillator");
    Play(synced, Osc::kSaw, Osc::kLinear10Hz, 37.0f);
    Play(fresh, Osc::kSaw, Osc::kLinear10Hz, 37.0f);
    // The sync input is negative for the first 1000 samples and then held at 0.7 from sample 1000
    // on.
    synced.streamAudio(kSync, [](int64_t t) { return t >= 1000 ? 0.7f : -0.2f; }, 0);
    synced.run(5000);
    fresh.run(4000);
    std::vector<float> const& out = synced.output(kOutput);
    // Only one restart, at the rising edge, makes the synced output from sample 1000 equal a fresh
    // oscillator from sample 0. A restart on every high sample would keep the phase at zero and
    // fail.
    EXPECT_EQ(std::vector<float>(out.begin() + 1000, out.end()), fresh.output(kOutput));
}

TEST(Oscillator, OffsetOneReadsWhatOffsetZeroReadsAndWidthZeroIsSilent) {
    DspHost zero = vokt::Dsp(L"VokOscillator");
    DspHost one = vokt::Dsp(L"VokOscillator");
    DspHost beyond = vokt::Dsp(L"VokOscillator");
    for (DspHost* host : {&zero, &one, &beyond}) Play(*host, Osc::kSaw, Osc::kLinear10Hz, 51.0f);
    zero.setAudio(kPhaseOffset, 0.0f, 0);
    one.setAudio(kPhaseOffset, 1.0f, 0);
    // Alternating between 1.0 and 3.5 while streaming checks the clamp per sample and not only for
    // a constant value.
    beyond.streamAudio(kPhaseOffset, [](int64_t t) { return t % 2 ? 1.0f : 3.5f; }, 0);  // clamped to 1
    for (DspHost* host : {&zero, &one, &beyond}) host->run(3000);
    EXPECT_EQ(zero.output(kOutput), one.output(kOutput));
    EXPECT_EQ(zero.output(kOutput), beyond.output(kOutput));

    // A width of 0 must be silent both as a constant and as a stream that alternates 0 with -2,
    // which must also clamp to silence.
    for (bool streaming : {false, true}) {
        DspHost pulse = vokt::Dsp(L"VokOscillator");
        Play(pulse, Osc::kPulse, Osc::kLinear10Hz, 51.0f, 0.0f);
        if (streaming) pulse.streamAudio(kPulseWidth, [](int64_t t) { return t % 3 ? 0.0f : -2.0f; }, 0);
        pulse.run(3000);
        for (float s : pulse.output(kOutput)) ASSERT_EQ(s, 0.0f);
    }
    // Width 0.5: three levels, peak 1.2 (twice 0.999, times 0.6).
    DspHost half = vokt::Dsp(L"VokOscillator");
    // Pitch 11 in kLinear10Hz is 110 Hz; 8000 samples cover about 20 cycles, so the peak is surely
    // reached.
    Play(half, Osc::kPulse, Osc::kLinear10Hz, 11.0f, 0.5f);
    half.run(8000);
    float peak = 0.0f;
    for (float s : half.output(kOutput)) peak = std::max(peak, std::fabs(s));
    EXPECT_NEAR(peak, 1.2f, 0.01f);
}

TEST(Oscillator, WaveformsBeyondTheTablesKeepTheLastTable) {
    double const rate = 44100.0;
    vok::WaveTable triangle;
    triangle.BuildWaveform(vok::WaveTable::kTriangle, 44100, 20.0);
    // Band 0 of a triangle built the same way the oscillator builds it, used as the expected data
    // for waveform 9.
    vok::WaveTable::Band const& full = *triangle.GetBand(0);

    // 9: the triangle's fullest band, played sample by sample from position 0.
    DspHost nine = vokt::Dsp(L"VokOscillator", {.sampleRate = float(rate)});
    Play(nine, Osc::kTriangle, Osc::kLinear10Hz, 44.0f);
    nine.set(kWaveform, 9, 640);
    nine.run(640 + 5000);
    // Index k % length means one table point per sample, regardless of the 440 Hz pitch. The read
    // position also starts at 0 at the switch.
    for (int k = 0; k < 5000; ++k) ASSERT_EQ(nine.output(kOutput)[size_t(640 + k)], full.data[k % full.length]) << k;

    // -1 (and the lowest int): the triangle by phase, as if nothing had changed.
    for (int32_t waveform : {-1, std::numeric_limits<int32_t>::min()}) {
        DspHost kept = vokt::Dsp(L"VokOscillator", {.sampleRate = float(rate)});
        DspHost still = vokt::Dsp(L"VokOscillator", {.sampleRate = float(rate)});
        Play(kept, Osc::kTriangle, Osc::kLinear10Hz, 44.0f);
        Play(still, Osc::kTriangle, Osc::kLinear10Hz, 44.0f);
        // The out-of-range waveform arrives at 640, mid-run, and the output must stay identical to
        // a host that never saw it.
        kept.set(kWaveform, waveform, 640);
        kept.run(3000);
        still.run(3000);
        EXPECT_EQ(kept.output(kOutput), still.output(kOutput));
    }
}

TEST(Oscillator, NoiseRestartsWhenItsBandGetsShorter) {
    std::vector<float> const sine = SineCycle(256);
    vok::WaveTable blobTable;
    // The same 256-point sine the blob will carry, built directly so its band 0 can serve as the
    // expected output.
    ASSERT_TRUE(blobTable.BuildFromSamples(sine.data(), 256));
    vok::WaveTable::Band const& band = *blobTable.GetBand(0);

    DspHost host = vokt::Dsp(L"VokOscillator");
    Play(host, Osc::kWhiteNoise, Osc::kLinear10Hz, 0.0f);
    // The blob is loaded while kUseBlob is still off, so the noise keeps reading its own table
    // until sample 10000.
    host.set(kWaveBlob, WaveBlob(sine), 0);
    host.run(10000);  // the noise position is now far past 256
    std::vector<float> const& out = host.output(kOutput);
    // White noise from its own table stays within ±0.375, and neighbouring samples differ, so it
    // is not a constant.
    for (float s : out) ASSERT_LE(std::fabs(s), 0.375f);
    EXPECT_NE(out[100], out[101]);
    host.set(kUseBlob, true, 10000);  // the blob's table, still read as noise
    host.run(600);
    // From sample 10000 the output walks the blob's band from index 0. A noise position carried
    // over from before, far past 256, would not give this sequence.
    for (int k = 0; k < 600; ++k) ASSERT_EQ(out[size_t(10000 + k)], band.data[k % 256]) << k;
    // The other colours stay in range too; blue is never negative.
    for (int32_t colour : {Osc::kPinkNoise, Osc::kRedNoise, Osc::kBlueNoise}) {
        DspHost noise = vokt::Dsp(L"VokOscillator");
        Play(noise, colour, Osc::kLinear10Hz, 0.0f);
        noise.run(20000);
        EXPECT_TRUE(AllFinite(noise.output(kOutput)));
        if (colour == Osc::kBlueNoise) {
            // The blue colour is checked for sign only, over all 20000 samples.
            for (float s : noise.output(kOutput)) ASSERT_GE(s, 0.0f);
        }
    }
}

TEST(Oscillator, ModeOneAboveTheSampleRateWrapsInsideTheTable) {
    // 20 kHz at 16 kHz: an increment of 1.25 reads the last band (one harmonic) at 4 kHz.
    double const rate = 16000.0;
    DspHost host = vokt::Dsp(L"VokOscillator", {.sampleRate = float(rate), .blockSize = 256});
    // Pitch 2 in kLinear10kHz is 20 kHz, above the 16 kHz rate.
    Play(host, Osc::kSaw, Osc::kLinear10kHz, 2.0f);
    host.run(16384);
    std::vector<float> const& out = host.output(kOutput);
    ASSERT_TRUE(AllFinite(out));
    for (float s : out) ASSERT_LE(std::fabs(s), 1.0f);
    // Each sample advances the phase by 1.25. After wrapping, that is 0.25 of a cycle per sample,
    // and 0.25 × 16000 = 4000 Hz.
    EXPECT_NEAR(vokt::Spectrum(out, rate).PeakFrequency(), 4000.0, 0.01);
}

TEST(Oscillator, OffAndNoTableAreSilent) {
    DspHost host = vokt::Dsp(L"VokOscillator");
    Play(host, Osc::kSaw, Osc::kLinear10Hz, 44.0f);
    // Turning off at sample 0 overrides the on that Play scheduled at the same sample.
    host.set(kOn, false, 0);
    host.run(500);
    for (float s : host.output(kOutput)) ASSERT_EQ(s, 0.0f);
    // When off, the output is not only zero but also reported as not streaming.
    EXPECT_FALSE(host.isStreaming(kOutput));
    host.set(kOn, true, 500);
    host.run(500);
    EXPECT_TRUE(host.isStreaming(kOutput));
    // Turning on again mid-run at 500 restores streaming, and the last sample is non-zero.
    EXPECT_NE(host.output(kOutput).back(), 0.0f);

    // A blob that never decoded leaves no table: silence, streaming.
    DspHost blobless = vokt::Dsp(L"VokOscillator");
    Play(blobless, Osc::kSaw, Osc::kLinear10Hz, 44.0f);
    // kUseBlob is on with no blob ever sent.
    blobless.set(kUseBlob, true, 0);
    blobless.run(500);
    for (float s : blobless.output(kOutput)) ASSERT_EQ(s, 0.0f);
    EXPECT_TRUE(blobless.isStreaming(kOutput));
    // This silence still streams and does not put the module to sleep, unlike the off case above.
    EXPECT_FALSE(blobless.asleep());
}

// ---------------------------------------------------------------------------------------
// "WAVE" blobs.

TEST(Oscillator, ASineBlobPlaysThatSineAtPeak0999) {
    double const rate = 44100.0;
    DspHost host = vokt::Dsp(L"VokOscillator", {.sampleRate = float(rate), .blockSize = 512});
    Play(host, Osc::kSaw, Osc::kLinear10Hz, 44.0f);
    host.set(kUseBlob, true, 0);
    // The blob replaces the saw that Play chose, because kUseBlob is already on.
    host.set(kWaveBlob, WaveBlob(SineCycle(256)), 0);
    host.run(65536);
    std::vector<float> const& out = host.output(kOutput);
    float peak = 0.0f;
    for (float s : out) peak = std::max(peak, std::fabs(s));
    // Peak 0.999 rather than 1: the blob's samples come out scaled by 0.999.
    EXPECT_NEAR(peak, 0.999f, 1e-3f);
    vokt::Spectrum const spectrum(out, rate);
    // Pitch 44 in kLinear10Hz is 440 Hz; the blob's cycle plays at the pitch like any table.
    EXPECT_NEAR(spectrum.PeakFrequency(), 440.0, 0.01);
    // A sine: no harmonics; what there is comes from truncated reads of a 256-point cycle.
    EXPECT_LE(spectrum.PeakDb(600.0, rate / 3.0), -40.0);
}

TEST(Oscillator, BlobsThatCannotBeTablesKeepTheTable) {
    std::vector<float> const sine = SineCycle(256);
    MpBlob forged = WaveBlob(sine);
    // A byte copy of a valid sine blob, so single bytes of its header can be altered.
    std::vector<unsigned char> forgedBytes(forged.getData(), forged.getData() + forged.getSize());
    forgedBytes[8] = 0x01;  // count 257: more than the bytes hold
    forgedBytes[9] = 0x01;
    std::vector<unsigned char> huge = forgedBytes;
    huge[11] = 0x40;  // a count of about 2^30
    std::vector<float> withNaN = sine;
    // A single NaN at point 9 is enough for the test to expect the whole blob to be refused.
    withNaN[9] = kNaN;
    struct Case {
        char const* name;
        MpBlob blob;
    };
    // The reference plays a 256-point sine, while 0, 1, 3, 255 and 2^17 points are among the cases
    // expected to leave the earlier table in place.
    Case const cases[] = {
        {"empty", MpBlob()},
        {"0 floats", WaveBlob({})},
        {"1 float", WaveBlob({0.5f})},
        {"3 floats", WaveBlob({0.1f, 0.2f, 0.3f})},
        {"255 floats", WaveBlob(SineCycle(255))},
        {"2^17 floats", WaveBlob(SineCycle(1 << 17))},
        {"a NaN", WaveBlob(withNaN)},
        {"forged count", MpBlob(int32_t(forgedBytes.size()), forgedBytes.data())},
        {"huge count", MpBlob(int32_t(huge.size()), huge.data())},
        {"another tag", BlobCurve::Create(sine.data(), 256)},
        {"garbage", MpBlob(5, "WAVE!")},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        DspHost host = vokt::Dsp(L"VokOscillator");
        DspHost reference = vokt::Dsp(L"VokOscillator");
        // Both hosts start on the same valid sine blob, so any difference afterwards comes from
        // the bad blob alone.
        for (DspHost* h : {&host, &reference}) {
            Play(*h, Osc::kSaw, Osc::kLinear10Hz, 44.0f);
            h->set(kUseBlob, true, 0);
            h->set(kWaveBlob, WaveBlob(sine), 0);
        }
        // The bad blob arrives at sample 1000 on host only. Equal outputs mean it changed nothing,
        // not even the phase.
        host.set(kWaveBlob, c.blob, 1000);
        host.run(3000);
        reference.run(3000);
        EXPECT_EQ(host.output(kOutput), reference.output(kOutput));
    }
    // The largest blob taken is 65536 floats.
    EXPECT_TRUE([&] {
        vok::WaveTable table;
        vok::Buffer<float> scratch;
        // A 65536-point cycle is accepted by BuildFromWaveBlob and yields 16 bands.
        return vok::BuildFromWaveBlob(table, WaveBlob(SineCycle(65536)), scratch) && table.GetCount() == 16;
    }());
}

// ---------------------------------------------------------------------------------------
// Garbage on the pins.

TEST(Oscillator, GarbageOnAnyAudioPinLeavesNothingBehind) {
    double const rate = 44100.0;
    struct Voice {
        int32_t waveform, mode;
        float pitch;
    };
    // Each voice plays near 440 Hz in its own mode; the pulse voice adds the width pin to what
    // garbage can reach.
    Voice const voices[] = {{Osc::kSaw, 0, 0.5f}, {Osc::kSaw, 1, 0.044f}, {Osc::kSaw, 2, 44.0f}, {Osc::kPulse, 0, 0.5f}};
    int32_t const pins[] = {kAmplitude, kPitch, kPhaseOffset, kPulseWidth, kSync};
    float const values[] = {kNaN, kInf, -kInf, 1e30f, -1e30f};
    // 4 voices × 5 pins × 5 values make 100 renders.
    for (Voice v : voices)
        for (int32_t pin : pins)
            for (float value : values) {
                SCOPED_TRACE(testing::Message() << "waveform " << v.waveform << " mode " << v.mode << " pin " << pin
                                                << " value " << value);
                DspHost host = vokt::Dsp(L"VokOscillator", {.sampleRate = float(rate), .blockSize = 256});
                Play(host, v.waveform, v.mode, v.pitch);
                // The restore value for each pin: amplitude 1, the voice's pitch, width 0.5, and 0
                // for offset and sync.
                float const sane = pin == kAmplitude ? 1.0f : pin == kPitch ? v.pitch : pin == kPulseWidth ? 0.5f : 0.0f;
                host.setAudio(pin, value, 500);
                // Garbage is held on the pin from sample 500 until 2000, when the value is put
                // back.
                host.setAudio(pin, sane, 2000);
                host.run(2000 + 16384);
                std::vector<float> const& out = host.output(kOutput);
                // For the amplitude pin, only output from the restore onward must be finite; for
                // every other pin, the whole output must be.
                ASSERT_TRUE(AllFinite(out, pin == kAmplitude ? 2000 : 0));
                double const expected = vok::OscillatorIncrement(v.pitch, v.mode, rate) * rate;
                // The last 16384 samples, searched from 0 to 2000 Hz, must peak at the voice's own
                // frequency within 0.01 Hz. The garbage must leave no lasting change of pitch.
                EXPECT_NEAR(vokt::Spectrum(Tail(out, 16384), rate).PeakFrequency(0.0, 2000.0), expected, 0.01);
            }
}

TEST(Oscillator, AnyTableNameBindsAndAnOwnerPlays) {
    // The names are 100000 characters long, contain an embedded NUL (the length 3 keeps it),
    // contain characters outside the basic plane, or are a single space.
    std::wstring const names[] = {std::wstring(100000, L'x'), std::wstring(L"a\0b", 3), L"\U0001F3B9\u00e9\u4e2d",
                                  L" "};
    for (std::wstring const& name : names) {
        DspHost host = vokt::Dsp(L"VokOscillator");
        DspHost plain = vokt::Dsp(L"VokOscillator");
        Play(host, Osc::kSaw, Osc::kLinear10Hz, 44.0f);
        Play(plain, Osc::kSaw, Osc::kLinear10Hz, 44.0f);
        host.set(kTableName, name, 0);
        host.set(kTableOwner, true, 0);
        // The rename at sample 100 comes after binding. The output still matches the plain saw
        // over all 500 samples.
        host.set(kTableName, L"changed later: not seen", 100);
        host.run(500);
        plain.run(500);
        // An owner with any of these names must play exactly what an unnamed oscillator plays.
        EXPECT_EQ(host.output(kOutput), plain.output(kOutput));
    }
}

TEST(Oscillator, StreamingGarbageOnEveryControlKeepsTheOutputFinite) {
    float const garbage[] = {kNaN, kInf, -kInf, 1e30f, -1e30f, 0.3f, -0.7f};
    // The seven values repeat in a fixed cycle: four non-finite or huge, then two ordinary ones.
    auto mess = [&](int64_t t) { return garbage[t % 7]; };
    for (int32_t waveform : {Osc::kSaw, Osc::kPulse, Osc::kWhiteNoise})
        for (int32_t mode : {0, 1, 2, std::numeric_limits<int32_t>::max()}) {
            SCOPED_TRACE(testing::Message() << "waveform " << waveform << " mode " << mode);
            // A rate of 8000 with blocks of 64 gives 4000 samples in 63 blocks, the last one
            // partial; mode INT_MAX is the any-other-mode path.
            DspHost host = vokt::Dsp(L"VokOscillator", {.sampleRate = 8000.0f, .blockSize = 64});
            Play(host, waveform, mode, 0.0f);
            // Pitch, offset, width and sync all stream the same cycle at once, on top of the
            // waveform and mode Play set.
            for (int32_t pin : {kPitch, kPhaseOffset, kPulseWidth, kSync}) host.streamAudio(pin, mess, 0);
            host.run(4000);
            EXPECT_TRUE(AllFinite(host.output(kOutput)));
            // Besides being finite, every sample must stay within ±1.25.
            for (float s : host.output(kOutput)) ASSERT_LE(std::fabs(s), 1.25f);
        }
}

// ---------------------------------------------------------------------------------------
// Block sizes.

TEST(Oscillator, EveryBlockSizeGivesTheSameOutput) {
    struct Case {
        char const* name;
        std::function<void(DspHost&)> setup;
    };
    Case const cases[] = {
        {"constant saw", [](DspHost& h) { Play(h, Osc::kSaw, Osc::kVoltsPerOctave, 0.5f); }},
        {"constant pulse", [](DspHost& h) { Play(h, Osc::kPulse, Osc::kVoltsPerOctave, 0.4f, 0.3f); }},
        {"streaming pitch, offset and sync",
         [](DspHost& h) {
             Play(h, Osc::kTriangle, Osc::kVoltsPerOctave, 0.0f);
             h.streamAudio(kPitch, vokt::Sine(3.0, 44100.0, 0.2f), 0);
             h.streamAudio(kPhaseOffset, vokt::Sine(0.7, 44100.0, 0.8f), 0);
             h.streamAudio(kSync, vokt::Sine(31.0, 44100.0), 0);
             h.streamAudio(kAmplitude, vokt::WhiteNoise(3), 0);
         }},
        {"streaming width, then events",
         [](DspHost& h) {
             Play(h, Osc::kPulse, Osc::kLinear10Hz, 77.0f);
             h.streamAudio(kPulseWidth, vokt::Sine(2.0, 44100.0, 0.5f, 0.25), 0);
             // Events at 3001, 5003, 6007, 7001 and 7500 fall inside blocks for most sizes, so
             // splitting a block at an event is tested too.
             h.setAudio(kPitch, 123.0f, 3001);
             h.set(kWaveform, Osc::kSoftSaw, 5003);
             h.setAudio(kPhaseOffset, 0.25f, 6007);
             h.set(kOn, false, 7001);
             h.set(kOn, true, 7500);
         }},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        // Renders each case once for every size in vokt::kBlockSizes, 9000 samples each.
        auto const outputs = vokt::RenderAtBlockSizes(L"VokOscillator", {}, c.setup, 9000, kOutput);
        // Every size must match the first bit for bit.
        for (size_t i = 1; i < outputs.size(); ++i) EXPECT_EQ(outputs[i], outputs[0]) << vokt::kBlockSizes[i];
        EXPECT_TRUE(AllFinite(outputs[0]));
    }
}

// ---------------------------------------------------------------------------------------
// Denormals: flushed while a part processes, the caller's mode untouched.

#if defined(__SSE__)
TEST(Oscillator, DenormalsAreZeroInsideProcessOnly) {
    // The SSE control and status register is saved so it can be compared after processing.
    unsigned const mode = _mm_getcsr();
    DspHost host = vokt::Dsp(L"VokOscillator");
    Play(host, Osc::kSaw, Osc::kLinear10Hz, 44.0f);
    // 1e-39 is below the smallest normal float (about 1.18e-38), so it is a denormal.
    host.setAudio(kAmplitude, 1e-39f, 0);  // a denormal: counts as zero inside
    host.run(256);
    for (float s : host.output(kOutput)) ASSERT_EQ(s, 0.0f);
    // The register is unchanged after the run.
    EXPECT_EQ(_mm_getcsr(), mode);
    // volatile keeps the product from being folded at compile time, so the multiply runs with the
    // restored mode.
    volatile float tiny = 1e-39f;
    EXPECT_NE(tiny * 1.0f, 0.0f);  // and out here denormals still work
}
#endif

}  // namespace
