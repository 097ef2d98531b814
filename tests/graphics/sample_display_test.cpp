// The sample display and the sample point overlay on the recording context: the bands drawn from a
// summary (view range, zoom, clamping, stereo), the cached picture and when it is rebuilt,
// "Processing...", loading files by path or resource, giving up a run, deleting the display in the
// middle of one, rendering while the worker reports, and the overlay's lines and shading.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <limits>
#include <memory>
#include <thread>
#include <vector>

#include "modules/graphics/sample_display.h"
#include "modules/graphics/sample_point_overlay.h"
#include "platform/gmpi/utf8.h"
#include "sample_files.h"
#include "support/hosts.h"
#include "support/renderer.h"

namespace {

using namespace GmpiDrawing;
using Display = SemSampleDisplayXP;
using Overlay = SemSamplePointOverlayXP;
using vok::host::DrawCall;
using vok::host::DrawOp;
using vok::host::GfxHost;
using vok::host::Recording;

// Module names passed to vokt::Gfx to build a host around the display or the overlay.
constexpr wchar_t kDisplay[] = L"VokSampleDisplay";
constexpr wchar_t kOverlay[] = L"VokSamplePointOverlay";
// These match the colours that Colour sets (red fill, blue line, grey background), so each check
// can tell which brush drew a call.
Color const kRed = Color::FromArgb(0xFFFF0000u);
Color const kBlue = Color::FromArgb(0xFF0000FFu);
Color const kGrey = Color::FromArgb(0xFF808080u);
// Hostile values for view ends, zoom and overlay points; each test expects them to be clamped or
// to fall back to a finite result.
float const kNaN = std::numeric_limits<float>::quiet_NaN();
float const kInf = std::numeric_limits<float>::infinity();

// Widens one byte to one wide character with no UTF-8 decoding. The paths it widens here come from
// the temporary directory and SoxFile.
std::wstring Wide(std::string const& s) { return std::wstring(s.begin(), s.end()); }

// The display module behind a host. The tests use it to call the summary callbacks directly and to
// read the worker and the shown state.
Display* DisplayOf(GfxHost& host) { return host.module<Display>(); }

// What the worker would report: one run with these minima and maxima (per channel, in order).
void Report(GfxHost& host, std::vector<std::vector<float>> const& buffers) {
    // Buffers come in min, max order per channel, so buffers.size() / 2 is the channel count:
    // {minima, maxima} is mono, and four buffers are stereo.
    Display* d = DisplayOf(host);
    // These wrappers point into the caller's vectors, which must outlive OnSummary.
    std::vector<vok::Buffer<float>> own;
    for (auto const& b : buffers) own.emplace_back(b.data(), int(b.size()), 8);
    // Start, summary, end is the order a run reports in. OnStartSummary alone leaves the display
    // showing "Processing...".
    d->OnStartSummary();
    d->OnSummary(int(buffers.size() / 2), own.data());
    d->OnEndSummary();
}

// Sets every pin that shapes the picture to a known value. The hostile-pin loop calls it again
// each time, so only one pin is hostile at a time.
void Colour(GfxHost& host) {
    host.set(Display::kBackground, L"RGB(128,128,128)");
    host.set(Display::kFillColor, L"RGB(255,0,0)");
    host.set(Display::kLineColor, L"RGB(0,0,255)");
    host.set(Display::kZoom, 1.0f);
    host.set(Display::kViewStart, 0.0f);
    host.set(Display::kViewEnd, 1.0f);
}

// The picture a render drew (its recording), or null.
std::shared_ptr<Recording const> Picture(Recording const& r) {
    // The display draws its cached picture as a DrawBitmap whose target is the picture's own
    // recording. Null means no picture was drawn.
    for (DrawCall const& c : r.calls)
        if (c.op == DrawOp::DrawBitmap) return c.bitmap.target;
    return nullptr;
}

bool Finite(Point p) { return std::isfinite(p.x) && std::isfinite(p.y); }

// Checks every point of every call, and each figure's start and points, after hostile input.
void ExpectAllFinite(Recording const& picture) {
    for (DrawCall const& c : picture.calls) {
        for (Point p : c.points) EXPECT_TRUE(Finite(p)) << c.describe();
        for (auto const& f : c.figures) {
            EXPECT_TRUE(Finite(f.start));
            for (Point p : f.points) EXPECT_TRUE(Finite(p)) << c.describe();
        }
    }
}

// True once the worker thread has exited within the wait, so the summary is in place before the
// checks.
bool Idle(GfxHost& host) { return DisplayOf(host)->worker().WaitForThreadToExit(120000); }

// One mono channel of 10 points on a 101 by 215 band. The maxima 2.0 and minima -3.0 at index 2 go
// past the band, which tests clamping.
TEST(SampleDisplay, DrawsABandFromTheSummary) {
    auto host = vokt::Gfx(kDisplay);
    Colour(host);
    host.arrange(101, 215);
    std::vector<float> const maxima{1.0f, 0.5f, 2.0f, 0.0f, 0.25f, 1.0f, 0.1f, 0.2f, 0.3f, 0.9f};
    std::vector<float> const minima{-1.0f, -0.5f, -3.0f, 0.0f, -0.25f, -1.0f, -0.1f, -0.2f, -0.3f, -0.9f};
    Report(host, {minima, maxima});

    Recording const r = host.render();
    // First render: the background fill, then creating the picture's target at full size, then
    // drawing that picture at opacity 1.
    ASSERT_EQ(r.calls.size(), 3u) << r.describe();
    EXPECT_EQ(r.calls[0].op, DrawOp::FillRectangle);
    EXPECT_EQ(r.calls[0].brush.color, kGrey);
    EXPECT_EQ(r.calls[1].op, DrawOp::CreateTarget);
    EXPECT_EQ(r.calls[1].rect, Rect(0, 0, 101, 215));
    DrawCall const& bitmap = r.calls[2];
    EXPECT_EQ(bitmap.op, DrawOp::DrawBitmap);
    EXPECT_EQ(bitmap.rect, Rect(0, 0, 101, 215));
    EXPECT_EQ(bitmap.source, Rect(0, 0, 101, 215));
    EXPECT_EQ(bitmap.opacity, 1.0f);
    EXPECT_EQ(bitmap.interpolation, int32_t(BitmapInterpolationMode::Linear));

    auto const picture = Picture(r);
    ASSERT_TRUE(picture);
    std::vector<DrawOp> ops;
    for (DrawCall const& c : picture->calls) ops.push_back(c.op);
    // Inside the picture: clear to transparent, clip to the band, the minima line, then the maxima
    // line, then the fill, then unclip.
    ASSERT_EQ(ops, (std::vector<DrawOp>{DrawOp::Clear, DrawOp::PushClip, DrawOp::DrawLines, DrawOp::DrawLines,
                                        DrawOp::FillGeometry, DrawOp::PopClip}));
    EXPECT_EQ(picture->calls[0].color, Color(0, 0, 0, 0));
    EXPECT_EQ(picture->calls[1].rect, Rect(0, 0, 101, 215));

    // View 0 to 1 over 10 points: count 9; points 0 to 7 at their values, back to the centre at 8.
    DrawCall const& low = picture->calls[2];
    // The first DrawLines holds the minima and the second the maxima. Both share x positions and
    // are stroked with the line colour.
    DrawCall const& high = picture->calls[3];
    EXPECT_EQ(low.brush.color, kBlue);
    EXPECT_EQ(high.strokeWidth, 1.0f);
    ASSERT_EQ(high.points.size(), 10u);
    ASSERT_EQ(low.points.size(), 10u);
    // The centre of a band 215 high.
    float const m = 107.5f;
    EXPECT_EQ(high.points[0], Point(0, m));
    // Traced: j = 1 gives x = 1, and j = 9 gives 1 + 800 / 8.1 ≈ 99.77.
    for (size_t j = 1; j <= 9; ++j) {
        SCOPED_TRACE(j);
        EXPECT_NEAR(high.points[j].x, 1.0 + double(j - 1) * 100.0 / 8.1, 1e-4);
        EXPECT_EQ(low.points[j].x, high.points[j].x);
    }
    EXPECT_FLOAT_EQ(high.points[1].y, m - 100.0f);  // 1.0 at zoom 1 lies Hb / 2.15 above the centre
    EXPECT_FLOAT_EQ(low.points[1].y, m + 100.0f);
    EXPECT_FLOAT_EQ(high.points[2].y, m - 50.0f);
    // 2.0 would give 107.5 - 200 = -92.5, so it is clamped to 0. -3.0 would give 107.5 + 300 =
    // 407.5, clamped to 214.
    EXPECT_EQ(high.points[3].y, 0.0f);    // clamped to the top
    EXPECT_EQ(low.points[3].y, 214.0f);   // and to b - 1
    EXPECT_EQ(high.points[4].y, m);
    EXPECT_FLOAT_EQ(high.points[8].y, m - 20.0f);  // index 7
    EXPECT_EQ(high.points[9].y, m);                // the return to the centre
    EXPECT_EQ(low.points[9].y, m);

    // The fill: one closed figure out along the maxima and back along the minima.
    DrawCall const& fill = picture->calls[4];
    EXPECT_EQ(fill.brush.color, kRed);
    ASSERT_EQ(fill.figures.size(), 1u);
    auto const& figure = fill.figures[0];
    EXPECT_EQ(figure.start, Point(0, m));
    EXPECT_EQ(figure.end, int32_t(FigureEnd::Closed));
    // Along high[1..9], then back along low[8..1]. Low's last point (the centre return) and its
    // first point (the figure's start) are skipped.
    std::vector<Point> around(high.points.begin() + 1, high.points.end());
    around.insert(around.end(), low.points.rbegin() + 1, low.points.rend() - 1);
    EXPECT_EQ(figure.points, around);
}

// SpanOfView cases. A full view covers points - 1. Equal or reversed ends keep one point at the
// start. NaN starts fall back to 0. A start past the end gives count 0 at the last point.
TEST(SampleDisplay, ViewRangeSelectsThePoints) {
    struct Case {
        int64_t points;
        float start, end;
        int64_t first, count;
    };
    Case const cases[] = {
        {1000, 0.25f, 0.75f, 250, 500}, {1000, 0.0f, 1.0f, 0, 999},  {1000, 0.5f, 0.5f, 500, 1},
        {1000, 0.75f, 0.25f, 750, 1},   {1000, kNaN, kNaN, 0, 1},    {1000, kNaN, 0.1f, 0, 100},
        {1000, -kInf, kInf, 0, 999},    {1000, 2.0f, 3.0f, 999, 0},  {1000, 0.2f, 1e30f, 200, 799},
        {2, 0.0f, 1.0f, 0, 1},          {3, 0.0f, 1.0f, 0, 2},       {0, 0.0f, 1.0f, 0, 0},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(testing::Message() << c.points << " " << c.start << " " << c.end);
        vok::gfx::BandSpan const span = vok::gfx::SpanOfView(c.points, c.start, c.end);
        EXPECT_EQ(span.start, c.first);
        EXPECT_EQ(span.count, c.count);
    }

    // On the display: 0.25 to 0.75 over 1000 points draws 501 points from point 250 on.
    auto host = vokt::Gfx(kDisplay);
    Colour(host);
    host.set(Display::kViewStart, 0.25f);
    host.set(Display::kViewEnd, 0.75f);
    host.arrange(600, 215);
    std::vector<float> maxima(1000);
    // Rising maxima make point i equal i / 1000, so the first drawn point (index 250) sits 0.25 ×
    // 100 above the centre.
    for (size_t i = 0; i < maxima.size(); ++i) maxima[i] = float(i) / 1000.0f;
    Report(host, {std::vector<float>(1000, 0.0f), maxima});
    auto picture = Picture(host.render());
    ASSERT_TRUE(picture);
    auto const lines = picture->of(DrawOp::DrawLines);
    ASSERT_EQ(lines.size(), 2u);
    // Count 500 plus the centre start point makes 501 points, the same way count 9 made 10 above.
    ASSERT_EQ(lines[1].points.size(), 501u);
    EXPECT_FLOAT_EQ(lines[1].points[1].y, 107.5f - 0.25f * 100.0f);

    // Equal ends, or fewer than three points: nothing in the band.
    host.set(Display::kViewEnd, 0.25f);
    picture = Picture(host.render());
    ASSERT_TRUE(picture);
    // A span of one point draws no band.
    EXPECT_EQ(picture->calls.size(), 1u) << picture->describe();  // the clear only
    host.set(Display::kViewEnd, 1.0f);
    host.set(Display::kViewStart, 0.0f);
    // Two points give count 1, so the band stays empty.
    Report(host, {{-1.0f, -1.0f}, {1.0f, 1.0f}});
    picture = Picture(host.render());
    EXPECT_EQ(picture->calls.size(), 1u);
}

// On a band 215 high: value 1 at zoom 1 lies at 107.5 - 100 = 7.5. At zoom 2 it would be -92.5, so
// it clamps to 0. Value -1 at zoom 0.5 lies at 157.5. Infinite zoom times 0 stays at the centre,
// not NaN.
TEST(SampleDisplay, ZoomScalesAndClampsAndHostilePinsStayFinite) {
    struct Case {
        float zoom;
        float value;
        float y;  // on a band 215 high: centre 107.5
    };
    Case const cases[] = {
        {1.0f, 1.0f, 7.5f},   {2.0f, 1.0f, 0.0f},    {2.0f, -1.0f, 214.0f}, {0.5f, -1.0f, 157.5f},
        {kNaN, 1.0f, 107.5f}, {kInf, 0.0f, 107.5f},  {kInf, 0.5f, 0.0f},    {-kInf, 0.5f, 214.0f},
        {1e30f, kInf, 0.0f},  {0.0f, -kInf, 107.5f}, {1.0f, 0.0f, 107.5f},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(testing::Message() << c.zoom << " " << c.value);
        // The same three values serve as minima and maxima. Three points give one value point, at
        // index 1, between the start and the centre return.
        auto const lines = vok::gfx::LinesOfBand(Rect(0, 0, 100, 215), {c.value, 0, 0}, {c.value, 0, 0}, c.zoom,
                                                 0.0f, 1.0f);
        ASSERT_EQ(lines.maxima.size(), 3u);
        EXPECT_FLOAT_EQ(lines.maxima[1].y, c.y);
    }

    auto host = vokt::Gfx(kDisplay);
    Colour(host);
    host.arrange(50, 40);
    // Infinite extremes already sit in the summary, and the loop then makes zoom, view start and
    // view end hostile one at a time.
    Report(host, {{-kInf, 0.0f, -1.0f, 0.5f}, {kInf, 0.0f, 1.0f, 0.5f}});
    for (float hostile : {kNaN, kInf, -kInf, 1e30f, -1e30f}) {
        SCOPED_TRACE(hostile);
        for (int32_t pin : {Display::kZoom, Display::kViewStart, Display::kViewEnd}) {
            Colour(host);
            host.set(pin, hostile);
            auto const picture = Picture(host.render());
            ASSERT_TRUE(picture);
            ExpectAllFinite(*picture);
        }
    }
}

// Two channels split the 100-high area into bands 0–50 and 50–100. Each channel's lines start at
// its own band centre, 25 and 75.
TEST(SampleDisplay, StereoDrawsTwoBandsAndMonoOne) {
    auto host = vokt::Gfx(kDisplay);
    Colour(host);
    host.arrange(80, 100);
    std::vector<float> const lo{-0.5f, -0.5f, -0.5f, -0.5f};
    std::vector<float> const hi{0.5f, 0.5f, 0.5f, 0.5f};
    Report(host, {lo, hi, lo, hi});
    auto picture = Picture(host.render());
    ASSERT_TRUE(picture);
    auto const clips = picture->of(DrawOp::PushClip);
    ASSERT_EQ(clips.size(), 2u);
    EXPECT_EQ(clips[0].rect, Rect(0, 0, 80, 50));
    EXPECT_EQ(clips[1].rect, Rect(0, 50, 80, 100));
    auto const lines = picture->of(DrawOp::DrawLines);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[1].points[0], Point(0, 25));
    EXPECT_EQ(lines[3].points[0], Point(0, 75));

