/*
 * Designs and runs a stereo one-band equaliser. onSetPins redesigns the shared coefficients when a
 * control changes and picks bypass, per-sample design or fixed coefficients; filter steps each
 * channel's history, which persists in left_ and right_ between spans. When the sleep countdown
 * comes due, doCheck lets each channel settle on its own. With both settled, the module only fills
 * the held outputs until the next pin batch wakes both channels.
 */
#include "modules/sound/parametric_eq.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "foundation/numeric.h"

namespace vok {

bool EqDesign(int32_t type, double w, float gain, float bandwidth, BiquadCoefficients& out) {
    double const s = std::sin(w);
    double const c = std::cos(w);
    // A is 9^gain computed through exp and log. Gain 0.5 gives A = 3 and a peaking centre gain of
    // A^2 = 9; gain -0.5 gives A = 1/3; gain 0 gives unity.
    double const a = std::exp((std::isnan(gain) ? 0.0 : double(gain)) * std::log(9.0));  // 9^gain
    // The negated test also refuses NaN. A gain large or small enough for A to overflow or reach 0
    // is turned away before anything is divided by A.
    if (!(a > 0.0) || !std::isfinite(a)) return false;
    double const bw = SafeClamp(bandwidth, 0.002f, 1.0f);
    double b0, b1, b2, a0, a1, a2;
    switch (type) {
        case kEqLowShelf: {
            double const k = std::sqrt(a) * s * std::sqrt((1.0 / bw - 1.0) * (a + 1.0 / a) + 2.0);
            b0 = a * ((a + 1.0) - (a - 1.0) * c + k);
            b1 = 2.0 * a * ((a - 1.0) - (a + 1.0) * c);
            b2 = a * ((a + 1.0) - (a - 1.0) * c - k);
            a0 = (a + 1.0) + (a - 1.0) * c + k;
            a1 = -2.0 * ((a - 1.0) + (a + 1.0) * c);
            a2 = (a + 1.0) + (a - 1.0) * c - k;
            break;
        }
        case kEqHighShelf: {
            double const k = s * std::sinh(a) / bw;
            b0 = a * ((a + 1.0) + (a - 1.0) * c + k);
            b1 = -2.0 * a * ((a - 1.0) + (a + 1.0) * c);
            b2 = a * ((a + 1.0) + (a - 1.0) * c - k);
            a0 = (a + 1.0) - (a - 1.0) * c + k;
            a1 = 2.0 * ((a - 1.0) - (a + 1.0) * c);
            a2 = (a + 1.0) - (a - 1.0) * c - k;
            break;
        }
        default: {
            double const alpha = s * std::sinh(std::numbers::ln2 / 2.0 * bw * w / s);
            b0 = 1.0 + a * alpha;
            b1 = -2.0 * c;
            b2 = 1.0 - a * alpha;
            a0 = 1.0 + alpha / a;
            a1 = -2.0 * c;
            a2 = 1.0 - alpha / a;
            break;
        }
    }
    // Dividing by a0 leaves five normalised values: the three feed-forward b's, then a1 and a2 as
    // c3 and c4.
    BiquadCoefficients const next{b0 / a0, b1 / a0, b2 / a0, a1 / a0, a2 / a0};
    // One sum tells whether all five are finite (an overflowing sum of finite ones is refused too).
    if (!std::isfinite(next.c0 + next.c1 + next.c2 + next.c3 + next.c4)) return false;
    out = next;
    return true;
}

}  // namespace vok

namespace {

// Threshold of settle's fade test, which sums |last input - output| and |previous input|.
constexpr double kSettled = 1e-6;

void Fill(float* out, int32_t count, float value) { std::fill(out, out + count, value); }

// Both channels through one set of coefficients, the left in lane 0 and the right in lane 1 of
// one two-lane vector: the same operations in the same order as BiquadHistory::step, so the
// output is the same bit for bit.
using Double2 = double __attribute__((vector_size(16)));

void StereoStep(float const* inL, float const* inR, float* outL, float* outR, int32_t count,
                vok::BiquadCoefficients const& c, vok::BiquadHistory& left, vok::BiquadHistory& right) {
    Double2 const c0 = Double2{} + c.c0, c1 = Double2{} + c.c1, c2 = Double2{} + c.c2;
    Double2 const c3 = Double2{} + c.c3, c4 = Double2{} + c.c4;
    Double2 x1 = {left.x1, right.x1}, x2 = {left.x2, right.x2};
    Double2 y1 = {left.y1, right.y1}, y2 = {left.y2, right.y2};
    for (int32_t i = 0; i < count; ++i) {
        Double2 const x = {double(inL[i]), double(inR[i])};
        Double2 const y = (c0 * x + c1 * x1 + c2 * x2 - c4 * y2) - c3 * y1;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        outL[i] = vok::BiquadSample(y[0]);
        outR[i] = vok::BiquadSample(y[1]);
    }
    // The stepped histories go back to the caller's copies, which filter stores in left_ and
    // right_.
    left = {x1[0], x2[0], y1[0], y2[0]};
    right = {x1[1], x2[1], y1[1], y2[1]};
}

}  // namespace

