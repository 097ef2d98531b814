// The held-note tracker on its own: what counts as a note-on and a note-off, one entry per pair,
// both orders of ending, messages too short, malformed or too long, and room for every pair.
#include <gtest/gtest.h>

#include <vector>

#include "modules/logic/held_notes.h"

namespace {

using vok::HeldNote;
using vok::HeldNotes;
using Message = std::vector<unsigned char>;

void track(HeldNotes& notes, Message const& m) { notes.track(m.data(), int32_t(m.size())); }

std::vector<std::vector<int>> listOf(HeldNotes const& notes) {
    std::vector<std::vector<int>> list;
    notes.forEach([&](HeldNote const& n) { list.push_back({n.channel, n.note, n.velocity}); });
    return list;
}

TEST(HeldNotes, TracksNoteOnsAndOffsOnePerPair) {
    HeldNotes notes;
    track(notes, {0x90, 60, 100});
    track(notes, {0x90, 60, 90});   // a repeat: still one entry, the first velocity
    track(notes, {0x90, 64, 80});
    track(notes, {0x91, 60, 70});   // channel 2
    track(notes, {0xB0, 7, 100});   // a controller: nothing
    track(notes, {0xC0, 5});        // a program change: nothing
    EXPECT_EQ(listOf(notes), (std::vector<std::vector<int>>{{1, 60, 100}, {1, 64, 80}, {2, 60, 70}}));
    track(notes, {0x80, 60, 64});   // note-off with a release velocity
    EXPECT_EQ(listOf(notes), (std::vector<std::vector<int>>{{1, 64, 80}, {2, 60, 70}}));
    track(notes, {0x91, 60, 0});    // a note-on with velocity 0 ends the note
    track(notes, {0x80, 99, 0});    // no such note: nothing
    EXPECT_EQ(listOf(notes), (std::vector<std::vector<int>>{{1, 64, 80}}));
    EXPECT_TRUE(notes.holds(1, 64));
    EXPECT_FALSE(notes.holds(2, 60));
}

// A note has three bytes or more with data bytes below 0x80: anything else changes nothing, so a
// cut-short or malformed message never ends (or starts) a note that sounds.
TEST(HeldNotes, CutShortAndMalformedNotesChangeNothing) {
    HeldNotes notes;
    track(notes, {0x90, 60, 100});
    for (Message const& m : std::vector<Message>{{0x90, 60}, {0x90}, {0x80, 60}, {0x80, 0x80 + 60, 0},
                                                 {0x90, 0x80 + 60, 0}, {0x90, 0x80 + 61, 100}, {0x90, 62, 0x80}}) {
        track(notes, m);
        EXPECT_EQ(listOf(notes), (std::vector<std::vector<int>>{{1, 60, 100}}));
    }
    notes.track(nullptr, 3);
    track(notes, {});
    track(notes, {0x80, 60, 0});
    EXPECT_TRUE(notes.empty());
}

TEST(HeldNotes, LongAndSystemMessagesChangeNothing) {
    HeldNotes notes;
    Message sysex(300, 0x10);
    sysex.front() = 0xF0;
    sysex.back() = 0xF7;
    track(notes, sysex);
    track(notes, {0xFF, 0x90, 60, 100});  // a meta event
    track(notes, {0x3C, 0x90, 100});      // no status byte
    EXPECT_TRUE(notes.empty());
    Message longNoteOn = {0x92, 61, 5, 0, 0, 0};  // longer than its kind: the first three bytes count
    track(notes, longNoteOn);
    EXPECT_EQ(listOf(notes), (std::vector<std::vector<int>>{{3, 61, 5}}));
}

TEST(HeldNotes, EndsInListOrderOrFromTheLast) {
    for (auto order : {HeldNotes::Order::kListOrder, HeldNotes::Order::kLastToFirst}) {
        HeldNotes notes;
        track(notes, {0x90, 60, 1});
        track(notes, {0x90, 64, 2});
        track(notes, {0x91, 60, 3});
        std::vector<int> ended;
        notes.endAll(order, [&](HeldNote const& n) { ended.push_back(n.velocity); });
        EXPECT_EQ(ended, order == HeldNotes::Order::kListOrder ? (std::vector<int>{1, 2, 3}) : (std::vector<int>{3, 2, 1}));
        EXPECT_TRUE(notes.empty());
    }
}

TEST(HeldNotes, HoldsEveryPairAtOnce) {
    HeldNotes notes;
    for (int round = 0; round < 2; ++round)
        for (int channel = 0; channel < 16; ++channel)
            for (int note = 0; note < 256; ++note) track(notes, {static_cast<unsigned char>(0x90 | channel), static_cast<unsigned char>(note), 1});
    EXPECT_EQ(notes.count(), HeldNotes::kCapacity);
    EXPECT_EQ(notes[0].note, 0);
    EXPECT_EQ(notes[HeldNotes::kCapacity - 1].channel, 16);
    EXPECT_EQ(notes[HeldNotes::kCapacity - 1].note, 127);
    for (int channel = 0; channel < 16; ++channel)
        for (int note = 0; note < 128; ++note) track(notes, {static_cast<unsigned char>(0x80 | channel), static_cast<unsigned char>(note), 0});
    EXPECT_TRUE(notes.empty());
}

}  // namespace
