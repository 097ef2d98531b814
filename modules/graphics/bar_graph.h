// Bar graph control: a value from 0 to 1 shown as a bar in a track, set by dragging. The bar is
// continuous or made of equal segments, horizontal or vertical, and grows from either end of the
// track or from its middle.
//
// The track is the layout rectangle inset by the frame width, as of the last render; presses and
// drags use that stored track. The bar length is recomputed from the value pin (NaN counts as 0)
// at the first render after the host changes the value or the orientation, not on a resize; each
// move of a drag is measured from the length at the press, and writes the new length / span to
// the value pin. With snap on and two or more segments a drag moves the value to k / n, k the
// nearest integer (ties to even), so that exactly k segments light; the gaps do not count.
// Segment counts above kMaxBarSegments count as that many.
// Ownership: plain state. Threading: the user-interface thread.
#pragma once

#include <cstdint>

#include "modules/types/colorpin.h"
#include "platform/gmpi/drawing.h"
#include "platform/gmpi/gfx_base.h"
#include "platform/gmpi/gui_pins.h"

namespace vok::gfx {

// The most segments a bar graph draws: a larger count pin counts as this many.
inline constexpr int32_t kMaxBarSegments = 1024;

// Where the bar lies in its track.
struct BarLayout {
    GmpiDrawing::Rect track;
    bool vertical = false;
    bool reversed = false;

    float span() const;  // the track's length along the bar (never below 0)
    // The track from distance `from` to distance `to` from the start edge, over its whole cross width.
    GmpiDrawing::Rect stretch(float from, float to) const;
    // The rectangle of the continuous bar for the value (clamped into the track; NaN as 0).
    GmpiDrawing::Rect bar(float value, bool centre) const;
    // Segment i of n with gap g: from i x step to i x step + seg, seg = (span - (n - 1) g) / n.
    GmpiDrawing::Rect segment(int32_t i, int32_t n, float gap) const;
};

// The segments lit by a value: [first, last] (empty when last < first).
struct LitSegments {
    int32_t first = 0;
    int32_t last = -1;
    friend bool operator==(LitSegments const&, LitSegments const&) = default;
};
LitSegments LitRange(float value, int32_t n, bool centre);

}  // namespace vok::gfx

class SemBarGraphCtrlXP final : public gmpi_gui::MpGuiGfxBase {
public:
    enum Pin : int32_t {
        kValue,            // float 0..1, read and written while dragging
        kToolTip,
        kMenuItems,
        kMenuChoice,
        kMouseDown,
        kVisible,
        kEnabled,
        kVertical,
        kReversed,         // grows from the right (horizontal) or top (vertical) edge
        kCentre,           // grows from the middle of the track
        kFrameWidth,       // margin between the layout rectangle and the track
        kCornerRadius,     // below 1: square corners
        kBackgroundColor,  // optional
        kDisabledColor,    // optional, over the track while not enabled
        kTrackColor,       // optional
        kBarColor,
        kSegmentCount,     // 1 or more: segments; 0 or less: a continuous bar
        kSegmentGap,
        kSnap,             // a drag moves in whole segments
        kPinCount
    };

    SemBarGraphCtrlXP();
    ~SemBarGraphCtrlXP() override = default;

    ReturnCode populateContextMenu(float x, float y, gmpi::IMpUnknown* contextMenuItemsSink) override;
    ReturnCode onContextMenu(int32_t selection) override;
    ReturnCode getToolTip(float x, float y, gmpi::IMpUnknown* returnString) override;
    ReturnCode measure(GmpiDrawing::Size availableSize, GmpiDrawing::Size* returnDesiredSize) override;
    ReturnCode OnRender(GmpiDrawing_API::IMpDeviceContext* drawingContext) override;
    ReturnCode onPointerDown(int32_t flags, GmpiDrawing::Point point) override;
    ReturnCode onPointerMove(int32_t flags, GmpiDrawing::Point point) override;
    ReturnCode onPointerUp(int32_t flags, GmpiDrawing::Point point) override;

    void onInvalidate() { invalidateRect(); }
    void onValueChanged();
    void onOrientationChanged();

    float barLength() const { return barLength_; }

private:
    vok::gfx::BarLayout layout() const;
    void fill(GmpiDrawing::Graphics& g, GmpiDrawing::Rect const& rect, GmpiDrawing::Brush const& brush) const;

    FloatGuiPin Value;
    StringGuiPin ToolTip;
    StringGuiPin MenuItems;
    IntGuiPin MenuChoice;
    BoolGuiPin MouseDown;
    BoolGuiPin Visible;
    BoolGuiPin Enabled;
    BoolGuiPin Vertical;
    BoolGuiPin Reversed;
    BoolGuiPin Centre;
    IntGuiPin FrameWidth;
    IntGuiPin CornerRadius;
    ColorGuiPin BackgroundColor;
    ColorGuiPin DisabledColor;
    ColorGuiPin TrackColor;
    ColorGuiPin BarColor;
    IntGuiPin SegmentCount;
    IntGuiPin SegmentGap;
    BoolGuiPin Snap;

    GmpiDrawing::Rect track_;
    float barLength_ = 0.0f;
    float dragStartLength_ = 0.0f;
    float anchor_ = 0.0f;
    bool dragging_ = false;
    bool selfWrite_ = false;
    bool recompute_ = true;
};
