// Waveform generators: a preset single cycle of 256 points as a "WAVE" blob, for the oscillator,
// the LFO and the wave editor.
// - SemWaveMode ("VokWaveMode"): sends the waveform whenever its type or amplitude changes.
// - SemWaveGen ("VokWaveGen"): sends it on a type or amplitude change while auto is true, and on
//   a change of auto or trigger while either is true; a trigger falling to false sends nothing.
// Either sends a waveform only when it differs from the last one sent; every noise build draws
// new values, so it is always sent.
#pragma once

#include <cstdint>

#include "platform/gmpi/blob.h"
#include "platform/gmpi/gui_base.h"

namespace vok {

inline constexpr int kWaveformPoints = 256;

// The wave types, values of the type pin; a type below 0 counts as kWaveSine, one above 8 as
// kWaveBlueNoise.
inline constexpr int32_t kWaveSine = 0, kWaveRampDown = 1, kWaveRampUp = 2, kWaveTriangle = 3, kWaveSquare = 4,
                         kWaveWhiteNoise = 5, kWavePinkNoise = 6, kWaveRedNoise = 7, kWaveBlueNoise = 8;

// The scale of an amplitude in volts: amplitude x 0.1, at most 1; 0 unless it is above 0 (a NaN
// gives 0 too).
float WaveformScale(float amplitude);

// Points k = 0 .. 255 of a wave type at an amplitude in volts (10 is full scale), a = the scale
// above, in single precision:
//   sine       sin(p x 0.017453292) x a, the phase p in degrees growing by 1.41 per point (the
//              sine in double, then rounded to float)
//   ramps      (1 - k x 0.007777) x a falling, (k x 0.007777 - 1) x a rising
//   triangle   a x v, v from -1 rising by 0.0159 after each point up to k = 127, then falling
//              by 0.0159 (peak 1.0352 a at k = 128)
//   square     +a for k = 0 .. 126, -a for k = 127 .. 255
//   noise      white x 2.5 a, pink x 2 a, red x 1.3 a, blue x 5 a (vok::WaveTable's generators)
void BuildWaveform(int32_t type, float amplitude, float* values);
// The "WAVE" blob of those 256 points (1036 bytes).
MpBlob BuildWaveformToBlob(int32_t type, float amplitude);

}  // namespace vok

class SemWaveGen : public MpGuiBase {
public:
    // Pins: the wave type, the amplitude in volts, the waveform it sends, auto (send on every
    // type or amplitude change), trigger (send now).
    enum Pin : int32_t { kWaveType, kAmplitude, kWaveform, kAuto, kTrigger, kPinCount };

    explicit SemWaveGen(gmpi::IMpUnknown* host);

    void onWaveChanged();
    void onTriggerChanged();

private:
    void send();

    IntGuiPin WaveType;
    FloatGuiPin Amplitude;
    BlobGuiPin Waveform;
    BoolGuiPin Auto;
    BoolGuiPin Trigger;
};

class SemWaveMode : public MpGuiBase {
public:
    enum Pin : int32_t { kWaveType, kAmplitude, kWaveform, kPinCount };

    explicit SemWaveMode(gmpi::IMpUnknown* host);

    void onWaveChanged();

private:
    IntGuiPin WaveType;
    FloatGuiPin Amplitude;
    BlobGuiPin Waveform;
};
