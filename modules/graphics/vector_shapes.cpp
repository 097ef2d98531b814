/*
 * Draws a filled, outlined rectangle or ellipse over the layout rectangle.
 * SemVectorShapeXP::OnRender picks the outline width, builds a solid or gradient brush and calls
 * the subclass's fill and then outline. Each subclass derives its shape and its fill size
 * (geometry) from that width. Pointer and menu events go to the shared control helpers.
 */
#include "modules/graphics/vector_shapes.h"

#include "modules/graphics/control_conventions.h"

using GmpiDrawing::Point;
using GmpiDrawing::Rect;

namespace vok::gfx {

// Points are measured from the origin and start at x = 1. With fw 98 and fh 48, direction 2 gives
// (1,0) to (98,48), and direction 3 gives (98,0) to (1,48).
GradientLine ShapeGradient(int32_t direction, float fw, float fh) {
    switch (direction) {
        case 0: return {Point(1.0f, 0.0f), Point(fw, 0.0f)};
        case 1: return {Point(1.0f, 0.0f), Point(1.0f, fh)};
        case 2: return {Point(1.0f, 0.0f), Point(fw, fh)};
        case 3: return {Point(fw, 0.0f), Point(1.0f, fh)};
        default: return {Point(0.0f, 0.0f), Point(0.0f, 0.0f)};
    }
}

}  // namespace vok::gfx

// Every pin that changes the picture redraws; the menu and mouse-down pins do not.
SemVectorShapeXP::SemVectorShapeXP() {
    initializePin(kMenuItems, MenuItems);
    initializePin(kMenuChoice, MenuChoice);
    initializePin(kMouseDown, MouseDown);
    initializePin(kVisible, Visible, &SemVectorShapeXP::onRedraw);
    initializePin(kFillColor1, FillColor1, &SemVectorShapeXP::onRedraw);
    initializePin(kFillColor2, FillColor2, &SemVectorShapeXP::onRedraw);
    initializePin(kGradientDirection, GradientDirection, &SemVectorShapeXP::onRedraw);
    initializePin(kOutlineColor, OutlineColor, &SemVectorShapeXP::onRedraw);
    initializePin(kOutlineWidth, OutlineWidth, &SemVectorShapeXP::onRedraw);
}

gmpi::ReturnCode SemVectorShapeXP::OnRender(GmpiDrawing_API::IMpDeviceContext* drawingContext) {
    if (!Visible || vok::gfx::TooSmallToDraw(getRect())) return gmpi::MP_OK;
    GmpiDrawing::Graphics g(drawingContext);
    // Any outline width of 0 or below counts as 1, and this one width sets both the stroke and the
    // shape's geometry.
    float const w = OutlineWidth > 0 ? float(OutlineWidth.getValue()) : 1.0f;

    // The fill is skipped only when both fill colours are invalid.
    if (!(FillColor1.invalid && FillColor2.invalid)) {
        GmpiDrawing::Color const first = vok::gfx::DrawingColor(FillColor1);
        GmpiDrawing::Brush brush;
        // Equal fill values give a solid brush, so geometry is computed only for a gradient.
        if (FillColor1.getValue() == FillColor2.getValue()) {
            brush = g.CreateSolidColorBrush(first);
        } else {
            Geometry const size = geometry(w);
            auto const line = vok::gfx::ShapeGradient(GradientDirection, size.fillWidth, size.fillHeight);
            brush = g.CreateLinearGradientBrush(first, vok::gfx::DrawingColor(FillColor2), line.start, line.end);
        }
        fill(g, w, brush);
    }
    // The outline is drawn after the fill so its stroke lies over the fill's edge.
    if (!OutlineColor.invalid) outline(g, w, g.CreateSolidColorBrush(vok::gfx::DrawingColor(OutlineColor)));
    return gmpi::MP_OK;
}

gmpi::ReturnCode SemVectorShapeXP::onPointerDown(int32_t flags, GmpiDrawing::Point) {
    return vok::gfx::PressControl(*this, flags, Visible, &MouseDown);
}

