/*
 * Edits a single-cycle wave table on the TableEditor model: the editor owns table_, turns the
 * pointer's movement into table entries through valueAt, and reads and writes the blob pin through
 * decode and encode. OnRender draws the table as a polyline about a centre line, with an optional
 * scale, a fill down to the centre, and a background.
 */
#include "modules/graphics/waveform_editor.h"

#include <vector>

#include "modules/types/curveblobs.h"
#include "foundation/numeric.h"
#include "modules/graphics/control_conventions.h"

using GmpiDrawing::Point;
using GmpiDrawing::Rect;

// The wave and padding pins must share the ids TableEditor uses for its table and padding pins.
static_assert(int32_t(SemWaveCtrlXP::kWave) == vok::gfx::TableEditor::kTable &&
              int32_t(SemWaveCtrlXP::kPadding) == vok::gfx::TableEditor::kPadding);

SemWaveCtrlXP::SemWaveCtrlXP() : TableEditor(kInitialEntries, 0) {
    initializePin(kBackgroundColor, BackgroundColor, &SemWaveCtrlXP::onInvalidate);
    initializePin(kScaleColor, ScaleColor, &SemWaveCtrlXP::onInvalidate);
    initializePin(kLineColor, LineColor, &SemWaveCtrlXP::onInvalidate);
    initializePin(kFillColor, FillColor, &SemWaveCtrlXP::onInvalidate);
}

vok::gfx::PointerPlot SemWaveCtrlXP::pointerPlot() const {
    return pointerPlotOf(false);
}

// A pointer offset dy from the plot top maps to +1 at the top, 0 at mid-height and -1 at the
// bottom, clamped to that range: with h 100, dy 25 gives 0.5.
float SemWaveCtrlXP::valueAt(double dy, double h) const { return float(vok::SafeClamp(1.0 - dy * 2.0 / h, -1.0, 1.0)); }

// The result is the reader's success, which the base class uses.
bool SemWaveCtrlXP::decode(MpBlob const& blob) { return BlobWaveform::Read(blob, &table_); }

MpBlob SemWaveCtrlXP::encode() const { return BlobWaveform::Create(&table_); }

gmpi::ReturnCode SemWaveCtrlXP::OnRender(GmpiDrawing_API::IMpDeviceContext* drawingContext) {
    GmpiDrawing::Graphics g(drawingContext);
    if (!BackgroundColor.invalid)
        g.FillRectangle(getRect(), g.CreateSolidColorBrush(vok::gfx::DrawingColor(BackgroundColor)));
    Rect const plot = plotArea(false);
    double const height = double(plot.bottom) - plot.top;
    // c is the y of value 0, halfway down the plot.
    float const c = float(plot.top + height * 0.5);
    if (!ScaleColor.invalid) {
        auto const brush = g.CreateSolidColorBrush(vok::gfx::DrawingColor(ScaleColor));
        // The right and bottom edges are pulled in by 1 so the scale lies within the plot.
        g.DrawLine(Point(plot.left, c), Point(plot.right - 1.0f, c), brush);
        g.DrawRectangle(Rect(plot.left, plot.top, plot.right - 1.0f, plot.bottom - 1.0f), brush);
    }
    std::vector<float> ys(size_t(table_.Size()));
    for (size_t i = 0; i < ys.size(); ++i)
        ys[i] = float(c - vok::gfx::RoundPixel(double(vok::gfx::DrawnValue(table_.Items()[i])) * height * 0.5));
    std::vector<Point> const points = vok::gfx::PlotPoints(plot.left, plot.right - plot.left, ys);
    // With no points, neither fill nor line is drawn.
    if (points.empty()) return gmpi::MP_OK;
    if (!FillColor.invalid)
        vok::gfx::FillUnder(g, points, Point(plot.left, c), c, g.CreateSolidColorBrush(vok::gfx::DrawingColor(FillColor)));
    // The line colour is used unconditionally and drawn after the fill, so it lies on top.
    g.DrawLines(points, g.CreateSolidColorBrush(vok::gfx::DrawingColor(LineColor)), 1.0f);
    return gmpi::MP_OK;
}
