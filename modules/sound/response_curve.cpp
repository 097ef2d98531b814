/*
 * Points a ResponseCurve either at a built lookup table or at its own decoded copy of a custom
 * blob, with non-finite points replaced by 0.
 */
#include "modules/sound/response_curve.h"

#include <cmath>

#include "modules/types/curveblobs.h"

namespace vok {

void ResponseCurve::UseTable(VuravidarCurve::LookupTable const& table) {
    if (!table.IsInitialized()) return Clear();
    points_ = table.Items();
    count_ = kTablePoints;
}

bool ResponseCurve::UseCustom(MpBlob const& blob) {
    // Cleared first, so a blob that fails leaves no curve rather than the previous one.
    Clear();
    if (!BlobCurve::Read(blob, &custom_) || custom_.Size() < 1) return false;
    float* points = custom_.Items();
    for (int i = 0; i < custom_.Size(); ++i)
        if (!std::isfinite(points[i])) points[i] = 0.0f;
    points_ = points;
    count_ = custom_.Size();
    return true;
}

}  // namespace vok
