// vok::HeldNotes: the notes a MIDI router has let through and not yet seen ended, so that it can
// end them when its route changes. One entry per (channel, note) pair, in the order the notes
// started; room for all 2048 pairs is held from construction, so tracking never allocates.
// Tracking reads a message's bytes in place, by the one rule of what a note is
// (vok::ReadMidiNote): a note cut short or one with a data byte above 127 is no note and changes
// nothing, and a long message (system exclusive) is never copied.
// Ownership: a plain value. Threading: the audio thread of its module, one call at a time.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace vok {

struct HeldNote {
    uint8_t channel;   // 1 .. 16
    uint8_t note;      // 0 .. 127
    uint8_t velocity;  // the note-on's velocity byte (not 0)
};

class HeldNotes {
public:
    static constexpr int32_t kCapacity = 16 * 128;

    // Which way the held notes are walked when they are ended.
    enum class Order { kListOrder, kLastToFirst };

    // Notes a message that is passed on: a note-on (0x9n, velocity not 0) of a pair not yet
    // listed is appended; a note-off (0x8n, or 0x9n with velocity 0) removes its pair's entry;
    // every other message, and every message that is no note, changes nothing.
    void track(unsigned char const* bytes, int32_t size);

    int32_t count() const { return count_; }
    bool empty() const { return count_ == 0; }
    HeldNote const& operator[](int32_t i) const { return notes_[size_t(i)]; }
    // True when the pair is listed.
    bool holds(int32_t channel, int32_t note) const { return find(channel, note) >= 0; }

    // Calls end(note) for every entry in the given order, then empties the list.
    template <class End>
    void endAll(Order order, End&& end) {
        if (order == Order::kListOrder) {
            for (int32_t i = 0; i < count_; ++i) end(notes_[size_t(i)]);
        } else {
            for (int32_t i = count_ - 1; i >= 0; --i) end(notes_[size_t(i)]);
        }
        count_ = 0;
    }
    // Calls visit(note) for every entry in list order; the list stays.
    template <class Visit>
    void forEach(Visit&& visit) const {
        for (int32_t i = 0; i < count_; ++i) visit(notes_[size_t(i)]);
    }
    void clear() { count_ = 0; }

private:
    int32_t find(int32_t channel, int32_t note) const;

    std::array<HeldNote, kCapacity> notes_{};
    int32_t count_ = 0;
};

}  // namespace vok
