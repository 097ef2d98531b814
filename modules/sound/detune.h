// SemDetune ("VokFxDetune"): a stereo detuner. The sum of both inputs (times the wet gain) is
// written into one 4096-float ring; two pitch-shifting read heads run through its first W
// entries, the left one slower than the write head (a pitch 1/ratio lower), the right one faster
// (a pitch ratio higher). Each head reads two taps half a window apart and crossfades them with
// a Hann window whose weight is 0 where the head meets the write head; each output adds its own
// input times the dry gain.
//
// Controls: detune 0..1 on a cubic law for a ratio of 1 .. 1.1888 (about 3 semitones); window
// 0..1 for W = 256, 512, 1024, 2048 or 4096 samples (taken at pin changes only); mix 0..1 for
// wet g m (2 - m) and dry g (1 - m^2); level 0..1 on the adjusted-dB curve (g).
//
// The two-tap head and its helpers serve the unison too (unison.h).
#pragma once

#include <algorithm>
#include <cstdint>

#include "foundation/numeric.h"
#include "modules/sound/effect.h"

namespace vok {

inline constexpr int32_t kPitchRing = 4096;
inline constexpr int32_t kPitchWindowStart = 256;

// The frequency ratio of detune d: entry nearest(511 clamp(d)^3) of a table of
// 1.0594631^(i x 3/512), i = 0 .. 511 (entry 511 = 1.18880); the table is built once.
float DetuneRatio(float detune);

struct PitchStep {
    float ratio;    // the right head's step
    float inverse;  // the left head's step, 1 / ratio
};
PitchStep DetuneStep(float detune);

// W = 2^(8 + nearest(4 clamp(v))): 256, 512, 1024, 2048 or 4096 (NaN: 256).
int32_t PitchWindowSize(float window);
// The Hann window of n points, 0.5 - 0.5 cos(2 pi i / n), in double, stored as float.
void FillHann(float* table, int32_t n);

struct WetDry {
    float wet, dry;
};
// m = clamp(mix), g = the adjusted-dB gain of level: wet g m (2 - m), dry g (1 - m^2).
WetDry PitchGains(float mix, float level);

// A read position moved down by step and wrapped into [0, n) when it went below 0. A position
// a hair below 0 plus n rounds to n in float; it then wraps to n - n = 0, never to n. Positions
// left beyond a smaller window move down unchanged until they wrap.
inline float StepHead(float p, float step, int32_t n) {
    p -= step;
    if (p < 0.0f) {
        p += float(n);
        if (p >= float(n)) p -= float(n);
    }
    return p;
}

// One head of the two-tap shifter: taps at p and half a window on, linearly interpolated, and
// crossfaded by the window weight at the head's distance from the write index w:
// B + weight (A - B). ring holds kPitchRing floats, the window table `mask + 1` entries.
inline float TwoTapHead(float const* ring, float const* window, float p, uint32_t w, uint32_t mask, uint32_t half) {
    int32_t const k = TruncateTo<int32_t>(p, 0, kPitchRing - 1);
    float const f = p - float(k);
    uint32_t const j = (uint32_t(k) + 1u) & mask;
    uint32_t const h = (j + half) & mask;
    uint32_t const h1 = (h + 1u) & mask;
    float const a = ring[k] + (ring[j] - ring[k]) * f;
    float const b = ring[h] + (ring[h1] - ring[h]) * f;
    return (a - b) * window[(j - w) & mask] + b;
}

// Whether every entry is finite.
bool AllFinite(float const* samples, int32_t count);

// The ring entries below this are all that a head at p can still read while the window stays n
// long: the first n, and, for a head that a larger window left beyond n, every entry from its
// position down (it reads them on its way to 0). What lies above can come back only through a
// larger window.
inline int32_t HeadReach(float p, int32_t n) { return std::max(n, TruncateTo<int32_t>(p, 0, kPitchRing - 1) + 1); }
// Whether no entry below reach has a magnitude above the threshold (a NaN counts as sound).
bool RingQuietBelow(EffectBuffer const& ring, int32_t reach, float threshold);
// Zeroes the entries from reach on.
void ClearRingFrom(EffectBuffer& ring, int32_t reach);

}  // namespace vok

class SemDetune : public vok::Effect<SemDetune> {
public:
    // Pins, in declaration order: left and right inputs, on, detune, window, mix, level, left
    // (detuned down) and right (detuned up) outputs.
    enum Pin : int32_t { kLeft, kRight, kOn, kDetune, kWindow, kMix, kLevel, kOutLeft, kOutRight, kPinCount };

    explicit SemDetune(gmpi::IMpUnknown* host);

private:
    friend vok::Effect<SemDetune>;

    void onOpen();
    void onControls();
    template <bool kFull>
    void render(int32_t first, int32_t count);
    int32_t reach() const;  // HeadReach of both heads
    bool memoryQuiet(float threshold) const;
    void onCheck();
    void onSleep();

    AudioInPin Left;
    AudioInPin Right;
    BoolInPin On;
    AudioInPin Detune;
    AudioInPin Window;
    AudioInPin Mix;
    AudioInPin Level;
    AudioOutPin OutLeft;
    AudioOutPin OutRight;

    vok::EffectBuffer ring_;
    vok::EffectBuffer window_;
    int32_t size_ = vok::kPitchWindowStart;  // W
    uint32_t write_ = 0;
    float left_ = 0.0f;   // read positions
    float right_ = 0.0f;
    vok::PitchStep step_{1.0f, 1.0f};
    vok::WetDry gains_{0.0f, 0.0f};
    vok::HeldConversion<vok::PitchStep> stepHeld_;  // the full routine's conversions
    vok::HeldConversion<float> levelHeld_;
};
