// GUI position conversions: a control position is a float from 0 at one end to 1 at the other.
//
//   "VokConvertFrameIndexToPosition"  FrameCount, FrameIndex, Position   both ways
//   "VokConvertDBToPosition"          Decibels, Position                 one way
//
// Frame index and position: Position = FrameIndex / (FrameCount - 1), a count of 1 dividing by 1;
// FrameIndex = (FrameCount - 1) x Position + 0.5 truncated toward zero. No clamp: an index beyond
// the last frame gives a position above 1, a count of 0 divides by -1. The count's - 1 wraps (a
// count of the most negative int gives the greatest), and a product that is NaN or beyond the int
// range truncates to 0 or the nearest int limit. A position that is exactly the one the current
// index gives leaves the index alone: the truncation is no inverse for negative products (-20
// gives -2.0, which gives -19), and a host that reports writes back would otherwise walk the
// index one frame per report, a stack frame each, towards 0.
// Decibels to position, along three straight segments that meet: -20 dB at 0, -8.75 dB at
// 0.1125, -3 dB at 0.4, +3 dB at 1; limited to 0..1, a NaN level passes as NaN. A position set on
// this module is stored and ignored.
// No busy flag: a pin assignment never runs the module's own handler.
// Threading: the user-interface thread, one call at a time.
#pragma once

#include <cstdint>

#include "platform/gmpi/gui_base.h"

namespace vok {

float FrameIndexToPosition(int32_t frameIndex, int32_t frameCount);
int32_t PositionToFrameIndex(float position, int32_t frameCount);
float DecibelsToPosition(float decibels);

}  // namespace vok

class SemFrameIndexToPosition final : public MpGuiBase {
public:
    enum Pin : int32_t { kFrameCount, kFrameIndex, kPosition, kPinCount };
    explicit SemFrameIndexToPosition(gmpi::IMpUnknown* host);

    void onFrameIndexChanged();  // Position from FrameIndex and FrameCount
    void onPositionChanged();    // FrameIndex from Position and FrameCount

private:
    IntGuiPin FrameCount;
    IntGuiPin FrameIndex;
    FloatGuiPin Position;
};

class SemDBToPosition final : public MpGuiBase {
public:
    enum Pin : int32_t { kDecibels, kPosition, kPinCount };
    explicit SemDBToPosition(gmpi::IMpUnknown* host);

    void onDBChanged();

private:
    FloatGuiPin Decibels;
    FloatGuiPin Position;
};
