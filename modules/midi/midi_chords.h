// SemMidiChords ("VokMidiChords"): every note of the chosen channel becomes a chord built on it,
// with an optional extra note above the chord; its note-off releases the chord. Output notes are
// counted per note number, so chords that share notes never cut each other off. Changing the
// channel, chord type or extra note, or disabling, first releases every sounding chord with the
// setting that played it. Everything else passes unchanged. A key is its channel and note: a
// note held on several channels sounds one chord, from its first key's note-on to its last key's
// note-off. A note-off ends everything its key started since its last note-off: its share of the
// chord, and the note-ons that passed unchanged (disabled, another channel), whose note-off then
// passes unchanged too, whatever changed meanwhile. Where a chord note and a note that passed
// meet on the output channel, the note sounds until both have ended, and only the last note-off
// leaves.
#pragma once

#include <array>
#include <cstdint>

#include "modules/midi/midi_notes.h"
#include "platform/gmpi/mp_base.h"

namespace vok::midi {

// Semitones above the played note of chord types 0 .. 13 (major, minor, diminished, augmented,
// major sixth, minor sixth, major seventh, minor-major seventh, dominant seventh, diminished
// seventh, augmented seventh, major ninth, minor ninth, dominant ninth); size 0 past the end.
struct ChordShape {
    std::array<int8_t, 5> steps;
    int32_t size;
};
ChordShape ChordOf(int32_t type);
// Semitones of the extra note above the chord's top note for modes 1 .. 3; 0 for none.
int32_t ExtraStep(int32_t mode);

}  // namespace vok::midi

class SemMidiChords : public MpBase {
public:
    enum Pin : int32_t { kMidiIn, kEnable, kChannel, kChordType, kExtraNote, kMidiOut, kPinCount };

    explicit SemMidiChords(gmpi::IMpUnknown* host);

    void onSetPins() override;
    void onMidiMessage(int32_t pin, unsigned char const* bytes, int32_t size) override;

    int32_t referenceCount(int32_t note) const { return refs_[size_t(note)]; }

private:
    void allNotesOff();
    void onNote(bool on, int32_t note, int32_t velocity);
    void sendNote(bool on, int32_t note, int32_t velocity);
    bool chordSounds(int32_t channel, int32_t note) const;

    MidiInPin MidiIn;
    BoolInPin Enable;
    ListInPin Channel;
    ListInPin ChordType;
    ListInPin ExtraNote;
    MidiOutPin MidiOut;

    int32_t channel_ = 0;  // 0 all, 1 .. 16
    int32_t chordType_ = 0;
    int32_t extraMode_ = 0;
    // The held keys: a note's chord sounds while any of them holds it.
    vok::midi::NoteKeys keys_;
    std::array<int32_t, vok::midi::kNotes> refs_{};
    vok::midi::PassedNotes passed_;
};
