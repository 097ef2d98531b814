/*
 * Maps a 0..1 value onto a track rectangle and draws it as a continuous bar or a row of segments.
 * BarLayout turns distances along the track into rectangles, and LitRange turns a value into a
 * range of segment indices. SemBarGraphCtrlXP feeds both from its pins at each render. OnRender
 * stores the inset track and, when recompute_ is set, the bar length. The pointer handlers then
 * drag against that stored track and length. The selfWrite_ flag keeps the control's own writes to
 * the value pin from resetting the drag.
 */
#include "modules/graphics/bar_graph.h"

#include <algorithm>

#include "foundation/numeric.h"
#include "modules/graphics/control_conventions.h"

using GmpiDrawing::Rect;

namespace vok::gfx {

namespace {

// A number, or 0 for NaN.
float NumberOrZero(float v) { return v == v ? v : 0.0f; }

}  // namespace

// The negated comparison turns a negative or NaN length into 0.
float BarLayout::span() const {
    float const length = vertical ? track.getHeight() : track.getWidth();
    return length > 0.0f ? length : 0.0f;
}

// Distances run upward from the bottom for a vertical bar and downward from the top when reversed;
// horizontally they run from the left, or from the right when reversed. For example, with a track
// from 10 to 110, reversed stretch(0, 30) spans x 80..110.
Rect BarLayout::stretch(float from, float to) const {
    if (vertical) {
        if (reversed) return Rect(track.left, track.top + from, track.right, track.top + to);
        return Rect(track.left, track.bottom - to, track.right, track.bottom - from);
    }
    if (reversed) return Rect(track.right - to, track.top, track.right - from, track.bottom);
    return Rect(track.left + from, track.top, track.left + to, track.bottom);
}

Rect BarLayout::bar(float value, bool centre) const {
    float const s = span();
    // len is value · span clamped into 0..span, with NaN taken as 0.
    float const len = SafeClamp(NumberOrZero(value) * s, 0.0f, s);
    if (!centre) return stretch(0.0f, len);
    float const middle = s / 2.0f;
    // h is the middle truncated to a whole number, so an odd span of 101 gives a middle of 50.5
    // but h = 50.
    float const h = float(TruncateTo<int32_t>(middle));
    // A length within 2 of the middle draws a 2-wide sliver across it: with span 100, a value of
    // 0.51 gives len 51 and the rectangle 49..51.
    if (h - 2.0f < len && len < h + 2.0f) return stretch(middle - 1.0f, middle + 1.0f);
    // From the bar's end to the middle line and 1 unit past it, on the side away from the end.
    if (len > middle) return stretch(middle - 1.0f, len);
    // With span 100, 0.8 gives 49..80 and 0.2 gives 20..51.
    return stretch(len, middle + 1.0f);
}

Rect BarLayout::segment(int32_t i, int32_t n, float gap) const {
    // With span 100, n = 4 and gap 4, seg = (100 - 12) / 4 = 22 and step = 26, so segment 3 spans
    // 78..100. n must be at least 1.
    float const seg = (span() - float(n - 1) * gap) / float(n);
    float const step = seg + gap;
    float const from = float(i) * step;
    return stretch(from, from + seg);
}

LitSegments LitRange(float value, int32_t n, bool centre) {
    // lit is value · n rounded and clamped to 0..n.
    int32_t const lit = RoundTo<int32_t>(double(value) * double(n), 0, n);
    // lit = 0 gives {0, -1}, which lights nothing.
    if (!centre) return {0, lit - 1};
    int32_t const m = n / 2;
    // With n = 10 (m = 5): 0.5 lights only 5, 0.7 lights 5..6 and 0.2 lights 2..5, so segment m is
    // always lit.
    if (lit == m) return {m, m};
    if (lit > m) return {m, lit - 1};
    return {lit, m};
}

}  // namespace vok::gfx

