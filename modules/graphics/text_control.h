// Text control: a text with an optional prefix and suffix in a framed box. A click (press, then a
// release anywhere) opens the host's entry box over the text area with the text alone; the
// accepted text goes back to the text pin. In numeric mode the entry is read as a number (none,
// or NaN, counts as 0), kept within the minimum and maximum (a bound that is NaN takes no part)
// and written in the "%g" form, so the written text is never "nan".
//
// Each entry box is tied to its own completion: a completion for a box the control no longer
// holds (replaced by a newer one, or the control deleted) does nothing. A host that answers no
// entry box opens nothing and the box held before stays held.
// Geometry, with r = max(0, corner radius), w = max(1, frame width), h = w / 2: the frame is the
// layout rectangle inset by h (the middle of its stroke, radius r), the text area the layout
// rectangle inset by w (background and veil radius r - h).
// Ownership: the control holds one reference to the entry box it has open and releases it when the
// edit ends, a new box replaces it, or the control goes. Threading: the user-interface thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "modules/types/colorpin.h"
#include "platform/gmpi/drawing.h"
#include "platform/gmpi/gfx_base.h"
#include "platform/gmpi/gui_pins.h"

namespace vok::gfx {

// The entry box alignment of a grid position (0 leading, 1 trailing, 2 centre); 0 outside 0..8.
int32_t EntryBoxAlignment(int32_t position);

// The text numeric mode writes for an entry: its leading number (0 for none or NaN), at least the
// minimum and otherwise at most the maximum (a NaN bound takes no part), in the "%g" form.
std::wstring NumericEntry(std::wstring const& entry, float minimum, float maximum);

}  // namespace vok::gfx

class SemTextCtrlXP final : public gmpi_gui::MpGuiGfxBase {
public:
    enum Pin : int32_t {
        kText,             // in and out: shown and edited
        kSuffix,
        kToolTip,
        kMenuItems,
        kMenuChoice,
        kMouseDown,
        kVisible,
        kEnabled,          // false: a release opens no entry box, and the veil is painted
        kCornerRadius,
        kBackgroundColor,  // optional
        kDisabledColor,    // optional
        kFrameColor,       // optional
        kFrameWidth,
        kTextColor,
        kTextAlignment,    // 0..8 on the nine-position grid
        kFontSize,
        kFontFamily,
        kBold,
        kNumeric,
        kMinimum,
        kMaximum,
        kPrefix,
        kWordWrap,
        kPinCount
    };

    SemTextCtrlXP();
    ~SemTextCtrlXP() override;

    ReturnCode populateContextMenu(float x, float y, gmpi::IMpUnknown* contextMenuItemsSink) override;
    ReturnCode onContextMenu(int32_t selection) override;
    ReturnCode getToolTip(float x, float y, gmpi::IMpUnknown* returnString) override;
    ReturnCode OnRender(GmpiDrawing_API::IMpDeviceContext* drawingContext) override;
    ReturnCode onPointerDown(int32_t flags, GmpiDrawing::Point point) override;
    ReturnCode onPointerUp(int32_t flags, GmpiDrawing::Point point) override;

    void onInvalidate() { invalidateRect(); }
    // The end of the edit in the box held now: result 0 when the user accepted the text.
    void OnTextEnteredComplete(ReturnCode result);

    bool editing() const { return entry_ != nullptr; }

private:
    struct Edit;
    GmpiDrawing::Rect textArea() const;
    void fillArea(GmpiDrawing::Graphics& g, ColorGuiPin const& color) const;
    void releaseEntryBox();

    StringGuiPin Text;
    StringGuiPin Suffix;
    StringGuiPin ToolTip;
    StringGuiPin MenuItems;
    IntGuiPin MenuChoice;
    BoolGuiPin MouseDown;
    BoolGuiPin Visible;
    BoolGuiPin Enabled;
    IntGuiPin CornerRadius;
    ColorGuiPin BackgroundColor;
    ColorGuiPin DisabledColor;
    ColorGuiPin FrameColor;
    IntGuiPin FrameWidth;
    ColorGuiPin TextColor;
    IntGuiPin TextAlignment;
    FloatGuiPin FontSize;
    StringGuiPin FontFamily;
    BoolGuiPin Bold;
    BoolGuiPin Numeric;
    FloatGuiPin Minimum;
    FloatGuiPin Maximum;
    StringGuiPin Prefix;
    BoolGuiPin WordWrap;

    gmpi_gui::IMpPlatformText* entry_ = nullptr;  // one reference, while an edit is open
    std::shared_ptr<Edit> edit_;                  // what the open box's completion finds
};
