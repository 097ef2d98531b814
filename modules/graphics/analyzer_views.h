// The analyser display's drawers (analyzer_display.h), one per mode:
//   AudioScopeXPGui         200 samples on a volt scale of +-10.75 V (audio +-1.075), centre lines
//   AudioFrequencyXPGui(1)  512 bins on a linear axis (grid at 1k ... 20k for 44.1 kHz)
//   AudioFrequencyXPGui(0)  528 bands of 1/48 octave on a logarithmic axis from 10 Hz
//   AudioWaveformXPGui      the newest 2048 / zoom points of the waveform history
// Each point is limited to its channel area: above the top it is drawn at the top, below
// bottom - 1 at bottom - 1. A NaN sample is drawn on the centre line and a NaN dB value at the
// bottom, so no coordinate is NaN for a finite layout.
// h and w below are the height and width of the area being drawn, l, t, r, b its edges.
// Ownership: plain drawers without data. Threading: the user-interface thread.
#pragma once

#include <array>
#include <cstdint>

#include "modules/graphics/analyzer_blob.h"
#include "modules/graphics/analyzer_display.h"

namespace vok::analyzer {

// Positions of the logarithmic grid lines as fractions of the area's width (from l + 0.045 w),
// at 20 ... 90 Hz, 100 ... 900 Hz, 1 k ... 20 k.
inline constexpr std::array<float, 37> LogScale = {
    0.0465f, 0.0994f, 0.1372f, 0.1663f, 0.1901f, 0.2103f, 0.2283f, 0.2440f, 0.2573f, 0.3483f,
    0.4014f, 0.4392f, 0.4682f, 0.4920f, 0.5127f, 0.5298f, 0.5455f, 0.5595f, 0.6505f, 0.7035f,
    0.7415f, 0.7710f, 0.7945f, 0.8150f, 0.8325f, 0.8480f, 0.8615f, 0.8745f, 0.8860f, 0.8960f,
    0.9060f, 0.9150f, 0.9230f, 0.9315f, 0.9385f, 0.9460f, 0.9525f};

// The frequency a logarithmic grid line marks, in Hz.
float LogScaleHz(int j);

// Which grid lines are short (only 10 high from the top) and which frequency labels are left out
// at an area width w; j runs 0..19 on the linear axis and 0..36 on the logarithmic one.
bool LinearLineShort(float w, int j);
bool LinearLabelLeftOut(float w, int j);
bool LogLineShort(float w, int j);
bool LogLabelLeftOut(float w, int j);

}  // namespace vok::analyzer

class AudioScopeXPGui final : public AnalyzerTypeXPGui {
public:
    void onDrawBackground(GmpiDrawing::Graphics_base& g, vok::RectF const& rect, drawInfo& info) override;
    void onDraw(GmpiDrawing::Graphics_base& g, vok::RectF const& rect, drawInfo& info) override {
        drawVoices(g, rect, info);
    }
    int32_t blockBytes() const override { return vok::analyzer::BlockBytes(vok::analyzer::kScopeValues); }

protected:
    void curvePoints(vok::RectF const& area, float const* values, drawInfo const& info,
                     std::vector<GmpiDrawing::Point>& points) const override;
    float fillBase(vok::RectF const& area) const override;
    int32_t blockValues() const override { return vok::analyzer::kScopeValues; }
};

class AudioFrequencyXPGui final : public AnalyzerTypeXPGui {
public:
    static constexpr int32_t kLogarithmic = 0;
    static constexpr int32_t kLinear = 1;

    explicit AudioFrequencyXPGui(int32_t afType) : afType_(afType) {}

    void onDrawBackground(GmpiDrawing::Graphics_base& g, vok::RectF const& rect, drawInfo& info) override;
    void onDraw(GmpiDrawing::Graphics_base& g, vok::RectF const& rect, drawInfo& info) override {
        drawVoices(g, rect, info);
    }
    int32_t blockBytes() const override { return vok::analyzer::BlockBytes(blockValues()); }

protected:
    void curvePoints(vok::RectF const& area, float const* values, drawInfo const& info,
                     std::vector<GmpiDrawing::Point>& points) const override;
    float fillBase(vok::RectF const& area) const override { return area.bottom; }
    int32_t blockValues() const override {
        return afType_ == kLinear ? vok::analyzer::kLinearValues : vok::analyzer::kBandValues;
    }

private:
    void drawScaleLines(GmpiDrawing::Graphics_base& g, vok::RectF const& area, drawInfo const& info) const;
    void drawHLabels(GmpiDrawing::Graphics_base& g, vok::RectF const& area, drawInfo const& info) const;

    int32_t afType_;
};

class AudioWaveformXPGui final : public AnalyzerTypeXPGui {
public:
    void onDrawBackground(GmpiDrawing::Graphics_base& g, vok::RectF const& rect, drawInfo& info) override;
    void onDraw(GmpiDrawing::Graphics_base& g, vok::RectF const& rect, drawInfo& info) override {
        drawVoices(g, rect, info);
    }
    int32_t blockBytes() const override { return vok::analyzer::BlockBytes(vok::analyzer::kWaveformValues); }

protected:
    void curvePoints(vok::RectF const& area, float const* values, drawInfo const& info,
                     std::vector<GmpiDrawing::Point>& points) const override;
    float fillBase(vok::RectF const& area) const override;
    int32_t blockValues() const override { return vok::analyzer::kWaveformValues; }
};
