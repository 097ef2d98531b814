// Vector rectangle and ellipse: two panel decorations that fill and outline a shape over their
// whole layout rectangle. Fill first (solid when both fill colour pins hold the same text, else
// a two-stop gradient in one of four directions), outline second (only while its colour is
// valid). The outline width (at least 1) sets the stroke and the shape's geometry; the rectangle
// puts its fill inside the stroke and may round its corners, the ellipse fills and strokes one
// shape whose outer edge lies 1 unit inside the layout rectangle. Geometry is passed on as
// computed, also when a small rectangle makes it inverted or its radii negative.
// Menu, mouse down and visible pins follow the shared control conventions; nothing else is written.
#pragma once

#include <cstdint>

#include "modules/types/colorpin.h"
#include "platform/gmpi/drawing.h"
#include "platform/gmpi/gfx_base.h"
#include "platform/gmpi/gui_pins.h"

// What the two shapes share: the first nine pins, the fill rule and the pointer and menu handling.
class SemVectorShapeXP : public gmpi_gui::MpGuiGfxBase {
public:
    enum ShapePin : int32_t {
        kMenuItems,
        kMenuChoice,
        kMouseDown,
        kVisible,
        kFillColor1,         // the solid fill, or the gradient's first colour
        kFillColor2,         // the gradient's second colour
        kGradientDirection,  // 0 to 3; any other value puts both gradient points at the origin
        kOutlineColor,
        kOutlineWidth,       // below 1 counts as 1
        kShapePinCount
    };

    SemVectorShapeXP();

    ReturnCode OnRender(GmpiDrawing_API::IMpDeviceContext* drawingContext) override;
    ReturnCode onPointerDown(int32_t flags, GmpiDrawing::Point point) override;
    ReturnCode onPointerUp(int32_t flags, GmpiDrawing::Point point) override;
    ReturnCode populateContextMenu(float x, float y, gmpi::IMpUnknown* contextMenuItemsSink) override;
    ReturnCode onContextMenu(int32_t selection) override;

    void onRedraw() { invalidateRect(); }

protected:
    // The shape's geometry for an outline width w, with the width and height of its fill.
    struct Geometry {
        float fillWidth;
        float fillHeight;
    };
    virtual Geometry geometry(float w) const = 0;
    virtual void fill(GmpiDrawing::Graphics& g, float w, GmpiDrawing::Brush const& brush) = 0;
    virtual void outline(GmpiDrawing::Graphics& g, float w, GmpiDrawing::Brush const& brush) = 0;

    StringGuiPin MenuItems;
    IntGuiPin MenuChoice;
    BoolGuiPin MouseDown;
    BoolGuiPin Visible;
    ColorGuiPin FillColor1;
    ColorGuiPin FillColor2;
    IntGuiPin GradientDirection;
    ColorGuiPin OutlineColor;
    IntGuiPin OutlineWidth;
};

namespace vok::gfx {

// The gradient's start and end points for a direction, with fw and fh the fill's width and
// height, measured from the origin: 0 across (1,0)-(fw,0), 1 down (1,0)-(1,fh), 2 diagonal
// (1,0)-(fw,fh), 3 the other diagonal (fw,0)-(1,fh); any other direction (0,0)-(0,0).
struct GradientLine {
    GmpiDrawing::Point start;
    GmpiDrawing::Point end;
};
GradientLine ShapeGradient(int32_t direction, float fw, float fh);

}  // namespace vok::gfx

class SemVectorRectangleXP final : public SemVectorShapeXP {
public:
    enum Pin : int32_t {
        kCornerRadius = kShapePinCount,  // 1 or more: rounded corners of that radius on both axes
        kPinCount
    };

    SemVectorRectangleXP();

private:
    Geometry geometry(float w) const override;
    void fill(GmpiDrawing::Graphics& g, float w, GmpiDrawing::Brush const& brush) override;
    void outline(GmpiDrawing::Graphics& g, float w, GmpiDrawing::Brush const& brush) override;

    IntGuiPin CornerRadius;
};

class SemVectorEllipseXP final : public SemVectorShapeXP {
public:
    enum Pin : int32_t { kPinCount = kShapePinCount };

    SemVectorEllipseXP() = default;

private:
    GmpiDrawing::Ellipse shape(float w) const;
    Geometry geometry(float w) const override;
    void fill(GmpiDrawing::Graphics& g, float w, GmpiDrawing::Brush const& brush) override;
    void outline(GmpiDrawing::Graphics& g, float w, GmpiDrawing::Brush const& brush) override;
};
