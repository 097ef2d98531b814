// The drawing layer a graphics part sees: colours from sRGB bytes, the PNG header reader, the
// image cache, and the drawing wrappers as the recording context records them.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "platform/gmpi/drawing.h"
#include "platform/gmpi/gfx_base.h"
#include "platform/gmpi/image_cache.h"
#include "platform/gmpi/png_header.h"
#include "platform/host/gfx_host.h"
#include "platform/host/recording_graphics.h"
#include "support/support.h"

namespace {

using namespace GmpiDrawing;
using vok::host::DrawOp;
using vok::host::GfxHost;
using vok::host::Recording;

// Checks every one of the 256 sRGB-to-linear table entries against the IEC formula. Byte 0 is
// compared exactly because its expected value is 0, and a tolerance of expected * 1e-6 would then
// be zero as well. Every other byte may differ from the double result by at most one part in a
// million.
TEST(DrawingColor, TheSrgbTableFollowsTheIecFormula) {
    for (int byte = 0; byte < 256; ++byte) {
        SCOPED_TRACE(byte);
        double const c = byte / 255.0;
        // Bytes up to 0.04045 take the linear branch and the rest take the power curve. For
        // example, byte 10 gives c ≈ 0.0392 and so 0.0392 / 12.92 ≈ 0.00304, while byte 128 gives
        // c ≈ 0.502 and so ((0.502 + 0.055) / 1.055)^2.4 ≈ 0.216.
        double const expected = c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
        float const got = SrgbToLinear(uint8_t(byte));
        if (byte == 0) {
            EXPECT_EQ(got, 0.0f);
        } else {
            EXPECT_NEAR(got, expected, expected * 1e-6);
        }
    }
    // The top end must come out as exactly 1.0f, not merely close to it.
    EXPECT_EQ(SrgbToLinear(255), 1.0f);
    // FromArgb reads alpha from the top byte and scales it linearly, without the sRGB curve. Only
    // the colour bytes go through the table, so 0x80 becomes 128/255 while 0xFF red becomes 1.0.
    Color const c = Color::FromArgb(0x80FF0000u);
    EXPECT_EQ(c, Color(1.0f, 0.0f, 0.0f, 128.0f * (1.0f / 255.0f)));
    // Blue is the lowest byte, so 0x90 here must give the same value as a direct table lookup.
    EXPECT_EQ(Color::FromArgb(0xFF708090u).b, SrgbToLinear(0x90));
}

// Builds only the first 24 bytes of a PNG: the 8-byte signature, the IHDR length 13 as a
// big-endian word, the chunk type "IHDR", then width and height as 4 big-endian bytes each. The
// first case below shows that these 24 bytes are enough for PngSizeFromHeader.
std::vector<unsigned char> pngHeader(uint32_t width, uint32_t height) {
    std::vector<unsigned char> bytes = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
    for (uint32_t v : {width, height})
        for (int shift = 24; shift >= 0; shift -= 8) bytes.push_back((unsigned char)(v >> shift));
    return bytes;
}

// Each case gives the bytes, whether a size must be found, and which size it must be.
TEST(PngHeader, SizeOrNothing) {
    struct Case {
        char const* name;
        std::vector<unsigned char> bytes;
        bool found;
        SizeU size;
    };
    // Each broken header starts from a valid 3 x 4 header and spoils one byte, so any failure can
    // only come from that byte. Index 1 is the 'P' of the signature, index 12 is the first letter
    // of the chunk type, and index 11 is the low byte of the IHDR length, which changes 13 to 12.
    auto foreign = pngHeader(3, 4);
    foreign[1] = 'J';
    auto wrongChunk = pngHeader(3, 4);
    wrongChunk[12] = 'i';
    auto wrongLength = pngHeader(3, 4);
    wrongLength[11] = 12;
    auto shortHeader = pngHeader(3, 4);
    // Dropping the last byte of the height leaves 23 bytes.
    shortHeader.pop_back();
    // The case "largest" accepts 0x7FFFFFFF and "beyond the format" rejects 0x80000000, so the
    // reader must refuse any dimension above 2^31 - 1. It must refuse a zero dimension as well.
    Case const cases[] = {
        {"120 x 40", pngHeader(120, 40), true, {120, 40}},
        {"largest", pngHeader(0x7FFFFFFF, 1), true, {0x7FFFFFFF, 1}},
        {"zero width", pngHeader(0, 40), false, {}},
        {"zero height", pngHeader(40, 0), false, {}},
        {"beyond the format", pngHeader(0x80000000u, 1), false, {}},
        {"foreign signature", foreign, false, {}},
        {"first chunk not IHDR", wrongChunk, false, {}},
        {"IHDR of another length", wrongLength, false, {}},
        {"short", shortHeader, false, {}},
        {"empty", {}, false, {}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        auto size = gmpi::PngSizeFromHeader(c.bytes.data(), c.bytes.size());
        // ASSERT is used rather than EXPECT so that a wrong result ends the test before *size is
        // read from an empty optional.
        ASSERT_EQ(size.has_value(), c.found);
        if (c.found) {
            EXPECT_EQ(*size, c.size);
        }
    }
    // The file reader yields no size both for a path that does not exist and for a directory.
    EXPECT_FALSE(gmpi::PngSizeOfFile("/nonexistent/skin.png"));
    EXPECT_FALSE(gmpi::PngSizeOfFile("/tmp"));  // a folder
}

// A graphics part that loads a skin image by name.
class Skin : public gmpi_gui::MpGuiGfxBase, public ImageCacheClient {
public:
    // Fetches the image through the process-wide cache and passes both host interfaces, which lets
    // the cache ask the host to resolve the name. Each call writes into metadata, and the test
    // reads it after particular loads.
    Bitmap load(char const* name) { return ImageCache::instance().GetImage(getHost(), getGuiHost(), name, &metadata); }
    // Holds the metadata of the latest load. The test expects frameCount to be 1 after a good
    // image and 0 after the failed loads.
    ImageMetadata metadata;
};

// The images folder holds knob.png, which is only a 24-byte PNG header, and text.png, which is not
// a PNG at all. The size of knob.png therefore has to come from its header alone.
TEST(ImageCache, ResolvesThroughTheHostAndKeepsOneBitmapPerFileWhileClientsLive) {
    vokt::TempDir dir;
    auto header = pngHeader(120, 40);
    vokt::writeFile(dir.file("knob.png"), header);
    vokt::writeFile(dir.file("text.png"), {'n', 'o', 't', ' ', 'p', 'n', 'g'});
    vok::host::GfxHostOptions options;
    // Maps each name to a file in the temporary folder, except "missing", for which the resolver
    // reports that the name cannot be resolved. Each wide character is copied straight to a char,
    // which is enough for the ASCII names used here.
    options.resolver = [&](std::wstring const& name) -> std::optional<std::wstring> {
        if (name == L"missing") return std::nullopt;
        std::string narrow(name.begin(), name.end());
        std::string path = dir.file(narrow);
        return std::wstring(path.begin(), path.end());
    };
    // The cache is a singleton shared with other tests, so the growth is measured against its size
    // before this test.
    size_t const before = ImageCache::instance().size();
    {
        // The inner block bounds the lifetime of the host and its Skin, which is the cache's only
        // client here; the last check below depends on that.
        GfxHost host(new Skin(), options);
        Skin& skin = *host.module<Skin>();
        Bitmap knob = skin.load("knob.png");
        ASSERT_TRUE(knob);
        EXPECT_EQ(knob.GetSizeU(), (SizeU{120, 40}));
        EXPECT_EQ(skin.metadata.frameCount, 1);
        // Loading the same name a second time must return the same underlying bitmap, so the cache
        // keeps one bitmap per file.
        EXPECT_EQ(skin.load("knob.png").get(), knob.get());
        // text.png resolves to a real file but is not a PNG. "missing" fails in the resolver, and
        // the empty name fails as well; all three yield an empty Bitmap.
        EXPECT_FALSE(skin.load("text.png"));
        EXPECT_FALSE(skin.load("missing"));
        EXPECT_FALSE(skin.load(""));
        // A failed load leaves frameCount at 0, so the 1 from knob.png does not carry over.
        EXPECT_EQ(skin.metadata.frameCount, 0);
        // The check uses GE rather than an exact count, which leaves open how many of the later
        // loads reach the host. Only the first request is checked by name and type.
        ASSERT_GE(host.resourceRequests().size(), 3u);
        EXPECT_EQ(host.resourceRequests()[0].name, "knob.png");
        EXPECT_EQ(host.resourceRequests()[0].type, "Image");
        // Only knob.png adds an entry; the failed loads leave nothing in the cache.
        EXPECT_EQ(ImageCache::instance().size(), before + 1);
    }
    // The check is against 0, not against before. It passes only if the cache drops all its
    // entries once its last client is gone, and only if no client from another test is still
    // alive.
    EXPECT_EQ(ImageCache::instance().size(), 0u);  // the last client went
}

// Draws whatever the test hands it.
class Canvas : public gmpi_gui::MpGuiGfxBase {
public:
    // Optional. When it is unset, OnRender draws nothing and still returns MP_OK.
    std::function<void(Graphics&)> paint;
    ReturnCode OnRender(GmpiDrawing_API::IMpDeviceContext* context) override {
        Graphics g(context);
        if (paint) paint(g);
        return gmpi::MP_OK;
    }
};

// One call of each kind, an off-screen target among them.
void PaintEveryKind(Graphics& g) {
    // The NaN is passed through DrawLine unchanged so the recording can be checked to keep it.
    float const nan = std::numeric_limits<float>::quiet_NaN();
    {
        // Creating brushes, geometry and text formats is not recorded as a call. The function
        // yields nine top-level calls, indices 0 to 8, in the order the test below reads them.
        auto red = g.CreateSolidColorBrush(Color(1, 0, 0));
        auto fade = g.CreateLinearGradientBrush(Color(0, 0, 0, 0), Color(1, 1, 1), Point(1, 0), Point(9, 0));
        // The recording keeps the rectangle exactly as given and does not normalise it.
        g.FillRectangle(Rect(10, 10, 5, 5), red);  // inverted, as given
        // The negative corner radius is also kept as given.
        g.DrawRoundedRectangle(RoundedRect(Rect(0, 0, 4, 4), -2, 3), fade, 2.5f);
        g.PushAxisAlignedClip(Rect(0, 0, 20, 20));
        g.DrawLine(Point(nan, 0), Point(1, 1), red);
        g.PopAxisAlignedClip();
        // The recorded figure holds only the points added after BeginFigure, not the start point
        // (0, 0).
        auto geometry = g.GetFactory().CreatePathGeometry();
        auto sink = geometry.Open();
        sink.BeginFigure(Point(0, 0));
        sink.AddLines({Point(5, 0), Point(5, 5)});
        sink.EndFigure(FigureEnd::Closed);
        sink.Close();
        g.FillGeometry(geometry, red);
        auto format = g.GetFactory().CreateTextFormat(10.0f, "Arial", FontWeight::Bold);
        format.SetTextAlignment(TextAlignment::Center);
        // A format that was made reports an x-height of 5 at size 10. When creation is made to
        // fail, the format is null and its metrics read 0. The same function runs in both cases,
        // hence the test on format itself.
        EXPECT_EQ(format.GetFontMetrics().xHeight, format ? 5.0f : 0.0f);
        // Text drawn at a point is recorded as a box whose corner sits at that point.
        g.DrawTextW(L"\u00e9t\u00e9", format, Point(3, 4), red);
        // Creating the target is one call on the parent. Its Clear goes into the target's own
        // recording, and BeginDraw and EndDraw are not counted there.
        auto target = g.CreateCompatibleRenderTarget(Size(8, 6));
        target.BeginDraw();
        target.Clear(Color(0, 0, 1));
        target.EndDraw();
        // The drawn bitmap comes from the target, so the recording marks it as a target bitmap and
        // keeps its 8 x 6 size.
        g.DrawBitmap(target.GetBitmap(), Rect(0, 0, 8, 6), 0.5f, BitmapInterpolationMode::Linear, Rect(0, 0, 8, 6));
    }
}

// Renders PaintEveryKind once normally, then once with text formats made to fail.
TEST(RecordingGraphics, RecordsEveryCallExactlyAndNestsOffscreenTargets) {
    GfxHost host(new Canvas());
    host.arrange(50, 40);
    host.module<Canvas>()->paint = PaintEveryKind;
    Recording const r = host.render();
    // On failure, describe() prints the whole recording, which makes a shifted call index easy to
    // spot.
    ASSERT_EQ(r.calls.size(), 9u) << r.describe();
    EXPECT_EQ(r.size, Size(50, 40));
    EXPECT_EQ(r.calls[0].rect, Rect(10, 10, 5, 5));
    EXPECT_EQ(r.calls[0].brush.color, Color(1, 0, 0));
    EXPECT_EQ(r.calls[1].rounded, RoundedRect(Rect(0, 0, 4, 4), -2, 3));
    EXPECT_TRUE(r.calls[1].brush.gradient);
    EXPECT_EQ(r.calls[1].brush.stops.size(), 2u);
    EXPECT_EQ(r.calls[1].brush.end, Point(9, 0));
    EXPECT_EQ(r.calls[1].strokeWidth, 2.5f);
    EXPECT_EQ(r.calls[2].op, DrawOp::PushClip);
    EXPECT_TRUE(std::isnan(r.calls[3].points[0].x));
    EXPECT_EQ(r.calls[4].op, DrawOp::PopClip);
    ASSERT_EQ(r.calls[5].figures.size(), 1u);
    EXPECT_EQ(r.calls[5].figures[0].points, (std::vector<Point>{Point(5, 0), Point(5, 5)}));
    EXPECT_EQ(r.calls[6].text, "\xC3\xA9t\xC3\xA9");
    // The box runs 10000 units to the right of and below the point: 3 + 10000 and 4 + 10000.
    EXPECT_EQ(r.calls[6].rect, Rect(3, 4, 10003, 10004));  // text at a point: its box's corner there
    // Bold is recorded as weight 700, and centred alignment is recorded as 2.
    EXPECT_EQ(r.calls[6].format.weight, 700);
    EXPECT_EQ(r.calls[6].format.textAlignment, 2);
    EXPECT_EQ(r.calls[7].op, DrawOp::CreateTarget);
    ASSERT_EQ(r.targets.size(), 1u);
    // The one call in the target's recording is its Clear.
    EXPECT_EQ(r.targets[0]->calls.size(), 1u);
    ASSERT_TRUE(r.calls[8].bitmap.target);
    EXPECT_EQ(r.calls[8].bitmap.size, (SizeU{8, 6}));
    EXPECT_EQ(r.calls[8].opacity, 0.5f);
    // The single CreateTextFormat call counts as one format made.
    EXPECT_EQ(r.textFormatsMade, 1);

    // With formats failing, CreateTextFormat returns a null format. The DrawTextW call is then
    // dropped, and the failure is counted instead.
    host.setFailTextFormats(true);
    Recording const failed = host.render();
    EXPECT_EQ(failed.textFormatsFailed, 1);
    EXPECT_TRUE(failed.of(DrawOp::DrawText).empty());  // a null format draws nothing
}

// A host that keeps no calls counts the same calls, those refused left out, and keeps none.
TEST(RecordingGraphics, AHostThatKeepsNoCallsCountsThem) {
    // Runs once with text formats working and once with them failing, so the counts must match in
    // both cases.
    for (bool failTextFormats : {false, true}) {
        SCOPED_TRACE(failTextFormats ? "text formats fail" : "text formats made");
        // keeping records every call. counting only counts the calls, and its options differ in
        // keepDrawCalls alone.
        GfxHost keeping(new Canvas(), {.failTextFormats = failTextFormats});
        GfxHost counting(new Canvas(), {.failTextFormats = failTextFormats, .keepDrawCalls = false});
        for (GfxHost* host : {&keeping, &counting}) {
            host->arrange(50, 40);
            host->module<Canvas>()->paint = PaintEveryKind;
        }
        Recording const kept = keeping.render(), counted = counting.render();
        // Here made is the number of calls kept.
        EXPECT_EQ(kept.made, int64_t(kept.calls.size()));
        EXPECT_EQ(counted.made, kept.made);
        EXPECT_TRUE(counted.calls.empty());
        // drewNothing is false even though no calls are kept, so it must depend on the count
        // rather than on the list of calls.
        EXPECT_FALSE(counted.drewNothing());
        ASSERT_EQ(counted.targets.size(), 1u);
        // The target's single Clear is counted in the target's own recording.
        EXPECT_EQ(counted.targets[0]->made, 1);
    }
    // A call that the drawing layer refuses must be reported as an error and left out of the
    // count.
    GfxHost refused(new Canvas(), {.keepDrawCalls = false});
    refused.arrange(10, 10);
    refused.module<Canvas>()->paint = [](Graphics& g) {
        auto red = g.CreateSolidColorBrush(Color(1, 0, 0));
        g.FillRectangle(Rect(0, 0, 5, 5), red);
        // Passing a null format straight to the context bypasses the Graphics wrapper.
        g.getContext()->drawTextU("x", 1, nullptr, Rect(0, 0, 5, 5), red.get(), 0);  // no format: refused
    };
    // The expected error is registered before render, since the render is where the refusal
    // happens.
    refused.expectError("DrawText with no text format of this drawing layer, or a malformed text");
    // Only the FillRectangle is counted, so made is 1.
    EXPECT_EQ(refused.render().made, 1);
}

// Each kind of misuse is expected as a separate error, and they are registered in the order they
// occur while painting.
TEST(RecordingGraphics, MisuseIsAProtocolError) {
    GfxHost host(new Canvas());
    host.arrange(10, 10);
    host.module<Canvas>()->paint = [](Graphics& g) {
        // Pops a clip when none has been pushed.
        g.PopAxisAlignedClip();
        auto target = g.CreateCompatibleRenderTarget(Size(4, 4));
        target.Clear(Color(0, 0, 0));  // before BeginDraw
        // This clip is never popped, so its error can only come after OnRender returns.
        g.PushAxisAlignedClip(Rect(0, 0, 5, 5));
    };
    host.expectError("PopClip without a clip pushed");
    host.expectError("Clear on an off-screen target outside BeginDraw/EndDraw");
    host.expectError("a clip left pushed after OnRender");
    host.render();
}

}  // namespace
