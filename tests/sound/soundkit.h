// The sound test kit: signal sources for DspHost::streamAudio, a render of one set-up at several
// block sizes, and spectra measured with FFTW in double precision.
//
//   host.streamAudio(kPitch, vokt::Sine(5.0, 48000.0, 0.1f), 0);
//   auto outs = vokt::RenderAtBlockSizes(L"VokOscillator", {}, setup, 20000, kOutput);
//   vokt::Spectrum spectrum(host.output(kOutput), 48000.0);
//   EXPECT_LE(spectrum.WorstSpur(440.0, 16000.0, 4).dbc, -60.0);
//
// Threads: everything here is for one test thread (FFTW plans are made under a lock).
#pragma once

#include <complex>
#include <cstdint>
#include <functional>
#include <span>
#include <string_view>
#include <vector>

#include "platform/host/dsp_host.h"

namespace vokt {

// ---------------------------------------------------------------------------------------
// Sources: functions of the absolute sample time t, for DspHost::streamAudio.
using Signal = std::function<float(int64_t)>;

// amplitude x sin(2 pi (frequency t / sampleRate + phase)), computed in double.
Signal Sine(double frequency, double sampleRate, float amplitude = 1.0f, double phase = 0.0);
// height at sample `at`, 0 elsewhere.
Signal Impulse(int64_t at = 0, float height = 1.0f);
// Uniform in -amplitude .. amplitude: a pure function of (seed, t), so any order of calls and
// any block size give the same samples.
Signal WhiteNoise(uint64_t seed, float amplitude = 1.0f);
// From `from` at sample `start` in a straight line to `to` at start + length, held before and
// after.
Signal Ramp(float from, float to, int64_t start, int64_t length);

// ---------------------------------------------------------------------------------------
// Block sizes.
inline constexpr int32_t kBlockSizes[] = {1, 7, 64, 512};

// One set-up run at each of kBlockSizes: a fresh host per size (the options with that block
// size), setup(host) schedules the inputs, then `samples` samples run; each output pin's
// samples come back in the order of kBlockSizes.
std::vector<std::vector<float>> RenderAtBlockSizes(std::wstring_view id, vok::host::DspHostOptions options,
                                                   std::function<void(vok::host::DspHost&)> const& setup,
                                                   int64_t samples, int32_t outputPin);

// ---------------------------------------------------------------------------------------
// Spectra.

// The largest component away from the harmonics, relative to the fundamental.
struct Spur {
    double dbc;        // level in dB relative to the fundamental's peak
    double frequency;  // where it is, in Hz
};

// The spectrum of a signal under a 4-term Blackman-Harris window (sidelobes below -92 dB, main
// lobe 4 bins each side), over all its samples (a power of two is quickest). Levels are in dB
// with the window's gain taken out, so a sine of amplitude 1 on a bin reads 0 dB.
class Spectrum {
public:
    Spectrum(std::span<float const> signal, double sampleRate);

    size_t Points() const { return windowed_.size(); }
    size_t Bins() const { return magnitude_.size(); }  // Points / 2 + 1
    double BinHz() const { return sampleRate_ / double(Points()); }
    double Magnitude(size_t bin) const { return magnitude_[bin]; }
    double Db(size_t bin) const;
    // The highest level between two frequencies (bins included where their centres lie inside).
    double PeakDb(double fromHz, double toHz) const;

    // The frequency of the strongest component between two frequencies (default: the whole
    // spectrum but DC), refined between the neighbouring bins by maximising the windowed
    // transform itself: for a steady tone, within a few thousandths of a bin.
    double PeakFrequency(double fromHz = -1.0, double toHz = -1.0) const;

    // The strongest bin below upToHz that lies more than guardBins bins from every harmonic of
    // f0 (DC, f0, 2 f0, ...), in dB relative to the strongest bin within guardBins of f0.
    Spur WorstSpur(double f0, double upToHz, int guardBins) const;

private:
    double sampleRate_;
    double windowGain_;              // sum of the window / 2
    std::vector<double> windowed_;   // the signal times the window
    std::vector<double> magnitude_;  // |X[k]| / windowGain_
};

// |H| of an impulse response at k sampleRate / fftSize, k = 0 .. fftSize / 2 (the response
// zero-padded or cut to fftSize points, no window).
std::vector<double> MagnitudeResponse(std::span<float const> impulseResponse, size_t fftSize);

// H(e^(i omega)) = sum b[k] e^(-i omega k) / sum a[k] e^(-i omega k), in double.
std::complex<double> RationalResponse(std::span<double const> b, std::span<double const> a, double omega);

// 20 log10(x), with a floor of -400 dB for 0.
double ToDb(double magnitude);

}  // namespace vokt
