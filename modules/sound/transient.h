// SemTransient ("VokFxTransient"): a mono transient shaper. Four peak followers run on |x|: two
// with different attack speeds give an attack signal (their difference), two with different
// release speeds a sustain signal; their sum d modulates a tone-filtered copy of the input that
// is added to it: out = (x + (k3 x + y) d) x gain. The second output carries d.
//
// Controls: attack and sustain amounts -0.5..0.5 (0 neutral, positive boosts); the attack
// followers' release and the sustain followers' attack 0..1; tone 0 low-pass, 0.5 flat, 1
// high-pass; level 0..1 on the adjusted-dB curve. Only tone and level are read per sample.
// Sleeps when the output stays at or below 5e-5.
#pragma once

#include <cstdint>

#include "modules/sound/effect.h"

namespace vok {

inline constexpr float kTransientSettled = 5e-5f;

struct TransientPair {
    float first, second;
};
// A1, A2 of the attack followers from the attack amount.
TransientPair TransientAttack(float amount);
// R3, R4 of the sustain followers from the sustain amount.
TransientPair TransientSustain(float amount);
// R12: 1 - 10^(-4 clamp(v) - 2).
float TransientAttackRelease(float v);
// A34: 10^(-4 clamp(v)).
float TransientSustainAttack(float v);

struct TransientTone {
    float k1, k2, k3;
};
TransientTone TransientToneCoefficients(float tone);

}  // namespace vok

class SemTransient : public vok::Effect<SemTransient> {
public:
    // Pins, in declaration order: input, on, attack amount, sustain amount, release of the
    // attack followers, attack of the sustain followers, tone, level, output, modulation d.
    enum Pin : int32_t {
        kInput, kOn, kAttack, kSustain, kAttackRelease, kSustainAttack, kTone, kLevel,
        kOutput, kModulation, kPinCount
    };

    explicit SemTransient(gmpi::IMpUnknown* host);

private:
    friend vok::Effect<SemTransient>;

    void onOpen();
    void onControls();
    template <bool kFull>
    void render(int32_t first, int32_t count);

    AudioInPin Input;
    BoolInPin On;
    AudioInPin Attack;
    AudioInPin Sustain;
    AudioInPin AttackRelease;
    AudioInPin SustainAttack;
    AudioInPin Tone;
    AudioInPin Level;
    AudioOutPin Output;
    AudioOutPin Modulation;

    vok::TransientPair attack_{0.031622775f, 0.031622775f};   // A1, A2
    vok::TransientPair sustain_{0.99996835f, 0.99996835f};    // R3, R4
    float r12_ = 0.99f;
    float a34_ = 1.0f;
    vok::TransientTone tone_{1.0f, 0.0f, 0.0f};
    float y_ = 0.0f;
    float e1_ = 0.0f, e2_ = 0.0f, e3_ = 0.0f, e4_ = 0.0f;
    float level_ = 1.0f;
    vok::HeldConversion<vok::TransientTone> toneHeld_;  // the full routine's conversions
    vok::HeldConversion<float> levelHeld_;
};
