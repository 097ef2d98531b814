// Building a band-limited wave table (done on the audio thread when an oscillator's waveform
// changes) next to FFTW doing the same number of double-precision complex transforms of the
// band size in the same run. One item is one whole table.
#include "foundation/fftkernel.h"
#include "foundation/wavetable.h"

#include <benchmark/benchmark.h>
#include <fftw3.h>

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

void BM_BuildWaveform(benchmark::State& state) {
    // Argument 1 at 0 holds the transforms to 16-byte vectors, as on processors without AVX2.
    bool const wide = vok::fftkernel::AllowWideVectors(state.range(1) != 0);
    int const sampleRate = int(state.range(0));
    vok::WaveTable table;
    table.BuildWaveform(vok::WaveTable::kSaw, sampleRate, 20.0);  // first use builds the twiddles
    for (auto _ : state) {
        table.BuildWaveform(vok::WaveTable::kSaw, sampleRate, 20.0);
        benchmark::DoNotOptimize(table.GetBand(0)->data);
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["bands"] = table.GetCount();
    vok::fftkernel::AllowWideVectors(wide);
}

void BM_FftwSameTransforms(benchmark::State& state) {
    Shape const shape = ShapeAt(int(state.range(0)));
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

void BM_BuildFromSamples(benchmark::State& state) {
    int const n = int(state.range(0));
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

BENCHMARK(BM_BuildWaveform)
    ->ArgNames({"rate", "wide"})
    ->Args({44100, 1})
    ->Args({96000, 1})
    ->Args({44100, 0})
    ->Args({96000, 0})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FftwSameTransforms)->Arg(44100)->Arg(96000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BuildFromSamples)->Arg(256)->Arg(4096)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
