// The analyser display on the recording context: the mode answered on pin 1 and the mode list,
// live voices (also across the millisecond counter's wrap), dimmed brushes, clamps of thickness
// and zoom, margins, blobs of another mode skipped; the scope's scale, ticks and labels; the
// spectrum's heights, grid lines and labels at the widths where they thin out; the waveform's
// points; and, for blobs of any bytes on any voice, no coordinate that is not finite.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "foundation/color.h"
#include "modules/graphics/analyzer_blob.h"
#include "modules/graphics/analyzer_display.h"
#include "modules/graphics/analyzer_views.h"
#include "platform/system/clock.h"
#include "support/hosts.h"

namespace {

using namespace GmpiDrawing;
using enum SemAnalyzerXPGui::Pin;
using vok::host::DrawCall;
using vok::host::DrawOp;
using vok::host::GfxHost;
using vok::host::Recording;
using namespace vok::analyzer;

// Module id under which vokt::Gfx creates the analyser display.
constexpr wchar_t kAnalyzer[] = L"VokAnalyzer";
// Opaque ARGB forms of the two channel colours Prepare sets, used to tell full-colour curves from
// dimmed ones.
constexpr uint32_t kChannel1 = 0xFFC86432u;  // RGB(200,100,50)
constexpr uint32_t kChannel2 = 0xFF3264C8u;

// Builds a capture blob of BlockBytes(n) bytes. The first eight bytes are left zero, byte 8 flags
// channel 1 and byte 9 flags channel 2. Channel 1's floats start at byte 10 and channel 2's follow
// after n floats. Values past n are dropped, and an absent channel leaves its bytes zero.
MpBlob Block(int32_t n, std::vector<float> const& ch1, std::vector<float> const& ch2 = {}) {
    std::vector<uint8_t> bytes(size_t(BlockBytes(n)), 0);
    bytes[8] = ch1.empty() ? 0 : 1;
    bytes[9] = ch2.empty() ? 0 : 1;
    for (size_t i = 0; i < ch1.size() && i < size_t(n); ++i) std::memcpy(&bytes[10 + 4 * i], &ch1[i], 4);
    for (size_t i = 0; i < ch2.size() && i < size_t(n); ++i) std::memcpy(&bytes[10 + 4 * (size_t(n) + i)], &ch2[i], 4);
    return MpBlob(int32_t(bytes.size()), bytes.data());
}

// n copies of v on channel 1, and on channel 2 too when both is set.
MpBlob Flat(int32_t n, float v, bool both = false) {
    return Block(n, std::vector<float>(size_t(n), v), both ? std::vector<float>(size_t(n), v) : std::vector<float>{});
}

// Arrange comes after the mode and colours, so the first layout already sees them.
void Prepare(GfxHost& host, int mode, float width = 300, float height = 200) {
    host.set(kDisplayMode, mode);
    host.set(kChannel1Color, L"RGB(200,100,50)");
    host.set(kChannel2Color, L"RGB(50,100,200)");
    host.arrange(width, height);
}

// The background the render drew over: the recording of the target whose bitmap it drew.
Recording Background(Recording const& r) {
    auto const bitmaps = r.of(DrawOp::DrawBitmap);
    // Without a drawn bitmap, or one with no target, this returns an empty recording, so checks on
    // it see no calls.
    if (bitmaps.empty() || !bitmaps[0].bitmap.target) return {};
    return *bitmaps[0].bitmap.target;
}

// Drawn strings in draw order, so tests can compare label sequences exactly.
std::vector<std::string> Texts(Recording const& r) {
    std::vector<std::string> texts;
    for (DrawCall const& call : r.of(DrawOp::DrawText)) texts.push_back(call.text);
    return texts;
}

// Moves the millisecond counter by hand while it lives.
class ClockAt {
public:
    // Milliseconds are scaled to the clock's microseconds, and the manual clock is installed as
    // the system clock. The destructor removes it. Each test declares it before the host, so the
    // host is destroyed while the clock is still installed.
    explicit ClockAt(uint64_t milliseconds) : clock_(milliseconds * 1000u, 0) { vok::sys::SetSystemClock(&clock_); }
    ~ClockAt() { vok::sys::SetSystemClock(nullptr); }
    void advance(int64_t milliseconds) { clock_.Advance(milliseconds * 1000); }

private:
    vok::sys::ManualSystemClock clock_;
};

// Display mode is clamped to the range 0..3: 7 and INT_MAX give 3, while -2 and INT_MIN give 0.
// The index is transmitted on pin 1 only when it differs from that pin's starting 0, and any write
// to pin 1 is answered with the index.
TEST(AnalyzerDisplay, AnswersTheModeOnPinOneAndTheModeList) {
    struct Case {
        int displayMode;
        int index;
    };
    Case const cases[] = {{7, 3}, {-2, 0}, {1, 1}, {2, 2}, {3, 3}, {INT_MAX, 3}, {INT_MIN, 0}};
    for (Case const& c : cases) {
        SCOPED_TRACE(c.displayMode);
        auto host = vokt::Gfx(kAnalyzer);
        host.set(kDisplayMode, c.displayMode);
        EXPECT_EQ(host.module<SemAnalyzerXPGui>()->modeIndex(), c.index);
        // Pin 1 starts at 0: written only when it held another value.
        EXPECT_EQ(host.transmitted<int>(kMode), c.index == 0 ? std::vector<int>{} : std::vector<int>{c.index});
        host.clearTransmits();
        host.set(kMode, 9);  // the host's write is answered with the display mode
        EXPECT_EQ(host.transmitted<int>(kMode), std::vector<int>{c.index});
    }
    // With echo on, a write to the mode list is answered with the fixed list, whatever was
    // written.
    auto host = vokt::Gfx(kAnalyzer, {.echo = true});
    host.set(kModeList, L"anything");
    EXPECT_EQ(host.transmitted<std::wstring>(kModeList), std::vector<std::wstring>{vok::analyzer::kModeList});
    EXPECT_EQ(std::wstring(vok::analyzer::kModeList), L"Scope,Freq (Linear),Freq (Log)");
}

TEST(AnalyzerDisplay, VoicesLiveFor500MillisecondsAcrossTheCounterWrap) {
    // The 32-bit millisecond counter wraps 200 ms after this start, so later advances cross the
    // wrap.
    ClockAt clock(0x100000000ull - 200);  // 200 ms before the 32-bit counter wraps
    auto host = vokt::Gfx(kAnalyzer);
    Prepare(host, 0);
    host.set(kPolyphonic, true);
    // Third argument is the voice; voice 200 lies beyond the voices and is ignored.
    host.set(kCaptureBlob, Flat(kScopeValues, 0.1f), 0);
    host.set(kCaptureBlob, Flat(kScopeValues, 0.2f), 5);
    host.set(kCaptureBlob, Flat(kScopeValues, 0.3f), 200);  // beyond the voices: ignored
    EXPECT_EQ(host.render().of(DrawOp::DrawLines).size(), 2u);
    clock.advance(300);  // past the wrap, 300 ms after the blobs
    // 300 ms after the blobs, across the wrap, both voices are under 500 ms old and still drawn.
    EXPECT_EQ(host.render().of(DrawOp::DrawLines).size(), 2u);
    clock.advance(250);
    // 550 ms after the blobs both voices have expired.
    EXPECT_EQ(host.render().of(DrawOp::DrawLines).size(), 0u);
    host.set(kVoicesActive, 1.0f, 5);  // active: live whatever its time stamp
    auto curves = host.render().of(DrawOp::DrawLines);
    ASSERT_EQ(curves.size(), 1u);
    EXPECT_NE(curves[0].brush.color, Color::FromArgb(kChannel1));  // dimmed: another voice
    // Not polyphonic: voice 0 alone, whatever its time stamp.
    host.set(kPolyphonic, false);
    curves = host.render().of(DrawOp::DrawLines);
    ASSERT_EQ(curves.size(), 1u);
    EXPECT_EQ(curves[0].brush.color, Color::FromArgb(kChannel1));
}

// Brightness 0 and NaN leave the colour unchanged. For 1, the expected bytes lie halfway between
// each channel and 255, truncated. For -1 they are half of each. 1e30 saturates to white.
TEST(AnalyzerDisplay, OtherVoicesAreDimmedByTheVoiceBrightness) {
    struct Case {
        float brightness;
        uint8_t r, g, b;  // RGB(200,100,50) brightened or darkened, bytes as they are
    };
    Case const cases[] = {{0.0f, 200, 100, 50}, {1.0f, 227, 177, 152}, {-1.0f, 100, 50, 25},
                          {std::nanf(""), 200, 100, 50}, {1e30f, 255, 255, 255}};
    for (Case const& c : cases) {
        SCOPED_TRACE(c.brightness);
        ClockAt clock(1000000);
        auto host = vokt::Gfx(kAnalyzer);
        Prepare(host, 0);
        host.set(kPolyphonic, true);
        host.set(kVoiceBrightness, c.brightness);
        host.set(kCaptureBlob, Flat(kScopeValues, 0.2f), 0);
        host.set(kCaptureBlob, Flat(kScopeValues, 0.2f, true), 3);
        auto const curves = host.render().of(DrawOp::DrawLines);
        // Voice 3 contributes two curves and voice 0 one; curves[1] is voice 3's channel 1, which
        // should be dimmed.
        ASSERT_EQ(curves.size(), 3u);
        // Voice 3's channel 2 and channel 1 under voice 0.
        float const byte = 1.0f / 255.0f;
        EXPECT_EQ(curves[1].brush.color, Color(c.r * byte, c.g * byte, c.b * byte, 1.0f));
        EXPECT_EQ(curves[2].brush.color, Color::FromArgb(kChannel1));
    }
}

// The same value drives thickness and zoom. Thickness is clamped to 1..5, and zoom to 1..10, which
// shows in 2048 / zoom points: 3 gives 682, 9 gives 227, and 10 and above give 204.
TEST(AnalyzerDisplay, ClampsThicknessAndZoom) {
    struct Case {
        int value;
        float thickness;
        size_t points;
    };
    Case const cases[] = {{0, 1, 2048}, {1, 1, 2048}, {3, 3, 682}, {5, 5, 409}, {9, 5, 227},
                          {10, 5, 204}, {20, 5, 204}, {INT_MIN, 1, 2048}, {INT_MAX, 5, 204}};
    for (Case const& c : cases) {
        SCOPED_TRACE(c.value);
        auto host = vokt::Gfx(kAnalyzer);
        Prepare(host, 3, 500, 200);
        host.set(kLineThickness, c.value);
        host.set(kWaveformZoom, c.value);
        host.set(kCaptureBlob, Flat(kWaveformValues, 0.5f));
        auto const curves = host.render().of(DrawOp::DrawLines);
        ASSERT_EQ(curves.size(), 1u);
        EXPECT_EQ(curves[0].strokeWidth, c.thickness);
        EXPECT_EQ(curves[0].points.size(), c.points);
        EXPECT_EQ(host.module<SemAnalyzerXPGui>()->lineThickness(), c.thickness);
    }
}

TEST(AnalyzerDisplay, MarginsWidenWithTheLabelColourAndRebuildTheBackground) {
    auto host = vokt::Gfx(kAnalyzer);
    Prepare(host, 0, 300, 200);
    host.set(kGridColor, L"RGB(80,80,80)");
    host.set(kCaptureBlob, Flat(kScopeValues, 0.0f));
    Recording r = host.render();
    ASSERT_EQ(r.of(DrawOp::PushClip).size(), 1u);
    // Without labels the plot area is the control inset by 5 on each side.
    EXPECT_EQ(r.of(DrawOp::PushClip)[0].rect, Rect(5, 5, 295, 195));
    EXPECT_TRUE(Texts(Background(r)).empty());
    EXPECT_EQ(r.of(DrawOp::CreateTarget).size(), 1u);
    // A second render with nothing changed reuses the background target instead of creating one.
    EXPECT_TRUE(host.render().of(DrawOp::CreateTarget).empty());  // the background is kept

    host.set(kLabelColor, L"RGB(255,255,255)");
    r = host.render();
    EXPECT_EQ(r.of(DrawOp::CreateTarget).size(), 1u);
    // A label colour widens the left and top margins to 20 and rebuilds the background with the
    // volt labels.
    EXPECT_EQ(r.of(DrawOp::PushClip)[0].rect, Rect(20, 20, 295, 195));
    EXPECT_EQ(Texts(Background(r)), (std::vector<std::string>{"10", " 5", " 0", "-5", "-10"}));
    // Every arrange rebuilds it, the same rectangle or not.
    host.arrange(300, 200);
    EXPECT_EQ(host.render().of(DrawOp::CreateTarget).size(), 1u);
    // A background colour fills the target first; without one nothing does.
    host.set(kBackgroundColor, L"RGB(0,0,0)");
    // Background fill covers the whole control, not just the plot area.
    auto const fills = Background(host.render()).of(DrawOp::FillRectangle);
    ASSERT_EQ(fills.size(), 1u);
    EXPECT_EQ(fills[0].rect, Rect(0, 0, 300, 200));
}

// A blob is drawn only in the mode whose block it is: switching from mode 2 to mode 0 drops the
// band blob. Blobs of other sizes, including empty ones, draw nothing, and a scope block then
// draws again.
TEST(AnalyzerDisplay, BlobsOfAnotherModeAreSkipped) {
    auto host = vokt::Gfx(kAnalyzer);
    Prepare(host, 2);
    host.set(kCaptureBlob, Flat(kBandValues, -20.0f));
    EXPECT_EQ(host.render().of(DrawOp::DrawLines).size(), 1u);
    host.set(kDisplayMode, 0);
    EXPECT_EQ(host.render().of(DrawOp::DrawLines).size(), 0u);
    for (int32_t size : {0, 1609, 1611, 4106}) {
        std::vector<uint8_t> bytes(size_t(size), 1);
        host.set(kCaptureBlob, MpBlob(size, bytes.data()));
        EXPECT_EQ(host.render().of(DrawOp::DrawLines).size(), 0u) << size;
    }
    host.set(kCaptureBlob, Flat(kScopeValues, 0.0f));
    EXPECT_EQ(host.render().of(DrawOp::DrawLines).size(), 1u);
}

// Points start at x = 6 and step by 289 / 199.1. y is clamped to 5..204, so the top edge is 5 and
// the bottom is 205 - 1. NaN falls on the centre line at 105, and +inf is held at the top.
TEST(AnalyzerDisplay, ScopeDrawsOnItsVoltScale) {
    // Plot area (5, 5, 295, 205): w 290, h 200, unit 200 / 2.15.
    auto host = vokt::Gfx(kAnalyzer);
    Prepare(host, 0, 300, 210);
    host.set(kFill1Color, L"RGB(10,20,30)");
    std::vector<float> values(kScopeValues, 0.0f);
    values[0] = 1.0f;
    values[1] = 1.075f;
    values[2] = 2.0f;
    values[3] = -2.0f;
    values[4] = std::nanf("");
    values[5] = INFINITY;
    values[199] = -0.5f;
    host.set(kCaptureBlob, Block(kScopeValues, values));
    Recording const r = host.render();
    auto const curves = r.of(DrawOp::DrawLines);
    ASSERT_EQ(curves.size(), 1u);
    auto const& p = curves[0].points;
    ASSERT_EQ(p.size(), 200u);
    // One volt is 200 / 2.15 pixels, so ±1.075 spans the full height, as p[1] checks.
    float const unit = 200.0f / 2.15f;
    float const middle = 5.0f + 100.0f;
    EXPECT_EQ(p[0], Point(6, middle - unit));
    EXPECT_NEAR(p[1].y, 5.0f, 1e-4);  // 1.075 at the top edge
    EXPECT_EQ(p[2].y, 5.0f);          // beyond it: held at the top
    EXPECT_EQ(p[3].y, 204.0f);        // below: at bottom - 1
    EXPECT_EQ(p[4].y, middle);        // NaN: on the centre line
    EXPECT_EQ(p[5].y, 5.0f);
    // x for the last point is 6 + 199 * 289 / 199.1, just under 295.
    EXPECT_EQ(p[199], Point(6 + 199 * 289 / 199.1f, middle + 0.5f * unit));
    // The fill closes at the centre line, from the area's left.
    auto const fills = r.of(DrawOp::FillGeometry);
    ASSERT_EQ(fills.size(), 1u);
    ASSERT_EQ(fills[0].figures.size(), 1u);
    EXPECT_EQ(fills[0].figures[0].start, Point(5, middle));
    EXPECT_EQ(fills[0].figures[0].points.front(), Point(6, middle));
    EXPECT_EQ(fills[0].figures[0].points.back(), Point(p[199].x, middle));
    EXPECT_EQ(fills[0].figures[0].points[1], p[1]);
}

TEST(AnalyzerDisplay, ScopeTicksAndLabelsFollowTheAreaHeight) {
    struct Case {
        float height;        // of the control; the plot area is 25 lower
        size_t tickLines;    // two per tick
        size_t labels;
    };
    // Plot areas 75, 40 and 20 high (margins 20 and 5); label areas 25 lower than the control.
    Case const cases[] = {{100, 42, 5}, {65, 12, 5}, {45, 12, 0}};
    for (Case const& c : cases) {
        SCOPED_TRACE(c.height);
        auto host = vokt::Gfx(kAnalyzer);
        Prepare(host, 0, 300, c.height);
        host.set(kGridColor, L"RGB(80,80,80)");
        host.set(kLabelColor, L"RGB(200,200,200)");
        Recording const bg = Background(host.render());
        // Each case expects its tick lines, plus the two centre lines and one frame rectangle.
        EXPECT_EQ(bg.of(DrawOp::DrawLine).size(), c.tickLines + 2);  // and the two centre lines
        EXPECT_EQ(bg.of(DrawOp::DrawRectangle).size(), 1u);
        EXPECT_EQ(Texts(bg).size(), c.labels);
    }
    // Short areas tick -10, -6, -2, 2, 6 and 10, of which +-10 are 8 long: area (5, 5, 295, 50).
    auto host = vokt::Gfx(kAnalyzer);
    Prepare(host, 0, 300, 55);
    host.set(kGridColor, L"RGB(80,80,80)");
    auto const lines = Background(host.render()).of(DrawOp::DrawLine);
    ASSERT_EQ(lines.size(), 14u);
    // Area 5..50 is 45 high with centre 27.5. Each tick i sits at 27.5 + i * unit / 10, so tick
    // -10 lands at 27.5 - 20.93, about 6.57.
    float const unit = 45.0f / 2.15f;
    for (int k = 0; k < 6; ++k) {
        int const i = -10 + 4 * k;
        EXPECT_FLOAT_EQ(lines[size_t(2 * k)].points[0].y, 5 + 22.5f + float(i) * unit / 10.0f);
        EXPECT_EQ(lines[size_t(2 * k)].points[1].x - lines[size_t(2 * k)].points[0].x, i % 5 == 0 ? 8.0f : 4.0f);
    }
    // Split channels: channel 2 in the bottom half, also without channel 1.
    host.set(kSplitChannels, true);
    host.set(kCaptureBlob, Block(kScopeValues, {}, std::vector<float>(kScopeValues, 0.0f)));
    auto const clips = host.render().of(DrawOp::PushClip);
    ASSERT_EQ(clips.size(), 1u);
    // Channel 2 alone is clipped to the bottom half, 27.5 to 50, even with channel 1 absent.
    EXPECT_EQ(clips[0].rect, Rect(5, 27.5f, 295, 50));
}

// Both spectral modes are tested, with each mode's silence floor filling all values but four. 0 dB
// lands 7/77 of the 200-pixel height below 6, about 24.18. +7 dB lands at 6, +30 dB is held at the
// top edge 5, and NaN drops to 204 like silence.
TEST(AnalyzerDisplay, SpectrumHeightsFromSilenceToZeroDb) {
    for (int mode : {1, 2}) {
        SCOPED_TRACE(mode);
        int32_t const n = mode == 1 ? kLinearValues : kBandValues;
        auto host = vokt::Gfx(kAnalyzer);
        Prepare(host, mode, 300, 210);  // area (5, 5, 295, 205)
        std::vector<float> values(size_t(n), mode == 1 ? -130.76f : -119.89f);
        values[10] = 0.0f;
        values[11] = 7.0f;
        values[12] = 30.0f;
        values[13] = std::nanf("");
        host.set(kFill2Color, L"RGB(1,2,3)");
        host.set(kCaptureBlob, Block(n, values, values));
        Recording const r = host.render();
        auto const curves = r.of(DrawOp::DrawLines);
        ASSERT_EQ(curves.size(), 2u);
        auto const& p = curves[1].points;  // channel 1, drawn after channel 2
        ASSERT_EQ(p.size(), size_t(n));
        EXPECT_EQ(p[0].y, 204.0f);  // silence at b - 1
        EXPECT_FLOAT_EQ(p[10].y, 5.0f + 1.0f + 7.0f / 77.0f * 200.0f);
        EXPECT_EQ(p[11].y, 6.0f);
        EXPECT_EQ(p[12].y, 5.0f);
        EXPECT_EQ(p[13].y, 204.0f);
        // Spectrum x starts at 6 and steps by 289 / n.
        EXPECT_EQ(p[1].x, 6.0f + 289.0f / float(n));
        auto const fills = r.of(DrawOp::FillGeometry);
        ASSERT_EQ(fills.size(), 1u);  // channel 2 only has a fill colour
        EXPECT_EQ(fills[0].figures[0].start, Point(5, 205));
        EXPECT_EQ(fills[0].figures[0].points.back().y, 205.0f);
    }
}

// One spectrum layout case. shortLines lists the frequency lines cut to 10 pixels below the top;
// labels lists the frequency labels in draw order.
struct GridCase {
    int mode;
    float width;  // of the plot area and of the frequency label area
    std::vector<int> shortLines;
    std::vector<std::string> labels;
};

TEST(AnalyzerDisplay, SpectrumGridAndLabelsThinOutWithTheWidth) {
    std::vector<std::string> linearAll;
    // Linear labels " 1k" to " 9k" are padded with a space to the width of "10k" to "20k".
    for (int j = 1; j <= 20; ++j) linearAll.push_back((j < 10 ? " " : "") + std::to_string(j) + "k");
    GridCase const cases[] = {
        {1, 400, {}, linearAll},
        {1, 350, {}, {" 1k", " 2k", " 3k", " 4k", " 5k", " 6k", " 7k", " 8k", " 9k", "11k", "13k", "15k", "17k",
                      "19k"}},
        {1, 300, {9, 11, 13, 15, 17, 19},
         {" 1k", " 2k", " 3k", " 4k", " 5k", " 6k", " 7k", " 8k", " 9k", "11k", "13k", "15k", "17k", "19k"}},
        {1, 200, {1, 3, 5, 7, 9, 11, 13, 15, 17, 19},
         {" 1k", " 3k", " 5k", " 7k", " 9k", "11k", "13k", "15k", "17k", "19k"}},
        {2, 2100, {},
         {"20", "30", "40", "50", "60", "70", "80", "90", "100", "200", "300", "400", "500", "600", "700", "800", "900",
          " 1k", " 2k", " 3k", " 4k", " 5k", " 6k", " 7k", " 8k", " 9k", "10k", "12k", "14k", "16k", "18k", "20k"}},
        {2, 150, {1, 3, 4, 5, 7, 8, 10, 11, 12, 14, 15, 16, 18, 20, 22, 23, 24, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35},
         {"20", "50", "200", "900", " 2k", " 6k", "20k"}},
    };
    for (GridCase const& c : cases) {
        SCOPED_TRACE(std::to_string(c.mode) + " at " + std::to_string(int(c.width)));
        auto host = vokt::Gfx(kAnalyzer);
        // Control is width + 25 wide and 300 high, with labels on: the area runs from x 20 to 20 +
        // width and from y 20 to 295.
        Prepare(host, c.mode, c.width + 25, 300);
        host.set(kGridColor, L"RGB(80,80,80)");
        host.set(kLabelColor, L"RGB(200,200,200)");
        Recording const bg = Background(host.render());
        auto const lines = bg.of(DrawOp::DrawLine);
        // Linear mode draws 20 frequency lines and log mode 37, after the four dB lines.
        size_t const frequencies = c.mode == 1 ? 20 : 37;
        ASSERT_EQ(lines.size(), 4 + frequencies);
        float const top = 20.0f, bottom = 295.0f, left = 20.0f;
        // dB lines start 6% of the 275-pixel height below the top and are 275 / 3.7 apart.
        for (int k = 0; k < 4; ++k) EXPECT_FLOAT_EQ(lines[size_t(k)].points[0].y, top + 0.06f * 275 + k * 275 / 3.7f);
        std::vector<int> shortLines;
        for (size_t j = 0; j < frequencies; ++j) {
            DrawCall const& line = lines[4 + j];
            EXPECT_EQ(line.points[1].y, top);
            // Frequency lines are offset 4.5% of the width from the left. Linear mode spaces them
            // width / 21.9 apart; log mode places each at LogScale[j] of the width.
            float const x = left + 0.045f * c.width +
                            (c.mode == 1 ? float(j) * c.width / 21.9f : LogScale[j] * c.width);
            EXPECT_EQ(line.points[0].x, x);
            // A thinned line is drawn from top + 10 up to the top; the rest run from bottom - 1.
            if (line.points[0].y == top + 10)
                shortLines.push_back(int(j));
            else
                EXPECT_EQ(line.points[0].y, bottom - 1);
        }
        EXPECT_EQ(shortLines, c.shortLines);
        auto texts = Texts(bg);
        ASSERT_EQ(texts.size(), c.labels.size() + 4);
        EXPECT_EQ(std::vector<std::string>(texts.begin(), texts.end() - 4), c.labels);
        // Four dB labels always follow the frequency labels.
        EXPECT_EQ(std::vector<std::string>(texts.end() - 4, texts.end()),
                  (std::vector<std::string>{" 0", "-20", "-40", "-60"}));
    }
}

// At a width of 400 all 20 frequency labels remain. Splitting draws four dB labels per half,
// giving 8.
TEST(AnalyzerDisplay, SplitSpectrumHalvesTheDbLabelsButNotTheFrequencyLabels) {
    auto host = vokt::Gfx(kAnalyzer);
    Prepare(host, 1, 425, 300);
    host.set(kLabelColor, L"RGB(200,200,200)");
    host.set(kSplitChannels, true);
    auto const texts = Texts(Background(host.render()));
    EXPECT_EQ(texts.size(), 20u + 8u);
}

TEST(AnalyzerDisplay, LogScaleMarksEachFrequencyOnTheBandAxis) {
    for (int j = 0; j < int(LogScale.size()); ++j) {
        SCOPED_TRACE(j);
        double const f = LogScaleHz(j);
        // Example: j = 0 is 20 Hz, so 48 * log2(2) / 528 is about 0.0909, and LogScale[0] is about
        // 0.0459.
        EXPECT_NEAR(LogScale[size_t(j)] + 0.045, 48.0 * std::log2(f / 10.0) / 528.0, 0.002);
    }
    EXPECT_EQ(LogScaleHz(0), 20.0f);
    EXPECT_EQ(LogScaleHz(16), 900.0f);
    EXPECT_EQ(LogScaleHz(36), 20000.0f);
}

// Only the newest n = 2048 / zoom values are drawn: index 2048 - n + k for point k. Zoom 3 gives
// 682 points starting at index 1366. x is truncated to whole pixels from 6 in steps of 289 / (n -
// 0.9), and y = 105 - value * 200 / 2.15. The NaN at index 2047 becomes the last point, on the
// centre line.
TEST(AnalyzerDisplay, WaveformDrawsTheNewestPointsAtWholePixelSteps) {
    for (int zoom : {3, 10}) {
        SCOPED_TRACE(zoom);
        auto host = vokt::Gfx(kAnalyzer);
        Prepare(host, 3, 300, 210);  // area (5, 5, 295, 205)
        host.set(kWaveformZoom, zoom);
        std::vector<float> values(kWaveformValues);
        for (int i = 0; i < kWaveformValues; ++i) values[size_t(i)] = float(i) / 4096.0f;
        values[2047] = std::nanf("");
        host.set(kCaptureBlob, Block(kWaveformValues, values));
        auto const curves = host.render().of(DrawOp::DrawLines);
        ASSERT_EQ(curves.size(), 1u);
        auto const& p = curves[0].points;
        int const n = 2048 / zoom;
        ASSERT_EQ(p.size(), size_t(n));
        for (int k = 0; k < n - 1; ++k) {
            EXPECT_EQ(p[size_t(k)].x, 6.0f + std::trunc(float(k) * 289.0f / (float(n) - 0.9f)));
            EXPECT_EQ(p[size_t(k)].y, 105.0f - values[size_t(2048 - n + k)] * 200.0f / 2.15f);
        }
        EXPECT_EQ(p.back().y, 105.0f);  // NaN: the centre line
    }
}

bool Finite(Point p) { return std::isfinite(p.x) && std::isfinite(p.y); }

// Every coordinate of every call, in the targets too.
void ExpectFinite(Recording const& r) {
    for (DrawCall const& call : r.calls) {
        SCOPED_TRACE(call.describe());
        EXPECT_TRUE(Finite(Point(call.rect.left, call.rect.top)) && Finite(Point(call.rect.right, call.rect.bottom)));
        for (Point p : call.points) EXPECT_TRUE(Finite(p));
        for (auto const& figure : call.figures) {
            EXPECT_TRUE(Finite(figure.start));
            for (Point p : figure.points) EXPECT_TRUE(Finite(p));
        }
        EXPECT_TRUE(std::isfinite(call.strokeWidth));
    }
    // Bitmap targets carry their own recordings, so they are checked recursively.
    for (auto const& target : r.targets) ExpectFinite(*target);
}

// A fixed seed makes the 40 rounds repeatable. Blob sizes match the mode, so random bytes,
// including NaN and infinite floats, reach the drawing. Voices range from -4 to 135. Thickness and
// zoom go negative and beyond their clamps, and sides run from 0 to 1e7.
TEST(AnalyzerDisplay, BlobsOfAnyBytesOnAnyVoiceDrawOnlyFiniteCoordinates) {
    std::mt19937 random(35);
    int32_t const sizes[] = {BlockBytes(kScopeValues), BlockBytes(kLinearValues), BlockBytes(kBandValues),
                             BlockBytes(kWaveformValues)};
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE(round);
        ClockAt clock(random());
        auto host = vokt::Gfx(kAnalyzer);
        int const mode = int(random() % 4);
        host.set(kDisplayMode, mode);
        host.set(kPolyphonic, (random() & 1) != 0);
        host.set(kSplitChannels, (random() & 1) != 0);
        host.set(kLabelColor, (random() & 1) != 0 ? L"RGB(1,1,1)" : L"none");
        host.set(kGridColor, L"RGB(2,2,2)");
        host.set(kFill1Color, L"RGB(3,3,3)");
        host.set(kFill2Color, L"RGB(4,4,4)");
        host.set(kLineThickness, int(random() % 20) - 5);
        host.set(kWaveformZoom, int(random() % 30) - 5);
        float const sides[] = {0.0f, 1.0f, 12.0f, 30.0f, 300.0f, 2500.0f, 1e7f};
        host.arrange(sides[random() % 7], sides[random() % 7]);
        for (int k = 0; k < 6; ++k) {
            int32_t const voice = int32_t(random() % 140) - 4;
            std::vector<uint8_t> bytes(static_cast<size_t>(sizes[mode]));
            for (auto& b : bytes) b = uint8_t(random());
            host.set(kCaptureBlob, MpBlob(int32_t(bytes.size()), bytes.data()), voice);
            // Active flag is NaN or 0, so expiry is exercised along with odd active values.
            host.set(kVoicesActive, (random() & 1) != 0 ? std::nanf("") : 0.0f, voice);
        }
        ExpectFinite(host.render());
    }
}

TEST(AnalyzerDisplay, ALayoutThatIsNotFiniteDrawsNothing) {
    auto host = vokt::Gfx(kAnalyzer);
    Prepare(host, 0, std::nanf(""), 100);
    host.set(kCaptureBlob, Flat(kScopeValues, 0.5f));
    // Width NaN, or later infinity, draws nothing at all; a finite arrange restores the curve.
    EXPECT_TRUE(host.render().drewNothing());
    host.arrange(INFINITY, 100);
    EXPECT_TRUE(host.render().drewNothing());
    host.arrange(100, 100);
    EXPECT_EQ(host.render().of(DrawOp::DrawLines).size(), 1u);
}

}  // namespace
