// What the filter tests share: controls for a frequency in each scale, the frequency a control
// stands for, the transfer-function judge (an impulse response against a rational reference,
// through FFTW), pole radii, and small checks over recorded outputs.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <functional>
#include <limits>
#include <numbers>
#include <span>
#include <string>
#include <vector>

#include "sound/soundkit.h"

namespace vokt {

inline constexpr double kTwoPi = 2.0 * std::numbers::pi;
inline constexpr int32_t kScalePitch = 0, kScale10kHz = 1, kScale10Hz = 2;
inline constexpr size_t kResponsePoints = 65536;

// The control that asks for `hz` in a scale: pitch 440 x 2^(10v - 4), v x 10 kHz, v x 10 Hz.
inline float ControlFor(double hz, int32_t scale) {
    if (scale == kScalePitch) return float((std::log2(hz / 440.0) + 4.0) / 10.0);
    if (scale == kScale10kHz) return float(hz / 10000.0);
    return float(hz / 10.0);
}

// Hz of a control in the linear scales, as the filters read it (negative: 0).
inline double LinearHz(float v, int32_t scale) {
    if (scale == kScale10kHz) return std::clamp(double(v), 0.0, 1.0) * 10000.0;
    return std::clamp(double(v) * 10.0, 0.0, 20000.0);
}

// The frequency of entry round(clamp(v, 0, 1) x 511) of a 512-step pitch table.
inline int32_t TableIndex(float v) { return int32_t(std::nearbyint(std::clamp(double(v), 0.0, 1.0) * 511.0)); }
inline double TableHz(int32_t i) { return 440.0 * std::exp2(10.0 * i / 512.0 - 4.0); }

// The largest pole radius of 1 + a1 z^-1 + a2 z^-2.
inline double PoleRadius(double a1, double a2) {
    std::complex<double> const root = std::sqrt(std::complex<double>(a1 * a1 - 4.0 * a2, 0.0));
    return std::max(std::abs((-a1 + root) / 2.0), std::abs((-a1 - root) / 2.0));
}

// Whether an impulse response with poles of this radius has died away (below 1e-9) within the
// judge's 65536 points.
inline bool FitsTheJudge(double radius) { return std::pow(radius, double(kResponsePoints)) < 1e-9; }

struct ResponseError {
    double worstDb = 0.0;  // the largest |measured - reference| in dB over the judged bins
    double atHz = 0.0;     // where
    size_t judgedBins = 0;
};

// The magnitude of a measured impulse response against |reference(omega)|^stages, over the bins
// where the reference lies within 60 dB of its own peak.
inline ResponseError CompareResponse(std::span<float const> impulseResponse, double sampleRate, int stages,
                                     std::function<std::complex<double>(double omega)> const& reference) {
    std::vector<double> const measured = MagnitudeResponse(impulseResponse, kResponsePoints);
    std::vector<double> expected(measured.size());
    double peak = 0.0;
    for (size_t k = 0; k < measured.size(); ++k) {
        double const omega = kTwoPi * double(k) / double(kResponsePoints);
        expected[k] = std::pow(std::abs(reference(omega)), double(stages));
        peak = std::max(peak, expected[k]);
    }
    ResponseError error;
    for (size_t k = 0; k < measured.size(); ++k) {
        if (!(expected[k] >= peak * 1e-3)) continue;
        double const db = std::fabs(ToDb(measured[k]) - ToDb(expected[k]));
        ++error.judgedBins;
        if (db > error.worstDb) {
            error.worstDb = db;
            error.atHz = sampleRate * double(k) / double(kResponsePoints);
        }
    }
    return error;
}

// The controls of a filter with stages and resonance (the state-variable and biquad filters
// lay out their pins alike): type, extra stages, scale, frequency, resonance.
template <class Part>
void ConfigureResonant(vok::host::DspHost& host, int32_t type, int32_t extraStages, int32_t scale, float frequency,
                       float resonance) {
    host.set(Part::kType, type, 0);
    host.set(Part::kStages, extraStages, 0);
    host.set(Part::kScale, scale, 0);
    host.setAudio(Part::kFrequency, frequency, 0);
    host.setAudio(Part::kResonance, resonance, 0);
}

// The response at `output` to an impulse at `input`, over the judge's points.
inline std::vector<float> ImpulseResponseOf(vok::host::DspHost& host, int32_t input, int32_t output) {
    host.streamAudio(input, std::vector<float>{1.0f}, 0);
    host.run(int64_t(kResponsePoints));
    return host.output(output);
}

// One part of a transfer-function table: a sample rate and a type (the table is split so that
// each part runs in a reasonable time, also in sanitizer builds).
struct ResponseCase {
    double rate;
    int32_t type;
};

inline std::vector<ResponseCase> ResponseCases(std::vector<int32_t> const& types) {
    std::vector<ResponseCase> cases;
    for (double rate : {44100.0, 96000.0})
        for (int32_t type : types) cases.push_back({rate, type});
    return cases;
}

inline std::string ResponseCaseName(testing::TestParamInfo<ResponseCase> const& info) {
    return std::to_string(int(info.param.rate)) + "Hz_Type" + std::to_string(info.param.type);
}

inline bool AllFinite(std::span<float const> v) {
    return std::all_of(v.begin(), v.end(), [](float x) { return std::isfinite(x); });
}

inline double PeakOf(std::span<float const> v) {
    double peak = 0.0;
    for (float x : v) peak = std::max(peak, double(std::fabs(x)));
    return peak;
}

// The largest distance of the samples from `from` on to a value.
inline double LargestDistance(std::span<float const> v, size_t from, double value) {
    double worst = 0.0;
    for (size_t i = from; i < v.size(); ++i) worst = std::max(worst, std::fabs(double(v[i]) - value));
    return worst;
}

// The equaliser's coefficients (type 1 low shelf, 2 high shelf, any other peaking) for a
// frequency, a gain and a bandwidth, from the formulas in double.
struct EqReference {
    std::vector<double> b, a;

