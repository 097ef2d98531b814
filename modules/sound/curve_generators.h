// Curve generators: a preset response curve of 512 points as a "CRVE" blob, for the modules
// that take a custom curve (VCA, pan, crossfade).
// - SemCurveMode ("VokCurveMode"): sends the curve whenever its type changes.
// - SemCurveGen ("VokCurveGen"): sends it on a type change while auto is true, and on a change
//   of auto or trigger while either is true; a trigger falling to false sends nothing.
// Either sends a curve only when it differs from the last one sent.
#pragma once

#include <cstdint>

#include "platform/gmpi/blob.h"
#include "platform/gmpi/gui_base.h"

namespace vok {

inline constexpr int kCurvePoints = 512;

// The curve types, values of the type pin; a type below 0 counts as kCurveLinear, one above 5 as
// kCurveSqrt.
inline constexpr int32_t kCurveLinear = 0, kCurveExp = 1, kCurveDb = 2, kCurveDbAdj = 3, kCurveSin = 4, kCurveSqrt = 5;

// Points k = 0 .. 511 of a curve type: the ramp k / 512 for type 0 (it never reaches 1), else
// entries 0 .. 511 of the curve table (vok::VuravidarCurve): exponential, decibel, adjusted
// decibel (0.1 to about 9.9), quarter sine, square root. Builds the table on first use.
void BuildCurve(int32_t type, float* values);
// The "CRVE" blob of those 512 points (2060 bytes).
MpBlob BuildCurveToBlob(int32_t type);

}  // namespace vok

class SemCurveGen : public MpGuiBase {
public:
    // Pins: the curve type, the curve it sends, auto (send on every type change), trigger (send now).
    enum Pin : int32_t { kCurveType, kCurve, kAuto, kTrigger, kPinCount };

    explicit SemCurveGen(gmpi::IMpUnknown* host);

    void onCurveChanged();
    void onTriggerChanged();

private:
    void send();

    IntGuiPin CurveType;
    BlobGuiPin Curve;
    BoolGuiPin Auto;
    BoolGuiPin Trigger;
};

class SemCurveMode : public MpGuiBase {
public:
    enum Pin : int32_t { kCurveType, kCurve, kPinCount };

    explicit SemCurveMode(gmpi::IMpUnknown* host);

    void onCurveChanged();

private:
    IntGuiPin CurveType;
    BlobGuiPin Curve;
};
