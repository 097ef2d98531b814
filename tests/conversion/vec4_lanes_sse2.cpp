// The lane functions of the form this build uses (SSE2 on x86-64).
#include "modules/common/vec4.h"
#include "vec4_lanes.h"

namespace vokt {

#include "vec4_lanes_apply.inc"

std::vector<float> ApplySse2(Lanes function, std::vector<float> const& in) { return Apply(function, in); }

}  // namespace vokt
