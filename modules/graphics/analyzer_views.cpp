/*
 * Draws the backgrounds and curves of the analyser's scope, spectrum and waveform modes, all on
 * the AnalyzerTypeXPGui drawing interface. The free helpers come in two kinds. One kind draws the
 * volt and dB grids and labels for each channel area. The other turns an area width and a grid
 * position j into decisions about short lines and left-out labels. Each curvePoints override maps
 * one channel's values to points inside the given area, and Limit keeps every point in it. The
 * backgrounds draw grids only when info.gridValid is set and labels only when info.labelValid is
 * set.
 */
#include "modules/graphics/analyzer_views.h"

#include <cmath>
#include <cwchar>
#include <initializer_list>
#include <string_view>

#include "foundation/text.h"

using GmpiDrawing::Point;
using GmpiDrawing::Rect;
using vok::RectF;

namespace vok::analyzer {

namespace {

// A set of grid positions j (0..36) as bits.
constexpr uint64_t Set(std::initializer_list<int> js) {
    // Each listed j sets bit j, so j must stay within 0..63 for the shift to be defined.
    uint64_t bits = 0;
    for (int j : js) bits |= uint64_t(1) << j;
    return bits;
}
// Inclusive at both ends: Range(28, 35) sets 8 bits, and from > to gives the empty set.
constexpr uint64_t Range(int from, int to) {
    uint64_t bits = 0;
    for (int j = from; j <= to; ++j) bits |= uint64_t(1) << j;
    return bits;
}

// The width classes of the logarithmic axis: the lines drawn short and the labels left out.
constexpr uint64_t kClassA = Set({27, 29, 31, 33, 35});
constexpr uint64_t kClassB = Set({7, 12, 14, 16, 25, 27, 28, 30, 31, 33, 34, 35});
constexpr uint64_t kClassC = Set({4, 6, 7, 11, 13, 14, 16, 22, 24, 25, 27, 28, 29, 31, 32, 33, 34, 35});
constexpr uint64_t kClassD = Set({2, 4, 5, 6, 7, 9, 11, 12, 13, 15, 16, 19, 21, 23, 24, 25, 26}) | Range(28, 35);
constexpr uint64_t kClassE = Set({1, 3, 4, 5, 7, 8, 10, 11, 12, 14, 15, 16, 18, 20, 22, 23, 24}) | Range(26, 35);
// Each class holds more positions than the one before it; kClassF is reached only by
// LogLabelLeftOut, at widths of 180 and below.
constexpr uint64_t kClassF =
    Set({1, 2}) | Range(4, 8) | Range(10, 15) | Set({17, 19, 20, 21}) | Range(23, 35);

// A j outside 0..63 answers false instead of shifting by an undefined amount.
bool In(uint64_t set, int j) { return j >= 0 && j < 64 && ((set >> j) & 1) != 0; }

// Odd j, from 9 on above a width of 250, every odd j at 250 and below.
bool LinearThinned(float w, int j) { return (j % 2 == 1) && (w > 250.0f ? j >= 9 : true); }

// A point's height limited to the area: above the top at the top, below bottom - 1 at bottom - 1;
// NaN at the given height.
float Limit(float y, RectF const& area, float nanAt) {
    // NaN is tested first because both comparisons below are false for NaN and would pass it
    // through unchanged.
    if (std::isnan(y)) return nanAt;
    if (y < area.top) y = area.top;
    if (y > area.bottom - 1.0f) y = area.bottom - 1.0f;
    return y;
}

void DrawLabel(GmpiDrawing::Graphics_base& g, AnalyzerTypeXPGui::drawInfo const& info, wchar_t const* format,
               double value, Point at) {
    // Without a text format or a label brush no label is drawn at all.
    if (info.labelFormat == nullptr || info.label == nullptr) return;
    // The buffer is zero-filled and holds 10 wide characters; a negative result from the formatter
    // leaves the label out.
    wchar_t text[10] = {};
    if (vok::Text::Formatted(text, 10, format, value) < 0) return;
    g.DrawTextW(std::wstring_view(text, std::wcslen(text)), *info.labelFormat, at, *info.label);
}

void Outline(GmpiDrawing::Graphics_base& g, RectF const& area, GmpiDrawing::Brush const& brush) {
    g.DrawRectangle(Rect(area), brush, 1.0f);
}

// The volt scale of the scope and the waveform: ticks for -10 .. 10 V on both sides (every
// fourth on areas lower than 50), centre lines when asked, the outline.
void DrawVoltScale(GmpiDrawing::Graphics_base& g, RectF const& a, AnalyzerTypeXPGui::drawInfo const& info,
                   bool centreLines) {
    // Without a grid brush nothing is drawn, not even the outline.
    if (info.grid == nullptr) return;
    GmpiDrawing::Brush const& brush = *info.grid;
    float const h = a.getHeight();
    float const w = a.getWidth();
    // With h = 215, unit is 100, so the ticks for i = -10..10 lie 10 apart and the outermost lie
    // 100 from the middle, inside the half-height of 107.5.
    float const unit = h / 2.15f;
    // With step 4 the ticks are at -10, -6, -2, 2, 6 and 10, so only the two ends are long.
    int const step = h < 50.0f ? 4 : 1;
    for (int i = -10; i <= 10; i += step) {
        float const y = a.top + h / 2.0f + float(i) * unit / 10.0f;
        float const length = i % 5 == 0 ? 8.0f : 4.0f;
        g.DrawLine(Point(a.left, y), Point(a.left + length, y), brush, 1.0f);
        g.DrawLine(Point(a.right - length, y), Point(a.right, y), brush, 1.0f);
    }
    if (centreLines) {
        g.DrawLine(Point(a.left, a.top + h / 2.0f), Point(a.right, a.top + h / 2.0f), brush, 1.0f);
        // The vertical centre line stops at bottom - 1, the same lowest row that Limit allows.
        g.DrawLine(Point(a.left + w / 2.0f, a.top), Point(a.left + w / 2.0f, a.bottom - 1.0f), brush, 1.0f);
    }
    Outline(g, a, brush);
}

// 10, 5, 0, -5 and -10 V down the left of an area higher than 30.
void DrawVoltLabels(GmpiDrawing::Graphics_base& g, RectF const& a, AnalyzerTypeXPGui::drawInfo const& info) {
    float const h = a.getHeight();
    // The negated test also rejects a NaN height.
    if (!(h > 30.0f)) return;
    float const unit = h / 2.15f;
    // Each label sits at the height of its tick (positive volts above the middle), raised by
    // labelOffset.
    for (int i : {10, 5, 0, -5, -10})
        DrawLabel(g, info, L"%2.0f", double(i),
                  Point(a.left + 2.0f, a.top + h / 2.0f - float(i) * unit / 10.0f - info.labelOffset));
}

// The volt background shared by the scope and the waveform.
void DrawVoltBackground(GmpiDrawing::Graphics_base& g, RectF const& rect, AnalyzerTypeXPGui::drawInfo const& info,
                        bool centreLines) {
    // Split channels get two areas, each with its own scale and labels.
    int const areas = info.splitChannels ? 2 : 1;
    if (info.gridValid) {
        auto const plot = AreasOf(rect, info.labelValid, info.splitChannels);
        for (int c = 0; c < areas; ++c) DrawVoltScale(g, plot.channel[size_t(c)], info, centreLines);
    }
    // Labels are drawn whether or not the grid is valid.
    if (info.labelValid)
        for (int c = 0; c < areas; ++c) DrawVoltLabels(g, LabelAreaOf(rect, info.splitChannels, c), info);
}

// The dB labels 0, -20, -40, -60 down the left of an area.
void DrawDbLabels(GmpiDrawing::Graphics_base& g, RectF const& a, AnalyzerTypeXPGui::drawInfo const& info) {
    float const h = a.getHeight();
    // An empty, inverted or NaN-height area gets no labels.
    if (!(a.bottom > a.top)) return;
    // Label k goes 5 above the spectrum's horizontal line k: with h = 370, the lines are at 0.06h
    // = 22.2, 122.2, 222.2 and 322.2 below the top.
    for (int k = 0; k < 4; ++k)
        DrawLabel(g, info, L"%2.0f", double(-20 * k),
                  Point(a.left + 2.0f, a.top + 0.06f * h + float(k) * h / 3.7f - 5.0f));
}

}  // namespace

float LogScaleHz(int j) {
    // Traced: j = 0 gives 20, j = 7 gives 90, j = 8 gives 100, j = 16 gives 900, j = 17 gives 1000
    // and j = 36 gives 20000.
    if (j < 8) return float((j + 2) * 10);
    if (j <= 16) return float((j - 7) * 100);
    return float((j - 16) * 1000);
}

// The line test and the label test below differ only at w = 350, where lines are drawn full but
// labels are thinned.
bool LinearLineShort(float w, int j) { return w < 350.0f && LinearThinned(w, j); }

// At w = 300 the odd j from 9 (labels 10k, 12k … 20k) are left out; at w = 200 every odd j (2k, 4k
// … 20k) is left out.
bool LinearLabelLeftOut(float w, int j) { return w <= 350.0f && LinearThinned(w, j); }

bool LogLineShort(float w, int j) {
    // At widths of 2100 and above, and for a NaN width, no line is short.
    if (!(w < 2100.0f)) return false;
    uint64_t const set = w > 1000.0f ? kClassA : w > 600.0f ? kClassB : w > 400.0f ? kClassC : w > 250.0f ? kClassD
                                                                                                         : kClassE;
    return In(set, j);
}

bool LogLabelLeftOut(float w, int j) {
    // Unlike LogLineShort, w = 2100 itself still uses kClassA, and a NaN width fails every
    // comparison and falls through to kClassF.
    if (w > 2100.0f) return false;
    uint64_t const set = w > 1000.0f ? kClassA
                         : w > 600.0f ? kClassB
                         : w > 400.0f ? kClassC
                         : w > 250.0f ? kClassD
                         : w > 180.0f ? kClassE
                                      : kClassF;
    return In(set, j);
}

}  // namespace vok::analyzer

