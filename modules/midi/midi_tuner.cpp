/*
 * Computes the tuner's shift and the splitter's output offset, and handles both modules' messages.
 * The tuner sends every message through Transpose at its current shift. When octave or semitone
 * changes, it moves the held notes with Retune before the new shift applies. The splitter routes
 * each (channel, note) key by remembering the output of its first note-on, so later messages of
 * that key follow it.
 */
#include "modules/midi/midi_tuner.h"

#include <algorithm>

#include "modules/common/switched_pins.h"

namespace vok::midi {

int32_t TunerShift(int32_t octavePin, int32_t semitonePin) {
    // Pin values 4 and 12 give 0; octave 5 with semitone 14 gives 60 - 48 + 2 = 14. The full range
    // is -60 .. +60.
    return std::clamp(octavePin, 0, 8) * 12 - 48 + std::clamp(semitonePin, 0, 24) - 12;
}

int32_t SplitterOffset(int32_t note, int32_t start, int32_t outputs) {
    int64_t const n = note, s = start, k = outputs;
    // Widened so that s + k cannot overflow. Example: start 60 with 4 outputs maps notes 60..63 to
    // 0..3, while note 64 and note 59 give -1.
    if (k < 1 || n < s || n >= s + k) return -1;
    return int32_t(std::max<int64_t>(0, std::min(n - s, 127 - k)));
}

}  // namespace vok::midi

using namespace vok::midi;

// --- SemMidiTuner --------------------------------------------------------------------------------

SemMidiTuner::SemMidiTuner(gmpi::IMpUnknown* host) : MpBase(host) {
    initializePin(kMidiIn, MidiIn);
    initializePin(kOctave, Octave);
    initializePin(kSemitone, Semitone);
    initializePin(kMidiOut, MidiOut);
}

void SemMidiTuner::onSetPins() {
    // Returns unless octave or semitone changed; the old shift is kept so that Retune can end the
    // held notes at their old pitches.
    if (!Octave.isUpdated() && !Semitone.isUpdated()) return;
    int32_t const old = shift_;
    shift_ = TunerShift(Octave, Semitone);
    Retune(held_, old, shift_, MidiOut);
}

void SemMidiTuner::onMidiMessage(int32_t, unsigned char const* bytes, int32_t size) {
    Transpose(held_, shift_, bytes, size, MidiOut);
}

// --- SemMidiKeySplitter --------------------------------------------------------------------------

SemMidiKeySplitter::SemMidiKeySplitter(gmpi::IMpUnknown* host) : MpBase(host) {
    initializePin(kMidiIn, MidiIn);
    initializePin(kStartNote, StartNote);
}

int32_t SemMidiKeySplitter::open() {
    MpBase::open();
    int32_t const pins = vok::HostPinCount(getHost());
    // The outputs are the host pins beyond the two fixed ones; 6 pins give 4 outputs.
    outputs_ = pins > kFirstOutput ? pins - kFirstOutput : 0;
    return gmpi::MP_OK;
}

void SemMidiKeySplitter::onMidiMessage(int32_t, unsigned char const* bytes, int32_t size) {
    vok::MidiNote const n = vok::ReadMidiNote(bytes, size);
    // Anything that is not a note is dropped, and so is every message when there are no outputs.
    if (!n.isNote || outputs_ < 1) return;
    size_t const pair = PairIndex(n.channel, n.note);
    int32_t offset = -1;
    // A held key follows its stored route whatever the start note is now; a note-off clears down_,
    // while a repeated note-on keeps it set.
    if (down_[pair]) {
        offset = route_[pair];
        down_[pair] = n.on;
    } else {
        // A key that is not down routes by the current start, so a note-off of such a key still
        // reaches the output its note falls on.
        offset = SplitterOffset(n.note, StartNote, outputs_);
        if (offset >= 0 && n.on) {
            route_[pair] = offset;
            down_[pair] = true;
        }
    }
    if (offset >= 0) setPin(-1, kFirstOutput + offset, size, bytes);
}
