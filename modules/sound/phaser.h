// SemPhaser ("VokFxPhaser"): a mono phaser: a chain of 1 to 16 first-order all-passes
// (z^-1 - a) / (1 - a z^-1) sharing one coefficient, positive feedback from the chain's output
// to its input, and a sine-law dry/wet mix. The coefficient follows the sweep input (from an LFO
// or any source) scaled by the depth and offset by the centre: x = sweep x depth + centre, held
// to 0.02..1, a = (1 - x) / (1 + x).
//
// Controls: feedback 0..1 for a gain of 0..0.8; stage count 1..16 (read every span; stages
// beyond it keep their state); mix 0..1 on a sine law; level 0..1 on the adjusted-dB curve.
#pragma once

#include <array>
#include <cstdint>

#include "modules/sound/effect.h"

namespace vok {

inline constexpr int32_t kPhaserStages = 16;

// a = (1 - x) / (1 + x), x = sweep x depth + centre held to 0.02..1 (NaN: 0.02).
float PhaserCoefficient(float sweep, float depth, float centre);
// feedback x 0.8 held to 0..0.8 (NaN: 0).
float PhaserFeedback(float feedback);
// The stage pin held to 1..16.
int32_t PhaserStageCount(int32_t stages);

}  // namespace vok

class SemPhaser : public vok::Effect<SemPhaser> {
public:
    // Pins, in declaration order: input, on, sweep, depth, centre, feedback, stage count, mix,
    // level, output.
    enum Pin : int32_t { kInput, kOn, kSweep, kDepth, kCentre, kFeedback, kStages, kMix, kLevel, kOutput, kPinCount };

    explicit SemPhaser(gmpi::IMpUnknown* host);

private:
    friend vok::Effect<SemPhaser>;

    void onOpen();
    void onControls();
    template <bool kFull>
    void render(int32_t first, int32_t count);
    template <bool kFull, int32_t kStages>
    void chain(int32_t first, int32_t count);

    AudioInPin Input;
    BoolInPin On;
    AudioInPin Sweep;
    AudioInPin Depth;
    AudioInPin Centre;
    AudioInPin Feedback;
    IntInPin Stages;
    AudioInPin Mix;
    AudioInPin Level;
    AudioOutPin Output;

    std::array<float, vok::kPhaserStages> state_{};
    float coefficient_ = 0.0f;
    float y_ = 0.0f;  // the chain's last output, fed back
    float feedback_ = 0.0f;
    vok::SineMix mix_{0.0f, 0.0f};
    float level_ = 1.0f;
};
