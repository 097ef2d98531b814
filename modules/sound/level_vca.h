// Two amplifiers.
//
// SemLevelAdj ("VokLevelAdj") multiplies a signal by a level signal, sample by sample.
//
// SemVCA ("VokVCA"): a voltage-controlled amplifier whose gain follows its control through one
// of four responses (linear, decibel-like, exponential, a decibel table) or a custom "CRVE"
// curve, with a control range switch (centred on 0, or 0..1), an on switch, a linear fade of
// very small gains to silence, and sleep while its output cannot change.
#pragma once

#include <cstdint>

#include "modules/sound/response_curve.h"
#include "platform/gmpi/mp_base.h"

namespace vok {

// The gain rule of the VCA for a constant control.
struct VcaGain {
    static constexpr int32_t kLinear = 0, kDecibel = 1, kExponential = 2, kDecibelTable = 3;
    // The decibel-like and exponential formulas take x up to this (gains below 4e17): beyond it
    // they would overflow to infinity.
    static constexpr float kMaxFormulaInput = 10.0f;

    // The gain for control v: x = v + 0.5 in the centred range (rangeFlag 0), else v; 0 for
    // x <= 0 or NaN; the custom curve read at x when useCustom (0 without a curve), else the
    // response's formula; below x = 0.001 the gain fades linearly to 0.
    float operator()(float v) const;

    int32_t response = kLinear;
    int32_t rangeFlag = 0;  // 1: the control is used unchanged
    bool useCustom = false;
    ResponseCurve const* curve = nullptr;  // the custom curve (read only with useCustom)
};

}  // namespace vok

class SemLevelAdj : public MpBase {
public:
    // Pins, in declaration order: the signal, the level, signal x level.
    enum Pin : int32_t { kSignal, kLevel, kOutput, kPinCount };

    explicit SemLevelAdj(gmpi::IMpUnknown* host);

    void onSetPins() override;
    void subProcess(int32_t bufferOffset, int32_t sampleFrames);

private:
    AudioInPin Signal;
    AudioInPin Level;
    AudioOutPin Output;
};

class SemVCA : public MpBase {
public:
    // Pins, in declaration order: the signal, the gain control, on (off gives gain 0), the
    // response (clamped to 0..3), the output, the control range (kCentred adds 0.5 to the
    // control; any other value takes it as it is), use the custom curve, the "CRVE" curve.
    enum Pin : int32_t { kSignal, kControl, kOn, kResponse, kOutput, kRange, kUseCurve, kCurve, kPinCount };
    static constexpr int32_t kLinear = vok::VcaGain::kLinear, kDecibel = vok::VcaGain::kDecibel,
                             kExponential = vok::VcaGain::kExponential,
                             kDecibelTable = vok::VcaGain::kDecibelTable;  // values of the response pin
    static constexpr int32_t kCentred = 0, kUnit = 1;  // values of the range pin

    explicit SemVCA(gmpi::IMpUnknown* host);

    int32_t open() override;
    void onSetPins() override;

    // The gain for a control value under the current response, range and curve.
    float calculateGain(float v) const { return rule_(v); }

    void subProcessLinear(int32_t bufferOffset, int32_t sampleFrames);
    void subProcessCurve(int32_t bufferOffset, int32_t sampleFrames);
    void subProcessFixed(int32_t bufferOffset, int32_t sampleFrames);
    void subProcessStop(int32_t bufferOffset, int32_t sampleFrames);
    void subProcessSilent(int32_t bufferOffset, int32_t sampleFrames);

private:
    void onCurveChange();
    float offset() const { return rule_.rangeFlag == 0 ? 0.5f : 0.0f; }

    AudioInPin Signal;
    AudioInPin Control;
    BoolInPin On;
    IntInPin Response;
    AudioOutPin Output;
    IntInPin Range;
    BoolInPin UseCurve;
    BlobInPin Curve;

    vok::VcaGain rule_;
    vok::ResponseCurve curve_;  // the table or custom curve the streaming control reads
    float gain_ = 0.0f;         // the gain for the constant control
};
