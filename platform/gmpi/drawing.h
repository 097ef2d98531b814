// GmpiDrawing: the wrappers a graphics part draws with. Graphics_base wraps the device context
// handed to OnRender (or an off-screen target, which is one too); brushes, text formats, path
// geometries and bitmaps are counted references that release their object when they go.
// A wrapper made from a failed create call is null (isNull()); drawing with a null brush, format,
// geometry or bitmap draws nothing.
// Ownership: Graphics_base does not own the context it wraps (the host does, for the call);
// BitmapRenderTarget owns its target; every resource wrapper holds one reference.
// Threading: the user-interface thread, like the context.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/gmpi/drawing_api.h"
#include "platform/gmpi/drawing_types.h"

namespace GmpiDrawing {

// One counted reference to an interface of the drawing API.
template <class Interface>
class Ref {
public:
    Ref() = default;
    // Takes over a reference already held (what a create call hands out).
    explicit Ref(Interface* owned) : p_(owned) {}
    Ref(Ref const& other) : p_(other.p_) {
        if (p_ != nullptr) p_->addRef();
    }
    Ref(Ref&& other) noexcept : p_(std::exchange(other.p_, nullptr)) {}
    Ref& operator=(Ref other) noexcept {
        std::swap(p_, other.p_);
        return *this;
    }
    ~Ref() {
        if (p_ != nullptr) p_->release();
    }

    Interface* get() const { return p_; }
    bool isNull() const { return p_ == nullptr; }
    explicit operator bool() const { return p_ != nullptr; }
    // For create calls: drops what is held and hands out the slot to fill.
    Interface** put() {
        *this = Ref();
        return &p_;
    }

private:
    Interface* p_ = nullptr;
};

class Brush : public Ref<GmpiDrawing_API::IMpBrush> {
public:
    using Ref::Ref;
};
using SolidColorBrush = Brush;
using LinearGradientBrush = Brush;

class TextFormat : public Ref<GmpiDrawing_API::IMpTextFormat> {
public:
    using Ref::Ref;
    void SetTextAlignment(TextAlignment alignment);
    void SetParagraphAlignment(ParagraphAlignment alignment);
    void SetWordWrapping(WordWrapping wrapping);
    // All zero for a null format.
    FontMetrics GetFontMetrics() const;
};

class GeometrySink : public Ref<GmpiDrawing_API::IMpGeometrySink> {
public:
    using Ref::Ref;
    void BeginFigure(Point start, FigureBegin begin = FigureBegin::Filled);
    void BeginFigure(float x, float y, FigureBegin begin = FigureBegin::Filled) { BeginFigure(Point(x, y), begin); }
    void AddLine(Point point);
    void AddLines(Point const* points, int32_t count);
    void AddLines(std::vector<Point> const& points) { AddLines(points.data(), int32_t(points.size())); }
    void EndFigure(FigureEnd end = FigureEnd::Closed);
    void Close();
};

class PathGeometry : public Ref<GmpiDrawing_API::IMpPathGeometry> {
public:
    using Ref::Ref;
    // The sink that describes the figures (null for a null geometry or a second open).
    GeometrySink Open();
};

class Bitmap : public Ref<GmpiDrawing_API::IMpBitmap> {
public:
    using Ref::Ref;
    // Zero for a null bitmap.
    SizeU GetSizeU() const;
};

// The context's factory; valid as long as the context.
class Factory {
public:
    explicit Factory(GmpiDrawing_API::IMpFactory* factory = nullptr) : factory_(factory) {}
    bool isNull() const { return factory_ == nullptr; }
    GmpiDrawing_API::IMpFactory* get() const { return factory_; }

    // A format of the UTF-8 family (no font collection, no locale); null when none is made.
    TextFormat CreateTextFormat(float fontSize, char const* fontFamily = "Arial",
                                FontWeight weight = FontWeight::Regular, FontStyle style = FontStyle::Normal,
                                FontStretch stretch = FontStretch::Normal);
    // The same with the weight, style and stretch as numbers (700 bold, 5 normal stretch, ...).
    TextFormat CreateTextFormat(std::string const& fontFamily, int32_t weight, int32_t style, int32_t stretch,
                                float fontSize);
    PathGeometry CreatePathGeometry();

private:
    GmpiDrawing_API::IMpFactory* factory_;
};

class BitmapRenderTarget;

class Graphics_base {
public:
    explicit Graphics_base(GmpiDrawing_API::IMpDeviceContext* context = nullptr) : context_(context) {}
    virtual ~Graphics_base() = default;
    Graphics_base(Graphics_base const&) = default;
    Graphics_base& operator=(Graphics_base const&) = default;

