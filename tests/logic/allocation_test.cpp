// The MIDI and audio switches allocate nothing once open has run: 10,000 blocks of notes, long
// messages, selections and streaming changes on a bare host, with operator new counting.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "bare_host.h"
#include "modules/logic/midi_audio_switches.h"
#include "support/allocation_watch.h"

namespace {

using vokt::BareHost;

// Checks that the MIDI and audio switches make no heap allocation while processing, once the bare
// host's constructor has opened them. Every event list, and the bytes it points at, is built
// before the watch starts, so only allocations made inside process are counted. The lists are then
// replayed in turn for 10,000 blocks of 64 frames. After the watch, a few checks show that the
// events did reach the part.
constexpr int32_t kBlock = 64;
constexpr int kBlocks = 10000;

// Values the events point at; they outlive every block.
std::array<int32_t, 8> const kChoices = {-1, 0, 1, 2, 3, 7, 1, 0};
unsigned char const kTrue = 1, kFalse = 0;

// Holds the note-on, note-off and system-exclusive bytes that the MIDI events point at; each
// pattern indexes into these arrays.
struct Messages {
    std::array<std::array<unsigned char, 3>, 64> noteOns{};
    std::array<std::array<unsigned char, 3>, 64> noteOffs{};
    std::array<unsigned char, 300> sysex{};
    Messages() {
        for (size_t i = 0; i < noteOns.size(); ++i) {
            auto status = static_cast<unsigned char>(i % 16);
            auto note = static_cast<unsigned char>(40 + i);
            noteOns[i] = {static_cast<unsigned char>(0x90 | status), note, 100};
            // Odd i uses a 0x80 note-off and even i a 0x90 note-on with velocity 0, so both forms
            // of release are sent.
            noteOffs[i] = {static_cast<unsigned char>(i % 2 ? 0x80 | status : 0x90 | status), note, 0};
        }
        sysex.fill(0x22);
        // This is a 300-byte message framed by the start byte 0xF0 and end byte 0xF7, much longer
        // than any note message.
        sysex.front() = 0xF0;
        sysex.back() = 0xF7;
    }
};

// Runs the blocks, the event lists made beforehand; answers the allocations counted meanwhile.
long countAllocations(BareHost& host, std::vector<std::vector<gmpi::MpEvent>> const& patterns) {
    // Only the processing loop runs inside the watch. The patterns are used in a cycle, so with 64
    // patterns block 64 reuses pattern 0.
    return vokt::WatchAllocations([&] {
               for (int block = 0; block < kBlocks; ++block)
                   host.process(kBlock, patterns[size_t(block) % patterns.size()]);
           }).count;
}

std::vector<std::vector<gmpi::MpEvent>> midiPatterns(Messages const& m, int32_t firstInput, int32_t inputs) {
    std::vector<std::vector<gmpi::MpEvent>> patterns;
    for (int32_t i = 0; i < 64; ++i) {
        std::vector<gmpi::MpEvent> events;
        // Only pattern 0 starts the graph, so the graph start comes back once per cycle of
        // patterns.
        if (i == 0) events.push_back(vokt::GraphStart());
        // Notes rotate over the inputs: with 3 inputs, pattern 4 uses firstInput + 1.
        int32_t pin = firstInput + i % inputs;
        events.push_back(vokt::MidiEvent(1, pin, m.noteOns[size_t(i)].data(), 3));
        // The indices (i * 7) % 64 and (i * 5) % 64 run out of step with i, so releases do not
        // always match the notes just started. For example, pattern 3 starts notes 43 and 61,
        // releases note 55, then releases note 43.
        events.push_back(vokt::MidiEvent(2, pin, m.noteOns[size_t((i * 7) % 64)].data(), 3));
        events.push_back(vokt::MidiEvent(5, pin, m.sysex.data(), int32_t(m.sysex.size())));
        events.push_back(vokt::PinEvent(10, 0, &kChoices[size_t(i) % kChoices.size()], 4));
        events.push_back(vokt::MidiEvent(20, pin, m.noteOffs[size_t((i * 5) % 64)].data(), 3));
        // Size 2 passes only the status and note bytes of this note-off.
        events.push_back(vokt::MidiEvent(30, pin, m.noteOffs[size_t(i)].data(), 2));
        patterns.push_back(std::move(events));
    }
    return patterns;
}

TEST(SwitchAllocations, MidiSwitchesAllocateNothingOnceOpen) {
    Messages const messages;
    {
        BareHost host(L"VokSwitchInMidi", SemSwitchInMidi::kFirstInput + 3, kBlock);
        auto patterns = midiPatterns(messages, SemSwitchInMidi::kFirstInput, 3);
        EXPECT_EQ(countAllocations(host, patterns), 0);
        // The held notes stay within the fixed capacity, however many notes the patterns leave on.
        EXPECT_LE(host.module<SemSwitchInMidi>()->heldNotes().count(), vok::HeldNotes::kCapacity);
    }
    {
        BareHost host(L"VokSwitchOutMidi", SemSwitchOutMidi::kFirstOutput + 4, kBlock);
        auto patterns = midiPatterns(messages, SemSwitchOutMidi::kIn, 1);
        EXPECT_EQ(countAllocations(host, patterns), 0);
        // The last of the four outputs received at least one setPin call.
        EXPECT_GT(host.valueCalls(SemSwitchOutMidi::kFirstOutput + 3), 0);
    }
}

TEST(SwitchAllocations, AudioSwitchesAllocateNothingOnceOpen) {
    {
        using S = SemSwitchInAudio;
        BareHost host(L"VokSwitchInAudio", S::kFirstInput + 3, kBlock);
        std::vector<std::vector<gmpi::MpEvent>> patterns;
        for (int32_t i = 0; i < 16; ++i) {
            std::vector<gmpi::MpEvent> events;
            if (i == 0) events.push_back(vokt::GraphStart());
            // Each pattern starts or stops one of the three inputs, alternating start and stop by
            // pattern.
            events.push_back(vokt::StreamEvent(3, S::kFirstInput + i % 3, i % 2 == 0));
            events.push_back(vokt::PinEvent(17, S::kChoice, &kChoices[size_t(i) % kChoices.size()], 4));
            patterns.push_back(std::move(events));
        }
        EXPECT_EQ(countAllocations(host, patterns), 0);
    }
    {
        using S = SemSwitchOutAudio;
        BareHost host(L"VokSwitchOutAudio", S::kFirstOutput + 3, kBlock);
        std::vector<std::vector<gmpi::MpEvent>> patterns;
        for (int32_t i = 0; i < 16; ++i) {
            std::vector<gmpi::MpEvent> events;
            if (i == 0) events.push_back(vokt::GraphStart());
            // In stops streaming in every third pattern, and below Default streams in two of every
            // five, so the streaming state of both sources keeps changing.
            events.push_back(vokt::StreamEvent(0, S::kIn, i % 3 != 0));
            // UseDefault is a one-byte value, on in two of every four patterns.
            events.push_back(vokt::PinEvent(9, S::kUseDefault, i % 4 < 2 ? &kTrue : &kFalse, 1));
            events.push_back(vokt::StreamEvent(20, S::kDefault, i % 5 < 2));
            events.push_back(vokt::PinEvent(33, S::kChoice, &kChoices[size_t(i) % kChoices.size()], 4));
            patterns.push_back(std::move(events));
        }
        EXPECT_EQ(countAllocations(host, patterns), 0);
    }
}

}  // namespace