// Pins are registered in the order of the Pin enum. A value change goes to onValueChanged and an
// orientation change to onOrientationChanged; the other drawn pins only repaint, so a change of
// Reversed keeps the stored length.
SemBarGraphCtrlXP::SemBarGraphCtrlXP() {
    initializePin(kValue, Value, &SemBarGraphCtrlXP::onValueChanged);
    initializePin(kToolTip, ToolTip);
    initializePin(kMenuItems, MenuItems);
    initializePin(kMenuChoice, MenuChoice);
    initializePin(kMouseDown, MouseDown);
    initializePin(kVisible, Visible, &SemBarGraphCtrlXP::onInvalidate);
    initializePin(kEnabled, Enabled, &SemBarGraphCtrlXP::onInvalidate);
    initializePin(kVertical, Vertical, &SemBarGraphCtrlXP::onOrientationChanged);
    initializePin(kReversed, Reversed, &SemBarGraphCtrlXP::onInvalidate);
    initializePin(kCentre, Centre, &SemBarGraphCtrlXP::onInvalidate);
    initializePin(kFrameWidth, FrameWidth, &SemBarGraphCtrlXP::onInvalidate);
    initializePin(kCornerRadius, CornerRadius, &SemBarGraphCtrlXP::onInvalidate);
    initializePin(kBackgroundColor, BackgroundColor, &SemBarGraphCtrlXP::onInvalidate);
    initializePin(kDisabledColor, DisabledColor, &SemBarGraphCtrlXP::onInvalidate);
    initializePin(kTrackColor, TrackColor, &SemBarGraphCtrlXP::onInvalidate);
    initializePin(kBarColor, BarColor, &SemBarGraphCtrlXP::onInvalidate);
    initializePin(kSegmentCount, SegmentCount, &SemBarGraphCtrlXP::onInvalidate);
    initializePin(kSegmentGap, SegmentGap, &SemBarGraphCtrlXP::onInvalidate);
    initializePin(kSnap, Snap, &SemBarGraphCtrlXP::onInvalidate);
}

void SemBarGraphCtrlXP::onValueChanged() {
    // While selfWrite_ is set the write comes from onPointerMove. Recomputing then would reset
    // dragStartLength_ to the dragged length, and later moves would add their offset from the
    // anchor a second time.
    if (selfWrite_) return;
    recompute_ = true;
    invalidateRect();
}

void SemBarGraphCtrlXP::onOrientationChanged() {
    recompute_ = true;
    invalidateRect();
}

// Uses track_ as of the last render, so before any render the track is the default rectangle.
vok::gfx::BarLayout SemBarGraphCtrlXP::layout() const { return {track_, Vertical, Reversed}; }

void SemBarGraphCtrlXP::fill(GmpiDrawing::Graphics& g, Rect const& rect, GmpiDrawing::Brush const& brush) const {
    // A radius below 1 gives square corners.
    if (CornerRadius >= 1) {
        float const r = float(CornerRadius.getValue());
        g.FillRoundedRectangle(GmpiDrawing::RoundedRect(rect, r, r), brush);
    } else {
        g.FillRectangle(rect, brush);
    }
}

gmpi::ReturnCode SemBarGraphCtrlXP::measure(GmpiDrawing::Size availableSize, GmpiDrawing::Size* returnDesiredSize) {
    // The control takes all the space it is offered.
    if (returnDesiredSize == nullptr) return gmpi::MP_FAIL;
    *returnDesiredSize = availableSize;
    return gmpi::MP_OK;
}

gmpi::ReturnCode SemBarGraphCtrlXP::OnRender(GmpiDrawing_API::IMpDeviceContext* drawingContext) {
    Rect const r = getRect();
    // Nothing is drawn while invisible or too small, and track_ keeps its old value.
    if (!Visible || vok::gfx::TooSmallToDraw(r)) return gmpi::MP_OK;
    GmpiDrawing::Graphics g(drawingContext);
    if (!BackgroundColor.invalid)
        g.FillRectangle(r, g.CreateSolidColorBrush(vok::gfx::DrawingColor(BackgroundColor)));
    float const f = float(FrameWidth.getValue());
    // track_ is rebuilt at every render, but barLength_ is rebuilt only when recompute_ is set, so
    // a resize leaves the drag length in the old units.
    track_ = Rect(r.left + f, r.top + f, r.right - f, r.bottom - f);
    vok::gfx::BarLayout const bar = layout();
    if (recompute_) {
        float const length = bar.span() * Value.getValue();
        // barLength_ and dragStartLength_ serve only the drag; the bar itself is drawn from the
        // value pin each time.
        barLength_ = length == length ? length : 0.0f;
        dragStartLength_ = barLength_;
        recompute_ = false;
    }

    auto const barBrush = g.CreateSolidColorBrush(vok::gfx::DrawingColor(BarColor));
    if (SegmentCount >= 1) {
        // Counts above kMaxBarSegments are drawn as that many.
        int32_t const n = std::min(SegmentCount.getValue(), vok::gfx::kMaxBarSegments);
        float const gap = float(SegmentGap.getValue());
        // Unlit segments show the track colour only when one is set.
        if (!TrackColor.invalid) {
            auto const trackBrush = g.CreateSolidColorBrush(vok::gfx::DrawingColor(TrackColor));
            for (int32_t i = 0; i < n; ++i) fill(g, bar.segment(i, n, gap), trackBrush);
        }
        vok::gfx::LitSegments const lit = vok::gfx::LitRange(Value, n, Centre);
        for (int32_t i = lit.first; i <= lit.last; ++i) fill(g, bar.segment(i, n, gap), barBrush);
    } else {
        if (!TrackColor.invalid) fill(g, track_, g.CreateSolidColorBrush(vok::gfx::DrawingColor(TrackColor)));
        fill(g, bar.bar(Value, Centre), barBrush);
    }
    // The disabled overlay covers the whole track with square corners, over the bar.
    if (!Enabled && !DisabledColor.invalid)
        g.FillRectangle(track_, g.CreateSolidColorBrush(vok::gfx::DrawingColor(DisabledColor)));
    return gmpi::MP_OK;
}

