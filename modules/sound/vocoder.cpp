/*
 * Holds the vocoder's band tables and coefficient maps, and runs the bank. onControls rebuilds
 * every lane's resonators and envelope rate whenever a control changes, rescaling or clearing lane
 * states so the change does not burst. render updates the bank on every other sample. Each lane
 * has a carrier resonator pair (s, t) and a modulator pair (p, q), both fed second differences of
 * their inputs. The envelope e of q weights t, and the lane sum is held between updates and added
 * to a broadband term. starting_ with keep1 and keep2 lets a restarted lane treat earlier inputs
 * as 0.
 */
#include "modules/sound/vocoder.h"

#include <algorithm>
#include <cmath>

#include "foundation/numeric.h"
#include "modules/common/vec4.h"

namespace vok {

namespace {

// Centres run high to low; entry k belongs to channel k + 1, and the 32-band table has 30 entries.
constexpr float kCentres4[] = {2500, 750, 230};
constexpr float kCentres8[] = {3000, 2200, 1500, 1080, 700, 390, 190};
constexpr float kCentres16[] = {5000, 4000, 3250, 2750, 2300, 2000, 1750, 1500, 1250, 1000, 750, 540, 350, 195, 95};
constexpr float kCentres32[] = {6780, 6330, 5800, 5480, 5000, 4760, 4550, 4330, 4000, 3600,
                                3450, 2600, 2230, 1930, 1490, 1380, 1250, 1100, 990,  850,
                                760,  620,  540,  480,  350,  220,  180,  110,  93,   80};

constexpr float kGuard = 10.0f;  // a last output beyond this resets the bank

}  // namespace

// Any setting outside 0..2, negative ones included, gives 32 bands.
int32_t VocoderBandCount(int32_t setting) {
    switch (setting) {
        case 0: return 4;
        case 1: return 8;
        case 2: return 16;
        default: return 32;
    }
}

// Channel 0 and channels past the table get 0: VocoderCentre(8, 1) = 3000, while VocoderCentre(8,
// 8) = 0.
float VocoderCentre(int32_t bands, int32_t channel) {
    int32_t const k = channel - 1;
    switch (bands) {
        case 4: return k >= 0 && k < 3 ? kCentres4[k] : 0.0f;
        case 8: return k >= 0 && k < 7 ? kCentres8[k] : 0.0f;
        case 16: return k >= 0 && k < 15 ? kCentres16[k] : 0.0f;
        default: return k >= 0 && k < 30 ? kCentres32[k] : 0.0f;
    }
}

// The count is one fewer than the bands, but 30 for 32 bands, the length of the largest table; 4
// bands run 3 lanes.
int32_t VocoderRunningChannels(int32_t bands) { return bands >= 32 ? 30 : bands - 1; }

VocoderRates VocoderEnvelopeRates(int32_t bands, float speed, bool freeze) {
    VocoderRates rates{};
    // When frozen every rate is 0, so an envelope updated as e - (e - |q|) x 0 stays where it is.
    if (freeze) return rates;
    float const r0 = std::pow(10.0f, -1.7f - 2.7f * SafeClamp(speed, 0, 1));
    for (int32_t k = 1; k < bands && k < kVocoderChannels; ++k)
        rates.channel[k] = std::min(0.025f - float(k) * (0.022f / float(bands)), r0);
    rates.broadband = r0 * 0.5f;
    return rates;
}

float VocoderShift(float shift) {
    // The multiplier is 2^(3s - 1): 0.5 at shift -0.5, about 1.41 at 0 and 4 at 0.5; the centres
    // stay in place at shift -1/6.
    float const s = SafeClamp(shift + 0.5f, 0.0f, 1.0f);
    return std::exp2(3.0f * s - 1.0f);
}

Resonators VocoderResonators(float centre, float bandwidth, float sampleRate) {
    double const omega = double(6.2831855f) / double(sampleRate);
    // Bandwidth 0 gives pole radius r = 0.9 and bandwidth 1 gives 1 - 10^-2.2; the larger r, the
    // narrower the peak.
    double const r = 1.0 - std::pow(10.0, -1.2 * double(SafeClamp(bandwidth, 0, 1)) - 1.0);
    // The acos argument is at most 2r / (1 + r^2) <= 1 in size, so the coefficient comes to 4 r^2
    // cos(omega f) / (1 + r^2).
    auto coefficient = [&](double f) { return 2.0 * r * std::cos(std::acos(2.0 * r * std::cos(omega * f) / (1.0 + r * r))); };
    // Both resonators share the pole radius (a2 = -r^2); the second sits at 0.96 of the centre.
    return {float(coefficient(centre)), float(coefficient(0.96 * double(centre))), float(-r * r)};
}

VocoderGains VocoderGainsFor(float bandwidth, float level, float modulatorLevel, float carrierLevel) {
    float const b = SafeClamp(bandwidth, 0, 1);
    float const l = 2.0f * SafeClamp(level, 0, 1);
    float const k = std::pow(10.0f, 0.5f + l);
    auto cube = [](float v) {
        float const c = SafeClamp(v, 0, 1);
        return c * c * c;
    };
    // feed = 10^(-1.5b - 1) runs from 0.1 down to 10^-2.5, so narrower banks are fed less. Level
    // 0.5 gives a sum gain of 10, and the broadband gains are the cubed levels times 10^(0.5 + l).
    return {std::pow(10.0f, -1.5f * b - 1.0f), std::pow(10.0f, l), cube(modulatorLevel) * k, cube(carrierLevel) * k};
}

}  // namespace vok

