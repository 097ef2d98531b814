// GmpiDrawing value types: points, sizes, rectangles, rounded rectangles, ellipses, colours,
// gradient stops, font metrics and the numbered options of the drawing interface (the numbers
// are those the drawing interface defines, the same as DirectWrite's and Direct2D's).
// Every float is kept exactly as given: inverted rectangles, negative radii and NaN pass through.
// Colours are linear-light floats; Color::FromArgb turns a 32-bit sRGB ARGB value into one.
// Ownership: plain values. Threading: plain values; the sRGB table is built once, thread-safely.
#pragma once

#include <cstdint>

#include "foundation/rectf.h"

namespace GmpiDrawing {

struct Point {
    float x = 0.0f;
    float y = 0.0f;
    constexpr Point() = default;
    constexpr Point(float px, float py) : x(px), y(py) {}
    friend constexpr bool operator==(Point const&, Point const&) = default;
};

struct Size {
    float width = 0.0f;
    float height = 0.0f;
    constexpr Size() = default;
    constexpr Size(float w, float h) : width(w), height(h) {}
    friend constexpr bool operator==(Size const&, Size const&) = default;
};

// A size in whole pixels (bitmaps).
struct SizeU {
    uint32_t width = 0;
    uint32_t height = 0;
    friend constexpr bool operator==(SizeU const&, SizeU const&) = default;
};

struct Rect {
    float left = 0.0f;
    float top = 0.0f;
    float right = 0.0f;
    float bottom = 0.0f;
    constexpr Rect() = default;
    constexpr Rect(float l, float t, float r, float b) : left(l), top(t), right(r), bottom(b) {}
    constexpr explicit Rect(vok::RectF const& r) : left(r.left), top(r.top), right(r.right), bottom(r.bottom) {}
    constexpr vok::RectF toRectF() const { return {left, top, right, bottom}; }
    constexpr float getWidth() const { return right - left; }
    constexpr float getHeight() const { return bottom - top; }
    friend constexpr bool operator==(Rect const&, Rect const&) = default;
};

struct RoundedRect {
    Rect rect;
    float radiusX = 0.0f;
    float radiusY = 0.0f;
    constexpr RoundedRect() = default;
    constexpr RoundedRect(Rect const& r, float rx, float ry) : rect(r), radiusX(rx), radiusY(ry) {}
    friend constexpr bool operator==(RoundedRect const&, RoundedRect const&) = default;
};

struct Ellipse {
    Point point;  // the centre
    float radiusX = 0.0f;
    float radiusY = 0.0f;
    constexpr Ellipse() = default;
    constexpr Ellipse(Point const& centre, float rx, float ry) : point(centre), radiusX(rx), radiusY(ry) {}
    friend constexpr bool operator==(Ellipse const&, Ellipse const&) = default;
};

// The linear-light value of an sRGB byte by the transfer function of IEC 61966-2-1, from a
// 256-entry table: 0 gives 0, 255 gives 1.
float SrgbToLinear(uint8_t byte);

// A drawing colour: red, green, blue in linear light and alpha, each 0..1 (kept as given).
struct Color {
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
    float a = 1.0f;
    constexpr Color() = default;
    constexpr Color(float red, float green, float blue, float alpha = 1.0f) : r(red), g(green), b(blue), a(alpha) {}
    // From 0xAARRGGBB (sRGB bytes): the colour bytes through the sRGB table, alpha = byte / 255.
    static Color FromArgb(uint32_t argb);
    friend constexpr bool operator==(Color const&, Color const&) = default;
};

struct GradientStop {
    float position = 0.0f;
    Color color;
    friend constexpr bool operator==(GradientStop const&, GradientStop const&) = default;
};

// Font metrics in drawing units; xHeight is the fifth value.
struct FontMetrics {
    float ascent = 0.0f;
    float descent = 0.0f;
    float lineGap = 0.0f;
    float capHeight = 0.0f;
    float xHeight = 0.0f;
    float underlinePosition = 0.0f;
    float underlineThickness = 0.0f;
    float strikethroughPosition = 0.0f;
    float strikethroughThickness = 0.0f;
};

enum class TextAlignment : int32_t { Leading = 0, Trailing = 1, Center = 2, Justified = 3 };
enum class ParagraphAlignment : int32_t { Near = 0, Far = 1, Center = 2 };
enum class WordWrapping : int32_t { Wrap = 0, NoWrap = 1 };
enum class FontWeight : int32_t { Regular = 400, Bold = 700 };
enum class FontStyle : int32_t { Normal = 0, Oblique = 1, Italic = 2 };
enum class FontStretch : int32_t { Normal = 5 };
enum class DrawTextOptions : int32_t { None = 0, NoSnap = 1, Clip = 2 };
enum class BitmapInterpolationMode : int32_t { NearestNeighbor = 0, Linear = 1 };
enum class FigureBegin : int32_t { Filled = 0, Hollow = 1 };
enum class FigureEnd : int32_t { Open = 0, Closed = 1 };

}  // namespace GmpiDrawing
