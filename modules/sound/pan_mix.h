// Pan and crossfade, built the same way from a position control, a law and an optional custom
// curve.
//
// SemPan ("VokPan") places a mono signal between a left and a right output; SemMix ("VokMix")
// crossfades from input A to input B. The position maps to a fraction x in 0..1, and the two
// gains are the law's curve read at x and at 1 - x: linear, quarter sine (constant power) or
// square root from the vuravidar tables, or a custom curve from a "CRVE" blob.
#pragma once

#include <cstdint>

#include "modules/sound/response_curve.h"
#include "platform/gmpi/blob.h"
#include "platform/gmpi/mp_base.h"

namespace vok {

// The law, the curve and the gains of the two sides that pan and mix share.
class CrossfadeLaw {
public:
    static constexpr int32_t kLinear = 0, kSine = 1, kSquareRoot = 2;

    // The fraction of a position: clamp(base - p, 0, 1) with base 1 for any range but 0 and 0.5
    // for range 0; NaN gives 0.
    static float Fraction(float position, int32_t range) {
        return SafeClamp((range != 0 ? 1.0f : 0.5f) - position, 0.0f, 1.0f);
    }

    // A new law, use-custom flag or blob: the law clamped to 0..2, the curve the custom one
    // (none when the blob does not decode) or the Sin table for the sine law and the Sqr table
    // for any other.
    void SetLaw(int32_t law, bool useCustom, MpBlob const& blob);
    // The gains for a fraction: x and 1 - x for the linear law, the curve at x and at 1 - x
    // otherwise; kept as they are with use-custom and no curve.
    void SetGains(float x);

    // What a pin batch asks: a new law, use-custom flag or blob (lawChanged) sets the law; then
    // that or a new position or range (gainsChanged) sets the gains for the fraction x.
    void Update(bool lawChanged, bool gainsChanged, int32_t law, bool useCustom, MpBlob const& blob, float x);

    // The routine for the present law and curve.
    enum class Routine { kSilent, kLinear, kCurve, kFixed };
    Routine Pick(bool positionStreams) const;

    // The curve's gains at fraction x and 1 - x (only with a curve).
    void CurveGains(float x, float& g1, float& g2) const {
        g1 = curve_.At(x);
        g2 = curve_.At(1.0f - x);
    }

    bool HasCurve() const { return curve_.Valid(); }
    bool Linear() const { return law_ == kLinear && !useCustom_; }
    ResponseCurve const& Curve() const { return curve_; }

    float gain1 = 0.0f;  // left, or A
    float gain2 = 0.0f;  // right, or B

private:
    int32_t law_ = kLinear;
    bool useCustom_ = false;
    ResponseCurve curve_;
};

}  // namespace vok

class SemPan : public MpBase {
public:
    // Pins, in declaration order: the signal, the position, the range (kCentred: -0.5 left ..
    // 0.5 right, 0 centre; any other value 0 left .. 1 right), the law (clamped to 0..2), the
    // left and right outputs, use the custom curve, the "CRVE" curve.
    enum Pin : int32_t { kSignal, kPosition, kRange, kLaw, kLeft, kRight, kUseCurve, kCurve, kPinCount };
    static constexpr int32_t kLinear = vok::CrossfadeLaw::kLinear, kSine = vok::CrossfadeLaw::kSine,
                             kSquareRoot = vok::CrossfadeLaw::kSquareRoot;  // values of the law pin
    static constexpr int32_t kCentred = 0, kUnit = 1;                      // values of the range pin

    explicit SemPan(gmpi::IMpUnknown* host);

    int32_t open() override;
    void onSetPins() override;

    // The gains for a position under the current law and range (left, right: law().gain1, gain2).
    void calculatePan(float position) { law_.SetGains(vok::CrossfadeLaw::Fraction(position, Range)); }
    vok::CrossfadeLaw const& law() const { return law_; }

    void subProcessLinear(int32_t bufferOffset, int32_t sampleFrames);
    void subProcessCurve(int32_t bufferOffset, int32_t sampleFrames);
    void subProcessFixed(int32_t bufferOffset, int32_t sampleFrames);
    void subProcessSilent(int32_t bufferOffset, int32_t sampleFrames);

private:
    AudioInPin Signal;
    AudioInPin Position;
    IntInPin Range;
    IntInPin Law;
    AudioOutPin Left;
    AudioOutPin Right;
    BoolInPin UseCurve;
    BlobInPin Curve;

    vok::CrossfadeLaw law_;
};

class SemMix : public MpBase {
public:
    // Pins, in declaration order: inputs A and B, the position, the range (kCentred: -0.5 all A
    // .. 0.5 all B, 0 equal; any other value 0 all A .. 1 all B), the law (clamped to 0..2), the
    // output, use the custom curve, the "CRVE" curve.
    enum Pin : int32_t { kInputA, kInputB, kPosition, kRange, kLaw, kOutput, kUseCurve, kCurve, kPinCount };
    static constexpr int32_t kLinear = vok::CrossfadeLaw::kLinear, kSine = vok::CrossfadeLaw::kSine,
                             kSquareRoot = vok::CrossfadeLaw::kSquareRoot;  // values of the law pin
    static constexpr int32_t kCentred = 0, kUnit = 1;                      // values of the range pin

    explicit SemMix(gmpi::IMpUnknown* host);

    int32_t open() override;
    void onSetPins() override;

    // The gains for a position under the current law and range (A, B: law().gain1, gain2).
    void calculateMix(float position) { law_.SetGains(vok::CrossfadeLaw::Fraction(position, Range)); }
    vok::CrossfadeLaw const& law() const { return law_; }

    void subProcessLinear(int32_t bufferOffset, int32_t sampleFrames);
    void subProcessCurve(int32_t bufferOffset, int32_t sampleFrames);
    void subProcessFixed(int32_t bufferOffset, int32_t sampleFrames);
    void subProcessSilent(int32_t bufferOffset, int32_t sampleFrames);

private:
    AudioInPin InputA;
    AudioInPin InputB;
    AudioInPin Position;
    IntInPin Range;
    IntInPin Law;
    AudioOutPin Output;
    BoolInPin UseCurve;
    BlobInPin Curve;

    vok::CrossfadeLaw law_;
};