    // Back to one channel: a single band fills the full height.
    Report(host, {lo, hi});
    picture = Picture(host.render());
    ASSERT_EQ(picture->of(DrawOp::PushClip).size(), 1u);
    EXPECT_EQ(picture->of(DrawOp::PushClip)[0].rect, Rect(0, 0, 80, 100));
}

TEST(SampleDisplay, PictureIsRebuiltOnlyWhenItsLookChanges) {
    auto host = vokt::Gfx(kDisplay);
    Colour(host);
    host.arrange(60, 30);
    Report(host, {{-0.5f, -0.2f, -0.1f, 0.0f}, {0.5f, 0.2f, 0.1f, 0.0f}});
    // A CreateTarget call marks a rebuilt picture, and none means the cached one was reused.
    auto const made = [](Recording const& r) { return r.of(DrawOp::CreateTarget).size(); };

    Recording const first = host.render();
    EXPECT_EQ(made(first), 1u);
    Recording const again = host.render();
    EXPECT_EQ(made(again), 0u);
    EXPECT_EQ(Picture(again), Picture(first));  // the cached picture
    // The background is filled outside the picture, so changing it does not rebuild the picture.
    host.set(Display::kBackground, L"RGB(1,2,3)");
    EXPECT_EQ(made(host.render()), 0u);

    struct Change {
        int32_t pin;
        std::wstring text;
        float number;
    };
    // Each of these pins changes the picture's look. It rebuilds once, and the next render reuses
    // it. Empty text marks a numeric pin.
    Change const changes[] = {{Display::kFillColor, L"RGB(9,9,9)", 0}, {Display::kLineColor, L"RGB(8,8,8)", 0},
                              {Display::kZoom, L"", 2.0f},               {Display::kViewStart, L"", 0.25f},
                              {Display::kViewEnd, L"", 0.75f}};
    for (Change const& c : changes) {
        SCOPED_TRACE(c.pin);
        if (c.text.empty())
            host.set(c.pin, c.number);
        else
            host.set(c.pin, c.text.c_str());
        EXPECT_EQ(made(host.render()), 1u);
        EXPECT_EQ(made(host.render()), 0u);
    }
    host.arrange(120, 40);  // resized: rebuilt at the new size
    Recording const resized = host.render();
    ASSERT_EQ(made(resized), 1u);
    EXPECT_EQ(resized.of(DrawOp::CreateTarget)[0].rect, Rect(0, 0, 120, 40));
    EXPECT_EQ(made(host.render()), 0u);

    // Invalid colours leave their part out, the background too.
    host.set(Display::kLineColor, L"none");
    host.set(Display::kBackground, L"none");
    Recording const r = host.render();
    // With both line and background colours invalid, no background fill or lines are drawn. The
    // fill still stands alone.
    EXPECT_TRUE(r.of(DrawOp::FillRectangle).empty());
    auto picture = Picture(r);
    EXPECT_TRUE(picture->of(DrawOp::DrawLines).empty());
    EXPECT_EQ(picture->of(DrawOp::FillGeometry).size(), 1u);
    host.set(Display::kFillColor, L"none");
    picture = Picture(host.render());
    EXPECT_TRUE(picture->of(DrawOp::FillGeometry).empty());
}

