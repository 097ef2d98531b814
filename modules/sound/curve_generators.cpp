/*
 * Turns a curve type into 512 float points and wraps them as a curve blob for two GUI modules.
 * BuildCurveToBlob fills a stack array through BuildCurve and hands it to BlobCurve::Create.
 * SemCurveMode rebuilds on every type change, while SemCurveGen gates the same rebuild on its auto
 * and trigger pins.
 */
#include "modules/sound/curve_generators.h"

#include <algorithm>
#include <cstring>

#include "modules/types/curveblobs.h"
#include "foundation/curves.h"

namespace vok {

void BuildCurve(int32_t type, float* values) {
    using Curve = VuravidarCurve;
    VuravidarCurve::LookupTable const* table = nullptr;
    // The clamp sends types below 0 to the ramp and types above 5 to the square-root table, so the
    // default case handles only kCurveSqrt.
    switch (std::clamp<int32_t>(type, kCurveLinear, kCurveSqrt)) {
        case kCurveLinear:
            // 0.001953125 is 1/512, so point 511 is 0.998046875.
            for (int k = 0; k < kCurvePoints; ++k) values[k] = float(k) * 0.001953125f;
            return;
        case kCurveExp: Curve::BuildTableExp(); table = &Curve::LookupTableExp; break;
        case kCurveDb: Curve::BuildTableDb(); table = &Curve::LookupTableDb; break;
        case kCurveDbAdj: Curve::BuildTableDbAdj(); table = &Curve::LookupTableDbAdj; break;
        case kCurveSin: Curve::BuildTableSin(); table = &Curve::LookupTableSin; break;
        default: Curve::BuildTableSqr(); table = &Curve::LookupTableSqr; break;
    }
    // Every table must hold at least kCurvePoints floats.
    std::memcpy(values, table->Items(), sizeof(float) * kCurvePoints);
}

MpBlob BuildCurveToBlob(int32_t type) {
    float values[kCurvePoints];
    BuildCurve(type, values);
    return BlobCurve::Create(values, kCurvePoints);
}

}  // namespace vok

SemCurveGen::SemCurveGen(gmpi::IMpUnknown* host) : MpGuiBase(host) {
    initializePin(kCurveType, CurveType, &SemCurveGen::onCurveChanged);
    initializePin(kCurve, Curve);
    initializePin(kAuto, Auto, &SemCurveGen::onTriggerChanged);
    initializePin(kTrigger, Trigger, &SemCurveGen::onTriggerChanged);
}

void SemCurveGen::onCurveChanged() {
    // A type change sends only while auto is on.
    if (Auto) send();
}

// Auto or trigger changed: auto true sends; else a trigger that is true; both false, nothing.
void SemCurveGen::onTriggerChanged() {
    if (Auto || Trigger) send();
}

// Assigning the blob to the output pin is what sends it.
void SemCurveGen::send() { Curve = vok::BuildCurveToBlob(CurveType); }

SemCurveMode::SemCurveMode(gmpi::IMpUnknown* host) : MpGuiBase(host) {
    initializePin(kCurveType, CurveType, &SemCurveMode::onCurveChanged);
    initializePin(kCurve, Curve);
}

void SemCurveMode::onCurveChanged() { Curve = vok::BuildCurveToBlob(CurveType); }
