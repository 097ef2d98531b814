// Button control: a face filled in the on or off colour (square, or rounded with the corner
// radius), an optional skin symbol image at one of nine places, and an optional caption. A press
// sets the value pin to 1; in momentary mode the release sets it back to 0, in toggle mode every
// press flips it between 0 and 1. The value counts as on from 1 up (NaN is off).
//
// The button rectangle is the layout rectangle inset by the padding; presses count only inside
// the button rectangle of the last render (none before the first). The symbol image is drawn at
// its own size, placed on the nine-position grid of the button rectangle (outside 0..8: at the
// origin), and narrows the caption rectangle when it sits at a side of the caption's row. The
// disabled veil covers the caption rectangle.
// Ownership: the control holds one reference to its symbol bitmap; it is an image-cache client
// while it lives. Threading: the user-interface thread.
#pragma once

#include <cstdint>

#include "modules/types/colorpin.h"
#include "platform/gmpi/drawing.h"
#include "platform/gmpi/gfx_base.h"
#include "platform/gmpi/gui_pins.h"
#include "platform/gmpi/image_cache.h"

namespace vok::gfx {

// Where a symbol image of w x h pixels goes in the button rectangle for an image alignment, and
// the caption rectangle it leaves for a text alignment.
struct SymbolPlacement {
    GmpiDrawing::Point topLeft;
    GmpiDrawing::Rect caption;
};
SymbolPlacement PlaceSymbol(GmpiDrawing::Rect const& button, GmpiDrawing::SizeU image, int32_t imageAlignment,
                            int32_t textAlignment);

}  // namespace vok::gfx

class SemButtonCtrlXP final : public gmpi_gui::MpGuiGfxBase, public ImageCacheClient {
public:
    enum Pin : int32_t {
        kValue,            // float, in and out: on from 1 up; the control writes 0 and 1
        kToolTip,
        kMenuItems,
        kMenuChoice,
        kMouseDown,        // true from a press inside the button until the release
        kVisible,
        kEnabled,          // false: presses refused, disabled veil painted
        kPadding,          // inset of the button rectangle
        kCornerRadius,     // above 0: rounded face and veil
        kMomentary,        // true momentary, false toggle
        kBackgroundColor,  // optional: the whole layout rectangle
        kDisabledColor,    // optional veil
        kOffColor,         // optional: the face while off
        kOnColor,          // the face while on
        kCaption,
        kTextColor,
        kTextAlignment,    // 0..8 on the nine-position grid
        kFontSize,
        kFontFamily,
        kSymbolImage,      // skin image name
        kImageAlignment,   // 0..8 on the nine-position grid
        kWordWrap,
        kPinCount
    };

    SemButtonCtrlXP();
    ~SemButtonCtrlXP() override = default;

    ReturnCode populateContextMenu(float x, float y, gmpi::IMpUnknown* contextMenuItemsSink) override;
    ReturnCode onContextMenu(int32_t selection) override;
    ReturnCode getToolTip(float x, float y, gmpi::IMpUnknown* returnString) override;
    ReturnCode measure(GmpiDrawing::Size availableSize, GmpiDrawing::Size* returnDesiredSize) override;
    ReturnCode OnRender(GmpiDrawing_API::IMpDeviceContext* drawingContext) override;
    ReturnCode onPointerDown(int32_t flags, GmpiDrawing::Point point) override;
    ReturnCode onPointerUp(int32_t flags, GmpiDrawing::Point point) override;

    void onSymbolImageChanged();
    void onInvalidate() { invalidateRect(); }

    bool hasSymbol() const { return !symbol_.isNull(); }

private:
    bool on() const { return Value >= 1.0f; }
    void fillShape(GmpiDrawing::Graphics& g, GmpiDrawing::Rect const& rect, ColorGuiPin const& color);

    FloatGuiPin Value;
    StringGuiPin ToolTip;
    StringGuiPin MenuItems;
    IntGuiPin MenuChoice;
    BoolGuiPin MouseDown;
    BoolGuiPin Visible;
    BoolGuiPin Enabled;
    IntGuiPin Padding;
    IntGuiPin CornerRadius;
    BoolGuiPin Momentary;
    ColorGuiPin BackgroundColor;
    ColorGuiPin DisabledColor;
    ColorGuiPin OffColor;
    ColorGuiPin OnColor;
    StringGuiPin Caption;
    ColorGuiPin TextColor;
    IntGuiPin TextAlignment;
    FloatGuiPin FontSize;
    StringGuiPin FontFamily;
    StringGuiPin SymbolImage;
    IntGuiPin ImageAlignment;
    BoolGuiPin WordWrap;

    GmpiDrawing::Bitmap symbol_;
    GmpiDrawing::Rect hit_;
    bool pressed_ = false;
};