// OnStartSummary asks for a redraw. Until the run ends, the render shows only the background and
// centred bold 14-point Arial text, with no picture.
TEST(SampleDisplay, ShowsProcessingWhileTheSummaryRuns) {
    auto host = vokt::Gfx(kDisplay);
    host.set(Display::kBackground, L"RGB(128,128,128)");
    host.arrange(200, 100);
    int64_t const before = host.redraws();
    DisplayOf(host)->OnStartSummary();
    EXPECT_GT(host.redraws(), before);
    Recording r = host.render();
    ASSERT_EQ(r.calls.size(), 2u) << r.describe();
    EXPECT_EQ(r.calls[0].op, DrawOp::FillRectangle);
    DrawCall const& text = r.calls[1];
    EXPECT_EQ(text.op, DrawOp::DrawText);
    EXPECT_EQ(text.text, "Processing...");
    EXPECT_EQ(text.rect, Rect(0, 0, 200, 100));
    EXPECT_EQ(text.options, int32_t(DrawTextOptions::Clip));
    EXPECT_EQ(text.format.family, "Arial");
    EXPECT_EQ(text.format.weight, 700);
    EXPECT_EQ(text.format.style, 0);
    EXPECT_EQ(text.format.stretch, 5);
    EXPECT_EQ(text.format.size, 14.0f);
    EXPECT_EQ(text.format.textAlignment, int32_t(TextAlignment::Center));
    EXPECT_EQ(text.format.paragraphAlignment, int32_t(ParagraphAlignment::Center));
    EXPECT_EQ(text.brush.color, Color(0, 0, 0, 0));  // pin 5's colour though it is invalid
    // The text follows the fill colour pin, so setting a valid fill recolours it.
    host.set(Display::kFillColor, L"RGB(255,0,0)");
    EXPECT_EQ(host.render().calls[1].brush.color, kRed);

    // A run stopped early: no summary, the picture from what the display holds.
    DisplayOf(host)->OnEndSummary();
    r = host.render();
    EXPECT_TRUE(r.of(DrawOp::DrawText).empty());
    // The picture is rebuilt from the summary the display already held, which here is empty.
    EXPECT_EQ(r.of(DrawOp::DrawBitmap).size(), 1u);
}

