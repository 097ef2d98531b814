#include "modules/midi/midi_keyboard.h"

#include <algorithm>

namespace vok::midi {

MpBlob KeyStateBlob(KeyState const& keys) {
    KeyState bytes{};
    for (size_t n = 0; n < bytes.size(); ++n) bytes[n] = keys[n] != 0 ? 1 : 0;
    return MpBlob(kKeyStateBytes, bytes.data());
}

int32_t KeyboardChannel(int32_t pin) { return int32_t(std::clamp<int64_t>(int64_t(pin) + 1, 1, 16)); }

}  // namespace vok::midi

using namespace vok::midi;
using vok::MidiMessage;

SemMidiKeyboardXP::SemMidiKeyboardXP(gmpi::IMpUnknown* host) : MpBase(host) {
    initializePin(kKeysOut, KeysOut);
    initializePin(kKeysIn, KeysIn);
    initializePin(kMidiIn, MidiIn);
    initializePin(kChannel, Channel);
    initializePin(kVelocity, Velocity);
    initializePin(kMidiOut, MidiOut);
    // Processing starts by telling the screen that every key is up.
    KeysOut = KeyStateBlob(keys_);
}

// The pin sends the all-up state it was made with; a restart after keys went down follows it
// with the keys as they are.
void SemMidiKeyboardXP::onGraphStart() {
    MpBase::onGraphStart();
    sent_ = {};
    sendDataOut();
}

// The screen's key state: each key that differs plays or ends its note, in ascending order. The
// key state is not sent back, as the screen already shows what it sent; but it counts as sent, so
// that the next change from MIDI is measured against what the screen shows.
void SemMidiKeyboardXP::onSetPins() {
    if (!KeysIn.isUpdated() || !IsKeyState(KeysIn)) return;
    unsigned char const* incoming = KeysIn.getValue().getData();
    for (int32_t n = 0; n < kNotes; ++n) {
        bool const down = incoming[n] != 0;
        if (down == (keys_[size_t(n)] != 0)) continue;
        if (down) {
            pressKey(n);
        } else {
            releaseKey(n);
        }
    }
    sent_ = keys_;
}

void SemMidiKeyboardXP::pressKey(int32_t note) {
    int32_t const channel = KeyboardChannel(Channel);
    keys_[size_t(note)] = 1;
    screenChannel_[size_t(note)] = uint8_t(channel);
    Send(MidiOut, MidiMessage::CreateNoteOn(channel, note, Velocity.getValue() * 0.1f));
}

// The screen lets the key go: every note it holds ends, the screen's own and those of the MIDI
// keys, one note-off per channel in ascending order. The MIDI keys' own note-offs later find
// nothing held. A note that passed on the screen's channel (pin 3 named another channel when it
// went down) sounds on until its own note-off.
void SemMidiKeyboardXP::releaseKey(int32_t note) {
    keys_[size_t(note)] = 0;
    int32_t const screen = screenChannel_[size_t(note)];
    screenChannel_[size_t(note)] = 0;
    for (int32_t channel = 1; channel <= kChannels; ++channel) {
        if (midiKeys_.release(channel, note)) {
            passed_.takeOff(channel, note);
        } else if (channel != screen || passed_.holds(channel, note)) {
            continue;
        }
        Send(MidiOut, MidiMessage::CreateNoteOff(channel, note));
    }
}

void SemMidiKeyboardXP::onMidiMessage(int32_t, unsigned char const* bytes, int32_t size) {
    vok::MidiNote const n = vok::ReadMidiNote(bytes, size);
    if (!n.isNote) {
        MidiOut.send(bytes, size, -1);
        return;
    }
    size_t const note = size_t(n.note);
    bool const midiHeld = midiKeys_.holds(n.channel, n.note);
    bool const screenHeld = screenChannel_[note] == n.channel;
    bool const onChannel = KeyboardChannelMatches(Channel, n.channel);
    if (n.on) {
        if (onChannel) {
            if (midiHeld || screenHeld) return;  // a repeat of a held key
            midiKeys_.press(n.channel, n.note);
            keys_[note] = 1;
            sendDataOut();
        }
        passed_.passOn(n.channel, n.note);
        MidiOut.send(bytes, size, -1);
        return;
    }
    // A MIDI key's own note-off is the keyboard's whatever pin 3 says by then.
    bool const ours = midiHeld || onChannel;
    bool const matched = passed_.takeOff(n.channel, n.note);
    bool forward = matched || !ours;
    bool alsoEnd = false;  // the screen's note, when a note-on that passed shares its key
    if (midiHeld) {
        midiKeys_.release(n.channel, n.note);
        forward = true;
    } else if (ours && screenHeld) {
        screenChannel_[note] = 0;
        alsoEnd = matched;
        forward = true;
    }
    if (keys_[note] != 0 && !midiKeys_.down(n.note) && screenChannel_[note] == 0) {
        keys_[note] = 0;
        sendDataOut();
    }
    // A note-off that passes on the channel of a screen key that stays down would end the
    // screen's note too: the screen's release ends them both.
    if (screenChannel_[note] == n.channel) forward = false;
    if (forward) MidiOut.send(bytes, size, -1);
    if (alsoEnd) Send(MidiOut, MidiMessage::CreateNoteOff(n.channel, n.note));
}

void SemMidiKeyboardXP::sendDataOut() {
    if (sent_ == keys_) return;
    sent_ = keys_;
    setPin(-1, kKeysOut, kKeyStateBytes, sent_.data());
}
