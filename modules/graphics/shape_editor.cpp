/*
 * Implements a table editor for a shape whose entries run from -0.5 at the bottom of the plot to
 * 0.5 at the top. Editing and storage are inherited from TableEditor. This class supplies the
 * pointer-to-value mapping, the blob conversion, and the drawing of optional background, scale
 * labels, grid, fill and line.
 */
#include "modules/graphics/shape_editor.h"

#include <vector>

#include "modules/types/curveblobs.h"
#include "foundation/numeric.h"
#include "modules/graphics/control_conventions.h"

using GmpiDrawing::Point;
using GmpiDrawing::Rect;

// The shape and padding pins must have the same numbers as TableEditor's table and padding pins,
// because the base class registers and reads them by those numbers.
static_assert(int32_t(SemShapeCtrlXP::kShape) == vok::gfx::TableEditor::kTable &&
              int32_t(SemShapeCtrlXP::kPadding) == vok::gfx::TableEditor::kPadding);

SemShapeCtrlXP::SemShapeCtrlXP() : TableEditor(kInitialEntries, kGuardEntries) {
    initializePin(kBackgroundColor, BackgroundColor, &SemShapeCtrlXP::onInvalidate);
    initializePin(kLabelColor, LabelColor, &SemShapeCtrlXP::onInvalidate);
    initializePin(kGridColor, GridColor, &SemShapeCtrlXP::onInvalidate);
    initializePin(kLineColor, LineColor, &SemShapeCtrlXP::onInvalidate);
    initializePin(kFillColor, FillColor, &SemShapeCtrlXP::onInvalidate);
}

vok::gfx::PointerPlot SemShapeCtrlXP::pointerPlot() const {
    // Labels shrink the plot area, so the pointer mapping is given the same label setting as
    // OnRender and hits land where the curve is drawn.
    return pointerPlotOf(!LabelColor.invalid);
}

// dy is measured down from the plot top. Example: dy = h / 4 gives 1 - 0.25 - 0.5 = 0.25, and dy =
// h gives -0.5.
float SemShapeCtrlXP::valueAt(double dy, double h) const { return float(vok::SafeClamp(1.0 - dy / h, 0.0, 1.0) - 0.5); }

bool SemShapeCtrlXP::decode(MpBlob const& blob) { return BlobWaveshape::Read(blob, &table_); }

MpBlob SemShapeCtrlXP::encode() const { return BlobWaveshape::Create(&table_); }

gmpi::ReturnCode SemShapeCtrlXP::OnRender(GmpiDrawing_API::IMpDeviceContext* drawingContext) {
    GmpiDrawing::Graphics g(drawingContext);
    if (!BackgroundColor.invalid)
        g.FillRectangle(getRect(), g.CreateSolidColorBrush(vok::gfx::DrawingColor(BackgroundColor)));
    Rect const padded = paddedArea();
    Rect const plot = plotArea(!LabelColor.invalid);
    if (!LabelColor.invalid) {
        // Both axes are labelled with the grid index less 5.
        auto const fromMinusFive = [](int i) { return double(i - 5); };
        vok::gfx::DrawScaleLabels(g, padded, g.CreateSolidColorBrush(vok::gfx::DrawingColor(LabelColor)),
                                  fromMinusFive, fromMinusFive);
    }
    if (!GridColor.invalid) vok::gfx::DrawGrid(g, plot, g.CreateSolidColorBrush(vok::gfx::DrawingColor(GridColor)));

    double const h = double(plot.bottom) - plot.top;
    std::vector<float> ys(static_cast<size_t>(editedCount()));
    for (size_t i = 0; i < ys.size(); ++i) {
        // Example: value 0 gives plot.bottom - h * 0.5, the middle line, and 0.5 gives the top.
        double const v = vok::SafeClamp(vok::gfx::DrawnValue(table_.Items()[i]), -0.5f, 0.5f);
        ys[i] = float(plot.bottom - h * (v + 0.5));
    }
    std::vector<Point> const points = vok::gfx::PlotPoints(plot.left, plot.right - plot.left, ys);
    if (points.empty()) return gmpi::MP_OK;
    // The fill closes at the middle line, so it covers the area between the curve and zero, above
    // or below.
    float const m = float(plot.top + h * 0.5);
    if (!FillColor.invalid)
        vok::gfx::FillUnder(g, points, Point(plot.left, m), m, g.CreateSolidColorBrush(vok::gfx::DrawingColor(FillColor)));
    g.DrawLines(points, g.CreateSolidColorBrush(vok::gfx::DrawingColor(LineColor)), 1.0f);
    return gmpi::MP_OK;
}