TEST(SampleDisplay, LoadsAFileByPathOrByResourceName) {
    // Test files made with sox: a stereo WAV, a mono AIFF whose name holds é in UTF-8, a mono WAV
    // whose name holds š, and a FIFO.
    VOKT_REQUIRE_TOOL("sox");
    vokt::TempDir dir;
    std::string const wav = vokt::SoxFile(dir, "take.wav", 8000, 2, {"-b", "16"}, {"1", "sine", "100", "square", "5"});
    std::string const latin = vokt::SoxFile(dir, "caf\xc3\xa9.aiff", 8000, 1, {"-b", "16"}, {"2", "sine", "100"});
    std::string const beyond = vokt::SoxFile(dir, "\xc5\xa1um.wav", 8000, 1, {"-b", "16"}, {"1", "sine", "100"});
    ASSERT_FALSE(wav.empty() || latin.empty() || beyond.empty());
    ASSERT_EQ(::mkfifo(dir.file("pipe.wav").c_str(), 0600), 0);

    std::wstring const folder = Wide(dir.str());
    // Resource names map to paths. "nothing" resolves to an empty string and unknown names to
    // nullopt; both must leave the display unchanged.
    auto host = vokt::Gfx(kDisplay, {.resolver = [&](std::wstring const& name) -> std::optional<std::wstring> {
                                         if (name == L"take.wav") return folder + L"/take.wav";
                                         if (name == L"caf\u00e9 \u266b") return folder + L"/caf\u00e9.aiff";
                                         if (name == L"beyond") return folder + L"/\u0161um.wav";
                                         if (name == L"pipe") return folder + L"/pipe.wav";
                                         if (name == L"nothing") return std::wstring();
                                         return std::nullopt;
                                     }});
    Display* d = DisplayOf(host);
    Colour(host);
    host.arrange(100, 50);

    host.set(Display::kAudioFile, L"take.wav");
    ASSERT_TRUE(Idle(host));
    // The name first goes to the host as a resource request of type "Audio". The resolved path
    // then becomes currentPath.
    ASSERT_EQ(host.resourceRequests().size(), 1u);
    EXPECT_EQ(host.resourceRequests()[0].name, "take.wav");
    EXPECT_EQ(host.resourceRequests()[0].type, "Audio");
    EXPECT_EQ(std::string(d->currentPath()), wav);
    Display::Shown shown = d->shown();
    EXPECT_FALSE(shown.processing);
    EXPECT_EQ(shown.channels, 2);
    // Judge computes the expected summary separately. Four buffers mean two channels of minima and
    // maxima, compared bit for bit.
    vokt::JudgedFile const judged = vokt::Judge(wav);
    ASSERT_EQ(shown.summary.size(), 4u);
    for (size_t b = 0; b < 4; ++b) EXPECT_TRUE(vokt::BitEqual(shown.summary[b], judged.points[b]));
    EXPECT_EQ(Picture(host.render())->of(DrawOp::PushClip).size(), 2u);

    // The same file again, by its path this time: no new run.
    host.set(Display::kAudioFile, Wide(wav).c_str());
    // LastRequest counts runs asked of the worker. It stays at 1, so the repeated file started
    // nothing.
    EXPECT_EQ(d->worker().LastRequest(), 1u);

    // Names that do not resolve, a path beyond this system's 8-bit text, a FIFO, a missing file:
    // nothing changes.
    for (wchar_t const* name : {L"unknown", L"nothing", L"beyond", L"pipe", L"/no/such/file.wav"}) {
        SCOPED_TRACE(gmpi::ToUtf8(name));
        host.set(Display::kAudioFile, name);
        EXPECT_EQ(d->worker().LastRequest(), 1u);
        EXPECT_EQ(d->shown().channels, 2);
    }

    // A non-ASCII name goes to the host as UTF-8; a Latin-1 path is summarised.
    host.set(Display::kAudioFile, L"caf\u00e9 \u266b");
    ASSERT_TRUE(Idle(host));
    EXPECT_EQ(host.resourceRequests().back().name, "caf\xc3\xa9 \xe2\x99\xab");
    EXPECT_EQ(d->worker().LastRequest(), 2u);
    shown = d->shown();
    EXPECT_EQ(shown.channels, 1);
    ASSERT_EQ(shown.summary.size(), 2u);
    // Two seconds at 8000 Hz: 2 * 8000 / 256 comes to 62 in integer arithmetic.
    EXPECT_EQ(shown.summary[0].size(), size_t(2 * 8000 / 256));
}