SemVocoder::SemVocoder(gmpi::IMpUnknown* host) : Effect(host) {
    initializePin(kModulator, Modulator);
    initializePin(kCarrier, Carrier);
    initializePin(kBands, Bands);
    initializePin(kBandwidth, Bandwidth);
    initializePin(kShift, Shift);
    initializePin(kModulatorLevel, ModulatorLevel);
    initializePin(kCarrierLevel, CarrierLevel);
    initializePin(kFreeze, Freeze);
    initializePin(kSpeed, Speed);
    initializePin(kLevel, Level);
    initializePin(kOutput, Output);
    alwaysOn();
    path(Carrier, Output);
    signalInput(Modulator);
    // keep1 and keep2 start at 1, so every lane uses its real input history.
    std::fill(std::begin(bank_.keep1), std::end(bank_.keep1), 1.0f);
    std::fill(std::begin(bank_.keep2), std::end(bank_.keep2), 1.0f);
}

void SemVocoder::onControls() {
    using namespace vok;
    // Any changed control rebuilds all lanes together; otherwise nothing is touched.
    if (!(Bands.isUpdated() || Bandwidth.isUpdated() || Shift.isUpdated() || ModulatorLevel.isUpdated() ||
          CarrierLevel.isUpdated() || Freeze.isUpdated() || Speed.isUpdated() || Level.isUpdated()))
        return;

    float const bandwidth = SafeClamp(Bandwidth.getValue(), 0, 1);
    float const feed = gains_.feed;
    gains_ = VocoderGainsFor(bandwidth, Level.getValue(), ModulatorLevel.getValue(), CarrierLevel.getValue());

    // The states carry the feed they were made with, so a new feed meets them at the output's
    // scale. The first resonator of each pair is the exception: its ringing drives the second
    // through the second's new coefficients, and a narrower bank (a lower feed) rings far longer
    // at its centre, so when the feed falls the first resonators fall with it.
    if (feed > 0.0f && gains_.feed < feed) {
        // If the feed falls from 0.1 to 0.01, s and p are scaled by 0.1 while t and q keep their
        // states. An old feed of 0 skips this step.
        float const fall = gains_.feed / feed;
        for (float* state : {bank_.s0, bank_.s1, bank_.p0, bank_.p1})
            for (int32_t lane = 0; lane < kVocoderLanes; ++lane) state[lane] *= fall;
    }

    // A lane whose centre the band count moves, or that starts running, starts from rest: states
    // made at another centre would ring through the second resonators into a burst. A lane that
    // stops running is cleared, so it adds nothing.
    int32_t const before = bands_;
    bands_ = VocoderBandCount(Bands);
    int32_t const running = VocoderRunningChannels(bands_);
    // Lanes go in groups of four: 30 running lanes give 8 groups, and 3 give 1.
    groups_ = (running + 3) / 4;
    if (bands_ != before) {
        int32_t const ran = VocoderRunningChannels(before);
        std::array<float*, 9> const states = laneStates();
        for (int32_t lane = 0; lane < kVocoderLanes; ++lane) {
            bool const runs = lane < running;
            // Going from 8 to 16 bands moves lane 0 from 3000 to 5000 Hz, so that lane restarts.
            if (runs && lane < ran && VocoderCentre(before, lane + 1) == VocoderCentre(bands_, lane + 1)) continue;
            for (float* state : states) state[lane] = 0.0f;
            if (runs) startFromRest(lane);
        }
    }

    VocoderRates const rates = VocoderEnvelopeRates(bands_, Speed.getValue(), Freeze);
    broadbandRate_ = rates.broadband;
    float const shift = VocoderShift(Shift.getValue());
    for (int32_t lane = 0; lane < kVocoderLanes; ++lane) {
        // Lanes past the running count get rate 0, so their envelope stays 0 and they add nothing.
        Resonators r{0.0f, 0.0f, 0.0f};
        float rate = 0.0f;
        if (lane < running) {
            r = VocoderResonators(VocoderCentre(bands_, lane + 1) * shift, bandwidth, sampleRate());
            // Lane l is channel l + 1, since channel 0 has no band.
            rate = rates.channel[lane + 1];
        }
        bank_.c1[lane] = r.c1;
        bank_.c2[lane] = r.c2;
        bank_.a2[lane] = r.a2;
        bank_.rate[lane] = rate;
    }
}

