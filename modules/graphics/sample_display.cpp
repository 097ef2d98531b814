/*
 * Shows an audio file as an outline of minima and maxima. The text pin names a file; onFileChanged
 * resolves and checks it, then hands it to the FileProcessThread member. That worker's callbacks
 * fill the summary under the summary lock from the worker thread. OnRender, on the user-interface
 * thread, holds the same lock while it shows "Processing..." or draws the cached picture, which
 * buildPicture and drawBand rebuild from the summary whenever rebuild_ or resize_ is set. The pure
 * helpers SpanOfView and LinesOfBand turn the summary and the view pins into polylines, and the
 * given-up run counter lets an emptied file name silence late callbacks.
 */
#include "modules/graphics/sample_display.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "foundation/file.h"
#include "foundation/numeric.h"
#include "modules/graphics/control_conventions.h"
#include "platform/gmpi/utf8.h"

using GmpiDrawing::Color;
using GmpiDrawing::Point;
using GmpiDrawing::Rect;

namespace vok::gfx {

namespace {

constexpr char kAudioResourceType[] = "Audio";
constexpr int32_t kMaxPathBytes = 4096;
constexpr char kProcessingText[] = "Processing...";

// The 8-bit path of a wide text, or false when a character cannot be held (above U+00FF) or the
// text holds a NUL: such a text would name another file.
bool LatinPath(std::wstring const& text, vok::String& path) {
    // Every character is checked before any is copied, so a rejected text leaves path as it was.
    for (wchar_t const c : text)
        if (c == L'\0' || uint32_t(c) > 0xFFu) return false;
    path = vok::String(text.c_str(), int32_t(std::min<size_t>(text.size(), size_t(INT32_MAX))));
    return true;
}

// A float pin as a number: NaN counts as 0.
double PinNumber(float v) { return v == v ? double(v) : 0.0; }

}  // namespace

// Besides TooSmallToDraw, the width and height are checked too: a left of -3e38 and a right of
// 3e38 are each finite, but their difference overflows to infinity.
bool Drawable(Rect const& rect) {
    if (TooSmallToDraw(rect)) return false;
    return std::isfinite(rect.left) && std::isfinite(rect.top) && std::isfinite(rect.right) &&
           std::isfinite(rect.bottom) && std::isfinite(rect.right - rect.left) && std::isfinite(rect.bottom - rect.top);
}

BandSpan SpanOfView(int64_t points, float viewStart, float viewEnd) {
    if (points < 1) return {};
    double const p = double(points);
    // Example with 100 points and a view of 0..1: start 0, end 100, count min(99, 100) - 0 = 99. A
    // view of 0.5..0.5 gives start = end = 50 and a count of 1, which draws nothing.
    int64_t const start = vok::RoundTo<int64_t>(PinNumber(viewStart) * p, 0, points - 1);
    int64_t const end = vok::RoundTo<int64_t>(PinNumber(viewEnd) * p);
    int64_t const count = start < end ? std::min(points - 1, end) - start : 1;
    return {start, count};
}

BandLines LinesOfBand(Rect const& band, std::vector<float> const& minima, std::vector<float> const& maxima, float zoom,
                      float viewStart, float viewEnd) {
    int64_t const points = int64_t(std::min(minima.size(), maxima.size()));
    BandSpan const span = SpanOfView(points, viewStart, viewEnd);
    // This also covers an empty summary, since 0 points give a count of 0.
    if (span.count < 2) return {};
    double const l = band.left;
    double const t = band.top;
    double const hb = double(band.bottom) - t;
    double const wb = double(band.right) - l;
    double const m = t + hb / 2.0;
    // A summary value of 1.0 at zoom 1 lies hb / 2.15 above the centre, a little inside the top of
    // the band.
    double const g = hb / 2.15 * PinNumber(zoom);
    // lowest never falls below t, so the clamp range stays in order even for a band under 1 unit
    // high.
    double const lowest = std::max(t, double(band.bottom) - 1.0);
    auto const y = [&](float v) {
        // A NaN summary value, like 0 times an infinite scale, gives a NaN product, and that point
        // is drawn on the centre line.
        double d = double(v) * g;
        if (d != d) d = 0.0;  // 0 x an infinite scale
        return float(vok::SafeClamp(m - d, t, lowest));
    };

    BandLines lines;
    size_t const n = size_t(span.count) + 1;
    lines.minima.reserve(n);
    lines.maxima.reserve(n);
    // Both lines start at the band's left edge on the centre line, so the minima and maxima share
    // their first and last points.
    lines.minima.emplace_back(float(l), float(m));
    lines.maxima.emplace_back(float(l), float(m));
    // With a count of 99 and a band 200 wide, step = 199 / 98.1 ≈ 2.03, and the last point (j =
    // 99) lies at l + 1 + 98 x 2.03 ≈ l + 199.8, just inside the right edge.
    double const step = (wb - 1.0) / (double(span.count) - 0.9);
    for (int64_t j = 1; j <= span.count; ++j) {
        float const x = float(l + 1.0 + double(j - 1) * step);
        // The last point returns to the centre line instead of reading a value, so with a count of
        // 99 the values read are start through start + 97.
        if (j == span.count) {
            lines.minima.emplace_back(x, float(m));
            lines.maxima.emplace_back(x, float(m));
        } else {
            size_t const k = size_t(span.start + j - 1);
            lines.minima.emplace_back(x, y(minima[k]));
            lines.maxima.emplace_back(x, y(maxima[k]));
        }
    }
    return lines;
}

}  // namespace vok::gfx

