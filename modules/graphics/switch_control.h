// Switch control: a track of N square positions in a row or a column with an indicator on the
// position of the int choice pin; the user drags the indicator from position to position and
// each new position goes out on the choice pin. It sizes itself from its pins.
//
// Derived sizes: padding p (at least 1), N positions (at least 2, at most kMaxSwitchPositions),
// position side S (at least 2) and step S + 4, all worked out in floats; a row measures
// N x step + 2p by step + 2p. Values run left to right in a row and bottom to top in a column
// (reversed: the other way). The position rectangles are built by the first render after the
// layout pins (vertical, reversed, count, size, padding) change, so a drag before that finds
// what the last render built. Coordinates are measured from the origin of the drawing space.
// Ownership: the control owns its position rectangles. Threading: the user-interface thread.
#pragma once

#include <cstdint>

#include "modules/types/colorpin.h"
#include "foundation/storage.h"
#include "platform/gmpi/drawing.h"
#include "platform/gmpi/gfx_base.h"
#include "platform/gmpi/gui_pins.h"

namespace vok::gfx {

// The most positions a switch has: a larger count pin counts as this many.
inline constexpr int32_t kMaxSwitchPositions = 4096;

// The derived sizes of a switch from its pins.
struct SwitchSizes {
    float padding;   // p
    int32_t count;   // N
    float side;      // S
    float step;      // S + 4
    bool vertical;
    bool reversed;

    static SwitchSizes From(int32_t padding, int32_t count, int32_t side, bool vertical, bool reversed);
    // The slot (from the left, or from the top) of a choice value 0 .. N - 1.
    int32_t slot(int32_t value) const;
    // The position rectangle of a choice value.
    GmpiDrawing::Rect position(int32_t value) const;
    GmpiDrawing::Size desired() const;
    GmpiDrawing::Rect track() const;
};

}  // namespace vok::gfx

class SemSwitchCtrlXP final : public gmpi_gui::MpGuiGfxBase {
public:
    enum Pin : int32_t {
        kChoice,          // int, in and out: the indicator's position 0 .. N - 1
        kToolTip,
        kMenuItems,
        kMenuChoice,
        kMouseDown,
        kVisible,
        kEnabled,         // false: no drag, and the disabled colour veils the track
        kVertical,        // positions in a column
        kReversed,        // the order of the positions reversed
        kSwitchStyle,     // 0 rounded track and round indicator, any other square
        kPositionCount,   // N
        kPositionSize,    // S
        kTrackColor,      // optional
        kDisabledColor,   // optional
        kIndicatorColor,
        kDragColor,       // the indicator while it is dragged
        kFrameColor,      // optional outline around the track
        kPadding,         // margin and frame line width
        kPinCount
    };

    SemSwitchCtrlXP();
    ~SemSwitchCtrlXP() override = default;

    ReturnCode populateContextMenu(float x, float y, gmpi::IMpUnknown* contextMenuItemsSink) override;
    ReturnCode onContextMenu(int32_t selection) override;
    ReturnCode getToolTip(float x, float y, gmpi::IMpUnknown* returnString) override;
    ReturnCode measure(GmpiDrawing::Size availableSize, GmpiDrawing::Size* returnDesiredSize) override;
    ReturnCode OnRender(GmpiDrawing_API::IMpDeviceContext* drawingContext) override;
    ReturnCode onPointerDown(int32_t flags, GmpiDrawing::Point point) override;
    ReturnCode onPointerMove(int32_t flags, GmpiDrawing::Point point) override;
    ReturnCode onPointerUp(int32_t flags, GmpiDrawing::Point point) override;

    void onInvalidate() { invalidateRect(); }
    void onInvalidateMeasure();
    void onInvalidateLayout();

    // The choice value whose position lies under the point along the axis, or -1.
    int32_t GetIndexAtPoint(GmpiDrawing::Point point) const;
    int32_t positionCount() const { return positions_.Count(); }

private:
    vok::gfx::SwitchSizes sizes() const;
    void UpdateLayout();

    IntGuiPin Choice;
    StringGuiPin ToolTip;
    StringGuiPin MenuItems;
    IntGuiPin MenuChoice;
    BoolGuiPin MouseDown;
    BoolGuiPin Visible;
    BoolGuiPin Enabled;
    BoolGuiPin Vertical;
    BoolGuiPin Reversed;
    IntGuiPin SwitchStyle;
    IntGuiPin PositionCount;
    IntGuiPin PositionSize;
    ColorGuiPin TrackColor;
    ColorGuiPin DisabledColor;
    ColorGuiPin IndicatorColor;
    ColorGuiPin DragColor;
    ColorGuiPin FrameColor;
    IntGuiPin Padding;

    vok::PtrArray<GmpiDrawing::Rect> positions_{8};
    bool verticalLayout_ = false;  // the axis the rectangles were built for
    GmpiDrawing::Rect indicator_;
    bool dragging_ = false;
    bool layoutDirty_ = false;
};
