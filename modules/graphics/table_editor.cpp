/*
 * Holds the shared drawing helpers of the curve-style editors and the TableEditor base that edits
 * a float table with the pointer. A blob arriving on the Table pin goes through decode into
 * table_, and OnRender is left to the derived editor. A press maps the pointer to an index and a
 * pixel row and writes one entry through OnDeltaGen, which calls valueAt. Each move hands the line
 * from lastIndex_ and lastY_ to DeltaGen, which calls OnDeltaGen back. The release writes encode()
 * to the pin.
 */
#include "modules/graphics/table_editor.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "foundation/numeric.h"
#include "foundation/text.h"
#include "modules/graphics/control_conventions.h"

using GmpiDrawing::Point;
using GmpiDrawing::Rect;

namespace vok::gfx {

float RoundPixel(double v) {
    // Infinities and NaN are returned unchanged, not rounded.
    if (!std::isfinite(v)) return float(v);
    double const f = std::floor(v);
    double const diff = v - f;
    // Ties go to the even neighbour: 2.5 gives 2, 3.5 gives 4, and -0.5 gives 0.
    bool const up = diff > 0.5 || (diff == 0.5 && std::fmod(f, 2.0) != 0.0);
    return float(up ? f + 1.0 : f);
}

std::vector<Point> PlotPoints(float left, float width, std::vector<float> const& ys) {
    std::vector<Point> points;
    size_t const n = ys.size();
    // One value needs this case because the general formula divides by n - 1. With zero values the
    // loop never runs and the result is empty.
    if (n == 1) return {Point(left, ys[0]), Point(left + width, ys[0])};
    points.reserve(n);
    for (size_t i = 0; i < n; ++i)
        points.emplace_back(float(double(left) + (double(i) * double(width) - 1.0) / double(n - 1)), ys[i]);
    return points;
}

void FillUnder(GmpiDrawing::Graphics& g, std::vector<Point> points, Point start, float base,
               GmpiDrawing::Brush const& brush) {
    if (points.empty()) return;
    // The caller's points are untouched because the vector arrives by value. Moving both ends to
    // base closes the shape down to the baseline.
    points.front().y = base;
    points.back().y = base;
    GmpiDrawing::PathGeometry path = g.GetFactory().CreatePathGeometry();
    GmpiDrawing::GeometrySink sink = path.Open();
    if (sink.isNull()) return;
    sink.BeginFigure(start, GmpiDrawing::FigureBegin::Filled);
    sink.AddLines(points);
    sink.EndFigure(GmpiDrawing::FigureEnd::Closed);
    sink.Close();
    g.FillGeometry(path, brush);
}

namespace {

// The spots of one side's labels or grid lines: every tenth on a side of 100 or more, else 0, 5, 10.
bool Shown(int i, double side) { return side >= 100.0 || i % 5 == 0; }

std::string LabelText(double value) {
    char text[10] = {};  // at most 9 characters
    // The buffer of 10 leaves room for 9 characters and the terminator. "%2.0f" gives 5 as " 5"
    // and -5 as "-5".
    vok::Text::Formatted(text, int(sizeof text), "%2.0f", value);
    return text;
}

}  // namespace

void DrawScaleLabels(GmpiDrawing::Graphics& g, Rect const& padded, GmpiDrawing::Brush const& brush,
                     std::function<double(int)> const& verticalValue, std::function<double(int)> const& horizontalValue) {
    constexpr int32_t kBold = 700;
    GmpiDrawing::TextFormat const format = g.GetFactory().CreateTextFormat("Arial", kBold, 0, 5, 10.0f);
    if (format.isNull()) return;
    // Subtracting the x-height lifts each label so that it sits on its grid line, not hanging
    // below it.
    double const m = format.GetFontMetrics().xHeight;
    double const height = double(padded.bottom) - padded.top;
    double const width = double(padded.right) - padded.left;
    if (height - 25.0 > 30.0) {
        double const hv = height - 25.0;
        for (int i = 0; i <= 10; ++i) {
            if (!Shown(i, hv)) continue;
            // Label i = 0 sits 5 above the padded bottom, and i = 10 sits hv higher. Example: a
            // padded height of 125 gives hv 100 and labels 10 apart.
            float const y = float((double(padded.bottom) - 5.0) - i * hv / 10.0 - m);
            g.DrawTextU(LabelText(verticalValue(i)), format, Point(padded.left + 2.0f, y), brush);
        }
    }
    if (width - 25.0 > 30.0) {
        double const wv = width - 25.0;
        for (int i = 0; i <= 10; ++i) {
            if (!Shown(i, wv)) continue;
            // The top labels start 13 in from the padded left.
            float const x = float(double(padded.left) + 13.0 + i * wv / 10.0);
            g.DrawTextU(LabelText(horizontalValue(i)), format, Point(x, padded.top + 2.0f), brush);
        }
    }
}

void DrawGrid(GmpiDrawing::Graphics& g, Rect const& plot, GmpiDrawing::Brush const& brush) {
    double const w = double(plot.right) - plot.left;
    double const h = double(plot.bottom) - plot.top;
    for (int i = 0; i <= 10; ++i) {
        if (!Shown(i, h)) continue;
        float const y = float(plot.top + i * h / 10.0);
        g.DrawLine(Point(plot.left, y), Point(plot.right, y), brush);
    }
    for (int i = 0; i <= 10; ++i) {
        if (!Shown(i, w)) continue;
        float const x = float(plot.left + i * w / 10.0);
        g.DrawLine(Point(x, plot.top), Point(x, plot.bottom), brush);
    }
    // The diagonal runs from the bottom-left to the top-right, one pixel in from the right edge to
    // match the outline.
    g.DrawLine(Point(plot.left, plot.bottom), Point(plot.right - 1.0f, plot.top), brush);
    g.DrawRectangle(Rect(plot.left, plot.top, plot.right - 1.0f, plot.bottom - 1.0f), brush);
}

// NaN fails these tests too, so a layout with no numeric size gives a plot that cannot be edited.
bool PointerPlot::editable() const { return std::isfinite(x0) && std::isfinite(y0) && w > 0.0 && h > 0.0 && std::isfinite(w) && std::isfinite(h); }

namespace {

// The pixel window along one axis: kPointerReach before the plot's origin to kPointerReach past
// its end, the plot counting at most kPointerReach.
struct Window {
    int32_t lo;
    int32_t hi;
};

Window WindowOf(double origin, double extent) {
    double const reach = kPointerReach;
    // Example with origin 10 and extent 200: the window runs from -65526 to 65746.
    return {TruncateTo<int32_t>(origin - reach), TruncateTo<int32_t>(origin + SafeClamp(extent, 0.0, reach) + reach)};
}

}  // namespace

// Only Table and Padding trigger work when they change; the other pins are read when needed.
TableEditor::TableEditor(int32_t entries, int32_t guards) : table_(entries), guards_(guards) {
    initializePin(kTable, Table, &TableEditor::onTableChanged);
    initializePin(kMenuItems, MenuItems);
    initializePin(kMenuChoice, MenuChoice);
    initializePin(kMouseDown, MouseDown);
    initializePin(kEditable, Editable);
    initializePin(kPadding, Padding, &TableEditor::onInvalidate);
}

void TableEditor::onTableChanged() {
    MpBlob const blob = Table.getValue();
    // The fill is skipped for an empty table. The repaint follows whether or not the blob decoded.
    if (!decode(blob) && table_.Size() > 0) std::fill(table_.Items(), table_.Items() + table_.Size(), 0.0f);
    invalidateRect();
}

// For 512 entries with 2 guards this gives 510. Guards that outnumber the table give 0, not a
// negative count.
int32_t TableEditor::editedCount() const { return std::max(0, table_.Size() - guards_); }

Rect TableEditor::paddedArea() const {
    Rect const r = getRect();
    float const p = float(Padding.getValue());
    return Rect(r.left + p, r.top + p, r.right - p, r.bottom - p);
}

Rect TableEditor::plotArea(bool labelled) const {
    Rect const padded = paddedArea();
    if (!labelled) return padded;
    return Rect(padded.left + 20.0f, padded.top + 20.0f, padded.right - 5.0f, padded.bottom - 5.0f);
}

PointerPlot TableEditor::pointerPlotOf(bool labelled) const {
    Rect const r = getRect();
    double const p = Padding.getValue();
    double const inset = labelled ? 25.0 : 0.0;
    double const origin = p + (labelled ? 20.0 : 0.0);
    // These values match plotArea shifted to the rectangle's own origin. Example: width 200,
    // padding 4, with labels gives x0 24 and w 167.
    return {origin, origin, double(r.getWidth()) - 2.0 * p - inset, double(r.getHeight()) - 2.0 * p - inset};
}

int32_t TableEditor::indexAt(float x) const {
    int32_t const m = editedCount();
    PointerPlot const plot = pointerPlot();
    if (m <= 1 || !plot.editable()) return 0;
    Window const window = WindowOf(plot.x0, plot.w);
    double const px = fractionalX() ? SafeClamp(double(x), double(window.lo), double(window.hi))
                                    : double(TruncateTo<int32_t>(x, window.lo, window.hi));
    // Continuing that example with 510 entries: x = 107.5 truncates to 107, and 509 × 83 / 167 ≈
    // 252.98 rounds to index 253.
    return RoundTo<int32_t>(double(m - 1) * (px - plot.x0) / plot.w, 0, m - 1);
}

int32_t TableEditor::rowAt(float y) const {
    PointerPlot const plot = pointerPlot();
    Window const window = WindowOf(plot.y0, plot.h);
    return TruncateTo<int32_t>(y, window.lo, window.hi);
}

void TableEditor::OnDeltaGen(int x, int y) {
    int32_t const m = editedCount();
    PointerPlot const plot = pointerPlot();
    if (m < 1 || !plot.editable()) return;
    // A row above the plot gives a negative dy, and valueAt decides what that means.
    table_.Items()[std::clamp(x, 0, m - 1)] = valueAt(double(y) - plot.y0, plot.h);
}

gmpi::ReturnCode TableEditor::onPointerDown(int32_t flags, Point point) {
    if ((flags & gmpi_gui::kPointerFirstButton) == 0) return gmpi::MP_UNHANDLED;
    MouseDown = true;
    if (!Editable || !pointerPlot().editable()) return gmpi::MP_UNHANDLED;
    // Capture comes before the first write so that later moves and the release reach this editor
    // even off the plot.
    setCapture();
    dragging_ = true;
    lastIndex_ = indexAt(point.x);
    lastY_ = rowAt(point.y);
    OnDeltaGen(lastIndex_, lastY_);
    invalidateRect();
    return gmpi::MP_OK;
}

gmpi::ReturnCode TableEditor::onPointerMove(int32_t, Point point) {
    if (!getCapture()) return gmpi::MP_UNHANDLED;
    // A capture held without a drag is consumed, but nothing is edited.
    if (!dragging_) return gmpi::MP_OK;
    int32_t const index = indexAt(point.x);
    int32_t const row = rowAt(point.y);
    // A layout or padding change since the last move can leave the last row outside the rows the
    // pointer can now reach: the line starts from the nearest of them, so that it spans at most
    // the pointer's reach (not a line of a hundred million rows to the new origin).
    PointerPlot const plot = pointerPlot();
    Window const rows = WindowOf(plot.y0, plot.h);
    lastY_ = std::clamp(lastY_, rows.lo, rows.hi);
    vok::DeltaGen line;
    if (line.PreformGen(lastIndex_, lastY_, index, row, this)) invalidateRect();
    // The last position advances even when nothing was redrawn, so the next segment starts here.
    lastIndex_ = index;
    lastY_ = row;
    return gmpi::MP_OK;
}

gmpi::ReturnCode TableEditor::onPointerUp(int32_t, Point) {
    bool const held = getCapture();
    if (held) releaseCapture();
    MouseDown = false;
    if (!held) return gmpi::MP_UNHANDLED;
    if (dragging_) {
        dragging_ = false;
        // A release without a drag publishes nothing, so a press that was refused leaves the pin
        // alone.
        Table = encode();
    }
    return gmpi::MP_OK;
}

gmpi::ReturnCode TableEditor::populateContextMenu(float, float, gmpi::IMpUnknown* contextMenuItemsSink) {
    // This editor has no visible pin, so the menu is always offered.
    return AddMenuItems(true, MenuItems, contextMenuItemsSink);
}

gmpi::ReturnCode TableEditor::onContextMenu(int32_t selection) { return ChooseMenuItem(true, MenuChoice, selection); }

}  // namespace vok::gfx
