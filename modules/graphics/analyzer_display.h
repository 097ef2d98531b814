// SemAnalyzerXPGui ("VokAnalyzer", the graphics part): draws the analyser's result blocks
// (analyzer_blob.h), one per voice, with the drawer of the display mode (analyzer_views.h):
// scope, linear or logarithmic spectrum, or waveform. The background (colour, grid, labels) is
// drawn into an off-screen target, rebuilt after every arrange, a mode change or a change of the
// background, label or grid colour or of split channels; the curves are drawn over its bitmap on
// every render. In polyphonic use every live voice is drawn, the others dimmed under voice 0. A
// voice is live while its voices-active value is not 0 or its last blob came less than 500 ms ago
// (on the wrapping 32-bit millisecond counter, in unsigned arithmetic).
// Blobs of any size and bytes arrive on any voice: a blob counts only when its size is the
// current mode's block size; voices outside 0..127 are ignored.
//
// Drawing conventions of every drawer: margin m = 20 with a valid label colour, else 5; plot area
// (left + m, top + m, right - 5, bottom - 5) of the layout rectangle; with split channels
// channel 1 uses its top half and channel 2 its bottom half, else both the whole plot area.
// A curve is clipped to its channel area, filled (main voice, valid fill colour) and drawn as
// one line of the line thickness.
// Ownership: the part owns its drawers, brushes, label format and target. Threading: the
// user-interface thread.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "modules/types/colorpin.h"
#include "modules/types/voicepin.h"
#include "foundation/rectf.h"
#include "foundation/storage.h"
#include "platform/gmpi/drawing.h"
#include "platform/gmpi/gfx_base.h"
#include "platform/gmpi/gui_pins.h"

namespace vok::analyzer {

inline constexpr int32_t kVoices = 128;
inline constexpr uint32_t kLiveMilliseconds = 500;
inline constexpr wchar_t kModeList[] = L"Scope,Freq (Linear),Freq (Log)";

// The plot area and the two channel areas of a layout rectangle.
struct PlotAreas {
    vok::RectF plot;
    std::array<vok::RectF, 2> channel;
};
PlotAreas AreasOf(vok::RectF const& rect, bool labelValid, bool split);

// The area the left-hand labels of channel c go in: the layout rectangle with its top moved
// down by 20 and its right and bottom in by 5, halved at its middle with split channels.
vok::RectF LabelAreaOf(vok::RectF const& rect, bool split, int channel);

}  // namespace vok::analyzer

class AnalyzerTypeXPGui {
public:
    // What a render hands the drawer.
    struct drawInfo {
        bool polyphonic = false;
        bool splitChannels = false;
        bool labelValid = false;
        bool gridValid = false;
        bool fill1Valid = false;
        bool fill2Valid = false;
        uint32_t now = 0;  // the millisecond counter at the start of the render
        std::array<uint32_t, vok::analyzer::kVoices> const* timeStamps = nullptr;
        MpGuiArrayPin<MpBlob, 128> const* captureBlobs = nullptr;
        MpGuiArrayPin<float, 128> const* voicesActive = nullptr;
        GmpiDrawing::Brush const* channel1 = nullptr;
        GmpiDrawing::Brush const* channel2 = nullptr;
        GmpiDrawing::Brush const* channel1Dimmed = nullptr;
        GmpiDrawing::Brush const* channel2Dimmed = nullptr;
        GmpiDrawing::Brush const* channel1Fill = nullptr;
        GmpiDrawing::Brush const* channel2Fill = nullptr;
        GmpiDrawing::Brush const* grid = nullptr;
        GmpiDrawing::TextFormat const* labelFormat = nullptr;
        float labelOffset = 0.0f;
        float lineThickness = 1.0f;
        GmpiDrawing::Brush const* label = nullptr;
        int32_t waveformZoom = 1;

        // The voice's blob arrived less than 500 ms ago or its voices-active value is not 0.
        bool live(int32_t voice) const;
    };

    AnalyzerTypeXPGui() = default;
    AnalyzerTypeXPGui(AnalyzerTypeXPGui const&) = delete;
    AnalyzerTypeXPGui& operator=(AnalyzerTypeXPGui const&) = delete;
    virtual ~AnalyzerTypeXPGui() = default;

    // The static part, into the off-screen target.
    virtual void onDrawBackground(GmpiDrawing::Graphics_base& g, vok::RectF const& rect, drawInfo& info) = 0;
    // The voices, over it.
    virtual void onDraw(GmpiDrawing::Graphics_base& g, vok::RectF const& rect, drawInfo& info) = 0;

