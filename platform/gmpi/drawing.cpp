/*
 * Implements the GmpiDrawing wrappers by forwarding each call to the drawing API interface they
 * hold, with enums sent as int32_t and wide text converted to UTF-8. Every method first checks its
 * interface pointer and, where it takes them, the brush, format, geometry, bitmap or point array.
 * A failed check does nothing, or returns a default-built value. Create calls start from an empty
 * wrapper and let the API fill its slot through put(), so a failed create leaves a null wrapper.
 * BitmapRenderTarget keeps its own counted pointer to the target next to the base's uncounted
 * context pointer to the same object.
 */
#include "platform/gmpi/drawing.h"

#include "platform/gmpi/utf8.h"

namespace GmpiDrawing {

void TextFormat::SetTextAlignment(TextAlignment alignment) {
    // The enum's numeric value crosses the interface as an int32_t; the API decides what it means.
    if (get() != nullptr) get()->setTextAlignment(int32_t(alignment));
}

void TextFormat::SetParagraphAlignment(ParagraphAlignment alignment) {
    if (get() != nullptr) get()->setParagraphAlignment(int32_t(alignment));
}

void TextFormat::SetWordWrapping(WordWrapping wrapping) {
    if (get() != nullptr) get()->setWordWrapping(int32_t(wrapping));
}

FontMetrics TextFormat::GetFontMetrics() const {
    FontMetrics metrics;
    // A null format leaves metrics as the default-built value, unfilled.
    if (get() != nullptr) get()->getFontMetrics(&metrics);
    return metrics;
}

void GeometrySink::BeginFigure(Point start, FigureBegin begin) {
    if (get() != nullptr) get()->beginFigure(start, int32_t(begin));
}

void GeometrySink::AddLine(Point point) {
    if (get() != nullptr) get()->addLine(point);
}

void GeometrySink::AddLines(Point const* points, int32_t count) {
    // A null array, or a count of zero or less, sends nothing; the vector overload passes its
    // size, so an empty vector sends nothing too.
    if (get() != nullptr && points != nullptr && count > 0) get()->addLines(points, count);
}

void GeometrySink::EndFigure(FigureEnd end) {
    if (get() != nullptr) get()->endFigure(int32_t(end));
}

void GeometrySink::Close() {
    if (get() != nullptr) get()->close();
}

GeometrySink PathGeometry::Open() {
    GeometrySink sink;
    // put() hands the empty sink's slot to open, so a null geometry returns a null sink.
    if (get() != nullptr) get()->open(sink.put());
    return sink;
}

SizeU Bitmap::GetSizeU() const {
    SizeU size;
    if (get() != nullptr) get()->getSizeU(&size);
    return size;
}

TextFormat Factory::CreateTextFormat(float fontSize, char const* fontFamily, FontWeight weight, FontStyle style,
                                     FontStretch stretch) {
    // A null family becomes the empty string so the other overload has a string to pass. The enums
    // go over as numbers, and the font size moves from the first argument to the last.
    return CreateTextFormat(fontFamily != nullptr ? fontFamily : "", int32_t(weight), int32_t(style),
                            int32_t(stretch), fontSize);
}

TextFormat Factory::CreateTextFormat(std::string const& fontFamily, int32_t weight, int32_t style, int32_t stretch,
                                     float fontSize) {
    TextFormat format;
    // A null factory returns a null format.
    if (factory_ != nullptr) factory_->createTextFormat(fontFamily.c_str(), weight, style, stretch, fontSize, format.put());
    return format;
}

PathGeometry Factory::CreatePathGeometry() {
    PathGeometry geometry;
    if (factory_ != nullptr) factory_->createPathGeometry(geometry.put());
    return geometry;
}

Factory Graphics_base::GetFactory() const {
    GmpiDrawing_API::IMpFactory* factory = nullptr;
    // The factory is wrapped as a plain pointer with no reference taken; Factory never releases
    // it.
    if (context_ != nullptr) context_->getFactory(&factory);
    return Factory(factory);
}

SolidColorBrush Graphics_base::CreateSolidColorBrush(Color const& color) {
    Brush brush;
    // Brush is returned as SolidColorBrush, which is the same type.
    if (context_ != nullptr) context_->createSolidColorBrush(color, brush.put());
    return brush;
}

LinearGradientBrush Graphics_base::CreateLinearGradientBrush(Color const& color0, Color const& color1, Point start,
                                                             Point end) {
    // The stop array lives on this frame; the overload below uses it only within its call.
    GradientStop const stops[2] = {{0.0f, color0}, {1.0f, color1}};
    return CreateLinearGradientBrush(stops, 2, start, end);
}

LinearGradientBrush Graphics_base::CreateLinearGradientBrush(GradientStop const* stops, int32_t count, Point start,
                                                             Point end) {
    Brush brush;
    // Null stops or a count not above zero returns a null brush without calling the context.
    if (context_ != nullptr && stops != nullptr && count > 0)
        context_->createLinearGradientBrush(stops, count, start, end, brush.put());
    return brush;
}

void Graphics_base::FillRectangle(Rect const& rect, Brush const& brush) {
    // Like every draw call below, this is skipped unless both the context and the brush are
    // non-null, and nothing reports the skip.
    if (context_ != nullptr && brush) context_->fillRectangle(rect, brush.get());
}

void Graphics_base::DrawRectangle(Rect const& rect, Brush const& brush, float strokeWidth) {
    if (context_ != nullptr && brush) context_->drawRectangle(rect, brush.get(), strokeWidth);
}

void Graphics_base::FillRoundedRectangle(RoundedRect const& rect, Brush const& brush) {
    if (context_ != nullptr && brush) context_->fillRoundedRectangle(rect, brush.get());
}

void Graphics_base::DrawRoundedRectangle(RoundedRect const& rect, Brush const& brush, float strokeWidth) {
    if (context_ != nullptr && brush) context_->drawRoundedRectangle(rect, brush.get(), strokeWidth);
}

void Graphics_base::FillEllipse(Ellipse const& ellipse, Brush const& brush) {
    if (context_ != nullptr && brush) context_->fillEllipse(ellipse, brush.get());
}

void Graphics_base::DrawEllipse(Ellipse const& ellipse, Brush const& brush, float strokeWidth) {
    if (context_ != nullptr && brush) context_->drawEllipse(ellipse, brush.get(), strokeWidth);
}

void Graphics_base::DrawLine(Point p0, Point p1, Brush const& brush, float strokeWidth) {
    if (context_ != nullptr && brush) context_->drawLine(p0, p1, brush.get(), strokeWidth);
}

void Graphics_base::DrawLines(Point const* points, int32_t count, Brush const& brush, float strokeWidth) {
    // The point checks come on top of the context and brush checks; the vector overload turns an
    // empty vector into a count of 0, which skips the call.
    if (context_ != nullptr && brush && points != nullptr && count > 0)
        context_->drawLines(points, count, brush.get(), strokeWidth);
}

void Graphics_base::FillPolygon(Point const* points, int32_t count, Brush const& brush) {
    if (context_ != nullptr && brush && points != nullptr && count > 0) context_->fillPolygon(points, count, brush.get());
}

void Graphics_base::FillGeometry(PathGeometry const& geometry, Brush const& brush) {
    // A null geometry is also skipped, so a failed CreatePathGeometry draws nothing.
    if (context_ != nullptr && brush && geometry) context_->fillGeometry(geometry.get(), brush.get());
}

void Graphics_base::DrawGeometry(PathGeometry const& geometry, Brush const& brush, float strokeWidth) {
    if (context_ != nullptr && brush && geometry) context_->drawGeometry(geometry.get(), brush.get(), strokeWidth);
}

void Graphics_base::DrawTextU(std::string_view utf8, TextFormat const& format, Rect const& layoutRect,
                              Brush const& brush, DrawTextOptions options) {
    if (context_ != nullptr && brush && format)
        context_->drawTextU(utf8.data(), int32_t(utf8.size()), format.get(), layoutRect, brush.get(), int32_t(options));
}

void Graphics_base::DrawTextW(std::wstring_view text, TextFormat const& format, Rect const& layoutRect,
                              Brush const& brush, DrawTextOptions options) {
    // Wide text is converted to UTF-8 and then takes the same checks as the UTF-8 form.
    DrawTextU(gmpi::ToUtf8(text), format, layoutRect, brush, options);
}

void Graphics_base::DrawTextU(std::string_view utf8, TextFormat const& format, Point topLeft, Brush const& brush) {
    // The box runs kTextAtPointBox right and down from the point: topLeft (10, 20) gives the
    // rectangle built from (10, 20, 10010, 10020).
    DrawTextU(utf8, format, Rect(topLeft.x, topLeft.y, topLeft.x + kTextAtPointBox, topLeft.y + kTextAtPointBox),
              brush, DrawTextOptions::None);
}

void Graphics_base::DrawTextW(std::wstring_view text, TextFormat const& format, Point topLeft, Brush const& brush) {
    DrawTextU(gmpi::ToUtf8(text), format, topLeft, brush);
}

void Graphics_base::DrawBitmap(Bitmap const& bitmap, Rect const& destination, float opacity,
                               BitmapInterpolationMode interpolation, Rect const& source) {
    // Only the context and the bitmap are checked; the opacity and both rectangles pass through
    // unchanged.
    if (context_ != nullptr && bitmap)
        context_->drawBitmap(bitmap.get(), destination, opacity, int32_t(interpolation), source);
}

void Graphics_base::PushAxisAlignedClip(Rect const& clip) {
    // Push and pop pass straight through; keeping them paired is left to the caller.
    if (context_ != nullptr) context_->pushAxisAlignedClip(clip);
}

void Graphics_base::PopAxisAlignedClip() {
    if (context_ != nullptr) context_->popAxisAlignedClip();
}

void Graphics_base::Clear(Color const& color) {
    if (context_ != nullptr) context_->clear(color);
}

BitmapRenderTarget Graphics_base::CreateCompatibleRenderTarget(Size size) {
    GmpiDrawing_API::IMpBitmapRenderTarget* target = nullptr;
    if (context_ != nullptr) context_->createCompatibleRenderTarget(size, &target);
    // A null context or a failed create gives a target wrapping null, whose calls all do nothing.
    return BitmapRenderTarget(target);
}

BitmapRenderTarget::BitmapRenderTarget(GmpiDrawing_API::IMpBitmapRenderTarget* owned)
    : Graphics_base(owned), target_(owned) {}

BitmapRenderTarget::BitmapRenderTarget(BitmapRenderTarget const& other)
    : Graphics_base(other.target_), target_(other.target_) {
    // A copy adds one reference, which the destructor's release balances.
    if (target_ != nullptr) target_->addRef();
}

BitmapRenderTarget& BitmapRenderTarget::operator=(BitmapRenderTarget other) noexcept {
    // Both pointers are swapped so target_ and context_ stay on one object; the old pair is
    // released when `other` goes out of scope.
    std::swap(target_, other.target_);
    std::swap(context_, other.context_);
    return *this;
}

BitmapRenderTarget::~BitmapRenderTarget() {
    // Only target_ is released, because the base's context_ is the same object and holds no
    // reference of its own.
    if (target_ != nullptr) target_->release();
}

void BitmapRenderTarget::BeginDraw() {
    if (target_ != nullptr) target_->beginDraw();
}

void BitmapRenderTarget::EndDraw() {
    if (target_ != nullptr) target_->endDraw();
}

Bitmap BitmapRenderTarget::GetBitmap() {
    Bitmap bitmap;
    // A null target returns a null bitmap.
    if (target_ != nullptr) target_->getBitmap(bitmap.put());
    return bitmap;
}

}  // namespace GmpiDrawing