    EqReference(int32_t type, double hz, float gain, float bandwidth, double rate) {
        double const w = std::max(std::min(hz, 0.495 * rate) * vokt::kTwoPi / rate, 5e-4);
        double const s = std::sin(w), c = std::cos(w);
        double const A = std::pow(9.0, double(gain));
        double const bw = std::clamp(double(bandwidth), 0.002, 1.0);
        if (type == 1) {
            double const k = 2.0 * std::sqrt(A) * (s / 2.0) * std::sqrt((1.0 / bw - 1.0) * (A + 1.0 / A) + 2.0);
            b = {A * ((A + 1) - (A - 1) * c + k), 2 * A * ((A - 1) - (A + 1) * c), A * ((A + 1) - (A - 1) * c - k)};
            a = {(A + 1) + (A - 1) * c + k, -2 * ((A - 1) + (A + 1) * c), (A + 1) + (A - 1) * c - k};
        } else if (type == 2) {
            double const k = s * std::sinh(A) / bw;
            b = {A * ((A + 1) + (A - 1) * c + k), -2 * A * ((A - 1) + (A + 1) * c), A * ((A + 1) + (A - 1) * c - k)};
            a = {(A + 1) - (A - 1) * c + k, 2 * ((A - 1) - (A + 1) * c), (A + 1) - (A - 1) * c - k};
        } else {
            double const alpha = s * std::sinh(std::log(2.0) / 2.0 * bw * w / s);
            b = {1 + A * alpha, -2 * c, 1 - A * alpha};
            a = {1 + alpha / A, -2 * c, 1 - alpha / A};
        }
    }
    double radius() const { return vokt::PoleRadius(a[1] / a[0], a[2] / a[0]); }
};

inline constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
inline constexpr float kInf = std::numeric_limits<float>::infinity();
// What a patch may send to a control.
inline constexpr float kHostileControls[] = {kNaN, kInf, -kInf, 1e30f, -1e30f};

}  // namespace vokt
