/*
 * Sizes a switch from its pins, builds one rectangle per position, draws the track and indicator,
 * and turns pointer drags into new choice values. The pure geometry lives in SwitchSizes, and the
 * control calls it again on each use instead of caching sizes. Pin changes set layoutDirty_, and
 * the next OnRender rebuilds positions_ and recomputes indicator_. Pointer handlers then hit-test
 * against those stored rectangles, so what the user drags is what the last render drew.
 */
#include "modules/graphics/switch_control.h"

#include <algorithm>

#include "modules/graphics/control_conventions.h"

using GmpiDrawing::Rect;

namespace vok::gfx {

// Clamps each input before use. A count of 1 becomes 2 and 5000 becomes 4096, side 0 becomes 2
// with step 6, and padding 0 becomes 1. Example: padding 2, count 3, side 10 gives step 14.
SwitchSizes SwitchSizes::From(int32_t padding, int32_t count, int32_t side, bool vertical, bool reversed) {
    SwitchSizes s{};
    s.padding = float(std::max(padding, 1));
    s.count = std::clamp(count, 2, kMaxSwitchPositions);
    s.side = float(std::max(side, 2));
    s.step = float(double(std::max(side, 2)) + 4.0);
    s.vertical = vertical;
    s.reversed = reversed;
    return s;
}

int32_t SwitchSizes::slot(int32_t value) const {
    // A row without reverse counts values from the left. A column without reverse counts them from
    // the bottom, so value 0 takes the last slot.
    bool const fromStart = vertical ? reversed : !reversed;
    return fromStart ? value : count - 1 - value;
}

GmpiDrawing::Rect SwitchSizes::position(int32_t value) const {
    // Positions start 2 past the padding and sit one step apart, leaving a 4-pixel gap between
    // S-sized squares. Example with padding 2 and step 14: slot 0 spans 4 to 14 and slot 2 spans
    // 32 to 42.
    double const along = double(slot(value)) * double(step) + double(padding) + 2.0;
    double const across = double(padding) + 2.0;
    float const a = float(along);
    float const c = float(across);
    float const aEnd = float(along + double(side));
    float const cEnd = float(across + double(side));
    return vertical ? Rect(c, a, cEnd, aEnd) : Rect(a, c, aEnd, cEnd);
}

GmpiDrawing::Size SwitchSizes::desired() const {
    // The example (padding 2, count 3, step 14) asks for 46 by 18 in a row.
    float const along = float(double(count) * double(step) + 2.0 * double(padding));
    float const across = float(double(step) + 2.0 * double(padding));
    return vertical ? GmpiDrawing::Size(across, along) : GmpiDrawing::Size(along, across);
}

GmpiDrawing::Rect SwitchSizes::track() const {
    // With the same example the track runs from 2 to 44 along and from 2 to 16 across.
    float const along = float(double(padding) + double(count) * double(step));
    float const across = float(double(padding) + double(step));
    return vertical ? Rect(padding, padding, across, along) : Rect(padding, padding, along, across);
}

}  // namespace vok::gfx

SemSwitchCtrlXP::SemSwitchCtrlXP() {
    // Pins go to three handlers: a plain repaint, a repaint with layout rebuild (reversed keeps
    // the size), or a new measure with rebuild (anything that changes the size).
    initializePin(kChoice, Choice, &SemSwitchCtrlXP::onInvalidate);
    initializePin(kToolTip, ToolTip);
    initializePin(kMenuItems, MenuItems);
    initializePin(kMenuChoice, MenuChoice);
    initializePin(kMouseDown, MouseDown);
    initializePin(kVisible, Visible, &SemSwitchCtrlXP::onInvalidate);
    initializePin(kEnabled, Enabled, &SemSwitchCtrlXP::onInvalidate);
    initializePin(kVertical, Vertical, &SemSwitchCtrlXP::onInvalidateMeasure);
    initializePin(kReversed, Reversed, &SemSwitchCtrlXP::onInvalidateLayout);
    initializePin(kSwitchStyle, SwitchStyle, &SemSwitchCtrlXP::onInvalidate);
    initializePin(kPositionCount, PositionCount, &SemSwitchCtrlXP::onInvalidateMeasure);
    initializePin(kPositionSize, PositionSize, &SemSwitchCtrlXP::onInvalidateMeasure);
    initializePin(kTrackColor, TrackColor, &SemSwitchCtrlXP::onInvalidate);
    initializePin(kDisabledColor, DisabledColor, &SemSwitchCtrlXP::onInvalidate);
    initializePin(kIndicatorColor, IndicatorColor, &SemSwitchCtrlXP::onInvalidate);
    initializePin(kDragColor, DragColor, &SemSwitchCtrlXP::onInvalidate);
    initializePin(kFrameColor, FrameColor, &SemSwitchCtrlXP::onInvalidate);
    initializePin(kPadding, Padding, &SemSwitchCtrlXP::onInvalidateMeasure);
}

