// Distance between two floats in units in the last place, for tests that allow a rounding step.
#pragma once

#include <bit>
#include <cstdint>

namespace vokt {

// 0 for equal values (+0 and -0 too); INT64_MAX across a sign change.
inline int64_t FloatUlps(float a, float b) {
    if (a == b) return 0;
    int32_t const ia = std::bit_cast<int32_t>(a), ib = std::bit_cast<int32_t>(b);
    if ((ia < 0) != (ib < 0)) return INT64_MAX;
    return ia > ib ? int64_t(ia) - ib : int64_t(ib) - ia;
}

}  // namespace vokt
