// The chords, the filter, the transposer, the tuner and the key splitter as scenarios on the
// strict DSP host: a table of cases per module, each a few messages and settings in and the exact
// messages out.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cwchar>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "midi_kit.h"
#include "modules/midi/midi_chords.h"
#include "modules/midi/midi_filter.h"
#include "modules/midi/midi_tuner.h"
#include "support/hosts.h"

namespace {

using namespace vokt::midi;
using vok::host::DspHost;

// One step of a scenario: a message on the module's MIDI input, or a pin change, then one sample.
struct Step {
    // RunSteps tells a message step from a pin change only by whether these bytes are empty, so a
    // step meant as a message needs at least one byte.
    Bytes message;            // empty: a pin change
    // Read only when message is empty; Msg leaves it at -1 because a message step never touches a
    // pin.
    int32_t pin = -1;
    int32_t value = 0;
};
// Builds a message step; pin and value stay at their unused defaults.
Step Msg(Bytes m) { return {std::move(m), -1, 0}; }
// Builds a pin-change step; the empty message is what makes RunSteps call host.set instead of
// host.midi.
Step Set(int32_t pin, int32_t value) { return {{}, pin, value}; }

// One scenario: name labels failures through SCOPED_TRACE, steps run in order, and expected lists
// the output messages in the order they must be sent.
struct Case {
    char const* name;
    std::vector<Step> steps;
    std::vector<Bytes> expected;
};

// Runs steps on a host whose boolean pins are listed (set with a bool, every other with an int),
// after a first sample that takes the initial values.
void RunSteps(DspHost& host, int32_t midiIn, std::vector<int32_t> const& boolPins, std::vector<Step> const& steps) {
    // Callers set pin values with a time of 0 before calling; this sample lets the module take
    // them before any step arrives.
    host.run(1);
    for (Step const& s : steps) {
        if (s.message.empty()) {
            // host.set is picked by argument type, so listed pins get a bool (0 is false, any
            // other value true) and every other pin gets the int as given.
            bool const isBool = std::find(boolPins.begin(), boolPins.end(), s.pin) != boolPins.end();
            if (isBool) {
                host.set(s.pin, s.value != 0);
            } else {
                host.set(s.pin, s.value);
            }
        } else {
            // The message goes to the module's MIDI input pin, which the caller passes because
            // each module numbers its pins differently.
            host.midi(midiIn, s.message);
        }
        // One sample per step puts every step in its own batch of events. The single-run chords
        // test below is the one place where several events share a batch.
        host.run(1);
    }
}

// --- Chords --------------------------------------------------------------------------------------

TEST(MidiChords, ChordsSharedNotesAndSettings) {
    using enum SemMidiChords::Pin;
    // With chord type 0 a key of 60 gives 60, 64 and 67, all on the key's channel. kChannel -1
    // takes keys on any channel. Other values pick one zero-based channel, so 2 means channel 3,
    // and keys on other channels pass unchanged. Where two chords share a note, the note is sent
    // once and its note-off comes with the chord released last. Each case's expected list follows
    // emission order exactly.
    std::vector<Case> const cases = {
        {"major from any channel plays on channel 1",
         {Msg(On(1, 60)), Msg(Off(1, 60))},
         {On(1, 60), On(1, 64), On(1, 67), Off(1, 60), Off(1, 64), Off(1, 67)}},
        {"dominant seventh with the octave extra",
         {Set(kChordType, 8), Set(kExtraNote, 3), Msg(On(1, 60, 90))},
         {On(1, 60, 90), On(1, 64, 90), On(1, 67, 90), On(1, 70, 90), On(1, 82, 90)}},
        {"shared note 67 sounds until both chords are released",
         {Msg(On(1, 60)), Msg(On(1, 67)), Msg(Off(1, 60)), Msg(Off(1, 67))},
         {On(1, 60), On(1, 64), On(1, 67), On(1, 71), On(1, 74), Off(1, 60), Off(1, 64), Off(1, 67), Off(1, 71),
          Off(1, 74)}},
        {"channel 3: other channels pass, chords on channel 3",
         {Set(kChannel, 2), Msg(On(5, 60)), Msg(On(3, 60))},
         {On(5, 60), On(3, 60), On(3, 64), On(3, 67)}},
        {"a note held on two channels keeps its chord until its last key is up",
         {Msg(On(1, 60)), Msg(On(2, 60)), Msg(Off(1, 60)), Msg(Off(1, 60)), Msg(Cc(1, 7, 1)), Msg(Off(2, 60))},
         {On(1, 60), On(1, 64), On(1, 67), Cc(1, 7, 1), Off(1, 60), Off(1, 64), Off(1, 67)}},
        {"a note that passed and a chord note on its channel: the chord's end leaves it to its own note-off",
         {Set(kEnable, 0), Msg(On(1, 64)), Set(kEnable, 1), Msg(On(1, 60)), Msg(Off(1, 60)), Msg(Cc(1, 7, 1)),
          Msg(Off(1, 64))},
         {On(1, 64), On(1, 60), On(1, 64), On(1, 67), Off(1, 60), Off(1, 67), Cc(1, 7, 1), Off(1, 64)}},
        {"a note that passed and a chord note on its channel: its note-off leaves the chord's note to the chord",
         {Set(kEnable, 0), Msg(On(1, 64)), Set(kEnable, 1), Msg(On(1, 60)), Msg(Off(1, 64)), Msg(Cc(1, 7, 1)),
          Msg(Off(1, 60))},
         {On(1, 64), On(1, 60), On(1, 64), On(1, 67), Cc(1, 7, 1), Off(1, 60), Off(1, 64), Off(1, 67)}},
        {"a repeated note-on and an unheld note-off are swallowed",
         {Msg(On(1, 60)), Msg(On(1, 60)), Msg(Off(1, 62)), Msg(OffVelocity0(1, 60))},
         {On(1, 60), On(1, 64), On(1, 67), Off(1, 60), Off(1, 64), Off(1, 67)}},
        {"a type change first releases with the old chord",
         {Msg(On(1, 60)), Set(kChordType, 1), Msg(Off(1, 60))},
         {On(1, 60), On(1, 64), On(1, 67), Off(1, 60), Off(1, 64), Off(1, 67)}},
        {"disabling releases; then everything passes",
         {Msg(On(1, 60)), Set(kEnable, 0), Msg(On(1, 62))},
         {On(1, 60), On(1, 64), On(1, 67), Off(1, 60), Off(1, 64), Off(1, 67), On(1, 62)}},
        {"a note begun while disabled ends unchanged after enabling",
         {Set(kEnable, 0), Msg(On(1, 62)), Set(kEnable, 1), Msg(Off(1, 62))},
         {On(1, 62), Off(1, 62)}},
        {"a note begun while disabled and played again after enabling: one note-off ends both",
         {Set(kEnable, 0), Msg(On(1, 60)), Set(kEnable, 1), Msg(On(1, 60)), Msg(Off(1, 60))},
         {On(1, 60), On(1, 60), On(1, 64), On(1, 67), Off(1, 64), Off(1, 67), Off(1, 60)}},
        {"two note-ons passed on another channel end with one note-off; the next plays a chord",
         {Set(kChannel, 9), Msg(On(1, 60)), Msg(On(1, 60)), Msg(Off(1, 60)), Set(kChannel, -1), Msg(On(1, 60)),
          Msg(Off(1, 60))},
         {On(1, 60), On(1, 60), Off(1, 60), On(1, 60), On(1, 64), On(1, 67), Off(1, 60), Off(1, 64), Off(1, 67)}},
        {"a note passed on another channel ends unchanged after a channel change",
         {Set(kChannel, 0), Msg(On(2, 62)), Set(kChannel, -1), Msg(OffVelocity0(2, 62))},
         {On(2, 62), OffVelocity0(2, 62)}},
        {"note 120: notes above 127 are dropped",
         {Set(kExtraNote, 3), Msg(On(1, 120))},
         {On(1, 120), On(1, 124), On(1, 127)}},
        {"chord types outside 0..13 swallow notes",
         {Set(kChordType, 14), Msg(On(1, 60)), Msg(Off(1, 60)), Msg(Cc(1, 7, 5))},
         {Cc(1, 7, 5)}},
        {"all-notes-off releases and passes",
         {Msg(On(1, 60)), Msg(Cc(1, 123, 0))},
         {On(1, 60), On(1, 64), On(1, 67), Off(1, 60), Off(1, 64), Off(1, 67), Cc(1, 123, 0)}},
    };
    // Cases run one after another but share no state, because each builds its own host.
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh module per case, so no held note or chord carries into the next case.
        auto host = vokt::Dsp(L"VokMidiChords");
        // These four values are stamped at time 0 and taken by the first sample in RunSteps. A
        // case's own Set steps then change them one at a time.
        host.set(kEnable, true, 0);
        host.set(kChannel, -1, 0);
        host.set(kChordType, 0, 0);
        host.set(kExtraNote, 0, 0);
        // Only kEnable is a boolean pin; channel, chord type and extra note are ints, and kChannel
        // can be -1.
        RunSteps(host, kMidiIn, {kEnable}, c.steps);
        // Both sides go through Hex, so they are compared and shown on failure in the same form.
        EXPECT_EQ(Hex(Messages(host, kMidiOut)), Hex(c.expected));
    }
}

