// The four-lane approximations (modules/common/vec4.h) next to the C library in the same run:
// each function over 64 and 4096 unaligned floats, as vok's four-lane form, as the scalar C
// library function (logf, expf, sinf, cosf, log2f, floorf, ceilf) and, where glibc has one, as its
// vector library's four-lane function (libmvec, _ZGVbN4v_*). Counters: ns per sample, and each
// side's largest error against double precision over the same inputs (absolute, relative, ULP).
// Compare the ns_per_sample of the rows of one function and size.
#include "modules/common/vec4.h"

#include <benchmark/benchmark.h>
#include <emmintrin.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>

extern "C" {
__m128 _ZGVbN4v_logf(__m128);
__m128 _ZGVbN4v_expf(__m128);
__m128 _ZGVbN4v_sinf(__m128);
__m128 _ZGVbN4v_cosf(__m128);
__m128 _ZGVbN4v_log2f(__m128);
}

namespace {

enum Function { kLn, kExp, kSin, kCos, kLog2, kFloor, kCeil };
enum Side { kVok, kScalar, kMvec };

// Inputs over each function's working range.
std::vector<float> inputs(Function f, int n) {
    std::vector<float> x(size_t(n) + 1);  // one more: the data starts one float in (unaligned)
    for (int i = 0; i <= n; ++i) {
        double u = (i + 0.5) / (n + 1);
        switch (f) {
            case kLn: x[size_t(i)] = float(1e-30 * std::pow(1e60, u)); break;
            case kExp: x[size_t(i)] = float(-87.0 + 175.0 * u); break;
            case kSin:
            case kCos: x[size_t(i)] = float(-100.0 + 200.0 * u); break;
            case kLog2: x[size_t(i)] = float(8.176 / 440.0 * std::pow(12543.855 / 8.176, u)); break;  // the pitch range
            case kFloor:
            case kCeil: x[size_t(i)] = float(-1000.0 + 2000.0 * u); break;
        }
    }
    return x;
}

double reference(Function f, double x) {
    switch (f) {
        case kLn: return std::log(x);
        case kExp: return std::exp(x);
        case kSin: return std::sin(x);
        case kCos: return std::cos(x);
        case kLog2: return std::log2(x);
        case kFloor: return std::floor(x);
        case kCeil: return std::ceil(x);
    }
    return 0.0;
}

vok::Float4 vok4(Function f, vok::Float4 x) {
    switch (f) {
        case kLn: return vok::ln4(x);
        case kExp: return vok::exp4(x);
        case kSin: return vok::sin4(x);
        case kCos: return vok::cos4(x);
        case kLog2: return vok::log2fast4(x);
        case kFloor: return vok::floor4(x);
        case kCeil: return vok::ceil4(x);
    }
    return x;
}

// One routine per function and side, with the function fixed at compile time.
template <Function F>
void runVok(float const* in, float* out, int n) {
    for (int i = 0; i < n; i += 4) vok::store4(out + i, vok4(F, vok::load4(in + i)));
}

template <Function F>
void runScalar(float const* in, float* out, int n) {
    for (int i = 0; i < n; ++i) {
        float x = in[i];
        float r = 0.0f;
        if constexpr (F == kLn) r = logf(x);
        if constexpr (F == kExp) r = expf(x);
        if constexpr (F == kSin) r = sinf(x);
        if constexpr (F == kCos) r = cosf(x);
        if constexpr (F == kLog2) r = log2f(x);
        if constexpr (F == kFloor) r = floorf(x);
        if constexpr (F == kCeil) r = ceilf(x);
        out[i] = r;
    }
}

template <Function F>
void runMvec(float const* in, float* out, int n) {
    for (int i = 0; i < n; i += 4) {
        __m128 x = _mm_loadu_ps(in + i);
        __m128 r = x;
        if constexpr (F == kLn) r = _ZGVbN4v_logf(x);
        if constexpr (F == kExp) r = _ZGVbN4v_expf(x);
        if constexpr (F == kSin) r = _ZGVbN4v_sinf(x);
        if constexpr (F == kCos) r = _ZGVbN4v_cosf(x);
        if constexpr (F == kLog2) r = _ZGVbN4v_log2f(x);
        _mm_storeu_ps(out + i, r);
    }
}

// Largest absolute, relative and ULP errors of the outputs against double precision.
void errors(benchmark::State& state, Function f, float const* in, float const* out, int n) {
    double abs = 0.0, rel = 0.0, ulp = 0.0;
    for (int i = 0; i < n; ++i) {
        double want = reference(f, double(in[i]));
        double e = std::fabs(double(out[i]) - want);
        float const w = float(want);
        double unit = double(std::nextafter(std::fabs(w), INFINITY)) - double(std::fabs(w));
        abs = std::max(abs, e);
        if (want != 0.0) rel = std::max(rel, e / std::fabs(want));
        ulp = std::max(ulp, e / unit);
    }
    state.counters["err_abs"] = abs;
    state.counters["err_rel"] = rel;
    state.counters["err_ulp"] = ulp;
}

template <Function F, Side S>
void BM_Approx(benchmark::State& state) {
    int const n = int(state.range(0));
    std::vector<float> const x = inputs(F, n);
    std::vector<float> y(size_t(n) + 1);
    float const* in = x.data() + 1;
    float* out = y.data() + 1;
    for (auto _ : state) {
        if constexpr (S == kVok) runVok<F>(in, out, n);
        if constexpr (S == kScalar) runScalar<F>(in, out, n);
        if constexpr (S == kMvec) runMvec<F>(in, out, n);
        benchmark::DoNotOptimize(out);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * n);
    state.counters["ns_per_sample"] =
        benchmark::Counter(double(n) * 1e-9, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    errors(state, F, in, out, n);
}

#define VOK_APPROX(F)                                                    \
    BENCHMARK(BM_Approx<F, kVok>)->Name("vok/" #F)->Arg(64)->Arg(4096);  \
    BENCHMARK(BM_Approx<F, kScalar>)->Name("libm/" #F)->Arg(64)->Arg(4096);
#define VOK_APPROX_MVEC(F) BENCHMARK(BM_Approx<F, kMvec>)->Name("libmvec/" #F)->Arg(64)->Arg(4096);

VOK_APPROX(kLn)
VOK_APPROX_MVEC(kLn)
VOK_APPROX(kExp)
VOK_APPROX_MVEC(kExp)
VOK_APPROX(kSin)
VOK_APPROX_MVEC(kSin)
VOK_APPROX(kCos)
VOK_APPROX_MVEC(kCos)
VOK_APPROX(kLog2)
VOK_APPROX_MVEC(kLog2)
VOK_APPROX(kFloor)
VOK_APPROX(kCeil)

}  // namespace

BENCHMARK_MAIN();
