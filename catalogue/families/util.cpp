// Registrations of the VOK_UTIL family (utility modules), in catalogue order.
#include "catalogue/families/families.h"
#include "modules/logic/transport_tuner.h"

namespace vok::catalogue::families {

namespace {

constexpr Registration kParts[] = {
    Dsp<SemTransportInfo>(L"VokTransportInfo"),
    Dsp<SemTuner>(L"VokTuner"),
};

}  // namespace

Family Util() { return {"VOK_UTIL", kParts}; }

}  // namespace vok::catalogue::families
