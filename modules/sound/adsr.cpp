/*
 * Implements the envelope's coefficient maths, its stepping one sample at a time and span by span,
 * and the SemADSR module that drives it from its gate, trigger and control pins. Each segment
 * follows e = e·coef + base, where coef comes from the segment length and ratio, and base from the
 * ratio and the segment's end level. Every setter therefore rebuilds a base whenever its
 * coefficient, a ratio or sustain changes. The module splits each block at gate or trigger changes
 * and runs the envelope between them, with stored coefficients or with per-sample controls. A
 * periodic check marks the output not streaming once the envelope is idle.
 */
#include "modules/sound/adsr.h"

#include <cmath>
#include <limits>

#include "foundation/curves.h"
#include "foundation/numeric.h"
#include "modules/sound/response_curve.h"

namespace vok {

namespace {

// The ratios before the curve pin applies; Reset starts from them.
constexpr double kOpenAttackRatio = 0.2;
constexpr double kOpenDecayReleaseRatio = 0.01;

// The lower bound keeps ln((1 + r) / r) finite, since a ratio of 0 would divide by zero there.
double Ratio(double r) { return r >= AdsrEnvelope::kMinimumRatio ? r : AdsrEnvelope::kMinimumRatio; }

// e^(-log / samples), 0 for no positive length: Coefficient with ln((1 + ratio) / ratio) given.
double CoefficientFromLog(double samples, double log) { return samples > 0.0 ? std::exp(-log / samples) : 0.0; }

}  // namespace

double AdsrEnvelope::SegmentSamples(float v, float sampleRate) {
    // Example: a lookup of 0 gives 0.002 s, which is 88.2 samples at 44.1 kHz.
    return (double(VuravidarCurve::LookupTableExp.Lookup(v)) * 9.998 + 0.002) * double(sampleRate);
}

double AdsrEnvelope::Coefficient(double samples, double ratio) {
    // Worked: 100 samples with ratio 0.01 give ln(101) ≈ 4.615, so the coefficient is e^(-0.04615)
    // ≈ 0.9549.
    return CoefficientFromLog(samples, std::log((1.0 + ratio) / ratio));
}

double AdsrEnvelope::RatioLog::Of(double ratio) {
    // The initial -1 makes the first call compute the log; a NaN ratio equals nothing, so it is
    // recomputed on each call.
    if (!(ratio == ratio_)) {
        ratio_ = ratio;
        log_ = std::log((1.0 + ratio) / ratio);
    }
    return log_;
}

void AdsrEnvelope::Reset(float sampleRate) {
    state = kIdle;
    value = 0.0;
    // The ratios are set before the rate setters because those read them; the decay base built
    // with sustain 0 is rebuilt by SetSustain(1).
    ratioA = kOpenAttackRatio;
    ratioDR = kOpenDecayReleaseRatio;
    sustain = 0.0;
    SetAttackRate(0.0f, sampleRate);
    SetDecayRate(0.0f, sampleRate);
    SetReleaseRate(0.0f, sampleRate);
    SetSustain(1.0f);
}

void AdsrEnvelope::SetAttackRate(float v, float sampleRate) {
    attackCoef = CoefficientFromLog(SegmentSamples(v, sampleRate), logA_.Of(ratioA));
    // The recursion's fixed point is base / (1 - coef) = 1 + ratio, so the attack heads past 1 and
    // crosses it after the segment's length.
    attackBase = (1.0 - attackCoef) * (ratioA + 1.0);
}

void AdsrEnvelope::SetDecayRate(float v, float sampleRate) {
    decayCoef = CoefficientFromLog(SegmentSamples(v, sampleRate), logDR_.Of(ratioDR));
    // The fixed point is sustain - ratio, so the decay crosses sustain from above.
    decayBase = (1.0 - decayCoef) * (sustain - ratioDR);
}

void AdsrEnvelope::SetReleaseRate(float v, float sampleRate) {
    releaseCoef = CoefficientFromLog(SegmentSamples(v, sampleRate), logDR_.Of(ratioDR));
    // The fixed point is -ratio, so the release crosses 0.
    releaseBase = -((1.0 - releaseCoef) * ratioDR);
}

void AdsrEnvelope::SetSustain(float level) {
    sustain = SafeClamp(level, 0.0f, 1.0f);
    // Only the decay's target depends on sustain, so only the decay base is rebuilt here.
    decayBase = (1.0 - decayCoef) * (sustain - ratioDR);
}

void AdsrEnvelope::SetCurveRatio(double r) {
    ratioA = r;
    ratioDR = r;
    attackBase = (1.0 - attackCoef) * (1.0 + r);
    decayBase = (1.0 - decayCoef) * (sustain - r);
    releaseBase = (1.0 - releaseCoef) * -r;
}

void AdsrEnvelope::SetTargetRatioA(double r) {
    ratioA = Ratio(r);
    attackBase = (1.0 - attackCoef) * (ratioA + 1.0);
}

void AdsrEnvelope::SetTargetRatioDR(double r) {
    ratioDR = Ratio(r);
    decayBase = (1.0 - decayCoef) * (sustain - ratioDR);
    releaseBase = -((1.0 - releaseCoef) * ratioDR);
}

bool AdsrEnvelope::Edges(bool gate, bool trigger) {
    // Both remembered levels update before the state changes, so the next call compares against
    // these; a rise on either input wins over a fall on the other.
    bool const rose = (trigger && !triggerHigh) || (gate && !gateHigh);
    bool const fell = (!trigger && triggerHigh) || (!gate && gateHigh);
    gateHigh = gate;
    triggerHigh = trigger;
    if (rose) {
        state = kAttack;
        return true;
    }
    // An idle envelope stays idle on a fall; attack, decay and sustain all go to release.
    if (fell && state != kIdle) state = kRelease;
    return false;
}

double AdsrEnvelope::Step() {
    switch (state) {
        case kAttack:
            value = value * attackCoef + attackBase;
            // Clamping to the end point keeps the last step's overshoot out of the value.
            if (value >= 1.0) {
                value = 1.0;
                state = kDecay;
            }
            break;
        case kDecay:
            value = value * decayCoef + decayBase;
            if (value <= sustain) {
                value = sustain;
                state = kSustain;
            }
            break;
        case kRelease:
            value = value * releaseCoef + releaseBase;
            if (value <= 0.0) {
                value = 0.0;
                state = kIdle;
            }
            break;
        default:  // idle and sustain hold the value
            break;
    }
    return value;
}

namespace {

// Steps a segment e = e c + b until it passes its end (Ended(e)) or the span ends; answers the
// index of the sample that ended it, or count.
template <class Ended>
int32_t RunSegment(double& e, double c, double b, Ended ended, float const* level, float* out, int32_t i, int32_t count) {
    for (; i < count; ++i) {
        // A step that would pass the end is not stored; the caller writes the exact end value at
        // that index instead.
        double const next = e * c + b;
        if (ended(next)) return i;
        e = next;
        out[i] = level[i] * float(e);
    }
    return i;
}

}  // namespace

void AdsrEnvelope::Run(float const* level, float* out, int32_t count) {
    // Segment by segment: the state changes at most once per segment end, and idle and sustain
    // hold their value to the end of the span (only an edge, which ends the span, leaves them).
    int32_t i = 0;
    while (i < count) {
        double e = value;
        int32_t end = count;
        double endValue = 0.0;
        int32_t nextState = state;
        switch (state) {
            case kAttack:
                // Example: in a 64-sample span where the attack would cross 1 at i = 10, samples
                // 0..9 come from the recursion, sample 10 is level·1, and the decay runs from 11.
                end = RunSegment(e, attackCoef, attackBase, [](double v) { return v >= 1.0; }, level, out, i, count);
                endValue = 1.0;
                nextState = kDecay;
                break;
            case kDecay: {
                // The sustain is copied for the lambda; the decay ends at the sustain in force
                // when the segment runs.
                double const s = sustain;
                end = RunSegment(e, decayCoef, decayBase, [s](double v) { return v <= s; }, level, out, i, count);
                endValue = s;
                nextState = kSustain;
                break;
            }
            case kRelease:
                end = RunSegment(e, releaseCoef, releaseBase, [](double v) { return v <= 0.0; }, level, out, i, count);
                endValue = 0.0;
                nextState = kIdle;
                break;
            default: {
                // Idle and sustain write the held value to the end of the span; end stays count,
                // so the loop finishes.
                float const held = float(e);
                for (; i < count; ++i) out[i] = level[i] * held;
                break;
            }
        }
        // end < count means the segment passed its end at that sample, which gets the exact end
        // value; the next state starts one sample later.
        if (end < count) {
            e = endValue;
            state = nextState;
            out[end] = level[end] * float(e);
            i = end + 1;
        } else {
            i = count;
        }
        // Stored back so that Step and the next Run continue from the value reached.
        value = e;
    }
}

}  // namespace vok

