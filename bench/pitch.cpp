// The pitch conversions' two routines in the same run: the per-sample routine (the C library's
// logarithm and power, one call a sample) against the four-at-a-time routine, on sweeps over each
// conversion's range (20 Hz to 20 kHz, -5 to 15 V, notes 0 to 127), converting 4096 samples in
// spans of 7, 64 and 4096 as the host would hand them over. Compare ns_per_sample of each pair.
#include "modules/conversion/pitch_conversions.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <type_traits>
#include <vector>

namespace {

constexpr int kSamples = 4096;

template <class Formula>
std::vector<float> sweep() {
    std::vector<float> x(kSamples + 1);  // one more: the data starts one float in (unaligned)
    for (int i = 0; i <= kSamples; ++i) {
        double u = double(i) / kSamples;
        if constexpr (std::is_same_v<Formula, vok::HzToVolts> || std::is_same_v<Formula, vok::HzToNote>)
            x[size_t(i)] = float(20.0 * std::pow(1000.0, u) / 10.0);
        if constexpr (std::is_same_v<Formula, vok::VoltsToHz>) x[size_t(i)] = float((-5.0 + 20.0 * u) / 10.0);
        if constexpr (std::is_same_v<Formula, vok::NoteToHz>) x[size_t(i)] = float(127.0 * u / 10.0);
    }
    return x;
}

template <class Formula, bool kVector>
void BM_Pitch(benchmark::State& state) {
    int32_t const span = int32_t(state.range(0));
    std::vector<float> const x = sweep<Formula>();
    std::vector<float> y(kSamples + 1);
    float const* in = x.data() + 1;
    float* out = y.data() + 1;
    for (auto _ : state) {
        for (int32_t at = 0; at < kSamples; at += span) {
            int32_t n = std::min(span, kSamples - at);
            if constexpr (kVector) {
                vok::ConvertSpan4<Formula>(in + at, out + at, n, 0);
            } else {
                vok::ConvertSpan<Formula>(in + at, out + at, n, 0);
            }
        }
        benchmark::DoNotOptimize(out);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kSamples);
    state.counters["ns_per_sample"] = benchmark::Counter(
        double(kSamples) * 1e-9, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

#define VOK_PITCH(F)                                                                            \
    BENCHMARK(BM_Pitch<vok::F, false>)->Name("per_sample/" #F)->Arg(7)->Arg(64)->Arg(4096); \
    BENCHMARK(BM_Pitch<vok::F, true>)->Name("vector/" #F)->Arg(7)->Arg(64)->Arg(4096);

VOK_PITCH(HzToVolts)
VOK_PITCH(VoltsToHz)
VOK_PITCH(HzToNote)
VOK_PITCH(NoteToHz)

}  // namespace

BENCHMARK_MAIN();
