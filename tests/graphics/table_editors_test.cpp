// The curve, waveform and wave-shape editors: pointer positions to table entries and values, line
// stepping between moves, the blobs they publish (byte for byte against python3's struct.pack),
// blobs that arrive mid-drag or do not decode, labels, grid and curve drawing, and the hostile
// values (NaN or huge table entries, ranges and pointer positions) that must stay out of the table
// and out of integer conversions; a drag line never walks more rows than the pointer can reach,
// also when the padding moves the plot mid-drag (the points it sets counted).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "modules/types/curveblobs.h"
#include "modules/graphics/curve_editor.h"
#include "modules/graphics/shape_editor.h"
#include "modules/graphics/waveform_editor.h"
#include "support/hosts.h"
#include "support/renderer.h"
#include "support/support.h"

namespace {

using namespace GmpiDrawing;
using vok::host::DrawCall;
using vok::host::DrawOp;
using vok::host::GfxHost;
using vok::host::Recording;
using Editor = vok::gfx::TableEditor;

float const kNaN = std::numeric_limits<float>::quiet_NaN();
float const kInf = std::numeric_limits<float>::infinity();

Editor& editor(GfxHost& host) { return *host.module<Editor>(); }
float entry(GfxHost& host, int i) { return editor(host).table().Item(i); }

// An editable editor of the size, padding 0.
void Place(GfxHost& host, float width, float height) {
    host.set(Editor::kEditable, true);
    host.arrange(width, height);
}

void Click(GfxHost& host, float x, float y) {
    host.press(x, y);
    host.release(x, y);
}

// The blobs published on pin 0.
std::vector<MpBlob> Published(GfxHost const& host) { return host.transmitted<MpBlob>(Editor::kTable); }

TEST(TableEditors, PointerToEntryAndValue) {
    struct Case {
        wchar_t const* id;
        float width, height;
        bool labels;
        float x, y;
        int index;
        float value;
    };
    Case const cases[] = {
        // Curve, 125 x 125 with labels: plot origin (20, 20), 100 x 100; range 10.
        {L"VokCurveCtrl", 125, 125, true, 20, 20, 0, 1.0f},
        {L"VokCurveCtrl", 125, 125, true, 120, 70, 511, 0.5f},
        {L"VokCurveCtrl", 125, 125, true, 71, 150, 261, 0.0f},
        {L"VokCurveCtrl", 125, 125, true, 71.9f, 69.9f, 261, 0.51f},  // truncated to (71, 69)
        {L"VokCurveCtrl", 125, 125, true, -40, -40, 0, 1.0f},
        {L"VokCurveCtrl", 100, 100, false, 99.9f, 0, 506, 1.0f},
        // Waveform, 101 x 100: +1 at the top, -1 at the bottom; x as it arrives.
        {L"VokWaveCtrl", 101, 100, false, 0, 0, 0, 1.0f},
        {L"VokWaveCtrl", 101, 100, false, 50.3f, 50, 127, 0.0f},
        {L"VokWaveCtrl", 101, 100, false, 50.9f, 75, 129, -0.5f},
        {L"VokWaveCtrl", 101, 100, false, 200, 130, 255, -1.0f},
        // Wave shape, 125 x 125 with labels: +0.5 at the top, -0.5 at the bottom.
        {L"VokWaveshapeCtrl", 125, 125, true, 20, 20, 0, 0.5f},
        {L"VokWaveshapeCtrl", 125, 125, true, 120, 70, 509, 0.0f},
        {L"VokWaveshapeCtrl", 125, 125, true, 70, 120, 254, -0.5f},  // 254.5 to the even index
        {L"VokWaveshapeCtrl", 125, 125, true, 70, 400, 254, -0.5f},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(testing::Message() << vok::host::ToUtf8(c.id) << " at (" << c.x << ", " << c.y << ")");
        GfxHost host = vokt::Gfx(c.id);
        Place(host, c.width, c.height);
        bool const curve = std::wstring(c.id) == L"VokCurveCtrl";
        if (c.labels) host.set(curve ? int32_t(SemCurveCtrlXP::kLabelColor) : int32_t(SemShapeCtrlXP::kLabelColor), L"RGB(0,0,0)");
        if (curve) host.set(SemCurveCtrlXP::kRange, 10.0f);
        Editor& e = editor(host);
        EXPECT_EQ(e.indexAt(c.x), c.index);
        e.OnDeltaGen(e.indexAt(c.x), e.rowAt(c.y));
        EXPECT_FLOAT_EQ(entry(host, c.index), c.value);
        int nonzero = 0;
        for (int i = 0; i < editor(host).table().Size(); ++i) nonzero += entry(host, i) != 0.0f;
        EXPECT_EQ(nonzero, c.value != 0.0f ? 1 : 0);
    }
}

// The "%s" blob of the values, as python3's struct.pack writes it, in hex.
std::string PythonBlob(char const* tag, std::string const& values) {
    std::string const script = "import struct\nv = " + values + "\nprint(struct.pack('<4sii%df' % len(v), b'" + tag +
                               "', 8, len(v), *v).hex())\n";
    vokt::CommandResult const result = vokt::run({vokt::kPython, "-c", script});
    EXPECT_EQ(result.status, 0);
    return result.out.substr(0, result.out.find('\n'));
}

std::string Hex(MpBlob const& blob) {
    std::string out;
    char two[3];
    for (int32_t i = 0; i < blob.getSize(); ++i) {
        std::snprintf(two, sizeof two, "%02x", blob.getData()[i]);
        out += two;
    }
    return out;
}

TEST(TableEditors, NewEditorsPublishTheirBlobsByteForByte) {
    VOKT_REQUIRE_TOOL(vokt::kPython);
    struct Case {
        wchar_t const* id;
        char const* tag;
        float x, y;
        size_t bytes;
        char const* values;
    };
    Case const cases[] = {
        {L"VokCurveCtrl", "CRVE", 0, 0, 2060, "[0.1] + [0.0] * 511"},  // range 1: 0.1 at the top
        {L"VokWaveCtrl", "WAVE", 99.9f, 75, 1036, "[0.0] * 255 + [-0.5]"},
        {L"VokWaveshapeCtrl", "WSHP", 0, 25, 2052, "[0.25] + [0.0] * 509"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.tag);
        GfxHost host = vokt::Gfx(c.id);
        Place(host, 100, 100);
        if (std::string(c.tag) == "CRVE") host.set(SemCurveCtrlXP::kRange, 1.0f);
        Click(host, c.x, c.y);
        std::vector<MpBlob> const sent = Published(host);
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(size_t(sent[0].getSize()), c.bytes);
        EXPECT_EQ(Hex(sent[0]), PythonBlob(c.tag, c.values));
        // The same table again sends nothing.
        Click(host, c.x, c.y);
        EXPECT_EQ(Published(host).size(), 1u);
    }
}

TEST(TableEditors, MovesStepEveryIndexOfTheLine) {
    // 511 wide and 100 high without labels: index = x, and row y writes 1 - y / 100 at range 10.
    GfxHost host = vokt::Gfx(L"VokCurveCtrl");
    Place(host, 511, 100);
    host.set(SemCurveCtrlXP::kRange, 10.0f);
    host.press(10, 40);
    EXPECT_EQ(host.move(13, 40), gmpi::MP_OK);
    for (int i = 9; i <= 14; ++i) EXPECT_FLOAT_EQ(entry(host, i), i >= 10 && i <= 13 ? 0.6f : 0.0f) << i;
    int64_t const redraws = host.redraws();
    host.move(13.5f, 40.9f);  // the same index and pixel: nothing set, no redraw
    EXPECT_EQ(host.redraws(), redraws);
    // Steeper than one index per pixel: the last point at an index wins.
    host.move(20, 0);
    host.move(21, 100);
    EXPECT_NEAR(entry(host, 20), 0.5f, 0.011f);
    EXPECT_EQ(entry(host, 21), 0.0f);
    // Far outside: clamped to the first entry and the top.
    host.move(-300, -50);
    EXPECT_FLOAT_EQ(entry(host, 0), 1.0f);
    host.clearTransmits();
    EXPECT_EQ(host.release(-300, -50), gmpi::MP_OK);
    ASSERT_EQ(Published(host).size(), 1u);
    vok::Buffer<float> published;
    ASSERT_TRUE(BlobCurve::Read(Published(host)[0], &published));
    ASSERT_EQ(published.Size(), 512);
    for (int i = 0; i < 512; ++i) ASSERT_EQ(published.Item(i), entry(host, i)) << i;
}

TEST(TableEditors, PressReleaseAndEditable) {
    GfxHost host = vokt::Gfx(L"VokWaveCtrl");
    host.arrange(100, 100);
    // Not editable: mouse down all the same, the press not handled, nothing edited or sent.
    EXPECT_EQ(host.press(10, 10), gmpi::MP_UNHANDLED);
    EXPECT_EQ(host.value<bool>(SemWaveCtrlXP::kMouseDown), true);
    EXPECT_FALSE(host.captured());
    EXPECT_EQ(host.move(20, 20), gmpi::MP_UNHANDLED);
    EXPECT_EQ(host.release(10, 10), gmpi::MP_UNHANDLED);
    EXPECT_EQ(host.value<bool>(SemWaveCtrlXP::kMouseDown), false);
    EXPECT_EQ(entry(host, 25), 0.0f);
    EXPECT_TRUE(Published(host).empty());
    EXPECT_EQ(host.press(10, 10, gmpi_gui::kPointerSecondButton), gmpi::MP_UNHANDLED);
    EXPECT_EQ(host.value<bool>(SemWaveCtrlXP::kMouseDown), false);

    // Editable is read only at the press.
    host.set(SemWaveCtrlXP::kEditable, true);
    EXPECT_EQ(host.press(10, 10), gmpi::MP_OK);
    host.set(SemWaveCtrlXP::kEditable, false);
    host.move(30, 10);
    EXPECT_EQ(host.release(30, 10), gmpi::MP_OK);
    EXPECT_FLOAT_EQ(entry(host, 26), 0.8f);  // 25.5 and 76.5 round to the even index
    EXPECT_FLOAT_EQ(entry(host, 76), 0.8f);
    EXPECT_EQ(Published(host).size(), 1u);

    // A plot without width or height is not editable.
    host.set(SemWaveCtrlXP::kEditable, true);
    host.set(SemWaveCtrlXP::kPadding, 50);
    EXPECT_EQ(host.press(50, 50), gmpi::MP_UNHANDLED);
    EXPECT_FALSE(host.captured());
    host.release(50, 50);
}

TEST(TableEditors, BlobsArrivingAndFailing) {
    GfxHost host = vokt::Gfx(L"VokWaveshapeCtrl");
    Place(host, 100, 100);
    // A wave shape of 3 values: 5 entries, 3 drawn, edited and published.
    float const three[] = {0.1f, 0.2f, 0.3f};
    host.set(SemShapeCtrlXP::kShape, BlobWaveshape::Create(three, 3));
    EXPECT_EQ(editor(host).table().Size(), 5);
    EXPECT_EQ(editor(host).editedCount(), 3);
    host.set(SemShapeCtrlXP::kLineColor, L"RGB(0,0,0)");
    EXPECT_EQ(host.render().of(DrawOp::DrawLines).at(0).points.size(), 3u);
    host.press(0, 0);
    host.move(99, 0);
    host.release(99, 0);
    std::vector<MpBlob> sent = Published(host);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].getSize(), 24);
    vok::Buffer<float> decoded;
    ASSERT_TRUE(BlobWaveshape::Read(sent[0], &decoded));
    EXPECT_EQ(decoded.Item(0), 0.5f);
    EXPECT_EQ(decoded.Item(2), 0.5f);

    // A blob mid-drag replaces the table; the drag edits and publishes the new one.
    host.clearTransmits();
    host.press(0, 99);
    float const four[] = {0.4f, 0.4f, 0.4f, 0.4f};
    host.set(SemShapeCtrlXP::kShape, BlobWaveshape::Create(four, 4));
    host.move(0, 50);
    host.release(0, 50);
    sent = Published(host);
    ASSERT_EQ(sent.size(), 1u);
    ASSERT_TRUE(BlobWaveshape::Read(sent[0], &decoded));
    EXPECT_EQ(decoded.Size(), 6);
    EXPECT_EQ(decoded.Item(0), 0.0f);
    EXPECT_EQ(decoded.Item(1), 0.4f);

    // A blob that does not decode zeroes the table, guard entries included, and keeps its length.
    unsigned char const junk[] = {'W', 'S', 'H', 'P', 9, 0, 0, 0};
    host.set(SemShapeCtrlXP::kShape, MpBlob(int32_t(sizeof junk), junk));
    EXPECT_EQ(editor(host).table().Size(), 6);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(entry(host, i), 0.0f);
    host.set(SemShapeCtrlXP::kShape, MpBlob());
    EXPECT_EQ(editor(host).table().Size(), 6);
}

