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
    keyChannel_[size_t(note)] = uint8_t(channel);
    fromScreen_[size_t(note)] = true;
    Send(MidiOut, MidiMessage::CreateNoteOn(channel, note, Velocity.getValue() * 0.1f));
}

void SemMidiKeyboardXP::releaseKey(int32_t note) {
    int32_t const channel = keyChannel_[size_t(note)];
    keys_[size_t(note)] = 0;
    if (!fromScreen_[size_t(note)]) passed_.takeOff(channel, note);
    Send(MidiOut, MidiMessage::CreateNoteOff(channel, note));
}

void SemMidiKeyboardXP::onMidiMessage(int32_t, unsigned char const* bytes, int32_t size) {
    vok::MidiNote const n = vok::ReadMidiNote(bytes, size);
    if (!n.isNote) {
        MidiOut.send(bytes, size, -1);
        return;
    }
    uint8_t& key = keys_[size_t(n.note)];
    // A MIDI key's own note-off is the keyboard's whatever pin 3 says by then.
    bool const ownNoteOff =
        !n.on && key != 0 && !fromScreen_[size_t(n.note)] && keyChannel_[size_t(n.note)] == n.channel;
    bool const ours = ownNoteOff || KeyboardChannelMatches(Channel, n.channel);
    if (n.on) {
        if (ours) {
            if (key != 0) return;  // a repeat of a held key
            key = 1;
            keyChannel_[size_t(n.note)] = uint8_t(n.channel);
            fromScreen_[size_t(n.note)] = false;
            sendDataOut();
        }
        passed_.passOn(n.channel, n.note);
        MidiOut.send(bytes, size, -1);
        return;
    }
    bool const matched = passed_.takeOff(n.channel, n.note);
    bool forward = matched || !ours;
    int32_t alsoEnd = 0;  // the key's own channel, when this note-off does not end its note
    if (ours && key != 0) {
        forward = true;
        key = 0;
        int32_t const k = keyChannel_[size_t(n.note)];
        if (fromScreen_[size_t(n.note)]) {
            if (k != n.channel || matched) alsoEnd = k;
        } else if (k != n.channel) {
            passed_.takeOff(k, n.note);
            alsoEnd = k;
        }
        sendDataOut();
    }
    if (forward) MidiOut.send(bytes, size, -1);
    if (alsoEnd != 0) Send(MidiOut, MidiMessage::CreateNoteOff(alsoEnd, n.note));
}

void SemMidiKeyboardXP::sendDataOut() {
    if (sent_ == keys_) return;
    sent_ = keys_;
    setPin(-1, kKeysOut, kKeyStateBytes, sent_.data());
}
