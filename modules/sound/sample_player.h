// SemSamplePlayer ("VokSamplePlayer"): plays a WAV or AIFF file of one or two channels straight
// from disk. A stream buffer of 4096 floats is refilled from the file on the audio thread
// whenever playback has used it up; two triggers start playback, a reset rewinds, a position
// input jumps, start and end points set the region, and loop, reverse, play mode and rewind
// mode shape the transport. Pitch (1 V per octave, 0.5 = the file's own rate) and one of four
// interpolations set how the buffer is read.
//
// Stream buffer, for a file of ch channels: floats 0 .. 8ch - 1 hold the 8 frames before the
// current fill (history for the interpolators); a fill puts (4096 - 8ch) / ch frames after them.
// The end pointer stands 4 frames before the buffer's end, so the 3 frames before and the 4
// after any read position below it are always there.
//
// Threads: the audio thread (opening, seeking and reading the file included). The windowed-sinc
// table is built once per process, by the first instance that opens.
#pragma once

#include <array>
#include <cstdint>

#include "foundation/audiofile/audiofile.h"
#include "foundation/string.h"
#include "platform/gmpi/mp_base.h"

namespace vok {

// Interpolations, values of the interpolation pin; any other value reads without one.
inline constexpr int32_t kSampleNone = 0, kSampleLinear = 1, kSampleCubic = 2, kSampleSinc = 3;

// The read step per output sample in 8.24 fixed point, in single precision:
// 2^((pitch - 0.5) x 10) / hostRate x 2^24 x fileRate, truncated. A negative step gives 0, as do
// one that does not fit a signed 32-bit integer and NaN.
uint32_t SampleStep(float pitch, float hostRate, int32_t fileRate);

// The playing region in frames, from the start and end points (0 .. 1 of the file): start =
// nearest(startValue x frames) within 0 .. frames, end = nearest(endValue x frames) up to
// frames; an end at or before the start gives the one frame after it. NaN counts as 0; the
// products are taken in single precision and limited before they become integers.
struct SampleRegion {
    int64_t start = 0;
    int64_t end = 1;
};
SampleRegion SampleRegionOf(float startValue, float endValue, int64_t frames);

// The process-wide windowed-sinc table: 32 phases of a frame and a guard row, 8 taps each.
// Row r, tap j: sinc(t) cos^2(pi t / 8) at t = (3 - j) + r / 32, in double, stored as float;
// T[0][3] = 1; row 32 is row 0 moved one tap on; each row divided by its own sum.
using SampleSincRow = std::array<float, 8>;
inline constexpr int32_t kSampleSincRows = 33;
SampleSincRow const* SampleSincTable();

// One output value from the frames p[-3] .. p[4] of one channel around the read position
// (stride: floats between frames) at the fraction f (0 .. 2^24 - 1).
inline float SampleLinear(float const* p, int32_t stride, uint32_t f) {
    return (float(0x1000000u - f) * p[0] + float(f) * p[stride]) * 5.9604645e-08f;
}
inline float SampleCubic(float const* p, int32_t stride, uint32_t f) {
    float const x = float(f) * 5.9604645e-08f;
    float const pm1 = p[-stride], p0 = p[0], p1 = p[stride], p2 = p[2 * stride];
    return 1.125f * (p0 + 0.5f * x *
                              ((p1 - pm1) + x * ((2.0f * pm1 - 5.0f * p0 + 4.0f * p1 - p2) +
                                                 x * (3.0f * (p0 - p1) + p2 - pm1))));
}
inline float SampleSinc(float const* p, int32_t stride, uint32_t f, SampleSincRow const* table) {
    SampleSincRow const& ra = table[f >> 19];
    SampleSincRow const& rb = table[(f >> 19) + 1];
    float const* q = p - 3 * stride;
    float a = 0.0f, b = 0.0f;
    for (int32_t j = 0; j < 8; ++j) {
        a += q[j * stride] * ra[size_t(j)];
        b += q[j * stride] * rb[size_t(j)];
    }
    uint32_t const w = f & 0x7FFFFu;
    return (a * float(0x80000u - w) + b * float(w)) * 1.9073486e-06f;
}

}  // namespace vok

class SemSamplePlayer : public MpBase {
public:
    // Pins, in declaration order: the file name; play mode (kGateMode: plays while a trigger is
    // high; any other: one shot); triggers A and B (a rise starts playback); rewind mode
    // (kRewindToPosition: a rewind goes to the position input's point; any other: to the start
    // point); reset (a rise rewinds); position, start and end points (0 .. 1 of the file); loop;
    // reverse; interpolation (vok::kSampleLinear, kSampleCubic, kSampleSinc, else none); pitch
    // (0.5 = the file's rate, +0.1 an octave up); the two audio outputs (a one-channel file
    // feeds both) and the position output (file read position / frames).
    enum Pin : int32_t {
        kFileName,
        kPlayMode,
        kTriggerA,
        kTriggerB,
        kRewindMode,
        kReset,
        kPosition,
        kStart,
        kEnd,
        kLoop,
        kReverse,
        kInterpolation,
        kPitch,
        kOutput1,
        kOutput2,
        kPositionOut,
        kPinCount
    };
    static constexpr int32_t kGateMode = 1;          // value of the play mode pin
    static constexpr int32_t kRewindToPosition = 1;  // value of the rewind mode pin

