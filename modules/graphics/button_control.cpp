/*
 * Implements the button control and the symbol placement it uses. PlaceSymbol depends only on the
 * button rectangle, the bitmap size and the two grid positions, and OnRender calls it on each
 * frame. OnRender also stores the padded button rectangle in hit_, which onPointerDown later tests
 * against. onPointerDown and onPointerUp share pressed_ and the pointer capture: only a press that
 * began inside hit_ changes Value or MouseDown, and only the release that follows it undoes them.
 */
#include "modules/graphics/button_control.h"

#include "modules/graphics/control_conventions.h"
#include "modules/graphics/grid_text.h"
#include "platform/gmpi/utf8.h"

using GmpiDrawing::Point;
using GmpiDrawing::Rect;

namespace vok::gfx {

// Worked case: button (10,10,110,40), a 20 x 16 image and image alignment 3 (column 0, row 1) give
// cx = 60 - 10 = 50 and cy = 25 - 8 = 17, so the image sits at (10,17). With text alignment 4
// (same row) the caption's left moves to 30; with text alignment 1 (row 0) the caption stays the
// whole button.
SymbolPlacement PlaceSymbol(Rect const& button, GmpiDrawing::SizeU image, int32_t imageAlignment,
                            int32_t textAlignment) {
    SymbolPlacement out{Point(0.0f, 0.0f), button};
    // An image alignment outside 0..8 puts the image at the drawing origin (0,0), not at the
    // button corner, and never narrows the caption.
    if (imageAlignment < 0 || imageAlignment > 8) return out;
    float const w = float(image.width);
    float const h = float(image.height);
    // The centre terms halve the pixel size in whole pixels, dropping the remainder.
    float const cx = button.left + (button.right - button.left) * 0.5f - float(image.width / 2);
    float const cy = button.top + (button.bottom - button.top) * 0.5f - float(image.height / 2);
    int32_t const column = imageAlignment % 3;
    int32_t const row = imageAlignment / 3;
    float const xs[] = {button.left, cx, button.right - w};
    float const ys[] = {button.top, cy, button.bottom - h};
    out.topLeft = Point(xs[column], ys[row]);
    // An out-of-range text alignment never counts as the same row, and a centred symbol (column 1)
    // never narrows the caption, so the text may then overlap it.
    bool const sameRow = textAlignment >= 0 && textAlignment <= 8 && textAlignment / 3 == row;
    if (sameRow && column == 0) out.caption.left = button.left + w;
    if (sameRow && column == 2) out.caption.right = button.right - w;
    return out;
}

}  // namespace vok::gfx

SemButtonCtrlXP::SemButtonCtrlXP() {
    // Pins that change the picture redraw on change. The tool tip, menu, mouse down and momentary
    // pins are only read or written on demand. The symbol image name goes through
    // onSymbolImageChanged so the bitmap is reloaded before the redraw.
    initializePin(kValue, Value, &SemButtonCtrlXP::onInvalidate);
    initializePin(kToolTip, ToolTip);
    initializePin(kMenuItems, MenuItems);
    initializePin(kMenuChoice, MenuChoice);
    initializePin(kMouseDown, MouseDown);
    initializePin(kVisible, Visible, &SemButtonCtrlXP::onInvalidate);
    initializePin(kEnabled, Enabled, &SemButtonCtrlXP::onInvalidate);
    initializePin(kPadding, Padding, &SemButtonCtrlXP::onInvalidate);
    initializePin(kCornerRadius, CornerRadius, &SemButtonCtrlXP::onInvalidate);
    initializePin(kMomentary, Momentary);
    initializePin(kBackgroundColor, BackgroundColor, &SemButtonCtrlXP::onInvalidate);
    initializePin(kDisabledColor, DisabledColor, &SemButtonCtrlXP::onInvalidate);
    initializePin(kOffColor, OffColor, &SemButtonCtrlXP::onInvalidate);
    initializePin(kOnColor, OnColor, &SemButtonCtrlXP::onInvalidate);
    initializePin(kCaption, Caption, &SemButtonCtrlXP::onInvalidate);
    initializePin(kTextColor, TextColor, &SemButtonCtrlXP::onInvalidate);
    initializePin(kTextAlignment, TextAlignment, &SemButtonCtrlXP::onInvalidate);
    initializePin(kFontSize, FontSize, &SemButtonCtrlXP::onInvalidate);
    initializePin(kFontFamily, FontFamily, &SemButtonCtrlXP::onInvalidate);
    initializePin(kSymbolImage, SymbolImage, &SemButtonCtrlXP::onSymbolImageChanged);
    initializePin(kImageAlignment, ImageAlignment, &SemButtonCtrlXP::onInvalidate);
    initializePin(kWordWrap, WordWrap, &SemButtonCtrlXP::onInvalidate);
}

// When the cache yields a null bitmap, OnRender draws no symbol and the caption keeps the whole
// button rectangle.
void SemButtonCtrlXP::onSymbolImageChanged() {
    std::string const name = gmpi::ToUtf8(SymbolImage.getValue());
    symbol_ = ImageCache::instance().GetImage(getHost(), getGuiHost(), name.c_str());
    invalidateRect();
}

gmpi::ReturnCode SemButtonCtrlXP::measure(GmpiDrawing::Size availableSize, GmpiDrawing::Size* returnDesiredSize) {
    if (returnDesiredSize == nullptr) return gmpi::MP_FAIL;
    *returnDesiredSize = availableSize;
    return gmpi::MP_OK;
}