TEST(SampleDisplay, AnEmptyNameClearsAndGivesUpTheRun) {
    VOKT_REQUIRE_TOOL("sox");
    vokt::TempDir dir;
    // A 60-second stereo file at 48 kHz, so a run is still going when the name is cleared.
    std::string const path = vokt::SoxFile(dir, "long.wav", 48000, 2, {"-b", "8"}, {"60", "sine", "100", "sine", "3"});
    ASSERT_FALSE(path.empty());
    auto host = vokt::Gfx(kDisplay);
    Colour(host);
    host.arrange(100, 50);
    Display* d = DisplayOf(host);
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE(round);
        host.set(Display::kAudioFile, Wide(path).c_str());
        // Odd rounds wait 5 or 15 ms before clearing, so the run is given up at different points.
        if (round % 2 == 1) std::this_thread::sleep_for(std::chrono::milliseconds(5 * round));
        host.set(Display::kAudioFile, L"");
        // Clearing takes effect at once on the path. The shown state is checked only after the
        // worker exits, because the run may still report.
        EXPECT_TRUE(d->currentPath().IsEmpty());
        ASSERT_TRUE(Idle(host));
        Display::Shown const shown = d->shown();  // whatever the run reported after it was given up
        EXPECT_FALSE(shown.processing);
        EXPECT_EQ(shown.channels, 0);
        EXPECT_TRUE(shown.summary.empty());
        auto const picture = Picture(host.render());
        ASSERT_TRUE(picture);
        EXPECT_EQ(picture->calls.size(), 1u);  // the clear only
    }
    // The same file after an empty name is a new file again.
    host.set(Display::kAudioFile, Wide(path).c_str());
    ASSERT_TRUE(Idle(host));
    EXPECT_EQ(d->shown().channels, 2);
}