    // The size of the blobs this drawer reads.
    virtual int32_t blockBytes() const = 0;

protected:
    // The points of one channel's curve in its area; every coordinate finite for a finite area.
    virtual void curvePoints(vok::RectF const& area, float const* values, drawInfo const& info,
                             std::vector<GmpiDrawing::Point>& points) const = 0;
    // The height the fill closes at (its figure begins at the area's left there).
    virtual float fillBase(vok::RectF const& area) const = 0;
    virtual int32_t blockValues() const = 0;

    // The voice order: the other voices dimmed (polyphonic, live, a block of this drawer's size),
    // channel 2 before channel 1, then the main voice when live or not polyphonic.
    void drawVoices(GmpiDrawing::Graphics_base& g, vok::RectF const& rect, drawInfo const& info);

private:
    void drawBlock(GmpiDrawing::Graphics_base& g, vok::RectF const& area, int channel, bool dimmed,
                   drawInfo const& info);

    std::vector<float> values_;
    std::vector<GmpiDrawing::Point> points_;
    std::vector<GmpiDrawing::Point> figure_;
};

class SemAnalyzerXPGui final : public gmpi_gui::MpGuiGfxBase {
public:
    enum Pin : int32_t {
        kCaptureBlob,      // blob per voice: the capture part's results
        kMode,             // int: the clamped display mode, written by the part
        kPolyphonic,       // bool
        kVoicesActive,     // float per voice
        kDisplayMode,      // int: 0 scope, 1 linear spectrum, 2 logarithmic spectrum, 3 waveform
        kModeList,         // text: answered with the list of modes
        kBackgroundColor,  // colour (optional)
        kChannel1Color,    // colour
        kChannel2Color,    // colour
        kLabelColor,       // colour (optional: labels and wider margins)
        kGridColor,        // colour (optional: grid lines and frame)
        kSplitChannels,    // bool
        kVoiceBrightness,  // float: other voices brightened (>= 0) or darkened (< 0) by it
        kLineThickness,    // int: 1..5
        kWaveformZoom,     // int: 1..10
        kFill1Color,       // colour (optional)
        kFill2Color,       // colour (optional)
        kPinCount
    };

    SemAnalyzerXPGui();

    ReturnCode arrange(GmpiDrawing::Rect finalRect) override;
    ReturnCode OnRender(GmpiDrawing_API::IMpDeviceContext* drawingContext) override;

    virtual int32_t openWindow() { return 0; }
    virtual int32_t closeWindow() { return 0; }

    // State, for tests.
    int32_t modeIndex() const { return modeIndex_; }
    float lineThickness() const { return lineThickness_; }
    uint32_t timeStamp(int32_t voice) const { return timeStamps_[size_t(voice)]; }

private:
    void onDataChanged(int32_t voice);
    void onModeChanged();
    void onPolyModeChanged() {}
    void onVoicesActiveChanged(int32_t) {}
    void onModeListChanged();
    void onBackgroundColorChanged();
    void onColorChanged();
    void onThicknessChanged();
    void onZoomWaveformChanged() { invalidateRect(); }

    void makeLabelResources(GmpiDrawing::Graphics_base& g);
    void makeCurveBrushes(GmpiDrawing::Graphics_base& g);

    MpGuiArrayPin<MpBlob, 128> CaptureBlobs;
    IntGuiPin Mode;
    BoolGuiPin Polyphonic;
    MpGuiArrayPin<float, 128> VoicesActive;
    IntGuiPin DisplayMode;
    StringGuiPin ModeList;
    ColorGuiPin BackgroundColor;
    ColorGuiPin Channel1Color;
    ColorGuiPin Channel2Color;
    ColorGuiPin LabelColor;
    ColorGuiPin GridColor;
    BoolGuiPin SplitChannels;
    FloatGuiPin VoiceBrightness;
    IntGuiPin LineThickness;
    IntGuiPin WaveformZoom;
    ColorGuiPin Fill1Color;
    ColorGuiPin Fill2Color;

    vok::PtrArray<AnalyzerTypeXPGui> drawers_;
    int32_t modeIndex_ = 0;
    bool labelValid_ = false;
    bool gridValid_ = false;
    bool fill1Valid_ = false;
    bool fill2Valid_ = false;
    bool labelResourcesStale_ = true;
    bool curveBrushesStale_ = true;
    bool backgroundStale_ = false;
    bool sizeChanged_ = false;
    float lineThickness_ = 1.0f;
    GmpiDrawing::BitmapRenderTarget target_;
    GmpiDrawing::Brush channel1_, channel2_, channel1Dimmed_, channel2Dimmed_, channel1Fill_, channel2Fill_;
    GmpiDrawing::Brush grid_, label_;
    GmpiDrawing::TextFormat labelFormat_;
    float labelOffset_ = 0.0f;
    std::array<uint32_t, vok::analyzer::kVoices> timeStamps_{};
};