void SemButtonCtrlXP::fillShape(GmpiDrawing::Graphics& g, Rect const& rect, ColorGuiPin const& color) {
    auto const brush = g.CreateSolidColorBrush(vok::gfx::DrawingColor(color));
    // Zero or a negative radius draws square corners; the same radius is used on both axes.
    if (CornerRadius > 0) {
        float const radius = float(CornerRadius.getValue());
        g.FillRoundedRectangle(GmpiDrawing::RoundedRect(rect, radius, radius), brush);
    } else {
        g.FillRectangle(rect, brush);
    }
}

gmpi::ReturnCode SemButtonCtrlXP::OnRender(GmpiDrawing_API::IMpDeviceContext* drawingContext) {
    Rect const r = getRect();
    // Returning here leaves hit_ as the last drawn frame set it, so presses keep using that
    // rectangle while the control is too small to draw.
    if (!Visible || vok::gfx::TooSmallToDraw(r)) return gmpi::MP_OK;
    GmpiDrawing::Graphics g(drawingContext);
    if (!BackgroundColor.invalid) g.FillRectangle(r, g.CreateSolidColorBrush(vok::gfx::DrawingColor(BackgroundColor)));

    // Example: layout (0,0,100,30) with padding 4 gives the button (4,4,96,26); a negative padding
    // grows the button past the layout rectangle.
    float const p = float(Padding.getValue());
    Rect const button(r.left + p, r.top + p, r.right - p, r.bottom - p);
    hit_ = button;
    Rect caption = button;

    // OnColor is painted whether it is valid or not. While the button is off and OffColor is not
    // valid, the face is left unpainted and the background shows.
    if (on())
        fillShape(g, button, OnColor);
    else if (!OffColor.invalid)
        fillShape(g, button, OffColor);

    if (!symbol_.isNull()) {
        GmpiDrawing::SizeU const size = symbol_.GetSizeU();
        auto const place = vok::gfx::PlaceSymbol(button, size, ImageAlignment, TextAlignment);
        float const w = float(size.width);
        float const h = float(size.height);
        Point const at = place.topLeft;
        // Drawn unscaled at full opacity, because destination and source are both the bitmap's own
        // pixel size.
        g.DrawBitmap(symbol_, Rect(at.x, at.y, at.x + w, at.y + h), 1.0f, GmpiDrawing::BitmapInterpolationMode::Linear,
                     Rect(0.0f, 0.0f, w, h));
        caption = place.caption;
    }

    if (!Caption.getValue().empty()) {
        GmpiDrawing::TextFormat const format =
            vok::gfx::BoldGridFormat(g, FontFamily, FontSize, WordWrap, TextAlignment);
        if (!format.isNull())
            g.DrawTextW(Caption.getValue(), format, caption,
                        g.CreateSolidColorBrush(vok::gfx::DrawingColor(TextColor)), GmpiDrawing::DrawTextOptions::Clip);
    }

    // Painted last so it covers whatever lies inside the caption rectangle; a side symbol that
    // narrowed that rectangle stays uncovered.
    if (!Enabled && !DisabledColor.invalid) fillShape(g, caption, DisabledColor);
    return gmpi::MP_OK;
}

gmpi::ReturnCode SemButtonCtrlXP::onPointerDown(int32_t flags, GmpiDrawing::Point point) {
    // Capture is taken even for a press outside hit_, so the matching release still arrives;
    // pressed_ then stays false and onPointerUp only releases.
    if ((flags & gmpi_gui::kPointerFirstButton) == 0 || !Visible || !Enabled) return gmpi::MP_UNHANDLED;
    setCapture();
    if (!vok::gfx::Contains(hit_, point)) return gmpi::MP_OK;
    MouseDown = true;
    pressed_ = true;
    // Momentary always writes 1. Toggle writes the opposite of on(), so a value of 0.5 (off)
    // becomes 1 and a value of 1.0 becomes 0.
    Value = (Momentary || !on()) ? 1.0f : 0.0f;
    invalidateRect();
    return gmpi::MP_OK;
}

gmpi::ReturnCode SemButtonCtrlXP::onPointerUp(int32_t, GmpiDrawing::Point) {
    if (!getCapture()) return gmpi::MP_UNHANDLED;
    releaseCapture();
    // A capture whose press fell outside hit_ ends here without touching Value or MouseDown.
    if (!pressed_) return gmpi::MP_OK;
    pressed_ = false;
    // In toggle mode the release leaves Value alone; in momentary mode it writes 0 only while the
    // value still counts as on.
    if (Momentary && on()) {
        Value = 0.0f;
        invalidateRect();
    }
    MouseDown = false;
    return gmpi::MP_OK;
}

gmpi::ReturnCode SemButtonCtrlXP::populateContextMenu(float, float, gmpi::IMpUnknown* contextMenuItemsSink) {
    return vok::gfx::AddMenuItems(Visible, MenuItems, contextMenuItemsSink);
}

gmpi::ReturnCode SemButtonCtrlXP::onContextMenu(int32_t selection) {
    return vok::gfx::ChooseMenuItem(Visible, MenuChoice, selection);
}

gmpi::ReturnCode SemButtonCtrlXP::getToolTip(float, float, gmpi::IMpUnknown* returnString) {
    return vok::gfx::GiveToolTip(Visible, ToolTip, returnString);
}
