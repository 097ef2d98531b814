/*
 * Maps a frame index to a 0..1 control position and back for a given frame count, and maps a
 * decibel level to a position. SemFrameIndexToPosition binds both directions; SemDBToPosition
 * binds only the decibel one.
 */
#include "modules/conversion/gui_position_conversions.h"

#include "foundation/numeric.h"

namespace vok {

float FrameIndexToPosition(int32_t frameIndex, int32_t frameCount) {
    int32_t divisor = WrapSubtract(frameCount, 1);
    // A count of 1 gives a divisor of 0, and dividing by 1 instead sends index 0 to position 0.
    // With count 5 and index 2, the result is 2 / 4 = 0.5.
    if (divisor == 0) divisor = 1;
    return float(frameIndex) / float(divisor);
}

int32_t PositionToFrameIndex(float position, int32_t frameCount) {
    // With count 5 and position 0.6, 4 x 0.6 + 0.5 = 2.9, which truncates to frame 2.
    float const frames = float(WrapSubtract(frameCount, 1)) * position + 0.5f;
    return TruncateToInt32(frames);
}

float DecibelsToPosition(float decibels) {
    float const x = decibels;
    float p;
    if (x >= -3.0f) {
        p = (x + 3.0f) * 0.1f + 0.4f;
    } else if (x >= -8.75f) {
        p = (x + 7.0f) * 0.05f + 0.2f;
    } else {
        p = (x + 20.0f) * 0.01f;
    }
    if (p > 1.0f) p = 1.0f;
    if (p < 0.0f) p = 0.0f;
    return p;
}

}  // namespace vok

SemFrameIndexToPosition::SemFrameIndexToPosition(gmpi::IMpUnknown* host) : MpGuiBase(host) {
    // A count change recomputes Position from the kept index.
    initializePin(kFrameCount, FrameCount, &SemFrameIndexToPosition::onFrameIndexChanged);
    initializePin(kFrameIndex, FrameIndex, &SemFrameIndexToPosition::onFrameIndexChanged);
    initializePin(kPosition, Position, &SemFrameIndexToPosition::onPositionChanged);
}

void SemFrameIndexToPosition::onFrameIndexChanged() { Position = vok::FrameIndexToPosition(FrameIndex, FrameCount); }

void SemFrameIndexToPosition::onPositionChanged() {
    if (Position.getValue() == vok::FrameIndexToPosition(FrameIndex, FrameCount)) return;  // the index's own
    FrameIndex = vok::PositionToFrameIndex(Position, FrameCount);
}

SemDBToPosition::SemDBToPosition(gmpi::IMpUnknown* host) : MpGuiBase(host) {
    initializePin(kDecibels, Decibels, &SemDBToPosition::onDBChanged);
    initializePin(kPosition, Position);
}

void SemDBToPosition::onDBChanged() { Position = vok::DecibelsToPosition(Decibels); }
