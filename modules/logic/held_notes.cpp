#include "modules/logic/held_notes.h"

#include <cstring>

namespace vok {

int32_t HeldNotes::find(int32_t channel, int32_t note) const {
    for (int32_t i = 0; i < count_; ++i) {
        HeldNote const& held = notes_[size_t(i)];
        if (held.channel == channel && held.note == note) return i;
    }
    return -1;
}

HeldNotes::NoteFields HeldNotes::read(unsigned char const* bytes, int32_t size) {
    if (bytes == nullptr || size < 1) return {};
    int32_t const status = bytes[0];
    int32_t kind = status & 0xF0;
    if (kind != 0x80 && kind != 0x90) return {};
    int32_t const note = (size > 1 ? bytes[1] : 0) & 0x7F;
    int32_t const velocity = size > 2 ? bytes[2] : 0;
    if (velocity == 0) kind = 0x80;
    return {kind, (status & 0x0F) + 1, note, velocity};
}

void HeldNotes::track(unsigned char const* bytes, int32_t size) {
    NoteFields m = read(bytes, size);
    if (m.kind == 0) return;
    int32_t const at = find(m.channel, m.note);
    if (m.kind == 0x90) {
        // At most one entry per pair, so the list never outgrows the pairs there are.
        if (at < 0 && count_ < kCapacity)
            notes_[size_t(count_++)] = HeldNote{uint8_t(m.channel), uint8_t(m.note), uint8_t(m.velocity)};
        return;
    }
    if (at < 0) return;
    std::memmove(&notes_[size_t(at)], &notes_[size_t(at) + 1], size_t(count_ - at - 1) * sizeof(HeldNote));
    --count_;
}

}  // namespace vok
