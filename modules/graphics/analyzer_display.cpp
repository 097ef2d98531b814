/*
 * Draws the analyser's per-voice result blocks over a cached background bitmap, using one of four
 * drawers chosen by the display mode. Pin callbacks only record state (validity flags, the clamped
 * mode and thickness, voice timestamps), set stale flags and invalidate. OnRender rebuilds
 * whatever is stale with its graphics context, packs the state into a drawInfo and hands it to the
 * selected drawer. The drawer paints its background into the off-screen target only when that is
 * stale, then paints curves over the target's bitmap on every render. The shared AnalyzerTypeXPGui
 * helpers fix voice order, channel areas, clipping, fill and line drawing for all drawers.
 */
#include "modules/graphics/analyzer_display.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "foundation/color.h"
#include "foundation/datetime.h"
#include "modules/graphics/analyzer_blob.h"
#include "modules/graphics/analyzer_views.h"
#include "modules/graphics/control_conventions.h"

using GmpiDrawing::Point;
using GmpiDrawing::Rect;

namespace vok::analyzer {

PlotAreas AreasOf(vok::RectF const& rect, bool labelValid, bool split) {
    // The top and left margin grows to 20 when labels are shown, while right and bottom always
    // keep 5. Example: rect (0,0,200,100) with labels gives plot (20,20,195,95). Split puts the
    // middle at 20 + 75/2 = 57.5, so channel 0 spans y 20..57.5 and channel 1 spans 57.5..95.
    float const m = labelValid ? 20.0f : 5.0f;
    PlotAreas areas;
    areas.plot = {rect.left + m, rect.top + m, rect.right - 5.0f, rect.bottom - 5.0f};
    // Both channels share the whole plot area unless split below.
    areas.channel = {areas.plot, areas.plot};
    if (split) {
        float const middle = areas.plot.top + (areas.plot.bottom - areas.plot.top) / 2.0f;
        areas.channel[0].bottom = middle;
        areas.channel[1].top = middle;
    }
    return areas;
}

vok::RectF LabelAreaOf(vok::RectF const& rect, bool split, int channel) {
    // Unlike the plot area, the left edge is not inset, leaving room for labels left of the plot.
    // With split the middle is computed as in AreasOf and only the chosen channel's half is kept.
    vok::RectF area{rect.left, rect.top + 20.0f, rect.right - 5.0f, rect.bottom - 5.0f};
    if (split) {
        float const middle = area.top + (area.bottom - area.top) / 2.0f;
        (channel == 0 ? area.bottom : area.top) = middle;
    }
    return area;
}

}  // namespace vok::analyzer

// --- Drawers: the shared voice order and curve -------------------------------------------------------

bool AnalyzerTypeXPGui::drawInfo::live(int32_t voice) const {
    // The raw per-voice value is copied byte for byte into a float rather than cast. A missing pin
    // or missing data leaves it 0.
    float active = 0.0f;
    if (void const* raw = voicesActive != nullptr ? voicesActive->rawData(voice) : nullptr)
        std::memcpy(&active, raw, sizeof active);
    if (active != 0.0f) return true;  // a NaN counts as active
    // The unsigned difference stays right across the counter's wrap: a stamp of 4294967000 and now
    // 200 give 296 + 200 = 496, under 500, so the voice is live. The bounds check keeps the index
    // inside timeStamps.
    return timeStamps != nullptr && voice >= 0 && voice < vok::analyzer::kVoices &&
           uint32_t(now - (*timeStamps)[size_t(voice)]) < vok::analyzer::kLiveMilliseconds;
}

void AnalyzerTypeXPGui::drawVoices(GmpiDrawing::Graphics_base& g, vok::RectF const& rect, drawInfo const& info) {
    // Without the blob pin nothing is drawn, not even voice 0.
    if (info.captureBlobs == nullptr) return;
    auto const areas = vok::analyzer::AreasOf(rect, info.labelValid, info.splitChannels);
    int32_t const n = blockValues();
    // values_ is a member reused for every voice and channel, and drawBlock reads it through
    // values_.data(), so it must be filled just before each drawBlock call.
    auto drawVoice = [&](int32_t voice, bool dimmed) {
        vok::analyzer::BlockView const block(info.captureBlobs->rawData(voice), info.captureBlobs->rawSize(voice), n);
        if (!block.valid()) return;
        // Channel index 1 is drawn before 0, so channel 0 ends on top where the areas overlap, as
        // they do when not split.
        for (int channel : {1, 0}) {
            if (!block.present(channel)) continue;
            // Resizing to n on every pass keeps the vector's capacity, so only the first call
            // allocates.
            values_.resize(size_t(n));
            for (int32_t i = 0; i < n; ++i) values_[size_t(i)] = block.value(channel, i);
            drawBlock(g, areas.channel[size_t(channel)], channel, dimmed, info);
        }
    };
    // The other voices go first and dimmed, so voice 0, drawn last, stays on top. This loop starts
    // at 1 because voice 0 is drawn undimmed below.
    if (info.polyphonic)
        for (int32_t voice = 1; voice < vok::analyzer::kVoices; ++voice)
            if (info.live(voice)) drawVoice(voice, true);
    // When not polyphonic, voice 0 is drawn whether or not it is live.
    if (!info.polyphonic || info.live(0)) drawVoice(0, false);
}

