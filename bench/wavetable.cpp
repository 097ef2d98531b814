// Building a band-limited wave table (done when an oscillator's waveform changes) next to
// FFTW doing the same number of double-precision complex transforms of the band size in the
// same run. One item is one whole table.
//
//   BuildWaveform/<who>/<rate>   a sawtooth from 20 Hz up at that sample rate; the "-narrow"
//                                group holds our transforms to 16-byte vectors, as on
//                                processors without AVX2.
//   BuildFromSamples/ours/<n>    the bands of one recorded cycle of n samples (no peer).
//
// After the run, the time ratio ours / fftw of each pair is printed.
#include "foundation/fftkernel.h"
#include "foundation/wavetable.h"

#include "peer_ratio.h"

#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <string>
#include <vector>

namespace {

// Bands and band length of a sawtooth table at this sample rate (lowest frequency 20 Hz).
struct Shape {
    int bands;
    int length;
};

Shape ShapeAt(int sampleRate) {
    vok::WaveTable table;
    table.BuildWaveform(vok::WaveTable::kSaw, sampleRate, 20.0);
    return {table.GetCount(), table.GetBand(0)->length};
}

void BuildWaveform(benchmark::State& state, int sampleRate, bool wide) {
    bool const before = vok::fftkernel::AllowWideVectors(wide);
    vok::WaveTable table;
    table.BuildWaveform(vok::WaveTable::kSaw, sampleRate, 20.0);  // first use builds the twiddles
    for (auto _ : state) {
        table.BuildWaveform(vok::WaveTable::kSaw, sampleRate, 20.0);
        benchmark::DoNotOptimize(table.GetBand(0)->data);
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["bands"] = table.GetCount();
    vok::fftkernel::AllowWideVectors(before);
}

void FftwSameTransforms(benchmark::State& state, int sampleRate) {
    Shape const shape = ShapeAt(sampleRate);
    std::size_t const n = std::size_t(shape.length);
    fftw_complex* in = fftw_alloc_complex(n);
    fftw_complex* out = fftw_alloc_complex(n);
    fftw_plan plan = fftw_plan_dft_1d(shape.length, in, out, FFTW_FORWARD, FFTW_MEASURE);
    for (std::size_t i = 0; i < n; ++i) {
        in[i][0] = (i > 0 && i < n / 4) ? 1.0 / double(i) : 0.0;
        in[i][1] = 0.0;
    }
    for (auto _ : state) {
        for (int b = 0; b < shape.bands; ++b) fftw_execute(plan);
        benchmark::DoNotOptimize(out);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["bands"] = shape.bands;
    fftw_destroy_plan(plan);
    fftw_free(out);
    fftw_free(in);
}

void BuildFromSamples(benchmark::State& state, int n) {
    std::vector<float> cycle(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) cycle[std::size_t(i)] = float(i) / float(n) * 2.0f - 1.0f;
    vok::WaveTable table;
    table.BuildFromSamples(cycle.data(), n);
    for (auto _ : state) {
        table.BuildFromSamples(cycle.data(), n);
        benchmark::DoNotOptimize(table.GetBand(0)->data);
    }
    state.SetItemsProcessed(state.iterations());
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    for (bool wide : {true, false}) {
        std::string const group = wide ? "" : "-narrow";
        for (int rate : {44100, 96000}) {
            std::string const tail = "/" + std::to_string(rate);
            benchmark::RegisterBenchmark(("BuildWaveform" + group + "/ours" + tail).c_str(), BuildWaveform, rate, wide)
                ->Unit(benchmark::kMicrosecond);
            benchmark::RegisterBenchmark(("BuildWaveform" + group + "/fftw" + tail).c_str(), FftwSameTransforms, rate)
                ->Unit(benchmark::kMicrosecond);
        }
    }
    for (int n : {256, 4096})
        benchmark::RegisterBenchmark(("BuildFromSamples/ours/" + std::to_string(n)).c_str(), BuildFromSamples, n)
            ->Unit(benchmark::kMicrosecond);
    benchpeer::RatioReporter reporter({"fftw"});
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