// The enable pin going off and on again in one batch of events releases nothing; a key whose
// note-off comes in that batch still ends its chord.
TEST(MidiChords, AKeysNoteOffEndsItsChordWhateverTheEnablePinSaysInItsBatch) {
    using enum SemMidiChords::Pin;
    // Every event here is stamped by hand and run in one call, unlike RunSteps, which gives each
    // step its own sample.
    auto host = vokt::Dsp(L"VokMidiChords");
    host.set(kEnable, true, 0);
    host.set(kChannel, -1, 0);
    // The key goes down at sample 1, so its chord is playing before the batch at sample 2.
    host.midi(kMidiIn, On(1, 60), 1);
    // Disable, the key's note-off and re-enable share sample 2. The expected output has one
    // release of the chord and no second release from the disable.
    host.set(kEnable, false, 2);
    host.midi(kMidiIn, Off(1, 60), 2);
    host.set(kEnable, true, 2);
    // A single run of 4 samples handles everything stamped from 0 to 3.
    host.run(4);
    EXPECT_EQ(Hex(Messages(host, kMidiOut)),
              Hex({On(1, 60), On(1, 64), On(1, 67), Off(1, 60), Off(1, 64), Off(1, 67)}));
}

// --- Filter --------------------------------------------------------------------------------------

