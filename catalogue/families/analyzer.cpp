// Registrations of the VOK_ANALYZER family (the analyser), in catalogue order.
#include "catalogue/families/families.h"
#include "modules/graphics/analyzer_capture.h"
#include "modules/graphics/analyzer_display.h"

namespace vok::catalogue::families {

namespace {

constexpr Registration kParts[] = {
    Dsp<SemAnalyzerXP>(L"VokAnalyzer"),
    Graphics<SemAnalyzerXPGui>(L"VokAnalyzer"),
};

}  // namespace

Family Analyzer() { return {"VOK_ANALYZER", kParts}; }

}  // namespace vok::catalogue::families
