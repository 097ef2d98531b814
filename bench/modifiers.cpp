// The level, VCA, pan, mix, waveshaper and ADSR per instance, beside their peers in the same
// run: memcpy of one float block per output for the stateless modules (what moving the samples
// costs at least), STK's ADSR for the envelope. One item is one output sample; blocks of 64 and
// 512 samples. After the run, the time ratio ours / peer of each pair is printed.
#include <benchmark/benchmark.h>

#include <ADSR.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include "bench/dsp_driver.h"
#include "bench/peer_ratio.h"
#include "modules/types/curveblobs.h"
#include "foundation/curves.h"
#include "modules/sound/adsr.h"
#include "modules/sound/level_vca.h"
#include "modules/sound/pan_mix.h"
#include "modules/sound/waveshaper.h"

namespace {

constexpr float kRate = 48000.0f;

void Report(benchmark::State& state, int64_t samplesPerCall) {
    state.SetItemsProcessed(int64_t(state.iterations()) * samplesPerCall);
}

// A signal block: a sine within +-0.9.
void FillSignal(float* block, int32_t n, double cycles = 3.0) {
    for (int32_t i = 0; i < n; ++i) block[i] = float(0.9 * std::sin(2.0 * std::numbers::pi * cycles * i / n));
}

// A slowly moving control between lo and hi.
void FillControl(float* block, int32_t n, float lo, float hi) {
    for (int32_t i = 0; i < n; ++i)
        block[i] = lo + (hi - lo) * float(0.5 + 0.5 * std::sin(2.0 * std::numbers::pi * i / n));
}

// Runs a driver whose inputs are filled; touches every output block after each call.
void Drive(benchmark::State& state, vokb::DspDriver& driver, std::vector<int32_t> const& outputs) {
    if (!driver.ok()) return state.SkipWithError("the module could not be made");
    std::vector<float const*> outs;
    for (int32_t pin : outputs) outs.push_back(driver.Buffer(pin));
    for (auto _ : state) {
        driver.Process();
        for (float const* out : outs) benchmark::DoNotOptimize(out[0]);
        benchmark::ClobberMemory();
    }
    Report(state, driver.BlockSize());
}

// ---------------------------------------------------------------------------------------
// The memcpy peer: one float block copied per output.

void Copies(benchmark::State& state, int copies) {
    auto const n = size_t(state.range(0));
    std::vector<float> in(n), out(n * size_t(copies));
    FillSignal(in.data(), int32_t(n));
    for (auto _ : state) {
        for (int c = 0; c < copies; ++c) std::memcpy(out.data() + size_t(c) * n, in.data(), n * sizeof(float));
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    Report(state, int64_t(n));
}

void BM_MemcpyOneBlock(benchmark::State& state) { Copies(state, 1); }
void BM_MemcpyTwoBlocks(benchmark::State& state) { Copies(state, 2); }

// ---------------------------------------------------------------------------------------
// Level, VCA, pan and mix.

vok::host::DspHostOptions Options(benchmark::State& state) {
    return {.sampleRate = kRate, .blockSize = int32_t(state.range(0))};
}

void BM_Level(benchmark::State& state) {
    vokb::DspDriver level(L"VokLevelAdj", Options(state), [](vok::host::DspHost& h) {
        h.streamAudio(SemLevelAdj::kSignal, [](int64_t) { return 0.5f; }, 0);
        h.streamAudio(SemLevelAdj::kLevel, [](int64_t) { return 0.5f; }, 0);
    });
    FillSignal(level.Buffer(SemLevelAdj::kSignal), level.BlockSize());
    FillControl(level.Buffer(SemLevelAdj::kLevel), level.BlockSize(), 0.0f, 1.0f);
    Drive(state, level, {SemLevelAdj::kOutput});
}

// The VCA on a streaming signal: a constant control (fixed routine) or a moving one read through
// the decibel table (curve routine) or straight (linear routine).
void RunVca(benchmark::State& state, bool streamControl, int32_t response) {
    vokb::DspDriver vca(L"VokVCA", Options(state), [=](vok::host::DspHost& h) {
        h.streamAudio(SemVCA::kSignal, [](int64_t) { return 0.5f; }, 0);
        h.set(SemVCA::kOn, true, 0);
        h.set(SemVCA::kResponse, response, 0);
        h.set(SemVCA::kRange, SemVCA::kUnit, 0);
        if (streamControl)
            h.streamAudio(SemVCA::kControl, [](int64_t) { return 0.5f; }, 0);
        else
            h.setAudio(SemVCA::kControl, 0.7f, 0);
    });
    FillSignal(vca.Buffer(SemVCA::kSignal), vca.BlockSize());
    if (streamControl) FillControl(vca.Buffer(SemVCA::kControl), vca.BlockSize(), 0.0f, 1.0f);
    Drive(state, vca, {SemVCA::kOutput});
}

void BM_VcaFixed(benchmark::State& state) { RunVca(state, false, SemVCA::kDecibel); }
void BM_VcaLinear(benchmark::State& state) { RunVca(state, true, SemVCA::kLinear); }
void BM_VcaCurve(benchmark::State& state) { RunVca(state, true, SemVCA::kDecibel); }

void RunPan(benchmark::State& state, bool streamPosition, int32_t law) {
    vokb::DspDriver pan(L"VokPan", Options(state), [=](vok::host::DspHost& h) {
        h.streamAudio(SemPan::kSignal, [](int64_t) { return 0.5f; }, 0);
        h.set(SemPan::kLaw, law, 0);
        h.set(SemPan::kRange, SemPan::kUnit, 0);
        if (streamPosition)
            h.streamAudio(SemPan::kPosition, [](int64_t) { return 0.5f; }, 0);
        else
            h.setAudio(SemPan::kPosition, 0.3f, 0);
    });
    FillSignal(pan.Buffer(SemPan::kSignal), pan.BlockSize());
    if (streamPosition) FillControl(pan.Buffer(SemPan::kPosition), pan.BlockSize(), 0.0f, 1.0f);
    Drive(state, pan, {SemPan::kLeft, SemPan::kRight});
}

void BM_PanFixed(benchmark::State& state) { RunPan(state, false, SemPan::kSine); }
void BM_PanLinear(benchmark::State& state) { RunPan(state, true, SemPan::kLinear); }
void BM_PanCurve(benchmark::State& state) { RunPan(state, true, SemPan::kSine); }

void BM_MixFixed(benchmark::State& state) {
    vokb::DspDriver mix(L"VokMix", Options(state), [](vok::host::DspHost& h) {
        h.streamAudio(SemMix::kInputA, [](int64_t) { return 0.5f; }, 0);
        h.streamAudio(SemMix::kInputB, [](int64_t) { return 0.5f; }, 0);
        h.set(SemMix::kLaw, SemMix::kSine, 0);
        h.set(SemMix::kRange, SemMix::kUnit, 0);
        h.setAudio(SemMix::kPosition, 0.3f, 0);
    });
    FillSignal(mix.Buffer(SemMix::kInputA), mix.BlockSize());
    FillSignal(mix.Buffer(SemMix::kInputB), mix.BlockSize(), 5.0);
    Drive(state, mix, {SemMix::kOutput});
}

// ---------------------------------------------------------------------------------------
// Waveshaper: a 512-point soft clip.

void BM_Waveshaper(benchmark::State& state) {
    std::vector<float> points(512);
    for (size_t k = 0; k < points.size(); ++k) points[k] = 0.5f * std::tanh(4.0f * (float(k) / 512.0f - 0.5f));
    MpBlob const shape = BlobWaveshape::Create(points.data(), 512);
    vokb::DspDriver shaper(L"VokWaveshaper", Options(state), [&](vok::host::DspHost& h) {
        h.streamAudio(SemWaveshaper::kSignal, [](int64_t) { return 0.5f; }, 0);
        h.set(SemWaveshaper::kOn, true, 0);
        h.set(SemWaveshaper::kShape, shape, 0);
    });
    FillSignal(shaper.Buffer(SemWaveshaper::kSignal), shaper.BlockSize());
    Drive(state, shaper, {SemWaveshaper::kOutput});
}

// ---------------------------------------------------------------------------------------
// ADSR beside STK's ADSR. The gate is high for the first half of every block and low for the
// second, so every block has a note start and a release; times of about 50 ms.

constexpr float kTime = 0.03f;  // our control: about 50 ms
constexpr float kSustain = 0.6f;

// Controls that move every sample, within about 33 .. 88 ms.
void FillMovingTimes(float* block, int32_t n) { FillControl(block, n, 0.02f, 0.05f); }

// STK's time in seconds for one of our controls.
double Seconds(float control) {
    vok::VuravidarCurve::BuildTableExp();
    return double(vok::AdsrEnvelope::SegmentSamples(control, kRate)) / double(kRate);
}

void RunAdsr(benchmark::State& state, bool streamControls, bool moving) {
    vokb::DspDriver adsr(L"VokADSR", Options(state), [=](vok::host::DspHost& h) {
        h.set(SemADSR::kCurve, SemADSR::kCurved, 0);
        h.streamAudio(SemADSR::kGate, [](int64_t) { return 0.0f; }, 0);
        h.setAudio(SemADSR::kTrigger, 0.0f, 0);
        h.setAudio(SemADSR::kLevel, 1.0f, 0);
        for (int32_t pin : {SemADSR::kAttack, SemADSR::kDecay, SemADSR::kRelease}) {
            if (streamControls)
                h.streamAudio(pin, [](int64_t) { return kTime; }, 0);
            else
                h.setAudio(pin, kTime, 0);
        }
        if (streamControls)
            h.streamAudio(SemADSR::kSustain, [](int64_t) { return kSustain; }, 0);
        else
            h.setAudio(SemADSR::kSustain, kSustain, 0);
    });
    int32_t const n = adsr.BlockSize();
    float* gate = adsr.Buffer(SemADSR::kGate);
    for (int32_t i = 0; i < n; ++i) gate[i] = i < n / 2 ? 1.0f : 0.0f;
    if (streamControls) {
        for (int32_t pin : {SemADSR::kAttack, SemADSR::kDecay, SemADSR::kRelease}) {
            float* block = adsr.Buffer(pin);
            if (moving)
                FillMovingTimes(block, n);
            else
                std::fill(block, block + n, kTime);
        }
        float* sustain = adsr.Buffer(SemADSR::kSustain);
        if (moving)
            FillControl(sustain, n, 0.4f, 0.8f);
        else
            std::fill(sustain, sustain + n, kSustain);
    }
    Drive(state, adsr, {SemADSR::kOutput});
}

void BM_AdsrFixed(benchmark::State& state) { RunAdsr(state, false, false); }
void BM_AdsrStreamingHeld(benchmark::State& state) { RunAdsr(state, true, false); }
void BM_AdsrStreamingMoving(benchmark::State& state) { RunAdsr(state, true, true); }

// STK: keyOn and keyOff at the same samples, one tick per sample into a float block; with
// streamed controls every setter is called every sample.
void RunStkAdsr(benchmark::State& state, bool streamControls) {
    auto const n = int32_t(state.range(0));
    stk::Stk::setSampleRate(kRate);
    stk::ADSR adsr;
    adsr.setAllTimes(Seconds(kTime), Seconds(kTime), kSustain, Seconds(kTime));
    auto const size = static_cast<size_t>(n);
    std::vector<float> out(size), times(size), sustain(size);
    FillMovingTimes(times.data(), n);
    FillControl(sustain.data(), n, 0.4f, 0.8f);
    for (float& t : times) t = float(Seconds(t));
    for (auto _ : state) {
        for (int32_t i = 0; i < n; ++i) {
            if (i == 0) adsr.keyOn();
            if (i == n / 2) adsr.keyOff();
            if (streamControls) {
                adsr.setAttackTime(times[size_t(i)]);
                adsr.setDecayTime(times[size_t(i)]);
                adsr.setSustainLevel(sustain[size_t(i)]);
                adsr.setReleaseTime(times[size_t(i)]);
            }
            out[size_t(i)] = float(adsr.tick());
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    Report(state, n);
}

void BM_StkAdsrFixed(benchmark::State& state) { RunStkAdsr(state, false); }
void BM_StkAdsrStreaming(benchmark::State& state) { RunStkAdsr(state, true); }

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    using Run = void (*)(benchmark::State&);
    // Each module beside its peer under the same name, "ours" against "memcpy" or "stk".
    struct Pair {
        char const* name;
        Run ours;
        Run peer;
        char const* peerName;
    };
    Pair const pairs[] = {
        {"Level", BM_Level, BM_MemcpyOneBlock, "memcpy"},
        {"VcaFixed", BM_VcaFixed, BM_MemcpyOneBlock, "memcpy"},
        {"VcaLinear", BM_VcaLinear, BM_MemcpyOneBlock, "memcpy"},
        {"VcaCurve", BM_VcaCurve, BM_MemcpyOneBlock, "memcpy"},
        {"MixFixed", BM_MixFixed, BM_MemcpyOneBlock, "memcpy"},
        {"PanFixed", BM_PanFixed, BM_MemcpyTwoBlocks, "memcpy"},
        {"PanLinear", BM_PanLinear, BM_MemcpyTwoBlocks, "memcpy"},
        {"PanCurve", BM_PanCurve, BM_MemcpyTwoBlocks, "memcpy"},
        {"Waveshaper", BM_Waveshaper, BM_MemcpyOneBlock, "memcpy"},
        {"AdsrFixed", BM_AdsrFixed, BM_StkAdsrFixed, "stk"},
        {"AdsrStreamingHeld", BM_AdsrStreamingHeld, BM_StkAdsrStreaming, "stk"},
        {"AdsrStreamingMoving", BM_AdsrStreamingMoving, BM_StkAdsrStreaming, "stk"},
    };
    for (Pair const& pair : pairs) {
        for (auto [who, run] : {std::pair{"ours", pair.ours}, std::pair{pair.peerName, pair.peer}}) {
            std::string const name = std::string(pair.name) + "/" + who;
            benchmark::RegisterBenchmark(name.c_str(), run)->Arg(64)->Arg(512);
        }
    }
    benchpeer::RatioReporter reporter({"memcpy", "stk"});
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
