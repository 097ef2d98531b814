// Wave-shape editor: the transfer curve that the formula-to-shape modules make and the waveshaper
// applies, the "WSHP" table, drawn over a labelled grid and redrawn with the pointer (the editing
// model of table_editor.h). The decoded table holds the shape's M values and two guard entries
// after them, which are neither drawn, edited nor published. The plot runs from -0.5 at the bottom
// to +0.5 at the top (-5 V to 5 V); geometry, labels and grid are those of the curve editor, the
// labels reading -5 to 5 on both axes.
// Ownership: owns its table (510 zeros and two guard entries until a blob arrives).
// Threading: the user-interface thread.
#pragma once

#include <cstdint>

#include "modules/types/colorpin.h"
#include "modules/graphics/table_editor.h"

class SemShapeCtrlXP final : public vok::gfx::TableEditor {
public:
    enum Pin : int32_t {
        kShape,            // blob: "WSHP", read on change, written on release
        kMenuItems,
        kMenuChoice,
        kMouseDown,
        kEditable,
        kPadding,
        kBackgroundColor,  // optional
        kLabelColor,       // optional: the scale labels
        kGridColor,        // optional
        kLineColor,
        kFillColor,        // optional: between the shape and the centre line
        kPinCount
    };
    static constexpr int32_t kInitialEntries = 512;
    static constexpr int32_t kGuardEntries = 2;

    SemShapeCtrlXP();

    ReturnCode OnRender(GmpiDrawing_API::IMpDeviceContext* drawingContext) override;

protected:
    vok::gfx::PointerPlot pointerPlot() const override;
    float valueAt(double dy, double h) const override;
    bool decode(MpBlob const& blob) override;
    MpBlob encode() const override;

private:
    ColorGuiPin BackgroundColor;
    ColorGuiPin LabelColor;
    ColorGuiPin GridColor;
    ColorGuiPin LineColor;
    ColorGuiPin FillColor;
};
