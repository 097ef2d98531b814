// DSP pitch conversions, on both routines: the stated values, closed forms in double over the
// audible range, whole notes, the two routines against each other on short spans, streaming,
// and inputs that are not numbers.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "modules/conversion/pitch_conversions.h"
#include "routines.h"
#include "support/hosts.h"

namespace {

using vok::host::DspHost;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// The same check on the vector routine and on the per-sample one.
template <class Check>
void OnBothRoutines(Check check) {
    // Fails the test instead of quietly checking only the per-sample routine.
    ASSERT_TRUE(vokt::HaveSse2()) << "this processor has no SSE2: the vector routine cannot be tested";
    // The vector routine runs first; check receives the flag and passes it on to make or convert.
    for (bool vector : {true, false}) {
        SCOPED_TRACE(vector ? "vector routine" : "per-sample routine");
        check(vector);
    }
}

// Pitch modules at 48 kHz; a true flag builds the default host, which chooses its routine itself,
// and false forces the per-sample routine.
DspHost make(wchar_t const* id, bool vector, int32_t blockSize = 64) {
    vok::host::DspHostOptions options{.sampleRate = 48000.0f, .blockSize = blockSize};
    if (vector) return vokt::Dsp(id, options);
    return vokt::DspPerSample(id, options);
}

// Runs the samples through a module (In pin 0, Out pin kOut) and gives the output.
std::vector<float> convert(wchar_t const* id, bool vector, std::vector<float> const& in, int32_t outPin,
                           int32_t modePin = -1, int32_t mode = 0, int32_t blockSize = 64) {
    // A negative modePin leaves the mode at its default.
    DspHost host = make(id, vector, blockSize);
    EXPECT_TRUE(host.ok());
    if (modePin >= 0) host.set(modePin, mode, 0);
    // The samples stream on pin 0 from time 0 and the host runs exactly in.size() samples, so
    // output index i answers input sample i.
    host.streamAudio(0, in, 0);
    host.run(int64_t(in.size()));
    return host.output(outPin);
}

// Tries each of the four pitch module classes; any other part counts as not using the vector
// routine.
bool usesVector(DspHost const& host) {
    auto* part = dynamic_cast<MpPluginBase*>(host.part());
    if (auto* m = dynamic_cast<SemDspHzToVolts*>(part)) return m->usesVectorRoutine();
    if (auto* m = dynamic_cast<SemDspVoltsToHz*>(part)) return m->usesVectorRoutine();
    if (auto* m = dynamic_cast<SemDspHzToNote*>(part)) return m->usesVectorRoutine();
    if (auto* m = dynamic_cast<SemDspNoteToHz*>(part)) return m->usesVectorRoutine();
    return false;
}

TEST(PitchConversions, TheRoutineIsChosenInOpen) {
    for (wchar_t const* id : {L"VokConvertDspHzToVolts", L"VokConvertDspVoltsToHz", L"VokConvertDspHzToNote", L"VokConvertNoteToHz"}) {
        // The default host must take the vector routine exactly when the processor has SSE2.
        EXPECT_EQ(usesVector(make(id, true)), vokt::HaveSse2());
        EXPECT_FALSE(usesVector(make(id, false)));
    }
    EXPECT_TRUE(vokt::HaveSse2());  // the helper puts the bits back
}

TEST(PitchConversions, StatedValues) {
    struct Case {
        char const* name;
        wchar_t const* id;
        int32_t outPin;
        int32_t mode;
        float in;
        float out;
        float tolerance;
    };
    // Pin values are one tenth of the quantity (44.0 is 440 Hz, 0.5 is 5 V), and 32768 = 2^15 puts
    // the top 15 octaves above 440 Hz: 5 V + 15 = 20 V.
    float const top = 440.0f * 32768.0f * 0.1f;
    // 2^-25 is 25 octaves below 440 Hz: 5 V - 25 = -20 V, the low hold.
    float const bottom = 440.0f * std::ldexp(1.0f, -25) * 0.1f;
    // In the 0.001 Hz case, log2(0.001 / 440) + 5 is about -18.747 + 5 = -13.747 V, which is
    // -1.3747 on the pin and lies inside the hold range.
    std::vector<Case> const cases = {
        {"440 Hz is 5 V", L"VokConvertDspHzToVolts", SemDspHzToVolts::kOut, 0, 44.0f, 0.5f, 1e-7f},
        {"880 Hz is 6 V", L"VokConvertDspHzToVolts", SemDspHzToVolts::kOut, 0, 88.0f, 0.6f, 1e-7f},
        {"0 Hz is 0 V", L"VokConvertDspHzToVolts", SemDspHzToVolts::kOut, 0, 0.0f, 0.0f, 0.0f},
        {"below 1e-6 Hz is 0 V", L"VokConvertDspHzToVolts", SemDspHzToVolts::kOut, 0, -5.0f, 0.0f, 0.0f},
        {"0.001 Hz, no clamp", L"VokConvertDspHzToVolts", SemDspHzToVolts::kOut, 0, 0.0001f, -1.3747f, 1e-4f},
        {"linear", L"VokConvertDspHzToVolts", SemDspHzToVolts::kOut, 1, 44.0f, 0.044f, 1e-8f},
        {"5 V is 440 Hz", L"VokConvertDspVoltsToHz", SemDspVoltsToHz::kOut, 0, 0.5f, 44.0f, 4e-6f},
        {"6 V is 880 Hz", L"VokConvertDspVoltsToHz", SemDspVoltsToHz::kOut, 0, 0.6f, 88.0f, 8e-6f},
        {"30 V held to 20 V", L"VokConvertDspVoltsToHz", SemDspVoltsToHz::kOut, 0, 3.0f, top, top * 1e-6f},
        {"-30 V held to -20 V", L"VokConvertDspVoltsToHz", SemDspVoltsToHz::kOut, 0, -3.0f, bottom, bottom * 1e-6f},
        {"linear", L"VokConvertDspVoltsToHz", SemDspVoltsToHz::kOut, 1, 0.001f, 1.0f, 0.0f},
        {"440 Hz is note 69", L"VokConvertDspHzToNote", SemDspHzToNote::kOut, 0, 44.0f, 6.9f, 0.0f},
        {"0 Hz is note 0", L"VokConvertDspHzToNote", SemDspHzToNote::kOut, 0, 0.0f, 0.0f, 0.0f},
        {"100 kHz is note 127", L"VokConvertDspHzToNote", SemDspHzToNote::kOut, 0, 10000.0f, 12.7f, 0.0f},
        {"466.16 Hz is note 70", L"VokConvertDspHzToNote", SemDspHzToNote::kOut, 0, 46.616f, 7.0f, 0.0f},
        {"note 69 is 440 Hz", L"VokConvertNoteToHz", SemDspNoteToHz::kOut, 0, 6.9f, 44.0f, 4.4e-5f},
        {"69.4 is note 69", L"VokConvertNoteToHz", SemDspNoteToHz::kOut, 0, 6.94f, 44.0f, 4.4e-5f},
        {"69.6 is note 70", L"VokConvertNoteToHz", SemDspNoteToHz::kOut, 0, 6.96f, 46.616375f, 4.7e-5f},
        {"note 200 is note 127", L"VokConvertNoteToHz", SemDspNoteToHz::kOut, 0, 20.0f, 1254.3854f, 1.3e-3f},
        {"note -10 is note 0", L"VokConvertNoteToHz", SemDspNoteToHz::kOut, 0, -1.0f, 0.8175799f, 1e-6f},
    };
    OnBothRoutines([&](bool vector) {
        for (Case const& c : cases) {
            SCOPED_TRACE(c.name);
            // The mode pin is taken to be 1 for the cases whose out pin is 2; the others set no
            // mode.
            int32_t modePin = c.outPin == 2 ? 1 : -1;
            // Spans of 4 and 7 (a group and a rest); all four lanes of a group hold the value.
            std::vector<float> out = convert(c.id, vector, std::vector<float>(14, c.in), c.outPin, modePin, c.mode, 7);
            // Every one of the 14 samples must match, so both the group of four and the three
            // samples left over are checked.
            for (float sample : out) EXPECT_NEAR(sample, c.out, c.tolerance);
        }
    });
}

// 0.005 cent is 0.005 / 1200 V: both routines, both ways, against log2 and exp2 in double.
TEST(PitchConversions, VoltsAndHzWithinAFiveThousandthOfACent) {
    // One volt is one octave, so a cent is 1/1200 V and the bound is 0.005 / 1200 V.
    constexpr double kCent = 1.0 / 1200.0;  // volts
    std::vector<float> hz, volts;
    // 20 Hz to 20 kHz, spaced evenly in log frequency (20 * 1000^t) and divided by 10 for the pin
    // scale.
    for (int i = 0; i < 20000; ++i) hz.push_back(float(20.0 * std::pow(1000.0, i / 19999.0) / 10.0));
    // -5 V to 15 V in even steps, divided by 10.
    for (int i = 0; i < 20000; ++i) volts.push_back(float((-5.0 + 20.0 * i / 19999.0) / 10.0));
    OnBothRoutines([&](bool vector) {
        std::vector<float> v = convert(L"VokConvertDspHzToVolts", vector, hz, SemDspHzToVolts::kOut);
        double worst = 0.0;
        for (size_t i = 0; i < hz.size(); ++i) {
            double want = std::log2(double(hz[i] * 10.0f) / 440.0) + 5.0;
            // The output is scaled back by 10, so worst is the largest error in volts.
            worst = std::max(worst, std::fabs(double(v[i]) * 10.0 - want));
        }
        EXPECT_LE(worst, 0.005 * kCent) << "Hz to volts";

        std::vector<float> h = convert(L"VokConvertDspVoltsToHz", vector, volts, SemDspVoltsToHz::kOut);
        worst = 0.0;
        for (size_t i = 0; i < volts.size(); ++i) {
            double want = double(volts[i] * 10.0f) - 5.0;
            // The output Hz is mapped back through log2, so the error is measured in octaves
            // whatever the frequency.
            double got = std::log2(double(h[i]) * 10.0 / 440.0);
            worst = std::max(worst, std::fabs(got - want));
        }
        EXPECT_LE(worst, 0.005 * kCent) << "volts to Hz";
    });
}

TEST(PitchConversions, HzToNoteGivesTheNearestWholeNote) {
    std::vector<float> hz;
    for (int i = 0; i < 200000; ++i) hz.push_back(float(1.0 * std::pow(40000.0, i / 199999.0) / 10.0));  // 1 Hz .. 40 kHz
    OnBothRoutines([&](bool vector) {
        std::vector<float> notes = convert(L"VokConvertDspHzToNote", vector, hz, SemDspHzToNote::kOut);
        int compared = 0;
        for (size_t i = 0; i < hz.size(); ++i) {
            double x = double(hz[i] * 10.0f);
            // The exact note is clamped to about 8.176 Hz and 12543.855 Hz, the frequencies of
            // notes 0 and 127.
            double exact = 69.0 + 12.0 * std::log2(std::min(std::max(x, 8.176), 12543.855) / 440.0);
            // Near a half-way point the approximations may round either way, so those samples are
            // skipped.
            if (std::fabs(exact - std::floor(exact) - 0.5) < 0.001) continue;  // too near a half-way point
            ++compared;
            // Exact equality: 440 Hz gives exact 69.0, which must come out as 69 * 0.1f = 6.9f.
            ASSERT_EQ(notes[i], float(std::nearbyint(exact)) * 0.1f) << hz[i] * 10.0f << " Hz";
        }
        // At least 199000 of the 200000 samples must be compared, so the skip stays rare.
        EXPECT_GT(compared, 199000);
    });
}

TEST(PitchConversions, NoteToHzGivesExactNotes) {
    std::vector<float> in;
    for (int n = -20; n <= 150; ++n)
        for (float offset : {-0.49f, -0.2f, 0.0f, 0.3f, 0.49f}) in.push_back((float(n) + offset) / 10.0f);
    OnBothRoutines([&](bool vector) {
        std::vector<float> hz = convert(L"VokConvertNoteToHz", vector, in, SemDspNoteToHz::kOut);
        for (size_t i = 0; i < in.size(); ++i) {
            // Round, then clamp to 0..127: for example 6.96 is 69.6, which gives note 70, 466.16
            // Hz and 46.616 on the pin.
            double note = std::min(std::max(std::nearbyint(double(in[i] * 10.0f)), 0.0), 127.0);
            double want = 440.0 * std::exp2((note - 69.0) / 12.0) * 0.1;
            ASSERT_NEAR(hz[i] / want, 1.0, 1e-6) << in[i] * 10.0f;
        }
    });
}

// The vector routine converts groups of four and the rest one by one; spans of 1 to 9 samples
// give what the per-sample routine gives, within the approximations (whole notes exactly).
TEST(PitchConversions, BothRoutinesAgreeOnShortSpans) {
    std::vector<float> hz, volts, notes, pitches;
    for (int i = 0; i < 360; ++i) {
        hz.push_back(float(20.0 * std::pow(1000.0, i / 359.0) / 10.0));
        // The fractional note parts are only 0, 0.3 and 0.6, so no pitch lies on a half-way point
        // where the routines could round differently.
        pitches.push_back(float(440.0 * std::exp2((i % 140 + 0.3 * (i % 3) - 69.0) / 12.0) / 10.0));  // never near a half-way
        volts.push_back(float((-5.0 + 20.0 * i / 359.0) / 10.0));
        notes.push_back(float(i % 128 + 0.17 * (i % 5)) / 10.0f);
    }
    struct Case {
        wchar_t const* id;
        int32_t outPin;
        std::vector<float> const* in;
        double relative;
    };
    for (Case const& c : {Case{L"VokConvertDspHzToVolts", SemDspHzToVolts::kOut, &hz, 2e-6},
                          Case{L"VokConvertDspVoltsToHz", SemDspVoltsToHz::kOut, &volts, 2e-6},
                          Case{L"VokConvertDspHzToNote", SemDspHzToNote::kOut, &pitches, 0.0},
                          Case{L"VokConvertNoteToHz", SemDspNoteToHz::kOut, &notes, 1e-6}}) {
        // The block size sets the span: 1 to 3 samples leave only a rest, 4 and 8 are whole
        // groups, and 5 to 7 and 9 mix groups with a rest.
        for (int32_t span = 1; span <= 9; ++span) {
            SCOPED_TRACE(testing::Message() << "span " << span);
            std::vector<float> a = convert(c.id, true, *c.in, c.outPin, -1, 0, span);
            std::vector<float> b = convert(c.id, false, *c.in, c.outPin, -1, 0, span);
            for (size_t i = 0; i < a.size(); ++i)
                ASSERT_LE(std::fabs(a[i] - b[i]), c.relative * std::fabs(b[i]) + 1e-7) << i;
        }
    }
}

TEST(PitchConversions, OutputStreamsWhenTheInputStreams) {
    OnBothRoutines([](bool vector) {
        for (wchar_t const* id : {L"VokConvertDspHzToVolts", L"VokConvertNoteToHz"}) {
            int32_t out = id == std::wstring(L"VokConvertNoteToHz") ? int32_t(SemDspNoteToHz::kOut) : int32_t(SemDspHzToVolts::kOut);
            // A block size of 16 puts both changes, at 21 and at 50, in the middle of a block.
            DspHost host = make(id, vector, 16);
            host.setAudio(0, 44.0f, 0);
            host.streamAudio(0, [](int64_t t) { return 4.0f + float(t % 7); }, 21);
            // 6.9 is note 69 to NoteToHz and 69 Hz to HzToVolts; both are ordinary inputs after
            // the stream.
            host.setAudio(0, 6.9f, 50);
            host.run(100);
            std::vector<vok::host::StreamingChange> changes = host.streaming(out);
            // Exactly two changes: streaming starts with the input stream at 21 and stops at 50,
            // when a constant level is set again.
            ASSERT_EQ(changes.size(), 2u);
            EXPECT_EQ(changes[0].time, 21);
            EXPECT_TRUE(changes[0].streaming);
            EXPECT_EQ(changes[1].time, 50);
            EXPECT_FALSE(changes[1].streaming);
            EXPECT_FALSE(std::isnan(host.output(out).back()));
        }
    });
}

// NaN gives NaN on every routine; infinities and huge levels give the clamped or stated results.
TEST(PitchConversions, InputsThatAreNotNumbers) {
    // The indices are 0 NaN, 1 +inf, 2 -inf, 3 3e37, 4 -3e37, 5 negative NaN, 6 smallest
    // subnormal, 7 0, 8 -0.
    std::vector<float> const in = {kNaN, kInf, -kInf, 3e37f, -3e37f, -kNaN, 1e-45f, 0.0f, -0.0f};
    float const top = 440.0f * 32768.0f * 0.1f;
    float const bottom = 440.0f * std::ldexp(1.0f, -25) * 0.1f;
    // The frequencies of notes 0 and 127 on the pin scale, for the NoteToHz clamps.
    float const note0 = 440.0f * std::pow(2.0f, -69.0f / 12.0f) * 0.1f;
    float const note127 = 440.0f * std::pow(2.0f, 58.0f / 12.0f) * 0.1f;
    OnBothRoutines([&](bool vector) {
        std::vector<float> v = convert(L"VokConvertDspHzToVolts", vector, in, SemDspHzToVolts::kOut);
        EXPECT_TRUE(std::isnan(v[0]) && std::isnan(v[5]));
        EXPECT_EQ(v[1], kInf);
        // -inf, negative levels and zero all fall below 1e-6 Hz and give 0 V.
        EXPECT_EQ(v[2], 0.0f);
        // 3e37 Hz stays finite through log2 and must match the closed form.
        EXPECT_NEAR(v[3], (std::log2(double(3e37f * 10.0f) / 440.0) + 5.0) * 0.1, 1e-5);
        EXPECT_EQ(v[4], 0.0f);
        EXPECT_EQ(v[7], 0.0f);

        std::vector<float> h = convert(L"VokConvertDspVoltsToHz", vector, in, SemDspVoltsToHz::kOut);
        EXPECT_TRUE(std::isnan(h[0]) && std::isnan(h[5]));
        // +inf and 3e37 hold at 20 V, and -inf and -3e37 at -20 V.
        for (int i : {1, 3}) EXPECT_NEAR(h[size_t(i)], top, top * 1e-6);
        for (int i : {2, 4}) EXPECT_NEAR(h[size_t(i)], bottom, bottom * 1e-6);

        std::vector<float> n = convert(L"VokConvertDspHzToNote", vector, in, SemDspHzToNote::kOut);
        EXPECT_TRUE(std::isnan(n[0]) && std::isnan(n[5]));
        // Huge levels give note 127 (12.7), and -inf and negative levels give note 0.
        EXPECT_EQ(n[1], 12.7f);
        EXPECT_EQ(n[2], 0.0f);
        EXPECT_EQ(n[3], 12.7f);
        EXPECT_EQ(n[4], 0.0f);

        std::vector<float> f = convert(L"VokConvertNoteToHz", vector, in, SemDspNoteToHz::kOut);
        EXPECT_TRUE(std::isnan(f[0]) && std::isnan(f[5]));
        for (int i : {1, 3}) EXPECT_NEAR(f[size_t(i)], note127, note127 * 1e-6);
        // The subnormal, both zeros and the negative levels all round to or clamp at note 0.
        for (int i : {2, 4, 6, 7, 8}) EXPECT_NEAR(f[size_t(i)], note0, note0 * 1e-6);
    });
}

}  // namespace
