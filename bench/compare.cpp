// The compare modules' audio-rate costs, with their floor in the same run:
// - "VokCompareAudio"'s per-sample routine (subProcessAll) for every operator, UseFalse set and
//   clear, on spans of 64 and 4096 samples, against a plain copy of the span (std::copy);
// - the rate scan of "VokCompareAudioFloat" in spans it scans and spans it does not;
// - ending 2048 held notes (every note on every channel).
// The routines are called directly on parts set up on the test host; items are samples. After the
// run each "VokCompareAudio" figure is printed as a time ratio to the copy of the same span (from
// the medians with --benchmark_repetitions).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "modules/logic/compare_routes.h"
#include "modules/logic/compare_values.h"
#include "platform/gmpi/factory.h"
#include "platform/host/dsp_host.h"

namespace {

using vok::host::DspHost;

// Two signals crossing now and then, as audio operands do.
float signalA(int64_t t) { return std::sin(0.011f * float(t)); }
float signalB(int64_t t) { return 0.5f * std::sin(0.0031f * float(t)); }

void BM_CompareAudio(benchmark::State& state) {
    auto const frames = int32_t(state.range(0));
    auto const op = int32_t(state.range(1));
    bool const useFalse = state.range(2) != 0;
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
void BM_Copy(benchmark::State& state) {
    auto const frames = size_t(state.range(0));
    std::vector<float> in(frames, 0.5f), out(frames);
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

void CompareAudioArgs(benchmark::internal::Benchmark* b) {
    for (int64_t frames : {64, 4096})
        for (int64_t useFalse : {1, 0})
            for (int64_t op : {0, 1, 2, 3, 4, 5, 6}) b->Args({frames, op, useFalse});
}

// Prints, after the console report, the time of every BM_CompareAudio/<frames>/... run over that
// of BM_Copy/<frames>.
class CopyRatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(std::vector<Run> const& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (Run const& run : runs) {
            bool const median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (run.run_type == Run::RT_Aggregate && !median) continue;
            auto it = run.counters.find("items_per_second");
            if (it == run.counters.end()) continue;
            std::string const name = run.run_name.str();
            if (median || !medians_.count(name)) rates_[name] = it->second.value;
            if (median) medians_[name] = true;
        }
    }

    void Finalize() override {
        ConsoleReporter::Finalize();
        std::printf("\ntime of the routine / time of std::copy of the span (targets: UseFalse set 2, clear 4)\n");
        for (auto const& [name, rate] : rates_) {
            std::string const stem = "BM_CompareAudio/";
            if (name.rfind(stem, 0) != 0 || rate <= 0) continue;
            std::string const frames = name.substr(stem.size(), name.find('/', stem.size()) - stem.size());
            auto copy = rates_.find("BM_Copy/" + frames);
            if (copy == rates_.end()) continue;
            std::printf("  %-28s %6.2f\n", name.c_str(), copy->second / rate);
        }
    }

private:
    std::map<std::string, double> rates_;
    std::map<std::string, bool> medians_;
};

}  // namespace

BENCHMARK(BM_CompareAudio)->Apply(CompareAudioArgs);
BENCHMARK(BM_Copy)->Arg(64)->Arg(4096);
BENCHMARK(BM_RateScan)->Args({64, 0})->Args({64, 1})->Args({4096, 0})->Args({4096, 1});
BENCHMARK(BM_EndHeldNotes);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    CopyRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
