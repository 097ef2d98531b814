// The editing model of the curve, waveform and wave-shape editors: a table of floats that comes
// from a blob on pin 0, is drawn as a line over a plot, is redrawn by dragging the pointer across
// it, and goes back out as a new blob on pin 0 when the button is released (the pin sends only
// bytes that differ from what it holds). Each editor gives its blob kind, its value range and its
// drawing; pins 0 to 5 and the pointer handling are shared here.
//
// Pointer: a first-button press sets mouse down before editable is looked at; with editable false,
// or a plot of no width or height, the press is not handled (no capture, no edit). Otherwise the
// press captures the pointer, starts a drag and sets the point under it; each move sets every point
// of the integer line from the last position to the new one (in table index and pixel row), so a
// fast movement leaves no gaps. The release clears mouse down also without a capture, and after a
// drag publishes the table. Editable is read only at the press; a blob arriving mid-drag replaces
// the table at once.
// Pixel coordinates are clamped to kPointerReach around the plot (the plot counting at most
// kPointerReach itself), so that no pointer position, however far or non-finite, makes a line of
// more than a few hundred thousand steps.
// A blob that does not decode sets every entry of the table to 0 and keeps its length; values from
// blobs are kept as received (NaN and huge ones too) and drawn NaN as 0.
// Drawing: point i of n lies at x = left + (i x width - 1) / (n - 1); one point gives a level line
// across the plot, none gives no line.
// Ownership: each editor owns its table. Threading: the user-interface thread.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "foundation/envelope.h"
#include "foundation/storage.h"
#include "platform/gmpi/drawing.h"
#include "platform/gmpi/gfx_base.h"
#include "platform/gmpi/gui_pins.h"

namespace vok::gfx {

// How far beyond the plot a pointer position counts, in pixels.
inline constexpr int32_t kPointerReach = 65536;

// A drawn coordinate rounded to the nearest whole pixel (ties to even), kept in floating point so
// that NaN and huge values never become an integer.
float RoundPixel(double v);

// A table value as it is drawn: NaN counts as 0.
inline float DrawnValue(float v) { return v == v ? v : 0.0f; }

// The points of a line of ys.size() values across a plot from left over width; one value gives
// two points, at left and left + width.
std::vector<GmpiDrawing::Point> PlotPoints(float left, float width, std::vector<float> const& ys);

// Fills the figure that begins at start and runs through the points, the first and the last moved
// to y = base.
void FillUnder(GmpiDrawing::Graphics& g, std::vector<GmpiDrawing::Point> points, GmpiDrawing::Point start, float base,
               GmpiDrawing::Brush const& brush);

// The scale labels of the curve and wave-shape editors on the padded area: "%2.0f" texts of at
// most 9 characters in bold 10-unit "Arial", drawn unclipped from their top-left corner, up the
// left side (only when the height less 25 exceeds 30) and along the top (only when the width less
// 25 exceeds 30); eleven on a side of 100 or more, else the first, middle and last.
void DrawScaleLabels(GmpiDrawing::Graphics& g, GmpiDrawing::Rect const& padded, GmpiDrawing::Brush const& brush,
                     std::function<double(int)> const& verticalValue, std::function<double(int)> const& horizontalValue);

// The grid of the curve and wave-shape editors on the plot: lines at tenths (or at 0, 5 and 10
// tenths on a side below 100), the rising diagonal and the outline.
void DrawGrid(GmpiDrawing::Graphics& g, GmpiDrawing::Rect const& plot, GmpiDrawing::Brush const& brush);

// The plot as the pointer sees it: its origin in the arranged rectangle's own coordinates (top
// left (0, 0)) and its size.
struct PointerPlot {
    double x0 = 0.0;
    double y0 = 0.0;
    double w = 0.0;
    double h = 0.0;
    bool editable() const;  // a finite plot of positive width and height
};

class TableEditor : public gmpi_gui::MpGuiGfxBase, public vok::DeltaGen::OnDeltaGenListener {
public:
    enum SharedPin : int32_t { kTable, kMenuItems, kMenuChoice, kMouseDown, kEditable, kPadding, kSharedPinCount };

    ReturnCode populateContextMenu(float x, float y, gmpi::IMpUnknown* contextMenuItemsSink) override;
    ReturnCode onContextMenu(int32_t selection) override;
    ReturnCode onPointerDown(int32_t flags, GmpiDrawing::Point point) override;
    ReturnCode onPointerMove(int32_t flags, GmpiDrawing::Point point) override;
    ReturnCode onPointerUp(int32_t flags, GmpiDrawing::Point point) override;
    // Sets table entry x (clamped to the edited entries) to the value of pixel row y.
    void OnDeltaGen(int x, int y) override;

    void onInvalidate() { invalidateRect(); }
    void onTableChanged();

    Buffer<float> const& table() const { return table_; }
    // The entries drawn, edited and published.
    int32_t editedCount() const;
    // The table index and the pixel row of a pointer position.
    int32_t indexAt(float x) const;
    int32_t rowAt(float y) const;

protected:
    // entries: the table's first size; guards: entries past the edited ones that are neither drawn
    // nor published.
    TableEditor(int32_t entries, int32_t guards);

    virtual PointerPlot pointerPlot() const = 0;
    // The value of a pixel row dy below the plot's top, on a plot h high (h > 0).
    virtual float valueAt(double dy, double h) const = 0;
    // Decodes the blob into the table (false: not this editor's blob), and the blob of the table.
    virtual bool decode(MpBlob const& blob) = 0;
    virtual MpBlob encode() const = 0;
    // True when the table index follows the pointer's x as it arrives, not truncated to a pixel.
    virtual bool fractionalX() const { return false; }

    // The arranged rectangle inset by the padding; with labels further by 20 at the left and top
    // and by 5 at the right and bottom (the plot of the labelled editors).
    GmpiDrawing::Rect paddedArea() const;
    GmpiDrawing::Rect plotArea(bool labelled) const;
    // The pointer's plot to match: origin padding (+ 20 with labels), size the arranged size less
    // twice the padding (and 25 more with labels).
    PointerPlot pointerPlotOf(bool labelled) const;

    BlobGuiPin Table;
    StringGuiPin MenuItems;
    IntGuiPin MenuChoice;
    BoolGuiPin MouseDown;
    BoolGuiPin Editable;
    IntGuiPin Padding;

    Buffer<float> table_;

private:
    int32_t guards_;
    bool dragging_ = false;
    int32_t lastIndex_ = 0;
    int32_t lastY_ = 0;
};

}  // namespace vok::gfx
