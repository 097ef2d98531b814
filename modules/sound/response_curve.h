// ResponseCurve: the curve a gain or position module reads its gains from, either one of the
// process-wide vuravidar tables or a custom curve delivered as a "CRVE" blob, with the lookup
// every such module shares.
//
// A curve of n points is read at nearest(clamp(v, 0, 1) x (n - 1)), NaN reading point 0; a
// table counts as 512 points (entries 0 .. 511). A custom curve keeps its own copy of the
// points, each one that is not finite stored as 0, so whatever a blob carries the gains stay
// finite. A blob that does not decode, or decodes to no points, leaves no curve.
//
// Threads: one owner; the tables must be built before UseTable.
#pragma once

#include <cstdint>

#include "foundation/curves.h"
#include "foundation/numeric.h"
#include "foundation/storage.h"
#include "platform/gmpi/blob.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vok {

// The nearest index to clamp(v, 0, 1) x last, halves to even, NaN giving 0: UnitToIndex(v,
// last + 1) without its general rounding, for per-sample reads (last >= 0).
inline int32_t CurveIndex(float v, int32_t last) {
    double const t = double(SafeClamp(v, 0.0f, 1.0f)) * double(last);  // exact: 0 .. last
    auto const i = int32_t(t);
    double const f = t - double(i);
    return i + int32_t((f > 0.5) | ((f == 0.5) & ((i & 1) != 0)));
}

#if defined(__SSE2__)
// CurveIndex of four values at once, into index[0 .. 3]. The clamp takes NaN and -inf to 0 as
// SafeClamp does; the products are exact in double precision, and their conversions round to
// nearest, halves to even (the processor's rounding, which the plug-in layer leaves as it is).
inline void CurveIndex4(__m128 v, int32_t last, int32_t* index) {
    v = _mm_min_ps(_mm_max_ps(v, _mm_setzero_ps()), _mm_set1_ps(1.0f));  // max: a NaN gives 0
    __m128d const n = _mm_set1_pd(double(last));
    __m128i const low = _mm_cvtpd_epi32(_mm_mul_pd(_mm_cvtps_pd(v), n));
    __m128i const high = _mm_cvtpd_epi32(_mm_mul_pd(_mm_cvtps_pd(_mm_movehl_ps(v, v)), n));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(index), _mm_unpacklo_epi64(low, high));
}

// The points of a curve at four indices.
inline __m128 Gather4(float const* points, int32_t const* index) {
    return _mm_setr_ps(points[index[0]], points[index[1]], points[index[2]], points[index[3]]);
}
#endif

class ResponseCurve {
public:
    static constexpr int32_t kTablePoints = 512;
    static constexpr int kGrowBy = 8;

    // Reads a table (none while it is not built).
    void UseTable(VuravidarCurve::LookupTable const& table);
    // Decodes a "CRVE" blob into the custom points; false, and no curve, when it does not
    // decode or holds no points.
    bool UseCustom(MpBlob const& blob);
    void Clear() {
        points_ = nullptr;
        count_ = 0;
    }

    bool Valid() const { return points_ != nullptr && count_ > 0; }
    float const* Points() const { return points_; }
    int32_t Count() const { return count_; }
    // The highest index, n - 1.
    int32_t Last() const { return count_ - 1; }

    // The point for a value in 0 .. 1 (clamped; NaN reads point 0). Only on a valid curve.
    float At(float v) const { return points_[CurveIndex(v, count_ - 1)]; }

private:
    Buffer<float> custom_{0, kGrowBy};
    float const* points_ = nullptr;
    int32_t count_ = 0;
};

}  // namespace vok
