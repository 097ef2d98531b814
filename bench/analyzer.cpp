// The analyser's logarithmic result next to the same steps on FFTW, in the same run:
//
//   LogResult/ours/2ch    two channels of 1024 captured samples: window, our in-place power
//                         spectrum, the 528 bands and their dB values, as the audio thread
//                         computes them once per result period;
//   LogResult/fftwf/2ch   the same steps with a planned single-precision FFTW r2c transform
//                         (FFTW_MEASURE) and its magnitude loop in place of our power spectrum.
//
// Times are per result (microseconds); after the run the ratio ours / fftwf is printed.
#include "modules/graphics/analyzer_types.h"

#include "peer_ratio.h"

#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <array>
#include <cmath>
#include <vector>

namespace {

using namespace vok::analyzer;

constexpr float kSampleRate = 44100.0f;

std::array<std::vector<float>, 2> Histories() {
    std::array<std::vector<float>, 2> h{std::vector<float>(kSpectrumSize), std::vector<float>(kSpectrumSize)};
    for (int i = 0; i < kSpectrumSize; ++i) {
        h[0][size_t(i)] = 0.6f * std::sin(0.061f * float(i)) + 0.1f * std::sin(1.3f * float(i));
        h[1][size_t(i)] = 0.3f * std::cos(0.37f * float(i));
    }
    return h;
}

void Ours(benchmark::State& state) {
    auto const histories = Histories();
    std::vector<float> x(kSpectrumSize), bands(kBandValues), values(2 * kBandValues);
    for (auto _ : state) {
        for (int c = 0; c < 2; ++c) {
            WindowedPowers(histories[size_t(c)].data(), x.data());
            BandPowers(x.data(), kSampleRate, bands.data());
            for (int j = 0; j < kBandValues; ++j) values[size_t(c * kBandValues + j)] = BandDb(bands[size_t(j)]);
        }
        benchmark::DoNotOptimize(values.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}

void Fftw(benchmark::State& state) {
    auto const histories = Histories();
    float const* window = HannWindow();
    float* in = fftwf_alloc_real(kSpectrumSize);
    fftwf_complex* spectrum = fftwf_alloc_complex(kSpectrumSize / 2 + 1);
    fftwf_plan plan = fftwf_plan_dft_r2c_1d(kSpectrumSize, in, spectrum, FFTW_MEASURE);
    // The powers where ours leaves them: bins 0 .. 512, the windowed samples above.
    std::vector<float> x(kSpectrumSize), bands(kBandValues), values(2 * kBandValues);
    for (auto _ : state) {
        for (int c = 0; c < 2; ++c) {
            float const* h = histories[size_t(c)].data();
            for (int i = 0; i < kSpectrumSize; ++i) in[i] = h[i] * 0.15f * window[i];
            for (int i = kSpectrumSize / 2; i < kSpectrumSize; ++i) x[size_t(i)] = in[i];
            fftwf_execute(plan);
            x[0] = spectrum[0][0] * spectrum[0][0] + spectrum[512][0] * spectrum[512][0];
            for (int k = 1; k < kSpectrumSize / 2; ++k)
                x[size_t(k)] = spectrum[k][0] * spectrum[k][0] + spectrum[k][1] * spectrum[k][1];
            x[0] = std::fabs(x[0]) * 0.5f;
            x[512] = std::fabs(x[1]);
            BandPowers(x.data(), kSampleRate, bands.data());
            for (int j = 0; j < kBandValues; ++j) values[size_t(c * kBandValues + j)] = BandDb(bands[size_t(j)]);
        }
        benchmark::DoNotOptimize(values.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
    fftwf_destroy_plan(plan);
    fftwf_free(spectrum);
    fftwf_free(in);
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RegisterBenchmark("LogResult/ours/2ch", Ours)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("LogResult/fftwf/2ch", Fftw)->Unit(benchmark::kMicrosecond);
    benchpeer::RatioReporter reporter({"fftwf"});
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
