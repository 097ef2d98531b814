/*
 * Implements the shared note helpers: wrapping received bytes, clamping channel settings, the
 * held-note list of a transposing module, and the transpose and retune rules built on it.
 * Transpose records a pair on its note-on and drops it on its note-off, so the list always names
 * the notes sounding at the current shift. Retune, called after a shift change, needs that same
 * list together with the shift Transpose used until then.
 */
#include "modules/midi/midi_notes.h"

#include <algorithm>
#include <cstring>

namespace vok::midi {

MidiMessage Wrap(unsigned char const* bytes, int32_t size) {
    // The length is capped at three bytes, enough for status plus two data bytes of a note; a
    // shorter message keeps its own size.
    return MidiMessage(bytes, std::min(size, int32_t(3)), 0.0);
}

// Example: -1 becomes 0 (all), 0 becomes 1, 20 clamps to 15 and becomes 16, and -5 clamps to -1
// and becomes 0.
int32_t ChannelSetting(int32_t pinValue) { return std::clamp(pinValue, int32_t(-1), int32_t(15)) + 1; }

// --- HeldNoteList --------------------------------------------------------------------------------

int32_t HeldNoteList::find(int32_t channel, int32_t note) const {
    // Linear search over the entries, oldest first; add refuses duplicates, so each pair has at
    // most one entry.
    for (int32_t i = 0; i < count_; ++i) {
        HeldNote const& h = notes_[size_t(i)];
        if (h.channel == channel && h.note == note) return i;
    }
    return -1;
}

void HeldNoteList::add(int32_t channel, int32_t note, int32_t velocity) {
    // A held pair keeps its first velocity; with one entry per pair at most, the list fills only
    // when every pair is held.
    if (count_ >= kCapacity || holds(channel, note)) return;
    notes_[size_t(count_++)] = HeldNote{uint8_t(channel), uint8_t(note), uint8_t(velocity)};
}

bool HeldNoteList::remove(int32_t channel, int32_t note) {
    int32_t const at = find(channel, note);
    if (at < 0) return false;
    // Later entries move down one place so the list stays in received order, which decides which
    // velocity Retune uses.
    std::memmove(&notes_[size_t(at)], &notes_[size_t(at) + 1], size_t(count_ - at - 1) * sizeof(HeldNote));
    --count_;
    return true;
}

// --- Transposing -----------------------------------------------------------------------------------

namespace {

// Widened to 64 bits so that no shift overflows before the clamp; note 120 with shift +12 gives
// 127.
int32_t Shifted(int32_t note, int32_t shift) { return int32_t(std::clamp<int64_t>(int64_t(note) + shift, 0, 127)); }

}  // namespace

void Transpose(HeldNoteList& held, int32_t shift, unsigned char const* bytes, int32_t size, MidiOutPin& out) {
    MidiNote const n = ReadMidiNote(bytes, size);
    bool transpose = false;
    if (n.isNote && n.on) {
        transpose = true;
        held.add(n.channel, n.note, n.velocity);  // a held pair keeps its entry
    } else if (n.isNote) {
        transpose = held.remove(n.channel, n.note);
    }
    if (!transpose) {
        out.send(bytes, size, -1);
        return;
    }
    // Only the note number changes; status, channel and velocity leave as received.
    MidiMessage m = Wrap(bytes, size);
    m.SetNoteNumber(Shifted(n.note, shift));
    Send(out, m);
}

// Every note-off goes before every note-on: a held note's note-off at the pitch another held note
// moves to would otherwise end that note as soon as it started.
void Retune(HeldNoteList const& held, int32_t oldShift, int32_t newShift, MidiOutPin& out) {
    for (int32_t i = 0; i < held.count(); ++i) {
        HeldNote const& h = held[i];
        Send(out, MidiMessage::CreateNoteOff(h.channel, Shifted(h.note, oldShift)));
    }
    // Indexed by (channel, new pitch). Example: shift +10 moves held notes 120 and 125 on one
    // channel both to 127, which starts once, with 120's velocity.
    std::array<bool, kPairs> started{};
    for (int32_t i = 0; i < held.count(); ++i) {
        HeldNote const& h = held[i];
        int32_t const note = Shifted(h.note, newShift);
        bool& once = started[PairIndex(h.channel, note)];
        if (once) continue;
        once = true;
        Send(out, MidiMessage::CreateNoteOn(h.channel, note, h.velocity));
    }
}

}  // namespace vok::midi
