/*
 * Steps an envelope model through one cycle into a list of samples and draws that list as a curve.
 * A change to the four controls or the response resets the model's rates or curve ratios and marks
 * the curve stale. The next render rebuilds the plot only when it is stale. It then draws the
 * background, fill, line and three markers inside the padded rectangle. Pointer and menu events go
 * to shared control helpers.
 */
#include "modules/graphics/adsr_display.h"

#include "foundation/numeric.h"
#include "modules/graphics/control_conventions.h"
#include "modules/graphics/table_editor.h"

using GmpiDrawing::Point;
using GmpiDrawing::Rect;

namespace vok::gfx {

EnvelopePlot StepEnvelope(vok::ADSR& envelope) {
    EnvelopePlot plot;
    // Restarting from attack at output 0 makes each rebuild independent of the state the previous
    // one left.
    envelope.state = vok::ADSR::kAttack;
    envelope.output = 0.0f;
    int32_t hold = kSustainHold;
    bool peaked = false;
    bool sustained = false;
    bool released = false;
    // The step cap ends the loop even if the envelope never reaches idle.
    while (int32_t(plot.samples.size()) < kMaxPlotSteps) {
        plot.samples.push_back(envelope.Process());
        int32_t const i = int32_t(plot.samples.size()) - 1;
        // The first step after which the state is decay marks the end of the attack.
        if (!peaked && envelope.state == vok::ADSR::kDecay) {
            peaked = true;
            plot.decayStart = i;
        }
        if (!released && envelope.state == vok::ADSR::kSustain) {
            if (!sustained) {
                sustained = true;
                plot.sustainStart = i;
            }
            // The sustain is held 33 steps, the first plus kSustainHold more. On the 33rd step the
            // state is forced to release, and releaseStart is that step's index; released keeps
            // this branch from running again.
            if (hold > 0) {
                --hold;
            } else {
                envelope.state = vok::ADSR::kRelease;
                plot.releaseStart = i;
                released = true;
            }
        }
        // The plot ends with the step that brought the envelope to idle.
        if (envelope.state == vok::ADSR::kIdle) break;
    }
    return plot;
}

}  // namespace vok::gfx

SemADSRDisplayXP::SemADSRDisplayXP() {
    initializePin(kResponse, Response, &SemADSRDisplayXP::onResponseChanged);
    initializePin(kAttack, Attack, &SemADSRDisplayXP::onEnvChanged);
    initializePin(kDecay, Decay, &SemADSRDisplayXP::onEnvChanged);
    initializePin(kSustain, Sustain, &SemADSRDisplayXP::onEnvChanged);
    initializePin(kRelease, Release, &SemADSRDisplayXP::onEnvChanged);
    initializePin(kMenuItems, MenuItems);
    initializePin(kMenuChoice, MenuChoice);
    initializePin(kMouseDown, MouseDown);
    initializePin(kPadding, Padding, &SemADSRDisplayXP::onInvalidate);
    initializePin(kBackgroundColor, BackgroundColor, &SemADSRDisplayXP::onInvalidate);
    initializePin(kCurveColor, CurveColor, &SemADSRDisplayXP::onInvalidate);
    initializePin(kFillColor, FillColor, &SemADSRDisplayXP::onInvalidate);
    // The analog curves until the response pin says otherwise.
    envelope_.SetTargetRatioA(0.01f);
    envelope_.SetTargetRatioDR(0.01f);
}

void SemADSRDisplayXP::onResponseChanged() {
    float const ratio = Response == 1 ? 0.01f : 2.0f;
    envelope_.SetTargetRatioA(ratio);
    envelope_.SetTargetRatioDR(ratio);
    // The plot is rebuilt at the next render, not here.
    curveStale_ = true;
    invalidateRect();
}