// For each delay, destroy must wait for the run to return. The unchanged redraw count over the
// next 20 ms shows no callback reached the host afterwards.
TEST(SampleDisplay, DeletingItMidRunWaitsAndNothingReachesItAfterwards) {
    VOKT_REQUIRE_TOOL("sox");
    vokt::TempDir dir;
    std::string const path = vokt::SoxFile(dir, "long.wav", 48000, 2, {"-b", "8"}, {"60", "sine", "100", "sine", "3"});
    ASSERT_FALSE(path.empty());
    for (int delayMs : {0, 1, 10}) {
        SCOPED_TRACE(delayMs);
        auto host = vokt::Gfx(kDisplay);
        host.arrange(100, 50);
        host.set(Display::kAudioFile, Wide(path).c_str());
        std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
        host.render();
        // Rendering just before destroy lets the destroy happen while a picture may be in use.
        host.destroy();  // returns once the run has returned
        int64_t const redraws = host.redraws();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_EQ(host.redraws(), redraws);
    }
}

// Alternates a stereo and a mono file. While the worker runs, it keeps changing zoom, rendering
// and, every 50 steps, resizing, checking that each picture stays finite.
TEST(SampleDisplay, RendersWhileTheWorkerReports) {
    VOKT_REQUIRE_TOOL("sox");
    vokt::TempDir dir;
    std::string const a = vokt::SoxFile(dir, "a.wav", 48000, 2, {"-b", "8"}, {"40", "sine", "100", "sine", "3"});
    std::string const b = vokt::SoxFile(dir, "b.aiff", 22050, 1, {"-b", "16"}, {"35", "square", "10"});
    ASSERT_FALSE(a.empty() || b.empty());
    auto host = vokt::Gfx(kDisplay);
    Colour(host);
    host.arrange(300, 120);
    Display* d = DisplayOf(host);
    for (int round = 0; round < 3; ++round) {
        host.set(Display::kAudioFile, Wide(round % 2 == 0 ? a : b).c_str());
        // At most 400 steps, and fewer if the run finishes first.
        for (int i = 0; i < 400 && d->worker().IsThreadRunning(); ++i) {
            host.set(Display::kZoom, 1.0f + float(i % 7) * 0.1f);
            if (auto const picture = Picture(host.render())) ExpectAllFinite(*picture);
            if (i % 50 == 0) host.arrange(300.0f + float(i % 3), 120);
        }
    }
    ASSERT_TRUE(Idle(host));
    // Round 2 loads file a again, so the final summary is stereo.
    EXPECT_EQ(d->shown().channels, 2);
    host.render();
}