TEST(TableEditors, OnePointIsALevelLineAndNoneIsNoLine) {
    GfxHost host = vokt::Gfx(L"VokCurveCtrl");
    Place(host, 100, 100);
    host.set(SemCurveCtrlXP::kRange, 10.0f);
    host.set(SemCurveCtrlXP::kLineColor, L"RGB(0,0,0)");
    float const half = 0.5f;
    host.set(SemCurveCtrlXP::kCurve, BlobCurve::Create(&half, 1));
    EXPECT_EQ(host.render().of(DrawOp::DrawLines).at(0).points, (std::vector<Point>{Point(0, 50), Point(100, 50)}));
    Click(host, 70, 20);
    EXPECT_FLOAT_EQ(entry(host, 0), 0.8f);
    host.set(SemCurveCtrlXP::kCurve, BlobCurve::Create(&half, 0));
    EXPECT_EQ(editor(host).table().Size(), 0);
    EXPECT_TRUE(host.render().of(DrawOp::DrawLines).empty());
    Click(host, 70, 20);
    EXPECT_EQ(host.value<MpBlob>(SemCurveCtrlXP::kCurve).getSize(), 12);
}

TEST(TableEditors, LabelsCountTextAndPlace) {
    struct Case {
        wchar_t const* id;
        float height;
        float range;
        std::vector<std::string> texts;
    };
    Case const cases[] = {
        {L"VokCurveCtrl", 55, 10, {}},
        {L"VokCurveCtrl", 56, 10, {" 0", " 5", "10"}},
        {L"VokCurveCtrl", 120, 10, {" 0", " 5", "10"}},
        {L"VokCurveCtrl", 125, 10, {" 0", " 1", " 2", " 3", " 4", " 5", " 6", " 7", " 8", " 9", "10"}},
        {L"VokCurveCtrl", 120, -3, {" 0", " 0", " 0"}},  // the 0.1 V floor
        {L"VokCurveCtrl", 120, kNaN, {" 0", " 0", " 0"}},
        {L"VokCurveCtrl", 120, 3e38f, {" 0", "150000000", "300000000"}},  // cut at 9 characters
        {L"VokWaveshapeCtrl", 120, 0, {"-5", " 0", " 5"}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(testing::Message() << vok::host::ToUtf8(c.id) << ", height " << c.height << ", range " << c.range);
        GfxHost host = vokt::Gfx(c.id);
        Place(host, 40, c.height);  // too narrow for the labels along the top
        bool const curve = std::wstring(c.id) == L"VokCurveCtrl";
        host.set(curve ? int32_t(SemCurveCtrlXP::kLabelColor) : int32_t(SemShapeCtrlXP::kLabelColor), L"RGB(1,2,3)");
        if (curve) host.set(SemCurveCtrlXP::kRange, c.range);
        std::vector<DrawCall> const labels = host.render().of(DrawOp::DrawText);
        ASSERT_EQ(labels.size(), c.texts.size());
        float const hv = c.height - 25.0f;
        for (size_t k = 0; k < labels.size(); ++k) {
            int const i = labels.size() == 3 ? int(k) * 5 : int(k);
            EXPECT_EQ(labels[k].text, c.texts[k]);
            EXPECT_EQ(labels[k].rect.left, 2.0f);
            EXPECT_FLOAT_EQ(labels[k].rect.top, (c.height - 5.0f) - float(i) * hv / 10.0f - 5.0f);  // x-height 5
            EXPECT_EQ(labels[k].format.family, "Arial");
            EXPECT_EQ(labels[k].format.weight, 700);
            EXPECT_EQ(labels[k].format.size, 10.0f);
            EXPECT_EQ(labels[k].brush.color, Color::FromArgb(0xFF010203u));
        }
    }
    // Along the top: the text of i at l + 13 + i x (W - 25) / 10.
    GfxHost host = vokt::Gfx(L"VokWaveshapeCtrl");
    Place(host, 125, 40);
    host.set(SemShapeCtrlXP::kPadding, 2);
    host.set(SemShapeCtrlXP::kLabelColor, L"RGB(1,2,3)");
    std::vector<DrawCall> const top = host.render().of(DrawOp::DrawText);
    ASSERT_EQ(top.size(), 3u);
    EXPECT_EQ(top[2].text, " 5");
    EXPECT_EQ(top[2].rect.left, 2.0f + 13.0f + 96.0f);
    EXPECT_EQ(top[2].rect.top, 4.0f);
}

TEST(TableEditors, GridAndCurve) {
    GfxHost host = vokt::Gfx(L"VokCurveCtrl");
    Place(host, 150, 150);
    host.set(SemCurveCtrlXP::kPadding, 10);
    host.set(SemCurveCtrlXP::kGridColor, L"RGB(9,9,9)");
    host.set(SemCurveCtrlXP::kLineColor, L"RGB(0,0,255)");
    host.set(SemCurveCtrlXP::kFillColor, L"RGB(0,255,0)");
    host.set(SemCurveCtrlXP::kRange, 10.0f);
    float const values[] = {0.0f, 0.25f, 2.0f, -1.0f, kNaN};
    host.set(SemCurveCtrlXP::kCurve, BlobCurve::Create(values, 5));
    Recording recording = host.render();
    std::vector<DrawCall> const lines = recording.of(DrawOp::DrawLine);
    ASSERT_EQ(lines.size(), 23u);  // 11 + 11 on a 130-unit plot, and the diagonal
    EXPECT_EQ(lines[1].points, (std::vector<Point>{Point(10, 23), Point(140, 23)}));
    EXPECT_EQ(lines[22].points, (std::vector<Point>{Point(10, 140), Point(139, 10)}));
    EXPECT_EQ(recording.of(DrawOp::DrawRectangle).at(0).rect, Rect(10, 10, 139, 139));
    // Points: x = l + (i w - 1) / (N - 1); values clamped to the plot, NaN as 0, rounded pixels.
    std::vector<Point> const expected = {Point(9.75f, 140), Point(42.25f, 108), Point(74.75f, 10), Point(107.25f, 140),
                                         Point(139.75f, 140)};
    EXPECT_EQ(recording.of(DrawOp::DrawLines).at(0).points, expected);
    auto const fill = recording.of(DrawOp::FillGeometry).at(0);
    ASSERT_EQ(fill.figures.size(), 1u);
    EXPECT_EQ(fill.figures[0].start, Point(10, 140));
    EXPECT_EQ(fill.figures[0].points[1], expected[1]);
    EXPECT_EQ(fill.figures[0].points[4], Point(139.75f, 140));
    EXPECT_EQ(fill.figures[0].end, int32_t(FigureEnd::Closed));

    // A small plot: grid lines at 0, 5 and 10 tenths.
    host.arrange(80, 80);
    EXPECT_EQ(host.render().of(DrawOp::DrawLine).size(), 7u);
}

TEST(TableEditors, CurveIsFilledUnderItsLine) {
    GfxHost host = vokt::Gfx(L"VokCurveCtrl");
    Place(host, 100, 100);
    host.set(SemCurveCtrlXP::kRange, 10.0f);
    host.set(SemCurveCtrlXP::kBackgroundColor, L"RGB(255,255,255)");
    host.set(SemCurveCtrlXP::kLineColor, L"RGB(0,0,0)");
    host.set(SemCurveCtrlXP::kFillColor, L"RGB(0,160,0)");
    float const ramp[] = {0.0f, 0.25f, 0.5f, 0.75f, 1.0f};
    host.set(SemCurveCtrlXP::kCurve, BlobCurve::Create(ramp, 5));
    vokt::Image const image = vokt::Render(host.render());
    auto green = [](uint32_t pixel) { return ((pixel >> 8) & 0xFF) > 120 && ((pixel >> 16) & 0xFF) < 60; };
    EXPECT_TRUE(green(image.at(60, 70)));   // under the rising line
    EXPECT_FALSE(green(image.at(20, 60)));  // above it
    EXPECT_EQ(image.at(20, 60), 0xFFFFFFFFu);
}

TEST(TableEditors, WaveformDrawing) {
    GfxHost host = vokt::Gfx(L"VokWaveCtrl");
    Place(host, 100, 101);
    host.set(SemWaveCtrlXP::kScaleColor, L"RGB(9,9,9)");
    host.set(SemWaveCtrlXP::kLineColor, L"RGB(0,0,255)");
    host.set(SemWaveCtrlXP::kFillColor, L"RGB(0,255,0)");
    float const values[] = {0.5f, -2.0f, kNaN, 1e30f};
    host.set(SemWaveCtrlXP::kWave, BlobWaveform::Create(values, 4));
    Recording const recording = host.render();
    EXPECT_EQ(recording.of(DrawOp::DrawLine).at(0).points, (std::vector<Point>{Point(0, 50.5f), Point(99, 50.5f)}));
    EXPECT_EQ(recording.of(DrawOp::DrawRectangle).at(0).rect, Rect(0, 0, 99, 100));
    // c - round(T H / 2): beyond +-1 drawn beyond the plot, NaN on the centre line.
    std::vector<Point> const points = recording.of(DrawOp::DrawLines).at(0).points;
    ASSERT_EQ(points.size(), 4u);
    EXPECT_EQ(points[0], Point(-1.0f / 3.0f, 25.5f));  // round(25.25) = 25
    EXPECT_EQ(points[1].y, 151.5f);
    EXPECT_EQ(points[2].y, 50.5f);
    EXPECT_LT(points[3].y, -1e30f);
    EXPECT_EQ(recording.of(DrawOp::FillGeometry).at(0).figures.at(0).start, Point(0, 50.5f));
}

TEST(TableEditors, HostileRangesPositionsAndMenus) {
    // A range that is no number counts as 0.1 V: the top of the plot is 0.01, never NaN.
    for (float range : {kNaN, kInf, -kInf, -5.0f}) {
        SCOPED_TRACE(range);
        GfxHost host = vokt::Gfx(L"VokCurveCtrl");
        Place(host, 100, 100);
        host.set(SemCurveCtrlXP::kRange, range);
        Click(host, 0, 0);
        vok::Buffer<float> published;
        ASSERT_TRUE(BlobCurve::Read(Published(host).at(0), &published));
        EXPECT_FLOAT_EQ(published.Item(0), 0.01f);
    }
    // Pointer positions anywhere: clamped rows, indexes in the table, quick lines, numbers only.
    for (wchar_t const* id : {L"VokCurveCtrl", L"VokWaveCtrl", L"VokWaveshapeCtrl"}) {
        SCOPED_TRACE(vok::host::ToUtf8(id));
        GfxHost host = vokt::Gfx(id);
        Place(host, 100, 100);
        EXPECT_EQ(editor(host).rowAt(1e30f), 100 + vok::gfx::kPointerReach);
        EXPECT_EQ(editor(host).rowAt(-kInf), -vok::gfx::kPointerReach);
        host.press(5, 5);
        host.move(1e30f, -1e30f);
        host.move(kNaN, kInf);
        host.move(-kInf, kNaN);
        host.move(3e9f, -3e9f);
        host.set(Editor::kPadding, 1 << 27);  // see DragLinesStayWithinThePointersReach
        host.move(5, 6);
        host.set(Editor::kPadding, 0);
        host.move(5, 5);
        host.release(0, 0);
        for (int i = 0; i < editor(host).table().Size(); ++i) ASSERT_FALSE(std::isnan(entry(host, i)));
        // Huge layouts and paddings: nothing to edit, nothing undefined.
        host.set(Editor::kPadding, std::numeric_limits<int32_t>::max());
        EXPECT_EQ(host.press(5, 5), gmpi::MP_UNHANDLED);
        host.release(5, 5);
        host.set(Editor::kPadding, std::numeric_limits<int32_t>::min());
        host.arrange(1e30f, kNaN);
        host.press(5, 5);
        host.release(5, 5);
        host.render();
        // Menu texts go out as UTF-8, whatever the process locale.
        host.set(Editor::kMenuItems, L"S\u00e4ge,\u266b=7");
        auto const menu = host.menu(1, 1);
        ASSERT_EQ(menu.items.size(), 2u);
        EXPECT_EQ(menu.items[0].text, "S\xc3\xa4ge");
        EXPECT_EQ(menu.items[1].text, "\xe2\x99\xab");
        EXPECT_EQ(host.choose(7), gmpi::MP_OK);
        EXPECT_EQ(host.transmitted<int32_t>(Editor::kMenuChoice), (std::vector<int32_t>{7, -1}));
    }
}

// The shared editing model on an unlabelled plot, counting the points its lines set.
class CountingEditor final : public Editor {
public:
    CountingEditor() : Editor(256, 0) {}
    void OnDeltaGen(int x, int y) override {
        ++points;
        Editor::OnDeltaGen(x, y);
    }
    int64_t points = 0;

protected:
    vok::gfx::PointerPlot pointerPlot() const override { return pointerPlotOf(false); }
    float valueAt(double dy, double h) const override { return float(1.0 - dy / h); }
    bool decode(MpBlob const&) override { return false; }
    MpBlob encode() const override { return {}; }
};

TEST(TableEditors, DragLinesStayWithinThePointersReach) {
    // Rows are clamped to kPointerReach around the plot, so one move's line sets at most the
    // rows of that window, or the table's entries, plus its first point.
    constexpr int64_t kMostPoints = 2 * vok::gfx::kPointerReach + 100 + 1;
    GfxHost host(new CountingEditor());
    CountingEditor& counting = *host.module<CountingEditor>();
    Place(host, 100, 100);
    host.press(5, 5);
    struct Move {
        char const* what;
        int32_t padding;
        float x, y;
    };
    Move const moves[] = {
        {"far away", 0, 1e30f, -1e30f},
        {"not a number", 0, kNaN, kInf},
        {"back the other way", 0, 3e9f, 3e9f},
        // The plot's origin moves a hundred million rows away mid-drag (and back): each line
        // starts within the rows the pointer can reach now, not at the last row.
        {"padding 2^27", 1 << 27, 5, 6},
        {"padding 0 again", 0, 5, 5},
        {"padding -2^27", -(1 << 27), 5, 6},
        {"padding 0 once more", 0, 5, 5},
    };
    for (Move const& m : moves) {
        SCOPED_TRACE(m.what);
        host.set(Editor::kPadding, m.padding);
        counting.points = 0;
        host.move(m.x, m.y);
        EXPECT_LE(counting.points, kMostPoints);
    }
    host.release(5, 5);
}

}  // namespace
