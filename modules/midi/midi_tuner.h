// Two MIDI processors:
// - SemMidiTuner ("VokMidiTuner") shifts notes by whole octaves (-4 .. +4) plus semitones
//   (-12 .. +12), keeping the held notes exactly as the transposer does.
// - SemMidiKeySplitter ("VokMidiKeySplitter") sends each note to one of the outputs the host
//   gives it, one output per key from the start note on, and drops everything else. While a
//   (channel, note) is down its repeated note-ons and its one note-off go where its first note-on
//   went, so a start change never strands a note.
#pragma once

#include <array>
#include <cstdint>

#include "modules/midi/midi_notes.h"
#include "platform/gmpi/mp_base.h"

namespace vok::midi {

// The tuner's shift in semitones: clamp(octave, 0, 8) x 12 - 48 + clamp(semitone, 0, 24) - 12.
int32_t TunerShift(int32_t octavePin, int32_t semitonePin);

// The splitter's output offset (0 for the first output) for note n with start s and k outputs,
// or -1 when the note lies outside s .. s + k - 1 or there are no outputs: min(n - s, 127 - k),
// never below 0.
int32_t SplitterOffset(int32_t note, int32_t start, int32_t outputs);

}  // namespace vok::midi

class SemMidiTuner : public MpBase {
public:
    // No pin 3.
    enum Pin : int32_t { kMidiIn, kOctave, kSemitone, kMidiOut = 4, kPinCount };

    explicit SemMidiTuner(gmpi::IMpUnknown* host);

    void onSetPins() override;
    void onMidiMessage(int32_t pin, unsigned char const* bytes, int32_t size) override;

private:
    MidiInPin MidiIn;
    IntInPin Octave;
    IntInPin Semitone;
    MidiOutPin MidiOut;

    int32_t shift_ = 0;
    vok::midi::HeldNoteList held_;
};

class SemMidiKeySplitter : public MpBase {
public:
    // Output k (a MIDI pin without an object, sent by index) follows as pin kFirstOutput + k.
    enum Pin : int32_t { kMidiIn, kStartNote, kPinCount };
    static constexpr int32_t kFirstOutput = kPinCount;

    explicit SemMidiKeySplitter(gmpi::IMpUnknown* host);

    int32_t open() override;
    void onMidiMessage(int32_t pin, unsigned char const* bytes, int32_t size) override;

    int32_t outputCount() const { return outputs_; }

private:
    MidiInPin MidiIn;
    IntInPin StartNote;

    int32_t outputs_ = 0;
    // Per (channel, note): whether it is down, and the output offset its first note-on took.
    std::array<int32_t, vok::midi::kPairs> route_{};
    std::array<bool, vok::midi::kPairs> down_{};
};