SemParametricEQ::SemParametricEQ(gmpi::IMpUnknown* host) : MpBase(host) {
    initializePin(kLeftInput, LeftInput);
    initializePin(kRightInput, RightInput);
    initializePin(kOn, On);
    initializePin(kType, Type);
    initializePin(kGain, Gain);
    initializePin(kFrequency, Frequency);
    initializePin(kBandwidth, Bandwidth);
    initializePin(kLeftOutput, LeftOutput);
    initializePin(kRightOutput, RightOutput);
    initializePin(kScale, Scale);
}

int32_t SemParametricEQ::open() {
    sampleRate_ = vok::FilterSampleRate(getHost()->getSampleRate());
    omega_ = vok::FilterOmega(sampleRate_);
    leftActive_ = rightActive_ = false;
    // The histories and active flags are reset, so each opening starts the filter from silence.
    left_ = {};
    right_ = {};
    return MpBase::open();
}

void SemParametricEQ::design(float gain, float frequency, float bandwidth) {
    // The scale pin maps the frequency pin to Hz, then omega_ turns it into radians per sample.
    // When EqDesign refuses a design, the previous coefficients stay in use.
    double const w = omega_(vok::BiquadScaleHz(frequency, Scale));
    vok::EqDesign(Type, w, gain, bandwidth, coefficients_);
}

void SemParametricEQ::onSetPins() {
    // A pin batch redesigns only for a changed gain, frequency, bandwidth, scale or type, using
    // the control values at the batch.
    if (Frequency.isUpdated() || Bandwidth.isUpdated() || Gain.isUpdated() || Scale.isUpdated() || Type.isUpdated())
        design(Gain.getValue(), Frequency.getValue(), Bandwidth.getValue());
    // Every pin batch wakes both channels and their outputs, undoing earlier settling, since a new
    // value may move the output again.
    leftActive_ = rightActive_ = true;
    LeftOutput.setStreaming(true);
    RightOutput.setStreaming(true);
    static_ = false;
    // Only the three audio-rate controls decide per-sample design; streaming inputs alone leave
    // the fixed coefficients in use.
    bool const controlsStream = Frequency.isStreaming() || Bandwidth.isStreaming() || Gain.isStreaming();
    if (!On)
        setSubProcess(&SemParametricEQ::subProcessBypass);
    else if (controlsStream)
        setSubProcess(&SemParametricEQ::subProcess);
    else
        setSubProcess(&SemParametricEQ::subProcessFixed);
    // The sleep countdown is raised to 2 only when nothing streams; the countdown decides when
    // filter calls doCheck.
    if (!LeftInput.isStreaming() && !RightInput.isStreaming() && !controlsStream) sleep_.RaiseTo(2);
}

template <bool kStreaming>
void SemParametricEQ::filter(int32_t bufferOffset, int32_t sampleFrames) {
    float const* inL = LeftInput.getBuffer() + bufferOffset;
    float const* inR = RightInput.getBuffer() + bufferOffset;
    float const* gain = Gain.getBuffer() + bufferOffset;
    float const* frequency = Frequency.getBuffer() + bufferOffset;
    float const* bandwidth = Bandwidth.getBuffer() + bufferOffset;
    float* outL = LeftOutput.getBuffer() + bufferOffset;
    float* outR = RightOutput.getBuffer() + bufferOffset;
    // The histories are worked on in locals and stored back after the span.
    vok::BiquadHistory left = left_;
    vok::BiquadHistory right = right_;
    if constexpr (kStreaming) {
        // The controls the coefficients were last made for: streaming controls that hold their
        // values cost no new design (NaN never matches, so the first sample designs).
        float lastGain = std::numeric_limits<float>::quiet_NaN(), lastFrequency = lastGain, lastBandwidth = lastGain;
        for (int32_t i = 0; i < sampleFrames; ++i) {
            if (!(gain[i] == lastGain && frequency[i] == lastFrequency && bandwidth[i] == lastBandwidth)) {
                lastGain = gain[i];
                lastFrequency = frequency[i];
                lastBandwidth = bandwidth[i];
                design(lastGain, lastFrequency, lastBandwidth);
            }
            // A settled channel's history is not stepped; its output is filled after the loop
            // instead.
            if (leftActive_) outL[i] = vok::BiquadSample(left.step(inL[i], coefficients_));
            if (rightActive_) outR[i] = vok::BiquadSample(right.step(inR[i], coefficients_));
        }
    } else {
        vok::BiquadCoefficients const c = coefficients_;
        // Only with both channels active is the two-lane path taken; with one settled, only the
        // other is stepped.
        if (leftActive_ && rightActive_) {
            StereoStep(inL, inR, outL, outR, sampleFrames, c, left, right);
        } else if (leftActive_) {
            for (int32_t i = 0; i < sampleFrames; ++i) outL[i] = vok::BiquadSample(left.step(inL[i], c));
        } else if (rightActive_) {
            for (int32_t i = 0; i < sampleFrames; ++i) outR[i] = vok::BiquadSample(right.step(inR[i], c));
        }
    }
    left_ = left;
    right_ = right;
    // A settled channel keeps writing its settled value while the other runs.
    if (!leftActive_) Fill(outL, sampleFrames, vok::BiquadSample(left_.y1));
    if (!rightActive_) Fill(outR, sampleFrames, vok::BiquadSample(right_.y1));
    // doCheck is given the span's last sample index, where settle reads the output.
    if (sleep_.Due()) doCheck(bufferOffset + sampleFrames - 1);
}