void AnalyzerTypeXPGui::drawBlock(GmpiDrawing::Graphics_base& g, vok::RectF const& area, int channel, bool dimmed,
                                  drawInfo const& info) {
    // Returning before the clip push keeps PushAxisAlignedClip and PopAxisAlignedClip paired.
    curvePoints(area, values_.data(), info, points_);
    if (points_.empty()) return;
    g.PushAxisAlignedClip(Rect(area));
    bool const first = channel == 0;
    GmpiDrawing::Brush const* fill = first ? info.channel1Fill : info.channel2Fill;
    // Fills go only under the main voice, and only when the channel's fill colour is valid and a
    // brush exists.
    if (!dimmed && (first ? info.fill1Valid : info.fill2Valid) && fill != nullptr) {
        float const base = fillBase(area);
        // The curve is copied so points_ stays intact for the line drawn afterwards; only the
        // copy's first and last points are dropped to the base.
        figure_ = points_;
        figure_.front().y = base;
        figure_.back().y = base;
        auto geometry = g.GetFactory().CreatePathGeometry();
        {
            auto sink = geometry.Open();
            // The figure starts at the area's left on the base, runs through the curve with its
            // ends on the base, and closes back. The filled region therefore lies between the
            // curve and the base line.
            sink.BeginFigure(Point(area.left, base), GmpiDrawing::FigureBegin::Filled);
            sink.AddLines(figure_);
            sink.EndFigure(GmpiDrawing::FigureEnd::Closed);
            sink.Close();
        }
        g.FillGeometry(geometry, *fill);
    }
    // Dimmed voices use the brightened or darkened brushes made in makeCurveBrushes.
    GmpiDrawing::Brush const* line =
        dimmed ? (first ? info.channel1Dimmed : info.channel2Dimmed) : (first ? info.channel1 : info.channel2);
    // The line is drawn after the fill so it stays visible over it.
    if (line != nullptr) g.DrawLines(points_, *line, info.lineThickness);
    g.PopAxisAlignedClip();
}

// --- The part ------------------------------------------------------------------------------------

SemAnalyzerXPGui::SemAnalyzerXPGui() {
    // Each pin is bound to its member and change callback in the order of the Pin enum. Several
    // pins share a callback because they invalidate the same cached state; for example, split
    // channels rebuilds the background just as the label and grid colours do.
    initializePin(kCaptureBlob, CaptureBlobs, &SemAnalyzerXPGui::onDataChanged);
    initializePin(kMode, Mode, &SemAnalyzerXPGui::onModeChanged);
    initializePin(kPolyphonic, Polyphonic, &SemAnalyzerXPGui::onPolyModeChanged);
    initializePin(kVoicesActive, VoicesActive, &SemAnalyzerXPGui::onVoicesActiveChanged);
    initializePin(kDisplayMode, DisplayMode, &SemAnalyzerXPGui::onModeChanged);
    initializePin(kModeList, ModeList, &SemAnalyzerXPGui::onModeListChanged);
    initializePin(kBackgroundColor, BackgroundColor, &SemAnalyzerXPGui::onBackgroundColorChanged);
    initializePin(kChannel1Color, Channel1Color, &SemAnalyzerXPGui::onColorChanged);
    initializePin(kChannel2Color, Channel2Color, &SemAnalyzerXPGui::onColorChanged);
    initializePin(kLabelColor, LabelColor, &SemAnalyzerXPGui::onBackgroundColorChanged);
    initializePin(kGridColor, GridColor, &SemAnalyzerXPGui::onBackgroundColorChanged);
    initializePin(kSplitChannels, SplitChannels, &SemAnalyzerXPGui::onBackgroundColorChanged);
    initializePin(kVoiceBrightness, VoiceBrightness, &SemAnalyzerXPGui::onColorChanged);
    initializePin(kLineThickness, LineThickness, &SemAnalyzerXPGui::onThicknessChanged);
    initializePin(kWaveformZoom, WaveformZoom, &SemAnalyzerXPGui::onZoomWaveformChanged);
    initializePin(kFill1Color, Fill1Color, &SemAnalyzerXPGui::onColorChanged);
    initializePin(kFill2Color, Fill2Color, &SemAnalyzerXPGui::onColorChanged);
    // A drawer's place in the list is its mode, as on the capture side.
    drawers_.Add(new AudioScopeXPGui());
    // The clamp in onModeChanged to 0..3 keeps OnRender's drawers_[modeIndex_] within these four
    // entries.
    drawers_.Add(new AudioFrequencyXPGui(AudioFrequencyXPGui::kLinear));
    drawers_.Add(new AudioFrequencyXPGui(AudioFrequencyXPGui::kLogarithmic));
    drawers_.Add(new AudioWaveformXPGui());
}

