/*
 * Implements two gain stages for the host's audio graph: SemLevelAdj multiplies two buffers, and
 * SemVCA turns its control into a gain through vok::VcaGain. VcaGain's state, rule_, holds the
 * response, range and custom-curve flags and points at curve_. SemVCA's onSetPins copies changed
 * pins into rule_, refreshes curve_ through onCurveChange, recomputes the constant gain_, then
 * picks a routine. A streaming control is read per sample, directly for the linear response and
 * through curve_ otherwise; a constant control scales the signal by gain_. open must run first,
 * since it builds the shared lookup tables that onCurveChange points curve_ at.
 */
#include "modules/sound/level_vca.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "foundation/curves.h"
#include "foundation/numeric.h"
#include "modules/sound/gain_blocks.h"

namespace vok {

namespace {

constexpr float kFadeBelow = 0.001f;

}  // namespace

float VcaGain::operator()(float v) const {
    // In the centred range a control of -0.5 gives x = 0 and a control of 0.5 gives x = 1.
    float const x = rangeFlag == 0 ? v + 0.5f : v;
    if (!(x > 0.0f)) return 0.0f;  // NaN too
    float g;
    if (useCustom) {
        g = curve != nullptr && curve->Valid() ? curve->At(x) : 0.0f;
    } else {
        switch (response) {
            case kDecibel: {
                // Decibel-like response: x = 1 gives d = 0 and gain 1; x = 0.5 gives d ≈ -1.944
                // and gain 10^-0.972 ≈ 0.107.
                float d = (std::min(x, kMaxFormulaInput) - 1.0f) * 3.8888888f;
                // Below d = -3.5 the slope doubles, so the gain falls faster near x = 0: x = 0.05
                // gives d ≈ -3.694, bent to ≈ -3.889, and gain ≈ 0.0114.
                if (d < -3.5f) d = 2.0f * (d + 3.5f) - 3.5f;
                g = std::pow(10.0f, d / 2.0f);
                break;
            }
            case kExponential:
                // Exponential response scaled so that x = 1 gives 1 and x = 0 gives about 0, since
                // (1 - e^-3) × 1.0523957 is about 1.
                g = (1.0f - std::exp(-3.0f * (1.0f - std::min(x, kMaxFormulaInput)))) * -1.0523957f + 1.0f;
                break;
            case kDecibelTable: g = VuravidarCurve::LookupTableDbAdj.Lookup(x); break;
            default: g = x; break;
        }
    }
    // Linear fade to silence: the factor x × 1000 is 1 at x = 0.001, so the gain is continuous
    // there, and x = 0.0005 halves it.
    if (x < kFadeBelow) g = x * g * 1000.0f;
    return g;
}

}  // namespace vok

// ---------------------------------------------------------------------------------------
// SemLevelAdj

SemLevelAdj::SemLevelAdj(gmpi::IMpUnknown* host) : MpBase(host) {
    initializePin(kSignal, Signal);
    initializePin(kLevel, Level);
    initializePin(kOutput, Output);
}

void SemLevelAdj::onSetPins() {
    // The product can change only while an input streams; with both inputs constant the host may
    // sleep the module.
    bool const streaming = Signal.isStreaming() || Level.isStreaming();
    Output.setStreaming(streaming);
    setSleep(!streaming);
    setSubProcess(&SemLevelAdj::subProcess);
}

void SemLevelAdj::subProcess(int32_t bufferOffset, int32_t sampleFrames) {
    vok::MultiplyBlock(Signal.getBuffer() + bufferOffset, Level.getBuffer() + bufferOffset,
                       Output.getBuffer() + bufferOffset, sampleFrames);
}

// ---------------------------------------------------------------------------------------
// SemVCA

SemVCA::SemVCA(gmpi::IMpUnknown* host) : MpBase(host) {
    initializePin(kSignal, Signal);
    initializePin(kControl, Control);
    initializePin(kOn, On);
    initializePin(kResponse, Response);
    initializePin(kOutput, Output);
    initializePin(kRange, Range);
    initializePin(kUseCurve, UseCurve);
    initializePin(kCurve, Curve);
    // rule_ keeps a pointer to curve_, so the custom curve it reads is always the member that
    // onCurveChange refreshes.
    rule_.curve = &curve_;
}

int32_t SemVCA::open() {
    // The tables are built before onCurveChange, which points curve_ at them; the silent routine
    // covers the spans before the first onSetPins.
    vok::VuravidarCurve::BuildTableExp();
    vok::VuravidarCurve::BuildTableDb();
    vok::VuravidarCurve::BuildTableDbAdj();
    onCurveChange();
    setSubProcess(&SemVCA::subProcessSilent);
    return MpBase::open();
}

void SemVCA::onCurveChange() {
    // With the custom curve on, the Curve blob is used whatever the response pin says.
    if (rule_.useCustom) {
        curve_.UseCustom(Curve);
        return;
    }
    switch (rule_.response) {
        case kDecibel: curve_.UseTable(vok::VuravidarCurve::LookupTableDb); break;
        case kExponential: curve_.UseTable(vok::VuravidarCurve::LookupTableExp); break;
        case kDecibelTable: curve_.UseTable(vok::VuravidarCurve::LookupTableDbAdj); break;
        default: break;  // the linear response reads no curve: the one in use stays
    }
}

