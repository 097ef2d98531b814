// Scroll bar control: a horizontal or vertical bar with a track, a draggable thumb and, when
// shown, a step button at each end. The scroll position pin carries a fraction 0..1; the content
// and page extent pins (the units of whatever is scrolled, such as a list control's extents)
// give the number of steps S = content - page (at least 0).
//
// The buttons step by 10 units, a press in the track moves the thumb toward the pointer by at
// most one thumb length per move until the thumb is centred on it, and a held button or track
// press repeats through a 50 ms timer: once at the press, again 550 ms later, then every 50 ms
// until the release. The context menu offers "Scroll Here" and jumps to either end, followed by
// the menu items pin; entries valued 302-308 run the bar's own commands.
//
// Thumb length: the track length Lt less S / d (d = Lt / 15 from a 30-unit track up, else 1;
// integer division), at least 10, the whole track when nothing scrolls. Step arithmetic is in
// 64 bits and every conversion to a whole step rounds to the nearest (halves to even). A NaN
// position counts as 0; a thumb that fills the track (or a track shorter than the thumb) moves
// nothing toward the pointer and writes nothing. Every change the bar makes goes out on the
// position pin under a busy flag, so the host's echo does not come back.
// Ownership: the control owns its timer, which stops when the control goes (no tick reaches a
// deleted control). Threading: the user-interface thread; ticks come on its run loop.
#pragma once

#include <cstdint>

#include "modules/types/colorpin.h"
#include "foundation/timer.h"
#include "platform/gmpi/drawing.h"
#include "platform/gmpi/gfx_base.h"
#include "platform/gmpi/gui_pins.h"

class SemScrollCtrlXP final : public gmpi_gui::MpGuiGfxBase, public vok::MMTimer {
public:
    enum Pin : int32_t {
        kScrollPosition,      // float, in and out: fraction 0..1 of the scroll range
        kContentExtent,       // int
        kPageExtent,          // int
        kToolTip,
        kMenuItems,
        kMenuChoice,
        kMouseDown,
        kVisible,
        kEnabled,             // false also veils the bar with the disabled colour
        kVertical,            // vertical bar, start at the top; else horizontal, start at the left
        kShowThumb,           // track and thumb drawn and pressed
        kShowButtons,         // the two step buttons exist
        kPadding,             // inset of the bar area
        kSpacing,             // gap between each button and the track
        kBackgroundColor,     // optional
        kDisabledColor,       // optional
        kTrackColor,          // optional
        kThumbColor,
        kPressedThumbColor,
        kThumbCornerRadius,
        kButtonColor,
        kPressedButtonColor,
        kArrowColor,
        kButtonSize,          // length of each button along the bar, at least 10
        kButtonCornerRadius,
        kPinCount
    };

    // The scroll commands.
    enum Command : int32_t { kStepBack, kStepForward, kToStart, kToEnd, kPageBack, kPageForward };
    // Context-menu identifiers of the bar's own entries.
    static constexpr int32_t kScrollHere = 302;
    static constexpr int32_t kMenuToStart = 303;
    static constexpr int32_t kMenuToEnd = 304;
    static constexpr int32_t kMenuPageBack = 305;
    static constexpr int32_t kMenuPageForward = 306;
    static constexpr int32_t kMenuStepBack = 307;
    static constexpr int32_t kMenuStepForward = 308;
    // Units a step button moves; ticks before a held press repeats.
    static constexpr int64_t kStepUnits = 10;
    static constexpr int32_t kRepeatDelayTicks = 10;
    static constexpr float kMinThumbLength = 10.0f;

    SemScrollCtrlXP();
    ~SemScrollCtrlXP() override;

