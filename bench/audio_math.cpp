// The audio-rate math routines (modules/conversion/audio_math.h), called directly on their spans:
// each operation's vector routine ("<Op>/ours/...") against its per-sample routine
// ("<Op>/scalar/...") on spans of 4096 and 64 samples and on the short spans of 1 to 7 one after
// another (what a tail costs), with a loop over glibc's vector maths library (libmvec,
// _ZGVbN4v_logf, _expf, _sinf, _cosf, _ZGVbN4vv_powf, with the same volts scaling) as the outside
// peer of Log, Exp, Sin, Cos and Pow in the same run ("<Op>/libmvec/..."). Plus the periodic
// streaming check after a 64-sample Subtract span ("PeriodicCheck/ours/...") against the span
// alone ("PeriodicCheck/spanonly/..."). After the run the time ratios ours / peer are printed
// (below 1: ours is faster); --benchmark_repetitions=N takes them from the medians.
#include "modules/conversion/audio_math.h"

#include <benchmark/benchmark.h>
#include <emmintrin.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "peer_ratio.h"

extern "C" {
__m128 _ZGVbN4v_logf(__m128);
__m128 _ZGVbN4v_expf(__m128);
__m128 _ZGVbN4v_sinf(__m128);
__m128 _ZGVbN4v_cosf(__m128);
__m128 _ZGVbN4vv_powf(__m128, __m128);
}