namespace {

// The entry of the time curve a control reads, 0 .. 511 (VuravidarCurve::Index).
int32_t TimeEntry(float v) { return vok::CurveIndex(v, 511); }

}  // namespace

SemADSR::SemADSR(gmpi::IMpUnknown* host) : MpBase(host) {
    initializePin(kGate, Gate);
    initializePin(kTrigger, Trigger);
    initializePin(kAttack, Attack);
    initializePin(kDecay, Decay);
    initializePin(kSustain, Sustain);
    initializePin(kRelease, Release);
    initializePin(kLevel, Level);
    initializePin(kOutput, Output);
    initializePin(kCurve, Curve);
}

int32_t SemADSR::open() {
    // The tables must exist before Reset reads the exponential table through SegmentSamples.
    vok::VuravidarCurve::BuildTableExp();
    vok::VuravidarCurve::BuildTableDb();
    sampleRate_ = getHost()->getSampleRate();
    env_.Reset(sampleRate_);
    // Clears the last-applied markers so that the first streaming sample recomputes every control.
    forgetControls();
    setSubProcess(&SemADSR::subProcessGate);
    return MpBase::open();
}

void SemADSR::forgetControls() {
    lastAttack_ = lastDecay_ = lastRelease_ = -1;
    lastSustain_ = std::numeric_limits<float>::quiet_NaN();
}