// Zero weights make the next two bank updates treat this lane's older inputs as 0.
void SemVocoder::startFromRest(int32_t lane) {
    bank_.keep1[lane] = bank_.keep2[lane] = 0.0f;
    starting_ = 2;
}

std::array<float*, 9> SemVocoder::laneStates() {
    return {bank_.s0, bank_.s1, bank_.t0, bank_.t1, bank_.p0, bank_.p1, bank_.q0, bank_.q1, bank_.e};
}

// Coefficients, keep weights and starting_ are left as they are.
void SemVocoder::zero() {
    int32_t const running = vok::VocoderRunningChannels(bands_);
    for (float* s : laneStates()) std::fill(s, s + running, 0.0f);
    carrierLast_ = carrier1_ = carrier2_ = 0.0f;
    modulatorLast_ = difference1_ = difference2_ = 0.0f;
    envelope_ = 0.0f;
    held_ = 0.0f;
    parity_ = 0;
}

template <bool kFull>
void SemVocoder::render(int32_t first, int32_t count) {
    using namespace vok;
    float const* modulator = Modulator.getBuffer() + first;
    float const* carrier = Carrier.getBuffer() + first;
    float* out = Output.getBuffer() + first;
    Bank& bank = bank_;
    int32_t const lanes = groups_ * 4;
    float const feed = gains_.feed, sumGain = gains_.sum, g1 = gains_.modulator, g2 = gains_.carrier;
    float const rate = broadbandRate_;
    float cLast = carrierLast_, c1 = carrier1_, c2 = carrier2_;
    float mLast = modulatorLast_, d1 = difference1_, d2 = difference2_;
    float envelope = envelope_;
    float held = held_;
    int32_t parity = parity_;
    int32_t starting = starting_;
    for (int32_t i = 0; i < count; ++i) {
        float const m = modulator[i], c = carrier[i];
        float const dm = m - mLast;
        mLast = m;
        // The broadband envelope follows |dm| at half of r0.
        envelope = envelope - (envelope - std::fabs(dm)) * rate;
        float const b = ((c - cLast) * g2 + dm * g1) * envelope;
        cLast = c;
        // The bank updates on every other sample, and the held sum repeats on the samples in
        // between.
        if (parity != 0) {
            // c1 and c2 change only at bank updates, so this second difference spans samples two
            // apart; the modulator's is taken over dm the same way.
            Float4 cf = splat4((c + c2 - 2.0f * c1) * feed);
            Float4 mf = splat4((dm + d2 - 2.0f * d1) * feed);
            float const cOne = c1, cTwo = c2, dOne = d1, dTwo = d2;
            c2 = c1;
            c1 = c;
            d2 = d1;
            d1 = dm;
            Float4 sum = splat4(0.0f);
            for (int32_t o = 0; o < lanes; o += 4) {
                if (starting != 0) {
                    // A lane that starts from rest takes the inputs as a new bank would: as if
                    // they had been 0 before, so its second differences do not start with a step.
                    Float4 const w1 = load4(bank.keep1 + o) * splat4(2.0f), w2 = load4(bank.keep2 + o);
                    // For a starting lane, keep1 = keep2 = 0 gives c x feed on the first update.
                    // On the second, keep2 = 0 and keep1 = 1 give (c - 2 cOne) x feed, and after
                    // that the normal difference returns. Lanes with weight 1 get exactly the
                    // values computed above.
                    cf = (splat4(c) + w2 * splat4(cTwo) - w1 * splat4(cOne)) * splat4(feed);
                    mf = (splat4(dm) + w2 * splat4(dTwo) - w1 * splat4(dOne)) * splat4(feed);
                }
                Float4 const k1 = load4(bank.c1 + o), k2 = load4(bank.c2 + o), a2 = load4(bank.a2 + o);
                // The first carrier resonator; its output feeds the lower-tuned second one.
                Float4 const s = k1 * load4(bank.s0 + o) + a2 * load4(bank.s1 + o) + cf;
                store4(bank.s1 + o, load4(bank.s0 + o));
                store4(bank.s0 + o, s);
                Float4 const t = k2 * load4(bank.t0 + o) + a2 * load4(bank.t1 + o) + s;
                store4(bank.t1 + o, load4(bank.t0 + o));
                store4(bank.t0 + o, t);
                Float4 const p = k1 * load4(bank.p0 + o) + a2 * load4(bank.p1 + o) + mf;
                store4(bank.p1 + o, load4(bank.p0 + o));
                store4(bank.p0 + o, p);
                Float4 const q = k2 * load4(bank.q0 + o) + a2 * load4(bank.q1 + o) + p;
                store4(bank.q1 + o, load4(bank.q0 + o));
                store4(bank.q0 + o, q);
                Float4 e = load4(bank.e + o);
                // A lane's envelope follows |q| at that lane's rate.
                e = e - (e - abs4(q)) * load4(bank.rate + o);
                store4(bank.e + o, e);
                sum = sum + e * t;
            }
            alignas(16) float part[4];
            store4(part, sum);
            held = (part[0] + part[1]) + (part[2] + part[3]);
            if (starting != 0) {
                --starting;
                // The weights shift one update along: keep2 takes keep1's values, and keep1
                // returns to 1.
                std::copy(std::begin(bank.keep1), std::end(bank.keep1), std::begin(bank.keep2));
                std::fill(std::begin(bank.keep1), std::end(bank.keep1), 1.0f);
            }
        }
        parity ^= 1;
        out[i] = b + sumGain * held;
    }
    carrierLast_ = cLast;
    carrier1_ = c1;
    carrier2_ = c2;
    modulatorLast_ = mLast;
    difference1_ = d1;
    difference2_ = d2;
    held_ = held;
    parity_ = parity;
    starting_ = starting;
    envelope_ = FlushTiny(envelope);

    // Resonators that have died away start from zero, and so does an envelope; lanes that do
    // not run stay zero.
    int32_t const running = VocoderRunningChannels(bands_);
    auto tiny = [](float v) { return std::fabs(v) < kEffectTiny; };
    for (int32_t lane = 0; lane < lanes; ++lane) {
        bool const runs = lane < running;
        // A pair is reset only when all four of its states are tiny, so a ringing pair is not cut
        // short.
        if (!runs || (tiny(bank.s0[lane]) && tiny(bank.s1[lane]) && tiny(bank.t0[lane]) && tiny(bank.t1[lane])))
            bank.s0[lane] = bank.s1[lane] = bank.t0[lane] = bank.t1[lane] = 0.0f;
        if (!runs || (tiny(bank.p0[lane]) && tiny(bank.p1[lane]) && tiny(bank.q0[lane]) && tiny(bank.q1[lane])))
            bank.p0[lane] = bank.p1[lane] = bank.q0[lane] = bank.q1[lane] = 0.0f;
        if (!runs || tiny(bank.e[lane])) bank.e[lane] = 0.0f;
    }
    // The blow-up guard, also for a non-finite output (a NaN input would stay in the bank).
    if (count > 0 && !(std::fabs(out[count - 1]) <= kGuard)) zero();
}

template void SemVocoder::render<true>(int32_t, int32_t);
template void SemVocoder::render<false>(int32_t, int32_t);
