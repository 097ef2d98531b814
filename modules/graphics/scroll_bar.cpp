/*
 * Implements the scroll bar. Pin handlers copy the host's position and extents into members and
 * mark the layout or thumb as dirty. OnRender rebuilds the button, track and thumb rectangles from
 * those flags. Pointer, timer and menu handlers turn presses into new positions. Step commands go
 * through OnScrollEvent in whole steps of S = content - page; track and drag moves go through
 * moveTo or the drag path as fractions of the track's free room. Each path updates position_ and
 * dragBase_, redraws, and writes the position pin under busy_. Hit tests use the rectangles from
 * the last render.
 */
#include "modules/graphics/scroll_bar.h"

#include <algorithm>
#include <vector>

#include "foundation/numeric.h"
#include "modules/graphics/control_conventions.h"
#include "platform/gmpi/context_items.h"
#include "platform/gmpi/enum_list.h"

using GmpiDrawing::Point;
using GmpiDrawing::Rect;

namespace {

// The flags of a context-menu separator.
constexpr int32_t kMenuSeparatorFlags = 8;
// The side of the arrow triangle on each button.
constexpr float kArrow = 8.0f;

float Unit(double v) { return float(vok::SafeClamp(v, 0.0, 1.0)); }

// Sets a flag for the life of a scope.
class BusyScope {
public:
    // The flag is set on construction and cleared to false on exit, not restored to its earlier
    // value.
    explicit BusyScope(bool& flag) : flag_(flag) { flag_ = true; }
    ~BusyScope() { flag_ = false; }
    BusyScope(BusyScope const&) = delete;
    BusyScope& operator=(BusyScope const&) = delete;

private:
    bool& flag_;
};

}  // namespace

// Pins that change size or arrangement go to onLayoutChanged and purely visual pins only redraw.
// The tooltip, menu and mouse-down pins have no handler and are read where they are used.
SemScrollCtrlXP::SemScrollCtrlXP() {
    initializePin(kScrollPosition, ScrollPosition, &SemScrollCtrlXP::onPositionChanged);
    initializePin(kContentExtent, ContentExtent, &SemScrollCtrlXP::onRangeChanged);
    initializePin(kPageExtent, PageExtent, &SemScrollCtrlXP::onRangeChanged);
    initializePin(kToolTip, ToolTip);
    initializePin(kMenuItems, MenuItems);
    initializePin(kMenuChoice, MenuChoice);
    initializePin(kMouseDown, MouseDown);
    initializePin(kVisible, Visible, &SemScrollCtrlXP::onInvalidate);
    initializePin(kEnabled, Enabled, &SemScrollCtrlXP::onInvalidate);
    initializePin(kVertical, Vertical, &SemScrollCtrlXP::onLayoutChanged);
    initializePin(kShowThumb, ShowThumb, &SemScrollCtrlXP::onInvalidate);
    initializePin(kShowButtons, ShowButtons, &SemScrollCtrlXP::onLayoutChanged);
    initializePin(kPadding, Padding, &SemScrollCtrlXP::onLayoutChanged);
    initializePin(kSpacing, Spacing, &SemScrollCtrlXP::onLayoutChanged);
    initializePin(kBackgroundColor, BackgroundColor, &SemScrollCtrlXP::onInvalidate);
    initializePin(kDisabledColor, DisabledColor, &SemScrollCtrlXP::onInvalidate);
    initializePin(kTrackColor, TrackColor, &SemScrollCtrlXP::onInvalidate);
    initializePin(kThumbColor, ThumbColor, &SemScrollCtrlXP::onInvalidate);
    initializePin(kPressedThumbColor, PressedThumbColor, &SemScrollCtrlXP::onInvalidate);
    initializePin(kThumbCornerRadius, ThumbCornerRadius, &SemScrollCtrlXP::onInvalidate);
    initializePin(kButtonColor, ButtonColor, &SemScrollCtrlXP::onInvalidate);
    initializePin(kPressedButtonColor, PressedButtonColor, &SemScrollCtrlXP::onInvalidate);
    initializePin(kArrowColor, ArrowColor, &SemScrollCtrlXP::onInvalidate);
    initializePin(kButtonSize, ButtonSize, &SemScrollCtrlXP::onLayoutChanged);
    initializePin(kButtonCornerRadius, ButtonCornerRadius, &SemScrollCtrlXP::onInvalidate);
}

// Stopping the timer here keeps a pending repeat tick from reaching the control after it is gone.
SemScrollCtrlXP::~SemScrollCtrlXP() { StopTimer(); }

// ---- pins

