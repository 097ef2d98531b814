/*
 * Implements the lookup and tracking of vok::HeldNotes: track decodes the message with
 * ReadMidiNote, then uses find's linear scan either to append a new pair or to remove an ended
 * one, so the list keeps the order the notes started in.
 */
#include "modules/logic/held_notes.h"

#include <cstring>

#include "foundation/midimessage.h"

namespace vok {

int32_t HeldNotes::find(int32_t channel, int32_t note) const {
    for (int32_t i = 0; i < count_; ++i) {
        HeldNote const& held = notes_[size_t(i)];
        if (held.channel == channel && held.note == note) return i;
    }
    return -1;
}

void HeldNotes::track(unsigned char const* bytes, int32_t size) {
    MidiNote const m = ReadMidiNote(bytes, size);
    if (!m.isNote) return;
    int32_t const at = find(m.channel, m.note);
    if (m.on) {
        // At most one entry per pair, so the list never outgrows the pairs there are.
        if (at < 0 && count_ < kCapacity)
            notes_[size_t(count_++)] = HeldNote{uint8_t(m.channel), uint8_t(m.note), uint8_t(m.velocity)};
        return;
    }
    if (at < 0) return;
    // Later entries slide down one place to keep start order; memmove suits the overlapping
    // ranges, and removing the last entry moves zero bytes.
    std::memmove(&notes_[size_t(at)], &notes_[size_t(at) + 1], size_t(count_ - at - 1) * sizeof(HeldNote));
    --count_;
}

}  // namespace vok