using namespace vok::analyzer;

// --- Scope ---------------------------------------------------------------------------------------

void AudioScopeXPGui::onDrawBackground(GmpiDrawing::Graphics_base& g, RectF const& rect, drawInfo& info) {
    // The scope draws the centre cross; the waveform background draws without it.
    DrawVoltBackground(g, rect, info, true);
}

void AudioScopeXPGui::curvePoints(RectF const& a, float const* values, drawInfo const&,
                                  std::vector<Point>& points) const {
    float const h = a.getHeight();
    float const w = a.getWidth();
    float const unit = h / 2.15f;
    float const middle = a.top + h / 2.0f;
    // values must hold at least kScopeValues floats; a NaN value is drawn on the middle line.
    points.resize(kScopeValues);
    for (int32_t i = 0; i < kScopeValues; ++i)
        points[size_t(i)] = Point(a.left + 1.0f + float(i) * (w - 1.0f) / 199.1f,
                                  Limit(middle - values[i] * unit, a, middle));
}

// The curve fill for the scope is closed at the vertical middle of the area.
float AudioScopeXPGui::fillBase(RectF const& a) const { return a.top + a.getHeight() / 2.0f; }

// --- Spectrum ------------------------------------------------------------------------------------

void AudioFrequencyXPGui::drawScaleLines(GmpiDrawing::Graphics_base& g, RectF const& a, drawInfo const& info) const {
    // A missing grid brush or a height that is not positive (or NaN) draws nothing.
    if (info.grid == nullptr || !(a.bottom > a.top)) return;
    GmpiDrawing::Brush const& brush = *info.grid;
    float const h = a.getHeight();
    float const w = a.getWidth();
    for (int k = 0; k < 4; ++k) {
        // Four horizontal lines at 0.06 h plus k · h / 3.7, the same heights that DrawDbLabels
        // uses for its labels.
        float const y = a.top + 0.06f * h + float(k) * h / 3.7f;
        g.DrawLine(Point(a.left, y), Point(a.right, y), brush, 1.0f);
    }
    float const x0 = a.left + 0.045f * w;
    auto line = [&](float x, bool isShort) {
        // A short line runs only from top + 10 up to the top; a full one runs from bottom - 1.
        g.DrawLine(Point(x, isShort ? a.top + 10.0f : a.bottom - 1.0f), Point(x, a.top), brush, 1.0f);
    };
    if (afType_ == kLinear) {
        for (int j = 0; j < 20; ++j) line(x0 + float(j) * w / 21.9f, LinearLineShort(w, j));
    } else {
        // Log lines sit at x0 plus their LogScale fraction of the whole width w.
        for (int j = 0; j < int(LogScale.size()); ++j) line(x0 + LogScale[size_t(j)] * w, LogLineShort(w, j));
    }
    Outline(g, a, brush);
}

