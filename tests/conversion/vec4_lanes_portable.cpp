// The lane functions of the portable form, in a translation unit of their own.
#define VOK_VEC4_PORTABLE 1
#include "modules/common/vec4.h"
#include "vec4_lanes.h"

static_assert(!VOK_VEC4_SSE2, "this file builds the portable form");

namespace vokt {

#include "vec4_lanes_apply.inc"

std::vector<float> ApplyPortable(Lanes function, std::vector<float> const& in) { return Apply(function, in); }

}  // namespace vokt
