// The MIDI switches: what passes, the note-offs and moved notes on every update of Choice, notes
// cut short or with data bytes above 127 (passed, never counted), no switched pins, both
// identifiers of each, randomized runs into a receiver on every output: once every input has
// released its notes, nothing sounds anywhere; and the released-keys property (nothing sounds, and
// the switch acts as a new one).
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <vector>

#include "midi/hanging_notes_kit.h"
#include "modules/logic/midi_audio_switches.h"
#include "support/hosts.h"

namespace {

using vok::host::Bytes;
using vok::host::DspHost;

std::vector<Bytes> sentOn(DspHost const& host, int32_t pin) {
    std::vector<Bytes> sent;
    for (auto const& send : host.sends(pin)) sent.push_back(send.bytes);
    return sent;
}

// The output switch's outputs have no pin objects: the host is told they carry MIDI.
void declareOutputs(DspHost& host, int32_t outputs) {
    for (int32_t k = 0; k < outputs; ++k) host.declarePin(SemSwitchOutMidi::kFirstOutput + k, gmpi::MP_MIDI);
}

// Both identifiers of a row, the same scenario: the same sends on every pin.
void expectTwinsAgree(std::wstring const& id, std::wstring const& twin, int32_t pinCount,
                      std::function<void(DspHost&)> const& scenario) {
    auto a = vokt::Dsp(id, {.blockSize = 32, .pinCount = pinCount});
    auto b = vokt::Dsp(twin, {.blockSize = 32, .pinCount = pinCount});
    for (DspHost* host : {&a, &b}) {
        for (int32_t pin = 2; pin < pinCount; ++pin) host->declarePin(pin, gmpi::MP_MIDI);
        scenario(*host);
    }
    for (int32_t pin = 0; pin < pinCount; ++pin) {
        auto sa = a.sends(pin), sb = b.sends(pin);
        ASSERT_EQ(sa.size(), sb.size()) << pin;
        for (size_t i = 0; i < sa.size(); ++i) {
            EXPECT_EQ(sa[i].time, sb[i].time);
            EXPECT_EQ(sa[i].bytes, sb[i].bytes);
        }
    }
}

// --- input switch ------------------------------------------------------------------------------

TEST(MidiInputSwitch, AChoiceUpdateEndsTheNotesAndDropsTheOldInputsNoteOff) {
    using S = SemSwitchInMidi;
    DspHost host = vokt::Dsp(L"VokSwitchInMidi", {.blockSize = 32, .pinCount = S::kFirstInput + 2});
    host.midi(S::kFirstInput, {0x90, 0x3C, 0x64}, 5);
    host.set(S::kChoice, 1, 10);
    host.midi(S::kFirstInput, {0x80, 0x3C, 0x00}, 20);  // from the input left behind: dropped
    host.run(32);
    EXPECT_EQ(sentOn(host, S::kOut), (std::vector<Bytes>{{0x90, 0x3C, 0x64}, {0x80, 0x3C, 0x00}}));
    auto sends = host.sends(S::kOut);
    EXPECT_EQ(sends[1].time, 10);
    EXPECT_TRUE(host.module<S>()->heldNotes().empty());
}

TEST(MidiInputSwitch, RepeatsPassAndOtherMessagesPassUnchangedFromTheSelectedInputOnly) {
    using S = SemSwitchInMidi;
    Bytes sysex(300, 0x11);
    sysex.front() = 0xF0;
    sysex.back() = 0xF7;
    std::vector<Bytes> const others = {{0xC0, 0x05}, {0xB3, 0x07, 0x64}, {0xE0, 0x00, 0x40}, sysex, {0xF8}};
    DspHost host = vokt::Dsp(L"VokSwitchInMidi", {.blockSize = 32, .pinCount = S::kFirstInput + 2});
    host.midi(S::kFirstInput, {0x90, 60, 100}, 1);
    host.midi(S::kFirstInput, {0x90, 60, 90}, 2);  // a repeat passes, one entry stays
    for (Bytes const& m : others) {
        host.midi(S::kFirstInput, m, 3);
        host.midi(S::kFirstInput + 1, m, 3);  // not selected: dropped
    }
    host.run(32);
    EXPECT_EQ(host.module<S>()->heldNotes().count(), 1);
    host.midi(S::kFirstInput, {0x80, 60, 0}, -1);  // the first note-off ends it
    host.run(32);
    EXPECT_TRUE(host.module<S>()->heldNotes().empty());
    std::vector<Bytes> expected = {{0x90, 60, 100}, {0x90, 60, 90}};
    expected.insert(expected.end(), others.begin(), others.end());
    expected.push_back({0x80, 60, 0});
    EXPECT_EQ(sentOn(host, S::kOut), expected);
}

TEST(MidiInputSwitch, EndsTheNotesInTheOrderTheyStartedAlsoWhenTheInputStays) {
    using S = SemSwitchInMidi;
    DspHost host = vokt::Dsp(L"VokSwitchInMidi", {.blockSize = 32, .pinCount = S::kFirstInput + 3});
    host.set(S::kChoice, 9, 0);  // input 2 of 3
    host.midi(S::kFirstInput + 2, {0x90, 60, 1}, 1);
    host.midi(S::kFirstInput + 2, {0x90, 64, 2}, 1);
    host.midi(S::kFirstInput + 2, {0x91, 60, 3}, 1);
    host.set(S::kChoice, 8, 4);  // still input 2: every note ends
    host.run(32);
    std::vector<Bytes> sent = sentOn(host, S::kOut);
    ASSERT_EQ(sent.size(), 6u);
    EXPECT_EQ(std::vector<Bytes>(sent.begin() + 3, sent.end()),
              (std::vector<Bytes>{{0x80, 60, 0}, {0x80, 64, 0}, {0x81, 60, 0}}));
}

TEST(MidiInputSwitch, TwinsAgree) {
    using S = SemSwitchInMidi;
    expectTwinsAgree(L"VokSwitchInMidi", L"VokSwitchInLMidi", S::kFirstInput + 3, [](DspHost& host) {
        host.midi(S::kFirstInput, {0x90, 60, 100}, 3);
        host.midi(S::kFirstInput + 1, {0x90, 61, 100}, 4);
        host.set(S::kChoice, 1, 5);
        host.midi(S::kFirstInput + 1, {0x90, 62, 100}, 6);
        host.set(S::kChoice, 2, 40);
        host.run(64);
    });
}

// --- output switch -----------------------------------------------------------------------------

TEST(MidiOutputSwitch, AChoiceUpdateMovesEveryHeldNote) {
    using S = SemSwitchOutMidi;
    DspHost host = vokt::Dsp(L"VokSwitchOutMidi", {.blockSize = 32, .pinCount = S::kFirstOutput + 4});
    declareOutputs(host, 4);
    host.midi(S::kIn, {0x91, 0x40, 0x64}, 2);
    host.set(S::kChoice, 3, 10);
    host.midi(S::kIn, {0x81, 0x40, 0x00}, 20);  // goes where the note now sounds
    host.run(32);
    EXPECT_EQ(sentOn(host, S::kFirstOutput + 0), (std::vector<Bytes>{{0x91, 0x40, 0x64}, {0x81, 0x40, 0x00}}));
    EXPECT_EQ(sentOn(host, S::kFirstOutput + 3), (std::vector<Bytes>{{0x91, 0x40, 0x64}, {0x81, 0x40, 0x00}}));
    EXPECT_EQ(host.sends(S::kFirstOutput + 3)[0].time, 10);
    EXPECT_TRUE(host.module<S>()->heldNotes().empty());
}

TEST(MidiOutputSwitch, AnUpdateKeepingTheOutputRestartsTheNotesThere) {
    using S = SemSwitchOutMidi;
    DspHost host = vokt::Dsp(L"VokSwitchOutMidi", {.blockSize = 32, .pinCount = S::kFirstOutput + 2});
    declareOutputs(host, 2);
    host.set(S::kChoice, -5, 0);
    host.midi(S::kIn, {0x90, 60, 100}, 1);
    host.midi(S::kIn, {0x90, 62, 0x7F}, 1);
    host.midi(S::kIn, {0xB0, 1, 2}, 1);  // passes, not held
    host.set(S::kChoice, -1, 5);
    host.run(32);
    EXPECT_EQ(sentOn(host, S::kFirstOutput),
              (std::vector<Bytes>{{0x90, 60, 100}, {0x90, 62, 0x7F}, {0xB0, 1, 2},
                                  {0x80, 60, 0}, {0x90, 60, 100}, {0x80, 62, 0}, {0x90, 62, 0x7F}}));
    EXPECT_TRUE(host.sends(S::kFirstOutput + 1).empty());
    EXPECT_EQ(host.module<S>()->heldNotes().count(), 2);
}

// A message between a new Choice value and its onSetPins (same sample, later event) moves the
// held notes first: the note-off reaches the output the note sounds on, and nothing is left on.
TEST(MidiOutputSwitch, ANoteOffRightAfterANewChoiceEndsTheNoteWhereItSounds) {
    using S = SemSwitchOutMidi;
    DspHost host = vokt::Dsp(L"VokSwitchOutMidi", {.blockSize = 32, .pinCount = S::kFirstOutput + 2});
    declareOutputs(host, 2);
    host.midi(S::kIn, {0x90, 60, 100}, 2);
    host.set(S::kChoice, 1, 10);
    host.midi(S::kIn, {0x90, 62, 90}, 10);
    host.midi(S::kIn, {0x80, 60, 0x40}, 10);
    host.run(32);
    EXPECT_EQ(sentOn(host, S::kFirstOutput + 0), (std::vector<Bytes>{{0x90, 60, 100}, {0x80, 60, 0}}));
    EXPECT_EQ(sentOn(host, S::kFirstOutput + 1), (std::vector<Bytes>{{0x90, 60, 100}, {0x90, 62, 90}, {0x80, 60, 0x40}}));
    EXPECT_EQ(host.module<S>()->heldNotes().count(), 1);
}

TEST(MidiOutputSwitch, TwinsAgree) {
    using S = SemSwitchOutMidi;
    expectTwinsAgree(L"VokSwitchOutMidi", L"VokSwitchOutLMidi", S::kFirstOutput + 3, [](DspHost& host) {
        host.midi(S::kIn, {0x90, 60, 100}, 3);
        host.set(S::kChoice, 2, 5);
        host.midi(S::kIn, {0x90, 62, 100}, 6);
        host.set(S::kChoice, 1, 40);
        host.midi(S::kIn, {0x80, 60, 100}, 41);
        host.run(64);
    });
}

// A message that is no note (cut short, a data byte above 127) passes unchanged but neither starts
// nor ends a held note: a new choice ends or moves exactly the notes that sound.
TEST(MidiSwitches, MessagesThatAreNoNotesPassButAreNeverCounted) {
    struct Case {
        char const* name;
        std::vector<Bytes> before;  // then a Choice update to 1, then `after`
        std::vector<Bytes> after;
        std::vector<Bytes> first;   // output 0 (the input switch: its output)
        std::vector<Bytes> second;  // output 1 (the output switch only)
    };
    Bytes const on = {0x90, 0x3C, 0x64}, off = {0x80, 0x3C, 0x00};
    std::vector<Case> const outCases = {
        {"a note byte above 127 is not moved", {{0x90, 0x80, 0x40}}, {}, {{0x90, 0x80, 0x40}}, {}},
        {"a velocity byte above 127 is not moved", {{0x90, 0x3C, 0xC0}}, {}, {{0x90, 0x3C, 0xC0}}, {}},
        {"a cut-short note-on does not end the note", {on, {0x90, 0x3C}}, {off}, {on, {0x90, 0x3C}, off}, {on, off}},
        {"a cut-short note-off does not end the note", {on, {0x80, 0x3C}}, {off}, {on, {0x80, 0x3C}, off}, {on, off}},
        {"a note-off with a note byte above 127 ends nothing", {on, {0x80, 0xBC, 0x00}}, {off},
         {on, {0x80, 0xBC, 0x00}, off}, {on, off}},
    };
    for (Case const& c : outCases) {
        SCOPED_TRACE(std::string("output switch: ") + c.name);
        using S = SemSwitchOutMidi;
        DspHost host = vokt::Dsp(L"VokSwitchOutMidi", {.blockSize = 32, .pinCount = S::kFirstOutput + 2});
        declareOutputs(host, 2);
        for (Bytes const& m : c.before) host.midi(S::kIn, m, 1);
        host.set(S::kChoice, 1, 2);
        for (Bytes const& m : c.after) host.midi(S::kIn, m, 3);
        host.run(32);
        EXPECT_EQ(sentOn(host, S::kFirstOutput), c.first);
        EXPECT_EQ(sentOn(host, S::kFirstOutput + 1), c.second);
    }
    std::vector<Case> const inCases = {
        {"a note byte above 127 is not ended", {{0x90, 0x80, 0x40}}, {}, {{0x90, 0x80, 0x40}}, {}},
        {"a cut-short note-on does not end the note", {on, {0x90, 0x3C}}, {}, {on, {0x90, 0x3C}, off}, {}},
        {"a lone status byte ends nothing", {on, {0x90}}, {}, {on, {0x90}, off}, {}},
    };
    for (Case const& c : inCases) {
        SCOPED_TRACE(std::string("input switch: ") + c.name);
        using S = SemSwitchInMidi;
        DspHost host = vokt::Dsp(L"VokSwitchInMidi", {.blockSize = 32, .pinCount = S::kFirstInput + 2});
        for (Bytes const& m : c.before) host.midi(S::kFirstInput, m, 1);
        host.set(S::kChoice, 1, 2);
        host.run(32);
        EXPECT_EQ(sentOn(host, S::kOut), c.first);
    }
}

TEST(MidiSwitches, WithoutSwitchedPinsEveryMessageIsDropped) {
    for (bool iteratorFails : {false, true}) {
        SCOPED_TRACE(iteratorFails);
        auto in = vokt::Dsp(L"VokSwitchInMidi", {.pinCount = 2, .pinIteratorFails = iteratorFails});
        auto out = vokt::Dsp(L"VokSwitchOutMidi", {.pinCount = 2, .pinIteratorFails = iteratorFails});
        out.midi(SemSwitchOutMidi::kIn, {0x90, 60, 100}, 0);
        out.set(SemSwitchOutMidi::kChoice, 1, 5);
        in.set(SemSwitchInMidi::kChoice, 1, 5);
        in.run(64);
        out.run(64);
        EXPECT_TRUE(in.sends(SemSwitchInMidi::kOut).empty());
        EXPECT_EQ(out.module<SemSwitchOutMidi>()->outputCount(), 0);
        EXPECT_TRUE(out.module<SemSwitchOutMidi>()->heldNotes().empty());
    }
}

// --- randomized: nothing left sounding ---------------------------------------------------------

// Random notes (few channels and notes, so that pairs repeat), velocity-0 offs, controllers and
// Choice updates; then every input releases what it holds.
template <class Switch>
void randomRun(std::wstring const& id, int32_t inputs, int32_t outputs, uint32_t seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    int32_t const pinCount = 2 + (inputs > 1 ? inputs : outputs);
    DspHost host = vokt::Dsp(id, {.blockSize = 16, .pinCount = pinCount});
    for (int32_t pin = 2; pin < pinCount; ++pin) host.declarePin(pin, gmpi::MP_MIDI);
    auto firstInput = [&] { return inputs > 1 ? 2 : 1; };
    std::mt19937 random(seed);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
    std::map<int32_t, vokt::midi::Receiver> sources;  // what each input holds, by its pin

    struct Event {
        int64_t at;
        int32_t pin;    // -1: a Choice update
        Bytes message;  // or the choice in its first byte
    };
    int64_t t = 0;
    for (int block = 0; block < 200; ++block) {
        std::vector<Event> events;
        for (int e = pick(0, 6); e > 0; --e) {
            int64_t at = t + pick(0, 15);
            int32_t pin = firstInput() + pick(0, inputs - 1);
            auto status = static_cast<unsigned char>(pick(0, 2));  // channels 1 .. 3
            auto note = static_cast<unsigned char>(pick(58, 63));
            switch (pick(0, 5)) {
                case 0:
                case 1: events.push_back({at, pin, {static_cast<unsigned char>(0x90 | status), note, static_cast<unsigned char>(pick(1, 127))}}); break;
                case 2: events.push_back({at, pin, {static_cast<unsigned char>(0x80 | status), note, 0x40}}); break;
                case 3: events.push_back({at, pin, {static_cast<unsigned char>(0x90 | status), note, 0}}); break;
                case 4: events.push_back({at, pin, {static_cast<unsigned char>(0xB0 | status), 1, note}}); break;
                default: events.push_back({at, -1, {static_cast<unsigned char>(pick(0, 7))}}); break;
            }
        }
        // In time order, as the host delivers them, so that the inputs' model follows them too.
        std::stable_sort(events.begin(), events.end(), [](Event const& a, Event const& b) { return a.at < b.at; });
        for (Event const& e : events) {
            if (e.pin < 0) {
                host.set(Switch::kChoice, int32_t(e.message[0]) - 2, e.at);  // -2 .. 5
            } else {
                host.midi(e.pin, e.message, e.at);
                sources[e.pin].take(e.message);
            }
        }
        host.run(16);
        t += 16;
        // Never two entries for one pair, and never more than there are pairs.
        auto const& held = host.template module<Switch>()->heldNotes();
        std::set<std::pair<int, int>> pairs;
        for (int32_t i = 0; i < held.count(); ++i) ASSERT_TRUE(pairs.insert({held[i].channel, held[i].note}).second);
        ASSERT_LE(held.count(), vok::HeldNotes::kCapacity);
    }
    // Every input releases what it holds.
    for (auto const& [pin, held] : sources)
        for (int c = 1; c <= 16; ++c)
            for (int n = 0; n < 128; ++n)
                if (held.on(c, n)) host.midi(pin, vokt::midi::Off(c, n), t);
    host.run(32);

    std::vector<int32_t> pins;
    for (int32_t pin = 0; pin < pinCount; ++pin) pins.push_back(pin);
    EXPECT_EQ(vokt::midi::SoundingOn(host, pins), "");
}

TEST(MidiSwitches, RandomRunsLeaveNothingSounding) {
    for (uint32_t seed = 1; seed <= 20; ++seed) {
        randomRun<SemSwitchInMidi>(L"VokSwitchInMidi", 3, 1, seed);
        randomRun<SemSwitchOutMidi>(L"VokSwitchOutMidi", 1, 4, seed);
    }
}

// The property every module with MIDI in and out keeps (hanging_notes_kit.h): repeated note-ons,
// one note-off per key, stray note-offs, malformed notes and Choice updates, on every input; once
// every key is up nothing sounds and the module acts as a new one. The probe updates Choice while
// its keys are held, so that every note the module remembers is ended or moved.
TEST(MidiSwitches, ReleasedKeysLeaveNothingSoundingAndTheModuleAsNew) {
    using vokt::midi::HostPtr;
    using vokt::midi::Random;
    constexpr int32_t kSwitched = 3;
    auto choice = [](int32_t pin) {
        return [pin](DspHost& h, Random& r, int64_t t) { h.set(pin, vokt::midi::Pick(r, -2, kSwitched + 1), t); };
    };
    auto choose = [](int32_t pin, int value) { return [pin, value](DspHost& h, int64_t t) { h.set(pin, value, t); }; };
    std::vector<int32_t> inputs, outputs;
    for (int32_t k = 0; k < kSwitched; ++k) {
        inputs.push_back(SemSwitchInMidi::kFirstInput + k);
        outputs.push_back(SemSwitchOutMidi::kFirstOutput + k);
    }
    vokt::midi::ExpectReleasedKeysLeaveNothing({
        {
            .name = "input switch",
            .inputs = inputs,
            .outputs = {SemSwitchInMidi::kOut},
            .make = [] {
                return vokt::midi::MakeHost(L"VokSwitchInMidi",
                                            {.blockSize = 16, .pinCount = SemSwitchInMidi::kFirstInput + kSwitched});
            },
            .change = choice(SemSwitchInMidi::kChoice),
            .settle = choose(SemSwitchInMidi::kChoice, 0),
            .whileHeld = [](DspHost& h, int64_t t) {
                h.set(SemSwitchInMidi::kChoice, 1, t);
                h.set(SemSwitchInMidi::kChoice, 0, t + 1);
                return t + 2;
            },
        },
        {
            .name = "output switch",
            .inputs = {SemSwitchOutMidi::kIn},
            .outputs = outputs,
            .make = [outputs] {
                HostPtr h = vokt::midi::MakeHost(L"VokSwitchOutMidi",
                                                 {.blockSize = 16, .pinCount = SemSwitchOutMidi::kFirstOutput + kSwitched});
                for (int32_t pin : outputs) h->declarePin(pin, gmpi::MP_MIDI);
                return h;
            },
            .change = choice(SemSwitchOutMidi::kChoice),
            .settle = choose(SemSwitchOutMidi::kChoice, 0),
            .whileHeld = [](DspHost& h, int64_t t) {
                h.set(SemSwitchOutMidi::kChoice, 2, t);
                return t + 1;
            },
        },
    });
}

}  // namespace