vok::gfx::SwitchSizes SemSwitchCtrlXP::sizes() const {
    return vok::gfx::SwitchSizes::From(Padding, PositionCount, PositionSize, Vertical, Reversed);
}

void SemSwitchCtrlXP::onInvalidateMeasure() {
    layoutDirty_ = true;
    invalidateMeasure();
}

void SemSwitchCtrlXP::onInvalidateLayout() {
    layoutDirty_ = true;
    invalidateRect();
}

void SemSwitchCtrlXP::UpdateLayout() {
    vok::gfx::SwitchSizes const s = sizes();
    // Built in ascending value order, so index v in positions_ is choice value v. If Add fails the
    // list stops short, and later values find no rectangle.
    positions_.Clear(true);
    // Recorded so that hit tests use the axis the rectangles were built for, even if the Vertical
    // pin changes before the next render.
    verticalLayout_ = s.vertical;
    for (int32_t v = 0; v < s.count; ++v) {
        auto* rect = new Rect(s.position(v));
        if (!positions_.Add(rect)) {
            delete rect;
            break;
        }
    }
}

int32_t SemSwitchCtrlXP::GetIndexAtPoint(GmpiDrawing::Point point) const {
    for (int32_t v = 0; v < positions_.Count(); ++v) {
        Rect const& r = *positions_[v];
        // Tests only the coordinate along the axis, with half-open edges. A point in the 4-pixel
        // gap between positions returns -1.
        bool const hit = verticalLayout_ ? (r.top <= point.y && point.y < r.bottom)
                                         : (r.left <= point.x && point.x < r.right);
        if (hit) return v;
    }
    return -1;
}

gmpi::ReturnCode SemSwitchCtrlXP::measure(GmpiDrawing::Size, GmpiDrawing::Size* returnDesiredSize) {
    if (returnDesiredSize == nullptr) return gmpi::MP_FAIL;
    *returnDesiredSize = sizes().desired();
    return gmpi::MP_OK;
}