void SemADSR::onSetPins() {
    if (Attack.isUpdated()) env_.SetAttackRate(Attack.getValue(), sampleRate_);
    if (Decay.isUpdated()) {
        // Sustain is written before the decay rate so that the decay base uses the current
        // sustain, even when sustain itself did not change.
        env_.sustain = vok::SafeClamp(Sustain.getValue(), 0.0f, 1.0f);
        env_.SetDecayRate(Decay.getValue(), sampleRate_);
    }
    if (Release.isUpdated()) env_.SetReleaseRate(Release.getValue(), sampleRate_);
    if (Sustain.isUpdated()) env_.SetSustain(Sustain.getValue());
    if (Curve.isUpdated())
        env_.SetCurveRatio(Curve == kCurved ? vok::AdsrEnvelope::kCurvedRatio : vok::AdsrEnvelope::kStraightRatio);
    // Cleared after any pin update, because the setters above may have replaced what the streaming
    // routine last applied.
    forgetControls();

    // Any pin change wakes the output; the sleep check may stop it again later.
    Output.setStreaming(true);
    stopped_ = false;
    streamingControls_ =
        Attack.isStreaming() || Decay.isStreaming() || Sustain.isStreaming() || Release.isStreaming();
    // Static gate and trigger levels take effect here; streaming ones are scanned sample by sample
    // in subProcessGate.
    if (!Gate.isStreaming() && !Trigger.isStreaming()) env_.Edges(Gate.getValue() > 0.0f, Trigger.getValue() > 0.0f);
    setSubProcess(&SemADSR::subProcessGate);
}

void SemADSR::subProcessGate(int32_t bufferOffset, int32_t sampleFrames) {
    float const* gate = Gate.getBuffer();
    float const* trigger = Trigger.getBuffer();
    int32_t const end = bufferOffset + sampleFrames;
    int32_t position = bufferOffset;
    while (position < end) {
        bool const gateHigh = env_.gateHigh, triggerHigh = env_.triggerHigh;
        int32_t change = position;
        while (change < end && (gate[change] > 0.0f) == gateHigh && (trigger[change] > 0.0f) == triggerHigh) ++change;
        if (change > position) {
            if (streamingControls_)
                subProcessEnvAll(position, change - position);
            else
                subProcessEnv(position, change - position);
        }
        if (change == end) break;
        // Edges updates the remembered levels, so the next scan starts at this sample and compares
        // against them.
        bool const attack = env_.Edges(gate[change] > 0.0f, trigger[change] > 0.0f);
        if (attack && stopped_) {
            // A note on a streaming gate: no onSetPins comes to wake the output.
            Output.setStreaming(true, change);
            stopped_ = false;
        }
        position = change;
    }
    // The sleep check runs at most once per block, after all of its spans.
    if (sleep_.Due()) doCheck(bufferOffset, sampleFrames);
}

void SemADSR::subProcessEnv(int32_t start, int32_t count) {
    env_.Run(Level.getBuffer() + start, Output.getBuffer() + start, count);
}

void SemADSR::subProcessEnvAll(int32_t start, int32_t count) {
    float const* attack = Attack.getBuffer() + start;
    float const* decay = Decay.getBuffer() + start;
    float const* sustain = Sustain.getBuffer() + start;
    float const* release = Release.getBuffer() + start;
    float const* levels = Level.getBuffer() + start;
    float* out = Output.getBuffer() + start;
    for (int32_t i = 0; i < count; ++i) {
        // What setting sustain, decay, attack and release from this sample's controls gives:
        // a time's coefficient follows from the entry of the time curve its control reads, so
        // it is recomputed only where that entry changes.
        float const level = vok::SafeClamp(sustain[i], 0.0f, 1.0f);
        int32_t const d = TimeEntry(decay[i]), a = TimeEntry(attack[i]), r = TimeEntry(release[i]);
        // When the decay's entry changes, sustain is written first so the new decay base uses this
        // sample's sustain; otherwise only a sustain change rebuilds the decay base.
        if (d != lastDecay_) {
            env_.sustain = level;
            env_.SetDecayRate(decay[i], sampleRate_);
            lastDecay_ = d;
            lastSustain_ = level;
        } else if (!(level == lastSustain_)) {
            env_.SetSustain(level);
            lastSustain_ = level;
        }
        if (a != lastAttack_) {
            env_.SetAttackRate(attack[i], sampleRate_);
            lastAttack_ = a;
        }
        if (r != lastRelease_) {
            env_.SetReleaseRate(release[i], sampleRate_);
            lastRelease_ = r;
        }
        // Steps one sample at a time because the coefficients may change at any sample.
        out[i] = levels[i] * float(env_.Step());
    }
}

void SemADSR::doCheck(int32_t start, int32_t count) {
    sleep_.SetPerSecond(sampleRate_, count);
    // Returns while the envelope sounds or the output is already stopped; otherwise the output
    // stops streaming from the block's last sample.
    if (stopped_ || env_.state != vok::AdsrEnvelope::kIdle) return;
    Output.setStreaming(false, start + count - 1);
    stopped_ = true;
}
