// Sample point overlay: marks two sample points, each a fraction 0..1 of the width, with a vertical
// line each, and shades the region between them (or, with shade outside, the two regions outside
// them). It draws no background, so a sample display beneath it stays visible.
// Positions on a width W from the left edge: x0 = min(W - 1, clamp(p0, 0, 1) x W), x1 =
// clamp(p1, 0, 1) x W - 1, or x0 + 1 when that is smaller; a NaN point counts as 0. Every colour is
// optional: with none valid nothing is drawn. A rectangle that is not finite or less than 1 unit
// wide or high draws nothing.
// Menu and mouse down pins follow the shared control conventions; nothing else is written.
#pragma once

#include <cstdint>

#include "modules/types/colorpin.h"
#include "platform/gmpi/drawing.h"
#include "platform/gmpi/gfx_base.h"
#include "platform/gmpi/gui_pins.h"

namespace vok::gfx {

// The two line positions for points p0 and p1 over [left, left + width].
struct PointLines {
    float x0;
    float x1;
};
PointLines PlacePoints(float left, float width, float p0, float p1);

}  // namespace vok::gfx

class SemSamplePointOverlayXP final : public gmpi_gui::MpGuiGfxBase {
public:
    enum Pin : int32_t {
        kPoint1,        // float: first point, fraction 0..1 of the width
        kPoint2,        // float: second point
        kMenuItems,
        kMenuChoice,
        kMouseDown,
        kLine1Color,    // colour: line of the first point, while valid
        kLine2Color,    // colour: line of the second point, while valid
        kShadeColor,    // colour: shading, while valid
        kShadeOutside,  // bool: false shades between the points, true the two outer regions
        kPinCount
    };

    SemSamplePointOverlayXP();

    ReturnCode populateContextMenu(float x, float y, gmpi::IMpUnknown* contextMenuItemsSink) override;
    ReturnCode onContextMenu(int32_t selection) override;
    ReturnCode OnRender(GmpiDrawing_API::IMpDeviceContext* drawingContext) override;
    ReturnCode onPointerDown(int32_t flags, GmpiDrawing::Point point) override;
    ReturnCode onPointerUp(int32_t flags, GmpiDrawing::Point point) override;

private:
    void onRedraw() { invalidateRect(); }

    FloatGuiPin Point1;
    FloatGuiPin Point2;
    StringGuiPin MenuItems;
    IntGuiPin MenuChoice;
    BoolGuiPin MouseDown;
    ColorGuiPin Line1Color;
    ColorGuiPin Line2Color;
    ColorGuiPin ShadeColor;
    BoolGuiPin ShadeOutside;
};