void SemScrollCtrlXP::onPositionChanged() {
    // While the bar writes ScrollPosition itself, busy_ is set, so the host's echo of that write
    // is dropped here instead of being read back.
    if (busy_) return;
    position_ = Unit(ScrollPosition.getValue());  // NaN counts as 0
    // Resetting the drag base makes a later thumb drag start from the host's position rather than
    // from an older one.
    dragBase_ = position_;
    invalidateRect();
}

void SemScrollCtrlXP::onRangeChanged() {
    // Negative extents count as 0. The thumb length is only marked dirty here and is recomputed at
    // the next render.
    content_ = std::max(0, ContentExtent.getValue());
    page_ = std::max(0, PageExtent.getValue());
    thumbDirty_ = true;
    invalidateRect();
}

// Button size, spacing, padding, orientation and button visibility all move the track, and the
// thumb length depends on the track length, so both caches are invalidated.
void SemScrollCtrlXP::onLayoutChanged() {
    geometryDirty_ = true;
    thumbDirty_ = true;
    invalidateRect();
}

// Only a real change of rectangle invalidates the caches, so repeated arranges with the same
// rectangle cost nothing.
gmpi::ReturnCode SemScrollCtrlXP::arrange(Rect finalRect) {
    if (!(finalRect == getRect())) {
        geometryDirty_ = true;
        thumbDirty_ = true;
        rect_ = finalRect;
        invalidateRect();
    }
    return gmpi::MP_OK;
}

// ---- steps and commands

int64_t SemScrollCtrlXP::scrollRange() const { return std::max<int64_t>(0, int64_t(content_) - int64_t(page_)); }

// The position fraction scaled to whole steps. For example, position 0.25 with S = 800 gives step
// 200.
int64_t SemScrollCtrlXP::currentStep() const {
    return vok::RoundTo<int64_t>(double(position_) * double(scrollRange()));
}

// The state and the redraw come before the pin write. The write is made under busy_, so
// onPositionChanged ignores the echo.
void SemScrollCtrlXP::moveTo(float position) {
    position_ = position;
    dragBase_ = position;
    invalidateRect();
    BusyScope busy(busy_);
    ScrollPosition = position;
}

// The busy scope covers the whole command, including the final pin write.
void SemScrollCtrlXP::OnScrollEvent(int32_t code) {
    BusyScope busy(busy_);
    int64_t const s = scrollRange();
    int64_t const c = currentStep();
    int64_t n = c;
    switch (code) {
        case kStepBack: n = std::max<int64_t>(0, c - kStepUnits); break;
        case kStepForward: n = std::min<int64_t>(s, c + kStepUnits); break;
        case kToStart: n = 0; break;
        case kToEnd: n = s; break;
        // Example with content 1000 and page 200 (S = 800) at step 700: page forward gives n =
        // min(1000, 900) = 900, then 900 / 800 = 1.125, which Unit clamps to 1.
        case kPageBack: n = std::max<int64_t>(0, c - page_); break;
        case kPageForward: n = std::min<int64_t>(content_, c + page_); break;
        default: return;
    }
    // When the step does not change (for example stepping back at 0), nothing is redrawn or
    // written, so a held button at an end sends nothing.
    if (n == c) return;
    // With S = 0, the current step is always 0. A command that still changes it (page forward with
    // a page above 0) sets the position to 1.
    position_ = s == 0 ? 1.0f : Unit(double(n) / double(s));
    dragBase_ = position_;
    invalidateRect();
    ScrollPosition = position_;
}

// Gives the fraction that centres the thumb on anchor_. Example: track from 0 with length 200 and
// thumb 40, so a = 160; anchor 120 gives (120 - 20) / 160 = 0.625. The negated test also rejects a
// NaN room.
bool SemScrollCtrlXP::anchorTarget(float& target) const {
    double const a = double(trackLength()) - double(thumbLength_);
    if (!(a > 0.0)) return false;
    target = Unit(((double(anchor_) - double(trackStart())) - 0.5 * double(thumbLength_)) / a);
    return true;
}

// Each call moves at most one thumb length. Once the thumb is centred on the anchor, target equals
// position_ and nothing more is written, although a repeat timer keeps ticking.
void SemScrollCtrlXP::ScrollToPoint(bool forward) {
    float target = 0.0f;
    if (!anchorTarget(target) || target == position_) return;
    double const a = double(trackLength()) - double(thumbLength_);
    double const m = double(thumbLength_) / a;  // one thumb length as a fraction
    double const p = position_;
    // Example: thumb 40, room 160, so m = 0.25. From 0 toward 0.625 this gives 0.25, then 0.5,
    // then 0.625. If the target lies behind the direction of travel, min picks the negative gap
    // and the step lands on the target.
    double const next = forward ? p + std::min(double(target) - p, m) : p - std::min(p - double(target), m);
    moveTo(Unit(next));
}