// The colour, zoom and view pins share onLookChanged because they shape the cached picture. The
// background is painted directly on each render, so it only asks for a redraw. The menu and mouse
// pins have no handler.
SemSampleDisplayXP::SemSampleDisplayXP() {
    initializePin(kAudioFile, AudioFile, &SemSampleDisplayXP::onFileChanged);
    initializePin(kMenuItems, MenuItems);
    initializePin(kMenuChoice, MenuChoice);
    initializePin(kMouseDown, MouseDown);
    initializePin(kBackground, Background, &SemSampleDisplayXP::onBackgroundChanged);
    initializePin(kFillColor, FillColor, &SemSampleDisplayXP::onLookChanged);
    initializePin(kLineColor, LineColor, &SemSampleDisplayXP::onLookChanged);
    initializePin(kZoom, Zoom, &SemSampleDisplayXP::onLookChanged);
    initializePin(kViewStart, ViewStart, &SemSampleDisplayXP::onLookChanged);
    initializePin(kViewEnd, ViewEnd, &SemSampleDisplayXP::onLookChanged);
}

SemSampleDisplayXP::~SemSampleDisplayXP() {
    // Before anything the callbacks touch goes: the run going on returns first.
    worker_.Stop();
}

gmpi::ReturnCode SemSampleDisplayXP::setHost(gmpi::IMpUnknown* host) {
    std::lock_guard lock(hostLock_);
    return MpGuiGfxBase::setHost(host);
}

void SemSampleDisplayXP::redrawFromWorker() {
    std::lock_guard lock(hostLock_);
    invalidateRect();
}

bool SemSampleDisplayXP::givenUp() const {
    uint64_t const run = worker_.CurrentRun();
    return run != 0 && run <= givenUpThrough_;
}

void SemSampleDisplayXP::onLookChanged() {
    {
        std::lock_guard lock(summaryLock_);
        // This only flags the picture; OnRender rebuilds it on the next draw, under this lock.
        rebuild_ = true;
    }
    invalidateRect();
}

