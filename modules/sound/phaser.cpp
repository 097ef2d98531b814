/*
 * Runs a mono phaser through the Effect base. The constructor registers the pins and names the on
 * pin, the input-to-output path and the control pins. onControls turns changed controls into the
 * cached coefficient, feedback gain, mix gains and level. render picks a chain unrolled for the
 * clamped stage count, and chain runs the samples with the states copied in from and out to
 * state_. With kFull, every control is read per sample instead of from the cache.
 */
#include "modules/sound/phaser.h"

#include <cmath>

#include "foundation/curves.h"
#include "foundation/numeric.h"

namespace vok {

float PhaserCoefficient(float sweep, float depth, float centre) {
    // Example: sweep 0.5, depth 0.4 and centre 0.3 give x = 0.5 and a = 0.5 / 1.5 = 1/3. x = 1
    // gives a = 0, and the low end 0.02 gives about 0.96.
    float const x = SafeClamp(sweep * depth + centre, 0.02f, 1.0f);
    return (1.0f - x) / (1.0f + x);
}

// A feedback of 0.5 gives 0.4; the ceiling keeps the fed-back gain at most 0.8.
float PhaserFeedback(float feedback) { return SafeClamp(feedback * 0.8f, 0.0f, 0.8f); }

int32_t PhaserStageCount(int32_t stages) { return stages < 1 ? 1 : (stages > kPhaserStages ? kPhaserStages : stages); }

}  // namespace vok

SemPhaser::SemPhaser(gmpi::IMpUnknown* host) : Effect(host) {
    initializePin(kInput, Input);
    initializePin(kOn, On);
    initializePin(kSweep, Sweep);
    initializePin(kDepth, Depth);
    initializePin(kCentre, Centre);
    initializePin(kFeedback, Feedback);
    initializePin(kStages, Stages);
    initializePin(kMix, Mix);
    initializePin(kLevel, Level);
    initializePin(kOutput, Output);
    onPin(On);
    path(Input, Output);
    controls({&Centre, &Feedback, &Mix, &Level, &Sweep, &Depth});
}

void SemPhaser::onOpen() {
    vok::VuravidarCurve::BuildTableSin();
    vok::VuravidarCurve::BuildTableDbAdj();
}

void SemPhaser::onControls() {
    if (Centre.isUpdated() || Depth.isUpdated() || Sweep.isUpdated())
        coefficient_ = vok::PhaserCoefficient(Sweep.getValue(), Depth.getValue(), Centre.getValue());
    if (Feedback.isUpdated()) feedback_ = vok::PhaserFeedback(Feedback.getValue());
    if (Mix.isUpdated()) mix_ = vok::SineMixGains(Mix.getValue());
    if (Level.isUpdated()) level_ = vok::LevelGain(Level.getValue());
}

template <bool kFull>
void SemPhaser::render(int32_t first, int32_t count) {
    // The chain unrolled for each stage count, its states in registers.
    switch (vok::PhaserStageCount(Stages)) {
        case 1: return chain<kFull, 1>(first, count);
        case 2: return chain<kFull, 2>(first, count);
        case 3: return chain<kFull, 3>(first, count);
        case 4: return chain<kFull, 4>(first, count);
        case 5: return chain<kFull, 5>(first, count);
        case 6: return chain<kFull, 6>(first, count);
        case 7: return chain<kFull, 7>(first, count);
        case 8: return chain<kFull, 8>(first, count);
        case 9: return chain<kFull, 9>(first, count);
        case 10: return chain<kFull, 10>(first, count);
        case 11: return chain<kFull, 11>(first, count);
        case 12: return chain<kFull, 12>(first, count);
        case 13: return chain<kFull, 13>(first, count);
        case 14: return chain<kFull, 14>(first, count);
        case 15: return chain<kFull, 15>(first, count);
        default: return chain<kFull, 16>(first, count);
    }
}

template <bool kFull, int32_t kStages>
void SemPhaser::chain(int32_t first, int32_t count) {
    using namespace vok;
    float const* in = Input.getBuffer() + first;
    float const* sweep = Sweep.getBuffer() + first;
    float const* depth = Depth.getBuffer() + first;
    float const* centre = Centre.getBuffer() + first;
    float const* feedbackIn = Feedback.getBuffer() + first;
    float const* mixIn = Mix.getBuffer() + first;
    float const* levelIn = Level.getBuffer() + first;
    float* out = Output.getBuffer() + first;

    float s[kStages];
    for (int32_t k = 0; k < kStages; ++k) s[k] = state_[size_t(k)];
    float a = coefficient_;
    float feedback = feedback_;
    SineMix mix = mix_;
    float level = level_;
    float y = y_;
    for (int32_t i = 0; i < count; ++i) {
        if constexpr (kFull) {
            a = PhaserCoefficient(sweep[i], depth[i], centre[i]);
            feedback = PhaserFeedback(feedbackIn[i]);
            mix = SineMixGains(mixIn[i]);
            level = LevelGain(levelIn[i]);
        }
        float const x = in[i];
        // The previous sample's chain output is fed back, a one-sample delay round the loop.
        float u = y * feedback + x;
        for (int32_t k = 0; k < kStages; ++k) {
            // Each stage is a first-order all-pass with one state: v is its output, and the state
            // keeps a v + u for the next sample.
            float const v = s[k] - a * u;
            s[k] = a * v + u;
            u = v;
        }
        y = u;
        // Dry and wet are weighted by the sine-law pair, then the sum is scaled by the level.
        out[i] = (x * mix.dry + y * mix.wet) * level;
    }
    for (int32_t k = 0; k < kStages; ++k) state_[size_t(k)] = FlushTiny(s[k]);
    y_ = FlushTiny(y);
    if (!std::isfinite(y)) {  // a non-finite input went through: start the chain again
        state_.fill(0.0f);
        y_ = 0.0f;
    }
    // The last sample's coefficient, feedback and mix stay cached for the next span.
    if constexpr (kFull) {
        coefficient_ = a;
        feedback_ = feedback;
        mix_ = mix;
    }
}

// Explicit instantiations make both variants exist for calls from outside this file.
template void SemPhaser::render<true>(int32_t, int32_t);
template void SemPhaser::render<false>(int32_t, int32_t);
