// The oscillator and the LFO per instance, next to STK's band-limited oscillators (BlitSaw,
// BlitSquare) in the same run. One item is one output sample; "instances" is how many such
// voices one core keeps running in real time at 48 kHz. Blocks of 64 and 512 samples.
//
// BM_Aliasing also sets our saw beside STK's BlitSaw at the pitches the tests judge: the
// strongest component away from the harmonics below a third of the sample rate and above it,
// in dB relative to the fundamental (44.1 kHz, 65536 points, Blackman-Harris window).
#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <BlitSaw.h>
#include <BlitSquare.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>
#include <vector>

#include "bench/dsp_driver.h"
#include "modules/sound/lfo.h"
#include "modules/sound/oscillator.h"

namespace {

using Osc = SemOscillator;
// The rate that "instances" divides by. The aliasing test runs at kJudgeRate instead.
constexpr float kRate = 48000.0f;

// Counts one item per output sample. "instances" is seconds of audio made per second of run time,
// because kIsRate divides by elapsed time. For example, a million 64-sample blocks in one second
// is 64e6 / 48000, about 1333 voices kept in real time.
void Report(benchmark::State& state, int64_t samplesPerCall) {
    int64_t const samples = int64_t(state.iterations()) * samplesPerCall;
    state.SetItemsProcessed(samples);
    state.counters["instances"] =
        benchmark::Counter(double(samples) / double(kRate), benchmark::Counter::kIsRate);
}

// The oscillator on, at amplitude 1 and 440 Hz (mode 0, 5 V), with the given waveform.
vokb::DspDriver MakeOscillator(int32_t blockSize, int32_t waveform, bool streamPitch, bool streamWidth) {
    // Waveform and mode are set through the host before any block runs. The pulse width is given a
    // fixed 0.3 first, and the stream for it is requested afterwards only when streamWidth is set.
    return vokb::DspDriver(L"VokOscillator", {.sampleRate = kRate, .blockSize = blockSize},
                           [&](vok::host::DspHost& host) {
                               host.set(Osc::kOn, true, 0);
                               host.set(Osc::kWaveform, waveform, 0);
                               host.setAudio(Osc::kAmplitude, 1.0f, 0);
                               host.setAudio(Osc::kPulseWidth, 0.3f, 0);
                               if (streamPitch)
                                   host.streamAudio(Osc::kPitch, [](int64_t) { return 0.5f; }, 0);
                               else
                                   host.setAudio(Osc::kPitch, 0.5f, 0);
                               if (streamWidth) host.streamAudio(Osc::kPulseWidth, [](int64_t) { return 0.3f; }, 0);
                           });
}

// A slow glide around 440 Hz (volts per octave), or a slowly moving pulse width.
void Glide(float* block, int32_t n, float centre, float depth) {
    // One full sine cycle per block, so every block starts and ends at centre and the same glide
    // repeats each call. Since 0.5 is 5 V, a depth of 0.01 is 0.1 V, a tenth of an octave, the
    // depth STK's frequency table uses.
    for (int32_t i = 0; i < n; ++i)
        block[i] = centre + depth * float(std::sin(2.0 * std::numbers::pi * double(i) / double(n)));
}

void RunOscillator(benchmark::State& state, int32_t waveform, bool streamPitch, bool streamWidth) {
    auto const blockSize = int32_t(state.range(0));
    vokb::DspDriver osc = MakeOscillator(blockSize, waveform, streamPitch, streamWidth);
    // Skipping returns before the timing loop, so no time or items are recorded for a module that
    // failed to build.
    if (!osc.ok()) return state.SkipWithError("the oscillator could not be made");
    // The streamed inputs are filled once, and every Process call reads the same block again.
    if (streamPitch) Glide(osc.Buffer(Osc::kPitch), blockSize, 0.5f, 0.01f);
    if (streamWidth) Glide(osc.Buffer(Osc::kPulseWidth), blockSize, 0.3f, 0.2f);
    // The output buffer is fetched once. Reading one sample and clobbering memory keeps the
    // block's work from being dropped.
    float const* out = osc.Buffer(Osc::kOutput);
    for (auto _ : state) {
        osc.Process();
        benchmark::DoNotOptimize(out[0]);
        benchmark::ClobberMemory();
    }
    Report(state, blockSize);
}

void BM_SawFixed(benchmark::State& state) { RunOscillator(state, Osc::kSaw, false, false); }
void BM_SawStreamingPitch(benchmark::State& state) { RunOscillator(state, Osc::kSaw, true, false); }
void BM_PulseFixed(benchmark::State& state) { RunOscillator(state, Osc::kPulse, false, false); }
void BM_PulseStreamingWidth(benchmark::State& state) { RunOscillator(state, Osc::kPulse, false, true); }
void BM_PulseStreamingPitch(benchmark::State& state) { RunOscillator(state, Osc::kPulse, true, false); }
void BM_Noise(benchmark::State& state) { RunOscillator(state, Osc::kWhiteNoise, false, false); }

// STK: one tick per sample into a float block, as a module would write its output.
template <class Generator>
void RunStk(benchmark::State& state, bool streamPitch) {
    auto const blockSize = int32_t(state.range(0));
    // The STK rate is global and BM_Aliasing sets it to 44.1 kHz, so it is set again here before
    // the generator is built.
    stk::Stk::setSampleRate(kRate);
    Generator generator(440.0);
    std::vector<float> out(static_cast<size_t>(blockSize));
    std::vector<float> frequency(static_cast<size_t>(blockSize));
    // 440 · 2^(0.1·sin) sweeps about 410.5 to 471.6 Hz, the same tenth of an octave as Glide.
    for (int32_t i = 0; i < blockSize; ++i)
        frequency[size_t(i)] = float(440.0 * std::exp2(0.1 * std::sin(2.0 * std::numbers::pi * i / blockSize)));
    for (auto _ : state) {
        for (int32_t i = 0; i < blockSize; ++i) {
            // With streaming, the frequency setter runs every sample, the cost a per-sample pitch
            // input brings.
            if (streamPitch) generator.setFrequency(frequency[size_t(i)]);
            out[size_t(i)] = float(generator.tick());
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    Report(state, blockSize);
}

void BM_StkBlitSawFixed(benchmark::State& state) { RunStk<stk::BlitSaw>(state, false); }
void BM_StkBlitSawStreamingPitch(benchmark::State& state) { RunStk<stk::BlitSaw>(state, true); }
void BM_StkBlitSquareFixed(benchmark::State& state) { RunStk<stk::BlitSquare>(state, false); }
void BM_StkBlitSquareStreamingPitch(benchmark::State& state) { RunStk<stk::BlitSquare>(state, true); }

// The LFO running a triangle at 120 beats per minute, one cycle per beat.
void BM_Lfo(benchmark::State& state) {
    auto const blockSize = int32_t(state.range(0));
    // The settings match the peerless case described above. At 48 kHz, one beat at 120 bpm is
    // 24000 samples, so a triangle cycle spans many blocks.
    vokb::DspDriver lfo(L"VokLFO", {.sampleRate = kRate, .blockSize = blockSize}, [](vok::host::DspHost& host) {
        host.set(SemLFO::kTempo, 120.0f, 0);
        host.set(SemLFO::kRun, true, 0);
        host.set(SemLFO::kRun2, true, 0);
        host.set(SemLFO::kDenominator, 4, 0);
        host.set(SemLFO::kNumerator, 4, 0);
        host.set(SemLFO::kDivision, 4, 0);
        host.set(SemLFO::kWaveform, SemLFO::kTriangle, 0);
        host.setAudio(SemLFO::kAmplitude, 1.0f, 0);
    });
    if (!lfo.ok()) return state.SkipWithError("the LFO could not be made");
    float const* out = lfo.Buffer(SemLFO::kOutput);
    for (auto _ : state) {
        lfo.Process();
        benchmark::DoNotOptimize(out[0]);
        benchmark::ClobberMemory();
    }
    Report(state, blockSize);
}

// ---------------------------------------------------------------------------------------
// Aliasing beside STK.

constexpr double kJudgeRate = 44100.0;
// A bin is 44100 / 65536, about 0.673 Hz, so the 4-bin guard is about 2.69 Hz.
constexpr int kPoints = 65536;

// The strongest component farther than 4 bins from every harmonic of f0 between two
// frequencies, in dB relative to the fundamental (Blackman-Harris window).
double WorstSpurDbc(std::vector<float> const& signal, double f0, double fromHz, double toHz) {
    size_t const n = signal.size();
    std::vector<double> in(n);
    for (size_t i = 0; i < n; ++i) {
        double const x = 2.0 * std::numbers::pi * double(i) / double(n);
        // The four-term Blackman-Harris window uses i/n, not i/(n-1), over the whole signal before
        // the transform.
        in[i] = signal[i] * (0.35875 - 0.48829 * std::cos(x) + 0.14128 * std::cos(2 * x) - 0.01168 * std::cos(3 * x));
    }
    std::vector<std::complex<double>> out(n / 2 + 1);
    // The r2c transform yields n/2+1 bins, and std::complex<double> arrays share fftw_complex's
    // layout. FFTW_ESTIMATE plans without trial runs, so the input filled above is not
    // overwritten.
    fftw_plan plan = fftw_plan_dft_r2c_1d(int(n), in.data(), reinterpret_cast<fftw_complex*>(out.data()), FFTW_ESTIMATE);
    fftw_execute(plan);
    fftw_destroy_plan(plan);
    double const bin = kJudgeRate / double(n), guard = 4.0 * bin;
    double fundamental = 0.0, worst = 0.0;
    for (size_t k = 0; k < out.size(); ++k) {
        double const f = double(k) * bin, m = std::abs(out[k]);
        // The fundamental is the largest magnitude within the guard of f0.
        if (std::fabs(f - f0) <= guard) fundamental = std::max(fundamental, m);
        // This finds the nearest harmonic, DC included. For example, at f0 = 440 and f = 1000,
        // round(2.27) = 2 gives 880, which is 120 Hz away, so the bin counts as a spur if it lies
        // in the range.
        double const harmonic = std::round(f / f0) * f0;
        if (f >= fromHz && f <= toHz && std::fabs(f - harmonic) > guard) worst = std::max(worst, m);
    }
    // The floor keeps log10 finite when no spur is found. A spur at a thousandth of the
    // fundamental gives -60 dB.
    return 20.0 * std::log10(std::max(worst, 1e-300) / fundamental);
}

std::vector<float> OurSaw(double f0) {
    // Pitch is passed as f0 / 10 in kLinear10Hz mode, for example 44 for 440 Hz. There are no
    // start-up blocks skipped, unlike StkSaw.
    vokb::DspDriver osc(L"VokOscillator", {.sampleRate = float(kJudgeRate), .blockSize = 512},
                        [f0](vok::host::DspHost& host) {
                            host.set(Osc::kOn, true, 0);
                            host.set(Osc::kWaveform, Osc::kSaw, 0);
                            host.set(Osc::kPitchMode, Osc::kLinear10Hz, 0);
                            host.setAudio(Osc::kAmplitude, 1.0f, 0);
                            host.setAudio(Osc::kPitch, float(f0 / 10.0), 0);
                        });
    std::vector<float> signal;
    float const* out = osc.Buffer(Osc::kOutput);
    // 65536 / 512 gives exactly 128 blocks. The resize trims only if the block size stops dividing
    // kPoints.
    while (signal.size() < size_t(kPoints)) {
        osc.Process();
        signal.insert(signal.end(), out, out + 512);
    }
    signal.resize(size_t(kPoints));
    return signal;
}

std::vector<float> StkSaw(double f0) {
    // This leaves the global STK rate at 44.1 kHz, which is why RunStk resets it.
    stk::Stk::setSampleRate(kJudgeRate);
    stk::BlitSaw saw(f0);
    for (int i = 0; i < 8192; ++i) saw.tick();  // past the integrator's start
    std::vector<float> signal(static_cast<size_t>(kPoints));
    for (float& s : signal) s = float(saw.tick());
    return signal;
}

// The sizes are judged once, not timed. The counters hold plain dB values from the last iteration
// and are not rates.
void BM_Aliasing(benchmark::State& state) {
    double const f0 = double(state.range(0));
    double ours[2] = {}, theirs[2] = {};
    for (auto _ : state) {
        std::vector<float> const a = OurSaw(f0), b = StkSaw(f0);
        // The split is at 14700 Hz, a third of 44.1 kHz, and the upper band runs to 22050 Hz.
        ours[0] = WorstSpurDbc(a, f0, 0.0, kJudgeRate / 3.0);
        ours[1] = WorstSpurDbc(a, f0, kJudgeRate / 3.0, kJudgeRate / 2.0);
        theirs[0] = WorstSpurDbc(b, f0, 0.0, kJudgeRate / 3.0);
        theirs[1] = WorstSpurDbc(b, f0, kJudgeRate / 3.0, kJudgeRate / 2.0);
    }
    state.counters["ours_below_dBc"] = ours[0];
    state.counters["ours_above_dBc"] = ours[1];
    state.counters["stk_below_dBc"] = theirs[0];
    state.counters["stk_above_dBc"] = theirs[1];
}

}  // namespace

// Each of our cases is registered just before its STK peer, at 64- and 512-sample blocks, so the
// two rows sit together in the output.
BENCHMARK(BM_SawFixed)->Arg(64)->Arg(512);
BENCHMARK(BM_StkBlitSawFixed)->Arg(64)->Arg(512);
BENCHMARK(BM_SawStreamingPitch)->Arg(64)->Arg(512);
BENCHMARK(BM_StkBlitSawStreamingPitch)->Arg(64)->Arg(512);
BENCHMARK(BM_PulseFixed)->Arg(64)->Arg(512);
BENCHMARK(BM_StkBlitSquareFixed)->Arg(64)->Arg(512);
BENCHMARK(BM_PulseStreamingWidth)->Arg(64)->Arg(512);
BENCHMARK(BM_PulseStreamingPitch)->Arg(64)->Arg(512);
BENCHMARK(BM_StkBlitSquareStreamingPitch)->Arg(64)->Arg(512);
BENCHMARK(BM_Noise)->Arg(64)->Arg(512);
BENCHMARK(BM_Lfo)->Arg(64)->Arg(512);
// The arguments here are the fundamentals in Hz, not block sizes. One iteration in milliseconds is
// enough, since each spends its time in the FFTs.
BENCHMARK(BM_Aliasing)->Arg(110)->Arg(440)->Arg(1000)->Arg(3000)->Arg(9000)->Iterations(1)->Unit(benchmark::kMillisecond);

// Google Benchmark supplies main, which runs every benchmark registered above.
BENCHMARK_MAIN();