    GmpiDrawing_API::IMpDeviceContext* getContext() const { return context_; }
    bool isNull() const { return context_ == nullptr; }
    Factory GetFactory() const;

    SolidColorBrush CreateSolidColorBrush(Color const& color);
    // Two stops: color0 at position 0 and color1 at position 1.
    LinearGradientBrush CreateLinearGradientBrush(Color const& color0, Color const& color1, Point start, Point end);
    LinearGradientBrush CreateLinearGradientBrush(GradientStop const* stops, int32_t count, Point start, Point end);

    void FillRectangle(Rect const& rect, Brush const& brush);
    void DrawRectangle(Rect const& rect, Brush const& brush, float strokeWidth = 1.0f);
    void FillRoundedRectangle(RoundedRect const& rect, Brush const& brush);
    void DrawRoundedRectangle(RoundedRect const& rect, Brush const& brush, float strokeWidth = 1.0f);
    void FillEllipse(Ellipse const& ellipse, Brush const& brush);
    void DrawEllipse(Ellipse const& ellipse, Brush const& brush, float strokeWidth = 1.0f);
    void DrawLine(Point p0, Point p1, Brush const& brush, float strokeWidth = 1.0f);
    void DrawLines(Point const* points, int32_t count, Brush const& brush, float strokeWidth = 1.0f);
    void DrawLines(std::vector<Point> const& points, Brush const& brush, float strokeWidth = 1.0f) {
        DrawLines(points.data(), int32_t(points.size()), brush, strokeWidth);
    }
    void FillPolygon(Point const* points, int32_t count, Brush const& brush);
    void FillPolygon(std::vector<Point> const& points, Brush const& brush) {
        FillPolygon(points.data(), int32_t(points.size()), brush);
    }
    void FillGeometry(PathGeometry const& geometry, Brush const& brush);
    void DrawGeometry(PathGeometry const& geometry, Brush const& brush, float strokeWidth = 1.0f);

    // Text laid out in the rectangle by the format.
    void DrawTextU(std::string_view utf8, TextFormat const& format, Rect const& layoutRect, Brush const& brush,
                   DrawTextOptions options = DrawTextOptions::None);
    void DrawTextW(std::wstring_view text, TextFormat const& format, Rect const& layoutRect, Brush const& brush,
                   DrawTextOptions options = DrawTextOptions::None);
    // Text at a point: the top left corner of its layout box (10000 units wide and high) there,
    // unclipped.
    void DrawTextU(std::string_view utf8, TextFormat const& format, Point topLeft, Brush const& brush);
    void DrawTextW(std::wstring_view text, TextFormat const& format, Point topLeft, Brush const& brush);
    static constexpr float kTextAtPointBox = 10000.0f;

    void DrawBitmap(Bitmap const& bitmap, Rect const& destination, float opacity,
                    BitmapInterpolationMode interpolation, Rect const& source);

    void PushAxisAlignedClip(Rect const& clip);
    void PopAxisAlignedClip();
    void Clear(Color const& color);

    // A transparent off-screen target of the size (null when none is made).
    BitmapRenderTarget CreateCompatibleRenderTarget(Size size);

protected:
    GmpiDrawing_API::IMpDeviceContext* context_;
};

// The context handed to OnRender.
class Graphics : public Graphics_base {
public:
    explicit Graphics(GmpiDrawing_API::IMpDeviceContext* context) : Graphics_base(context) {}
};

// An off-screen target: draw on it (it is a Graphics_base) between BeginDraw and EndDraw, then
// take its bitmap. Holds one reference to the target.
class BitmapRenderTarget : public Graphics_base {
public:
    BitmapRenderTarget() = default;
    explicit BitmapRenderTarget(GmpiDrawing_API::IMpBitmapRenderTarget* owned);
    BitmapRenderTarget(BitmapRenderTarget const& other);
    BitmapRenderTarget& operator=(BitmapRenderTarget other) noexcept;
    ~BitmapRenderTarget() override;

    void BeginDraw();
    void EndDraw();
    Bitmap GetBitmap();

private:
    GmpiDrawing_API::IMpBitmapRenderTarget* target_ = nullptr;
};

}  // namespace GmpiDrawing
