// The four-lane functions by name, for running the same sweep through both forms of the lane type
// (vec4_lanes_portable.cpp builds the portable one) and the outside judge.
#pragma once

#include <cstddef>
#include <vector>

namespace vokt {

enum class Lanes { kLn, kExp, kSin, kCos, kLog2Fast, kFloor, kCeil, kNearest, kNearestSmall, kSqrt, kClamp, kCount };

// Runs the function over the values, four at a time (the count need not be a multiple of four).
std::vector<float> ApplySse2(Lanes function, std::vector<float> const& in);
std::vector<float> ApplyPortable(Lanes function, std::vector<float> const& in);

}  // namespace vokt
