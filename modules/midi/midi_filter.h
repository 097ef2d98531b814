// Two small MIDI processors:
// - SemMidiFilter ("VokMidiFilter") passes or drops messages by channel range and, for note-ons
//   (0x9n, velocity 0 included), by note range; system messages always pass. A note-off whose
//   note-on passed leaves whatever the limits became meanwhile, so no passed note hangs.
// - SemMidiTransposer ("VokMidiTransposer") shifts notes by -127 .. 127 semitones, clamped into
//   0 .. 127, and keeps the held notes so that every note-off leaves at the pitch its note-on left
//   with; a change (also to the same value) ends every held note, then starts every one at the new
//   pitch, so no held note's note-off ends another's new note.
//   A repeated note-on of a held note leaves at that note's pitch (it retriggers it), so the
//   key's one note-off ends it.
#pragma once

#include <cstdint>

#include "modules/midi/midi_notes.h"
#include "platform/gmpi/mp_base.h"

namespace vok::midi {

// The filter's limits, each a clamped copy of its pin.
struct FilterLimits {
    int32_t channelLow = 0;
    int32_t channelHigh = 0;
    int32_t noteLow = 0;
    int32_t noteHigh = 0;
};

// Whether a message passes the filter: system messages always; a channel message (first byte
// 0x80 .. 0xEF) within the channel limits when the channel filter is on; a note-on (a note message
// of status 0x9n, velocity 0 included) within the note limits when the note filter is on.
bool FilterPasses(FilterLimits const& limits, bool channelFilter, bool noteFilter, unsigned char const* bytes,
                  int32_t size);

}  // namespace vok::midi

class SemMidiFilter : public MpBase {
public:
    enum Pin : int32_t {
        kMidiOut,
        kMidiIn,
        kChannelFilter,
        kChannelLow,
        kChannelHigh,
        kNoteFilter,
        kNoteLow,
        kNoteHigh,
        kPinCount
    };

    explicit SemMidiFilter(gmpi::IMpUnknown* host);

    void onSetPins() override;
    void onMidiMessage(int32_t pin, unsigned char const* bytes, int32_t size) override;

private:
    MidiOutPin MidiOut;
    MidiInPin MidiIn;
    BoolInPin ChannelFilter;
    IntInPin ChannelLow;
    IntInPin ChannelHigh;
    BoolInPin NoteFilter;
    IntInPin NoteLow;
    IntInPin NoteHigh;

    vok::midi::FilterLimits limits_;
    vok::midi::PassedNotes passed_;
};

class SemMidiTransposer : public MpBase {
public:
    enum Pin : int32_t { kMidiIn, kTranspose, kMidiOut, kPinCount };

    explicit SemMidiTransposer(gmpi::IMpUnknown* host);

    void onSetPins() override;
    void onMidiMessage(int32_t pin, unsigned char const* bytes, int32_t size) override;

    vok::midi::HeldNoteList const& heldNotes() const { return held_; }

private:
    MidiInPin MidiIn;
    IntInPin Transpose;
    MidiOutPin MidiOut;

    int32_t shift_ = 0;
    vok::midi::HeldNoteList held_;
};