gmpi::ReturnCode SemVectorShapeXP::onPointerUp(int32_t, GmpiDrawing::Point) {
    return vok::gfx::ReleaseControl(*this, &MouseDown);
}

gmpi::ReturnCode SemVectorShapeXP::populateContextMenu(float, float, gmpi::IMpUnknown* contextMenuItemsSink) {
    return vok::gfx::AddMenuItems(Visible, MenuItems, contextMenuItemsSink);
}

gmpi::ReturnCode SemVectorShapeXP::onContextMenu(int32_t selection) {
    return vok::gfx::ChooseMenuItem(Visible, MenuChoice, selection);
}

SemVectorRectangleXP::SemVectorRectangleXP() {
    initializePin(kCornerRadius, CornerRadius, &SemVectorRectangleXP::onRedraw);
}

// The fill area less the stroke on both sides: a 100-wide rectangle with w 2 gives 96.
SemVectorShapeXP::Geometry SemVectorRectangleXP::geometry(float w) const {
    Rect const r = getRect();
    return {(r.right - w) - (r.left + w), (r.bottom - w) - (r.top + w)};
}

void SemVectorRectangleXP::fill(GmpiDrawing::Graphics& g, float w, GmpiDrawing::Brush const& brush) {
    Rect const r = getRect();
    // The fill starts at the stroke's inner edge, because the stroke, centred at w/2, covers the
    // band from 0 to w.
    Rect const inside(r.left + w, r.top + w, r.right - w, r.bottom - w);
    // Radii below 1 draw square corners.
    if (CornerRadius >= 1) {
        float const radius = float(CornerRadius.getValue());
        g.FillRoundedRectangle(GmpiDrawing::RoundedRect(inside, radius, radius), brush);
    } else {
        g.FillRectangle(inside, brush);
    }
}

void SemVectorRectangleXP::outline(GmpiDrawing::Graphics& g, float w, GmpiDrawing::Brush const& brush) {
    Rect const r = getRect();
    float const h = w / 2.0f;
    // The stroke is centred half its width in, so its outer edge meets the layout rectangle.
    Rect const middle(r.left + h, r.top + h, r.right - h, r.bottom - h);
    if (CornerRadius >= 1) {
        float const radius = float(CornerRadius.getValue());
        g.DrawRoundedRectangle(GmpiDrawing::RoundedRect(middle, radius, radius), brush, w);
    } else {
        g.DrawRectangle(middle, brush, w);
    }
}

GmpiDrawing::Ellipse SemVectorEllipseXP::shape(float w) const {
    Rect const r = getRect();
    // k is half the stroke plus 1. With w 2, k is 2, so a 100 by 50 rectangle gives radii 48 and
    // 23, and the stroke's outer edge lies 1 unit inside.
    float const k = w / 2.0f + 1.0f;
    return GmpiDrawing::Ellipse(Point((r.left + r.right) / 2.0f, (r.top + r.bottom) / 2.0f),
                                (r.right - r.left) / 2.0f - k, (r.bottom - r.top) / 2.0f - k);
}

SemVectorShapeXP::Geometry SemVectorEllipseXP::geometry(float w) const {
    Rect const r = getRect();
    float const k = w / 2.0f + 1.0f;
    // Twice k off each axis: the 100 by 50 example gives 96 by 46.
    return {(r.right - r.left) - 2.0f * k, (r.bottom - r.top) - 2.0f * k};
}

// Fill and outline use one ellipse, so the stroke's inner half covers the fill's edge.
void SemVectorEllipseXP::fill(GmpiDrawing::Graphics& g, float w, GmpiDrawing::Brush const& brush) {
    g.FillEllipse(shape(w), brush);
}

void SemVectorEllipseXP::outline(GmpiDrawing::Graphics& g, float w, GmpiDrawing::Brush const& brush) {
    g.DrawEllipse(shape(w), brush, w);
}
