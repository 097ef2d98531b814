// Waveform editor: one cycle of a waveform, the "WAVE" table that the wave generators and the wave
// loader make and the oscillator and the LFO play, drawn about a centre line and redrawn with the
// pointer (the editing model of table_editor.h). The plot is the padded area, from -1 at the
// bottom to +1 at the top; values beyond are drawn beyond the plot. The table index follows the
// pointer's x as it arrives (not truncated to a pixel).
// Ownership: owns its table (256 zeros until a blob arrives). Threading: the user-interface thread.
#pragma once

#include <cstdint>

#include "modules/types/colorpin.h"
#include "modules/graphics/table_editor.h"

class SemWaveCtrlXP final : public vok::gfx::TableEditor {
public:
    enum Pin : int32_t {
        kWave,             // blob: "WAVE", read on change, written on release
        kMenuItems,
        kMenuChoice,
        kMouseDown,
        kEditable,
        kPadding,
        kBackgroundColor,  // optional
        kScaleColor,       // optional: centre line and outline
        kLineColor,
        kFillColor,        // optional: between the wave and the centre line
        kPinCount
    };
    static constexpr int32_t kInitialEntries = 256;

    SemWaveCtrlXP();

    ReturnCode OnRender(GmpiDrawing_API::IMpDeviceContext* drawingContext) override;

protected:
    vok::gfx::PointerPlot pointerPlot() const override;
    float valueAt(double dy, double h) const override;
    bool decode(MpBlob const& blob) override;
    MpBlob encode() const override;
    bool fractionalX() const override { return true; }

private:
    ColorGuiPin BackgroundColor;
    ColorGuiPin ScaleColor;
    ColorGuiPin LineColor;
    ColorGuiPin FillColor;
};
