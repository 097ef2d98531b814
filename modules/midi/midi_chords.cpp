#include "modules/midi/midi_chords.h"

namespace vok::midi {

ChordShape ChordOf(int32_t type) {
    static constexpr ChordShape kChords[] = {
        {{0, 4, 7}, 3},         {{0, 3, 7}, 3},         {{0, 3, 6}, 3},         {{0, 4, 8}, 3},
        {{0, 4, 7, 9}, 4},      {{0, 3, 7, 9}, 4},      {{0, 4, 7, 11}, 4},     {{0, 3, 7, 11}, 4},
        {{0, 4, 7, 10}, 4},     {{0, 3, 6, 9}, 4},      {{0, 4, 8, 10}, 4},     {{0, 4, 7, 11, 14}, 5},
        {{0, 3, 7, 10, 14}, 5}, {{0, 4, 7, 10, 14}, 5},
    };
    if (type < 0 || type >= int32_t(std::size(kChords))) return {{}, 0};
    return kChords[type];
}

int32_t ExtraStep(int32_t mode) {
    switch (mode) {
        case 1: return 4;
        case 2: return 7;
        case 3: return 12;
        default: return 0;
    }
}

}  // namespace vok::midi

using namespace vok::midi;
using vok::MidiMessage;

SemMidiChords::SemMidiChords(gmpi::IMpUnknown* host) : MpBase(host) {
    initializePin(kMidiIn, MidiIn);
    initializePin(kEnable, Enable);
    initializePin(kChannel, Channel);
    initializePin(kChordType, ChordType);
    initializePin(kExtraNote, ExtraNote);
    initializePin(kMidiOut, MidiOut);
}

// Every release comes before the setting changes, so each note-off uses the setting that played
// its note.
void SemMidiChords::onSetPins() {
    if (Channel.isUpdated()) {
        allNotesOff();
        channel_ = ChannelSetting(Channel);
    }
    if (ChordType.isUpdated()) {
        allNotesOff();
        chordType_ = ChordType;
    }
    if (ExtraNote.isUpdated()) {
        allNotesOff();
        extraMode_ = ExtraNote;
    }
    if (Enable.isUpdated() && !Enable) allNotesOff();
}

void SemMidiChords::onMidiMessage(int32_t, unsigned char const* bytes, int32_t size) {
    vok::MidiNote const n = vok::ReadMidiNote(bytes, size);
    MidiMessage const m = Wrap(bytes, size);
    bool const ours = Enable && (channel_ == 0 || m.IsForChannel(channel_));
    if (!n.isNote) {
        if (ours && m.IsAllNotesOff()) allNotesOff();
        MidiOut.send(bytes, size, -1);
        return;
    }
    // The chord of a note sounds from its first key's note-on to its last key's note-off; a
    // repeated note-on of a held key, and a note-off of a key not held, are swallowed.
    if (n.on) {
        if (!ours) {
            passed_.passOn(n.channel, n.note);
            MidiOut.send(bytes, size, -1);
        } else if (!keys_.holds(n.channel, n.note)) {
            bool const first = !keys_.down(n.note);
            keys_.press(n.channel, n.note);
            if (first) onNote(true, n.note, n.velocity);
        }
        return;
    }
    // A note-off ends all its key started, whatever changed meanwhile: its share of the chord
    // (a key is held only while the setting that played it lasts, though the enable pin may have
    // gone off in this very batch), and the note-ons that passed unchanged (disabled, another
    // channel).
    bool const own = keys_.release(n.channel, n.note);
    if (own && !keys_.down(n.note)) onNote(false, n.note, 0);
    bool const passes = passed_.takeOff(n.channel, n.note) || !(ours || own);
    if (passes && !chordSounds(n.channel, n.note)) MidiOut.send(bytes, size, -1);
}

// A chord note and a note that passed unchanged may meet on the output channel: the note sounds
// while either holds it, and the last of them to end sends its note-off.
bool SemMidiChords::chordSounds(int32_t channel, int32_t note) const {
    return channel == OutputChannel(channel_) && refs_[size_t(note)] > 0;
}

void SemMidiChords::allNotesOff() {
    for (int32_t n = 0; n < kNotes; ++n) {
        if (!keys_.down(n)) continue;
        keys_.releaseAll(n);
        onNote(false, n, 0);
    }
}

void SemMidiChords::onNote(bool on, int32_t note, int32_t velocity) {
    ChordShape const chord = ChordOf(chordType_);
    if (chord.size == 0) return;
    int32_t top = note;
    for (int32_t i = 0; i < chord.size; ++i) {
        top = note + chord.steps[size_t(i)];
        if (top <= 127) sendNote(on, top, velocity);
    }
    int32_t const extra = ExtraStep(extraMode_);
    if (extra > 0 && top + extra <= 127) sendNote(on, top + extra, velocity);
}

void SemMidiChords::sendNote(bool on, int32_t note, int32_t velocity) {
    int32_t& refs = refs_[size_t(note)];
    int32_t const channel = OutputChannel(channel_);
    if (on) {
        if (refs == 0) Send(MidiOut, MidiMessage::CreateNoteOn(channel, note, velocity));
        ++refs;
    } else if (refs > 0) {
        if (--refs == 0 && !passed_.holds(channel, note)) Send(MidiOut, MidiMessage::CreateNoteOff(channel, note));
    }
}