void AudioFrequencyXPGui::drawHLabels(GmpiDrawing::Graphics_base& g, RectF const& a, drawInfo const& info) const {
    float const w = a.getWidth();
    // The same x0 as the grid lines, so each label is offset a fixed distance left of its line.
    float const x0 = a.left + 0.045f * w;
    if (afType_ == kLinear) {
        // Linear label j reads j + 1 kHz; its x uses 21.7 where the lines use 21.9.
        for (int j = 0; j < 20; ++j)
            if (!LinearLabelLeftOut(w, j))
                DrawLabel(g, info, L"%2.0fk", double(j + 1), Point(x0 + float(j) * w / 21.7f - 10.0f, a.top));
        return;
    }
    for (int j = 0; j < int(LogScale.size()); ++j) {
        if (LogLabelLeftOut(w, j)) continue;
        // From j = 17 on, labels are written in kHz: j = 20 shows "4k"; below that they show Hz,
        // so j = 9 shows 200.
        bool const kilo = j >= 17;
        DrawLabel(g, info, kilo ? L"%2.0fk" : L"%2.0f", kilo ? double(j - 16) : double(LogScaleHz(j)),
                  Point(x0 + LogScale[size_t(j)] * w - 6.0f, a.top));
    }
}

void AudioFrequencyXPGui::onDrawBackground(GmpiDrawing::Graphics_base& g, RectF const& rect, drawInfo& info) {
    int const areas = info.splitChannels ? 2 : 1;
    if (info.gridValid) {
        auto const plot = AreasOf(rect, info.labelValid, info.splitChannels);
        for (int c = 0; c < areas; ++c) drawScaleLines(g, plot.channel[size_t(c)], info);
    }
    if (info.labelValid) {
        // The labels get the whole rect inset by 20, 5, 5, 5, and the thinning tests see this
        // inset width rather than a channel area's width.
        drawHLabels(g, RectF(rect.left + 20.0f, rect.top + 5.0f, rect.right - 5.0f, rect.bottom - 5.0f), info);
        for (int c = 0; c < areas; ++c) DrawDbLabels(g, LabelAreaOf(rect, info.splitChannels, c), info);
    }
}

