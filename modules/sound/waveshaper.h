// SemWaveshaper ("VokWaveshaper"): maps every input sample through a transfer curve received as
// a "WSHP" blob. The curve's M points are spread evenly over the input range -0.5 .. +0.5 (point
// k is the output for input k / M - 0.5), the output is the linear interpolation between the two
// neighbouring points, and every point is limited to -0.5 .. +0.5. The table holds the M points
// and two more entries, both the last point, which inputs of +0.5 and above read.
#pragma once

#include <cstdint>

#include "foundation/storage.h"
#include "platform/gmpi/blob.h"
#include "platform/gmpi/mp_base.h"

namespace vok {

// Decodes a "WSHP" blob into a shaping table: the M points, then both extra entries set to the
// last point (0 when M = 0), every entry limited to -0.5 .. +0.5 with NaN becoming 0. False,
// and an empty table, when the blob does not decode.
bool ReadShapeTable(MpBlob const& blob, Buffer<float>& table);

// Shapes count samples through a table of points + 2 entries (points = M >= 0):
//   x = in + 0.5 limited above to 1; s = x M when x > 0, else 0 (NaN too);
//   i = trunc(s) (at most M), f = s - i; out = T[i] + (T[i + 1] - T[i]) f.
// The two give the same bits for every input; ShapeSse2 needs SSE2 (it falls back to the
// scalar loop where the build has none).
void ShapeScalar(float const* in, float* out, int32_t count, float const* table, int32_t points);
void ShapeSse2(float const* in, float* out, int32_t count, float const* table, int32_t points);

}  // namespace vok

class SemWaveshaper : public MpBase {
public:
    // Pins, in declaration order: the signal, on (off passes the signal through), the "WSHP"
    // curve, the shaped signal.
    enum Pin : int32_t { kSignal, kOn, kShape, kOutput, kPinCount };

    explicit SemWaveshaper(gmpi::IMpUnknown* host);

    void onSetPins() override;

    void subProcessSSE2(int32_t bufferOffset, int32_t sampleFrames);
    void subProcess(int32_t bufferOffset, int32_t sampleFrames);
    void subProcessSilent(int32_t bufferOffset, int32_t sampleFrames);
    void subProcessPassThru(int32_t bufferOffset, int32_t sampleFrames);

private:
    AudioInPin Signal;
    BoolInPin On;
    BlobInPin Shape;
    AudioOutPin Output;

    vok::Buffer<float> table_;
};