gmpi::ReturnCode SemBarGraphCtrlXP::onPointerDown(int32_t flags, GmpiDrawing::Point point) {
    // A press that PressControl refuses is passed on unhandled.
    if (vok::gfx::PressControl(*this, flags, Visible && Enabled, nullptr) != gmpi::MP_OK) return gmpi::MP_UNHANDLED;
    // A press in the frame margin keeps the capture until the release but starts no drag.
    if (!vok::gfx::Contains(track_, point)) return gmpi::MP_OK;
    // The anchor is the coordinate along the bar; the value pin is not touched until the pointer
    // moves.
    dragging_ = true;
    anchor_ = Vertical ? point.y : point.x;
    MouseDown = true;
    return gmpi::MP_OK;
}

gmpi::ReturnCode SemBarGraphCtrlXP::onPointerMove(int32_t, GmpiDrawing::Point point) {
    if (!getCapture()) return gmpi::MP_UNHANDLED;
    if (!dragging_) return gmpi::MP_OK;
    // d is always measured from the press, not from the previous move.
    float d = (Vertical ? point.y : point.x) - anchor_;
    int32_t ctrl = 0;
    if (getGuiHost() != nullptr) getGuiHost()->getCtrlKeyState(ctrl);
    // With the control key held, the bar moves a quarter as far as the pointer.
    if (ctrl != 0) d *= 0.25f;
    if (d != d) return gmpi::MP_OK;  // a pointer position that is no number moves nothing
    // Dragging towards the growth direction lengthens the bar.
    bool const followsPointer = Vertical ? bool(Reversed) : !Reversed;
    float const span = layout().span();
    // An upright bar grows upward, so a downward move (positive d) shortens it. For example,
    // horizontally with span 200 and a start length of 50, a move 40 to the right gives 90 (value
    // 0.45), or 60 (value 0.3) with the control key.
    float length = vok::SafeClamp(followsPointer ? dragStartLength_ + d : dragStartLength_ - d, 0.0f, span);
    float value = span > 0.0f ? vok::SafeClamp(length / span, 0.0f, 1.0f) : 0.0f;
    // With n = 4, a value of 0.45 rounds to k = 2, giving value 0.5 and length 100.
    if (Snap && SegmentCount >= 2 && span > 0.0f) {
        int32_t const n = std::min(SegmentCount.getValue(), vok::gfx::kMaxBarSegments);
        int32_t const k = vok::RoundTo<int32_t>(double(value) * double(n), 0, n);
        value = float(double(k) / double(n));
        length = value * span;
    }
    // An unchanged length writes nothing and does not repaint.
    if (length == barLength_) return gmpi::MP_OK;
    barLength_ = length;
    selfWrite_ = true;
    Value = value;
    invalidateRect();
    selfWrite_ = false;
    return gmpi::MP_OK;
}

gmpi::ReturnCode SemBarGraphCtrlXP::onPointerUp(int32_t, GmpiDrawing::Point) {
    bool const wasDragging = dragging_;
    // dragging_ is read first because it is handed to ReleasePress along with MouseDown.
    if (vok::gfx::ReleasePress(*this, dragging_, MouseDown) != gmpi::MP_OK) return gmpi::MP_UNHANDLED;
    // The next drag starts from where this one ended, since the control's own writes never set
    // recompute_.
    if (wasDragging) dragStartLength_ = barLength_;
    return gmpi::MP_OK;
}

gmpi::ReturnCode SemBarGraphCtrlXP::populateContextMenu(float, float, gmpi::IMpUnknown* contextMenuItemsSink) {
    // The menu, the choice and the tooltip are all handled by shared helpers that are gated on
    // Visible.
    return vok::gfx::AddMenuItems(Visible, MenuItems, contextMenuItemsSink);
}

gmpi::ReturnCode SemBarGraphCtrlXP::onContextMenu(int32_t selection) {
    return vok::gfx::ChooseMenuItem(Visible, MenuChoice, selection);
}

gmpi::ReturnCode SemBarGraphCtrlXP::getToolTip(float, float, gmpi::IMpUnknown* returnString) {
    return vok::gfx::GiveToolTip(Visible, ToolTip, returnString);
}
