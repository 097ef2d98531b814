// GmpiDrawing_API: the drawing interface a host implements and a graphics part draws through —
// the device context handed to OnRender, its factory, brushes, text formats, path geometries,
// bitmaps and off-screen render targets. Parts use it through the wrappers of drawing.h.
// No transforms, stroke styles or text measurement: a part draws in the coordinates of its
// layout rectangle, strokes are plain, text is placed by its format's alignment.
// Ownership: every create call hands the caller one reference (null and MP_FAIL when it cannot
// make the object); a context's factory is not referenced and lives as long as the context.
// Threading: the user-interface thread, inside OnRender (text formats and geometries may also be
// made outside it from a factory kept by the part).
#pragma once

#include <cstdint>

#include "platform/gmpi/drawing_types.h"
#include "platform/gmpi/unknown.h"

namespace GmpiDrawing_API {

using gmpi::ReturnCode;

inline constexpr gmpi::MpGuid MP_IID_DEVICE_CONTEXT = gmpi::MakeGuid("gDCx");
inline constexpr gmpi::MpGuid MP_IID_BITMAP_RENDER_TARGET = gmpi::MakeGuid("gBRT");
inline constexpr gmpi::MpGuid MP_IID_DRAWING_FACTORY = gmpi::MakeGuid("gFac");
inline constexpr gmpi::MpGuid MP_IID_BRUSH = gmpi::MakeGuid("gBru");
inline constexpr gmpi::MpGuid MP_IID_TEXT_FORMAT = gmpi::MakeGuid("gTxF");
inline constexpr gmpi::MpGuid MP_IID_PATH_GEOMETRY = gmpi::MakeGuid("gPth");
inline constexpr gmpi::MpGuid MP_IID_GEOMETRY_SINK = gmpi::MakeGuid("gSnk");
inline constexpr gmpi::MpGuid MP_IID_BITMAP = gmpi::MakeGuid("gBmp");

// A solid or gradient brush; only its context knows what it paints.
class IMpBrush : public gmpi::IMpUnknown {
protected:
    ~IMpBrush() = default;
};

// A font (family, weight, style, stretch, size) with the placement of text in its box. A new
// format aligns leading and near and wraps words.
class IMpTextFormat : public gmpi::IMpUnknown {
public:
    virtual ReturnCode setTextAlignment(int32_t textAlignment) = 0;            // GmpiDrawing::TextAlignment
    virtual ReturnCode setParagraphAlignment(int32_t paragraphAlignment) = 0;  // GmpiDrawing::ParagraphAlignment
    virtual ReturnCode setWordWrapping(int32_t wordWrapping) = 0;              // GmpiDrawing::WordWrapping
    virtual void getFontMetrics(GmpiDrawing::FontMetrics* returnMetrics) = 0;

protected:
    ~IMpTextFormat() = default;
};

// Receives the figures of a path geometry; close() ends the description.
class IMpGeometrySink : public gmpi::IMpUnknown {
public:
    virtual void beginFigure(GmpiDrawing::Point startPoint, int32_t figureBegin) = 0;  // GmpiDrawing::FigureBegin
    virtual void addLine(GmpiDrawing::Point point) = 0;
    virtual void addLines(GmpiDrawing::Point const* points, int32_t pointsCount) = 0;
    virtual void endFigure(int32_t figureEnd) = 0;  // GmpiDrawing::FigureEnd
    virtual ReturnCode close() = 0;

protected:
    ~IMpGeometrySink() = default;
};

class IMpPathGeometry : public gmpi::IMpUnknown {
public:
    // A sink for the figures; once per geometry (a second open fails).
    virtual ReturnCode open(IMpGeometrySink** returnGeometrySink) = 0;

protected:
    ~IMpPathGeometry() = default;
};

// A picture of known pixel size: a skin image file, or what an off-screen target drew.
class IMpBitmap : public gmpi::IMpUnknown {
public:
    virtual void getSizeU(GmpiDrawing::SizeU* returnSize) = 0;
    // The UTF-8 path of the image file the bitmap shows, for the host that draws it; the empty
    // text for the bitmap of an off-screen target.
    virtual char const* getFilePath() = 0;

protected:
    ~IMpBitmap() = default;
};

class IMpFactory : public gmpi::IMpUnknown {
public:
    // A format of the UTF-8 family name; MP_FAIL and null when the platform makes none.
    virtual ReturnCode createTextFormat(char const* fontFamilyName, int32_t fontWeight, int32_t fontStyle,
                                        int32_t fontStretch, float fontSize, IMpTextFormat** returnTextFormat) = 0;
    virtual ReturnCode createPathGeometry(IMpPathGeometry** returnPathGeometry) = 0;

protected:
    ~IMpFactory() = default;
};

class IMpBitmapRenderTarget;

class IMpDeviceContext : public gmpi::IMpUnknown {
public:
    virtual void getFactory(IMpFactory** returnFactory) = 0;

