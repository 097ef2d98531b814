/*
 * Fills in the curve editor's overrides of TableEditor: how a pointer offset becomes a table
 * value, how the table is read from and written to its blob, and how the table is drawn. Both the
 * pointer mapping and the drawing scale by top(), so a table value equal to top() sits at the
 * plot's top edge and 0 sits at its bottom.
 */
#include "modules/graphics/curve_editor.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "modules/types/curveblobs.h"
#include "foundation/numeric.h"
#include "modules/graphics/control_conventions.h"

using GmpiDrawing::Point;
using GmpiDrawing::Rect;

// Ties the curve pin numbers to the base class's table and padding pins, so reordering the enum
// fails to compile rather than wiring the wrong pins.
static_assert(int32_t(SemCurveCtrlXP::kCurve) == vok::gfx::TableEditor::kTable &&
              int32_t(SemCurveCtrlXP::kPadding) == vok::gfx::TableEditor::kPadding);

SemCurveCtrlXP::SemCurveCtrlXP() : TableEditor(kInitialEntries, 0) {
    initializePin(kRange, Range, &SemCurveCtrlXP::onInvalidate);
    initializePin(kBackgroundColor, BackgroundColor, &SemCurveCtrlXP::onInvalidate);
    initializePin(kLabelColor, LabelColor, &SemCurveCtrlXP::onInvalidate);
    initializePin(kGridColor, GridColor, &SemCurveCtrlXP::onInvalidate);
    initializePin(kLineColor, LineColor, &SemCurveCtrlXP::onInvalidate);
    initializePin(kFillColor, FillColor, &SemCurveCtrlXP::onInvalidate);
}

float SemCurveCtrlXP::scaleRange() const {
    float const range = Range.getValue();
    // Range 10 stays 10, 0.05 becomes 0.1, and NaN or infinity becomes 0.1.
    return std::isfinite(range) ? std::max(range, 0.1f) : 0.1f;
}

// Example: range 10 gives a top of 1.0, and range 5 gives 0.5.
float SemCurveCtrlXP::top() const { return scaleRange() * 0.1f; }

vok::gfx::PointerPlot SemCurveCtrlXP::pointerPlot() const {
    return pointerPlotOf(!LabelColor.invalid);
}

float SemCurveCtrlXP::valueAt(double dy, double h) const {
    double const s = top();
    // Example: top 0.5, plot height 200 and a pointer 50 below the top give 0.5 - 0.125 = 0.375;
    // offsets above or below the plot clamp to top or 0.
    return float(vok::SafeClamp(s - dy * s / h, 0.0, s));
}

bool SemCurveCtrlXP::decode(MpBlob const& blob) { return BlobCurve::Read(blob, &table_); }

MpBlob SemCurveCtrlXP::encode() const { return BlobCurve::Create(&table_); }

gmpi::ReturnCode SemCurveCtrlXP::OnRender(GmpiDrawing_API::IMpDeviceContext* drawingContext) {
    GmpiDrawing::Graphics g(drawingContext);
    if (!BackgroundColor.invalid)
        g.FillRectangle(getRect(), g.CreateSolidColorBrush(vok::gfx::DrawingColor(BackgroundColor)));
    Rect const padded = paddedArea();
    Rect const plot = plotArea(!LabelColor.invalid);
    float const s = top();
    if (!LabelColor.invalid) {
        double const range = scaleRange();
        vok::gfx::DrawScaleLabels(
            g, padded, g.CreateSolidColorBrush(vok::gfx::DrawingColor(LabelColor)),
            [range](int i) { return i * range * 0.1; }, [](int i) { return double(i); });
    }
    if (!GridColor.invalid) vok::gfx::DrawGrid(g, plot, g.CreateSolidColorBrush(vok::gfx::DrawingColor(GridColor)));

    double const h = double(plot.bottom) - plot.top;
    std::vector<float> ys(size_t(table_.Size()));
    for (size_t i = 0; i < ys.size(); ++i) {
        // Each value is clamped to 0..s so out-of-range entries pin to the edges; with s = 0.5 and
        // h = 100, a value of 0.25 lands about 50 pixels above the bottom.
        double const v = vok::SafeClamp(vok::gfx::DrawnValue(table_.Items()[i]), 0.0f, s);
        ys[i] = float(plot.bottom - vok::gfx::RoundPixel(v * h / s));
    }
    std::vector<Point> const points = vok::gfx::PlotPoints(plot.left, plot.right - plot.left, ys);
    // With no points, the background, labels and grid are already drawn and only the curve is
    // skipped.
    if (points.empty()) return gmpi::MP_OK;
    // The fill is drawn before the line so the line stays on top.
    if (!FillColor.invalid)
        vok::gfx::FillUnder(g, points, Point(plot.left, plot.bottom), plot.bottom,
                            g.CreateSolidColorBrush(vok::gfx::DrawingColor(FillColor)));
    g.DrawLines(points, g.CreateSolidColorBrush(vok::gfx::DrawingColor(LineColor)), 1.0f);
    return gmpi::MP_OK;
}