void SemSampleDisplayXP::onFileChanged() {
    std::wstring const& text = AudioFile.getValue();
    if (text.empty()) {
        currentPath_ = vok::String();
        // Abandon drops any queued file and asks the running one to stop. Runs up to the newest
        // request number are then given up, so a later callback from that run changes neither
        // processing_ nor the summary.
        worker_.Abandon();
        {
            std::lock_guard lock(summaryLock_);
            givenUpThrough_ = worker_.LastRequest();
            processing_ = false;
            channels_ = 0;
            summary_.clear();
        }
        // With the summary cleared, the rebuilt picture holds no band and stays transparent.
        resize_ = true;
        invalidateRect();
        return;
    }

    std::wstring path;
    // Only the first character is passed to the absolute-path test.
    if (vok::File::IsAbsolutePath(vok::String(text.c_str(), 1))) {
        path = text;
    } else {
        gmpi::IMpUserInterfaceHost* const host = getHost();
        // Without a host a relative name cannot be resolved, and the shown file stays as it was.
        if (host == nullptr) return;
        std::string const name = gmpi::ToUtf8(text);
        std::string resolved(size_t(vok::gfx::kMaxPathBytes), '\0');
        if (host->resolveResource(name.c_str(), vok::gfx::kAudioResourceType, vok::gfx::kMaxPathBytes, resolved.data()) !=
            gmpi::MP_OK)
            return;
        // The last byte is forced to NUL so the text ends inside the buffer even when the host
        // fills all of it; FromUtf8 then reads up to the first NUL.
        resolved.back() = '\0';
        path = gmpi::FromUtf8(resolved.c_str());
        if (path.empty()) return;
    }

    vok::String latin;
    if (!vok::gfx::LatinPath(path, latin)) return;
    vok::File const file(latin);
    // The full path is compared, so naming the same file again, absolute or resolved, starts no
    // new run. currentPath_ is set before Start so that this comparison holds next time.
    if (!file.ExistsAsRegularFile() || file.GetFullPath().Equals(currentPath_)) return;
    currentPath_ = file.GetFullPath();
    worker_.Start(file);
}

void SemSampleDisplayXP::OnStartSummary() {
    {
        std::lock_guard lock(summaryLock_);
        if (givenUp()) return;
        processing_ = true;
    }
    redrawFromWorker();
}

void SemSampleDisplayXP::OnSummary(int channels, vok::Buffer<float> const* buffers) {
    std::lock_guard lock(summaryLock_);
    if (givenUp() || buffers == nullptr || channels < 1) return;
    // This makes 2 x channels vectors, minima then maxima for each channel, copied out of the
    // worker's buffers, which must hold that many entries. processing_ and rebuild_ are left to
    // OnEndSummary.
    summary_.assign(size_t(2 * channels), {});
    for (size_t i = 0; i < summary_.size(); ++i)
        summary_[i].assign(buffers[i].Items(), buffers[i].Items() + buffers[i].Size());
    channels_ = channels;
}

void SemSampleDisplayXP::OnEndSummary() {
    {
        std::lock_guard lock(summaryLock_);
        if (givenUp()) return;
        processing_ = false;
        // OnEndSummary also comes for a run that ended early, so the picture is rebuilt from
        // whatever summary is held then.
        rebuild_ = true;
    }
    redrawFromWorker();
}

SemSampleDisplayXP::Shown SemSampleDisplayXP::shown() {
    std::lock_guard lock(summaryLock_);
    return {processing_, channels_, summary_};
}

gmpi::ReturnCode SemSampleDisplayXP::arrange(Rect finalRect) {
    // A new size makes the picture's pixel size stale, so it is rebuilt on the next render.
    resize_ = true;
    return MpGuiGfxBase::arrange(finalRect);
}

gmpi::ReturnCode SemSampleDisplayXP::OnRender(GmpiDrawing_API::IMpDeviceContext* drawingContext) {
    Rect const r = getRect();
    if (!vok::gfx::Drawable(r)) return gmpi::MP_OK;
    GmpiDrawing::Graphics g(drawingContext);
    // The background is painted on every render before the summary lock is taken; the cached
    // picture drawn over it is transparent wherever no band draws.
    if (!Background.invalid) g.FillRectangle(r, g.CreateSolidColorBrush(vok::gfx::DrawingColor(Background)));

    // The lock is held for the rest of the render, so the worker cannot replace the summary while
    // a picture is built from it.
    std::lock_guard lock(summaryLock_);
    // While a file is being summarised only the text is drawn, in the fill colour, and the cached
    // picture is left untouched for later.
    if (processing_) {
        GmpiDrawing::TextFormat format = g.GetFactory().CreateTextFormat("Arial", 700, 0, 5, 14.0f);
        format.SetTextAlignment(GmpiDrawing::TextAlignment::Center);
        format.SetParagraphAlignment(GmpiDrawing::ParagraphAlignment::Center);
        g.DrawTextU(vok::gfx::kProcessingText, format, r, g.CreateSolidColorBrush(vok::gfx::DrawingColor(FillColor)),
                    GmpiDrawing::DrawTextOptions::Clip);
        return gmpi::MP_OK;
    }
    // picture_.isNull() also covers the first render and a failed earlier build, which is then
    // retried on every render.
    if (rebuild_ || resize_ || picture_.isNull()) {
        resize_ = false;
        buildPicture(g, r.right - r.left, r.bottom - r.top);
        rebuild_ = false;
    }
    g.DrawBitmap(picture_, r, 1.0f, GmpiDrawing::BitmapInterpolationMode::Linear, r);
    return gmpi::MP_OK;
}

