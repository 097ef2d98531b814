// What the MIDI routing targets check of a router's held notes after every block: no more than
// the 2048 (channel, note) pairs there are, each entry a note with a channel, a note number and
// a velocity, and no pair listed twice. The check runs once a block over up to 2048 entries, so
// it marks pairs in a flat table rather than a tree: it must not outweigh the part it checks.
#pragma once

#include <bitset>
#include <cstdlib>

#include "modules/logic/held_notes.h"
#include "modules/midi/midi_notes.h"

namespace fuzzmidi {

inline void CheckHeld(vok::HeldNotes const& held) {
    if (held.count() < 0 || held.count() > vok::HeldNotes::kCapacity) std::abort();
    std::bitset<vok::midi::kPairs> seen;
    for (int32_t i = 0; i < held.count(); ++i) {
        vok::HeldNote const& n = held[i];
        if (n.channel < 1 || n.channel > vok::midi::kChannels || n.note >= vok::midi::kNotes || n.velocity == 0)
            std::abort();
        size_t const pair = vok::midi::PairIndex(n.channel, n.note);
        if (seen.test(pair)) std::abort();
        seen.set(pair);
    }
}

}  // namespace fuzzmidi