    static constexpr int32_t kBufferFloats = 4096;
    static constexpr int32_t kHistoryFrames = 8;

    explicit SemSamplePlayer(gmpi::IMpUnknown* host);
    ~SemSamplePlayer() override;

    int32_t open() override;
    void onSetPins() override;
    void onGraphStart() override;

    void subProcessGate(int32_t bufferOffset, int32_t sampleFrames);
    void subProcessSilence(int32_t bufferOffset, int32_t sampleFrames);

    // Test access: the file read position, the region and the step.
    int64_t ReadPosition() const { return readPosition_; }
    vok::SampleRegion Region() const { return {start_, end_}; }
    uint32_t Step() const { return step_; }
    bool Loaded() const { return loaded_; }

private:
    using Routine = void (SemSamplePlayer::*)(int32_t, int32_t);

    bool openFile(std::wstring const& name);
    bool onLoadFile(vok::File const& file, vok::AudioFileFormat* format);
    void closeFile(bool notify);
    void applyRegion(int32_t blockPosition);
    // Fills the stream buffer; true when playback has ended (the playback routine is then the
    // silent one). *filled, when given, receives the frames delivered.
    bool refillBuffer(int32_t blockPosition, int64_t* filled = nullptr);
    bool endFill();  // playback has ended: the silent routine takes over
    int64_t fillLooping(float* out, int64_t frames, bool backwards);
    int64_t readForward(float* out, int64_t count);
    int64_t readBackward(float* out, int64_t count);
    void tameSamples(float* samples, int64_t count) const;
    void rewindPosition(int32_t blockPosition);
    void retriggerSample(int32_t blockPosition);
    uint32_t calcIncrement(float pitch) const;
    bool high(AudioInPin const& pin, int32_t blockPosition) const { return pin.getValue(blockPosition) > 0.0f; }
    void setOutputsStreaming(bool streaming, int32_t blockPosition);
    // Both audio outputs 0 and the position output at the read position, from a block position
    // to the end of the block.
    void writeIdle(int32_t blockPosition);
    void endPlay(int32_t blockPosition, int32_t k, int32_t count);

    template <int32_t kChannels, int32_t kInterpolation, bool kStreamingPitch>
    void play(int32_t bufferOffset, int32_t sampleFrames);
    template <int32_t kChannels, int32_t kInterpolation>
    void subProcessPlay(int32_t bufferOffset, int32_t sampleFrames);

    TextInPin FileName;
    IntInPin PlayMode;
    AudioInPin TriggerA;
    AudioInPin TriggerB;
    IntInPin RewindMode;
    AudioInPin Reset;
    AudioInPin Position;
    AudioInPin Start;
    AudioInPin End;
    BoolInPin Loop;
    BoolInPin Reverse;
    IntInPin Interpolation;
    AudioInPin Pitch;
    AudioOutPin Output1;
    AudioOutPin Output2;
    AudioOutPin PositionOut;

    bool loaded_ = false;
    float sampleRate_ = 44100.0f;
    uint32_t step_ = 0;
    bool prevA_ = false, prevB_ = false, prevReset_ = false;
    float positionValue_ = 0.0f;
    vok::String currentFile_;
    int64_t start_ = 0, end_ = 1, readPosition_ = 0;
    bool backwards_ = false;
    int64_t lastBackwardChunk_ = 0;
    Routine playback_ = &SemSamplePlayer::subProcessSilence;
    bool hostFlag_ = false;
    int32_t blockSize_ = 0;
    int32_t countdown_ = 0;
    vok::AudioFileReader* reader_ = nullptr;
    int32_t channels_ = 1;
    int64_t frames_ = 0;
    int32_t fileRate_ = 0;
    bool floatSamples_ = false;  // float or double samples, which may hold any value
    float reciprocal_ = 0.0f;
    float positionOut_ = 0.0f;   // read position x reciprocal, as of the last fill
    std::array<float, kBufferFloats> buffer_{};
    int32_t readPtr_ = 0, endPtr_ = 0;  // float indices into buffer_
    int64_t lastSpan_ = 0;              // frames the last fill put after the history
    uint32_t fraction_ = 0;
    vok::SampleSincRow const* sinc_ = nullptr;
};