void SemAnalyzerXPGui::onDataChanged(int32_t voice) {
    // The check keeps the timeStamps_ index in range.
    if (voice < 0 || voice >= vok::analyzer::kVoices) return;
    // drawInfo::live compares this stamp with the render time, keeping a voice live for 500 ms
    // after its last blob.
    timeStamps_[size_t(voice)] = vok::Time::GetMillisecondCounter();
    invalidateRect();
}

void SemAnalyzerXPGui::onModeChanged() {
    // Out-of-range modes are pulled in: 7 becomes 3 and -1 becomes 0. The background is marked
    // stale because each drawer draws its own.
    modeIndex_ = std::clamp(DisplayMode.getValue(), 0, 3);
    Mode = modeIndex_;  // sent when pin 1 held another value
    backgroundStale_ = true;
    invalidateRect();
}

// Whatever arrives on this pin is replaced by the fixed list.
void SemAnalyzerXPGui::onModeListChanged() { ModeList = std::wstring(vok::analyzer::kModeList); }

void SemAnalyzerXPGui::onBackgroundColorChanged() {
    // An invalid label colour also shrinks the margins in AreasOf. The label resources and the
    // background are rebuilt at the next render, where a graphics context exists.
    labelValid_ = !LabelColor.invalid;
    gridValid_ = !GridColor.invalid;
    labelResourcesStale_ = true;
    backgroundStale_ = true;
    invalidateRect();
}

void SemAnalyzerXPGui::onColorChanged() {
    // Only the flags and a stale mark are set here; the brushes need a graphics context and are
    // made in OnRender.
    fill1Valid_ = !Fill1Color.invalid;
    fill2Valid_ = !Fill2Color.invalid;
    curveBrushesStale_ = true;
    invalidateRect();
}

void SemAnalyzerXPGui::onThicknessChanged() {
    // For example, 0 becomes 1 and 9 becomes 5. No brush depends on the thickness, so only a
    // redraw is requested.
    lineThickness_ = float(std::clamp(LineThickness.getValue(), 1, 5));
    invalidateRect();
}

gmpi::ReturnCode SemAnalyzerXPGui::arrange(GmpiDrawing::Rect finalRect) {
    // The flag makes the next render recreate the off-screen target at the new size.
    sizeChanged_ = true;
    return MpGuiGfxBase::arrange(finalRect);
}

void SemAnalyzerXPGui::makeLabelResources(GmpiDrawing::Graphics_base& g) {
    // Bold (weight 700) Arial of size 10; its x-height becomes the label offset handed to drawers.
    labelFormat_ = g.GetFactory().CreateTextFormat("Arial", 700, int32_t(GmpiDrawing::FontStyle::Normal),
                                                   int32_t(GmpiDrawing::FontStretch::Normal), 10.0f);
    labelOffset_ = labelFormat_.GetFontMetrics().xHeight;
    // These brushes are made whatever the validity flags say; the flags travel separately in
    // drawInfo.
    grid_ = g.CreateSolidColorBrush(vok::gfx::DrawingColor(GridColor));
    label_ = g.CreateSolidColorBrush(vok::gfx::DrawingColor(LabelColor));
    labelResourcesStale_ = false;
}

