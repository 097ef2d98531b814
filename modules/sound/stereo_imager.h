// SemImager ("VokFxImager"): a two-band stereo width control. Each channel is split by a
// one-pole low-pass into a low band and the remaining high band; in each band every output
// receives its own band plus (1 - width) times the other channel's band, so a width of 1 leaves
// the band as it is, 0 sums it to mono and 2 swaps in the difference.
//
// Controls: mode 0 both bands, 1 the low band only, 2 the high band only, any other value
// silence (the filters then stand still); split 0..1 for 27.5 Hz .. 28160 Hz on the pitch scale,
// at most 0.495 x the sample rate (taken at pin changes only); low and high widths used as they
// are (NaN as 0, held to +-1e6); level 0..1 on the adjusted-dB curve.
#pragma once

#include <cstdint>

#include "modules/sound/effect.h"

namespace vok {

// 440 x 2^(clamp(v) x 10 - 4) Hz, at most 0.495 x sampleRate.
float ImagerSplitFrequency(float split, float sampleRate);
// The low-pass coefficient exp(-2 pi f / sampleRate).
float ImagerCoefficient(float split, float sampleRate);
// The cross factor 1 - width (width NaN as 0, held to +-1e6).
float ImagerCross(float width);

// The one-pole low-pass y[n] = c y[n-1] + (1 - c) x[n], run four samples ahead:
// y[n] = c^4 y[n-4] + (1 - c)(x[n] + c x[n-1] + c^2 x[n-2] + c^3 x[n-3]). Every sample takes this
// same sum in the same order, four at a time or one at a time, so spans of any length give the
// same values; the four-sample recursion lets four samples run side by side.
struct LookAheadPole {
    float c = 0.0f, c2 = 0.0f, c3 = 0.0f, c4 = 0.0f, b = 1.0f;
    static LookAheadPole For(float c);
};
// A channel's memory: the last four outputs and the last three inputs, oldest first.
struct LookAheadState {
    float y[4] = {};
    float x[3] = {};
};
// Runs the low-pass over n inputs into low[0 .. n).
void RunLookAheadPole(LookAheadPole const& pole, LookAheadState& state, float const* in, float* low, int32_t n);

}  // namespace vok

class SemImager : public vok::Effect<SemImager> {
public:
    // Pins, in declaration order: left and right inputs, on, mode, split, low width, high width,
    // level, left and right outputs.
    enum Pin : int32_t {
        kLeft,
        kRight,
        kOn,
        kMode,
        kSplit,
        kLowWidth,
        kHighWidth,
        kLevel,
        kOutLeft,
        kOutRight,
        kPinCount
    };
    enum Mode : int32_t { kBothBands, kLowBand, kHighBand };

    explicit SemImager(gmpi::IMpUnknown* host);

private:
    friend vok::Effect<SemImager>;

    void onOpen();
    void onControls();
    template <bool kFull>
    void render(int32_t first, int32_t count);
    template <bool kFull, int32_t kMode>
    void bands(int32_t first, int32_t count);

    AudioInPin Left;
    AudioInPin Right;
    BoolInPin On;
    IntInPin Mode;
    AudioInPin Split;
    AudioInPin LowWidth;
    AudioInPin HighWidth;
    AudioInPin Level;
    AudioOutPin OutLeft;
    AudioOutPin OutRight;

    float lowCross_ = 0.0f;   // kL
    float highCross_ = 0.0f;  // kH
    float gain_ = 1.0f;
    vok::LookAheadPole pole_;
    vok::LookAheadState lowL_;  // the low-pass states
    vok::LookAheadState lowR_;
    vok::HeldConversion<float> levelHeld_;  // the full routine's conversion
};