// Both parts share the menu and mouse-down pins.
TEST(SampleDisplayControls, MenuAndMouseDownFollowTheConventions) {
    struct Part {
        wchar_t const* id;
        int32_t items, choice, mouseDown;
    };
    Part const parts[] = {{kDisplay, Display::kMenuItems, Display::kMenuChoice, Display::kMouseDown},
                          {kOverlay, Overlay::kMenuItems, Overlay::kMenuChoice, Overlay::kMouseDown}};
    for (Part const& p : parts) {
        SCOPED_TRACE(gmpi::ToUtf8(p.id));
        auto host = vokt::Gfx(p.id);
        host.arrange(100, 40);
        // "Clear=5" sets an id of 5, and the next item continues from it at 6. The last name goes
        // out as UTF-8.
        host.set(p.items, L"Load,Clear=5,\u00e9t\u00e9");
        auto const menu = host.menu(3, 3);
        EXPECT_EQ(menu.code, gmpi::MP_OK);
        EXPECT_EQ(menu.items, (std::vector<vok::host::MenuEntry>{{"Load", 0, 0}, {"Clear", 5, 0}, {"\xc3\xa9t\xc3\xa9", 6, 0}}));
        EXPECT_EQ(host.choose(5), gmpi::MP_OK);
        // A choice is sent, then followed by -1.
        EXPECT_EQ(host.transmitted<int32_t>(p.choice), (std::vector<int32_t>{5, -1}));

        // A press with button flags 0 is not the first button, so nothing is captured and the
        // release that follows is unhandled too.
        EXPECT_EQ(host.press(10, 10, 0), gmpi::MP_UNHANDLED);  // not the first button
        EXPECT_EQ(host.release(10, 10), gmpi::MP_UNHANDLED);   // no capture
        EXPECT_EQ(host.press(10, 10), gmpi::MP_OK);
        EXPECT_TRUE(host.captured());
        EXPECT_EQ(host.release(10, 10), gmpi::MP_OK);
        EXPECT_EQ(host.transmitted<bool>(p.mouseDown), (std::vector<bool>{true, false}));
    }
}

TEST(SamplePointOverlay, PlacesItsLinesAndShades) {
    struct Case {
        float p0, p1;
        bool outside;
        float x0, x1;
    };
    Case const cases[] = {
        {0.25f, 0.75f, false, 50, 149}, {0.25f, 0.75f, true, 50, 149}, {0.5f, 0.25f, false, 100, 101},
        {1.0f, 1.0f, false, 199, 199},  {-3.0f, 7.0f, true, 0, 199},   {kNaN, kNaN, false, 0, 1},
        {kInf, -kInf, false, 199, 200}, {0.0f, 0.0f, false, 0, 1},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(testing::Message() << c.p0 << " " << c.p1 << " " << c.outside);
        auto host = vokt::Gfx(kOverlay);
        host.arrange(200, 80);
        host.set(Overlay::kPoint1, c.p0);
        host.set(Overlay::kPoint2, c.p1);
        host.set(Overlay::kShadeOutside, c.outside);
        host.set(Overlay::kLine1Color, L"RGB(255,0,0)");
        host.set(Overlay::kLine2Color, L"RGB(0,0,255)");
        host.set(Overlay::kShadeColor, L"ARGB(128,128,128,128)");
        Recording const r = host.render();
        auto const fills = r.of(DrawOp::FillRectangle);
        // Shading outside fills left of the first line and right of the second. Otherwise, one
        // rectangle fills between the two lines.
        if (c.outside) {
            ASSERT_EQ(fills.size(), 2u);
            EXPECT_EQ(fills[0].rect, Rect(0, 0, c.x0, 80));
            EXPECT_EQ(fills[1].rect, Rect(c.x1, 0, 200, 80));
        } else {
            ASSERT_EQ(fills.size(), 1u);
            EXPECT_EQ(fills[0].rect, Rect(c.x0, 0, c.x1, 80));
        }
        EXPECT_EQ(fills[0].brush.color, Color::FromArgb(0x80808080u));
        auto const lines = r.of(DrawOp::DrawLine);
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_EQ(lines[0].points, (std::vector<Point>{Point(c.x0, 0), Point(c.x0, 80)}));
        EXPECT_EQ(lines[0].brush.color, kRed);
        EXPECT_EQ(lines[1].points, (std::vector<Point>{Point(c.x1, 0), Point(c.x1, 80)}));
        EXPECT_EQ(lines[1].brush.color, kBlue);
        EXPECT_EQ(lines[1].strokeWidth, 1.0f);
        // Drawn in order: shading, first line, second line.
        EXPECT_EQ(r.calls.back().op, DrawOp::DrawLine);
    }
}

