#include "modules/sound/biquad_filter.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "foundation/numeric.h"

// The stages' recursions are chains of dependent scalar steps: pairing them into vectors (which
// GCC's block vectoriser tries) only lengthens the chains with shuffles and spills.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC optimize("no-tree-slp-vectorize")
#endif

namespace vok {

namespace {

// The design, inlined into the per-sample routine (a call per sample costs there).
[[gnu::always_inline]] inline BiquadCoefficients Design(int32_t type, double w, float resonance) {
    double const r = SafeClamp(resonance, 0.0f, 1.0f);
    double const twoQ = (r < 0.005 ? 0.1 : 20.0 * r) + 0.5;
    double const sh = std::sin(0.5 * w);
    double const ch = std::cos(0.5 * w);
    double const s = 2.0 * sh * ch;  // sin w
    double const cosine = ch * ch - sh * sh;
    // With alpha = s / 2Q, a0 = 1 + alpha = (2Q + s) / 2Q: one division serves both.
    double const over = 1.0 / (twoQ + s);
    double const scale = twoQ * over;  // 1 / a0
    double const alpha = s * over;     // alpha / a0
    double c0, c1, c2;
    switch (type) {
        case kBiquadHighPass:  // (1 + cos w) / 2 = cos^2(w/2)
            c0 = ch * ch * scale, c1 = -2.0 * c0, c2 = c0;
            break;
        case kBiquadBandPass:
            c0 = alpha, c1 = 0.0, c2 = -alpha;
            break;
        case kBiquadNotch:
            c0 = scale, c1 = -2.0 * cosine * scale, c2 = scale;
            break;
        case kBiquadAllPass:
            c0 = scale - alpha, c1 = -2.0 * cosine * scale, c2 = 1.0;
            break;
        default:  // (1 - cos w) / 2 = sin^2(w/2)
            c0 = sh * sh * scale, c1 = 2.0 * c0, c2 = c0;
            break;
    }
    return BiquadCoefficients{c0, c1, c2, -2.0 * cosine * scale, scale - alpha};
}

}  // namespace

BiquadCoefficients BiquadDesign(int32_t type, double w, float resonance) { return Design(type, w, resonance); }

void BiquadHistory::repair() {
    for (double* v : {&x1, &x2, &y1, &y2})
        if (!std::isfinite(*v)) *v = 0.0;
}

}  // namespace vok

namespace {

constexpr double kSettled = 1e-6;

}  // namespace

SemFilter4Pole::SemFilter4Pole(gmpi::IMpUnknown* host) : MpBase(host) {
    initializePin(kInput, Input);
    initializePin(kType, Type);
    initializePin(kStages, Stages);
    initializePin(kFrequency, Frequency);
    initializePin(kResonance, Resonance);
    initializePin(kOutput, Output);
    initializePin(kScale, Scale);
}

int32_t SemFilter4Pole::open() {
    sampleRate_ = vok::FilterSampleRate(getHost()->getSampleRate());
    omega_ = vok::FilterOmega(sampleRate_);
    cascade_ = {};
    return MpBase::open();
}

[[gnu::always_inline]] inline vok::BiquadCoefficients SemFilter4Pole::design(float frequency, float resonance) const {
    double const w = omega_(vok::BiquadScaleHz(frequency, Scale));
    return vok::Design(type_, w, resonance);
}

void SemFilter4Pole::onSetPins() {
    if (Frequency.isUpdated() || Resonance.isUpdated() || Scale.isUpdated() || Type.isUpdated()) {
        type_ = Type;
        coefficients_ = design(Frequency.getValue(), Resonance.getValue());
    }
    stages_ = std::clamp<int32_t>(Stages, 0, kMaxStages - 1) + 1;
    Output.setStreaming(true);
    static_ = false;
    if (Frequency.isStreaming() || Resonance.isStreaming())
        setSubProcess(&SemFilter4Pole::subProcess);
    else
        setSubProcess(&SemFilter4Pole::subProcessFixed);
    if (!Input.isStreaming() && !Frequency.isStreaming() && !Resonance.isStreaming()) sleep_.RaiseTo(2);
}

