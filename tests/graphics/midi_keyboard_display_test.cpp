// The MIDI keyboard display: layout, hand-computed hit points (also left of the keys and on a
// keyboard too low for keys), playing with the pointer and with latch, the key state in and out,
// and what is drawn.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "modules/graphics/midi_keyboard_display.h"
#include "support/hosts.h"

namespace {

using namespace GmpiDrawing;
using enum SemMidiKeyboardXPGui::Pin;
using vok::host::DrawOp;
using vok::host::GfxHost;
using vok::host::Recording;

constexpr wchar_t kKeyboard[] = L"VokMidiKeyboard";

MpBlob keysBlob(std::vector<int> const& down, int size = 128) {
    std::vector<unsigned char> bytes(size_t(size), 0);
    for (int n : down) bytes[size_t(n)] = 1;
    return MpBlob(size, bytes.data());
}

// The notes held in a key-state blob.
std::vector<int> held(MpBlob const& blob) {
    std::vector<int> notes;
    for (int n = 0; n < blob.getSize(); ++n)
        if (blob.getData()[n] != 0) notes.push_back(n);
    return notes;
}

std::vector<std::vector<int>> sent(GfxHost& host) {
    std::vector<std::vector<int>> blobs;
    for (MpBlob const& blob : host.transmitted<MpBlob>(kKeysOut)) blobs.push_back(held(blob));
    return blobs;
}

TEST(MidiKeyboardDisplay, Layouts) {
    struct Case {
        int64_t width, height;
        int octave;
        int64_t keyWidth, whiteKeys, start, blackWidth, blackHeight;
    };
    Case const cases[] = {
        {300, 100, 0, 20, 15, 36, 13, 67},
        {1100, 100, 0, 20, 55, 24, 13, 67},  // 55 keys: an octave lower
        {1080, 100, 0, 20, 54, 36, 13, 67},
        {1240, 100, 0, 20, 62, 12, 13, 67},  // 62: two octaves lower
        {1500, 100, 0, 20, 75, 0, 13, 67},
        {1500, 100, 4, 20, 75, 48, 13, 67},
        {9000, 100, -3, 20, 75, 0, 13, 67},  // never below note 0, at most 75 keys
        {300, 4, 0, 0, 0, 36, 0, 3},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.width);
        auto k = vok::gfx::LayoutKeyboard(c.width, c.height, 36 + 12 * c.octave);
        EXPECT_EQ(k.keyWidth, c.keyWidth);
        EXPECT_EQ(k.whiteKeys, c.whiteKeys);
        EXPECT_EQ(k.startNote, c.start);
        EXPECT_EQ(k.blackWidth, c.blackWidth);
        EXPECT_EQ(k.blackHeight, c.blackHeight);
    }
}

TEST(MidiKeyboardDisplay, HitPoints) {
    auto k = vok::gfx::LayoutKeyboard(300, 100, 36);
    struct Case {
        float x, y;
        int note;
    };
    Case const cases[] = {
        {5, 90, 36},    // C2, below the black keys
        {20, 10, 37},   // C#2: boundary 1, left edge trunc(trunc(20 - 6.5) - 15 / 6) = 10
        {24, 10, 38},   // drawn on C#2 (12..25) but past its hit area (11..23): D2
        {30, 10, 38},   // D2 between the black keys
        {40, 10, 39},   // D#2: left edge trunc(33 + 2.5) = 35
        {60, 10, 41},   // F2: no black key between E and F
        {61, 67, 41},   // the bottom row of the black keys counts
        {110, 90, 45},  // A2
        {150, 90, 48},  // C3
        {310, 90, 62},  // right of the keys: by the same rule
        {-1, 90, -1},   // left of the keys
        {-30, 90, -1},  // would index the tables below 0
        {-1e30f, 10, -1},
        {1e30f, 10, -1},  // far right: beyond note 127
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.x);
        EXPECT_EQ(vok::gfx::KeyAt(k, c.x, c.y), c.note);
    }
    auto low = vok::gfx::LayoutKeyboard(300, 4, 36);  // kw = 0
    EXPECT_EQ(vok::gfx::KeyAt(low, 10, 2), -1);
    auto high = vok::gfx::LayoutKeyboard(1500, 100, 84);  // from 48: keys above 127 play nothing
    EXPECT_EQ(vok::gfx::KeyAt(high, 930, 90), 127);       // G9
    EXPECT_EQ(vok::gfx::KeyAt(high, 950, 90), -1);        // the A above it
}

