// Registrations of the VOK_MODIFIERS family (level, pan and mix, envelopes, sample-and-hold,
// waveshaping and their editors), in catalogue order.
#include "catalogue/families/families.h"
#include "modules/sound/envelope_follower.h"

namespace vok::catalogue::families {

namespace {

constexpr Registration kParts[] = {
    Dsp<SemEnvelopeFollower>(L"VokEnvelopeFollower"),
};

}  // namespace

Family Modifiers() { return {"VOK_MODIFIERS", kParts}; }

}  // namespace vok::catalogue::families
