// The MIDI modules allocate nothing once open has run: thousands of blocks of notes, malformed
// and system-exclusive messages and setting changes on a bare host, with operator new counting.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "logic/bare_host.h"
#include "modules/midi/midi_arpeggiator.h"
#include "modules/midi/midi_chords.h"
#include "modules/midi/midi_filter.h"
#include "modules/midi/midi_keyboard.h"
#include "modules/midi/midi_tuner.h"
#include "support/allocation_watch.h"

namespace {

using vokt::BareHost;

// Each block is 64 samples and every pattern's event times (1 to 31) fall inside it.
constexpr int32_t kBlock = 64;
// Block 0 runs before the watch starts, so 3999 blocks run under it, each using pattern block %
// 64. Pattern 0, with its graph start, therefore comes round again inside the watch every 64
// blocks.
constexpr int kBlocks = 4000;

// Values and messages the events point at; they outlive every block.
std::array<int32_t, 8> const kSettings = {-1, 0, 1, 2, 3, 12, -7, 60};
// Pin events keep pointers to these values rather than copies, so they are namespace-level
// constants that live through every block.
unsigned char const kTrue = 1, kFalse = 0;
// Float volts for the keyboard's velocity pin, sent once before the watch begins.
float const kVolts = 7.0f;

// All message bytes live here, built before any block runs, so the events only point into storage
// that never grows.
struct Messages {
    std::array<std::array<unsigned char, 3>, 64> noteOns{};
    std::array<std::array<unsigned char, 3>, 64> noteOffs{};
    std::array<unsigned char, 300> sysex{};
    std::array<unsigned char, 3> sustain = {0xB0, 64, 127};
    // A note-on whose note byte 0xC8 is above 127.
    std::array<unsigned char, 3> malformed = {0x91, 0xC8, 0x40};
    Messages() {
        for (size_t i = 0; i < noteOns.size(); ++i) {
            // Keys spread over channels 1 to 3 with notes 30 to 93. For example, i = 4 gives
            // note-on {0x91, 34, 100}.
            auto const status = static_cast<unsigned char>(i % 3);
            auto const note = static_cast<unsigned char>(30 + i);
            noteOns[i] = {static_cast<unsigned char>(0x90 | status), note, 100};
            // Even i ends its key with a 0x9n velocity-0 note-off and odd i with 0x8n. So i = 4
            // gives {0x91, 34, 0} and i = 5 gives {0x82, 35, 0}.
            noteOffs[i] = {static_cast<unsigned char>(i % 2 ? 0x80 | status : 0x90 | status), note, 0};
        }
        // 300 bytes framed by 0xF0 and 0xF7, long enough to pass for a large system-exclusive
        // message.
        sysex.fill(0x22);
        sysex.front() = 0xF0;
        sysex.back() = 0xF7;
    }
};

struct Subject {
    wchar_t const* id;
    int32_t pinCount;
    int32_t midiIn;
    std::vector<int32_t> intPins;   // each gets the settings in turn
    std::vector<int32_t> boolPins;  // true most of the time
    int32_t clock = -1;             // an audio clock input to fill with a square
};

std::vector<std::vector<gmpi::MpEvent>> Patterns(Messages const& m, Subject const& s) {
    std::vector<std::vector<gmpi::MpEvent>> patterns;
    for (int32_t i = 0; i < 64; ++i) {
        std::vector<gmpi::MpEvent> events;
        // Only pattern 0 starts the graph and switches every bool pin on at sample 0.
        if (i == 0) {
            events.push_back(vokt::GraphStart());
            for (int32_t pin : s.boolPins) events.push_back(vokt::PinEvent(0, pin, &kTrue, 1));
        }
        events.push_back(vokt::MidiEvent(1, s.midiIn, m.noteOns[size_t(i)].data(), 3));
        // A second note-on, of key (i * 7) % 64, so keys pile up across blocks and are not just
        // pressed and released in turn.
        events.push_back(vokt::MidiEvent(2, s.midiIn, m.noteOns[size_t((i * 7) % 64)].data(), 3));
        events.push_back(vokt::MidiEvent(5, s.midiIn, m.sysex.data(), int32_t(m.sysex.size())));
        events.push_back(vokt::MidiEvent(6, s.midiIn, m.sustain.data(), 3));
        events.push_back(vokt::MidiEvent(7, s.midiIn, m.malformed.data(), 3));
        if (!s.intPins.empty())
            events.push_back(vokt::PinEvent(10, s.intPins[size_t(i) % s.intPins.size()], &kSettings[size_t(i) % kSettings.size()], 4));
        if (!s.boolPins.empty())
            events.push_back(vokt::PinEvent(12, s.boolPins[size_t(i) % s.boolPins.size()], i % 5 == 0 ? &kFalse : &kTrue, 1));
        // The key (i * 5) % 64 may not be down at this point, which makes this a note-off of a key
        // that is not held.
        events.push_back(vokt::MidiEvent(20, s.midiIn, m.noteOffs[size_t((i * 5) % 64)].data(), 3));
        events.push_back(vokt::MidiEvent(30, s.midiIn, m.noteOffs[size_t(i)].data(), 3));
        // The same note-off cut to two bytes, which makes it a malformed message.
        events.push_back(vokt::MidiEvent(31, s.midiIn, m.noteOffs[size_t(i)].data(), 2));
        patterns.push_back(std::move(events));
    }
    return patterns;
}

TEST(MidiAllocations, NothingAllocatesOnceOpen) {
    using Arp = SemMidiArpeggiator;
    using Kb = SemMidiKeyboardXP;
    std::vector<Subject> const subjects = {
        {L"VokMidiChords", -1, SemMidiChords::kMidiIn,
         {SemMidiChords::kChannel, SemMidiChords::kChordType, SemMidiChords::kExtraNote}, {SemMidiChords::kEnable}},
        {L"VokMidiFilter", -1, SemMidiFilter::kMidiIn,
         {SemMidiFilter::kChannelLow, SemMidiFilter::kChannelHigh, SemMidiFilter::kNoteLow, SemMidiFilter::kNoteHigh},
         {SemMidiFilter::kChannelFilter, SemMidiFilter::kNoteFilter}},
        {L"VokMidiTransposer", -1, SemMidiTransposer::kMidiIn, {SemMidiTransposer::kTranspose}, {}},
        {L"VokMidiTuner", -1, SemMidiTuner::kMidiIn, {SemMidiTuner::kOctave, SemMidiTuner::kSemitone}, {}},
        {L"VokMidiKeySplitter", SemMidiKeySplitter::kFirstOutput + 12, SemMidiKeySplitter::kMidiIn,
         {SemMidiKeySplitter::kStartNote}, {}},
        {L"VokMidiArpeggiator", -1, Arp::kMidiIn, {Arp::kChannel, Arp::kMode, Arp::kOctaves}, {Arp::kOn, Arp::kHold},
         Arp::kClock},
        {L"VokMidiKeyboard", -1, Kb::kMidiIn, {Kb::kChannel}, {}},
    };
    Messages const messages;
    for (Subject const& s : subjects) {
        SCOPED_TRACE(std::string(s.id, s.id + std::char_traits<wchar_t>::length(s.id)));
        BareHost host(s.id, s.pinCount, kBlock);
        // The clock buffer is filled once, before any block, as a square wave that is low for 4
        // samples and high for 4.
        if (s.clock >= 0)
            for (int32_t i = 0; i < kBlock; ++i) host.buffer(s.clock)[i] = (i / 4) % 2 == 0 ? 0.0f : 1.0f;
        auto const patterns = Patterns(messages, s);
        std::vector<gmpi::MpEvent> velocity;
        if (std::wstring(s.id) == L"VokMidiKeyboard") velocity.push_back(vokt::PinEvent(0, Kb::kVelocity, &kVolts, 4));
        // Block 0 runs outside the watch so that whatever open and the first block allocate is not
        // counted.
        host.process(kBlock, patterns[0]);  // the graph start sends each output's first value
        if (!velocity.empty()) host.process(kBlock, velocity);
        // Only the allocations made inside this lambda are counted.
        vokt::Allocations const allocations = vokt::WatchAllocations([&] {
            for (int block = 1; block < kBlocks; ++block) host.process(kBlock, patterns[size_t(block) % patterns.size()]);
        });
        EXPECT_EQ(allocations.count, 0);
        int32_t sent = 0;
        // The count is summed over every pin, so a module that sent nothing at all would fail here
        // even though it allocated nothing.
        for (int32_t pin = 0; pin < BareHost::kMaxPins; ++pin) sent += host.valueCalls(pin);
        EXPECT_GT(sent, 0);
    }
}

}  // namespace
