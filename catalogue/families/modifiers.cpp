// Registrations of the VOK_MODIFIERS family (level, pan and mix, envelopes, sample-and-hold,
// waveshaping and their editors), in catalogue order.
#include "catalogue/families/families.h"
#include "modules/sound/curve_generators.h"
#include "modules/sound/envelope_follower.h"
#include "modules/sound/formula_shape.h"

namespace vok::catalogue::families {

namespace {

constexpr Registration kParts[] = {
    Gui<SemCurveGen>(L"VokCurveGen"),
    Gui<SemCurveMode>(L"VokCurveMode"),
    Dsp<SemEnvelopeFollower>(L"VokEnvelopeFollower"),
    Dsp<SemFormulaToShapeDsp>(L"VokFormulaToShapeDsp"),
    Gui<SemFormulaToShapeGui>(L"VokFormulaToShapeGui"),
    Gui<SemFormulaToShapeBGui>(L"VokFormulaToShapeBGui"),
};

}  // namespace

Family Modifiers() { return {"VOK_MODIFIERS", kParts}; }

}  // namespace vok::catalogue::families
