// SemVocoder ("VokFxVocoder"): a channel vocoder. A bank of resonant band-pass filters splits
// the modulator; each band's envelope scales the same band of the carrier, and the scaled carrier
// bands are summed. A broadband path adds the first differences of both inputs, gated by the
// envelope of the modulator's first difference. The bank runs on every second sample (its
// frequencies are set from the full sample rate, so a band sounds at half its nominal centre).
//
// Each band-pass channel is two two-pole resonators in series (at f' and 0.96 f', f' the centre
// times the shift) on each input, and an envelope follower on the modulator's. Band counts: 4,
// 8, 16 or 32 (one broadband channel and 3, 7, 15 or 31 band-pass channels); the 32-band table
// names 30 centres, so its last channel stays silent. A channel whose centre a new count
// moves, or that a new count starts, starts from rest, taking its inputs as a new bank does.
//
// Gains: the band sum's gain 10^(-3 bandwidth + L - 2) (L = 2 x output level) is carried as
// 10^(-1.5 bandwidth - 1) on the input of each resonator pair (carrier and modulator) and 10^L
// on the band sum. The response is the same, and the resonator and envelope states hold the
// scale of the output: a bandwidth move, which changes the gain a thousandfold, meets states
// that fade over to the new setting instead of states scaled for the old one. When the feed
// falls (the bank narrows), the first resonator of each pair falls with it: its ringing would
// drive the narrower second one far beyond its new level.
//
// Controls (read at pin changes; clamp to 0..1, NaN as 0): bandwidth (higher is narrower),
// band shift -0.5..0.5 for a factor 0.5..4, the levels of the two first differences, freeze
// (every envelope holds), envelope speed (higher is slower), output level 0..+40 dB.
//
// A blow-up guard resets the whole bank when the last output sample of a span exceeds 10 in
// magnitude or is not finite. The vocoder has no on pin and no pass-through.
#pragma once

#include <array>
#include <cstdint>

#include "modules/sound/effect.h"

namespace vok {

inline constexpr int32_t kVocoderChannels = 32;  // band-pass channels 1 .. 31, broadband 0
inline constexpr int32_t kVocoderLanes = 32;     // band-pass lanes 0 .. 30 in groups of four

// 4, 8, 16 for 0, 1, 2; 32 for any other value.
int32_t VocoderBandCount(int32_t setting);
// The centre frequency of band-pass channel k (1 .. n - 1) of n bands, in Hz; 0 for a channel
// the table has no centre for (channel 31 of 32).
float VocoderCentre(int32_t bands, int32_t channel);
// The number of band-pass channels that run: n - 1, and 30 of 32.
int32_t VocoderRunningChannels(int32_t bands);

struct VocoderRates {
    float broadband;                     // R0 / 2
    float channel[kVocoderChannels];     // 1 .. n - 1 used
};
// Envelope rates: R0 = 10^(-1.7 - 2.7 clamp(speed)); channel k: min(0.025 - k 0.022 / n, R0);
// the broadband channel R0 / 2. All 0 when frozen.
VocoderRates VocoderEnvelopeRates(int32_t bands, float speed, bool freeze);

struct Resonators {
    float c1, c2, a2;
};
// The resonator pair of a centre f' (Hz) at bandwidth b: r = 1 - 10^(-1.2 b - 1), a2 = -r^2,
// c = 2r cos(acos(2r cos(omega f) / (1 + r^2))) at f' and 0.96 f', omega = 2 pi / sampleRate.
Resonators VocoderResonators(float centre, float bandwidth, float sampleRate);
// 2^(3 min(shift + 0.5, 1) - 1), 0.5 below -0.5 (NaN: 0.5).
float VocoderShift(float shift);

struct VocoderGains {
    float feed;       // on each resonator pair's input: 10^(-1.5 clamp(bandwidth) - 1)
    float sum;        // on the band sum: 10^L, L = 2 clamp(level)
    float modulator;  // on the modulator's first difference: clamp(v)^3 10^(0.5 + L)
    float carrier;    // on the carrier's first difference: clamp(v)^3 10^(0.5 + L)
};
// feed^2 x sum is the band sum's gain 10^(-3 bandwidth + L - 2). NaN counts as 0.
VocoderGains VocoderGainsFor(float bandwidth, float level, float modulatorLevel, float carrierLevel);

}  // namespace vok

class SemVocoder : public vok::Effect<SemVocoder> {
public:
    // Pins, in declaration order: modulator, carrier, band count, bandwidth, band shift,
    // modulator difference level, carrier difference level, freeze, envelope speed, output
    // level, output.
    enum Pin : int32_t {
        kModulator,
        kCarrier,
        kBands,
        kBandwidth,
        kShift,
        kModulatorLevel,
        kCarrierLevel,
        kFreeze,
        kSpeed,
        kLevel,
        kOutput,
        kPinCount
    };

    explicit SemVocoder(gmpi::IMpUnknown* host);

private:
    friend vok::Effect<SemVocoder>;

    void onControls();
    template <bool kFull>
    void render(int32_t first, int32_t count);
    void zero();
    void startFromRest(int32_t lane);
    // The nine state arrays of the band-pass lanes, resonators and envelopes.
    std::array<float*, 9> laneStates();

    AudioInPin Modulator;
    AudioInPin Carrier;
    IntInPin Bands;
    AudioInPin Bandwidth;
    AudioInPin Shift;
    AudioInPin ModulatorLevel;
    AudioInPin CarrierLevel;
    BoolInPin Freeze;
    AudioInPin Speed;
    AudioInPin Level;
    AudioOutPin Output;

    // Band-pass channel k lives in lane k - 1, four lanes to a group; lanes without a running
    // channel have zero coefficients and rate and stay silent.
    struct alignas(16) Bank {
        float c1[vok::kVocoderLanes];
        float c2[vok::kVocoderLanes];
        float a2[vok::kVocoderLanes];
        float rate[vok::kVocoderLanes];
        float s0[vok::kVocoderLanes], s1[vok::kVocoderLanes];  // carrier resonator 1
        float t0[vok::kVocoderLanes], t1[vok::kVocoderLanes];  // carrier resonator 2
        float p0[vok::kVocoderLanes], p1[vok::kVocoderLanes];  // modulator resonator 1
        float q0[vok::kVocoderLanes], q1[vok::kVocoderLanes];  // modulator resonator 2
        float e[vok::kVocoderLanes];                             // band envelopes
        // The weights of the inputs one and two processed samples back in each lane's second
        // differences: 1, or 0 while a lane that starts from rest has not seen them.
        float keep1[vok::kVocoderLanes];
        float keep2[vok::kVocoderLanes];
    };
    Bank bank_{};
    // The broadband channel: previous carrier and modulator samples, the carrier and modulator
    // difference at the last two processed samples, its envelope and rate.
    float carrierLast_ = 0.0f;
    float carrier1_ = 0.0f, carrier2_ = 0.0f;
    float modulatorLast_ = 0.0f;
    float difference1_ = 0.0f, difference2_ = 0.0f;
    float envelope_ = 0.0f;
    float broadbandRate_ = 0.0f;
    vok::VocoderGains gains_{};
    float held_ = 0.0f;                         // the band sum of the last processed sample
    int32_t bands_ = 4;
    int32_t groups_ = 1;   // lane groups that run
    int32_t parity_ = 0;   // 1: the next sample runs the bank
    int32_t starting_ = 0;  // processed samples until every lane's keep weights are 1 again
};
