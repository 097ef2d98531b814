#include "modules/sound/vocoder.h"

#include <algorithm>
#include <cmath>

#include "foundation/numeric.h"
#include "modules/common/vec4.h"

namespace vok {

namespace {

constexpr float kCentres4[] = {2500, 750, 230};
constexpr float kCentres8[] = {3000, 2200, 1500, 1080, 700, 390, 190};
constexpr float kCentres16[] = {5000, 4000, 3250, 2750, 2300, 2000, 1750, 1500, 1250, 1000, 750, 540, 350, 195, 95};
constexpr float kCentres32[] = {6780, 6330, 5800, 5480, 5000, 4760, 4550, 4330, 4000, 3600,
                                3450, 2600, 2230, 1930, 1490, 1380, 1250, 1100, 990,  850,
                                760,  620,  540,  480,  350,  220,  180,  110,  93,   80};

constexpr float kGuard = 10.0f;  // a last output beyond this resets the bank

}  // namespace

int32_t VocoderBandCount(int32_t setting) {
    switch (setting) {
        case 0: return 4;
        case 1: return 8;
        case 2: return 16;
        default: return 32;
    }
}

float VocoderCentre(int32_t bands, int32_t channel) {
    int32_t const k = channel - 1;
    switch (bands) {
        case 4: return k >= 0 && k < 3 ? kCentres4[k] : 0.0f;
        case 8: return k >= 0 && k < 7 ? kCentres8[k] : 0.0f;
        case 16: return k >= 0 && k < 15 ? kCentres16[k] : 0.0f;
        default: return k >= 0 && k < 30 ? kCentres32[k] : 0.0f;
    }
}

int32_t VocoderRunningChannels(int32_t bands) { return bands >= 32 ? 30 : bands - 1; }

VocoderRates VocoderEnvelopeRates(int32_t bands, float speed, bool freeze) {
    VocoderRates rates{};
    if (freeze) return rates;
    float const r0 = std::pow(10.0f, -1.7f - 2.7f * SafeClamp(speed, 0, 1));
    for (int32_t k = 1; k < bands && k < kVocoderChannels; ++k)
        rates.channel[k] = std::min(0.025f - float(k) * (0.022f / float(bands)), r0);
    rates.broadband = r0 * 0.5f;
    return rates;
}

float VocoderShift(float shift) {
    float const s = SafeClamp(shift + 0.5f, 0.0f, 1.0f);
    return std::exp2(3.0f * s - 1.0f);
}

Resonators VocoderResonators(float centre, float bandwidth, float sampleRate) {
    double const omega = double(6.2831855f) / double(sampleRate);
    double const r = 1.0 - std::pow(10.0, -1.2 * double(SafeClamp(bandwidth, 0, 1)) - 1.0);
    auto coefficient = [&](double f) { return 2.0 * r * std::cos(std::acos(2.0 * r * std::cos(omega * f) / (1.0 + r * r))); };
    return {float(coefficient(centre)), float(coefficient(0.96 * double(centre))), float(-r * r)};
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
}

void SemVocoder::onControls() {
    using namespace vok;
    if (!(Bands.isUpdated() || Bandwidth.isUpdated() || Shift.isUpdated() || ModulatorLevel.isUpdated() ||
          CarrierLevel.isUpdated() || Freeze.isUpdated() || Speed.isUpdated() || Level.isUpdated()))
        return;

    float const bandwidth = SafeClamp(Bandwidth.getValue(), 0, 1);
    float const level = 2.0f * SafeClamp(Level.getValue(), 0, 1);
    g0_ = std::pow(10.0f, -3.0f * bandwidth + level - 2.0f);
    float const k = std::pow(10.0f, 0.5f + level);
    auto cube = [](float v) {
        float const c = SafeClamp(v, 0, 1);
        return c * c * c;
    };
    g2_ = cube(CarrierLevel.getValue()) * k;
    g1_ = cube(ModulatorLevel.getValue()) * k;

    // Lanes that stop running keep their states aside (the count may come back), lanes that start
    // running take theirs back; a lane that does not run holds zeros, so it adds nothing.
    int32_t const before = VocoderRunningChannels(bands_);
    bands_ = VocoderBandCount(Bands);
    int32_t const running = VocoderRunningChannels(bands_);
    groups_ = (running + 3) / 4;
    float* states[] = {bank_.s0, bank_.s1, bank_.t0, bank_.t1, bank_.p0, bank_.p1, bank_.q0, bank_.q1, bank_.e};
    for (int32_t lane = 0; lane < kVocoderLanes; ++lane) {
        bool const was = lane < before, is = lane < running;
        if (was == is) continue;
        for (size_t s = 0; s < std::size(states); ++s) {
            float& parked = parked_[s][size_t(lane)];
            if (was) {
                parked = states[s][lane];
                states[s][lane] = 0.0f;
            } else {
                states[s][lane] = parked;
            }
        }
    }

    VocoderRates const rates = VocoderEnvelopeRates(bands_, Speed.getValue(), Freeze);
    broadbandRate_ = rates.broadband;
    float const shift = VocoderShift(Shift.getValue());
    for (int32_t lane = 0; lane < kVocoderLanes; ++lane) {
        Resonators r{0.0f, 0.0f, 0.0f};
        float rate = 0.0f;
        if (lane < running) {
            r = VocoderResonators(VocoderCentre(bands_, lane + 1) * shift, bandwidth, sampleRate());
            rate = rates.channel[lane + 1];
        }
        bank_.c1[lane] = r.c1;
        bank_.c2[lane] = r.c2;
        bank_.a2[lane] = r.a2;
        bank_.rate[lane] = rate;
    }
}

void SemVocoder::zero() {
    int32_t const running = vok::VocoderRunningChannels(bands_);
    float* states[] = {bank_.s0, bank_.s1, bank_.t0, bank_.t1, bank_.p0, bank_.p1, bank_.q0, bank_.q1, bank_.e};
    for (float* s : states) std::fill(s, s + running, 0.0f);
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
    float const g0 = g0_, g1 = g1_, g2 = g2_, rate = broadbandRate_;
    float cLast = carrierLast_, c1 = carrier1_, c2 = carrier2_;
    float mLast = modulatorLast_, d1 = difference1_, d2 = difference2_;
    float envelope = envelope_;
    float held = held_;
    int32_t parity = parity_;
    for (int32_t i = 0; i < count; ++i) {
        float const m = modulator[i], c = carrier[i];
        float const dm = m - mLast;
        mLast = m;
        envelope = envelope - (envelope - std::fabs(dm)) * rate;
        float const b = ((c - cLast) * g2 + dm * g1) * envelope;
        cLast = c;
        if (parity != 0) {
            Float4 const cf = splat4(c + c2 - 2.0f * c1);
            Float4 const mf = splat4(dm + d2 - 2.0f * d1);
            c2 = c1;
            c1 = c;
            d2 = d1;
            d1 = dm;
            Float4 sum = splat4(0.0f);
            for (int32_t o = 0; o < lanes; o += 4) {
                Float4 const k1 = load4(bank.c1 + o), k2 = load4(bank.c2 + o), a2 = load4(bank.a2 + o);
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
                e = e - (e - abs4(q)) * load4(bank.rate + o);
                store4(bank.e + o, e);
                sum = sum + e * t;
            }
            alignas(16) float part[4];
            store4(part, sum);
            held = (part[0] + part[1]) + (part[2] + part[3]);
        }
        parity ^= 1;
        out[i] = b + g0 * held;
    }
    carrierLast_ = cLast;
    carrier1_ = c1;
    carrier2_ = c2;
    modulatorLast_ = mLast;
    difference1_ = d1;
    difference2_ = d2;
    held_ = held;
    parity_ = parity;
    envelope_ = FlushTiny(envelope);

    // Resonators that have died away start from zero, and so does an envelope; lanes that do
    // not run stay zero.
    int32_t const running = VocoderRunningChannels(bands_);
    auto tiny = [](float v) { return std::fabs(v) < kEffectTiny; };
    for (int32_t lane = 0; lane < lanes; ++lane) {
        bool const runs = lane < running;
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