void SemADSRDisplayXP::onEnvChanged() {
    // Each 0..1 control becomes a rate at the plot's 128 steps a second, so one model step is one
    // plot sample.
    envelope_.SetAttack(Attack, vok::gfx::kEnvelopePlotRate);
    envelope_.SetDecay(Decay, vok::gfx::kEnvelopePlotRate);
    envelope_.SetSustainLevel(Sustain);
    envelope_.SetRelease(Release, vok::gfx::kEnvelopePlotRate);
    curveStale_ = true;
    invalidateRect();
}

gmpi::ReturnCode SemADSRDisplayXP::OnRender(GmpiDrawing_API::IMpDeviceContext* drawingContext) {
    GmpiDrawing::Graphics g(drawingContext);
    Rect const r = getRect();
    if (curveStale_) {
        plot_ = vok::gfx::StepEnvelope(envelope_);
        curveStale_ = false;
    }
    if (!BackgroundColor.invalid)
        g.FillRectangle(r, g.CreateSolidColorBrush(vok::gfx::DrawingColor(BackgroundColor)));
    float const p = float(Padding.getValue());
    drawPlot(g, Rect(r.left + p, r.top + p, r.right - p, r.bottom - p));
    return gmpi::MP_OK;
}

void SemADSRDisplayXP::drawPlot(GmpiDrawing::Graphics& g, Rect const& area) const {
    std::vector<float> const& samples = plot_.samples;
    if (samples.empty()) return;
    double const h = double(area.bottom) - area.top;
    std::vector<float> ys(samples.size());
    // Each sample, clamped to 0..1, becomes a height above the bottom: in a 100-pixel-high area,
    // 0.25 lands 75 pixels below the top.
    for (size_t i = 0; i < samples.size(); ++i) ys[i] = float(area.bottom - vok::SafeClamp(samples[i], 0.0f, 1.0f) * h);
    std::vector<Point> points = vok::gfx::PlotPoints(area.left, area.right - area.left, ys);
    if (!FillColor.invalid) {
        // The line, too, then starts and ends on the bottom.
        points.front().y = area.bottom;
        points.back().y = area.bottom;
        vok::gfx::FillUnder(g, points, Point(area.left, area.bottom), area.bottom,
                            g.CreateSolidColorBrush(vok::gfx::DrawingColor(FillColor)));
    }
    if (CurveColor.invalid) return;
    auto const brush = g.CreateSolidColorBrush(vok::gfx::DrawingColor(CurveColor));
    g.DrawLines(points, brush, 1.0f);
    // Each marker is a vertical line from its curve point down to the bottom; an index outside the
    // points is skipped.
    for (int32_t marker : {plot_.decayStart, plot_.sustainStart, plot_.releaseStart}) {
        if (marker < 0 || size_t(marker) >= points.size()) continue;
        Point const top = points[size_t(marker)];
        g.DrawLine(top, Point(top.x, area.bottom), brush, 1.0f);
    }
}

// Press, release and capture handling go through the shared control helpers, which drive the
// MouseDown pin; a move without capture is left unhandled.
gmpi::ReturnCode SemADSRDisplayXP::onPointerDown(int32_t flags, Point) {
    return vok::gfx::PressControl(*this, flags, true, &MouseDown);
}

gmpi::ReturnCode SemADSRDisplayXP::onPointerMove(int32_t, Point) {
    return getCapture() ? gmpi::MP_OK : gmpi::MP_UNHANDLED;
}

gmpi::ReturnCode SemADSRDisplayXP::onPointerUp(int32_t, Point) { return vok::gfx::ReleaseControl(*this, &MouseDown); }

// The menu's items come from the MenuItems pin, and a chosen item is written to MenuChoice.
gmpi::ReturnCode SemADSRDisplayXP::populateContextMenu(float, float, gmpi::IMpUnknown* contextMenuItemsSink) {
    return vok::gfx::AddMenuItems(true, MenuItems, contextMenuItemsSink);
}

gmpi::ReturnCode SemADSRDisplayXP::onContextMenu(int32_t selection) {
    return vok::gfx::ChooseMenuItem(true, MenuChoice, selection);
}