// ---- repeat

void SemScrollCtrlXP::startRepeat(int32_t action) {
    // The tick count is reset so each press waits the full delay before its first repeat.
    ticks_ = 0;
    repeatAction_ = action;
    repeatActive_ = true;
    StartTimer();
}

void SemScrollCtrlXP::stopRepeat() {
    repeatActive_ = false;
    StopTimer();
}

void SemScrollCtrlXP::OnTimerCallback() {
    if (!repeatActive_) return;
    // The first kRepeatDelayTicks ticks only count, so the first repeat comes on the eleventh tick
    // and then one comes on every tick. The press itself has already acted once in onPointerDown.
    if (ticks_ < kRepeatDelayTicks) {
        ++ticks_;
        return;
    }
    switch (repeatAction_) {
        case kRepeatStepBack: OnScrollEvent(kStepBack); break;
        case kRepeatStepForward: OnScrollEvent(kStepForward); break;
        // Track repeats reuse the anchor_ taken at the press, so the thumb keeps closing in on
        // that point.
        case kRepeatTowardBack: ScrollToPoint(false); break;
        case kRepeatTowardForward: ScrollToPoint(true); break;
        default: break;
    }
}

// ---- geometry and drawing

void SemScrollCtrlXP::OnUpdateConcords(Rect const& p) {
    // A button size below 10 is raised to 10.
    float const b = ButtonSize > 9 ? float(ButtonSize.getValue()) : 10.0f;
    float const g = float(Spacing.getValue());
    // Example, vertical bar from 0 to 200 with b = 16 and g = 2: buttons 0..16 and 184..200, track
    // 18..182 (length 164). With buttons hidden, the track is the whole bar and the button
    // rectangles keep their old values; they are neither drawn nor hit-tested.
    if (ShowButtons) {
        if (Vertical) {
            firstButton_ = Rect(p.left, p.top, p.right, p.top + b);
            secondButton_ = Rect(p.left, p.bottom - b, p.right, p.bottom);
            track_ = Rect(p.left, p.top + b + g, p.right, p.bottom - b - g);
        } else {
            firstButton_ = Rect(p.left, p.top, p.left + b, p.bottom);
            secondButton_ = Rect(p.right - b, p.top, p.right, p.bottom);
            track_ = Rect(p.left + b + g, p.top, p.right - b - g, p.bottom);
        }
    } else {
        track_ = p;
    }
    geometryDirty_ = false;
}

// Example: track 164 with S = 800 gives n = 164, d = 10, S / d = 80, thumb 84. Track 20 with S = 5
// gives d = 1, thumb 15. A large S drives the length below 10, which then becomes 10.
void SemScrollCtrlXP::OnUpdateInfo() {
    int64_t const s = scrollRange();
    float const lt = trackLength();
    float length = lt;
    if (s > 0) {
        int64_t const n = vok::TruncateTo<int64_t>(lt);
        int64_t const d = n >= 30 ? n / 15 : 1;
        length = float(double(lt) - double(s / d));
    }
    thumbLength_ = length >= kMinThumbLength ? length : kMinThumbLength;  // NaN too
    thumbDirty_ = false;
}

// Recomputed at every render, so the thumb follows position_ without a dirty flag. Example: room
// 80 at position 0.25 gives offset 20, and with track start 18 the thumb starts at 38.
void SemScrollCtrlXP::updateThumb() {
    double const room = double(trackLength()) - double(thumbLength_);
    float const offset = float(vok::RoundTo<int64_t>(room * double(position_)));
    float const start = trackStart() + offset;
    if (Vertical)
        thumb_ = Rect(track_.left, start, track_.right, start + thumbLength_);
    else
        thumb_ = Rect(start, track_.top, start + thumbLength_, track_.bottom);
}

