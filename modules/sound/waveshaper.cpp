/*
 * Shapes audio through a piecewise-linear curve table. onSetPins decodes each new curve into
 * table_ and then picks one of four block handlers. The SSE2 and scalar handlers pass the table
 * with points = size - 2. The shaping loops look up each sample by its position, whole part and
 * fraction.
 */
#include "modules/sound/waveshaper.h"

#include <cstring>

#include "modules/types/curveblobs.h"
#include "foundation/cpufeature.h"
#include "foundation/numeric.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vok {

namespace {

constexpr float kLimit = 0.5f;

// The limit of one entry: -0.5 .. 0.5, NaN becoming 0.
float LimitPoint(float v) {
    // v != v is true only for NaN.
    if (v != v) return 0.0f;
    return v < -kLimit ? -kLimit : (v > kLimit ? kLimit : v);
}

// The table position of one sample (see ShapeScalar): s, and its integer part at most M.
inline float Position(float v, float scale) {
    float x = v + 0.5f;
    x = 1.0f < x ? 1.0f : x;  // NaN stays NaN ...
    return x > 0.0f ? x * scale : 0.0f;  // ... and reads 0
}

inline int32_t Whole(float s, int32_t points) {
    int32_t const i = TruncateToInt32(s);
    // The clamp keeps i + 1 inside the M + 2 entries.
    return i < points ? i : points;
}

inline float Interpolate(float const* table, int32_t i, float s) {
    float const f = s - float(i);
    // Example with M = 256 and input 0.1: x = 0.6, s = 153.6, i = 153 and f = 0.6, so out = T[153]
    // + 0.6 (T[154] - T[153]). An input of 0.5 gives s = 256 and reads the two extra entries.
    return table[i] + (table[i + 1] - table[i]) * f;
}

}  // namespace

bool ReadShapeTable(MpBlob const& blob, Buffer<float>& table) {
    // The table is emptied first, so a blob that does not decode leaves no table.
    table.AllocateStorage(0);
    table.SetSize(0);
    if (!BlobWaveshape::Read(blob, &table)) return false;
    int const size = table.Size();  // M + 2
    float* t = table.Items();
    // t[size - 3] is the last curve point. The extras copy it before the limiting, which then
    // applies to them as well.
    float const last = size > 2 ? t[size - 3] : 0.0f;
    t[size - 2] = last;
    t[size - 1] = last;
    for (int k = 0; k < size; ++k) t[k] = LimitPoint(t[k]);
    return true;
}

void ShapeScalar(float const* in, float* out, int32_t count, float const* table, int32_t points) {
    float const scale = float(points);
    for (int32_t k = 0; k < count; ++k) {
        float const s = Position(in[k], scale);
        out[k] = Interpolate(table, Whole(s, points), s);
    }
}

void ShapeSse2(float const* in, float* out, int32_t count, float const* table, int32_t points) {
#if defined(__SSE2__)
    float const scale = float(points);
    __m128 const half = _mm_set1_ps(0.5f), one = _mm_set1_ps(1.0f), zero = _mm_setzero_ps();
    __m128 const scales = _mm_set1_ps(scale);
    int32_t k = 0;
    for (; k + 4 <= count; k += 4) {
        __m128 x = _mm_add_ps(_mm_loadu_ps(in + k), half);
        x = _mm_min_ps(one, x);  // 1 < x ? 1 : x, so NaN stays NaN ...
        __m128 const s = _mm_and_ps(_mm_cmpgt_ps(x, zero), _mm_mul_ps(x, scales));  // ... and reads 0
        alignas(16) int32_t whole[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(whole), _mm_cvttps_epi32(s));
        alignas(16) float low[4], high[4];
        // The table is read lane by lane with the same clamp as Whole. The fraction is then taken
        // from the clamped whole part, as in Interpolate.
        for (int j = 0; j < 4; ++j) {
            if (whole[j] > points) whole[j] = points;
            low[j] = table[whole[j]];
            high[j] = table[whole[j] + 1];
        }
        __m128 const f = _mm_sub_ps(s, _mm_cvtepi32_ps(_mm_load_si128(reinterpret_cast<__m128i const*>(whole))));
        __m128 const t0 = _mm_load_ps(low);
        _mm_storeu_ps(out + k, _mm_add_ps(t0, _mm_mul_ps(_mm_sub_ps(_mm_load_ps(high), t0), f)));
    }
    // The last count % 4 samples go through the scalar loop.
    ShapeScalar(in + k, out + k, count - k, table, points);
#else
    ShapeScalar(in, out, count, table, points);
#endif
}

}  // namespace vok

SemWaveshaper::SemWaveshaper(gmpi::IMpUnknown* host) : MpBase(host) {
    initializePin(kSignal, Signal);
    initializePin(kOn, On);
    initializePin(kShape, Shape);
    initializePin(kOutput, Output);
}

void SemWaveshaper::onSetPins() {
    // The table is re-read only when a new curve arrives. A failed decode leaves it empty, which
    // selects the silent handler below.
    if (Shape.isUpdated()) vok::ReadShapeTable(Shape, table_);
    Output.setStreaming(Signal.isStreaming());
    // Off takes priority over the table: the signal passes through even with no curve.
    if (!On)
        setSubProcess(&SemWaveshaper::subProcessPassThru);
    else if (table_.Size() < 2)
        setSubProcess(&SemWaveshaper::subProcessSilent);
    else if ((vok::CpuFeature::_info.basicFeaturesD & vok::CpuFeature::kSSE2) != 0)
        setSubProcess(&SemWaveshaper::subProcessSSE2);
    else
        setSubProcess(&SemWaveshaper::subProcess);
}

void SemWaveshaper::subProcessSSE2(int32_t bufferOffset, int32_t sampleFrames) {
    vok::ShapeSse2(Signal.getBuffer() + bufferOffset, Output.getBuffer() + bufferOffset, sampleFrames,
                   table_.Items(), table_.Size() - 2);
}

void SemWaveshaper::subProcess(int32_t bufferOffset, int32_t sampleFrames) {
    vok::ShapeScalar(Signal.getBuffer() + bufferOffset, Output.getBuffer() + bufferOffset, sampleFrames,
                     table_.Items(), table_.Size() - 2);
}

void SemWaveshaper::subProcessSilent(int32_t bufferOffset, int32_t sampleFrames) {
    std::memset(Output.getBuffer() + bufferOffset, 0, size_t(sampleFrames) * sizeof(float));
}

void SemWaveshaper::subProcessPassThru(int32_t bufferOffset, int32_t sampleFrames) {
    // memmove lets the input and output buffers overlap.
    std::memmove(Output.getBuffer() + bufferOffset, Signal.getBuffer() + bufferOffset,
                 size_t(sampleFrames) * sizeof(float));
}
