// Single-precision FFT, power spectrum and analysis windows for the spectrum analyser.
// All functions are static and may be called from any thread; the tables they use are built
// once per process on first use. Sizes are powers of two; a size that is not leaves every
// output untouched.
#pragma once

namespace vok {

class FFT {
public:
    // Complex transform of n points (n >= 2). Forward: out[k] = sum in[m] e^(+2 pi i k m / n);
    // inverse: the same with e^(-2 pi i k m / n), divided by n. imagIn may be null (all zero).
    // Inputs that overlap the outputs are copied aside first.
    static void Perform(int n, float const* realIn, float const* imagIn, float* realOut, float* imagOut,
                        bool inverse);

    // Spectrum of n real samples (n >= 4) with the forward sign of Perform; the outputs hold
    // n/2 entries: realOut[k] + i imagOut[k] for 1 <= k < n/2, realOut[0] the DC value and
    // imagOut[0] the (real) value at n/2.
    static void Real(int n, float const* in, float* realOut, float* imagOut);

    // Unscaled squared magnitudes of the spectrum of n real samples (n >= 4): out[k] = |X[k]|^2
    // for 1 <= k < n/2, out[0] = DC^2 + Nyquist^2. Writes out[0 .. n/2-1] only; in and out may be
    // the same array.
    static void PowerSpectrum(int n, float const* in, float* out);

    // Writes n window values (n >= 1) of one of nine types: 0 sine squared, 1 Hamming, 2 Hann,
    // 3 Blackman, 4 Blackman-Harris, 5 parabola, 6..8 Gaussians of falling width. Any other type
    // leaves the table untouched.
    static void FillWindowTable(float* table, int n, int type);
};

}  // namespace vok
