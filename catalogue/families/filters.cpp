// Registrations of the VOK_FILTERS family (filters and the parametric equaliser), in catalogue order.
#include "catalogue/families/families.h"
#include "modules/sound/biquad_filter.h"
#include "modules/sound/one_pole_filter.h"
#include "modules/sound/parametric_eq.h"
#include "modules/sound/state_variable_filter.h"

namespace vok::catalogue::families {

namespace {

constexpr Registration kParts[] = {
    Dsp<SemFilter1Pole>(L"VokFilter1Pole"),
    Dsp<SemFilter2Pole>(L"VokFilter2Pole"),
    Dsp<SemFilter4Pole>(L"VokFilter4Pole"),
    Dsp<SemParametricEQ>(L"VokParametricEQ"),
};

}  // namespace

Family Filters() { return {"VOK_FILTERS", kParts}; }

}  // namespace vok::catalogue::families
