// SemADSR ("VokADSR"): an attack-decay-sustain-release envelope with exponential segments,
// driven by a gate and a trigger that may change at audio rate, with audio-rate time and
// sustain controls and an output level.
//
// Segment times come from the exponential curve table: a control of 0..1 gives 2 ms .. about
// 9.94 s. Each segment is a one-pole recursion aimed past its end point by a target ratio (the
// curve pin picks 0.01, strongly curved, or 2.0, nearly straight), so that it ends in the time
// its control gives. The output is marked not streaming about a second after the envelope went
// idle, and streaming again as soon as a note starts.
#pragma once

#include <cstdint>

#include "modules/common/sound_helpers.h"
#include "platform/gmpi/mp_base.h"

namespace vok {

// The envelope: its state, value and segment coefficients, stepped one sample at a time. Every
// control is clamped to 0..1 with NaN reading 0 (the shortest time, sustain 0), so the value
// stays within 0..1 and is never NaN whatever the controls do.
//
// The recursion runs in double precision: a segment of 10 s at a high sample rate moves the
// value by less than a single-precision step per sample near its end, where single precision
// would stretch or shrink it by percents, or hold it short of its end for good.
struct AdsrEnvelope {
    enum State : int32_t { kIdle, kAttack, kDecay, kSustain, kRelease };
    static constexpr double kCurvedRatio = 0.01;    // curve pin 1
    static constexpr double kStraightRatio = 2.0;   // any other curve pin value
    static constexpr double kMinimumRatio = 1e-9;

    // Segment length in samples for a time control: (Exp[nearest(v x 511)] x 9.998 + 0.002) x
    // sampleRate. The table must be built.
    static double SegmentSamples(float v, float sampleRate);
    // The per-step multiplier that ends a segment of that many samples aiming ratio beyond its
    // end: e^(-ln((1 + ratio) / ratio) / samples), 0 for no positive length.
    static double Coefficient(double samples, double ratio);

    // The state after open: idle at 0, attack ratio 0.2, decay/release ratio 0.01, every time
    // control at 0, sustain 1.
    void Reset(float sampleRate);

    // One segment's coefficient and base from a time control, under the current ratios.
    void SetAttackRate(float v, float sampleRate);
    void SetDecayRate(float v, float sampleRate);
    void SetReleaseRate(float v, float sampleRate);
    // Sustain clamped to 0..1; the decay base follows.
    void SetSustain(float level);
    // The curve pin: both ratios become r; the bases follow, the coefficients stay as they are
    // until their rates are applied again.
    void SetCurveRatio(double r);
    // A ratio of at least 1e-9 (NaN counts as 1e-9); the bases of the segments that use it
    // follow from their current coefficients.
    void SetTargetRatioA(double r);
    void SetTargetRatioDR(double r);

    // The edge rules for new gate and trigger levels against the remembered ones: a rise of
    // either starts the attack from the current value; otherwise a fall of either releases a
    // sounding envelope. Answers whether an attack started.
    bool Edges(bool gate, bool trigger);

    // One step of the state machine; answers the new value.
    double Step();
    // count steps with the stored coefficients: out[i] = level[i] x value after step i.
    void Run(float const* level, float* out, int32_t count);

    int32_t state = kIdle;
    double value = 0.0;
    bool gateHigh = false;
    bool triggerHigh = false;
    double attackBase = 0.0, attackCoef = 0.0;
    double decayBase = 0.0, decayCoef = 0.0;
    double releaseBase = 0.0, releaseCoef = 0.0;
    double sustain = 0.0;
    double ratioA = 0.0;
    double ratioDR = 0.0;

private:
    // ln((1 + r) / r) of the ratio last asked for, so that a streaming time control costs one
    // exponential per sample.
    class RatioLog {
    public:
        double Of(double ratio);

    private:
        double ratio_ = -1.0;
        double log_ = 0.0;
    };
    RatioLog logA_, logDR_;
};

}  // namespace vok

class SemADSR : public MpBase {
public:
    // Pins, in declaration order: gate and trigger (high above 0; the trigger acts as a second
    // gate), attack, decay, sustain and release controls (0..1), the level that multiplies the
    // envelope, the output, and the curve (kCurved: target ratio 0.01; anything else 2.0).
    enum Pin : int32_t { kGate, kTrigger, kAttack, kDecay, kSustain, kRelease, kLevel, kOutput, kCurve, kPinCount };
    static constexpr int32_t kCurved = 1;  // value of the curve pin

    explicit SemADSR(gmpi::IMpUnknown* host);

    int32_t open() override;
    void onSetPins() override;

    // Scans the gate and trigger for changes and runs the envelope span by span between them.
    void subProcessGate(int32_t bufferOffset, int32_t sampleFrames);

    vok::AdsrEnvelope const& envelope() const { return env_; }

private:
    void subProcessEnv(int32_t start, int32_t count);     // the stored coefficients
    void subProcessEnvAll(int32_t start, int32_t count);  // a time or sustain control streams
    void doCheck(int32_t start, int32_t count);
    void forgetControls();

    AudioInPin Gate;
    AudioInPin Trigger;
    AudioInPin Attack;
    AudioInPin Decay;
    AudioInPin Sustain;
    AudioInPin Release;
    AudioInPin Level;
    AudioOutPin Output;
    IntInPin Curve;

    vok::AdsrEnvelope env_;
    float sampleRate_ = 44100.0f;
    vok::SleepCountdown sleep_;
    bool stopped_ = false;    // the sleep check has marked the output not streaming
    bool streamingControls_ = false;
    // What the streaming routine last applied: the time curve's entries (-1: none yet) and the
    // clamped sustain (NaN: none yet). A time whose entry holds costs no recomputation.
    int32_t lastAttack_ = -1, lastDecay_ = -1, lastRelease_ = -1;
    float lastSustain_ = 0.0f;
};
