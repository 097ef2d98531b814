// The compare modules that route MIDI and audio: the documented MIDI cases byte for byte, the
// notes a change of UseFalse ends, messages that are no notes, crossings inside and outside
// scanned spans, randomized runs against a receiving synthesizer (every note of every channel on
// or off), the released-keys property (nothing sounds, the module acts as new), and the audio
// routes.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "compare_kinds.h"
#include "midi/hanging_notes_kit.h"
#include "modules/logic/compare_routes.h"
#include "support/hosts.h"

namespace {

using vok::host::Bytes;
using vok::host::DspHost;

std::vector<Bytes> sentOn(DspHost const& host, int32_t pin) {
    std::vector<Bytes> sent;
    for (auto const& send : host.sends(pin)) sent.push_back(send.bytes);
    return sent;
}

template <typename In>
using MidiCompare =
    std::conditional_t<std::is_same_v<In, std::wstring>, SemCompareDspStringMidiOut, SemCompareDspMidiOut<In>>;

// --- the documented cases -----------------------------------------------------------------------

TEST(CompareMidi, AChangeOfTheResultEndsTheNoteAndItsLateNoteOffIsDropped) {
    using S = SemCompareDspMidiOut<int>;
    DspHost host = vokt::Dsp(L"VokCompareDspIntMidi", {.blockSize = 16});
    host.set(S::kA, 3, 0);
    host.set(S::kB, 3, 0);
    host.midi(S::kTrueMidi, {0x90, 0x3C, 0x64}, 2);
    host.set(S::kB, 4, 5);
    host.midi(S::kTrueMidi, {0x80, 0x3C, 0x40}, 9);
    host.run(16);
    EXPECT_EQ(sentOn(host, S::kMidiOut), (std::vector<Bytes>{{0x90, 0x3C, 0x64}, {0x80, 0x3C, 0x00}}));
    EXPECT_EQ(host.sends(S::kMidiOut)[1].time, 5);
    EXPECT_TRUE(host.module<S>()->heldNotes().empty());
}

TEST(CompareMidi, HeldNotesEndLastToFirstOncePerNoteAndChannel) {
    using S = SemCompareDspMidiOut<float>;
    DspHost host = vokt::Dsp(L"VokCompareDspFloatMidi", {.blockSize = 16});
    host.midi(S::kTrueMidi, {0x90, 60, 100}, 1);  // 0 == 0: passes
    host.midi(S::kTrueMidi, {0x90, 64, 100}, 1);
    host.midi(S::kTrueMidi, {0x90, 60, 90}, 2);  // again: one entry
    host.midi(S::kTrueMidi, {0x91, 60, 80}, 3);  // channel 2
    host.midi(S::kTrueMidi, {0x90, 67, 1}, 3);
    host.midi(S::kTrueMidi, {0x90, 67, 0}, 4);  // velocity 0 ends it like a note-off
    host.set(S::kA, 1.0f, 6);
    host.run(16);
    std::vector<Bytes> const sent = sentOn(host, S::kMidiOut);
    ASSERT_EQ(sent.size(), 9u);
    EXPECT_EQ(std::vector<Bytes>(sent.begin() + 6, sent.end()),
              (std::vector<Bytes>{{0x81, 60, 0}, {0x80, 64, 0}, {0x80, 60, 0}}));
}

TEST(CompareMidi, EveryKindOfMessagePassesFromTheSelectedInputOnly) {
    using S = SemCompareDspStringMidiOut;
    Bytes sysex(40, 0x22);
    sysex.front() = 0xF0;
    sysex.back() = 0xF7;
    DspHost host = vokt::Dsp(L"VokCompareDspStringMidi", {.blockSize = 16});
    host.set(S::kA, std::wstring(L"x"), 0);  // "x" == "": false
    host.midi(S::kFalseMidi, {0xB0, 7, 100}, 1);  // UseFalse clear: dropped
    host.set(S::kUseFalse, true, 2);
    host.midi(S::kFalseMidi, {0xB0, 7, 101}, 3);
    host.midi(S::kFalseMidi, sysex, 3);
    host.midi(S::kFalseMidi, {0xF8}, 3);
    host.midi(S::kTrueMidi, {0x90, 60, 100}, 4);  // not selected
    host.run(16);
    EXPECT_EQ(sentOn(host, S::kMidiOut), (std::vector<Bytes>{{0xB0, 7, 101}, sysex, {0xF8}}));
}

TEST(CompareMidi, TheSameResultAgainSendsNothing) {
    using S = SemCompareDspMidiOut<bool>;
    DspHost host = vokt::Dsp(L"VokCompareDspBoolMidi", {.blockSize = 16});
    host.set(S::kA, true, 0);
    host.set(S::kOperator, 3, 0);  // true > false
    host.midi(S::kTrueMidi, {0x90, 60, 100}, 1);
    host.set(S::kA, true, 4);
    host.set(S::kOperator, 1, 6);  // true != false: holds too
    host.run(16);
    EXPECT_EQ(sentOn(host, S::kMidiOut), (std::vector<Bytes>{{0x90, 60, 100}}));
}

// A note that went out from FalseMidi ends when UseFalse is cleared: its note-off is dropped from
// then on, and the result may never change again. Setting it again ends nothing more.
TEST(CompareMidi, ClearingUseFalseWhileTheResultFailsEndsTheFalseInputsNotes) {
    using S = SemCompareDspMidiOut<int>;
    DspHost host = vokt::Dsp(L"VokCompareDspIntMidi", {.blockSize = 16});
    host.set(S::kA, 1, 0);  // 1 == 0 fails
    host.set(S::kUseFalse, true, 0);
    host.midi(S::kFalseMidi, {0x92, 48, 70}, 1);
    host.set(S::kUseFalse, false, 5);
    host.midi(S::kFalseMidi, {0x82, 48, 0}, 6);  // dropped
    host.set(S::kUseFalse, true, 9);
    host.midi(S::kTrueMidi, {0x90, 50, 70}, 10);  // not selected
    host.set(S::kUseFalse, true, 12);             // the same value: nothing
    host.run(16);
    EXPECT_EQ(sentOn(host, S::kMidiOut), (std::vector<Bytes>{{0x92, 48, 70}, {0x82, 48, 0}}));
    EXPECT_EQ(host.sends(S::kMidiOut)[1].time, 5);

    // With the result holding, UseFalse changes nothing of TrueMidi's notes.
    DspHost held = vokt::Dsp(L"VokCompareDspIntMidi", {.blockSize = 16});
    held.midi(S::kTrueMidi, {0x90, 50, 70}, 1);
    held.set(S::kUseFalse, true, 3);
    held.set(S::kUseFalse, false, 6);
    held.run(16);
    EXPECT_EQ(held.module<S>()->heldNotes().count(), 1);
}

// Within one group of events the route follows each new UseFalse value as the messages after it
// arrive: a note that passes under the new setting is not cut, and one left behind is ended
// before the next message is weighed.
TEST(CompareMidi, MessagesAfterANewUseFalseInTheSameGroupFollowIt) {
    using S = SemCompareDspMidiOut<int>;
    DspHost host = vokt::Dsp(L"VokCompareDspIntMidi", {.blockSize = 16});
    host.set(S::kA, 1, 0);  // 1 == 0 fails
    host.set(S::kUseFalse, true, 5);
    host.midi(S::kFalseMidi, {0x90, 48, 70}, 5);
    host.set(S::kUseFalse, false, 8);
    host.midi(S::kFalseMidi, {0x80, 48, 0}, 8);  // dropped: the note ended already
    host.set(S::kUseFalse, true, 8);             // set again in the same group: nothing held
    host.midi(S::kFalseMidi, {0x90, 50, 70}, 8);
    host.run(16);
    std::vector<std::pair<int64_t, Bytes>> got;
    for (auto const& send : host.sends(S::kMidiOut)) got.emplace_back(send.time, send.bytes);
    EXPECT_EQ(got, (std::vector<std::pair<int64_t, Bytes>>{{5, {0x90, 48, 70}}, {8, {0x80, 48, 0}}, {8, {0x90, 50, 70}}}));
    EXPECT_EQ(host.module<S>()->heldNotes().count(), 1);
}

TEST(CompareMidi, AudioOperandsClearingUseFalseEndTheNotesToo) {
    using S = SemCompareAudioMidiOut;
    DspHost host = vokt::Dsp(L"VokCompareAudioMidi", {.blockSize = 16});
    host.setAudio(S::kA, 1.0f, 0);  // 1 == 0 fails
    host.set(S::kUseFalse, true, 0);
    host.midi(S::kFalseMidi, {0x90, 48, 70}, 1);
    host.set(S::kUseFalse, false, 5);
    host.run(16);
    EXPECT_EQ(sentOn(host, S::kMidiOut), (std::vector<Bytes>{{0x90, 48, 70}, {0x80, 48, 0}}));
}

// A message that is no note (cut short, a data byte above 127) passes but neither starts nor ends
// a held note: a flip of the result ends exactly the notes that sound.
TEST(CompareMidi, MessagesThatAreNoNotesPassButAreNeverCounted) {
    using S = SemCompareDspMidiOut<int>;
    Bytes const on = {0x90, 0x3C, 0x64}, off = {0x80, 0x3C, 0x00};
    struct Case {
        char const* name;
        std::vector<Bytes> in;  // on TrueMidi, then the result fails
        std::vector<Bytes> out;
    };
    std::vector<Case> const cases = {
        {"a cut-short note-on", {on, {0x90, 0x3C}}, {on, {0x90, 0x3C}, off}},
        {"a lone status byte", {on, {0x90}}, {on, {0x90}, off}},
        {"a note-off with a note byte above 127", {on, {0x80, 0xBC, 0x00}}, {on, {0x80, 0xBC, 0x00}, off}},
        {"a note-on with a note byte above 127", {{0x90, 0x80, 0x40}}, {{0x90, 0x80, 0x40}}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        DspHost host = vokt::Dsp(L"VokCompareDspIntMidi", {.blockSize = 16});
        for (Bytes const& m : c.in) host.midi(S::kTrueMidi, m, 1);
        host.set(S::kA, 1, 4);  // 1 == 0 fails
        host.run(16);
        EXPECT_EQ(sentOn(host, S::kMidiOut), c.out);
        EXPECT_TRUE(host.module<S>()->heldNotes().empty());
    }
}

// Streaming operands are compared in scanned spans only: every crossing there is seen (the
// notes end at the span's start), crossings elsewhere are not. Events split the spans.
TEST(CompareMidi, CrossingsEndTheNotesAtTheScannedSpansStart) {
    using S = SemCompareAudioMidiOut;
    DspHost host = vokt::Dsp(L"VokCompareAudioMidi", {.sampleRate = 8000.0f, .blockSize = 64});
    host.set(S::kRate, 7, 0);  // 200 samples
    host.set(S::kOperator, 3, 0);
    host.set(S::kUseFalse, true, 0);
    std::vector<float> a(64 * 4, 1.0f);
    auto below = [&](int from, int to) {
        for (int i = from; i < to; ++i) a[size_t(i)] = -1.0f;
    };
    below(20, 30);    // span 10 .. 63: not scanned
    below(70, 120);   // not scanned
    below(200, 220);  // span 192 .. 249, scanned: down, up, down
    below(240, 256);
    host.streamAudio(S::kA, a, 0);
    host.midi(S::kTrueMidi, {0x90, 60, 100}, 0);   // the result is still false: dropped
    host.midi(S::kFalseMidi, {0x90, 61, 100}, 0);  // passes; the scan of span 0 .. 9 ends it
    host.midi(S::kTrueMidi, {0x90, 62, 100}, 10);
    host.midi(S::kTrueMidi, {0x90, 63, 100}, 100);
    host.midi(S::kFalseMidi, {0x90, 64, 100}, 250);  // the last crossing made the result false
    host.run(64 * 4);
    std::vector<std::pair<int64_t, Bytes>> got;
    for (auto const& send : host.sends(S::kMidiOut)) got.emplace_back(send.time, send.bytes);
    std::vector<std::pair<int64_t, Bytes>> const want = {
        {0, {0x90, 61, 100}}, {0, {0x80, 61, 0}},   {10, {0x90, 62, 100}}, {100, {0x90, 63, 100}},
        {192, {0x80, 63, 0}}, {192, {0x80, 62, 0}}, {250, {0x90, 64, 100}}};
    EXPECT_EQ(got, want);
}

// --- randomized: a receiving synthesizer (midi_kit.h) -------------------------------------------------------

// Notes on 16 channels from both inputs, result flips and UseFalse toggles; at the end a change to
// a route that passes nothing. setResult schedules operand values that make the result hold or fail.
void randomRun(std::wstring const& id, int32_t trueMidi, int32_t falseMidi, int32_t useFalsePin, int32_t midiOut,
               std::function<void(DspHost&, bool, int64_t)> const& setResult,
               std::function<vok::HeldNotes const&(DspHost&)> const& held, uint32_t seed) {
    SCOPED_TRACE(std::string(id.begin(), id.end()) + " seed " + std::to_string(seed));
    DspHost host = vokt::Dsp(id, {.blockSize = 16});
    std::mt19937 random(seed);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
    int64_t t = 0;
    for (int block = 0; block < 300; ++block) {
        for (int e = pick(0, 8); e > 0; --e) {
            int64_t const at = t + pick(0, 15);
            int32_t const pin = pick(0, 1) ? trueMidi : falseMidi;
            auto const channel = static_cast<unsigned char>(pick(0, 15));
            auto const note = static_cast<unsigned char>(pick(60, 63));
            switch (pick(0, 6)) {
                case 0:
                case 1:
                case 2: host.midi(pin, {static_cast<unsigned char>(0x90 | channel), note, static_cast<unsigned char>(pick(1, 127))}, at); break;
                case 3: host.midi(pin, {static_cast<unsigned char>(0x80 | channel), note, 0x40}, at); break;
                case 4: host.midi(pin, {static_cast<unsigned char>(0x90 | channel), note, 0}, at); break;
                case 5: setResult(host, pick(0, 1) != 0, at); break;
                default: host.set(useFalsePin, pick(0, 1) != 0, at); break;
            }
        }
        host.run(16);
        t += 16;
        vok::HeldNotes const& notes = held(host);
        ASSERT_LE(notes.count(), vok::HeldNotes::kCapacity);
        std::set<std::pair<int, int>> pairs;
        for (int32_t i = 0; i < notes.count(); ++i) ASSERT_TRUE(pairs.insert({notes[i].channel, notes[i].note}).second);
    }
    // The route that passes nothing: the result fails with UseFalse clear. Messages still come.
    setResult(host, false, t + 3);
    host.set(useFalsePin, false, t + 3);
    host.midi(trueMidi, {0x90, 70, 100}, t + 5);
    host.midi(falseMidi, {0x91, 71, 100}, t + 5);
    host.run(32);
    EXPECT_EQ(vokt::midi::SoundingOn(host, {midiOut}), "");
    EXPECT_TRUE(held(host).empty());
}

template <typename In>
void randomRuns(uint32_t seeds) {
    using S = MidiCompare<In>;
    std::wstring const id = vokt::CompareId<In, In>(L"VokCompareDsp") + L"Midi";
    auto setResult = [](DspHost& host, bool holds, int64_t at) {
        host.set(S::kOperator, int(vok::kCompareLess), at);
        host.set(S::kB, vokt::CompareOperand<In>::hi(), at);
        host.set(S::kA, holds ? vokt::CompareOperand<In>::lo() : vokt::CompareOperand<In>::hi(), at);
    };
    auto held = [](DspHost& host) -> vok::HeldNotes const& { return host.module<S>()->heldNotes(); };
    for (uint32_t seed = 1; seed <= seeds; ++seed) randomRun(id, S::kTrueMidi, S::kFalseMidi, S::kUseFalse, S::kMidiOut, setResult, held, seed);
}

TEST(CompareMidi, RandomRunsLeaveNothingSoundingOnceTheRoutePassesNothing) {
    randomRuns<float>(8);
    randomRuns<int>(8);
    randomRuns<bool>(8);
    randomRuns<std::wstring>(8);
    using S = SemCompareAudioMidiOut;
    // Constant operands (0 == 0 holds), compared after every group.
    auto setResult = [](DspHost& host, bool holds, int64_t at) { host.setAudio(S::kA, holds ? 0.0f : 1.0f, at); };
    auto held = [](DspHost& host) -> vok::HeldNotes const& { return host.module<S>()->heldNotes(); };
    for (uint32_t seed = 1; seed <= 8; ++seed)
        randomRun(L"VokCompareAudioMidi", S::kTrueMidi, S::kFalseMidi, S::kUseFalse, S::kMidiOut, setResult, held, seed);
}

// The property every module with MIDI in and out keeps (hanging_notes_kit.h): repeated note-ons,
// one note-off per key, stray note-offs and malformed notes on both inputs, with operand,
// Operator and UseFalse changes (and for audio operands, streaming ones and the Rate); once every
// key is up nothing sounds and the module acts as a new one. The probe holds keys on both inputs
// while the result fails and holds again, so that every note the module remembers is ended where
// a new module's list is empty.
template <typename In>
vokt::midi::HangingSubject DspMidiSubject() {
    using S = MidiCompare<In>;
    using vokt::midi::Pick;
    using Operand = vokt::CompareOperand<In>;
    std::wstring const id = vokt::CompareId<In, In>(L"VokCompareDsp") + L"Midi";
    return {
        .name = std::string(id.begin(), id.end()),
        .inputs = {S::kTrueMidi, S::kFalseMidi},
        .outputs = {S::kMidiOut},
        .make = [id] { return vokt::midi::MakeHost(id.c_str(), {.blockSize = 16}); },
        .change = [](DspHost& h, vokt::midi::Random& r, int64_t t) {
            auto operand = [&] { return Pick(r, 0, 1) ? Operand::lo() : Operand::hi(); };
            switch (Pick(r, 0, 4)) {
                case 0: h.set(S::kA, operand(), t); break;
                case 1: h.set(S::kB, operand(), t); break;
                case 2: h.set(S::kOperator, Pick(r, -1, 6), t); break;
                case 3:
                    if constexpr (std::is_same_v<In, std::wstring>) {
                        h.set(S::kIgnoreCase, Pick(r, 0, 1) != 0, t);
                        break;
                    }
                    [[fallthrough]];
                default: h.set(S::kUseFalse, Pick(r, 0, 1) != 0, t); break;
            }
        },
        .settle = [](DspHost& h, int64_t t) {
            h.set(S::kA, Operand::lo(), t);
            h.set(S::kB, Operand::lo(), t);
            h.set(S::kOperator, int(vok::kCompareEqual), t);
            if constexpr (std::is_same_v<In, std::wstring>) h.set(S::kIgnoreCase, false, t);
            h.set(S::kUseFalse, true, t);
        },
        .whileHeld = [](DspHost& h, int64_t t) {
            h.set(S::kA, Operand::hi(), t);
            h.set(S::kA, Operand::lo(), t + 1);
            return t + 2;
        },
    };
}

TEST(CompareMidi, ReleasedKeysLeaveNothingSoundingAndTheModuleAsNew) {
    using S = SemCompareAudioMidiOut;
    using vokt::midi::Pick;
    // Constant operands in the probe: while they hold still the rate scan's countdown, which no
    // key leaves behind, decides nothing.
    vokt::midi::HangingSubject audio = {
        .name = "VokCompareAudioMidi",
        .inputs = {S::kTrueMidi, S::kFalseMidi},
        .outputs = {S::kMidiOut},
        .make = [] { return vokt::midi::MakeHost(L"VokCompareAudioMidi", {.sampleRate = 800.0f, .blockSize = 16}); },
        .change = [](DspHost& h, vokt::midi::Random& r, int64_t t) {
            switch (Pick(r, 0, 4)) {
                case 0: h.setAudio(S::kA, float(Pick(r, -1, 1)), t); break;
                case 1: {
                    std::vector<float> samples(size_t(Pick(r, 1, 40)));
                    for (float& v : samples) v = float(Pick(r, -1, 1));
                    h.streamAudio(Pick(r, 0, 1) ? S::kA : S::kB, std::move(samples), t);
                    break;
                }
                case 2: h.set(S::kOperator, Pick(r, -1, 6), t); break;
                case 3: h.set(S::kRate, Pick(r, -1, 8), t); break;
                default: h.set(S::kUseFalse, Pick(r, 0, 1) != 0, t); break;
            }
        },
        .settle = [](DspHost& h, int64_t t) {
            h.setAudio(S::kA, 0.0f, t);
            h.setAudio(S::kB, 0.0f, t);
            h.set(S::kOperator, int(vok::kCompareEqual), t);
            h.set(S::kUseFalse, true, t);
            h.set(S::kRate, 3, t);
        },
        .whileHeld = [](DspHost& h, int64_t t) {
            h.setAudio(S::kA, 1.0f, t);
            h.setAudio(S::kA, 0.0f, t + 1);
            return t + 2;
        },
    };
    vokt::midi::ExpectReleasedKeysLeaveNothing({DspMidiSubject<float>(), DspMidiSubject<int>(), DspMidiSubject<bool>(),
                                                DspMidiSubject<std::wstring>(), audio});
}

// --- audio routes by DSP values -----------------------------------------------------------------

template <typename In>
using AudioCompare =
    std::conditional_t<std::is_same_v<In, std::wstring>, SemCompareDspStringAudioOut, SemCompareDspAudioOut<In>>;

// The selected input is copied with its streaming state; a failed comparison with UseFalse clear
// holds the last sample, not streaming, and the module may sleep; UseFalse then selects FalseAudio.
template <typename In>
void expectAudioRoute() {
    using S = AudioCompare<In>;
    std::wstring const id = vokt::CompareId<In, In>(L"VokCompareDsp") + L"Audio";
    SCOPED_TRACE(std::string(id.begin(), id.end()));
    DspHost host = vokt::Dsp(id, {.blockSize = 16});
    host.set(S::kOperator, int(vok::kCompareLess), 0);
    host.set(S::kA, vokt::CompareOperand<In>::lo(), 0);
    host.set(S::kB, vokt::CompareOperand<In>::hi(), 0);
    host.streamAudio(S::kTrueAudio, [](int64_t t) { return float(t); }, 0);
    host.streamAudio(S::kFalseAudio, [](int64_t t) { return -float(t); }, 0);
    host.set(S::kA, vokt::CompareOperand<In>::hi(), 20);  // fails: holds 19
    host.set(S::kUseFalse, true, 100);
    host.setAudio(S::kFalseAudio, 0.5f, 120);
    host.run(160);
    std::vector<float> const& out = host.output(S::kAudioOut);
    for (int64_t t = 0; t < 160; ++t) {
        float const want = t < 20 ? float(t) : t < 100 ? 19.0f : t < 120 ? -float(t) : 0.5f;
        ASSERT_EQ(out[size_t(t)], want) << t;
    }
    std::vector<vok::host::StreamingChange> const flags = host.streaming(S::kAudioOut);
    ASSERT_EQ(flags.size(), 4u);
    EXPECT_EQ(flags[0].time, 0);
    EXPECT_TRUE(flags[0].streaming);
    EXPECT_EQ(flags[1].time, 20);
    EXPECT_FALSE(flags[1].streaming);
    EXPECT_EQ(flags[2].time, 100);
    EXPECT_TRUE(flags[2].streaming);
    EXPECT_EQ(flags[3].time, 120);
    EXPECT_FALSE(flags[3].streaming);
}

TEST(CompareAudioRoute, EveryOperandTypeCopiesTheSelectedInputOrHolds) {
    expectAudioRoute<float>();
    expectAudioRoute<int>();
    expectAudioRoute<bool>();
    expectAudioRoute<std::wstring>();
}

}  // namespace
