// Sample display: shows the WAV or AIFF file named on its text pin as the outline of its minima
// and maxima over time, one band per channel (two bands for a stereo file, one otherwise), and
// "Processing..." while the file is summarised. The summary comes from the display's own
// FileProcessThread; the display draws it into a cached off-screen picture, rebuilt only when the
// summary, the fill or line colour, the zoom, the view range or the size changes.
//
// The file: an absolute path ("/", "\" or "~" first) as given, any other name resolved by the host
// as an "Audio" resource (UTF-8 both ways). A name that does not resolve, a path that this
// system's 8-bit text cannot hold (a character above U+00FF) and a path that is no regular file
// change nothing; the same file again starts no run; an empty name clears the display and gives up
// the run going on (its callbacks then change nothing).
//
// A band (l, t, r, b) over the P points of its channel: start = round(view start x P) clamped to
// 0..P-1, end = round(view end x P), count = min(P - 1, end) - start when start < end, else 1;
// below 2 nothing is drawn. Point 0 is (l, m) on the centre line m; point j (1..count) lies at
// x = l + 1 + (j - 1) x (Wb - 1) / (count - 0.9), y = m - v x g clamped to t..b-1 with
// g = Hb / 2.15 x zoom and v the summary value at start + j - 1; the last point returns to m.
// NaN pins count as 0; a product of 0 and an infinite scale counts as 0.
//
// Ownership: the worker is a member; deleting the display stops it and waits, without limit, until
// its run has returned, so no callback or redraw reaches a deleted display.
// Threading: the callbacks run on the worker and change only what the summary lock guards (the
// render holds it too); they ask for the redraw after releasing it. Everything else runs on the
// user-interface thread.
#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

#include "modules/types/colorpin.h"
#include "foundation/string.h"
#include "modules/graphics/sample_summary.h"
#include "platform/gmpi/drawing.h"
#include "platform/gmpi/gfx_base.h"
#include "platform/gmpi/gui_pins.h"

namespace vok::gfx {

// The part of the summary one band shows.
struct BandSpan {
    int64_t start = 0;
    int64_t count = 0;  // below 2: nothing is drawn
};
// The span for P points and the view pins (NaN counts as 0).
BandSpan SpanOfView(int64_t points, float viewStart, float viewEnd);

// The polylines of one band: count + 1 points each, from the summary's minima and maxima.
struct BandLines {
    std::vector<GmpiDrawing::Point> minima;
    std::vector<GmpiDrawing::Point> maxima;
};
// Empty lines when the span draws nothing.
BandLines LinesOfBand(GmpiDrawing::Rect const& band, std::vector<float> const& minima,
                      std::vector<float> const& maxima, float zoom, float viewStart, float viewEnd);

// True when a rectangle can be drawn in: finite, and at least 1 unit wide and high.
bool Drawable(GmpiDrawing::Rect const& rect);

}  // namespace vok::gfx

class SemSampleDisplayXP final : public gmpi_gui::MpGuiGfxBase, public vok::gfx::ThreadCallback {
public:
    enum Pin : int32_t {
        kAudioFile,   // text: an absolute path or a name the host resolves as an "Audio" resource
        kMenuItems,
        kMenuChoice,
        kMouseDown,
        kBackground,  // colour: filled while valid
        kFillColor,   // colour: between the lines while valid; "Processing..." always
        kLineColor,   // colour: the minimum and maximum lines while valid
        kZoom,        // float: at 1.0 a value of 1.0 lies Hb / 2.15 from the centre line
        kViewStart,   // float: fraction 0..1 of the summary
        kViewEnd,     // float: fraction 0..1 of the summary
        kPinCount
    };

    SemSampleDisplayXP();
    ~SemSampleDisplayXP() override;

    ReturnCode setHost(gmpi::IMpUnknown* host) override;
    ReturnCode populateContextMenu(float x, float y, gmpi::IMpUnknown* contextMenuItemsSink) override;
    ReturnCode onContextMenu(int32_t selection) override;
    ReturnCode arrange(GmpiDrawing::Rect finalRect) override;
    ReturnCode OnRender(GmpiDrawing_API::IMpDeviceContext* drawingContext) override;
    ReturnCode onPointerDown(int32_t flags, GmpiDrawing::Point point) override;
    ReturnCode onPointerUp(int32_t flags, GmpiDrawing::Point point) override;

    // ThreadCallback (worker thread).
    void OnStartSummary() override;
    void OnSummary(int channels, vok::Buffer<float> const* buffers) override;
    void OnEndSummary() override;

    // For tests: the file last handed to the worker, its worker, and a copy of what the summary
    // lock guards.
    struct Shown {
        bool processing = false;
        int32_t channels = 0;
        std::vector<std::vector<float>> summary;  // minima, maxima per channel
    };
    Shown shown();
    vok::String const& currentPath() const { return currentPath_; }
    vok::gfx::FileProcessThread& worker() { return worker_; }

private:
    void onFileChanged();
    void onBackgroundChanged() { invalidateRect(); }
    void onLookChanged();
    // A redraw asked for by the worker: the host pointer is read under the host lock, which
    // setHost takes while it changes it.
    void redrawFromWorker();
    // Whether a callback belongs to a run the display has given up (under the summary lock); a
    // call outside any run (run 0) is not.
    bool givenUp() const;
    void buildPicture(GmpiDrawing::Graphics& g, float width, float height);
    void drawBand(GmpiDrawing::Graphics_base& g, GmpiDrawing::Rect const& band, size_t channel);

    StringGuiPin AudioFile;
    StringGuiPin MenuItems;
    IntGuiPin MenuChoice;
    BoolGuiPin MouseDown;
    ColorGuiPin Background;
    ColorGuiPin FillColor;
    ColorGuiPin LineColor;
    FloatGuiPin Zoom;
    FloatGuiPin ViewStart;
    FloatGuiPin ViewEnd;

    std::mutex hostLock_;
    std::mutex summaryLock_;
    // Guarded by the summary lock.
    bool processing_ = false;
    int32_t channels_ = 0;
    std::vector<std::vector<float>> summary_;
    bool rebuild_ = false;
    uint64_t givenUpThrough_ = 0;  // runs up to this number are given up

    bool resize_ = true;
    GmpiDrawing::Bitmap picture_;
    vok::String currentPath_;
    vok::gfx::FileProcessThread worker_{this};
};
