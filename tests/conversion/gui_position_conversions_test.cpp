// GUI position conversions: frame index and position both ways, the decibel curve, and what a
// host that reports every write back does to them.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <vector>

#include "modules/conversion/gui_position_conversions.h"
#include "support/hosts.h"

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

using Frames = SemFrameIndexToPosition;  // FrameCount, FrameIndex, Position
using Decibels = SemDBToPosition;        // Decibels, Position

TEST(GuiPosition, FrameIndexToPosition) {
    struct Case {
        int32_t count, index;
        float position;
    };
    for (Case c : {Case{11, 5, 0.5f}, Case{11, 10, 1.0f}, Case{11, 15, 1.5f}, Case{11, -5, -0.5f}, Case{1, 7, 7.0f},
                   Case{1, -3, -3.0f}, Case{0, 3, -3.0f}, Case{2, INT_MAX, 2147483648.0f},
                   Case{INT_MIN, 1, 1.0f / 2147483648.0f}}) {
        auto host = vokt::Gui(L"VokConvertFrameIndexToPosition");
        host.set(Frames::kFrameCount, c.count);
        host.set(Frames::kFrameIndex, c.index);
        EXPECT_EQ(host.value<float>(Frames::kPosition), c.position) << c.count << " " << c.index;
    }
}

TEST(GuiPosition, PositionToFrameIndex) {
    struct Case {
        int32_t count;
        float position;
        int32_t index;
    };
    for (Case c : {Case{11, 0.5f, 5}, Case{11, 0.44f, 4}, Case{11, 0.46f, 5}, Case{11, 1.2f, 12}, Case{11, 0.45f, 5},
                   Case{11, -0.06f, 0}, Case{11, -0.15f, -1}, Case{1, 0.7f, 0}, Case{1, 1e30f, 0}, Case{0, 1.0f, 0},
                   Case{0, -3.0f, 3},
                   // NaN and products beyond the int range: truncated to 0 or the nearest limit.
                   Case{11, kNaN, 0}, Case{11, kInf, INT_MAX}, Case{11, -kInf, INT_MIN}, Case{11, 1e30f, INT_MAX},
                   Case{11, -1e30f, INT_MIN}, Case{1, kInf, 0}, Case{INT_MIN, 1.0f, INT_MAX}}) {
        auto host = vokt::Gui(L"VokConvertFrameIndexToPosition");
        host.set(Frames::kFrameCount, c.count);
        host.set(Frames::kFrameIndex, 77);
        host.set(Frames::kPosition, c.position);
        EXPECT_EQ(host.value<int32_t>(Frames::kFrameIndex), c.index) << c.count << " " << c.position;
    }
}

TEST(GuiPosition, TheCountRecomputesThePositionFromTheIndex) {
    auto host = vokt::Gui(L"VokConvertFrameIndexToPosition");
    host.set(Frames::kFrameCount, 11);
    host.set(Frames::kPosition, 0.5f);  // index 5
    host.set(Frames::kFrameCount, 6);
    EXPECT_EQ(host.value<float>(Frames::kPosition), 1.0f);
    EXPECT_EQ(host.value<int32_t>(Frames::kFrameIndex), 5);
}

// Without a busy flag the echo of Position runs the index's own conversion; a position that is
// the one the index gives leaves the index alone, so a negative index is not walked to 0 one
// report at a time (each a nested call), and the host sees one value each way.
TEST(GuiPosition, AnEchoDoesNotWalkTheIndex) {
    for (int32_t index : {-1000, -20, -1, 0, 7, 1000, INT_MIN, INT_MAX}) {
        for (int32_t count : {11, 1, 0, -1, 2, INT_MIN, INT_MAX}) {
            auto host = vokt::Gui(L"VokConvertFrameIndexToPosition", {.echo = true});
            host.set(Frames::kFrameCount, count);
            host.set(Frames::kFrameIndex, index);
            EXPECT_TRUE(host.transmits(Frames::kFrameIndex).empty()) << index << " of " << count;
            EXPECT_LE(host.transmits(Frames::kPosition).size(), 1u);
            EXPECT_TRUE(host.errors().empty());
        }
    }
    // From the position's side the index settles once to the round trip.
    auto host = vokt::Gui(L"VokConvertFrameIndexToPosition", {.echo = true});
    host.set(Frames::kFrameCount, 11);
    host.set(Frames::kPosition, 0.44f);
    EXPECT_EQ(host.transmitted<int32_t>(Frames::kFrameIndex), std::vector<int32_t>{4});
    EXPECT_EQ(host.transmitted<float>(Frames::kPosition), std::vector<float>{0.4f});
    host.set(Frames::kPosition, kNaN);
    EXPECT_EQ(host.value<int32_t>(Frames::kFrameIndex), 0);
    EXPECT_TRUE(host.errors().empty());
}

TEST(GuiPosition, DecibelCurve) {
    auto host = vokt::Gui(L"VokConvertDBToPosition");
    struct Case {
        float db, position;
    };
    for (Case c : {Case{6, 1}, Case{3, 1}, Case{-40, 0}, Case{-20, 0}, Case{-3, 0.4f}, Case{0, 0.7f}, Case{-6, 0.25f},
                   Case{-10, 0.1f}, Case{-8.75f, 0.1125f}, Case{kInf, 1}, Case{-kInf, 0}, Case{3e38f, 1}}) {
        host.set(Decibels::kDecibels, c.db);
        EXPECT_NEAR(host.value<float>(Decibels::kPosition), c.position, 1e-6f) << c.db;
    }
    host.set(Decibels::kDecibels, kNaN);
    EXPECT_TRUE(std::isnan(host.value<float>(Decibels::kPosition)));
    // The segments meet: no step either side of -8.75 and -3 dB.
    for (float joint : {-8.75f, -3.0f}) {
        host.set(Decibels::kDecibels, std::nextafter(joint, -kInf));
        float const below = host.value<float>(Decibels::kPosition);
        host.set(Decibels::kDecibels, joint);
        float const at = host.value<float>(Decibels::kPosition);
        EXPECT_NEAR(below, at, 1e-6f) << joint;
        EXPECT_LE(below, at);
    }
    // A position set here is stored and ignored.
    host.clearTransmits();
    host.set(Decibels::kPosition, 0.9f);
    EXPECT_TRUE(host.transmits().empty());
}

}  // namespace