    ReturnCode populateContextMenu(float x, float y, gmpi::IMpUnknown* contextMenuItemsSink) override;
    ReturnCode onContextMenu(int32_t selection) override;
    ReturnCode getToolTip(float x, float y, gmpi::IMpUnknown* returnString) override;
    ReturnCode arrange(GmpiDrawing::Rect finalRect) override;
    ReturnCode OnRender(GmpiDrawing_API::IMpDeviceContext* drawingContext) override;
    ReturnCode onPointerDown(int32_t flags, GmpiDrawing::Point point) override;
    ReturnCode onPointerMove(int32_t flags, GmpiDrawing::Point point) override;
    ReturnCode onPointerUp(int32_t flags, GmpiDrawing::Point point) override;
    void OnTimerCallback() override;

    // Pin handlers.
    void onPositionChanged();
    void onRangeChanged();
    void onLayoutChanged();
    void onInvalidate() { invalidateRect(); }

    // The six scroll commands (other codes do nothing).
    void OnScrollEvent(int32_t code);

    // State, for tests.
    float position() const { return position_; }
    float thumbLength() const { return thumbLength_; }
    GmpiDrawing::Rect track() const { return track_; }
    GmpiDrawing::Rect thumb() const { return thumb_; }
    GmpiDrawing::Rect firstButton() const { return firstButton_; }
    GmpiDrawing::Rect secondButton() const { return secondButton_; }

private:
    enum Repeat : int32_t { kNoRepeat, kRepeatStepBack, kRepeatStepForward, kRepeatTowardBack, kRepeatTowardForward };

    int64_t scrollRange() const;
    int64_t currentStep() const;
    float axisOf(GmpiDrawing::Point point) const { return Vertical ? point.y : point.x; }
    float trackStart() const { return Vertical ? track_.top : track_.left; }
    float trackLength() const { return Vertical ? track_.getHeight() : track_.getWidth(); }
    void OnUpdateConcords(GmpiDrawing::Rect const& bar);
    void OnUpdateInfo();
    void updateThumb();
    // Position the thumb centred on the anchor (clamped to 0..1), or nothing when the thumb
    // cannot move (it fills the track, or the track is shorter than it).
    bool anchorTarget(float& target) const;
    void ScrollToPoint(bool forward);
    // Takes a new position from the control itself: drag base, redraw, pin 0 written under busy.
    void moveTo(float position);
    void startRepeat(int32_t action);
    void stopRepeat();

    FloatGuiPin ScrollPosition;
    IntGuiPin ContentExtent;
    IntGuiPin PageExtent;
    StringGuiPin ToolTip;
    StringGuiPin MenuItems;
    IntGuiPin MenuChoice;
    BoolGuiPin MouseDown;
    BoolGuiPin Visible;
    BoolGuiPin Enabled;
    BoolGuiPin Vertical;
    BoolGuiPin ShowThumb;
    BoolGuiPin ShowButtons;
    IntGuiPin Padding;
    IntGuiPin Spacing;
    ColorGuiPin BackgroundColor;
    ColorGuiPin DisabledColor;
    ColorGuiPin TrackColor;
    ColorGuiPin ThumbColor;
    ColorGuiPin PressedThumbColor;
    IntGuiPin ThumbCornerRadius;
    ColorGuiPin ButtonColor;
    ColorGuiPin PressedButtonColor;
    ColorGuiPin ArrowColor;
    IntGuiPin ButtonSize;
    IntGuiPin ButtonCornerRadius;

    bool busy_ = false;
    bool geometryDirty_ = true;
    bool thumbDirty_ = true;
    float position_ = 0.0f;
    float dragBase_ = 0.0f;
    float lastDragged_ = 0.0f;
    int32_t content_ = 0;
    int32_t page_ = 0;
    float thumbLength_ = 0.0f;
    GmpiDrawing::Rect track_;
    GmpiDrawing::Rect thumb_;
    GmpiDrawing::Rect firstButton_;
    GmpiDrawing::Rect secondButton_;
    bool trackPressed_ = false;
    bool thumbPressed_ = false;
    bool firstPressed_ = false;
    bool secondPressed_ = false;
    float anchor_ = 0.0f;
    bool repeatActive_ = false;
    int32_t repeatAction_ = kNoRepeat;
    int32_t ticks_ = 0;
};
