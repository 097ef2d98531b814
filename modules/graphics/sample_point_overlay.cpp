/*
 * Draws two vertical lines and a shading over whatever lies beneath. OnRender uses PlacePoints to
 * turn the rectangle's width and the two point pins into line positions. It then draws the shading
 * first and the lines over it, each part only while its colour pin is valid. Every look pin
 * triggers a plain redraw, and nothing is cached.
 */
#include "modules/graphics/sample_point_overlay.h"

#include <algorithm>

#include "foundation/numeric.h"
#include "modules/graphics/control_conventions.h"
#include "modules/graphics/sample_display.h"

using GmpiDrawing::Point;
using GmpiDrawing::Rect;

namespace vok::gfx {

PointLines PlacePoints(float left, float width, float p0, float p1) {
    // x0 is kept at most W - 1 so the first line stays inside: with W 200 and p0 1, x0 = 199.
    float const x0 = std::min(width - 1.0f, vok::SafeClamp(p0, 0.0f, 1.0f) * width);
    float x1 = vok::SafeClamp(p1, 0.0f, 1.0f) * width - 1.0f;
    // Points given out of order still put the second line to the right: with W 200, p0 0.5 and p1
    // 0.2 give x0 = 100 and x1 = 39, which is raised to 101. When x0 is 199, this puts x1 on the
    // right edge, at 200.
    if (x1 < x0) x1 = x0 + 1.0f;
    return {left + x0, left + x1};
}

}  // namespace vok::gfx

SemSamplePointOverlayXP::SemSamplePointOverlayXP() {
    initializePin(kPoint1, Point1, &SemSamplePointOverlayXP::onRedraw);
    initializePin(kPoint2, Point2, &SemSamplePointOverlayXP::onRedraw);
    initializePin(kMenuItems, MenuItems);
    initializePin(kMenuChoice, MenuChoice);
    initializePin(kMouseDown, MouseDown);
    initializePin(kLine1Color, Line1Color, &SemSamplePointOverlayXP::onRedraw);
    initializePin(kLine2Color, Line2Color, &SemSamplePointOverlayXP::onRedraw);
    initializePin(kShadeColor, ShadeColor, &SemSamplePointOverlayXP::onRedraw);
    initializePin(kShadeOutside, ShadeOutside, &SemSamplePointOverlayXP::onRedraw);
}

gmpi::ReturnCode SemSamplePointOverlayXP::OnRender(GmpiDrawing_API::IMpDeviceContext* drawingContext) {
    Rect const r = getRect();
    if (!vok::gfx::Drawable(r)) return gmpi::MP_OK;
    GmpiDrawing::Graphics g(drawingContext);
    auto const [x0, x1] = vok::gfx::PlacePoints(r.left, r.right - r.left, Point1, Point2);

    if (!ShadeColor.invalid) {
        GmpiDrawing::Brush const brush = g.CreateSolidColorBrush(vok::gfx::DrawingColor(ShadeColor));
        // Outside shading leaves the region between x0 and x1 clear; either rectangle is empty
        // when its line sits at that edge.
        if (ShadeOutside) {
            g.FillRectangle(Rect(r.left, r.top, x0, r.bottom), brush);
            g.FillRectangle(Rect(x1, r.top, r.right, r.bottom), brush);
        } else {
            g.FillRectangle(Rect(x0, r.top, x1, r.bottom), brush);
        }
    }
    // The lines are drawn after the shading, so they stay visible over it.
    if (!Line1Color.invalid)
        g.DrawLine(Point(x0, r.top), Point(x0, r.bottom), g.CreateSolidColorBrush(vok::gfx::DrawingColor(Line1Color)),
                   1.0f);
    if (!Line2Color.invalid)
        g.DrawLine(Point(x1, r.top), Point(x1, r.bottom), g.CreateSolidColorBrush(vok::gfx::DrawingColor(Line2Color)),
                   1.0f);
    return gmpi::MP_OK;
}

gmpi::ReturnCode SemSamplePointOverlayXP::populateContextMenu(float, float, gmpi::IMpUnknown* contextMenuItemsSink) {
    return vok::gfx::AddMenuItems(true, MenuItems, contextMenuItemsSink);
}

gmpi::ReturnCode SemSamplePointOverlayXP::onContextMenu(int32_t selection) {
    return vok::gfx::ChooseMenuItem(true, MenuChoice, selection);
}

gmpi::ReturnCode SemSamplePointOverlayXP::onPointerDown(int32_t flags, Point) {
    return vok::gfx::PressControl(*this, flags, true, &MouseDown);
}

gmpi::ReturnCode SemSamplePointOverlayXP::onPointerUp(int32_t, Point) {
    return vok::gfx::ReleaseControl(*this, &MouseDown);
}
