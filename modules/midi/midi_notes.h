// What the MIDI modules share about the notes that pass through them.
//
//   vok::midi::Wrap          at most three received bytes as a vok::MidiMessage (no heap copy)
//   vok::midi::Send          a built message through a MIDI output at the current event time
//   vok::midi::PassedNotes   which (channel, note) keys had a note-on leave unchanged since their
//                            last note-off, so that that note-off leaves unchanged too
//   vok::midi::NoteKeys      which keys (one per channel) hold each note down
//   vok::midi::HeldNoteList  the held note-ons of a transposing module, in received order
//
// What a note is comes from vok::ReadMidiNote (foundation/midimessage.h): three bytes or more,
// data bytes below 0x80, a 0x9n with velocity 0 a note-off. A module treats anything else as
// "every other message", so no malformed byte ever indexes a per-note table or counts as the
// start or end of a note.
// The rule every module keeps: a key's note-off (channel and note at the input) ends every note
// that the key's note-ons since its last note-off started at the outputs, whatever settings
// changed in between. A receiver that a repeated note-on retriggers needs one note-off per key.
// Nothing here allocates: the tables hold every (channel, note) pair there is from construction.
// Threading: plain values, used on the owning module's audio thread.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "foundation/midimessage.h"
#include "platform/gmpi/dsp_pins.h"

namespace vok::midi {

inline constexpr int32_t kNotes = 128;
inline constexpr int32_t kChannels = 16;
inline constexpr int32_t kPairs = kNotes * kChannels;
// The place of a key (channel 1 .. 16, note 0 .. 127) in a table of kPairs entries.
inline size_t PairIndex(int32_t channel, int32_t note) { return size_t((channel - 1) * kNotes + note); }

// The first (at most) three bytes, time 0: enough for every query the modules ask, and never a
// heap block, however long a system-exclusive message is.
MidiMessage Wrap(unsigned char const* bytes, int32_t size);

inline void Send(MidiOutPin& out, MidiMessage const& message, int32_t blockPosition = -1) {
    out.send(message.data, message.size, blockPosition);
}

// The channel settings of the MIDI modules: pin value -1 (all) or 0 .. 15 becomes 0 (all) or
// 1 .. 16; anything else is clamped into that range first.
int32_t ChannelSetting(int32_t pinValue);
// The channel notes are built on: the setting, or 1 for all channels.
inline int32_t OutputChannel(int32_t setting) { return setting < 1 ? 1 : setting; }

class PassedNotes {
public:
    // A note-on of the key left unchanged.
    void passOn(int32_t channel, int32_t note) { passed_[PairIndex(channel, note)] = true; }
    // Whether a note-on of the key left unchanged since its last note-off (its note sounds).
    bool holds(int32_t channel, int32_t note) const { return passed_[PairIndex(channel, note)]; }
    // The key's note-off: true when a note-on of it left unchanged since its last note-off (all
    // such note-ons end with this one note-off); the key is then clear.
    bool takeOff(int32_t channel, int32_t note) {
        bool const was = passed_[PairIndex(channel, note)];
        passed_[PairIndex(channel, note)] = false;
        return was;
    }

private:
    std::array<bool, kPairs> passed_{};
};

// The keys that hold each note down, one per channel: a note is down while any of its keys is, so
// the same note may be held on several channels and leaves with its last key.
class NoteKeys {
public:
    bool holds(int32_t channel, int32_t note) const { return (channels_[size_t(note)] & Bit(channel)) != 0; }
    bool down(int32_t note) const { return channels_[size_t(note)] != 0; }
    bool anyDown() const {
        for (uint16_t c : channels_)
            if (c != 0) return true;
        return false;
    }
    void press(int32_t channel, int32_t note) { channels_[size_t(note)] |= Bit(channel); }
    // The key's note-off: true when it was held; it is then up.
    bool release(int32_t channel, int32_t note) {
        bool const was = holds(channel, note);
        channels_[size_t(note)] &= uint16_t(~Bit(channel));
        return was;
    }
    // Every key of the note up.
    void releaseAll(int32_t note) { channels_[size_t(note)] = 0; }

private:
    static uint16_t Bit(int32_t channel) { return uint16_t(1u << (channel - 1)); }

    std::array<uint16_t, kNotes> channels_{};  // per note, bit c - 1 for channel c
};

struct HeldNote {
    uint8_t channel;   // 1 .. 16
    uint8_t note;      // 0 .. 127, as received
    uint8_t velocity;  // 1 .. 127
};

class HeldNoteList {
public:
    static constexpr int32_t kCapacity = kPairs;  // one entry per (channel, note) pair at most

    bool holds(int32_t channel, int32_t note) const { return find(channel, note) >= 0; }
    // Appends a pair not yet held (a held pair, or a full list, changes nothing).
    void add(int32_t channel, int32_t note, int32_t velocity);
    // Removes the pair's entry; false when it is not held.
    bool remove(int32_t channel, int32_t note);

    int32_t count() const { return count_; }
    HeldNote const& operator[](int32_t i) const { return notes_[size_t(i)]; }

private:
    int32_t find(int32_t channel, int32_t note) const;

    std::array<HeldNote, kCapacity> notes_{};
    int32_t count_ = 0;
};

// A transposing module's rule: a note-on of a pair not yet held is recorded and leaves at
// clamp(note + shift); a repeated note-on of a held pair leaves at the pitch the held note
// sounds at (it retriggers that note) and is not recorded again; a note-off ends the pair's
// entry and leaves at clamp(note + shift) with its own status and velocity, or unchanged when the
// pair is not held; every other message leaves unchanged. The shift is the module's current one:
// every change moves the held notes to it (Retune).
void Transpose(HeldNoteList& held, int32_t shift, unsigned char const* bytes, int32_t size, MidiOutPin& out);
// After a shift change: every held note ends at its old pitch, then every held note starts at its
// new one, in list order; held notes that the clamp puts on one (channel, pitch) start it once,
// with the velocity of the first of them.
void Retune(HeldNoteList const& held, int32_t oldShift, int32_t newShift, MidiOutPin& out);

}  // namespace vok::midi
