// Two small value classes for the envelope display and the table editors.
//
// ADSR: an exponential attack-decay-sustain-release envelope stepped one sample at a time.
// Each segment is a one-pole curve aimed beyond its end point (by a target ratio), so the
// attack is concave, decay and release convex, and each ends in about the time its control
// asks for. Times come from a 0..1 control through the exponential curve table: 2 ms at 0,
// about 9.94 s at 1. The owner starts the envelope by setting state to kAttack and releases
// it by setting kRelease; the output keeps its value across such changes.
//
// DeltaGen: the integer points of a straight line between two points (Bresenham), one point
// per Gen call or all at once through a listener.
#pragma once

#include <cstdint>

namespace vok {

class ADSR {
public:
    enum State : int32_t { kIdle = 0, kAttack = 1, kDecay = 2, kSustain = 3, kRelease = 4 };

    ADSR();  // also builds the exponential curve table

    // Segment length in samples for a control value: (Exp[index(v)] x 9.998 + 0.002) x sampleRate.
    static float SegmentSamples(float v, float sampleRate);
    // Per-step multiplier that takes a segment of `samples` steps to its end point when aiming
    // `ratio` beyond it: e^(-ln((1 + ratio) / ratio) / samples), or 0 for no positive length.
    static float Coefficient(float samples, float ratio);

    void SetAttack(float v, float sampleRate);
    void SetDecay(float v, float sampleRate);
    void SetRelease(float v, float sampleRate);
    // Ratios below 1e-9 (and NaN) count as 1e-9; the coefficients follow.
    void SetTargetRatioA(float ratio);
    void SetTargetRatioDR(float ratio);
    // Clamped to 0..1 (NaN counts as 0); the decay follows.
    void SetSustainLevel(float level);

    // One step; answers the new output.
    float Process();

    int32_t state = kIdle;
    float attackSamples = 0.0f;
    float decaySamples = 0.0f;
    float releaseSamples = 0.0f;
    float output = 0.0f;
    float attackCoef = 0.0f;
    float decayCoef = 0.0f;
    float releaseCoef = 0.0f;
    float sustainLevel = 1.0f;
    float targetRatioA = 0.3f;
    float targetRatioDR = 0.0001f;
    float attackBase = 1.3f;
    float decayBase = 0.9999f;
    float releaseBase = -0.0001f;

private:
    void UpdateAttack();
    void UpdateDecay();
    void UpdateRelease();
};

class DeltaGen {
public:
    class OnDeltaGenListener {
    public:
        virtual ~OnDeltaGenListener() = default;
        virtual void OnDeltaGen(int x, int y) = 0;
    };

    // Longest line, in steps along either axis, that Start accepts: twice it must fit an int32.
    static constexpr int32_t kMaxDelta = (1 << 30) - 1;

    // Prepares the line from (x0, y0) to (x1, y1) with (x0, y0) as the current point. False,
    // changing nothing, when the points are equal or farther apart than kMaxDelta on an axis.
    bool Start(int x0, int y0, int x1, int y1);
    // Steps to the next point: false when the current point is already the end point.
    bool Gen();
    // Reports every point from start to end inclusive, each once, in order. False, reporting
    // nothing, when Start refuses the line or there is no listener.
    bool PreformGen(int x0, int y0, int x1, int y1, OnDeltaGenListener* listener);

    bool steep = false;  // the y distance is the larger
    int32_t x = 0, y = 0;
    int32_t endX = 0, endY = 0;
    int32_t majorDelta = 0, minorDelta = 0;
    int32_t error = 0;
    int32_t majorStep = 0, minorStep = 0;
    int32_t straightIncrement = 0;  // 2 x minorDelta
    int32_t diagonalIncrement = 0;  // 2 x (minorDelta - majorDelta)
};

}  // namespace vok
