// SemLeslie ("VokFxLeslie"): a rotary loudspeaker. A mono input is split by a crossover (two
// cascaded one-pole low-passes) into a bass band, sent through a rotating drum, and a treble
// band, sent through a rotating horn. Each rotor modulates the amplitude of its band and pans it
// between the outputs as it turns; the horn also moves a short delay line (the Doppler effect).
// The rotors run at three speeds and approach a new speed gradually, each with its own time
// constant.
//
// Rotor control runs in steps of 32 samples, restarting at the first sample of every span: each
// step smooths the speeds once and moves the rotor oscillators (cos^3 and sin of the horn, cos and
// sin of the drum) in straight lines to their values at the step's end phase.
//
// Controls (v = clamp(pin, 0, 1)): speed 0 stop, 1 slow, 2 fast (others clamped); speed scale 2v
// times the nominal speeds (read at pin changes only); drum and horn widths and modulation depths
// v^2; Doppler depth v^2 x sampleRate / 760 samples; crossover k = 1 - 10^((-0.54 v + 2.27) v -
// 1.92); level 0.4 x 10^(2v - 1).
//
// The Doppler ring has max(201, ceil(2 sampleRate / 760) + 1) positions, so the read head, up to
// twice the Doppler depth behind the write head, stays inside it at every sample rate.
#pragma once

#include <cstdint>

#include "modules/sound/effect.h"

namespace vok {

struct RotorSetting {
    float horn;      // rotations per second at scale 0.5
    float hornTau;   // time constant of the speed smoothing
    float drum;
    float drumTau;
};
// The rotor table row of a speed setting (held to 0..2).
RotorSetting RotorRow(int32_t speed);
// Ring positions of the Doppler line at a sample rate.
int32_t DopplerPositions(float sampleRate);
// The crossover coefficient, the level and v^2 of a control.
float LeslieCrossover(float v);
float LeslieLevel(float v);
float LeslieSquare(float v);

}  // namespace vok

class SemLeslie : public vok::Effect<SemLeslie> {
public:
    // Pins, in declaration order: input, on, speed, speed scale, drum width, drum depth, horn
    // width, Doppler depth, horn depth, crossover, level, left and right outputs.
    enum Pin : int32_t {
        kInput,
        kOn,
        kSpeed,
        kScale,
        kDrumWidth,
        kDrumDepth,
        kHornWidth,
        kDoppler,
        kHornDepth,
        kCrossover,
        kLevel,
        kOutLeft,
        kOutRight,
        kPinCount
    };
    enum Speed : int32_t { kStop, kSlow, kFast };

    explicit SemLeslie(gmpi::IMpUnknown* host);

    // The rotor speeds now, in radians per sample.
    float hornSpeed() const { return horn_.speed; }
    float drumSpeed() const { return drum_.speed; }

private:
    friend vok::Effect<SemLeslie>;

    struct Rotor {
        float target = 0.0f;  // radians per sample
        float smoothing = 0.0f;
        float phase = 0.0f;   // radians
        float speed = 0.0f;   // radians per sample
    };

    void onOpen();
    void onControls();
    template <bool kFull>
    void render(int32_t first, int32_t count);

    AudioInPin Input;
    BoolInPin On;
    IntInPin Speed;
    AudioInPin Scale;
    AudioInPin DrumWidth;
    AudioInPin DrumDepth;
    AudioInPin HornWidth;
    AudioInPin Doppler;
    AudioInPin HornDepth;
    AudioInPin Crossover;
    AudioInPin Level;
    AudioOutPin OutLeft;
    AudioOutPin OutRight;

    vok::EffectBuffer ring_;
    int32_t positions_ = 201;
    int32_t write_ = 0;
    float k_ = 0.0f;
    float s1_ = 0.0f;
    float s2_ = 0.0f;
    Rotor horn_{0.0f, 0.0f, 1.6f, 0.0f};
    float hornDepth_ = 0.0f;  // Dh
    float hornWidth_ = 0.0f;
    float doppler_ = 0.0f;  // samples
    Rotor drum_{};
    float drumDepth_ = 0.0f;  // Dd
    float drumWidth_ = 0.0f;
    float level_ = 0.0f;  // L
    vok::HeldConversion<float> crossoverHeld_;  // the full routine's conversions
    vok::HeldConversion<float> levelHeld_;
};
