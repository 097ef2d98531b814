/*
 * Implements the flanger's delay and feedback mappings and its block rendering. onControls turns
 * changed control values into the stored range, feedback, mix and level, which render<false> uses
 * for a whole block, while render<true> recomputes them from the control streams at every sample.
 * Each sample writes the input plus the fed-back head output into the ring, then reads the head by
 * linear interpolation. The ring, the write index and the last head output carry state between
 * calls.
 */
#include "modules/sound/flanger.h"

#include <cmath>

#include "foundation/curves.h"
#include "foundation/numeric.h"

namespace vok {

namespace {
// The ring length is a power of two, so masking with 2047 wraps an index.
constexpr uint32_t kMask = uint32_t(kFlangerRing - 1);
}

// Example: delay 0.5 and depth 0.5 give a maximum of 500, a minimum of 250 and a range of 250
// samples. Depth 0 gives range 0, a fixed delay.
FlangerRange FlangerDelayRange(float depth, float delay) {
    float const d = SafeClamp(delay, 0, 1);
    float const maximum = 2000.0f * d * d;
    float const minimum = maximum - SafeClamp(depth, 0, 1) * maximum;
    return {minimum, maximum - minimum};
}

// Example: 0.25 gives f = 0.75 and a result of 0.475. NaN counts as 0 and gives 0. Values at or
// above 0.5 cap at 0.95.
float FlangerFeedback(float feedback) {
    float const f = NanToZero(feedback) + 0.5f;
    if (f < 0.0f) return -0.95f;
    return (f < 1.0f ? f : 1.0f) * 1.9f - 0.95f;
}

}  // namespace vok

SemFlanger::SemFlanger(gmpi::IMpUnknown* host) : Effect(host) {
    initializePin(kInput, Input);
    initializePin(kOn, On);
    initializePin(kSweep, Sweep);
    initializePin(kDepth, Depth);
    initializePin(kDelay, Delay);
    initializePin(kFeedback, Feedback);
    initializePin(kMix, Mix);
    initializePin(kLevel, Level);
    initializePin(kOutput, Output);
    onPin(On);
    path(Input, Output);
    controls({&Feedback, &Delay, &Depth, &Mix, &Level});
}

void SemFlanger::onOpen() {
    vok::VuravidarCurve::BuildTableSin();
    vok::VuravidarCurve::BuildTableDbAdj();
    ring_.Resize(vok::kFlangerRing);
    feedback_ = 0.0f;
    y_ = 0.0f;
}

void SemFlanger::onControls() {
    if (Depth.isUpdated() || Delay.isUpdated()) range_ = vok::FlangerDelayRange(Depth.getValue(), Delay.getValue());
    if (Feedback.isUpdated()) feedback_ = vok::FlangerFeedback(Feedback.getValue());
    if (Mix.isUpdated()) mix_ = vok::SineMixGains(Mix.getValue());
    if (Level.isUpdated()) level_ = vok::LevelGain(Level.getValue());
}

template <bool kFull>
void SemFlanger::render(int32_t first, int32_t count) {
    using namespace vok;
    float const* in = Input.getBuffer() + first;
    float const* sweep = Sweep.getBuffer() + first;
    float const* depth = Depth.getBuffer() + first;
    float const* delay = Delay.getBuffer() + first;
    float const* feedbackIn = Feedback.getBuffer() + first;
    float const* mixIn = Mix.getBuffer() + first;
    float const* levelIn = Level.getBuffer() + first;
    float* out = Output.getBuffer() + first;
    float* ring = ring_.Data();
    if (ring == nullptr) {  // no ring could be had: the read head meets the input
        for (int32_t i = 0; i < count; ++i) out[i] = (in[i] * mix_.dry + in[i] * mix_.wet) * level_;
        return;
    }

    FlangerRange range = range_;
    float feedback = feedback_;
    SineMix mix = mix_;
    float level = level_;
    float y = y_;
    uint32_t w = write_;
    for (int32_t i = 0; i < count; ++i) {
        if constexpr (kFull) {
            range = FlangerDelayRange(depth[i], delay[i]);
            feedback = FlangerFeedback(feedbackIn[i]);
            mix = mixHeld_(mixIn[i], SineMixGains);
            level = levelHeld_(levelIn[i], LevelGain);
        }
        float const x = in[i];
        // Adding 2047 under the mask steps the write index down by one, so ring[(w + k) & kMask]
        // is the sample written k samples ago.
        w = (w + kMask) & kMask;
        ring[w] = y * feedback + x;
        float const p = SafeClamp(sweep[i], 0, 1) * range.range + range.minimum;
        // Capping k at 2046 keeps k + 1 within the ring. Example: p = 250.3 gives k = 250, f = 0.3
        // and y = a + 0.3 (b - a).
        int32_t const k = TruncateTo<int32_t>(p, 0, kFlangerRing - 2);
        float const f = p - float(k);
        float const a = ring[(w + uint32_t(k)) & kMask];
        float const b = ring[(w + uint32_t(k) + 1) & kMask];
        y = a + (b - a) * f;
        out[i] = (x * mix.dry + y * mix.wet) * level;
    }
    y_ = FlushTiny(y);
    write_ = w;
    // A NaN or infinite head output would otherwise keep circulating through the feedback;
    // clearing the ring and zeroing y_ restart from silence.
    if (!std::isfinite(y)) {  // a non-finite input reached the head: start the ring again
        ring_.Clear();
        y_ = 0.0f;
    }
    // Only the full routine changes range and feedback per sample, so it stores the last ones for
    // the next block that uses the stored factors.
    if constexpr (kFull) {
        range_ = range;
        feedback_ = feedback;
    }
}

template void SemFlanger::render<true>(int32_t, int32_t);
template void SemFlanger::render<false>(int32_t, int32_t);

bool SemFlanger::memoryQuiet(float threshold) const {
    return !vok::AnyAbove(ring_.Data(), ring_.Size(), threshold);
}