namespace {

namespace am = vok::audio_math;

enum Side { kScalar, kVector, kMvec };

template <class Op>
constexpr int kArity = requires { Op::scalar(0.0f); } ? 1 : requires { Op::scalar(0.0f, 0.0f); } ? 2 : 3;

// Samples over each operand's working range (in samples: 0.1 is 1 V), one float in from an
// aligned start so that the loads are unaligned.
struct Inputs {
    std::vector<float> data[3];
    float const* in(int k) const { return data[k].data() + 1; }
};

template <class Op>
Inputs makeInputs(int n) {
    std::mt19937 rng(1);
    std::uniform_real_distribution<float> bipolar(-1.0f, 1.0f), logMagnitude(-3.0f, 1.0f), exponent(-0.2f, 0.2f);
    Inputs inputs;
    for (auto& d : inputs.data) d.resize(size_t(n) + 1);
    for (int i = 0; i <= n; ++i) {
        float positive = std::pow(10.0f, logMagnitude(rng));  // 1e-3 .. 10 (10 mV .. 100 V)
        inputs.data[0][size_t(i)] = std::is_same_v<Op, am::Log> || std::is_same_v<Op, am::Pow> || std::is_same_v<Op, am::Sqrt>
                                        ? positive
                                        : bipolar(rng);
        inputs.data[1][size_t(i)] = std::is_same_v<Op, am::Pow> ? exponent(rng) : bipolar(rng) + 1.5f;
        inputs.data[2][size_t(i)] = 0.05f + 0.5f * std::fabs(bipolar(rng));
    }
    return inputs;
}

template <class Op, Side S>
void runSpan(Inputs const& x, float* out, int n) {
    if constexpr (S == kScalar) {
        if constexpr (kArity<Op> == 1) am::ComputeSpan<Op>(n, out, x.in(0));
        if constexpr (kArity<Op> == 2) am::ComputeSpan<Op>(n, out, x.in(0), x.in(1));
        if constexpr (kArity<Op> == 3) am::ComputeSpan<Op>(n, out, x.in(0), x.in(1), x.in(2));
    } else if constexpr (S == kVector) {
        if constexpr (kArity<Op> == 1) am::ComputeSpan4<Op>(n, out, x.in(0));
        if constexpr (kArity<Op> == 2) am::ComputeSpan4<Op>(n, out, x.in(0), x.in(1));
        if constexpr (kArity<Op> == 3) am::ComputeSpan4<Op>(n, out, x.in(0), x.in(1), x.in(2));
    } else {
        // libmvec in groups of four, the tail through the C library, scaled as the modules scale.
        __m128 const volts = _mm_set1_ps(10.0f), sample = _mm_set1_ps(0.1f);
        float const* a = x.in(0);
        float const* b = x.in(1);
        int const grouped = n - n % 4;
        for (int i = 0; i < grouped; i += 4) {
            __m128 v = _mm_mul_ps(volts, _mm_loadu_ps(a + i));
            __m128 r = v;
            if constexpr (std::is_same_v<Op, am::Log>) r = _ZGVbN4v_logf(v);
            if constexpr (std::is_same_v<Op, am::Exp>) r = _ZGVbN4v_expf(v);
            if constexpr (std::is_same_v<Op, am::Sin>) r = _ZGVbN4v_sinf(v);
            if constexpr (std::is_same_v<Op, am::Cos>) r = _ZGVbN4v_cosf(v);
            if constexpr (std::is_same_v<Op, am::Pow>) r = _ZGVbN4vv_powf(v, _mm_mul_ps(volts, _mm_loadu_ps(b + i)));
            _mm_storeu_ps(out + i, _mm_mul_ps(r, sample));
        }
        for (int i = grouped; i < n; ++i) {
            if constexpr (kArity<Op> == 1) out[i] = Op::scalar(a[i]);
            if constexpr (kArity<Op> == 2) out[i] = Op::scalar(a[i], b[i]);
        }
    }
}

void perSample(benchmark::State& state, int n) {
    state.SetItemsProcessed(state.iterations() * n);
    state.counters["ns_per_sample"] =
        benchmark::Counter(double(n) * 1e-9, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

template <class Op, Side S>
void BM_Span(benchmark::State& state, int n) {
    Inputs const x = makeInputs<Op>(n);
    std::vector<float> y(size_t(n) + 1);
    float* out = y.data() + 1;
    for (auto _ : state) {
        runSpan<Op, S>(x, out, n);
        benchmark::DoNotOptimize(out);
        benchmark::ClobberMemory();
    }
    perSample(state, n);
}

// The tail: spans of 1 to 7 samples one after another, per call of all seven.
template <class Op, Side S>
void BM_Tails(benchmark::State& state) {
    Inputs const x = makeInputs<Op>(7);
    std::vector<float> y(8);
    for (auto _ : state) {
        for (int n = 1; n <= 7; ++n) {
            runSpan<Op, S>(x, y.data() + 1, n);
            benchmark::DoNotOptimize(y.data());
            benchmark::ClobberMemory();
        }
    }
    perSample(state, 28);
}

// The Subtract span of 64 the modules run, alone and followed by the periodic check that every
// periodic-check module makes after each span (an input streams: the look finds it).
template <bool kWithCheck>
void BM_Check(benchmark::State& state) {
    Inputs const x = makeInputs<am::Subtract>(64);
    std::vector<float> y(65);
    am::PeriodicCheck check;
    check.setSampleRate(44100.0f);
    bool streams = true;
    benchmark::DoNotOptimize(streams);
    int64_t stops = 0;
    for (auto _ : state) {
        am::ComputeSpan4<am::Subtract>(64, y.data() + 1, x.in(0), x.in(1));
        if constexpr (kWithCheck) stops += check.stopsAfter(64, [&] { return streams; }) ? 1 : 0;
        benchmark::DoNotOptimize(y.data());
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(stops);
    perSample(state, 64);
}

template <class Op>
void registerOperation(char const* name, bool withPeer) {
    std::string const op = name;
    for (int n : {4096, 64}) {
        std::string const tail = "/" + std::to_string(n);
        benchmark::RegisterBenchmark((op + "/ours" + tail).c_str(), BM_Span<Op, kVector>, n);
        benchmark::RegisterBenchmark((op + "/scalar" + tail).c_str(), BM_Span<Op, kScalar>, n);
        if (withPeer) benchmark::RegisterBenchmark((op + "/libmvec" + tail).c_str(), BM_Span<Op, kMvec>, n);
    }
    benchmark::RegisterBenchmark((op + "/ours/tails1to7").c_str(), BM_Tails<Op, kVector>);
    benchmark::RegisterBenchmark((op + "/scalar/tails1to7").c_str(), BM_Tails<Op, kScalar>);
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    registerOperation<am::Subtract>("Subtract", false);
    registerOperation<am::Multiply>("Multiply", false);
    registerOperation<am::Divide>("Divide", false);
    registerOperation<am::Pow>("Pow", true);
    registerOperation<am::Log>("Log", true);
    registerOperation<am::Exp>("Exp", true);
    registerOperation<am::Sin>("Sin", true);
    registerOperation<am::Cos>("Cos", true);
    registerOperation<am::Sqrt>("Sqrt", false);
    registerOperation<am::Floor>("Floor", false);
    registerOperation<am::Ceil>("Ceil", false);
    registerOperation<am::Nearest>("Nearest", false);
    registerOperation<am::Abs>("Abs", false);
    registerOperation<am::Wrap>("Wrap", false);
    benchmark::RegisterBenchmark("PeriodicCheck/ours/Subtract64", BM_Check<true>);
    benchmark::RegisterBenchmark("PeriodicCheck/spanonly/Subtract64", BM_Check<false>);
    benchpeer::RatioReporter reporter({"scalar", "libmvec", "spanonly"});
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