template <int32_t kStages, bool kStreaming>
void SemFilter4Pole::run(int32_t bufferOffset, int32_t count) {
    float const* in = Input.getBuffer() + bufferOffset;
    float const* frequency = Frequency.getBuffer() + bufferOffset;
    float const* resonance = Resonance.getBuffer() + bufferOffset;
    float* out = Output.getBuffer() + bufferOffset;
    vok::BiquadCoefficients c = coefficients_;
    // The links in locals, so that they stay in registers: zj_k is z_j[k].
    auto& z1 = cascade_.z1;
    auto& z2 = cascade_.z2;
    double z1_0 = z1[0], z2_0 = z2[0], z1_1 = z1[1], z2_1 = z2[1], z1_2 = z1[2], z2_2 = z2[2];
    double z1_3 = z1[3], z2_3 = z2[3], z1_4 = z1[4], z2_4 = z2[4];
    // The controls the coefficients were last made for: a streaming control that holds its value
    // costs no new design (NaN never matches, so the first sample designs).
    float lastFrequency = std::numeric_limits<float>::quiet_NaN(), lastResonance = lastFrequency;
    for (int32_t i = 0; i < count; ++i) {
        if constexpr (kStreaming) {
            if (!(frequency[i] == lastFrequency && resonance[i] == lastResonance)) {
                lastFrequency = frequency[i];
                lastResonance = resonance[i];
                c = design(lastFrequency, lastResonance);
            }
        }
        double y = vok::BiquadStep(in[i], z1_0, z2_0, z1_1, z2_1, c);
        if constexpr (kStages >= 2) y = vok::BiquadStep(y, z1_1, z2_1, z1_2, z2_2, c);
        if constexpr (kStages >= 3) y = vok::BiquadStep(y, z1_2, z2_2, z1_3, z2_3, c);
        if constexpr (kStages >= 4) y = vok::BiquadStep(y, z1_3, z2_3, z1_4, z2_4, c);
        double& last1 = kStages == 1 ? z1_1 : kStages == 2 ? z1_2 : kStages == 3 ? z1_3 : z1_4;
        double& last2 = kStages == 1 ? z2_1 : kStages == 2 ? z2_2 : kStages == 3 ? z2_3 : z2_4;
        last2 = last1;
        last1 = y;
        out[i] = vok::BiquadSample(y);
    }
    z1 = {z1_0, z1_1, z1_2, z1_3, z1_4};
    z2 = {z2_0, z2_1, z2_2, z2_3, z2_4};
    coefficients_ = c;
}

template <bool kStreaming>
void SemFilter4Pole::filter(int32_t bufferOffset, int32_t sampleFrames) {
    switch (stages_) {
        case 1: run<1, kStreaming>(bufferOffset, sampleFrames); break;
        case 2: run<2, kStreaming>(bufferOffset, sampleFrames); break;
        case 3: run<3, kStreaming>(bufferOffset, sampleFrames); break;
        default: run<4, kStreaming>(bufferOffset, sampleFrames); break;
    }
    if (sleep_.Due()) doCheck(bufferOffset + sampleFrames - 1);
}

void SemFilter4Pole::subProcess(int32_t bufferOffset, int32_t sampleFrames) { filter<true>(bufferOffset, sampleFrames); }

void SemFilter4Pole::subProcessFixed(int32_t bufferOffset, int32_t sampleFrames) {
    filter<false>(bufferOffset, sampleFrames);
}

void SemFilter4Pole::subProcessStatic(int32_t bufferOffset, int32_t sampleFrames) {
    float* out = Output.getBuffer() + bufferOffset;
    float const held = vok::BiquadPassesConstant(type_) ? vok::BiquadSample(cascade_.z1[size_t(stages_)]) : 0.0f;
    std::fill(out, out + sampleFrames, held);
}

// Every few spans: broken states start again from silence; a constant input whose output has
// stopped moving (or, with the input at 0, has faded below 1e-6) leaves every stage holding its
// last input and output, and the output holds the last stage's.
void SemFilter4Pole::doCheck(int32_t position) {
    cascade_.repair(stages_);
    vok::RearmFilterCheck(sleep_, Input.isStreaming() || Frequency.isStreaming() || Resonance.isStreaming());
    if (static_ || Input.isStreaming()) return;
    double const y = Output.getBuffer()[position];
    bool const faded = std::fabs(cascade_.z1[0] - y) + std::fabs(cascade_.z2[0]) < kSettled;
    if (!faded && !vok::OutputRepeats(Output.getBuffer(), position, getHost()->getBlockSize())) return;
    cascade_.hold(stages_);
    static_ = true;
    setSubProcess(&SemFilter4Pole::subProcessStatic);
    Output.setStreaming(false, position);
}
