// Band-limited single-cycle wave tables and noise tables.
//
// A WaveTable holds bands in build order, from the one with the most harmonics (for the
// lowest pitches) to the one with the fewest; an oscillator reads the first band whose
// maxFreq is above its phase increment. Tables are built on the audio thread when a waveform
// changes, so the builders are quick: one half-size transform per band, no allocation besides
// the bands themselves once a thread has built a table of that size.
//
// Ownership and threads: the table owns its bands and their data; one owner thread at a time
// (readers keep no pointer across a rebuild). The noise generators may be called from any
// thread.
#pragma once

#include "foundation/storage.h"

#include <cstdint>

namespace vok {

class WaveTable {
public:
    struct Band {
        double maxFreq = 0.0;  // the band's limit as a fraction of the sample rate (0 for noise)
        int32_t length = 0;    // samples in the cycle
        float* data = nullptr; // the cycle: allocated with new[], freed with the band

        Band(double maxFreq, int32_t length, float* data) : maxFreq(maxFreq), length(length), data(data) {}
        ~Band() { delete[] data; }
        Band(Band const&) = delete;
        Band& operator=(Band const&) = delete;
    };

    // Waveform types of BuildWaveform: harmonic recipes 0 to 4, noise colours 5 to 8.
    enum Type {
        kSoftSaw = 0,      // every harmonic k at 1 / ((k - 0.8) k)
        kSquare = 1,       // odd harmonics at 1 / k
        kSaw = 2,          // every harmonic at 1 / k
        kTriangle = 3,     // odd harmonics at 1 / k^2, alternating in sign
        kReverseSaw = 4,   // every harmonic at -1 / k
        kWhiteNoise = 5,
        kPinkNoise = 6,
        kRedNoise = 7,
        kBlueNoise = 8,
    };

    WaveTable() = default;
    virtual ~WaveTable() = default;
    WaveTable(WaveTable const&) = delete;
    WaveTable& operator=(WaveTable const&) = delete;

    // Replaces all bands. Noise types: one band of one second of noise (sampleRate samples,
    // at most kMaxNoiseLength) with maxFreq 0. Harmonic types: floor(sampleRate / (3 lowFreq)
    // + 0.5) harmonics in the first band, halving band by band down to one, each cycle 4 times
    // the next power of two of its harmonic count long, all bands at the first band's scale
    // (its peak at 0.999). A sample rate below 1, or a lowFreq that is not above 0, builds
    // nothing; types the recipe does not know give silent bands.
    void BuildWaveform(int type, int sampleRate, double lowFreq);

    // Replaces all bands from one recorded cycle of n samples: bands holding the harmonics
    // below n/2, n/4 ... 1 (the last one silent), each the band-limited cycle delayed by one
    // sample, at the first band's scale. False, leaving the table as it was, when n is not a
    // power of two of at least 2, cycle is null, or a sample is not finite.
    bool BuildFromSamples(float const* cycle, int n);

    // Appends a band that takes ownership of data (allocated with new[]). False when length is
    // below 1 or data is null; the refused data is freed.
    bool Add(float* data, int length, double maxFreq);

    void Clear() { bands_.Clear(true); }
    bool IsEmpty() const { return bands_.IsEmpty(); }
    int32_t GetCount() const { return bands_.Count(); }
    // Band i in build order, or null outside 0 .. count - 1.
    Band const* GetBand(int i) const { return bands_.Item(i); }

    // Writes the spectrum of one band: re and im over `length` entries. The default recipe
    // puts -c(k) at bin k and +c(k) at bin length - k for k = 1 .. min(length/2, harmonics),
    // which the transform turns into 2 sum c(k) sin(2 pi k m / length).
    virtual void OnGenerateTable(int type, int length, int harmonics, double* re, double* im);

    // Noise of n samples in -0.375 .. 0.375 (white), pink, red (pink x 1.5) and blue (squared
    // white x 1.5, never negative). Each thread draws from its own generator, seeded once.
    static void GenerateWhiteNoise(float* out, int n);
    static void GeneratePinkNoise(float* out, int n);
    static void GenerateRedNoise(float* out, int n);
    static void GenerateBlueNoise(float* out, int n);

    // Limits that keep absurd sample rates from asking for gigabytes.
    static constexpr int kMaxHarmonics = 1 << 18;
    static constexpr int kMaxNoiseLength = 1 << 22;

private:
    // Turns the spectra into bands; shared by both builders.
    class Builder;

    PtrArray<Band> bands_;
};

}  // namespace vok