gmpi::ReturnCode SemScrollCtrlXP::OnRender(GmpiDrawing_API::IMpDeviceContext* drawingContext) {
    Rect const r = getRect();
    // An invisible or too-small bar draws nothing and leaves the cached geometry as it was.
    if (!Visible || vok::gfx::TooSmallToDraw(r)) return gmpi::MP_OK;
    GmpiDrawing::Graphics g(drawingContext);
    auto brushOf = [&](ColorGuiPin const& pin) { return g.CreateSolidColorBrush(vok::gfx::DrawingColor(pin)); };
    auto fill = [&](Rect const& rect, ColorGuiPin const& pin, int32_t radius) {
        if (radius > 0)
            g.FillRoundedRectangle(GmpiDrawing::RoundedRect(rect, float(radius), float(radius)), brushOf(pin));
        else
            g.FillRectangle(rect, brushOf(pin));
    };
    if (!BackgroundColor.invalid) g.FillRectangle(r, brushOf(BackgroundColor));

    float const pad = float(Padding.getValue());
    Rect const bar(r.left + pad, r.top + pad, r.right - pad, r.bottom - pad);
    // The rectangles must be rebuilt before the thumb length, because the thumb length depends on
    // the track length.
    if (geometryDirty_) OnUpdateConcords(bar);
    if (thumbDirty_) OnUpdateInfo();
    updateThumb();

    if (ShowThumb) {
        if (!TrackColor.invalid) g.FillRectangle(track_, brushOf(TrackColor));
        fill(thumb_, thumbPressed_ ? PressedThumbColor : ThumbColor, ThumbCornerRadius);
    }
    if (ShowButtons) {
        fill(firstButton_, firstPressed_ ? PressedButtonColor : ButtonColor, ButtonCornerRadius);
        fill(secondButton_, secondPressed_ ? PressedButtonColor : ButtonColor, ButtonCornerRadius);
        auto const arrow = brushOf(ArrowColor);
        // Each arrow is an 8-unit triangle centred in its button. When vertical, the first points
        // up and the second down; when horizontal, the first points left and the second right.
        for (int which = 0; which < 2; ++which) {
            Rect const& b = which == 0 ? firstButton_ : secondButton_;
            float const x1 = b.left + (b.right - b.left - kArrow) * 0.5f;
            float const y1 = b.top + (b.bottom - b.top - kArrow) * 0.5f;
            float const x2 = x1 + kArrow;
            float const y2 = y1 + kArrow;
            float const xm = x1 + kArrow / 2.0f;
            float const ym = y1 + kArrow / 2.0f;
            std::vector<Point> points;
            if (Vertical)
                points = which == 0 ? std::vector<Point>{{x1, y2}, {xm, y1}, {x2, y2}}
                                    : std::vector<Point>{{x1, y1}, {x2, y1}, {xm, y2}};
            else
                points = which == 0 ? std::vector<Point>{{x1, ym}, {x2, y1}, {x2, y2}}
                                    : std::vector<Point>{{x1, y1}, {x2, ym}, {x1, y2}};
            g.FillPolygon(points, arrow);
        }
    }
    // The disabled veil is painted last, over the whole padded bar, buttons and thumb included.
    if (!Enabled && !DisabledColor.invalid) g.FillRectangle(bar, brushOf(DisabledColor));
    return gmpi::MP_OK;
}

// ---- pointer

gmpi::ReturnCode SemScrollCtrlXP::onPointerDown(int32_t flags, Point point) {
    // A press is handled only when PressControl answers MP_OK, given the bar's visibility and
    // enabled state.
    if (vok::gfx::PressControl(*this, flags, Visible && Enabled, &MouseDown) != gmpi::MP_OK)
        return gmpi::MP_UNHANDLED;
    if (ShowButtons) {
        // A button press steps once at once, then arms the repeat timer for the held button.
        if (vok::gfx::Contains(firstButton_, point)) {
            firstPressed_ = true;
            OnScrollEvent(kStepBack);
            startRepeat(kRepeatStepBack);
            invalidateRect();
        } else if (vok::gfx::Contains(secondButton_, point)) {
            secondPressed_ = true;
            OnScrollEvent(kStepForward);
            startRepeat(kRepeatStepForward);
            invalidateRect();
        }
    }
    // Without a shown thumb or outside the track, a press ends here. The rectangles tested are
    // those from the last render.
    if (!ShowThumb || !vok::gfx::Contains(track_, point)) return gmpi::MP_OK;
    trackPressed_ = true;
    anchor_ = axisOf(point);
    if (vok::gfx::Contains(thumb_, point)) {
        // A thumb press only records the anchor. The drag itself happens in onPointerMove,
        // relative to anchor_ and dragBase_.
        thumbPressed_ = true;
        invalidateRect();
    } else if (anchor_ < (Vertical ? thumb_.top : thumb_.left)) {
        ScrollToPoint(false);
        startRepeat(kRepeatTowardBack);
    } else {
        ScrollToPoint(true);
        startRepeat(kRepeatTowardForward);
    }
    return gmpi::MP_OK;
}

