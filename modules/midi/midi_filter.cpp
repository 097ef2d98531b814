/*
 * Decides which messages the filter lets through, and hands the transposer's messages and shift
 * changes, with its held-note list, to shared note helpers. The filter tests its pins only through
 * copies clamped in onSetPins, and records passed note-ons so that their note-offs skip the
 * limits.
 */
#include "modules/midi/midi_filter.h"

#include <algorithm>

namespace vok::midi {

bool FilterPasses(FilterLimits const& limits, bool channelFilter, bool noteFilter, unsigned char const* bytes,
                  int32_t size) {
    if (bytes == nullptr || size < 1) return false;
    int32_t const status = bytes[0];
    // System messages pass before any limit is read; a first byte below 0x80 also passes.
    if (status >= 0xF0) return true;
    if (channelFilter && status >= 0x80) {
        int32_t const channel = status & 0x0F;
        // Status 0x93 is channel 3, inside limits 2 .. 5.
        if (channel < limits.channelLow || channel > limits.channelHigh) return false;
    }
    // Only 0x9n is tested, so a note-off 0x8n is never dropped by note.
    if (noteFilter && (status & 0xF0) == 0x90) {
        vok::MidiNote const n = vok::ReadMidiNote(bytes, size);
        if (n.isNote && (n.note < limits.noteLow || n.note > limits.noteHigh)) return false;
    }
    return true;
}

}  // namespace vok::midi

using namespace vok::midi;

// --- SemMidiFilter -------------------------------------------------------------------------------

SemMidiFilter::SemMidiFilter(gmpi::IMpUnknown* host) : MpBase(host) {
    initializePin(kMidiOut, MidiOut);
    initializePin(kMidiIn, MidiIn);
    initializePin(kChannelFilter, ChannelFilter);
    initializePin(kChannelLow, ChannelLow);
    initializePin(kChannelHigh, ChannelHigh);
    initializePin(kNoteFilter, NoteFilter);
    initializePin(kNoteLow, NoteLow);
    initializePin(kNoteHigh, NoteHigh);
}

void SemMidiFilter::onSetPins() {
    // Each limit is clamped on its own, so a low above its high drops every message that filter
    // tests.
    if (ChannelLow.isUpdated()) limits_.channelLow = std::clamp(ChannelLow.getValue(), 0, 15);
    if (ChannelHigh.isUpdated()) limits_.channelHigh = std::clamp(ChannelHigh.getValue(), 0, 15);
    if (NoteLow.isUpdated()) limits_.noteLow = std::clamp(NoteLow.getValue(), 0, 127);
    if (NoteHigh.isUpdated()) limits_.noteHigh = std::clamp(NoteHigh.getValue(), 0, 127);
}

void SemMidiFilter::onMidiMessage(int32_t, unsigned char const* bytes, int32_t size) {
    vok::MidiNote const n = vok::ReadMidiNote(bytes, size);
    // The record is checked first, so a note-off whose note-on passed leaves without FilterPasses.
    bool const passes = (n.isNote && !n.on && passed_.takeOff(n.channel, n.note)) ||
                        FilterPasses(limits_, ChannelFilter, NoteFilter, bytes, size);
    if (!passes) return;
    if (n.isNote && n.on) passed_.passOn(n.channel, n.note);
    MidiOut.send(bytes, size, -1);
}

// --- SemMidiTransposer ---------------------------------------------------------------------------

SemMidiTransposer::SemMidiTransposer(gmpi::IMpUnknown* host) : MpBase(host) {
    initializePin(kMidiIn, MidiIn);
    initializePin(kTranspose, Transpose);
    initializePin(kMidiOut, MidiOut);
}

void SemMidiTransposer::onSetPins() {
    if (!Transpose.isUpdated()) return;
    int32_t const old = shift_;
    // The old shift goes to Retune with the new one, so held notes move from one pitch to the
    // other.
    shift_ = std::clamp(Transpose.getValue(), -127, 127);
    Retune(held_, old, shift_, MidiOut);
}

void SemMidiTransposer::onMidiMessage(int32_t, unsigned char const* bytes, int32_t size) {
    vok::midi::Transpose(held_, shift_, bytes, size, MidiOut);
}
