// Transport information and the tuner: the float products, which outputs are announced, the
// offsets and their index clamps, and streaming and sleep following the pitch input.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "bare_host.h"
#include "modules/logic/transport_tuner.h"
#include "support/hosts.h"

namespace {

using vok::host::DspHost;

TEST(TransportInfo, SendsTheTransportAsConstantAudio) {
    using S = SemTransportInfo;
    DspHost host = vokt::Dsp(L"VokTransportInfo", {.blockSize = 32});
    host.set(S::kHostTempo, 120.0f, 0);
    host.set(S::kHostPlaying, true, 0);
    host.set(S::kHostNumerator, 3, 0);
    host.set(S::kHostDenominator, 4, 0);
    host.set(S::kHostTempo, 93.5f, 40);
    host.set(S::kHostPlaying, false, 50);
    host.run(96);
    for (int64_t t = 0; t < 96; ++t) {
        // Tempo and the signature leave as a tenth of their value, so 120 reads 12.0 until the
        // change at sample 40 and 93.5 reads 9.35 after it; playing is 1 or 0.
        ASSERT_EQ(host.output(S::kTempoOut)[size_t(t)], t < 40 ? 12.0f : 93.5f * 0.1f) << t;
        ASSERT_EQ(host.output(S::kPlayingOut)[size_t(t)], t < 50 ? 1.0f : 0.0f) << t;
        ASSERT_EQ(host.output(S::kNumeratorOut)[size_t(t)], 3.0f * 0.1f) << t;
        ASSERT_EQ(host.output(S::kDenominatorOut)[size_t(t)], 4.0f * 0.1f) << t;
    }
    // Each output holds one constant between events, so none of the four is marked as streaming.
    for (int32_t pin : {S::kPlayingOut, S::kTempoOut, S::kNumeratorOut, S::kDenominatorOut})
        EXPECT_FALSE(host.isStreaming(pin));
    EXPECT_TRUE(host.asleep());  // nothing streams
    // Volts back from audio: the tempo and the signature, to float precision.
    EXPECT_NEAR(host.output(S::kNumeratorOut)[0] * 10.0f, 3.0f, 1e-6);
}

TEST(TransportInfo, AnnouncesOnlyTheOutputsWhoseInputChanged) {
    using S = SemTransportInfo;
    // The bare host takes raw events, so the test can count the streaming calls made for each
    // output pin.
    vokt::BareHost host(L"VokTransportInfo", S::kPinCount, 16);
    float const tempo = 120.0f;
    int32_t const four = 4;
    host.process(16, {vokt::GraphStart(), vokt::PinEvent(0, S::kHostTempo, &tempo, 4)});
    // The counts are zeroed after the start block, so the counts below come only from the blocks
    // that follow.
    host.clearCounts();
    // An event on the tempo pin with the value it already had still makes one streaming call on
    // the tempo output, and none on the other three.
    host.process(16, {vokt::PinEvent(3, S::kHostTempo, &tempo, 4)});  // the same tempo again
    EXPECT_EQ(host.streamingCalls(S::kTempoOut), 1);
    EXPECT_EQ(host.streamingCalls(S::kPlayingOut) + host.streamingCalls(S::kNumeratorOut) +
                  host.streamingCalls(S::kDenominatorOut),
              0);
    host.process(16, {vokt::PinEvent(5, S::kHostDenominator, &four, 4)});
    EXPECT_EQ(host.streamingCalls(S::kDenominatorOut), 1);
    // The counts add up since clearCounts, so the tempo output stays at one call while the
    // denominator block adds its own.
    EXPECT_EQ(host.streamingCalls(S::kTempoOut), 1);
}

TEST(Tuner, TablesAndOffsets) {
    // The octave table runs from -4 to 4, so index 4 is the centre; the semitone centre is index
    // 11 and the cent centre index 50, each cent step being 0.00166666.
    EXPECT_EQ(vok::kTunerOctaves.front(), -4.0f);
    EXPECT_EQ(vok::kTunerOctaves.back(), 4.0f);
    EXPECT_EQ(vok::kTunerSemi[11], 0.0f);
    EXPECT_EQ(vok::kTunerSemi[23 - 1], 11.0f / 12.0f);
    EXPECT_EQ(vok::kTunerCent[50], 0.0f);
    EXPECT_EQ(vok::kTunerCent[30], -0.03333323f);
    EXPECT_EQ(vok::kTunerCent[40], -0.01666666f);
    EXPECT_EQ(vok::kTunerCent[60], 0.01666666f);
    EXPECT_EQ(vok::kTunerCent[70], 0.03333323f);
    EXPECT_EQ(vok::kTunerCent[51], float(0.00166666));
    EXPECT_EQ(vok::kTunerCent[100], float(50 * 0.00166666));

    struct Case {
        int32_t octave, semitone, fine;
        double offset;
    };
    // Each row gives octave, semitone and fine, with offsets a tenth of the table values: octave 5
    // gives 0.1, and out-of-range indices clamp, so -3 reads index 0 (-0.4), semitone 30 reads
    // index 22 (11/120) and fine 200 reads index 100 (0.0083333).
    std::vector<Case> const cases = {
        {4, 11, 50, 0.0},         {5, 11, 50, 0.1},     {4, 12, 50, 1.0 / 120.0}, {4, 11, 51, 0.000166666},
        {-3, 11, 50, -0.4},       {20, 11, 50, 0.4},    {4, 30, 50, 11.0 / 120.0}, {4, 11, 200, 0.0083333},
        {INT32_MIN, INT32_MIN, INT32_MIN, -0.4 - 11.0 / 120.0 - 0.0083333},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(std::to_string(c.octave) + " " + std::to_string(c.semitone) + " " + std::to_string(c.fine));
        EXPECT_NEAR(vok::TunerOffset(c.octave, c.semitone, c.fine), c.offset, 1e-7);
    }
    // At the centre indices the offset is exactly zero, not only near it.
    EXPECT_EQ(vok::TunerOffset(4, 11, 50), 0.0f);
}

TEST(Tuner, ShiftsThePitchAndFollowsTheInputsStreaming) {
    using S = SemTuner;
    DspHost host = vokt::Dsp(L"VokTuner", {.blockSize = 32});
    auto pitch = [](int64_t t) { return 0.5f + 0.001f * float(t % 50); };
    host.streamAudio(S::kPitchIn, pitch, 0);
    host.set(S::kOctave, 5, 0);
    host.set(S::kSemitone, 11, 0);
    host.set(S::kFine, 50, 0);
    // From sample 70 the semitone offset applies, so the expected output switches from up to more
    // there.
    host.set(S::kSemitone, 12, 70);
    host.setAudio(S::kPitchIn, 0.25f, 100);  // a constant from here
    host.run(256);
    float const up = vok::TunerOffset(5, 11, 50), more = vok::TunerOffset(5, 12, 50);
    auto const& out = host.output(S::kPitchOut);
    for (int64_t t = 0; t < 256; ++t) {
        float in = t < 100 ? pitch(t) : 0.25f;
        ASSERT_EQ(out[size_t(t)], in + (t < 70 ? up : more)) << t;
    }
    // The output streams from the start and stops at sample 100, where the input becomes a
    // constant, giving two streaming records.
    EXPECT_TRUE(host.streaming(S::kPitchOut).size() == 2 && !host.isStreaming(S::kPitchOut));
    EXPECT_EQ(host.streaming(S::kPitchOut)[1].time, 100);
    EXPECT_TRUE(host.asleep());

    DspHost still = vokt::Dsp(L"VokTuner", {.blockSize = 32});
    // A constant input with every offset at its centre passes unchanged and never streams.
    still.setAudio(S::kPitchIn, 0.5f, 0);
    still.set(S::kOctave, 4, 0);
    still.set(S::kSemitone, 11, 0);
    still.set(S::kFine, 50, 0);
    still.run(128);
    for (float sample : still.output(S::kPitchOut)) ASSERT_EQ(sample, 0.5f);
    EXPECT_TRUE(still.streaming(S::kPitchOut).empty());
    EXPECT_TRUE(still.asleep());
}

}  // namespace
