#include "modules/sound/biquad_filter.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "foundation/numeric.h"

namespace vok {

BiquadCoefficients BiquadDesign(int32_t type, double w, float resonance) {
    double const r = SafeClamp(resonance, 0.0f, 1.0f);
    double const twoQ = (r < 0.005 ? 0.1 : 20.0 * r) + 0.5;
    double const sh = std::sin(0.5 * w);
    double const ch = std::cos(0.5 * w);
    double const alpha = 2.0 * sh * ch / twoQ;  // sin w / 2Q
    double const oneMinusCos = 2.0 * sh * sh;
    double const onePlusCos = 2.0 * ch * ch;
    double const cosine = ch * ch - sh * sh;
    double b0, b1, b2;
    switch (type) {
        case kBiquadHighPass:
            b0 = onePlusCos / 2.0, b1 = -onePlusCos, b2 = onePlusCos / 2.0;
            break;
        case kBiquadBandPass:
            b0 = alpha, b1 = 0.0, b2 = -alpha;
            break;
        case kBiquadNotch:
            b0 = 1.0, b1 = -2.0 * cosine, b2 = 1.0;
            break;
        case kBiquadAllPass:
            b0 = 1.0 - alpha, b1 = -2.0 * cosine, b2 = 1.0 + alpha;
            break;
        default:
            b0 = oneMinusCos / 2.0, b1 = oneMinusCos, b2 = oneMinusCos / 2.0;
            break;
    }
    double const a0 = 1.0 + alpha;
    return BiquadCoefficients{b0 / a0, b1 / a0, b2 / a0, -2.0 * cosine / a0, (1.0 - alpha) / a0};
}

void BiquadHistory::repair() {
    for (double* v : {&x1, &x2, &y1, &y2})
        if (!std::isfinite(*v)) *v = 0.0;
}

float BiquadSample(double y) { return float(std::min(std::max(y, -double(FLT_MAX)), double(FLT_MAX))); }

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
    stage_ = {};
    return MpBase::open();
}

vok::BiquadCoefficients SemFilter4Pole::design(float frequency, float resonance) const {
    double const w = vok::FilterOmega(vok::BiquadScaleHz(frequency, Scale), sampleRate_);
    return vok::BiquadDesign(type_, w, resonance);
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
    std::array<vok::BiquadHistory, kMaxStages> stage = stage_;
    vok::BiquadCoefficients c = coefficients_;
    for (int32_t i = 0; i < count; ++i) {
        if constexpr (kStreaming) c = design(frequency[i], resonance[i]);
        double x = in[i];
        for (int32_t s = 0; s < kStages; ++s) x = stage[size_t(s)].step(x, c);
        out[i] = vok::BiquadSample(x);
    }
    stage_ = stage;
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
    float const held = vok::BiquadPassesConstant(type_) ? vok::BiquadSample(stage_[size_t(stages_ - 1)].y1) : 0.0f;
    std::fill(out, out + sampleFrames, held);
}

// Every few spans: broken states start again from silence; a constant input whose output has
// stopped moving (or, with the input at 0, has faded below 1e-6) leaves every stage holding its
// last input and output, and the output holds the last stage's.
void SemFilter4Pole::doCheck(int32_t position) {
    for (int32_t s = 0; s < stages_; ++s) stage_[size_t(s)].repair();
    if (Input.isStreaming() || Frequency.isStreaming() || Resonance.isStreaming())
        sleep_.Set(50);
    else
        sleep_.RaiseTo(1);
    if (static_ || Input.isStreaming()) return;
    double const y = Output.getBuffer()[position];
    bool const faded = std::fabs(stage_[0].x1 - y) + std::fabs(stage_[0].x2) < kSettled;
    if (!faded && !vok::OutputRepeats(Output.getBuffer(), position, getHost()->getBlockSize())) return;
    for (int32_t s = 0; s < stages_; ++s) stage_[size_t(s)].hold();
    static_ = true;
    setSubProcess(&SemFilter4Pole::subProcessStatic);
    Output.setStreaming(false, position);
}