void AudioFrequencyXPGui::curvePoints(RectF const& a, float const* values, drawInfo const&,
                                      std::vector<Point>& points) const {
    float const h = a.getHeight();
    float const w = a.getWidth();
    // values must hold blockValues() floats: the linear or the band count, chosen by afType_.
    int32_t const n = blockValues();
    points.resize(size_t(n));
    // Value 7 maps to top + 1 and each 77 lower moves down one full height, so -70 reaches top + 1
    // + h and is limited to bottom - 1, where NaN values also go.
    for (int32_t k = 0; k < n; ++k)
        points[size_t(k)] = Point(a.left + 1.0f + float(k) * (w - 1.0f) / float(n),
                                  Limit(a.top + 1.0f - (values[k] - 7.0f) / 77.0f * h, a, a.bottom - 1.0f));
}

// --- Waveform ------------------------------------------------------------------------------------

void AudioWaveformXPGui::onDrawBackground(GmpiDrawing::Graphics_base& g, RectF const& rect, drawInfo& info) {
    DrawVoltBackground(g, rect, info, false);
}

void AudioWaveformXPGui::curvePoints(RectF const& a, float const* values, drawInfo const& info,
                                     std::vector<Point>& points) const {
    float const h = a.getHeight();
    float const w = a.getWidth();
    float const middle = a.top + h / 2.0f;
    // The zoom is clamped to 1..10 so that n stays between kWaveformValues / 10 and
    // kWaveformValues.
    int32_t const zoom = info.waveformZoom < 1 ? 1 : (info.waveformZoom > 10 ? 10 : info.waveformZoom);
    int32_t const n = kWaveformValues / zoom;
    points.resize(size_t(n));
    for (int32_t k = 0; k < n; ++k) {
        // Truncation puts each point on a whole-unit offset from left + 1; dividing by n - 0.9
        // keeps the last point just short of left + w.
        float const x = a.left + 1.0f + std::trunc(float(k) * (w - 1.0f) / (float(n) - 0.9f));
        // Only the last n entries of values are drawn, so zooming in shows the tail of the
        // history.
        points[size_t(k)] = Point(x, Limit(middle - values[kWaveformValues - n + k] * h / 2.15f, a, middle));
    }
}

// The waveform fill is closed at the same middle line its NaN samples fall on.
float AudioWaveformXPGui::fillBase(RectF const& a) const { return a.top + a.getHeight() / 2.0f; }
