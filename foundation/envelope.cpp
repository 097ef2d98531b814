/*
 * Steps an exponential ADSR envelope one sample at a time, and walks the integer points of a line.
 * Each ADSR setter stores its input and then recomputes the coefficient and base of every segment
 * that depends on it. Process applies output × coefficient + base for the current state, clamps at
 * the segment's end and moves to the next state. DeltaGen::Start sets up the Bresenham error
 * terms, each Gen advances one point, and PreformGen reports the whole line to a listener.
 */
#include "foundation/envelope.h"

#include "foundation/curves.h"

#include <cfloat>
#include <cmath>
#include <cstdlib>

namespace vok {

// ---------------------------------------------------------------------------------------
// ADSR

namespace {

// Ratios stay within 1e-9 .. FLT_MAX: NaN and tiny ratios become 1e-9, an infinite one the
// largest finite ratio (a flat segment), never a NaN coefficient.
float ClampRatio(float ratio) { return std::fmin(std::fmax(ratio, 1e-9f), FLT_MAX); }

}  // namespace

ADSR::ADSR() { VuravidarCurve::BuildTableExp(); }

float ADSR::SegmentSamples(float v, float sampleRate) {
    // The method is static and may run before any ADSR is constructed, so the table is built here
    // too. At 48 kHz a control of 0 gives 0.002 × 48000 = 96 samples.
    VuravidarCurve::BuildTableExp();
    return (VuravidarCurve::LookupTableExp.Lookup(v) * 9.998f + 0.002f) * sampleRate;
}

float ADSR::Coefficient(float samples, float ratio) {
    // Zero, negative and NaN lengths give 0, so the first step jumps straight to the base. For
    // attack that is 1 + ratio, which is at least 1, so the segment ends in one step.
    if (!(samples > 0.0f)) return 0.0f;
    // The distance to the aim shrinks by ratio / (1 + ratio) over `samples` steps. For ratio 0.3
    // over 100 samples: ln(4.333) / 100 = 0.01466, giving e^-0.01466 ≈ 0.98545.
    return std::exp(-std::log((1.0f + ratio) / ratio) / samples);
}

void ADSR::UpdateAttack() {
    attackCoef = Coefficient(attackSamples, targetRatioA);
    // The recurrence settles at base / (1 − coef) = 1 + ratio. Aiming above 1 is what makes the
    // attack cross 1 and end; decay aims at sustain − ratio and release at −ratio in the same way.
    attackBase = (1.0f + targetRatioA) * (1.0f - attackCoef);
}

void ADSR::UpdateDecay() {
    decayCoef = Coefficient(decaySamples, targetRatioDR);
    decayBase = (sustainLevel - targetRatioDR) * (1.0f - decayCoef);
}

void ADSR::UpdateRelease() {
    releaseCoef = Coefficient(releaseSamples, targetRatioDR);
    releaseBase = -targetRatioDR * (1.0f - releaseCoef);
}

void ADSR::SetAttack(float v, float sampleRate) {
    attackSamples = SegmentSamples(v, sampleRate);
    UpdateAttack();
}

void ADSR::SetDecay(float v, float sampleRate) {
    decaySamples = SegmentSamples(v, sampleRate);
    UpdateDecay();
}

void ADSR::SetRelease(float v, float sampleRate) {
    releaseSamples = SegmentSamples(v, sampleRate);
    UpdateRelease();
}

void ADSR::SetTargetRatioA(float ratio) {
    targetRatioA = ClampRatio(ratio);
    UpdateAttack();
}

void ADSR::SetTargetRatioDR(float ratio) {
    targetRatioDR = ClampRatio(ratio);
    // Decay and release share this ratio, so both are recomputed.
    UpdateDecay();
    UpdateRelease();
}

void ADSR::SetSustainLevel(float level) {
    sustainLevel = level > 0.0f ? (level < 1.0f ? level : 1.0f) : 0.0f;
    // The decay's aim depends on the sustain level.
    UpdateDecay();
}

float ADSR::Process() {
    switch (state) {
        case kAttack:
            output = output * attackCoef + attackBase;
            if (output >= 1.0f) {
                output = 1.0f;
                state = kDecay;
            }
            break;
        case kDecay:
            output = output * decayCoef + decayBase;
            if (output <= sustainLevel) {
                output = sustainLevel;
                state = kSustain;
            }
            break;
        case kRelease:
            output = output * releaseCoef + releaseBase;
            if (output <= 0.0f) {
                output = 0.0f;
                state = kIdle;
            }
            break;
        // Idle and sustain hold the output unchanged.
        default:
            break;
    }
    return output;
}

// ---------------------------------------------------------------------------------------
// DeltaGen

bool DeltaGen::Start(int x0, int y0, int x1, int y1) {
    if (x0 == x1 && y0 == y1) return false;
    int64_t const dx = std::llabs(int64_t(x1) - x0);
    int64_t const dy = std::llabs(int64_t(y1) - y0);
    if (dx > kMaxDelta || dy > kMaxDelta) return false;
    int32_t const sx = x1 < x0 ? -1 : 1;
    int32_t const sy = y1 < y0 ? -1 : 1;
    // Ties go to x-major, so a diagonal line steps along x.
    steep = dy > dx;
    if (steep) {
        majorDelta = int32_t(dy);
        minorDelta = int32_t(dx);
        majorStep = sy;
        minorStep = sx;
    } else {
        majorDelta = int32_t(dx);
        minorDelta = int32_t(dy);
        majorStep = sx;
        minorStep = sy;
    }
    straightIncrement = 2 * minorDelta;
    diagonalIncrement = 2 * (minorDelta - majorDelta);
    // For (0,0) to (3,1): major 3, minor 1, error −1, straight 2, diagonal −4. The steps then give
    // (1,0) with error 1, (2,1) with error −3, and (3,1).
    error = 2 * minorDelta - majorDelta;
    x = x0;
    y = y0;
    endX = x1;
    endY = y1;
    return true;
}

bool DeltaGen::Gen() {
    if (x == endX && y == endY) return false;
    if (steep) y += majorStep;
    else x += majorStep;
    if (error < 0) {
        error += straightIncrement;
    } else {
        if (steep) x += minorStep;
        else y += minorStep;
        error += diagonalIncrement;
    }
    return true;
}

bool DeltaGen::PreformGen(int x0, int y0, int x1, int y1, OnDeltaGenListener* listener) {
    if (!listener || !Start(x0, y0, x1, y1)) return false;
    // The start point is reported before the first step.
    listener->OnDeltaGen(x, y);
    // The line reaches its end after exactly majorDelta steps; the count only guards the loop.
    for (int32_t step = 0; step < majorDelta && Gen(); ++step) listener->OnDeltaGen(x, y);
    return true;
}

}  // namespace vok