void SemAnalyzerXPGui::makeCurveBrushes(GmpiDrawing::Graphics_base& g) {
    channel1_ = g.CreateSolidColorBrush(vok::gfx::DrawingColor(Channel1Color));
    channel2_ = g.CreateSolidColorBrush(vok::gfx::DrawingColor(Channel2Color));
    channel1Fill_ = g.CreateSolidColorBrush(vok::gfx::DrawingColor(Fill1Color));
    channel2Fill_ = g.CreateSolidColorBrush(vok::gfx::DrawingColor(Fill2Color));
    // The other voices: the channel colour brightened or darkened by the voice brightness, its
    // bytes taken as they are (no sRGB conversion).
    float const brightness = VoiceBrightness.getValue();
    // Works on the pin's raw 32-bit colour. A positive brightness brightens and a negative one
    // darkens by its magnitude, so -0.3 calls Darken(0.3).
    auto dimmed = [&](ColorGuiPin const& pin) {
        vok::Color c((unsigned long)(pin.color & 0xFFFFFFFFu));
        if (brightness >= 0.0f)
            c.Brighten(brightness);
        else
            c.Darken(-brightness);
        return g.CreateSolidColorBrush(
            GmpiDrawing::Color(c.GetFloatRed(), c.GetFloatGreen(), c.GetFloatBlue(), c.GetFloatAlpha()));
    };
    channel1Dimmed_ = dimmed(Channel1Color);
    channel2Dimmed_ = dimmed(Channel2Color);
    curveBrushesStale_ = false;
}

gmpi::ReturnCode SemAnalyzerXPGui::OnRender(GmpiDrawing_API::IMpDeviceContext* drawingContext) {
    GmpiDrawing::Graphics g(drawingContext);
    Rect const rect = getRect();
    // A layout that is not finite has no place to draw in.
    if (!(std::isfinite(rect.left) && std::isfinite(rect.top) && std::isfinite(rect.right) &&
          std::isfinite(rect.bottom)))
        return gmpi::MP_OK;
    uint32_t const now = vok::Time::GetMillisecondCounter();

    // Whenever the background is stale the target is recreated too, so this BeginDraw is always
    // matched by the EndDraw below, which runs under the same stale flag. Assigning an empty
    // target first drops the old one before the new one is made.
    if (sizeChanged_ || backgroundStale_ || target_.isNull()) {
        sizeChanged_ = false;
        target_ = GmpiDrawing::BitmapRenderTarget();
        target_ = g.CreateCompatibleRenderTarget(GmpiDrawing::Size(rect.getWidth(), rect.getHeight()));
        // A new target starts empty, so its background must be drawn.
        backgroundStale_ = true;
        target_.BeginDraw();
    }
    // With an invalid background colour the target is left unfilled, and the drawer's background
    // goes straight onto it.
    if (backgroundStale_ && !BackgroundColor.invalid)
        target_.FillRectangle(rect, target_.CreateSolidColorBrush(vok::gfx::DrawingColor(BackgroundColor)));
    // These resources are made lazily here because they need the graphics context.
    if (labelResourcesStale_) makeLabelResources(g);
    if (curveBrushesStale_) makeCurveBrushes(g);

    // info points at members of this part, so it is valid only for this render.
    AnalyzerTypeXPGui::drawInfo info;
    info.polyphonic = Polyphonic.getValue();
    info.splitChannels = SplitChannels.getValue();
    info.labelValid = labelValid_;
    info.gridValid = gridValid_;
    info.fill1Valid = fill1Valid_;
    info.fill2Valid = fill2Valid_;
    info.now = now;
    info.timeStamps = &timeStamps_;
    info.captureBlobs = &CaptureBlobs;
    info.voicesActive = &VoicesActive;
    info.channel1 = &channel1_;
    info.channel2 = &channel2_;
    info.channel1Dimmed = &channel1Dimmed_;
    info.channel2Dimmed = &channel2Dimmed_;
    info.channel1Fill = &channel1Fill_;
    info.channel2Fill = &channel2Fill_;
    info.grid = &grid_;
    info.labelFormat = &labelFormat_;
    info.labelOffset = labelOffset_;
    info.lineThickness = lineThickness_;
    info.label = &label_;
    // For example, 0 becomes 1 and 20 becomes 10.
    info.waveformZoom = std::clamp(WaveformZoom.getValue(), 1, 10);

    AnalyzerTypeXPGui* drawer = drawers_[modeIndex_];
    vok::RectF const layout = rect.toRectF();
    // The background is drawn only when stale; other renders reuse the bitmap.
    if (backgroundStale_) {
        drawer->onDrawBackground(target_, layout, info);
        target_.EndDraw();
        backgroundStale_ = false;
    }
    // The cached background goes first, then the drawer draws the live curves over it.
    g.DrawBitmap(target_.GetBitmap(), rect, 1.0f, GmpiDrawing::BitmapInterpolationMode::Linear, rect);
    drawer->onDraw(g, layout, info);
    return gmpi::MP_OK;
}
