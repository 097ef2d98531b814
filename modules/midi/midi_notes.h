// What the MIDI modules share about the notes that pass through them.
//
//   vok::midi::ReadNote      a note-on or note-off read in place, or nothing for every other message
//   vok::midi::Wrap          at most three received bytes as a vok::MidiMessage (no heap copy)
//   vok::midi::Send          a built message through a MIDI output at the current event time
//   vok::midi::PassedNotes   how many note-ons of each (channel, note) left unchanged and are
//                            still to be ended, so that their note-offs leave unchanged too
//   vok::midi::HeldNoteList  the held note-ons of a transposing module, in received order
//
// A message is a note only when its status is 0x8n or 0x9n, it has three bytes or more and its
// note and velocity bytes are below 0x80; a 0x9n with velocity 0 is a note-off. A module treats
// anything else as "every other message", so no malformed byte ever indexes a per-note table.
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

struct Note {
    bool isNote = false;   // false: every other message (the fields below are 0)
    bool on = false;       // note-on with a velocity above 0
    int32_t channel = 0;   // 1 .. 16
    int32_t note = 0;      // 0 .. 127
    int32_t velocity = 0;  // 0 .. 127
};

Note ReadNote(unsigned char const* bytes, int32_t size);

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
    // A note-on that left unchanged.
    void passOn(int32_t channel, int32_t note);
    // A note-off of the pair: true, and one count fewer, when a passed note-on is waiting for it.
    bool takeOff(int32_t channel, int32_t note);
    int32_t count(int32_t channel, int32_t note) const;

private:
    static size_t index(int32_t channel, int32_t note) { return size_t((channel - 1) * kNotes + note); }
    std::array<uint32_t, kPairs> counts_{};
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
// clamp(note + shift); a repeated note-on leaves unchanged; a note-off ends the pair's entry and
// leaves at clamp(note + shift) with its own status and velocity, or unchanged when the pair is
// not held; every other message leaves unchanged.
void Transpose(HeldNoteList& held, int32_t shift, unsigned char const* bytes, int32_t size, MidiOutPin& out);
// After a shift change: every held note ends at its old pitch and starts at the new one.
void Retune(HeldNoteList const& held, int32_t oldShift, int32_t newShift, MidiOutPin& out);

}  // namespace vok::midi
