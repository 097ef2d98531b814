// SemMidiArpeggiator ("VokMidiArpeggiator"): plays the notes held on its MIDI input one at a
// time from an audio clock: a rising edge (the clock goes above 0.3) starts the next note of the
// pattern, the falling edge ends it. Modes: 0 up, 1 down, 2 up-down, 3 down-up, 4 random; the
// pattern repeats over R + 1 octaves (R below 0 counts as 0), notes above 127 folded into
// 116 .. 127. Hold (a pin, or controller 64) keeps released notes in the pattern until it is
// switched off. Notes, note-offs and controller 64 of the chosen channel are consumed while the
// arpeggiator is on; a note-off or a controller-64 release whose note-on or press passed
// unchanged (off, another channel) passes unchanged too, whatever changed meanwhile. A key is its
// channel and note: the note-off of a key the tables recorded counts even when the channel pin
// has moved off the key's channel since, and so does the release of the pedal whose press began
// the hold. A note held on several channels is down until the last of its keys is up; only then
// does a note-off take it out of the pattern.
#pragma once

#include <array>
#include <cstdint>

#include "modules/midi/midi_notes.h"
#include "platform/gmpi/mp_base.h"

namespace vok::midi {

// The pattern and where the arpeggiator stands in it; Step computes one rising edge.
struct Arpeggio {
    std::array<uint8_t, kNotes> pattern{};  // 1 while the note belongs to the pattern
    int32_t position = 0;                   // the pattern note played last
    int64_t octave = 0;                     // octave counter, 0 .. R (may lie above R after R is lowered)
    bool direction = false;                 // up-down: true rising; down-up: true falling

    // The next pattern note above (below) x, counted modulo 128, or x when there is none.
    int32_t up(int32_t x) const;
    int32_t down(int32_t x) const;
    // Position and counter of a new pattern: 127 and R in modes 1 and 3, else 0 and 0.
    void restart(int32_t mode, int64_t range);
    // One rising edge: the note to play (0 .. 127), or -1 when the pattern is empty (after which
    // it restarts). randomSteps (1 .. 8) is used by mode 4 only.
    int32_t step(int32_t mode, int64_t range, int32_t randomSteps);
};

// R as the arithmetic uses it: at least 0.
inline int64_t OctaveRange(int32_t pin) { return pin < 0 ? 0 : int64_t(pin); }

}  // namespace vok::midi

class SemMidiArpeggiator : public MpBase {
public:
    enum Pin : int32_t { kMidiIn, kOn, kChannel, kMode, kOctaves, kHold, kClock, kMidiOut, kPinCount };
    static constexpr float kClockThreshold = 0.3f;  // high strictly above
    static constexpr float kVelocity = 0.8f;

    explicit SemMidiArpeggiator(gmpi::IMpUnknown* host);

    void onSetPins() override;
    void onMidiMessage(int32_t pin, unsigned char const* bytes, int32_t size) override;
    void subProcess(int32_t bufferOffset, int32_t sampleFrames);

    int32_t playingNote() const { return playing_; }
    vok::midi::Arpeggio const& arpeggio() const { return arp_; }

private:
    void nextStep(int32_t position);
    void stopPlayingNote();
    void releaseHeld();
    int32_t outputChannel() const { return vok::midi::OutputChannel(channel_); }

    MidiInPin MidiIn;
    BoolInPin On;
    ListInPin Channel;
    ListInPin Mode;
    ListInPin Octaves;
    BoolInPin Hold;
    AudioInPin Clock;
    MidiOutPin MidiOut;

    int32_t channel_ = 1;  // 0 all, 1 .. 16
    int32_t playing_ = -1;
    bool clockHigh_ = false;
    bool hold_ = false;
    vok::midi::Arpeggio arp_;
    // The recorded keys: a key whose note-on went into the tables and whose note-off has not come.
    vok::midi::NoteKeys keys_;
    // The channel of the pedal press that began the hold (0: none, or the pin's hold).
    int32_t holdPedal_ = 0;
    vok::midi::PassedNotes passed_;
    std::array<bool, vok::midi::kChannels> sustainPassed_{};
};