void SemVCA::onSetPins() {
    float const control = Control.getValue();
    // A constant signal only sleeps where the control cannot change the output: while the
    // control streams, a constant signal other than 0 still follows it.
    bool active = Signal.isStreaming() || (Control.isStreaming() && Signal.getValue() != 0.0f);
    // A constant control at exactly this value (-5 in the centred range, 0 in the unit range)
    // gives gain 0, so the module may sleep.
    float const silentValue = Range == 0 ? -5.0f : 0.0f;
    if (!Control.isStreaming() && control == silentValue) active = false;

    // Response and curve are applied before the gain is recomputed, since calculateGain reads
    // rule_ and curve_.
    if (Response.isUpdated() || UseCurve.isUpdated() || Curve.isUpdated()) {
        rule_.response = std::clamp(Response.getValue(), 0, 3);
        rule_.useCustom = UseCurve;
        onCurveChange();
        gain_ = calculateGain(control);
    }
    if (Control.isUpdated()) gain_ = calculateGain(control);
    if (On && On.isUpdated()) gain_ = calculateGain(control);
    // Range comes last so that, when it changes in the same batch as the control, the final gain_
    // uses the new offset.
    if (Range.isUpdated()) {
        rule_.rangeFlag = std::clamp(Range.getValue(), 0, 1);
        gain_ = calculateGain(control);
    }
    // Off is silence whatever else changed in this batch.
    if (!On) {
        gain_ = 0.0f;
        active = false;
    }

    Output.setStreaming(active);
    setSleep(!active);
    if (!active) {
        setSubProcess(&SemVCA::subProcessStop);
    } else if (Control.isStreaming()) {
        // Any response but linear reads the control through curve_; an invalid curve gives silence
        // instead of being read.
        if (rule_.useCustom || rule_.response != kLinear) {
            if (curve_.Valid())
                setSubProcess(&SemVCA::subProcessCurve);
            else
                setSubProcess(&SemVCA::subProcessSilent);
        } else {
            setSubProcess(&SemVCA::subProcessLinear);
        }
    } else {
        // A constant control: gain_ already holds its gain.
        setSubProcess(&SemVCA::subProcessFixed);
    }
}

void SemVCA::subProcessLinear(int32_t bufferOffset, int32_t sampleFrames) {
    vok::RampGainBlock(Signal.getBuffer() + bufferOffset, Control.getBuffer() + bufferOffset, offset(),
                       Output.getBuffer() + bufferOffset, sampleFrames);
}

void SemVCA::subProcessCurve(int32_t bufferOffset, int32_t sampleFrames) {
    float const* signal = Signal.getBuffer() + bufferOffset;
    float const* control = Control.getBuffer() + bufferOffset;
    float* out = Output.getBuffer() + bufferOffset;
    float const* points = curve_.Points();
    int32_t const last = curve_.Last();
    float const add = offset();
    auto one = [&](int32_t i) {
        float const c = control[i];
        // Controls above 1 go through calculateGain, whose formulas take x up to kMaxFormulaInput;
        // the others index the table at x = c + add.
        float const g = c > 1.0f ? calculateGain(c) : points[vok::CurveIndex(c + add, last)];
        out[i] = g * signal[i];
    };
    int32_t i = 0;
#if defined(__SSE2__)
    // Four at a time; a group with a control above 1 (read through the formula) one by one.
    __m128 const adds = _mm_set1_ps(add), ones = _mm_set1_ps(1.0f);
    for (; i + 4 <= sampleFrames; i += 4) {
        __m128 const c = _mm_loadu_ps(control + i);
        if (_mm_movemask_ps(_mm_cmpgt_ps(c, ones)) != 0) {
            for (int32_t k = i; k < i + 4; ++k) one(k);
            continue;
        }
        alignas(16) int32_t index[4];
        vok::CurveIndex4(_mm_add_ps(c, adds), last, index);
        // Gathers the four table gains and multiplies them by four signal samples in one store.
        _mm_storeu_ps(out + i, _mm_mul_ps(vok::Gather4(points, index), _mm_loadu_ps(signal + i)));
    }
#endif
    // The remaining samples, and every sample when SSE2 is not available.
    for (; i < sampleFrames; ++i) one(i);
}

void SemVCA::subProcessFixed(int32_t bufferOffset, int32_t sampleFrames) {
    vok::ScaleBlock(Signal.getBuffer() + bufferOffset, gain_, Output.getBuffer() + bufferOffset, sampleFrames);
}

void SemVCA::subProcessStop(int32_t bufferOffset, int32_t sampleFrames) {
    float* out = Output.getBuffer() + bufferOffset;
    // Used only while the output does not stream: the signal is then constant, so its first sample
    // times gain_ fills the span (0 when off).
    std::fill(out, out + sampleFrames, Signal.getBuffer()[bufferOffset] * gain_);
}

void SemVCA::subProcessSilent(int32_t bufferOffset, int32_t sampleFrames) {
    // Chosen at open, and whenever the curve is invalid.
    std::memset(Output.getBuffer() + bufferOffset, 0, size_t(sampleFrames) * sizeof(float));
}