TEST(MidiKeyboardDisplay, DraggingPressesTheNewKeyBeforeReleasingTheOld) {
    auto host = vokt::Gfx(kKeyboard);
    host.set(kOctave, 0);
    host.arrange(300, 100);
    EXPECT_EQ(host.press(5, 90), gmpi::MP_OK);    // C2
    EXPECT_EQ(host.move(25, 90), gmpi::MP_OK);    // D2
    EXPECT_EQ(host.move(28, 90), gmpi::MP_OK);    // still D2: nothing
    EXPECT_EQ(host.move(-10, 90), gmpi::MP_OK);   // off the keys: D2 released
    EXPECT_EQ(host.move(25, 90), gmpi::MP_OK);    // back on D2: not pressed again
    EXPECT_EQ(host.move(45, 90), gmpi::MP_OK);    // E2
    EXPECT_EQ(host.release(45, 90), gmpi::MP_OK);
    EXPECT_EQ(sent(host), (std::vector<std::vector<int>>{{36}, {36, 38}, {38}, {}, {40}, {}}));
    EXPECT_EQ(host.module<SemMidiKeyboardXPGui>()->currentNote(), -1);
    EXPECT_EQ(host.move(45, 90), gmpi::MP_UNHANDLED);
    EXPECT_EQ(host.release(45, 90), gmpi::MP_UNHANDLED);
    EXPECT_EQ(host.press(45, 90, gmpi_gui::kPointerSecondButton), gmpi::MP_UNHANDLED);
}

TEST(MidiKeyboardDisplay, PressesThatHitNoKeyPlayNothing) {
    auto host = vokt::Gfx(kKeyboard);
    EXPECT_EQ(host.press(0, 0), gmpi::MP_UNHANDLED);  // never arranged: the rectangle is empty
    host.arrange(300, 4);                             // too low for keys
    EXPECT_EQ(host.press(10, 2), gmpi::MP_OK);
    EXPECT_TRUE(host.captured());
    EXPECT_EQ(host.move(-100, 2), gmpi::MP_OK);
    EXPECT_EQ(host.release(10, 2), gmpi::MP_OK);
    EXPECT_TRUE(host.transmits().empty());
    host.arrange(1500, 100);
    host.set(kOctave, 4);
    EXPECT_EQ(host.press(950, 90), gmpi::MP_OK);  // above note 127
    EXPECT_EQ(host.release(950, 90), gmpi::MP_OK);
    EXPECT_TRUE(host.transmits().empty());
}

TEST(MidiKeyboardDisplay, LatchTogglesAndReleasesEverythingWhenTurnedOff) {
    auto host = vokt::Gfx(kKeyboard);
    host.set(kOctave, 0);
    host.arrange(300, 100);
    host.set(kLatch, true);
    host.press(5, 90);
    host.release(5, 90);  // stays down
    host.press(25, 90);
    host.release(25, 90);
    host.press(5, 90);    // toggles off
    host.release(5, 90);
    EXPECT_EQ(sent(host), (std::vector<std::vector<int>>{{36}, {36, 38}, {38}}));
    host.set(kLatch, false);
    EXPECT_EQ(sent(host).back(), std::vector<int>{});
    EXPECT_EQ(sent(host).size(), 4u);
    host.set(kLatch, true);
    host.set(kLatch, false);  // nothing held: nothing sent
    EXPECT_EQ(sent(host).size(), 4u);
}

TEST(MidiKeyboardDisplay, KeyStateInIsShownNotEchoed) {
    auto host = vokt::Gfx(kKeyboard);
    auto& part = *host.module<SemMidiKeyboardXPGui>();
    host.set(kKeysIn, keysBlob({60, 64}));
    EXPECT_EQ(part.keys()[60], 1);
    EXPECT_EQ(part.keys()[64], 1);
    int64_t const redraws = host.redraws();
    host.set(kKeysIn, keysBlob({61}, 127));  // another length: ignored whole
    host.set(kKeysIn, keysBlob({61}, 129));
    EXPECT_EQ(part.keys()[61], 0);
    EXPECT_EQ(part.keys()[60], 1);
    EXPECT_EQ(host.redraws(), redraws);
    EXPECT_TRUE(host.transmits().empty());
}

