// SemTransportInfo ("VokTransportInfo"): the host's transport as four constant audio signals:
// playing (1 or 0), tempo, and the time signature's numerator and denominator, each volts times
// 0.1. Only the outputs whose input changed are announced as new constants.
// SemTuner ("VokTuner"): a pitch signal (1 V per octave) moved by an octave (-4 .. +4), a
// semitone (-11 .. +11) and a fine step (-50 .. +50 steps of 1/600 octave), each chosen by an
// index pin; the output streams, and the part stays awake, exactly while the input streams.
#pragma once

#include <array>
#include <cstdint>

#include "platform/gmpi/mp_base.h"

namespace vok {

// The tuner's offsets in volts, indexed by its three pins.
extern std::array<float, 9> const kTunerOctaves;   // i - 4
extern std::array<float, 23> const kTunerSemi;     // (i - 11) / 12
extern std::array<float, 101> const kTunerCent;    // (i - 50) x 0.00166666, four entries as listed

// The tuner's offset in audio units for the three indices, each held inside its table.
float TunerOffset(int32_t octave, int32_t semitone, int32_t fine);
// out[i] = in[i] + offset.
void TunerShift(float const* in, float* out, int32_t count, float offset);

}  // namespace vok

class SemTransportInfo : public MpBase {
public:
    enum Pin : int32_t {
        kHostTempo, kHostPlaying, kHostNumerator, kHostDenominator,
        kPlayingOut, kTempoOut, kNumeratorOut, kDenominatorOut, kPinCount
    };

    explicit SemTransportInfo(gmpi::IMpUnknown* host);

    void onSetPins() override;
    void subProcess(int32_t bufferOffset, int32_t sampleFrames);

private:
    FloatInPin HostTempo;
    BoolInPin HostPlaying;
    IntInPin HostNumerator;
    IntInPin HostDenominator;
    AudioOutPin PlayingOut;
    AudioOutPin TempoOut;
    AudioOutPin NumeratorOut;
    AudioOutPin DenominatorOut;
};

class SemTuner : public MpBase {
public:
    enum Pin : int32_t { kPitchIn, kOctave, kSemitone, kFine, kPitchOut, kPinCount };

    explicit SemTuner(gmpi::IMpUnknown* host);

    void onSetPins() override;
    void subProcess(int32_t bufferOffset, int32_t sampleFrames);

    float offset() const { return offset_; }

private:
    AudioInPin PitchIn;
    IntInPin Octave;
    IntInPin Semitone;
    IntInPin Fine;
    AudioOutPin PitchOut;

    float offset_ = 0.0f;
};