gmpi::ReturnCode SemSwitchCtrlXP::OnRender(GmpiDrawing_API::IMpDeviceContext* drawingContext) {
    if (!Visible || vok::gfx::TooSmallToDraw(getRect())) return gmpi::MP_OK;
    // Rebuilding here, not in the pin handlers, keeps a burst of pin changes down to one rebuild.
    if (layoutDirty_) {
        UpdateLayout();
        layoutDirty_ = false;
    }
    GmpiDrawing::Graphics g(drawingContext);
    vok::gfx::SwitchSizes const s = sizes();
    // Recomputed each render from the clamped choice, so an out-of-range choice draws at the
    // nearest end. onPointerDown hit-tests against this rectangle.
    indicator_ = s.position(std::clamp(Choice.getValue(), 0, s.count - 1));
    Rect const track = s.track();
    float const half = s.padding / 2.0f;
    // The frame grows the track by half the padding on each side, and its stroke is padding wide,
    // so the stroke's inner edge falls on the track edge.
    Rect const frame(track.left - half, track.top - half, track.right + half, track.bottom + half);
    auto const indicatorBrush =
        g.CreateSolidColorBrush(vok::gfx::DrawingColor(dragging_ ? DragColor : IndicatorColor));
    // Without a disabled colour a disabled switch looks the same as an enabled one.
    bool const veiled = !Enabled && !DisabledColor.invalid;

    if (SwitchStyle != 0) {
        if (!TrackColor.invalid) g.FillRectangle(track, g.CreateSolidColorBrush(vok::gfx::DrawingColor(TrackColor)));
        if (!FrameColor.invalid)
            g.DrawRectangle(frame, g.CreateSolidColorBrush(vok::gfx::DrawingColor(FrameColor)), s.padding);
        g.FillRectangle(indicator_, indicatorBrush);
        // The veil is painted last so that it covers the indicator as well.
        if (veiled) g.FillRectangle(track, g.CreateSolidColorBrush(vok::gfx::DrawingColor(DisabledColor)));
        return gmpi::MP_OK;
    }
    float const trackRadius = s.step / 2.0f;
    GmpiDrawing::RoundedRect const roundTrack(track, trackRadius, trackRadius);
    if (!TrackColor.invalid)
        g.FillRoundedRectangle(roundTrack, g.CreateSolidColorBrush(vok::gfx::DrawingColor(TrackColor)));
    if (!FrameColor.invalid) {
        // Adding the half padding keeps the frame's corners concentric with the track's.
        float const frameRadius = half + trackRadius;
        g.DrawRoundedRectangle(GmpiDrawing::RoundedRect(frame, frameRadius, frameRadius),
                               g.CreateSolidColorBrush(vok::gfx::DrawingColor(FrameColor)), s.padding);
    }
    GmpiDrawing::Point const centre((indicator_.left + indicator_.right) / 2.0f,
                                    (indicator_.top + indicator_.bottom) / 2.0f);
    g.FillEllipse(GmpiDrawing::Ellipse(centre, s.side / 2.0f, s.side / 2.0f), indicatorBrush);
    if (veiled) g.FillRoundedRectangle(roundTrack, g.CreateSolidColorBrush(vok::gfx::DrawingColor(DisabledColor)));
    return gmpi::MP_OK;
}

gmpi::ReturnCode SemSwitchCtrlXP::onPointerDown(int32_t flags, GmpiDrawing::Point point) {
    // Enabled is marked late: a disabled switch still takes the press, but starts no drag.
    if (vok::gfx::PressControl(*this, flags, Visible, &MouseDown) != gmpi::MP_OK) return gmpi::MP_UNHANDLED;
    if (!Enabled) return gmpi::MP_OK;
    // Only a press on the indicator itself starts a drag; a press elsewhere on the track changes
    // nothing.
    if (vok::gfx::Contains(indicator_, point)) {
        dragging_ = true;
        invalidateRect();
    }
    return gmpi::MP_OK;
}

gmpi::ReturnCode SemSwitchCtrlXP::onPointerMove(int32_t, GmpiDrawing::Point point) {
    if (!dragging_) return gmpi::MP_UNHANDLED;
    int32_t const v = GetIndexAtPoint(point);
    // A point in a gap, or on the current position, changes nothing and skips the repaint.
    if (v == -1 || v == std::clamp(Choice.getValue(), 0, sizes().count - 1)) return gmpi::MP_OK;
    Choice = v;
    invalidateRect();
    return gmpi::MP_OK;
}

gmpi::ReturnCode SemSwitchCtrlXP::onPointerUp(int32_t, GmpiDrawing::Point) {
    if (vok::gfx::ReleaseControl(*this, &MouseDown) != gmpi::MP_OK) return gmpi::MP_UNHANDLED;
    if (dragging_) {
        dragging_ = false;
        invalidateRect();
    }
    return gmpi::MP_OK;
}

gmpi::ReturnCode SemSwitchCtrlXP::populateContextMenu(float, float, gmpi::IMpUnknown* contextMenuItemsSink) {
    return vok::gfx::AddMenuItems(Visible, MenuItems, contextMenuItemsSink);
}

gmpi::ReturnCode SemSwitchCtrlXP::onContextMenu(int32_t selection) {
    return vok::gfx::ChooseMenuItem(Visible, MenuChoice, selection);
}

gmpi::ReturnCode SemSwitchCtrlXP::getToolTip(float, float, gmpi::IMpUnknown* returnString) {
    return vok::gfx::GiveToolTip(Visible, ToolTip, returnString);
}
