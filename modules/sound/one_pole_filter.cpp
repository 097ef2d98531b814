/*
 * Builds one-pole filter coefficients and runs the filter. SemFilter1Pole binds one pitch-scale
 * table per sample rate from a process-wide registry at open, and releases it in its destructor.
 * onSetPins picks a routine by type and by whether the cutoff streams, and clears any settled
 * hold. The filtering routines now and then call doCheck, which may switch to subProcessStatic and
 * stop the output streaming once a constant input has settled.
 */
#include "modules/sound/one_pole_filter.h"

#include <algorithm>
#include <cmath>

#include "foundation/numeric.h"

namespace vok {

namespace {

float PoleOf(float hz, float sampleRate) {
    // Frequencies are capped at 0.495 × sampleRate, just under Nyquist; 880 Hz at 44100 Hz gives
    // exp(-0.1254) ≈ 0.882.
    return std::exp(-kFilterTwoPi / sampleRate * std::min(0.495f * sampleRate, hz));
}

// Entry 0 is 27.5 Hz, entry 256 is 880 Hz and entry 512 is 28160 Hz, five octaves each way around
// 880 Hz.
float PitchHz(int32_t i) { return 440.0f * std::exp2(10.0f * float(i) / 512.0f - 4.0f); }

}  // namespace

void FillOnePoleTable(float sampleRate, float* table) {
    for (int32_t i = 0; i < kFilterTableEntries; ++i) table[i] = PoleOf(PitchHz(i), sampleRate);
}

float OnePoleCoefficient(float v, int32_t scale, float sampleRate, float const* table) {
    if (scale != kFilterScalePitch) return PoleOf(LinearScaleHz(v, scale), sampleRate);
    int32_t const i = FilterPitchIndex(v);
    // Without a bound table, the same entry is computed on the spot.
    return table != nullptr ? table[i] : PoleOf(PitchHz(i), sampleRate);
}

}  // namespace vok

namespace {

vok::SharedTableRegistry<SemFilter1Pole::SharedTable>& Registry() {
    // A function-local static, created on first use, so every instance in the process shares one
    // registry.
    static vok::SharedTableRegistry<SemFilter1Pole::SharedTable> registry;
    return registry;
}

constexpr float kSettled = 1e-6f;

}  // namespace

SemFilter1Pole::SemFilter1Pole(gmpi::IMpUnknown* host) : MpBase(host) {
    initializePin(kInput, Input);
    initializePin(kType, Type);
    initializePin(kCutoff, Cutoff);
    initializePin(kOutput, Output);
    initializePin(kScale, Scale);
}

SemFilter1Pole::~SemFilter1Pole() { Registry().Release(table_); }

int32_t SemFilter1Pole::SharedTableCount() { return Registry().Count(); }

int32_t SemFilter1Pole::open() {
    y_ = 0.0f;
    sampleRate_ = vok::FilterSampleRate(getHost()->getSampleRate());
    // The table is bound only once, so reopening does not take a second reference; the lambda
    // fills an entry's coefficients from its sampleRate.
    if (table_ == nullptr)
        table_ = vok::AcquireRateTable(Registry(), sampleRate_, [](SharedTable& entry) {
            vok::FillOnePoleTable(entry.sampleRate, entry.coefficients.data());
        });
    return MpBase::open();
}

void SemFilter1Pole::onSetPins() {
    float const* table = table_ != nullptr ? table_->coefficients.data() : nullptr;
    if (Cutoff.isUpdated() || Scale.isUpdated())
        c_ = vok::OnePoleCoefficient(Cutoff.getValue(), Scale, sampleRate_, table);
    Output.setStreaming(true);
    // Any pin change leaves the settled hold, since a routine is chosen anew below.
    static_ = false;
    highPass_ = Type != kLowPass;
    if (Cutoff.isStreaming()) {
        if (highPass_)
            setSubProcess(&SemFilter1Pole::subProcessHiPass);
        else
            setSubProcess(&SemFilter1Pole::subProcessLoPass);
    } else {
        if (highPass_)
            setSubProcess(&SemFilter1Pole::subProcessHiPassFixed);
        else
            setSubProcess(&SemFilter1Pole::subProcessLoPassFixed);
    }
    // With both inputs constant the output can settle, so the countdown that gates doCheck is
    // raised to 2.
    if (!Input.isStreaming() && !Cutoff.isStreaming()) sleep_.RaiseTo(2);
}

template <bool kHighPass, bool kStreaming>
void SemFilter1Pole::filter(int32_t bufferOffset, int32_t sampleFrames) {
    float const* in = Input.getBuffer() + bufferOffset;
    float const* cutoff = Cutoff.getBuffer() + bufferOffset;
    float* out = Output.getBuffer() + bufferOffset;
    float const* table = table_ != nullptr ? table_->coefficients.data() : nullptr;
    int32_t const scale = Scale;
    float y = y_;
    float c = c_;
    for (int32_t i = 0; i < sampleFrames; ++i) {
        if constexpr (kStreaming) c = vok::OnePoleCoefficient(cutoff[i], scale, sampleRate_, table);
        float const x = in[i];
        // Example: c = 0.882, y = 0 and x = 1 give y = 0.118; the high-pass output x - y is then
        // 0.882.
        vok::OnePoleStep(y, x, c);
        out[i] = kHighPass ? x - y : y;
    }
    y_ = y;
    // c_ keeps the last per-sample coefficient for the next span.
    c_ = c;
    // The check looks at the last sample of the span.
    if (sleep_.Due()) doCheck(bufferOffset + sampleFrames - 1);
}

void SemFilter1Pole::subProcessLoPass(int32_t bufferOffset, int32_t sampleFrames) {
    filter<false, true>(bufferOffset, sampleFrames);
}

void SemFilter1Pole::subProcessHiPass(int32_t bufferOffset, int32_t sampleFrames) {
    filter<true, true>(bufferOffset, sampleFrames);
}

void SemFilter1Pole::subProcessLoPassFixed(int32_t bufferOffset, int32_t sampleFrames) {
    filter<false, false>(bufferOffset, sampleFrames);
}

void SemFilter1Pole::subProcessHiPassFixed(int32_t bufferOffset, int32_t sampleFrames) {
    filter<true, false>(bufferOffset, sampleFrames);
}

void SemFilter1Pole::subProcessStatic(int32_t bufferOffset, int32_t sampleFrames) {
    float* out = Output.getBuffer() + bufferOffset;
    // A settled constant input passes through the low-pass unchanged and gives 0 from the
    // high-pass.
    std::fill(out, out + sampleFrames, highPass_ ? 0.0f : y_);
}

// Every few spans: a broken state starts again from silence; a constant input whose output has
// stopped moving (or come within 1e-6 of it) makes the filter hold that input's value.
void SemFilter1Pole::doCheck(int32_t position) {
    if (!std::isfinite(y_)) y_ = 0.0f;
    vok::RearmFilterCheck(sleep_, Input.isStreaming() || Cutoff.isStreaming());
    if (static_ || Input.isStreaming()) return;
    float const x = Input.getBuffer()[position];
    // Hold when the output has stopped changing over the block, or when the state is within 1e-6
    // of the input.
    if (!vok::OutputRepeats(Output.getBuffer(), position, getHost()->getBlockSize()) && !(std::fabs(x - y_) < kSettled))
        return;
    // The state snaps to the input, so the held value and any later filtering start from it
    // exactly.
    y_ = x;
    static_ = true;
    setSubProcess(&SemFilter1Pole::subProcessStatic);
    // The output is marked constant from this sample on, so the host can put the module to sleep.
    Output.setStreaming(false, position);
}
