// Registrations of the VOK_MODIFIERS family (level, pan and mix, envelopes, sample-and-hold,
// waveshaping and their editors), in catalogue order.
#include "catalogue/registration.h"
#include "modules/sound/envelope_follower.h"

namespace {

using vok::catalogue::Dsp;

constexpr vok::catalogue::Registration kParts[] = {
    Dsp<SemEnvelopeFollower>(L"VokEnvelopeFollower"),
};

[[maybe_unused]] bool const kRegistered = vok::catalogue::RegisterFamily("VOK_MODIFIERS", kParts);

}  // namespace