void SemParametricEQ::subProcess(int32_t bufferOffset, int32_t sampleFrames) {
    filter<true>(bufferOffset, sampleFrames);
}

void SemParametricEQ::subProcessFixed(int32_t bufferOffset, int32_t sampleFrames) {
    filter<false>(bufferOffset, sampleFrames);
}

void SemParametricEQ::subProcessBypass(int32_t bufferOffset, int32_t sampleFrames) {
    // When off, both inputs pass through without stepping the histories, and this routine never
    // calls doCheck.
    float const* inL = LeftInput.getBuffer() + bufferOffset;
    float const* inR = RightInput.getBuffer() + bufferOffset;
    std::copy(inL, inL + sampleFrames, LeftOutput.getBuffer() + bufferOffset);
    std::copy(inR, inR + sampleFrames, RightOutput.getBuffer() + bufferOffset);
}

void SemParametricEQ::subProcessStatic(int32_t bufferOffset, int32_t sampleFrames) {
    // Both channels are settled: each writes the value from its held history until onSetPins picks
    // another routine.
    Fill(LeftOutput.getBuffer() + bufferOffset, sampleFrames, vok::BiquadSample(left_.y1));
    Fill(RightOutput.getBuffer() + bufferOffset, sampleFrames, vok::BiquadSample(right_.y1));
}

// A channel whose input is constant and whose output has stopped moving (or, with the input at
// 0, has faded below 1e-6) holds its last input and output and stops streaming.
bool SemParametricEQ::settle(AudioInPin const& input, AudioOutPin& output, vok::BiquadHistory& channel,
                             int32_t position, int32_t blockSize) {
    // A streaming input can still move the output, so the channel stays active.
    if (input.isStreaming()) return false;
    double const y = output.getBuffer()[position];
    // Example: last two inputs 0 and an output of 2e-7 give 2e-7 < 1e-6, so the channel counts as
    // faded even though its output has not repeated.
    bool const faded = std::fabs(channel.x1 - y) + std::fabs(channel.x2) < kSettled;
    if (!faded && !vok::OutputRepeats(output.getBuffer(), position, blockSize)) return false;
    channel.hold();
    output.setStreaming(false, position);
    return true;
}

void SemParametricEQ::doCheck(int32_t position) {
    left_.repair();
    right_.repair();
    // Whether anything streams rearms the next check; this runs even when both channels are
    // already settled.
    bool const streams = LeftInput.isStreaming() || RightInput.isStreaming() || Frequency.isStreaming() ||
                         Bandwidth.isStreaming() || Gain.isStreaming();
    vok::RearmFilterCheck(sleep_, streams);
    // Once static, the channels are not tested again until onSetPins clears static_.
    if (static_) return;
    int32_t const blockSize = getHost()->getBlockSize();
    if (leftActive_ && settle(LeftInput, LeftOutput, left_, position, blockSize)) leftActive_ = false;
    if (rightActive_ && settle(RightInput, RightOutput, right_, position, blockSize)) rightActive_ = false;
    // Only with both settled does the routine switch; a single settled channel keeps being filled
    // inside filter.
    if (!leftActive_ && !rightActive_) {
        static_ = true;
        setSubProcess(&SemParametricEQ::subProcessStatic);
    }
}
