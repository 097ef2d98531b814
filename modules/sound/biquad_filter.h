// SemFilter4Pole ("VokFilter4Pole"): a second-order filter with the coefficients of the usual
// audio-EQ cookbook (low-pass, high-pass, band-pass with 0 dB peak, notch, all-pass), computed
// from frequency and resonance, with up to three further identical stages in series (up to
// eight poles). While frequency or resonance stream, the coefficients follow them every sample.
// With a constant input the output settles; the filter then holds the settled value and lets
// the host put it to sleep.
//
// Threads: the host's audio thread; nothing is shared between instances.
#pragma once

#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>
#include <cstdint>

#include "modules/sound/filter_common.h"
#include "modules/common/sound_helpers.h"
#include "platform/gmpi/mp_base.h"

namespace vok {

// The types of the biquad filter; every value other than 1 to 4 is a low-pass.
inline constexpr int32_t kBiquadLowPass = 0;
inline constexpr int32_t kBiquadHighPass = 1;
inline constexpr int32_t kBiquadBandPass = 2;
inline constexpr int32_t kBiquadNotch = 3;
inline constexpr int32_t kBiquadAllPass = 4;

// The normalised biquad y = c0 x + c1 x1 + c2 x2 - c3 y1 - c4 y2; the defaults pass the input
// unchanged. Double precision: near z = 1 (low frequencies, high Q) single-precision
// coefficients move the poles and single-precision histories add rounding noise amplified up to
// 1 / |1 + c3 + c4|, tenths of a decibel at 100 Hz and more below.
struct BiquadCoefficients {
    double c0 = 1.0;
    double c1 = 0.0;
    double c2 = 0.0;
    double c3 = 0.0;
    double c4 = 0.0;
};

// The cookbook design at w radians per sample (FilterOmega) and resonance r, in double precision:
// Q = 10 clamp(r, 0, 1) + 0.25, and Q = 0.3 below r = 0.005 (NaN too); alpha = sin w / 2Q;
// a = (1 + alpha, -2 cos w, 1 - alpha), and b by type:
//   low-pass ((1 - cos w) / 2, 1 - cos w, (1 - cos w) / 2), high-pass ((1 + cos w) / 2,
//   -(1 + cos w), (1 + cos w) / 2), band-pass (alpha, 0, -alpha), notch (1, -2 cos w, 1),
//   all-pass (1 - alpha, -2 cos w, 1 + alpha).
// 1 - cos w and 1 + cos w are taken as 2 sin^2(w/2) and 2 cos^2(w/2), which keep their digits
// where cos w comes close to 1 or -1.
BiquadCoefficients BiquadDesign(int32_t type, double w, float resonance);

// Whether a type passes a constant input (low-pass, notch, all-pass); high-pass and band-pass
// settle at 0.
inline bool BiquadPassesConstant(int32_t type) { return type != kBiquadHighPass && type != kBiquadBandPass; }

// One biquad's history (its last two inputs and outputs) and step.
struct BiquadHistory {
    double x1 = 0.0;
    double x2 = 0.0;
    double y1 = 0.0;
    double y2 = 0.0;

    double step(double x, BiquadCoefficients const& c) {
        double const y = (c.c0 * x + c.c1 * x1 + c.c2 * x2 - c.c4 * y2) - c.c3 * y1;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        return y;
    }
    // The history of a biquad that has held its input x1 and its output y1 for good.
    void hold() {
        x2 = x1;
        y2 = y1;
    }
    // Non-finite values start again from 0.
    void repair();
};

// Identical biquads in series. Each stage's last two inputs are the last two outputs of the
// stage before, so the cascade keeps one pair per link: z1[0], z2[0] the last two inputs,
// z1[k], z2[k] the last two outputs of stage k.
template <int32_t kMaxStages>
struct BiquadCascade {
    std::array<double, kMaxStages + 1> z1{};
    std::array<double, kMaxStages + 1> z2{};

    // The first `stages` stages hold their last inputs and outputs for good.
    void hold(int32_t stages) {
        for (int32_t k = 0; k <= stages; ++k) z2[size_t(k)] = z1[size_t(k)];
    }
    // Non-finite values of the first `stages` stages start again from 0.
    void repair(int32_t stages) {
        for (int32_t k = 0; k <= stages; ++k) {
            if (!std::isfinite(z1[size_t(k)])) z1[size_t(k)] = 0.0;
            if (!std::isfinite(z2[size_t(k)])) z2[size_t(k)] = 0.0;
        }
    }
};

// One stage of a cascade: x its input, (in1, in2) its last two inputs, (out1, out2) its last
// two outputs; the input history moves on, the output history is the next stage's to move.
inline double BiquadStep(double x, double& in1, double& in2, double out1, double out2, BiquadCoefficients const& c) {
    double const y = (c.c0 * x + c.c1 * in1 + c.c2 * in2 - c.c4 * out2) - c.c3 * out1;
    in2 = in1;
    in1 = x;
    return y;
}

// An output sample: the nearest float; finite values beyond the float range are held at its ends.
inline float BiquadSample(double y) {
    return float(std::min(std::max(y, -double(FLT_MAX)), double(FLT_MAX)));
}

}  // namespace vok

class SemFilter4Pole : public MpBase {
public:
    // Pins, in declaration order: the signal, the type (1 high-pass, 2 band-pass, 3 notch,
    // 4 all-pass, every other value low-pass), the extra stages (0 to 3), the frequency (scale
    // set by the scale pin), the resonance (0 to 1), the output, the frequency scale.
    enum Pin : int32_t { kInput, kType, kStages, kFrequency, kResonance, kOutput, kScale, kPinCount };
    static constexpr int32_t kLowPass = vok::kBiquadLowPass, kHighPass = vok::kBiquadHighPass;  // types
    static constexpr int32_t kBandPass = vok::kBiquadBandPass, kNotch = vok::kBiquadNotch;
    static constexpr int32_t kAllPass = vok::kBiquadAllPass;
    static constexpr int32_t kPitch = vok::kFilterScalePitch;  // values of the scale pin
    static constexpr int32_t kLinear10kHz = vok::kFilterScaleLinear10kHz;
    static constexpr int32_t kLinear10Hz = vok::kFilterScaleLinear10Hz;
    static constexpr int32_t kMaxStages = 4;

    explicit SemFilter4Pole(gmpi::IMpUnknown* host);

    int32_t open() override;
    void onSetPins() override;

    void subProcess(int32_t bufferOffset, int32_t sampleFrames);        // coefficients per sample
    void subProcessFixed(int32_t bufferOffset, int32_t sampleFrames);   // the stored coefficients
    void subProcessStatic(int32_t bufferOffset, int32_t sampleFrames);  // the settled output

private:
    template <bool kStreaming>
    void filter(int32_t bufferOffset, int32_t sampleFrames);
    template <int32_t kStages, bool kStreaming>
    void run(int32_t bufferOffset, int32_t count);
    vok::BiquadCoefficients design(float frequency, float resonance) const;
    void doCheck(int32_t position);

    AudioInPin Input;
    IntInPin Type;
    IntInPin Stages;
    AudioInPin Frequency;
    AudioInPin Resonance;
    AudioOutPin Output;
    IntInPin Scale;

    float sampleRate_ = 44100.0f;
    vok::FilterOmega omega_{44100.0};
    vok::BiquadCoefficients coefficients_;
    int32_t type_ = kLowPass;  // the type the coefficients were made for
    int32_t stages_ = 1;
    vok::BiquadCascade<kMaxStages> cascade_;
    bool static_ = false;
    vok::SleepCountdown sleep_;
};