TEST(MidiKeyboardDisplay, MeasuresAtLeast15AndStaysBlankBelow8) {
    auto host = vokt::Gfx(kKeyboard);
    EXPECT_EQ(host.measure(3, 200), Size(15, 200));
    EXPECT_EQ(host.measure(std::numeric_limits<float>::quiet_NaN(), 15), Size(15, 15));
    for (auto [w, h] : {std::pair{7.4f, 100.0f}, {300.0f, 7.0f}}) {
        host.arrange(w, h);
        EXPECT_TRUE(host.render().drewNothing());
    }
}

TEST(MidiKeyboardDisplay, DrawsKeysUpAndDown) {
    auto host = vokt::Gfx(kKeyboard);
    host.set(kOctave, 0);
    host.set(kWhiteColor, L"RGB(255,255,240)");
    host.arrange(300, 100);
    host.set(kKeysIn, keysBlob({36, 37}));
    Recording const r = host.render();
    Color const face = Color::FromArgb(0xFFFFFFF0u);

    auto fills = r.of(DrawOp::FillRectangle);
    ASSERT_GE(fills.size(), 3u);
    EXPECT_EQ(fills[0].rect, Rect(0, 0, 300, 100));
    EXPECT_EQ(fills[0].brush.color, face);
    EXPECT_EQ(fills[1].rect, Rect(0, 0, 300, 5));  // H / 16 - 1
    EXPECT_EQ(fills[1].brush.start, Point(0, -1));
    EXPECT_EQ(fills[1].brush.end, Point(0, 6));
    EXPECT_EQ(fills[2].rect, Rect(0, 51, 20, 151));  // C2 down
    EXPECT_EQ(fills[2].brush.stops[0].color, Color(0, 0, 0, 0.1f));

    // C2's shadow on its left, then 10 black keys with two shadows and a bevel each.
    auto polygons = r.of(DrawOp::FillPolygon);
    ASSERT_EQ(polygons.size(), 31u);
    EXPECT_EQ(polygons[0].points, (std::vector<Point>{{1, 0}, {0, 100}, {5, 100}, {2, 0}}));
    // C#2 down beside C2 down: its left shadow reaches a = H / 30 = 3 (within x - bx = 8).
    EXPECT_EQ(polygons[1].points, (std::vector<Point>{{12, 66}, {15, 70}, {20, 70}, {20, 66}}));

    // 14 highlights of keys up and 15 separators.
    auto lines = r.of(DrawOp::DrawLine);
    ASSERT_EQ(lines.size(), 29u);
    EXPECT_EQ(lines[0].points, (std::vector<Point>{{21, 6}, {21, 100}}));
    EXPECT_EQ(lines[14].points, (std::vector<Point>{{0, 0}, {0, 100}}));
    EXPECT_EQ(lines[14].brush.color, Color(0.112f, 0.112f, 0.112f, 1.0f));

    // C#2: its body at bx = 20 - 100 / 15 - 15 / 6 = 12, 13 wide, 67 high, then its gloss.
    auto outlines = r.of(DrawOp::DrawRectangle);
    ASSERT_EQ(outlines.size(), 10u);
    EXPECT_EQ(outlines[0].rect, Rect(12, -1, 25, 67));
    bool glossFound = false;
    for (auto const& f : fills)
        if (f.rect == Rect(15, 33, 23, 63)) glossFound = true;  // down: (bx + q, (2H + 1) / 6, bx + bw - 2, bh - 4q / 3)
    EXPECT_TRUE(glossFound) << r.describe();
}

TEST(MidiKeyboardDisplay, KeysAboveNote127AreDarkenedOrInTheirOwnColour) {
    auto host = vokt::Gfx(kKeyboard);
    host.set(kOctave, 4);
    host.set(kHighKeyColor, L"RGB(200,0,0)");
    host.arrange(1500, 100);
    std::vector<int> all;
    for (int n = 0; n < 128; ++n) all.push_back(n);
    host.set(kKeysIn, keysBlob(all));  // every key down, 127 too: neighbours above it count as up
    Recording const r = host.render();
    int darkened = 0, ownColour = 0;
    for (auto const& f : r.of(DrawOp::FillRectangle)) {
        if (f.brush.color == Color(0, 0, 0, 0.3f) && f.rect.top == 0 && f.rect.bottom == 100) ++darkened;
        if (f.brush.color == Color::FromArgb(0xFFC80000u)) ++ownColour;
    }
    // From note 48, 75 white keys: 47 of them up to G9, 28 above; 20 black keys above G9.
    EXPECT_EQ(darkened, 28);
    EXPECT_EQ(ownColour, 20);
}

}  // namespace
