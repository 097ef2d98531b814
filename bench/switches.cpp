// The audio switch and tuner routines per block, called directly on parts set up on the test host,
// with their peers in the same run: memcpy of the same bytes for the switches, a plain
// y[i] = x[i] + c loop for the tuner. Items are samples per output block.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "modules/logic/midi_audio_switches.h"
#include "modules/logic/transport_tuner.h"
#include "platform/gmpi/factory.h"
#include "platform/host/dsp_host.h"

namespace {

using vok::host::DspHost;

float signal(int64_t t) { return std::sin(0.01f * float(t)); }

// A part on the test host, with a block of the benchmark's frames.
DspHost* makeHost(wchar_t const* id, int32_t frames, int32_t pinCount) {
    return new DspHost(MP_GetFactory, id, {.blockSize = frames, .pinCount = pinCount});
}

// Times a part's routine over whole blocks, called directly; items are samples times outputs.
template <class Part>
void timeRoutine(benchmark::State& state, Part* part, int32_t frames, int32_t outputs) {
    for (auto _ : state) {
        part->subProcess(0, frames);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * frames * outputs);
}

void BM_SwitchInAudio(benchmark::State& state) {
    auto const frames = int32_t(state.range(0));
    using S = SemSwitchInAudio;
    std::unique_ptr<DspHost> host(makeHost(L"VokSwitchInAudio", frames, S::kFirstInput + 3));
    for (int32_t k = 0; k < 3; ++k) host->streamAudio(S::kFirstInput + k, signal, 0);
    host->set(S::kChoice, 1, 0);
    host->run(frames);
    timeRoutine(state, host->module<S>(), frames, 1);
}

void BM_SwitchOutAudio(benchmark::State& state) {
    auto const frames = int32_t(state.range(0));
    bool const withDefault = state.range(1) != 0;
    using S = SemSwitchOutAudio;
    std::unique_ptr<DspHost> host(makeHost(L"VokSwitchOutAudio", frames, S::kFirstOutput + 4));
    host->streamAudio(S::kIn, signal, 0);
    host->streamAudio(S::kDefault, signal, 0);
    host->set(S::kUseDefault, withDefault, 0);
    host->set(S::kChoice, 2, 0);
    host->run(frames * 3);  // the outputs left behind are filled and then left alone
    // One output copied, or all four with a streaming Default.
    timeRoutine(state, host->module<S>(), frames, withDefault ? 4 : 1);
}

// The peer of both switches: memcpy of the bytes they copy.
void BM_Memcpy(benchmark::State& state) {
    auto const frames = size_t(state.range(0));
    auto const copies = size_t(state.range(1));
    std::vector<float> in(frames, 0.5f);
    std::vector<std::vector<float>> out(copies, std::vector<float>(frames));
    for (auto _ : state) {
        for (auto& o : out) std::memcpy(o.data(), in.data(), frames * sizeof(float));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(frames * copies));
}

void BM_Tuner(benchmark::State& state) {
    auto const frames = int32_t(state.range(0));
    using S = SemTuner;
    std::unique_ptr<DspHost> host(makeHost(L"VokTuner", frames, S::kPinCount));
    host->streamAudio(S::kPitchIn, signal, 0);
    host->set(S::kOctave, 5, 0);
    host->set(S::kSemitone, 12, 0);
    host->set(S::kFine, 51, 0);
    host->run(frames);
    timeRoutine(state, host->module<S>(), frames, 1);
}

// The tuner's peer: the same sum in a plain loop.
void BM_PlainAdd(benchmark::State& state) {
    auto const frames = size_t(state.range(0));
    std::vector<float> x(frames, 0.5f), y(frames);
    float const c = vok::TunerOffset(5, 12, 51);
    benchmark::DoNotOptimize(c);
    for (auto _ : state) {
        for (size_t i = 0; i < frames; ++i) y[i] = x[i] + c;
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(frames));
}

}  // namespace

BENCHMARK(BM_SwitchInAudio)->Arg(64)->Arg(512)->Arg(4096);
BENCHMARK(BM_SwitchOutAudio)->Args({64, 0})->Args({512, 0})->Args({4096, 0})->Args({64, 1})->Args({512, 1})->Args({4096, 1});
BENCHMARK(BM_Memcpy)->Args({64, 1})->Args({512, 1})->Args({4096, 1})->Args({64, 4})->Args({512, 4})->Args({4096, 4});
BENCHMARK(BM_Tuner)->Arg(64)->Arg(512)->Arg(4096);
BENCHMARK(BM_PlainAdd)->Arg(64)->Arg(512)->Arg(4096);
BENCHMARK_MAIN();
