// The analyser's FFT next to FFTW (single precision, planned with FFTW_MEASURE) in the same run:
//
//   Perform/<who>/<n>         a complex transform of n points, out of place;
//   PowerSpectrum/<who>/<n>   a power spectrum of n real samples: ours in place as the analyser
//                             calls it, FFTW's real-to-complex transform plus its magnitude loop.
//
// The "-narrow" groups hold our transforms to 16-byte vectors, as on processors without AVX2
// (the FFTW figure is the same in both groups). After the run, the time ratio ours / fftwf of
// each pair is printed.
#include "foundation/fft.h"
#include "foundation/fftkernel.h"

#include "peer_ratio.h"

#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

std::vector<float> TestSignal(int n) {
    std::vector<float> x(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) x[size_t(i)] = std::sin(0.37f * float(i)) + 0.25f * std::cos(1.91f * float(i));
    return x;
}

void PowerSpectrum(benchmark::State& state, int n, bool wide) {
    bool const before = vok::fftkernel::AllowWideVectors(wide);
    std::vector<float> const signal = TestSignal(n);
    std::vector<float> x(signal);
    for (auto _ : state) {
        // The analyser transforms its windowed block in place; refresh the lower half, which
        // the previous call overwrote, so every round transforms the same data.
        std::copy(signal.begin(), signal.begin() + n / 2, x.begin());
        vok::FFT::PowerSpectrum(n, x.data(), x.data());
        benchmark::DoNotOptimize(x.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
    vok::fftkernel::AllowWideVectors(before);
}

void FftwPowerSpectrum(benchmark::State& state, int n) {
    std::vector<float> const signal = TestSignal(n);
    float* in = fftwf_alloc_real(size_t(n));
    fftwf_complex* spectrum = fftwf_alloc_complex(size_t(n / 2 + 1));
    fftwf_plan plan = fftwf_plan_dft_r2c_1d(n, in, spectrum, FFTW_MEASURE);
    std::vector<float> out(size_t(n / 2));
    for (auto _ : state) {
        std::copy(signal.begin(), signal.begin() + n / 2, in);
        std::copy(signal.begin() + n / 2, signal.end(), in + n / 2);
        fftwf_execute(plan);
        out[0] = spectrum[0][0] * spectrum[0][0] + spectrum[n / 2][0] * spectrum[n / 2][0];
        for (int k = 1; k < n / 2; ++k)
            out[size_t(k)] = spectrum[k][0] * spectrum[k][0] + spectrum[k][1] * spectrum[k][1];
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
    fftwf_destroy_plan(plan);
    fftwf_free(spectrum);
    fftwf_free(in);
}

void Perform(benchmark::State& state, int n, bool wide) {
    bool const before = vok::fftkernel::AllowWideVectors(wide);
    std::vector<float> const re = TestSignal(n);
    std::vector<float> const im(re.size(), 0.0f);
    std::vector<float> outRe(re.size()), outIm(re.size());
    for (auto _ : state) {
        vok::FFT::Perform(n, re.data(), im.data(), outRe.data(), outIm.data(), false);
        benchmark::DoNotOptimize(outRe.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
    vok::fftkernel::AllowWideVectors(before);
}

void FftwComplex(benchmark::State& state, int n) {
    std::vector<float> const re = TestSignal(n);
    fftwf_complex* in = fftwf_alloc_complex(size_t(n));
    fftwf_complex* out = fftwf_alloc_complex(size_t(n));
    fftwf_plan plan = fftwf_plan_dft_1d(n, in, out, FFTW_BACKWARD, FFTW_MEASURE);
    for (int i = 0; i < n; ++i) {
        in[i][0] = re[size_t(i)];
        in[i][1] = 0.0f;
    }
    for (auto _ : state) {
        fftwf_execute(plan);
        benchmark::DoNotOptimize(out);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
    fftwf_destroy_plan(plan);
    fftwf_free(out);
    fftwf_free(in);
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    for (bool wide : {true, false}) {
        std::string const group = wide ? "" : "-narrow";
        for (int n : {1024, 65536}) {
            std::string const tail = "/" + std::to_string(n);
            benchmark::RegisterBenchmark(("Perform" + group + "/ours" + tail).c_str(), Perform, n, wide);
            benchmark::RegisterBenchmark(("Perform" + group + "/fftwf" + tail).c_str(), FftwComplex, n);
        }
        for (int n : {1024, 4096}) {
            std::string const tail = "/" + std::to_string(n);
            benchmark::RegisterBenchmark(("PowerSpectrum" + group + "/ours" + tail).c_str(), PowerSpectrum, n, wide);
            benchmark::RegisterBenchmark(("PowerSpectrum" + group + "/fftwf" + tail).c_str(), FftwPowerSpectrum, n);
        }
    }
    benchpeer::RatioReporter reporter({"fftwf"});
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
