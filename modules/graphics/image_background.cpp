/*
 * Implements the image background control. The image pin loads a bitmap through the image cache,
 * measure asks for the bitmap's pixel size (or a placeholder square), and OnRender draws either
 * the bitmap or a white placeholder with a red cross. Each render stores the drawn area in hit_,
 * which onPointerDown tests. Only a press inside hit_ sets MouseDown and pressed_, and
 * ReleasePress clears them on release.
 */
#include "modules/graphics/image_background.h"

#include "foundation/numeric.h"
#include "modules/graphics/control_conventions.h"
#include "platform/gmpi/utf8.h"

using GmpiDrawing::Point;
using GmpiDrawing::Rect;

SemImageBackgroundXP::SemImageBackgroundXP() {
    initializePin(kImageFile, ImageFile, &SemImageBackgroundXP::onImageChanged);
    initializePin(kMenuItems, MenuItems);
    initializePin(kMenuChoice, MenuChoice);
    initializePin(kMouseDown, MouseDown);
    initializePin(kVisible, Visible, &SemImageBackgroundXP::onInvalidate);
    initializePin(kImageOpacity, ImageOpacity, &SemImageBackgroundXP::onInvalidate);
}

void SemImageBackgroundXP::onImageChanged() {
    std::string const name = gmpi::ToUtf8(ImageFile.getValue());
    image_ = ImageCache::instance().GetImage(getHost(), getGuiHost(), name.c_str());
    // The desired size depends on the image, so the layout is asked to measure again rather than
    // only redraw.
    invalidateMeasure();
}

gmpi::ReturnCode SemImageBackgroundXP::measure(GmpiDrawing::Size, GmpiDrawing::Size* returnDesiredSize) {
    if (returnDesiredSize == nullptr) return gmpi::MP_FAIL;
    if (image_.isNull()) {
        *returnDesiredSize = GmpiDrawing::Size(kPlaceholderSide, kPlaceholderSide);
    } else {
        GmpiDrawing::SizeU const size = image_.GetSizeU();
        *returnDesiredSize = GmpiDrawing::Size(float(size.width), float(size.height));
    }
    return gmpi::MP_OK;
}

gmpi::ReturnCode SemImageBackgroundXP::OnRender(GmpiDrawing_API::IMpDeviceContext* drawingContext) {
    Rect const r = getRect();
    if (!Visible || vok::gfx::TooSmallToDraw(r)) return gmpi::MP_OK;
    GmpiDrawing::Graphics g(drawingContext);
    if (!image_.isNull()) {
        GmpiDrawing::SizeU const size = image_.GetSizeU();
        // The bitmap is drawn at its own size from the control's origin, not stretched to the
        // layout rectangle, and the hit area is that image rectangle.
        Rect const whole(0.0f, 0.0f, float(size.width), float(size.height));
        // The pin is read in tenths: 7 gives 0.7, and 10 or more gives full opacity.
        float const opacity = vok::SafeClamp(ImageOpacity.getValue() * 0.1f, 0.0f, 1.0f);
        g.DrawBitmap(image_, whole, opacity, GmpiDrawing::BitmapInterpolationMode::Linear, whole);
        hit_ = whole;
        return gmpi::MP_OK;
    }
    // Placeholder: a white fill and a red cross inset 3 units with a stroke 2 wide, after which
    // the whole layout rectangle becomes the hit area.
    g.FillRectangle(r, g.CreateSolidColorBrush(GmpiDrawing::Color(1.0f, 1.0f, 1.0f, 1.0f)));
    auto const red = g.CreateSolidColorBrush(GmpiDrawing::Color(1.0f, 0.0f, 0.0f, 1.0f));
    constexpr float kInset = 3.0f;
    constexpr float kStroke = 2.0f;
    g.DrawLine(Point(r.left + kInset, r.top + kInset), Point(r.right - kInset, r.bottom - kInset), red, kStroke);
    g.DrawLine(Point(r.right - kInset, r.top + kInset), Point(r.left + kInset, r.bottom - kInset), red, kStroke);
    hit_ = r;
    return gmpi::MP_OK;
}

gmpi::ReturnCode SemImageBackgroundXP::onPointerDown(int32_t flags, GmpiDrawing::Point point) {
    // There is no enabled pin, so only visibility refuses presses; capture is taken even outside
    // hit_ so the release still arrives.
    if ((flags & gmpi_gui::kPointerFirstButton) == 0 || !Visible) return gmpi::MP_UNHANDLED;
    setCapture();
    if (vok::gfx::Contains(hit_, point)) {
        MouseDown = true;
        pressed_ = true;
    }
    return gmpi::MP_OK;
}

gmpi::ReturnCode SemImageBackgroundXP::onPointerUp(int32_t, GmpiDrawing::Point) {
    return vok::gfx::ReleasePress(*this, pressed_, MouseDown);
}

gmpi::ReturnCode SemImageBackgroundXP::populateContextMenu(float, float, gmpi::IMpUnknown* contextMenuItemsSink) {
    return vok::gfx::AddMenuItems(Visible, MenuItems, contextMenuItemsSink);
}

gmpi::ReturnCode SemImageBackgroundXP::onContextMenu(int32_t selection) {
    return vok::gfx::ChooseMenuItem(Visible, MenuChoice, selection);
}
