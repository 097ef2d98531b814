// The key-state blob and SemMidiKeyboardXP, the DSP part of "VokMidiKeyboard" and
// "VokMidiKeyController".
//
// Key-state blob: exactly 128 bytes, byte n the state of MIDI note n (0 up, anything else down),
// no header; every writer here writes 0 and 1 only, and a blob of any other length is ignored
// whole. The keyboard display (modules/graphics/midi_keyboard_display.h), the key controller and
// the key links speak it.
//
// SemMidiKeyboardXP turns a key state chosen on screen into notes and MIDI notes into the key
// state it sends back. Screen notes play on pin 3's channel (-1 or below: channel 1) with pin 4's
// velocity (10 V full); MIDI notes pass on unchanged and are mirrored into the key state when they
// are on the keyboard's channel (all channels for -1). A key is its channel and note: a screen
// key sounds on the channel pin 3 gave when it went down, a MIDI key on its own. A note shows
// down while any of its keys holds it, so the same note may be held on several channels: a
// note-on of another channel's key passes as a new key does, and each key's note-off ends its own
// note (a MIDI key's whatever pin 3 says by then). A screen release ends every key of its note,
// each on its channel. A repeated note-on of a held key and a note-off of a key not held are
// swallowed, unless that note-off ends a note-on that passed (from another channel, or before pin
// 3 changed): such a note-off passes, but where a note that passed and a screen key share a
// channel and note, the note sounds until both have ended and only the last note-off leaves.
// The key state goes out whenever MIDI makes it differ from what the screen shows: the part's
// last blob, or the screen's own last blob, which is not sent back.
#pragma once

#include <array>
#include <cstdint>

#include "modules/midi/midi_notes.h"
#include "platform/gmpi/blob.h"
#include "platform/gmpi/mp_base.h"

namespace vok::midi {

inline constexpr int32_t kKeyStateBytes = 128;

using KeyState = std::array<uint8_t, kKeyStateBytes>;

// Whether a blob is a key state (exactly 128 bytes).
inline bool IsKeyState(MpBlob const& blob) { return blob.getSize() == kKeyStateBytes; }
// The blob of a key state: 0 and 1 only.
MpBlob KeyStateBlob(KeyState const& keys);

// Whether a note message of this channel (1 .. 16) is the keyboard's for channel pin value pin
// (-1 all; compared as channel - 1 so that no pin value overflows).
inline bool KeyboardChannelMatches(int32_t pin, int32_t channel) { return pin == -1 || channel - 1 == pin; }
// The channel screen notes play on: pin + 1, within 1 .. 16.
int32_t KeyboardChannel(int32_t pin);

}  // namespace vok::midi

class SemMidiKeyboardXP : public MpBase {
public:
    enum Pin : int32_t { kKeysOut, kKeysIn, kMidiIn, kChannel, kVelocity, kMidiOut, kPinCount };

    explicit SemMidiKeyboardXP(gmpi::IMpUnknown* host);

    void onGraphStart() override;
    void onSetPins() override;
    void onMidiMessage(int32_t pin, unsigned char const* bytes, int32_t size) override;

    vok::midi::KeyState const& keys() const { return keys_; }

private:
    // Sends the key state on KeysOut when it differs from what the screen shows (sent_). The bytes
    // go from the module's own array, so a note that changes a key allocates nothing.
    void sendDataOut();
    void pressKey(int32_t note);
    void releaseKey(int32_t note);

    BlobOutPin KeysOut;
    BlobInPin KeysIn;
    MidiInPin MidiIn;
    IntInPin Channel;
    FloatInPin Velocity;
    MidiOutPin MidiOut;

    vok::midi::KeyState keys_{};
    vok::midi::KeyState sent_{};  // what the screen shows: the last blob either way
    // The keys that hold each note: the MIDI keys, and per note the channel of the screen's key
    // (0: none; never a channel a MIDI key holds the note on). keys_ is down while either holds
    // it. A MIDI key's note-on is counted among the passed notes.
    vok::midi::NoteKeys midiKeys_;
    std::array<uint8_t, vok::midi::kNotes> screenChannel_{};
    vok::midi::PassedNotes passed_;
};