TEST(MidiFilter, LimitsAndPassedNotes) {
    using enum SemMidiFilter::Pin;
    // A one-byte system message. With the sysex below it shows that channel limits never drop
    // system messages.
    Bytes const clock = {0xF8};
    // A short complete sysex that starts with 0xF0 and ends with 0xF7.
    Bytes const sysex = {0xF0, 0x7E, 0x01, 0xF7};
    // Limits are inclusive: with 60..72, notes 60 and 72 pass and 59 and 73 are dropped. Channel
    // limits are zero-based, so 2..2 passes channel 3 only. A note-off whose note-on passed is let
    // through even when the note or channel has since left the limits, and it is let through once,
    // however many note-ons came before.
    std::vector<Case> const cases = {
        {"note limits 60..72: 59 dropped, its 0x80 note-off passes; 60 and 72 pass",
         {Set(kNoteFilter, 1), Set(kNoteLow, 60), Set(kNoteHigh, 72), Msg(On(1, 59)), Msg(Off(1, 59)),
          Msg(On(1, 60)), Msg(On(1, 72)), Msg(On(1, 73))},
         {Off(1, 59), On(1, 60), On(1, 72)}},
        {"a velocity-0 note-off outside the limits is dropped when its note-on never passed",
         {Set(kNoteFilter, 1), Set(kNoteLow, 60), Set(kNoteHigh, 72), Msg(OffVelocity0(1, 50))},
         {}},
        {"channel limits 2..2: only channel 3; system messages always",
         {Set(kChannelFilter, 1), Set(kChannelLow, 2), Set(kChannelHigh, 2), Msg(On(2, 60)), Msg(On(3, 60)),
          Msg(Cc(4, 1, 1)), Msg(clock), Msg(sysex)},
         {On(3, 60), clock, sysex}},
        {"channel low above high drops every channel message",
         {Set(kChannelFilter, 1), Set(kChannelLow, 5), Set(kChannelHigh, 4), Msg(On(5, 60)), Msg(Cc(6, 1, 1))},
         {}},
        {"limits are clamped",
         {Set(kNoteFilter, 1), Set(kNoteLow, -50), Set(kNoteHigh, 1000), Msg(On(1, 0)), Msg(On(1, 127))},
         {On(1, 0), On(1, 127)}},
        {"a passed note, played twice, ends with one note-off after its note leaves the limits",
         {Set(kNoteFilter, 1), Set(kNoteLow, 0), Set(kNoteHigh, 127), Msg(On(1, 50)), Msg(On(1, 50)),
          Set(kNoteLow, 60), Msg(OffVelocity0(1, 50)), Msg(OffVelocity0(1, 50))},
         {On(1, 50), On(1, 50), OffVelocity0(1, 50)}},
        {"a passed note ends after its channel leaves the limits",
         {Set(kChannelFilter, 1), Set(kChannelLow, 0), Set(kChannelHigh, 15), Msg(On(4, 50)),
          Set(kChannelHigh, 2), Msg(Off(4, 50)), Msg(Off(4, 50))},
         {On(4, 50), Off(4, 50)}},
        {"a short 0x9n is no note: channel filtered only",
         {Set(kNoteFilter, 1), Set(kNoteLow, 60), Set(kNoteHigh, 72), Msg({0x90, 10})},
         {{0x90, 10}}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        // No initial pin values are set here, so each case sets every filter and limit it relies
        // on.
        auto host = vokt::Dsp(L"VokMidiFilter");
        // kChannelFilter and kNoteFilter are the boolean switches, and the four limits are ints.
        RunSteps(host, kMidiIn, {kChannelFilter, kNoteFilter}, c.steps);
        EXPECT_EQ(Hex(Messages(host, kMidiOut)), Hex(c.expected));
    }
}

// --- Transposer and tuner ------------------------------------------------------------------------

TEST(MidiTransposer, HeldNotesFollowTheShift) {
    using enum SemMidiTransposer::Pin;
    // When the shift changes, every held note is ended at its old pitch, and only then restarted
    // at the new pitch with its first velocity. For example, 60 at +12 sounds 72; a change to +7
    // sends Off 72 and On 67; the key's note-off then ends 67. Results clamp to 0..127, so 120 and
    // 125 at +12 both give 127.
    std::vector<Case> const cases = {
        {"+12 then +7 while held",
         {Set(kTranspose, 12), Msg(On(1, 60, 90)), Set(kTranspose, 7), Msg(Off(1, 60))},
         {On(1, 72, 90), Off(1, 72), On(1, 67, 90), Off(1, 67)}},
        {"clamped to 127, notes may collide",
         {Set(kTranspose, 12), Msg(On(1, 120)), Msg(On(1, 125))},
         {On(1, 127), On(1, 127)}},
        {"an unmatched note-off passes untransposed",
         {Set(kTranspose, 12), Msg(Off(1, 60))},
         {Off(1, 60)}},
        {"a repeated note-on retriggers the held note at its pitch; its one note-off ends it",
         {Set(kTranspose, 12), Msg(On(1, 60)), Msg(On(1, 60, 50)), Msg(Off(1, 60)), Msg(Off(1, 60))},
         {On(1, 72), On(1, 72, 50), Off(1, 72), Off(1, 60)}},
        {"a repeated note-on after a change retriggers at the new pitch; a later change keeps the first velocity",
         {Set(kTranspose, 12), Msg(On(1, 60, 90)), Set(kTranspose, 7), Msg(On(1, 60, 50)), Set(kTranspose, 0),
          Msg(Off(1, 60))},
         {On(1, 72, 90), Off(1, 72), On(1, 67, 90), On(1, 67, 50), Off(1, 67), On(1, 60, 90), Off(1, 60)}},
        {"an equal value re-sends held notes; velocity-0 keeps its status",
         {Set(kTranspose, 2), Msg(On(3, 60, 70)), Set(kTranspose, 2), Msg(OffVelocity0(3, 60))},
         {On(3, 62, 70), Off(3, 62), On(3, 62, 70), OffVelocity0(3, 62)}},
        {"the shift is clamped to -127..127",
         {Set(kTranspose, -1000), Msg(On(1, 60)), Set(kTranspose, 1000), Msg(Off(1, 60))},
         {On(1, 0), Off(1, 0), On(1, 127), Off(1, 127)}},
        {"a change ends every held note before it starts any: 72 ends, then sounds again",
         {Msg(On(1, 60, 90)), Msg(On(1, 72, 80)), Set(kTranspose, 12)},
         {On(1, 60, 90), On(1, 72, 80), Off(1, 60), Off(1, 72), On(1, 72, 90), On(1, 84, 80)}},
        {"held notes clamped onto one pitch start it once, and each ends",
         {Msg(On(1, 125, 90)), Msg(On(1, 126, 80)), Msg(On(2, 126, 70)), Set(kTranspose, 12), Set(kTranspose, 0)},
         {On(1, 125, 90), On(1, 126, 80), On(2, 126, 70), Off(1, 125), Off(1, 126), Off(2, 126), On(1, 127, 90),
          On(2, 127, 70), Off(1, 127), Off(1, 127), Off(2, 127), On(1, 125, 90), On(1, 126, 80), On(2, 126, 70)}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        // The transposer gets no initial pin values, so its shift starts at whatever the module
        // defaults to. Every case sets kTranspose before the notes that depend on it.
        auto host = vokt::Dsp(L"VokMidiTransposer");
        // No pin of the transposer is boolean.
        RunSteps(host, kMidiIn, {}, c.steps);
        EXPECT_EQ(Hex(Messages(host, kMidiOut)), Hex(c.expected));
    }
}

// The table fits a shift of 12 × (octave − 5) + semitone. Octave 5 with semitone 14 gives +14,
// octave 4 gives +2, octave 0 with semitone 0 gives −60, and with the initial octave 4 and
// semitone 12 the shift is 0.
TEST(MidiTuner, OctavesAndSemitones) {
    using enum SemMidiTuner::Pin;
    // The same retune rules as the transposer hold here: all held notes end first and then start
    // again. That is why 84 is turned off and then sounded again when octave 5 becomes 6.
    std::vector<Case> const cases = {
        {"octave 5 semitone 14 is +14; octave 4 while held",
         {Set(kOctave, 5), Set(kSemitone, 14), Msg(On(1, 60)), Set(kOctave, 4), Msg(Off(1, 60))},
         {On(1, 74), Off(1, 74), On(1, 62), Off(1, 62)}},
        {"octave 5 to 6 with 60 and 72 held: every note-off first, so 84 sounds again",
         {Set(kOctave, 5), Msg(On(1, 60, 90)), Msg(On(1, 72, 80)), Set(kOctave, 6)},
         {On(1, 72, 90), On(1, 84, 80), Off(1, 72), Off(1, 84), On(1, 84, 90), On(1, 96, 80)}},
        {"octave 0 semitone 0 is -60",
         {Set(kOctave, 0), Set(kSemitone, 0), Msg(On(1, 50)), Msg(Off(1, 50))},
         {On(1, 0), Off(1, 0)}},
        {"a repeated note-on retriggers the held note at its pitch; its one note-off ends it",
         {Set(kOctave, 5), Msg(On(1, 60)), Msg(On(1, 60)), Msg(Off(1, 60))},
         {On(1, 72), On(1, 72), Off(1, 72)}},
        {"values outside the ranges are clamped",
         {Set(kOctave, 99), Set(kSemitone, -99), Msg(On(1, 60))},
         {On(1, 96)}},
        {"other messages pass",
         {Set(kOctave, 5), Set(kSemitone, 12), Msg(Cc(2, 1, 3)), Msg({0xF0, 1, 2, 3, 0xF7})},
         {Cc(2, 1, 3), {0xF0, 1, 2, 3, 0xF7}}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        auto host = vokt::Dsp(L"VokMidiTuner");
        // Octave 4 with semitone 12 starts each case at a shift of 0, so the cases that never set
        // a pin leave notes unchanged.
        host.set(kOctave, 4, 0);
        host.set(kSemitone, 12, 0);
        RunSteps(host, kMidiIn, {}, c.steps);
        EXPECT_EQ(Hex(Messages(host, kMidiOut)), Hex(c.expected));
    }
}

// After every retune each held key sounds at its new pitch, and nothing else sounds: seeded
// presses (repeats too), releases and shift changes, judged by the receiver after each change.
TEST(MidiRetune, EveryHeldKeySoundsAtItsNewPitch) {
    // One module under test: its wide id for vokt::Dsp, its MIDI pins, and a function that sets a
    // random shift on the host. That function returns the shift it set, for the model to use.
    struct Subject {
        wchar_t const* id;
        int32_t midiIn, midiOut;
        std::function<int(DspHost&, std::mt19937&)> retune;  // sets a new shift, answers it
    };
    std::vector<Subject> const subjects = {
        {L"VokMidiTransposer", SemMidiTransposer::kMidiIn, SemMidiTransposer::kMidiOut,
         [](DspHost& h, std::mt19937& r) {
             // Draws from the caller's engine, so the shift depends on the seed and on how many
             // draws came before.
             int const shift = std::uniform_int_distribution<int>(-20, 20)(r);
             h.set(SemMidiTransposer::kTranspose, shift);
             return shift;
         }},
        {L"VokMidiTuner", SemMidiTuner::kMidiIn, SemMidiTuner::kMidiOut,
         [](DspHost& h, std::mt19937& r) {
             // These ranges keep the tuner within reach of the transposer's ±20 draw, while still
             // crossing octaves.
             int const octave = std::uniform_int_distribution<int>(3, 5)(r);
             int const semitone = std::uniform_int_distribution<int>(0, 24)(r);
             h.set(SemMidiTuner::kOctave, octave);
             h.set(SemMidiTuner::kSemitone, semitone);
             // The model's expected shift comes from vok::midi::TunerShift and is not worked out
             // again here.
             return vok::midi::TunerShift(octave, semitone);
         }},
    };
    for (Subject const& s : subjects) {
        // Twenty fixed seeds per module make every run the same, and the trace names the module
        // and seed of a failure.
        for (uint32_t seed = 1; seed <= 20; ++seed) {
            // The id is narrowed one character at a time, which keeps these ASCII ids readable in
            // the trace.
            SCOPED_TRACE(::testing::Message() << std::string(s.id, s.id + wcslen(s.id)) << ", seed " << seed);
            std::mt19937 r(seed);
            // Every random choice below goes through r, so the sequence of presses, releases and
            // retunes follows from the seed alone.
            auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(r); };
            DspHost host = vokt::Dsp(s.id);
            // Sets the starting shift; the run below lets the module take it before any key
            // arrives.
            int shift = s.retune(host, r);
            host.run(1);
            // The model of keys down. As a set, a repeated press of one key is one entry, and one
            // release ends it. That matches the modules, where a repeated note-on retriggers and
            // one note-off ends the note.
            std::set<std::pair<int, int>> held;  // (channel, note)
            for (int step = 0; step < 200; ++step) {
                // Rolls 0–4 press a key and 5–7 release one. Everything else retunes, including
                // 5–7 when nothing is held.
                int const roll = pick(0, 9);
                if (roll < 5) {
                    // Notes near the ends too, so that the clamp puts keys onto one pitch.
                    int const channel = pick(1, 2);
                    // About a quarter of presses land on 118–127, where a positive shift clamps
                    // several keys onto 127.
                    int const note = pick(0, 3) == 0 ? pick(118, 127) : pick(55, 75);
                    host.midi(s.midiIn, On(channel, note, pick(1, 127)));
                    held.insert({channel, note});
                } else if (roll < 8 && !held.empty()) {
                    auto it = held.begin();
                    // Picks a random held key by walking an iterator, since a set has no index.
                    std::advance(it, pick(0, int(held.size()) - 1));
                    host.midi(s.midiIn, Off(it->first, it->second));
                    held.erase(it);
                } else {
                    // The retune is followed by its own sample, so the receiver sees the notes the
                    // change sent.
                    shift = s.retune(host, r);
                    host.run(1);
                    Receiver receiver;
                    receiver.takeSends(host, s.midiOut);
                    std::string want;
                    // A set of (channel, pitch) pairs, so keys clamped onto one pitch count once.
                    // The same holds in the "start it once" transposer case.
                    std::set<std::pair<int, int>> pitches;
                    for (auto const& [channel, note] : held)
                        pitches.insert({channel, std::clamp(note + shift, 0, 127)});
                    for (auto const& [channel, pitch] : pitches)
                        want += std::to_string(channel) + "/" + std::to_string(pitch) + " ";
                    // ASSERT stops this seed at its first mismatch, and the step number says how
                    // far the sequence got.
                    ASSERT_EQ(receiver.sounding(), want) << "step " << step;
                }
                // Closes each step with a sample, so a press or release is handled before the next
                // roll.
                host.run(1);
            }
        }
    }
}

// --- Key splitter --------------------------------------------------------------------------------

struct SplitCase {
    // Labels the case in SCOPED_TRACE.
    char const* name;
    // How many MIDI outputs the host declares after kFirst; the key range covered grows with it.
    int32_t outputs;
    // Messages and pin changes, each handled in its own sample by RunSteps.
    std::vector<Step> steps;
    std::vector<std::pair<int32_t, Bytes>> expected;  // (output pin, message), in order
};

// A key's output is kFirst plus (note − start note). Keys below the start are dropped, and so are
// keys at or past the number of outputs. The literal pins 2, 3, 7 and 13 in the first cases take
// kFirst as 2. A held key keeps the output it started on; a note-off with no held key goes by the
// current start. For example, 65 with start 64 goes to pin 3. With 70 outputs the largest offset
// is 127 − 70 = 57, so 69 goes to kFirst + 57.
TEST(MidiKeySplitter, RoutesEachKeyToItsOutput) {
    using enum SemMidiKeySplitter::Pin;
    constexpr int32_t kFirst = SemMidiKeySplitter::kFirstOutput;
    std::vector<SplitCase> const cases = {
        {"12 outputs from 60: 60 to pin 2, 71 to pin 13; 59, 72 and controllers dropped",
         12,
         {Msg(On(1, 60)), Msg(On(1, 71)), Msg(On(1, 59)), Msg(On(1, 72)), Msg(Cc(1, 1, 1)), Msg(Off(1, 60)),
          Msg(OffVelocity0(1, 71))},
         {{2, On(1, 60)}, {13, On(1, 71)}, {2, Off(1, 60)}, {13, OffVelocity0(1, 71)}}},
        {"a held note keeps its output across a start change, and its one note-off ends it there",
         12,
         {Msg(On(2, 65)), Set(kStartNote, 64), Msg(On(2, 65)), Msg(Off(2, 65)), Msg(Off(2, 65)), Msg(On(2, 65))},
         {{7, On(2, 65)}, {7, On(2, 65)}, {7, Off(2, 65)}, {3, Off(2, 65)}, {3, On(2, 65)}}},
        {"a held note that the new start leaves out still ends",
         12,
         {Msg(On(1, 60)), Set(kStartNote, 100), Msg(Off(1, 60))},
         {{2, On(1, 60)}, {2, Off(1, 60)}}},
        {"channels are routed apart",
         12,
         {Msg(On(1, 61)), Set(kStartNote, 61), Msg(On(2, 61)), Msg(Off(1, 61)), Msg(Off(2, 61))},
         {{3, On(1, 61)}, {2, On(2, 61)}, {3, Off(1, 61)}, {2, Off(2, 61)}}},
        {"no outputs: everything dropped", 0, {Msg(On(1, 60))}, {}},
        {"200 outputs: offsets stay at 0 or more",
         200,
         {Set(kStartNote, 0), Msg(On(1, 0)), Msg(On(1, 127))},
         {{kFirst, On(1, 0)}, {kFirst, On(1, 127)}}},
        {"a huge start overflows nothing", 200, {Set(kStartNote, INT32_MAX), Msg(On(1, 127))}, {}},
        {"a very low start reaches the capped offset",
         100,
         {Set(kStartNote, INT32_MIN), Msg(On(1, 127))},
         {}},
        {"70 outputs from 0: the cap 127 - k shares the top output",
         70,
         {Set(kStartNote, 0), Msg(On(1, 56)), Msg(On(1, 57)), Msg(On(1, 69))},
         {{kFirst + 56, On(1, 56)}, {kFirst + 57, On(1, 57)}, {kFirst + 57, On(1, 69)}}},
    };
    for (SplitCase const& c : cases) {
        SCOPED_TRACE(c.name);
        // The pin count covers the fixed pins plus one per output, so 0 outputs leaves only the
        // fixed pins.
        auto host = vokt::Dsp(L"VokMidiKeySplitter", {.pinCount = kFirst + c.outputs});
        // Each output pin is declared as MIDI before any sample runs.
        for (int32_t k = 0; k < c.outputs; ++k) host.declarePin(kFirst + k, gmpi::MP_MIDI);
        // Start note 60 is taken by the first sample, so a case that never sets kStartNote routes
        // from 60.
        host.set(kStartNote, 60, 0);
        RunSteps(host, kMidiIn, {}, c.steps);
        std::vector<std::pair<int32_t, Bytes>> got;
        // Reads only the declared outputs, so a send to any other pin would go unseen.
        for (int32_t k = 0; k < c.outputs; ++k)
            for (auto const& send : host.sends(kFirst + k)) got.push_back({send.pin, send.bytes});
        // Compare per output: the order within one output is what matters to a receiver.
        std::map<int32_t, std::vector<Bytes>> want, have;
        // Groups expected messages by output pin, in case order.
        for (auto const& [pin, m] : c.expected) want[pin].push_back(m);
        for (auto const& [pin, m] : got) have[pin].push_back(m);
        // Both sides are maps keyed by pin, so the order between outputs is ignored. The order
        // within each output must still match.
        EXPECT_EQ(have, want);
    }
}

TEST(MidiKeySplitter, WithoutAPinCountDropsEverything) {
    using enum SemMidiKeySplitter::Pin;
    // Here the host is set up so that listing the module's pins fails, leaving it no way to count
    // its outputs.
    auto host = vokt::Dsp(L"VokMidiKeySplitter", {.pinIteratorFails = true});
    host.midi(kMidiIn, On(1, 60));
    // A note-on and four samples check that the module runs with no outputs.
    host.run(4);
    // The failed listing leaves the module with no outputs at all.
    EXPECT_EQ(host.module<SemMidiKeySplitter>()->outputCount(), 0);
}

}  // namespace