gmpi::ReturnCode SemScrollCtrlXP::onPointerMove(int32_t, Point point) {
    if (!getCapture()) return gmpi::MP_UNHANDLED;
    double const room = double(trackLength()) - double(thumbLength_);
    if (thumbPressed_ && room > 0.0) {
        // Example: room 80, drag base 0.25, and the pointer 20 units past the anchor gives 0.25 +
        // 20 / 80 = 0.5.
        float const next = Unit(double(dragBase_) + (double(axisOf(point)) - double(anchor_)) / room);
        position_ = next;
        // position_ always follows the pointer, but the pin is written only when the clamped value
        // changes, so moves past an end send nothing more.
        if (next != lastDragged_) {
            lastDragged_ = next;
            {
                BusyScope busy(busy_);
                ScrollPosition = next;
            }
            invalidateRect();
        }
    }
    return gmpi::MP_OK;
}

gmpi::ReturnCode SemScrollCtrlXP::onPointerUp(int32_t, Point) {
    if (vok::gfx::ReleaseControl(*this, &MouseDown) != gmpi::MP_OK) return gmpi::MP_UNHANDLED;
    for (bool* pressed : {&firstPressed_, &secondPressed_}) {
        if (!*pressed) continue;
        *pressed = false;
        if (repeatActive_) stopRepeat();
        repeatAction_ = kNoRepeat;
        invalidateRect();
    }
    if (trackPressed_) {
        trackPressed_ = false;
        if (thumbPressed_) {
            thumbPressed_ = false;
            // The final drag position becomes the base for the next drag.
            dragBase_ = position_;
        }
        if (repeatActive_) stopRepeat();
        repeatAction_ = kNoRepeat;
        invalidateRect();
    }
    return gmpi::MP_OK;
}

// ---- menu and tooltip

gmpi::ReturnCode SemScrollCtrlXP::populateContextMenu(float x, float y, gmpi::IMpUnknown* contextMenuItemsSink) {
    if (!Visible) return gmpi::MP_UNHANDLED;
    // The menu point becomes the anchor that Scroll Here centres the thumb on.
    anchor_ = Vertical ? y : x;
    auto* sink = gmpi::QueryInterfaceAs<gmpi::IMpContextItemSink>(contextMenuItemsSink, gmpi::MP_IID_CONTEXT_ITEMS_SINK);
    if (sink == nullptr) return gmpi::MP_UNHANDLED;
    sink->AddItem("Scroll Here", kScrollHere, 0);
    sink->AddItem(Vertical ? "Scroll To Top" : "Scroll To Left", kMenuToStart, 0);
    sink->AddItem(Vertical ? "Scroll To Bottom" : "Scroll To Right", kMenuToEnd, 0);
    // The separator is added only when the menu items pin lists at least one entry. The page and
    // step entries (305 to 308) are not added here; they reach onContextMenu only as values
    // carried by the menu items pin.
    it_enum_list items(MenuItems);
    items.First();
    if (!items.IsDone()) {
        sink->AddItem("", 0, kMenuSeparatorFlags);
        vok::gfx::AddMenuItems(true, MenuItems, contextMenuItemsSink);
    }
    // The sink from QueryInterfaceAs is released once the items are added.
    sink->release();
    return gmpi::MP_OK;
}

gmpi::ReturnCode SemScrollCtrlXP::onContextMenu(int32_t selection) {
    if (!Visible) return gmpi::MP_UNHANDLED;
    switch (selection) {
        case kScrollHere: {
            float target = 0.0f;
            // When the thumb cannot move (no room), Scroll Here does nothing.
            if (anchorTarget(target)) moveTo(target);
            return gmpi::MP_OK;
        }
        case kMenuToStart: OnScrollEvent(kToStart); return gmpi::MP_OK;
        case kMenuToEnd: OnScrollEvent(kToEnd); return gmpi::MP_OK;
        case kMenuPageBack: OnScrollEvent(kPageBack); return gmpi::MP_OK;
        case kMenuPageForward: OnScrollEvent(kPageForward); return gmpi::MP_OK;
        case kMenuStepBack: OnScrollEvent(kStepBack); return gmpi::MP_OK;
        case kMenuStepForward: OnScrollEvent(kStepForward); return gmpi::MP_OK;
        // Any other selection goes to the menu choice pin through ChooseMenuItem.
        default: return vok::gfx::ChooseMenuItem(true, MenuChoice, selection);
    }
}

gmpi::ReturnCode SemScrollCtrlXP::getToolTip(float, float, gmpi::IMpUnknown* returnString) {
    return vok::gfx::GiveToolTip(Visible, ToolTip, returnString);
}
