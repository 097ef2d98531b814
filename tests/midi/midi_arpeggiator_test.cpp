// The arpeggiator on the strict DSP host, driven by a square clock: the note orders of every
// mode, octave ranges, folding, hold by pin and controller, on/off and channel changes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "midi_kit.h"
#include "modules/midi/midi_arpeggiator.h"
#include "support/hosts.h"

namespace {

using namespace vokt::midi;
using enum SemMidiArpeggiator::Pin;
using vok::host::DspHost;

constexpr int kPeriod = 10;  // clock period in samples: low 5, high 5; rising edges at 5, 15, ...

DspHost MakeArpeggiator() { return vokt::Dsp(L"VokMidiArpeggiator", {.blockSize = 16}); }

// On, with a square clock from 0, the settings in place before any message.
void Start(DspHost& host, int mode, int range, int channel = -1) {
    host.set(kOn, true, 0);
    host.set(kChannel, channel, 0);
    host.set(kMode, mode, 0);
    host.set(kOctaves, range, 0);
    host.set(kHold, false, 0);
    host.streamAudio(kClock, [](int64_t t) { return (t % kPeriod) < kPeriod / 2 ? 0.0f : 1.0f; }, 0);
    host.run(1);  // the settings take effect before any message arrives
}

// The note numbers of the note-ons on the output, in order.
std::vector<int> NoteOns(DspHost const& host) {
    std::vector<int> notes;
    for (Bytes const& m : Messages(host, kMidiOut))
        if (m.size() == 3 && (m[0] & 0xF0) == 0x90 && m[2] > 0) notes.push_back(m[1]);
    return notes;
}

struct SequenceCase {
    char const* name;
    int mode;
    int range;
    std::vector<int> keys;
    std::vector<int> expected;  // the first note-ons
};

TEST(MidiArpeggiator, SequencesOfEveryMode) {
    std::vector<SequenceCase> const cases = {
        {"up, R 1", 0, 1, {60, 64, 67}, {60, 64, 67, 72, 76, 79, 60, 64}},
        {"up, R 0", 0, 0, {60, 64, 67}, {60, 64, 67, 60, 64, 67}},
        {"down, R 1", 1, 1, {60, 64, 67}, {79, 76, 72, 67, 64, 60, 79, 76}},
        {"down, R 0", 1, 0, {60, 64, 67}, {67, 64, 60, 67, 64, 60}},
        {"up-down, R 0", 2, 0, {60, 64, 67}, {60, 64, 67, 64, 60, 64, 67}},
        {"up-down, R 1", 2, 1, {60, 64, 67}, {60, 64, 67, 72, 76, 79, 76, 72, 67, 64, 60, 64}},
        {"down-up, R 0", 3, 0, {60, 64, 67}, {67, 64, 60, 64, 67, 64, 60}},
        {"down-up, R 1", 3, 1, {60, 64, 67}, {79, 76, 72, 67, 64, 60, 64, 67, 72, 76, 79, 76}},
        {"key 120 folded, R 1", 0, 1, {120}, {120, 120, 120, 120}},
        {"a single note repeats: up", 0, 0, {50}, {50, 50, 50}},
        {"a single note repeats: down", 1, 0, {50}, {50, 50, 50}},
        {"a single note repeats: up-down", 2, 0, {50}, {50, 50, 50}},
        {"a single note repeats: down-up", 3, 0, {50}, {50, 50, 50}},
        {"a single note repeats: random", 4, 0, {50}, {50, 50, 50}},
        {"an unknown mode repeats the position", 7, 0, {50}, {}},
        {"a negative range counts as 0", 4, -3, {50}, {50, 50, 50}},
    };
    for (SequenceCase const& c : cases) {
        SCOPED_TRACE(c.name);
        DspHost host = MakeArpeggiator();
    Start(host, c.mode, c.range);
        for (int key : c.keys) host.midi(kMidiIn, On(1, key));
        host.run(int64_t(kPeriod) * int64_t(std::max<size_t>(c.expected.size(), 4)));
        std::vector<int> notes = NoteOns(host);
        if (!c.expected.empty()) notes.resize(std::min(notes.size(), c.expected.size()));
        EXPECT_EQ(notes, c.expected);
        // Every note-on is ended by the next falling edge, on channel 1 with velocity 102.
        for (Bytes const& m : Messages(host, kMidiOut)) {
            EXPECT_EQ(m[0] & 0x0F, 0);
            if ((m[0] & 0xF0) == 0x90) {
                EXPECT_EQ(m[2], 102);
            }
        }
    }
}

TEST(MidiArpeggiator, RandomModeStaysInThePatternAndRange) {
    DspHost host = MakeArpeggiator();
    Start(host, 4, 2);
    for (int key : {40, 47, 52}) host.midi(kMidiIn, On(1, key));
    host.run(kPeriod * 200);
    std::set<int> allowed;
    for (int key : {40, 47, 52})
        for (int octave = 0; octave <= 2; ++octave) allowed.insert(key + 12 * octave);
    std::vector<int> const notes = NoteOns(host);
    ASSERT_EQ(notes.size(), 200u);
    for (int n : notes) EXPECT_TRUE(allowed.count(n)) << n;
}

// A range lowered below the octave counter wraps at once instead of climbing without end.
TEST(MidiArpeggiator, LoweringTheRangeBringsTheCounterBack) {
    DspHost host = MakeArpeggiator();
    Start(host, 0, 3);
    host.midi(kMidiIn, On(1, 60));
    host.run(4 * kPeriod);  // 60, 72, 84, 96: the counter stands at 3
    host.set(kOctaves, 1);
    host.run(8 * kPeriod);
    std::vector<int> const notes = NoteOns(host);
    ASSERT_EQ(notes.size(), 12u);
    EXPECT_EQ(std::vector<int>(notes.begin(), notes.begin() + 4), (std::vector<int>{60, 72, 84, 96}));
    EXPECT_EQ(std::vector<int>(notes.begin() + 4, notes.end()), (std::vector<int>{60, 72, 60, 72, 60, 72, 60, 72}));
}

TEST(MidiArpeggiator, ClockEdgesAtTheirSamples) {
    DspHost host = vokt::Dsp(L"VokMidiArpeggiator", {.blockSize = 4});
    host.set(kOn, true, 0);
    host.set(kChannel, -1, 0);
    host.midi(kMidiIn, On(1, 60), 0);
    // Exactly 0.3 is low; NaN is low.
    host.streamAudio(kClock, std::vector<float>{0.3f, 0.3f, 0.31f, 0.3f, 5.0f, std::nanf(""), 0.3f, 0.3f}, 0);
    host.run(8);
    auto const sends = host.sends(kMidiOut);
    std::vector<int64_t> times;
    for (auto const& s : sends) times.push_back(s.time);
    EXPECT_EQ(times, (std::vector<int64_t>{2, 3, 4, 5}));
    EXPECT_EQ(Hex(Messages(host, kMidiOut)), Hex({On(1, 60, 102), Off(1, 60), On(1, 60, 102), Off(1, 60)}));
}

TEST(MidiArpeggiator, HoldKeepsReleasedNotesUntilSwitchedOff) {
    struct HoldCase {
        char const* name;
        bool byController;
    };
    for (HoldCase const& c : {HoldCase{"hold pin", false}, HoldCase{"controller 64", true}}) {
        SCOPED_TRACE(c.name);
        DspHost host = MakeArpeggiator();
    Start(host, 0, 0);
        auto hold = [&](bool on) {
            if (c.byController) {
                host.midi(kMidiIn, Cc(1, 64, on ? 127 : 0));
            } else {
                host.set(kHold, on);
            }
        };
        hold(true);
        host.run(1);
        host.midi(kMidiIn, On(1, 60));
        host.midi(kMidiIn, On(1, 64));
        host.midi(kMidiIn, Off(1, 60));
        host.midi(kMidiIn, Off(1, 64));
        host.run(4 * kPeriod);  // the released pattern still plays: 60 64 60 64
        host.midi(kMidiIn, On(1, 67));  // a new chord replaces the held one
        host.midi(kMidiIn, On(1, 69));
        host.midi(kMidiIn, Off(1, 69));
        host.run(3 * kPeriod);  // 67 69 67
        hold(false);  // 69 is no longer held: its note-off, and it leaves the pattern
        host.run(1);
        host.run(2 * kPeriod);  // 67 67
        host.midi(kMidiIn, Off(1, 67));
        host.run(2 * kPeriod);  // nothing
        EXPECT_EQ(NoteOns(host), (std::vector<int>{60, 64, 60, 64, 67, 69, 67, 67, 67}));
        Receiver r;
        r.takeAll(Messages(host, kMidiOut));
        EXPECT_EQ(r.sounding(), "");
        // The controller is consumed: nothing but the arpeggio leaves.
        for (Bytes const& m : Messages(host, kMidiOut)) EXPECT_TRUE((m[0] & 0xE0) == 0x80) << Hex({m});
    }
}

TEST(MidiArpeggiator, OffPassesEverythingAndStillRecordsKeys) {
    DspHost host = MakeArpeggiator();
    Start(host, 0, 0);
    host.midi(kMidiIn, On(1, 60));
    host.run(6);  // a note is playing
    host.set(kOn, false);
    host.run(1);
    host.midi(kMidiIn, On(1, 64));
    host.midi(kMidiIn, Cc(1, 64, 127));
    host.run(3 * kPeriod);
    EXPECT_EQ(Hex(Messages(host, kMidiOut)), Hex({On(1, 60, 102), Off(1, 60), On(1, 64), Cc(1, 64, 127)}));
    host.set(kOn, true);  // the keys still down are arpeggiated
    host.run(1);
    host.midi(kMidiIn, Cc(1, 64, 0));  // its press passed: the release passes too
    host.midi(kMidiIn, Off(1, 64));    // its note-on passed: so does its note-off
    host.run(2 * kPeriod);
    host.midi(kMidiIn, Off(1, 60));
    host.run(2 * kPeriod);
    std::vector<Bytes> const out = Messages(host, kMidiOut);
    EXPECT_EQ(Hex(std::vector<Bytes>(out.begin() + 4, out.begin() + 6)), Hex({Cc(1, 64, 0), Off(1, 64)}));
    EXPECT_EQ(NoteOns(host), (std::vector<int>{60, 64, 60, 60}));
    Receiver r;
    r.takeAll(out);
    EXPECT_EQ(r.sounding(), "");
}

TEST(MidiArpeggiator, ChannelChangesEndTheNoteAndOtherChannelsPass) {
    DspHost host = MakeArpeggiator();
    Start(host, 0, 0, 0);  // channel 1
    host.midi(kMidiIn, On(1, 60));
    host.midi(kMidiIn, On(2, 61));  // another channel: passes
    host.run(7);                    // 60 plays on channel 1
    host.set(kChannel, 1);          // channel 2: the note ends on channel 1
    host.run(1);
    host.midi(kMidiIn, Off(2, 61));  // its note-on passed: passes although now ours
    host.midi(kMidiIn, On(3, 62));   // another channel now: passes
    host.run(1);
    EXPECT_EQ(Hex(Messages(host, kMidiOut)), Hex({On(2, 61), On(1, 60, 102), Off(1, 60), Off(2, 61), On(3, 62)}));
}

// A key is its channel and note: its note-off takes it out of the pattern and the key table
// whatever the channel pin says by then, and is consumed as its note-on was.
TEST(MidiArpeggiator, AKeyReleasedAfterAChannelChangeLeavesThePattern) {
    DspHost host = MakeArpeggiator();
    Start(host, 0, 0, 0);  // channel 1, up, R 0, hold off
    host.midi(kMidiIn, On(1, 60));
    host.run(2 * kPeriod);  // two pulses
    host.set(kChannel, 1);  // channel 2
    host.run(1);
    host.midi(kMidiIn, Off(1, 60));
    host.run(3 * kPeriod);  // nothing plays
    // A later chord on the new channel is a new pattern of its own keys.
    host.midi(kMidiIn, On(2, 67));
    host.midi(kMidiIn, On(2, 64));
    host.run(2 * kPeriod);
    host.midi(kMidiIn, Off(2, 64));
    host.midi(kMidiIn, Off(2, 67));
    host.run(2 * kPeriod);
    EXPECT_EQ(Hex(Messages(host, kMidiOut)), Hex({On(1, 60, 102), Off(1, 60), On(1, 60, 102), Off(1, 60),
                                                  On(2, 64, 102), Off(2, 64), On(2, 67, 102), Off(2, 67)}));
}

// A note is in the pattern while any channel's key holds it: the first key's note-off after a
// channel change leaves it playing for the key on the new channel, and the last one takes it out.
TEST(MidiArpeggiator, ANoteHeldOnTwoChannelsLeavesWithItsLastKey) {
    DspHost host = MakeArpeggiator();
    Start(host, 0, 0, 0);  // channel 1, up, R 0, hold off
    host.midi(kMidiIn, On(1, 60));
    host.run(2 * kPeriod);  // 60, 60
    host.set(kChannel, 1);  // channel 2: the playing note ends on channel 1
    host.run(1);
    host.midi(kMidiIn, On(2, 60));
    host.midi(kMidiIn, Off(1, 60));
    host.run(2 * kPeriod);  // 60, 60 on channel 2
    host.midi(kMidiIn, Off(2, 60));
    host.run(3 * kPeriod);  // nothing
    EXPECT_EQ(Hex(Messages(host, kMidiOut)), Hex({On(1, 60, 102), Off(1, 60), On(1, 60, 102), Off(1, 60),
                                                  On(2, 60, 102), Off(2, 60), On(2, 60, 102), Off(2, 60)}));
}

// The release of the pedal whose press began the hold ends the hold whatever the channel pin says
// by then, and is consumed as its press was.
TEST(MidiArpeggiator, APedalReleasedAfterAChannelChangeEndsTheHold) {
    DspHost host = MakeArpeggiator();
    Start(host, 0, 0, 0);  // channel 1
    host.midi(kMidiIn, Cc(1, 64, 127));
    host.midi(kMidiIn, On(1, 60));
    host.midi(kMidiIn, Off(1, 60));  // held by the pedal
    host.run(2 * kPeriod);           // 60, 60
    host.set(kChannel, 1);           // channel 2
    host.run(1);
    host.midi(kMidiIn, Cc(1, 64, 0));  // 60 leaves the pattern, with its note-off
    host.run(3 * kPeriod);
    EXPECT_EQ(Hex(Messages(host, kMidiOut)),
              Hex({On(1, 60, 102), Off(1, 60), On(1, 60, 102), Off(1, 60), Off(2, 60)}));
}

// Hold released while the arpeggiator is off: the released notes leave the pattern without a
// note-off, so turning it on again plays only the keys that are down.
TEST(MidiArpeggiator, HoldReleasedWhileOffLeavesOnlyTheKeysDown) {
    for (bool byController : {false, true}) {
        SCOPED_TRACE(byController ? "controller 64" : "hold pin");
        DspHost host = MakeArpeggiator();
    Start(host, 0, 0);
        if (byController) {
            host.midi(kMidiIn, Cc(1, 64, 127));
        } else {
            host.set(kHold, true);
        }
        host.run(1);
        host.midi(kMidiIn, On(1, 60));
        host.midi(kMidiIn, Off(1, 60));  // held
        host.run(kPeriod);               // 60
        host.set(kOn, false);
        host.run(1);
        if (byController) {
            host.midi(kMidiIn, Cc(1, 64, 0));
        } else {
            host.set(kHold, false);
        }
        host.run(1);
        host.set(kOn, true);
        host.run(1);
        host.midi(kMidiIn, On(1, 64));
        host.run(3 * kPeriod);
        EXPECT_EQ(NoteOns(host), (std::vector<int>{60, 64, 64, 64}));
        size_t offs60 = 0;
        for (Bytes const& m : Messages(host, kMidiOut)) offs60 += m == Off(1, 60) ? 1 : 0;
        EXPECT_EQ(offs60, 1u) << "only the playing note's own note-off";
    }
}

// A note-on that passed unchanged twice ends with the key's one note-off: a later note-off of
// the key, once the arpeggiator consumes its channel's notes, is consumed like any other.
TEST(MidiArpeggiator, OneNoteOffEndsEveryPassedNoteOnOfItsKey) {
    DspHost host = MakeArpeggiator();
    Start(host, 0, 0);
    host.set(kOn, false);
    host.run(1);
    host.midi(kMidiIn, On(1, 60));
    host.midi(kMidiIn, On(1, 60));
    host.midi(kMidiIn, Off(1, 60));
    host.run(1);
    host.set(kOn, true);
    host.run(1);
    host.midi(kMidiIn, Off(1, 60));
    host.run(2 * kPeriod);
    EXPECT_EQ(Hex(Messages(host, kMidiOut)), Hex({On(1, 60), On(1, 60), Off(1, 60)}));
}

}  // namespace
