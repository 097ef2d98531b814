// Curve editor: the "CRVE" table that the curve generators make and the mix, pan and VCA apply,
// drawn as a line over a labelled grid and redrawn with the pointer (the editing model of
// table_editor.h). Values are in signal units (1.0 stands for 10 V); the plot runs from 0 at the
// bottom to s = max(range, 0.1) x 0.1 at the top, a range that is not finite counting as 0.1 V.
// While the label colour is valid the plot is inset by 20 at the left and top and by 5 at the
// right and bottom of the padded area, and the pointer's origin is padding + 20.
// Ownership: owns its table (512 zeros until a blob arrives). Threading: the user-interface thread.
#pragma once

#include <cstdint>

#include "modules/types/colorpin.h"
#include "modules/graphics/table_editor.h"

class SemCurveCtrlXP final : public vok::gfx::TableEditor {
public:
    enum Pin : int32_t {
        kCurve,            // blob: "CRVE", read on change, written on release
        kMenuItems,
        kMenuChoice,
        kMouseDown,
        kEditable,
        kPadding,
        kRange,            // float: volts at the top of the plot
        kBackgroundColor,  // optional
        kLabelColor,       // optional: the scale labels
        kGridColor,        // optional
        kLineColor,
        kFillColor,        // optional: under the curve
        kPinCount
    };
    static constexpr int32_t kInitialEntries = 512;

    SemCurveCtrlXP();

    ReturnCode OnRender(GmpiDrawing_API::IMpDeviceContext* drawingContext) override;

    // The range in volts (not finite or below 0.1: 0.1) and the table value at the top of the plot.
    float scaleRange() const;
    float top() const;

protected:
    vok::gfx::PointerPlot pointerPlot() const override;
    float valueAt(double dy, double h) const override;
    bool decode(MpBlob const& blob) override;
    MpBlob encode() const override;

private:
    FloatGuiPin Range;
    ColorGuiPin BackgroundColor;
    ColorGuiPin LabelColor;
    ColorGuiPin GridColor;
    ColorGuiPin LineColor;
    ColorGuiPin FillColor;
};
