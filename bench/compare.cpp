// The compare modules' audio-rate costs, with their floor in the same run:
// - "VokCompareAudio"'s per-sample routine (subProcessAll) for every operator, UseFalse set and
//   clear, on spans of 64 and 4096 samples, against a plain copy of the span (std::copy);
// - the rate scan of "VokCompareAudioFloat" in spans it scans and spans it does not;
// - ending 2048 held notes (every note on every channel).
// The routines are called directly on parts set up on the test host; items are samples. After the
// run each "VokCompareAudio" figure (Select/ours/<frames>/op<code>/<UseFalse set or clear>) is
// printed as a time ratio to the copy of the same span timed beside it (Select/copy/...).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "modules/logic/compare_routes.h"
#include "modules/logic/compare_values.h"
#include "peer_ratio.h"
#include "platform/gmpi/factory.h"
#include "platform/host/dsp_host.h"

namespace {

using vok::host::DspHost;

// Two signals crossing now and then, as audio operands do.
float signalA(int64_t t) { return std::sin(0.011f * float(t)); }
float signalB(int64_t t) { return 0.5f * std::sin(0.0031f * float(t)); }

void BM_CompareAudio(benchmark::State& state, int32_t frames, int32_t op, bool useFalse) {
    using S = SemCompareAudio;
    DspHost host(MP_GetFactory, L"VokCompareAudio", {.blockSize = frames});
    host.streamAudio(S::kA, signalA, 0);
    host.streamAudio(S::kB, signalB, 0);
    host.streamAudio(S::kTrueAudio, [](int64_t t) { return float(t); }, 0);
    host.streamAudio(S::kFalseAudio, [](int64_t t) { return -float(t); }, 0);
    host.set(S::kOperator, op, 0);
    host.set(S::kUseFalse, useFalse, 0);
    host.run(frames);
    auto* part = host.module<S>();
    for (auto _ : state) {
        part->subProcessAll(0, frames);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * frames);
}

// The floor: a plain copy of the span.
void BM_Copy(benchmark::State& state, int32_t frames) {
    std::vector<float> in(size_t(frames), 0.5f), out(static_cast<size_t>(frames), 0.0f);
    for (auto _ : state) {
        std::copy(in.begin(), in.end(), out.begin());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(frames));
}

// The rate scan of a float output: every span scanned (an interval of one sample), or none (an
// interval of 2^31 samples, a few hundred million spans).
void BM_RateScan(benchmark::State& state) {
    auto const frames = int32_t(state.range(0));
    bool const scanned = state.range(1) != 0;
    using S = SemCompareAudioDspOut<float>;
    DspHost host(MP_GetFactory, L"VokCompareAudioFloat",
                 {.sampleRate = scanned ? 1.0f : 1e12f, .blockSize = frames});
    // A stays above B: the scan compares every sample and finds nothing new to send.
    host.streamAudio(S::kA, [](int64_t t) { return 1.0f + signalA(t); }, 0);
    host.streamAudio(S::kB, signalB, 0);
    host.set(S::kOperator, 3, 0);
    host.set(S::kTrueValue, 1.0f, 0);
    host.set(S::kUseFalse, true, 0);
    host.run(frames);
    auto* part = host.module<S>();
    for (auto _ : state) {
        part->subProcess(0, frames);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * frames);
}

// Ending every note of every channel: 2048 note-offs built and handed to the output pin (not
// bound to a host here, so the figure is the module's own share).
void BM_EndHeldNotes(benchmark::State& state) {
    vok::CompareMidiRoute route;
    MidiOutPin out;
    for (auto _ : state) {
        state.PauseTiming();
        for (int channel = 0; channel < 16; ++channel)
            for (int note = 0; note < 128; ++note) {
                unsigned char const on[3] = {static_cast<unsigned char>(0x90 | channel), static_cast<unsigned char>(note), 100};
                route.offer(out, true, true, false, on, 3);
            }
        state.ResumeTiming();
        route.follow(out, false, false, 0);
        benchmark::DoNotOptimize(route.heldNotes().count());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * 2048);
}

// Each case of the routine beside the copy of its span.
void RegisterSelections() {
    for (int32_t frames : {64, 4096})
        for (bool useFalse : {true, false})
            for (int32_t op : {0, 1, 2, 3, 4, 5, 6}) {
                std::string const tail = "/" + std::to_string(frames) + "/op" + std::to_string(op) + (useFalse ? "/set" : "/clear");
                benchmark::RegisterBenchmark(("Select/ours" + tail).c_str(), BM_CompareAudio, frames, op, useFalse);
                benchmark::RegisterBenchmark(("Select/copy" + tail).c_str(), BM_Copy, frames);
            }
}

}  // namespace

BENCHMARK(BM_RateScan)->Args({64, 0})->Args({64, 1})->Args({4096, 0})->Args({4096, 1});
BENCHMARK(BM_EndHeldNotes);

int main(int argc, char** argv) {
    RegisterSelections();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchpeer::RatioReporter reporter({"copy"});
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