void SemSampleDisplayXP::buildPicture(GmpiDrawing::Graphics& g, float width, float height) {
    GmpiDrawing::BitmapRenderTarget target = g.CreateCompatibleRenderTarget(GmpiDrawing::Size(width, height));
    // The old picture is dropped first, so a failed render target leaves no stale picture behind.
    picture_ = GmpiDrawing::Bitmap();
    if (target.isNull()) return;
    target.BeginDraw();
    target.Clear(Color(0.0f, 0.0f, 0.0f, 0.0f));
    // Exactly two channels split the height: a height of 100 gives bands 0..50 and 50..100. Any
    // other count draws channel 0 over the whole height.
    if (channels_ == 2) {
        drawBand(target, Rect(0.0f, 0.0f, width, height / 2.0f), 0);
        drawBand(target, Rect(0.0f, height / 2.0f, width, height), 1);
    } else {
        drawBand(target, Rect(0.0f, 0.0f, width, height), 0);
    }
    target.EndDraw();
    picture_ = target.GetBitmap();
}

void SemSampleDisplayXP::drawBand(GmpiDrawing::Graphics_base& g, Rect const& band, size_t channel) {
    // Channel c needs its minima at 2c and its maxima at 2c + 1, so with a mono summary of two
    // vectors, channel 1 returns here.
    if (summary_.size() < 2 * channel + 2) return;
    vok::gfx::BandLines const lines = vok::gfx::LinesOfBand(band, summary_[2 * channel], summary_[2 * channel + 1],
                                                             Zoom, ViewStart, ViewEnd);
    if (lines.maxima.empty()) return;
    // The lines are drawn first and the fill after, so where they overlap the fill lies on top;
    // the clip keeps both inside the band.
    g.PushAxisAlignedClip(band);
    if (!LineColor.invalid) {
        GmpiDrawing::Brush const brush = g.CreateSolidColorBrush(vok::gfx::DrawingColor(LineColor));
        g.DrawLines(lines.minima, brush, 1.0f);
        g.DrawLines(lines.maxima, brush, 1.0f);
    }
    if (!FillColor.invalid) {
        // One closed figure: out along the maxima, back along the minima.
        GmpiDrawing::PathGeometry geometry = g.GetFactory().CreatePathGeometry();
        GmpiDrawing::GeometrySink sink = geometry.Open();
        if (!sink.isNull()) {
            sink.BeginFigure(lines.maxima.front(), GmpiDrawing::FigureBegin::Filled);
            sink.AddLines(lines.maxima.data() + 1, int32_t(lines.maxima.size() - 1));
            // The reversed minima skip their last point, which equals the maxima's last point on
            // the centre line, and their first, which closing the figure reaches. With n points
            // per line, n - 2 points are added here.
            std::vector<Point> back(lines.minima.rbegin() + 1, lines.minima.rend() - 1);
            sink.AddLines(back);
            sink.EndFigure(GmpiDrawing::FigureEnd::Closed);
            sink.Close();
            g.FillGeometry(geometry, g.CreateSolidColorBrush(vok::gfx::DrawingColor(FillColor)));
        }
    }
    g.PopAxisAlignedClip();
}

gmpi::ReturnCode SemSampleDisplayXP::populateContextMenu(float, float, gmpi::IMpUnknown* contextMenuItemsSink) {
    return vok::gfx::AddMenuItems(true, MenuItems, contextMenuItemsSink);
}

gmpi::ReturnCode SemSampleDisplayXP::onContextMenu(int32_t selection) {
    return vok::gfx::ChooseMenuItem(true, MenuChoice, selection);
}

// Press and release go to the shared control helpers together with the mouse down pin; the pointer
// position is not used.
gmpi::ReturnCode SemSampleDisplayXP::onPointerDown(int32_t flags, Point) {
    return vok::gfx::PressControl(*this, flags, true, &MouseDown);
}

gmpi::ReturnCode SemSampleDisplayXP::onPointerUp(int32_t, Point) {
    return vok::gfx::ReleaseControl(*this, &MouseDown);
}
