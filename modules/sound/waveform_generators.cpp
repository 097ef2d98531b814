/*
 * Fills 256-point preset cycles and wraps them as waveform blobs. The two GUI classes call the
 * blob builder from their pin handlers with the current type and amplitude.
 */
#include "modules/sound/waveform_generators.h"

#include <algorithm>
#include <cmath>

#include "modules/types/curveblobs.h"
#include "foundation/wavetable.h"

namespace vok {

float WaveformScale(float amplitude) {
    float const a = amplitude * 0.1f;
    return a > 0.0f ? std::min(a, 1.0f) : 0.0f;
}

void BuildWaveform(int32_t type, float amplitude, float* values) {
    float const a = WaveformScale(amplitude);
    int const n = kWaveformPoints;
    float noiseScale = 0.0f;
    // Types out of range are clamped first, so the default branch serves blue noise (type 8 and
    // above).
    switch (std::clamp<int32_t>(type, kWaveSine, kWaveBlueNoise)) {
        case kWaveSine: {
            double degrees = 0.0;
            // 256 steps of 1.41 degrees reach 359.55 degrees, just short of one full turn.
            // 0.017453292 converts degrees to radians.
            for (int k = 0; k < n; ++k, degrees += 1.41) values[k] = float(std::sin(degrees * 0.017453292)) * a;
            return;
        }
        case kWaveRampDown:
            // At k = 255 the ramp reaches 1 - 1.983 = -0.983, so the cycle does not end at -1.
            for (int k = 0; k < n; ++k) values[k] = (1.0f - float(k) * 0.007777f) * a;
            return;
        case kWaveRampUp:
            for (int k = 0; k < n; ++k) values[k] = (float(k) * 0.007777f - 1.0f) * a;
            return;
        case kWaveTriangle: {
            float v = -1.0f;
            for (int k = 0; k < n; ++k) {
                values[k] = a * v;
                // Each point is written before the step, so the rise covers k = 0 .. 128. Point
                // 255 ends at 1.0352 - 127 x 0.0159 = -0.9841.
                v = k < 128 ? v + 0.0159f : v - 0.0159f;
            }
            return;
        }
        case kWaveSquare:
            for (int k = 0; k < n; ++k) values[k] = k < 127 ? a : -a;
            return;
        case kWaveWhiteNoise: WaveTable::GenerateWhiteNoise(values, n); noiseScale = 2.5f; break;
        case kWavePinkNoise: WaveTable::GeneratePinkNoise(values, n); noiseScale = 2.0f; break;
        case kWaveRedNoise: WaveTable::GenerateRedNoise(values, n); noiseScale = 1.3f; break;
        default: WaveTable::GenerateBlueNoise(values, n); noiseScale = 5.0f; break;
    }
    // Only the noise branches reach this line. The tone branches return with the amplitude already
    // applied.
    for (int k = 0; k < n; ++k) values[k] = values[k] * noiseScale * a;
}

MpBlob BuildWaveformToBlob(int32_t type, float amplitude) {
    float values[kWaveformPoints];
    BuildWaveform(type, amplitude, values);
    return BlobWaveform::Create(values, kWaveformPoints);
}

}  // namespace vok

SemWaveGen::SemWaveGen(gmpi::IMpUnknown* host) : MpGuiBase(host) {
    initializePin(kWaveType, WaveType, &SemWaveGen::onWaveChanged);
    initializePin(kAmplitude, Amplitude, &SemWaveGen::onWaveChanged);
    initializePin(kWaveform, Waveform);
    initializePin(kAuto, Auto, &SemWaveGen::onTriggerChanged);
    initializePin(kTrigger, Trigger, &SemWaveGen::onTriggerChanged);
}

void SemWaveGen::onWaveChanged() {
    // With auto off, type and amplitude changes wait for a trigger.
    if (Auto) send();
}

// Auto or trigger changed: auto true sends; else a trigger that is true; both false, nothing.
void SemWaveGen::onTriggerChanged() {
    if (Auto || Trigger) send();
}

void SemWaveGen::send() { Waveform = vok::BuildWaveformToBlob(WaveType, Amplitude); }

SemWaveMode::SemWaveMode(gmpi::IMpUnknown* host) : MpGuiBase(host) {
    initializePin(kWaveType, WaveType, &SemWaveMode::onWaveChanged);
    initializePin(kAmplitude, Amplitude, &SemWaveMode::onWaveChanged);
    initializePin(kWaveform, Waveform);
}

void SemWaveMode::onWaveChanged() { Waveform = vok::BuildWaveformToBlob(WaveType, Amplitude); }
