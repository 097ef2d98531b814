// Registrations of the VOK_CONTROLS family (drawn panel controls), in catalogue order.
#include "catalogue/families/families.h"
#include "modules/graphics/vector_shapes.h"

namespace vok::catalogue::families {

namespace {

constexpr Registration kParts[] = {
    Graphics<SemVectorRectangleXP>(L"VokVectorRectangle1"),
    Graphics<SemVectorEllipseXP>(L"VokVectorEllipse1"),
};

}  // namespace

Family Controls() { return {"VOK_CONTROLS", kParts}; }

}  // namespace vok::catalogue::families