    virtual ReturnCode createSolidColorBrush(GmpiDrawing::Color const& color, IMpBrush** returnBrush) = 0;
    // A linear gradient through the stops (positions 0..1) from the start point to the end point.
    virtual ReturnCode createLinearGradientBrush(GmpiDrawing::GradientStop const* stops, int32_t stopsCount,
                                                 GmpiDrawing::Point startPoint, GmpiDrawing::Point endPoint,
                                                 IMpBrush** returnBrush) = 0;

    virtual void fillRectangle(GmpiDrawing::Rect const& rect, IMpBrush* brush) = 0;
    virtual void drawRectangle(GmpiDrawing::Rect const& rect, IMpBrush* brush, float strokeWidth) = 0;
    virtual void fillRoundedRectangle(GmpiDrawing::RoundedRect const& roundedRect, IMpBrush* brush) = 0;
    virtual void drawRoundedRectangle(GmpiDrawing::RoundedRect const& roundedRect, IMpBrush* brush,
                                      float strokeWidth) = 0;
    virtual void fillEllipse(GmpiDrawing::Ellipse const& ellipse, IMpBrush* brush) = 0;
    virtual void drawEllipse(GmpiDrawing::Ellipse const& ellipse, IMpBrush* brush, float strokeWidth) = 0;
    virtual void drawLine(GmpiDrawing::Point point0, GmpiDrawing::Point point1, IMpBrush* brush, float strokeWidth) = 0;
    // One connected line through the points (a polyline).
    virtual void drawLines(GmpiDrawing::Point const* points, int32_t pointsCount, IMpBrush* brush,
                           float strokeWidth) = 0;
    // The closed polygon through the points, filled.
    virtual void fillPolygon(GmpiDrawing::Point const* points, int32_t pointsCount, IMpBrush* brush) = 0;
    virtual void fillGeometry(IMpPathGeometry* geometry, IMpBrush* brush) = 0;
    virtual void drawGeometry(IMpPathGeometry* geometry, IMpBrush* brush, float strokeWidth) = 0;

    // UTF-8 text of textLength bytes laid out in the rectangle by the format; options are
    // GmpiDrawing::DrawTextOptions (2 clips the text to the rectangle).
    virtual void drawTextU(char const* utf8String, int32_t textLength, IMpTextFormat* textFormat,
                           GmpiDrawing::Rect const& layoutRect, IMpBrush* brush, int32_t options) = 0;
    // The source rectangle of the bitmap (pixels) drawn into the destination rectangle.
    virtual void drawBitmap(IMpBitmap* bitmap, GmpiDrawing::Rect const& destinationRect, float opacity,
                            int32_t interpolationMode, GmpiDrawing::Rect const& sourceRect) = 0;

    // Clips every later drawing to the rectangle (also to the clips pushed before) until the pop.
    virtual void pushAxisAlignedClip(GmpiDrawing::Rect const& clipRect) = 0;
    virtual void popAxisAlignedClip() = 0;
    // Every pixel (inside the clips) becomes the colour.
    virtual void clear(GmpiDrawing::Color const& color) = 0;

    // A transparent off-screen target of the size, drawn with the same operations.
    virtual ReturnCode createCompatibleRenderTarget(GmpiDrawing::Size desiredSize,
                                                    IMpBitmapRenderTarget** returnTarget) = 0;

protected:
    ~IMpDeviceContext() = default;
};

// An off-screen target: drawing goes between beginDraw and endDraw; getBitmap gives what it holds.
class IMpBitmapRenderTarget : public IMpDeviceContext {
public:
    virtual void beginDraw() = 0;
    virtual ReturnCode endDraw() = 0;
    virtual ReturnCode getBitmap(IMpBitmap** returnBitmap) = 0;

protected:
    ~IMpBitmapRenderTarget() = default;
};

}  // namespace GmpiDrawing_API
