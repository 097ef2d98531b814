// ADSR display: the shape of an attack-decay-sustain-release envelope drawn from its four 0..1
// controls by stepping the envelope model (vok::ADSR) at a plot rate of 128 steps a second and
// plotting every step, so that the time axis is to scale; the sustain is shown as a fixed stretch
// of 33 steps. Vertical lines mark the end of the attack, the start of the sustain and the start
// of the release. Response 1 draws the analog curves (target ratio 0.01), any other value nearly
// straight segments (target ratio 2). The sustain level is clamped to 0..1 (NaN as 0), and a
// rebuild stops after kMaxPlotSteps steps whatever the inputs (finite ones need at most about
// 3 x 1272 + 35).
// Ownership: owns its samples. Threading: the user-interface thread.
#pragma once

#include <cstdint>
#include <vector>

#include "modules/types/colorpin.h"
#include "foundation/envelope.h"
#include "platform/gmpi/drawing.h"
#include "platform/gmpi/gfx_base.h"
#include "platform/gmpi/gui_pins.h"

namespace vok::gfx {

inline constexpr float kEnvelopePlotRate = 128.0f;  // steps a second
inline constexpr int32_t kSustainHold = 32;         // steps after the first at the sustain level
inline constexpr int32_t kMaxPlotSteps = 8192;

// The steps of one envelope from 0 through attack, decay, the held sustain and release back to 0,
// with the indexes of the peak, the first sustain step and the start of the release.
struct EnvelopePlot {
    std::vector<float> samples;
    int32_t decayStart = 0;
    int32_t sustainStart = 0;
    int32_t releaseStart = 0;
};
// Runs the envelope from its attack (output 0); its state is left as the last step made it.
EnvelopePlot StepEnvelope(vok::ADSR& envelope);

}  // namespace vok::gfx

class SemADSRDisplayXP final : public gmpi_gui::MpGuiGfxBase {
public:
    enum Pin : int32_t {
        kResponse,  // 1: analog curves; any other value: near-linear
        kAttack,    // 0..1
        kDecay,     // 0..1
        kSustain,   // 0..1
        kRelease,   // 0..1
        kMenuItems,
        kMenuChoice,
        kMouseDown,
        kPadding,
        kBackgroundColor,  // optional
        kCurveColor,       // optional: curve and marker lines
        kFillColor,        // optional: under the curve
        kPinCount
    };

    SemADSRDisplayXP();

    ReturnCode populateContextMenu(float x, float y, gmpi::IMpUnknown* contextMenuItemsSink) override;
    ReturnCode onContextMenu(int32_t selection) override;
    ReturnCode OnRender(GmpiDrawing_API::IMpDeviceContext* drawingContext) override;
    ReturnCode onPointerDown(int32_t flags, GmpiDrawing::Point point) override;
    ReturnCode onPointerMove(int32_t flags, GmpiDrawing::Point point) override;
    ReturnCode onPointerUp(int32_t flags, GmpiDrawing::Point point) override;

    void onResponseChanged();
    void onEnvChanged();
    void onInvalidate() { invalidateRect(); }

    // The steps as of the last render.
    vok::gfx::EnvelopePlot const& plot() const { return plot_; }
    vok::ADSR const& envelope() const { return envelope_; }

private:
    void drawPlot(GmpiDrawing::Graphics& g, GmpiDrawing::Rect const& area) const;

    IntGuiPin Response;
    FloatGuiPin Attack;
    FloatGuiPin Decay;
    FloatGuiPin Sustain;
    FloatGuiPin Release;
    StringGuiPin MenuItems;
    IntGuiPin MenuChoice;
    BoolGuiPin MouseDown;
    IntGuiPin Padding;
    ColorGuiPin BackgroundColor;
    ColorGuiPin CurveColor;
    ColorGuiPin FillColor;

    bool curveStale_ = true;
    vok::gfx::EnvelopePlot plot_;
    vok::ADSR envelope_;
};