// With no valid colours, nothing is drawn. Each colour adds only its own part.
TEST(SamplePointOverlay, DrawsOnlyItsValidColours) {
    auto host = vokt::Gfx(kOverlay);
    host.arrange(200, 80);
    host.set(Overlay::kPoint1, 0.25f);
    host.set(Overlay::kPoint2, 0.75f);
    EXPECT_TRUE(host.render().drewNothing());
    host.set(Overlay::kLine2Color, L"RGB(0,0,255)");
    Recording const r = host.render();
    ASSERT_EQ(r.calls.size(), 1u);
    // Only the second line is drawn, at 0.75 on 200, which lands at 149.
    EXPECT_EQ(r.calls[0].points[0].x, 149.0f);
    int64_t const before = host.redraws();
    host.set(Overlay::kShadeOutside, true);
    EXPECT_GT(host.redraws(), before);
    // Zero, NaN and infinite widths draw nothing at all.
    for (float side : {0.0f, 0.5f, kNaN, kInf}) {  // nothing on rectangles that cannot be drawn in
        host.arrange(side, 80);
        EXPECT_TRUE(host.render().drewNothing());
    }
}

// An 8-second stereo sweep with the overlay on top. The recordings are joined so the overlay draws
// after the display, written as a PNG under the build directory, and checked for brightness.
TEST(SampleDisplayGallery, StereoSweepUnderTheOverlay) {
    VOKT_REQUIRE_TOOL("sox");
    vokt::TempDir dir;
    std::string const path = vokt::SoxFile(dir, "sweep.wav", 8000, 2, {"-b", "16"},
                                           {"8", "sine", "20-3000", "sine", "3000-20", "vol", "0.8", "fade", "t", "3", "8", "4"});
    ASSERT_FALSE(path.empty());
    auto display = vokt::Gfx(kDisplay);
    display.set(Display::kBackground, L"RGB(24,28,36)");
    display.set(Display::kFillColor, L"RGB(70,150,220)");
    display.set(Display::kLineColor, L"RGB(200,230,255)");
    display.set(Display::kZoom, 1.0f);
    display.set(Display::kViewEnd, 1.0f);
    display.arrange(480, 200);
    display.set(Display::kAudioFile, Wide(path).c_str());
    // The file must be fully summarised before rendering, or the render would show
    // "Processing...".
    ASSERT_TRUE(Idle(display));
    auto overlay = vokt::Gfx(kOverlay);
    overlay.set(Overlay::kPoint1, 0.2f);
    overlay.set(Overlay::kPoint2, 0.7f);
    overlay.set(Overlay::kLine1Color, L"RGB(255,200,0)");
    overlay.set(Overlay::kLine2Color, L"RGB(255,80,80)");
    overlay.set(Overlay::kShadeColor, L"ARGB(110,0,0,0)");
    overlay.set(Overlay::kShadeOutside, true);
    overlay.arrange(480, 200);

    Recording both = display.render();
    Recording const top = overlay.render();
    both.calls.insert(both.calls.end(), top.calls.begin(), top.calls.end());
    std::filesystem::path const folder = std::filesystem::path(VOK_BINARY_DIR) / "gallery";
    std::filesystem::create_directories(folder);
    std::string const png = (folder / "sample_display_sweep.png").string();
    ASSERT_TRUE(vokt::WritePng(both, png));
    // Inside the shaded outer region the picture is darker than between the points.
    vokt::Image const image = vokt::Render(both);
    // The sum of the red, green and blue bytes of an ARGB pixel.
    auto const brightness = [](uint32_t argb) { return ((argb >> 16) & 0xFF) + ((argb >> 8) & 0xFF) + (argb & 0xFF); };
    // x = 20 lies left of the first point at 0.2, in the dark shade, while x = 200 lies between
    // the points.
    EXPECT_LT(brightness(image.at(20, 5)), brightness(image.at(200, 5)));
}

}  // namespace
