// Wave tables: the double-precision transforms judged by FFTW, the recipe and recorded-cycle
// builders against tables computed with FFTW, their refusals, and the noise generators.
#include "foundation/wavetable.h"

#include "dsp/vector_paths.h"

#include <fftw3.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdlib>
#include <limits>
#include <random>
#include <thread>
#include <vector>

namespace {

using Complex = std::complex<double>;
using vokt::OnBothVectorPaths;
using vokt::Sz;
using vok::WaveTable;

// FFTW's forward (e^(-i)) double-precision transform.
std::vector<Complex> FftwForward(std::vector<Complex> const& x) {
    // The exponent sign is negative, the opposite of vok::FFT's forward direction. WaveTable's
    // results are compared against this form throughout.
    int const n = int(x.size());
    fftw_complex* in = fftw_alloc_complex(Sz(n));
    fftw_complex* out = fftw_alloc_complex(Sz(n));
    fftw_plan plan = fftw_plan_dft_1d(n, in, out, FFTW_FORWARD, FFTW_ESTIMATE);
    for (int i = 0; i < n; ++i) {
        in[i][0] = x[Sz(i)].real();
        in[i][1] = x[Sz(i)].imag();
    }
    fftw_execute(plan);
    std::vector<Complex> y(Sz(n));
    for (int i = 0; i < n; ++i) y[Sz(i)] = Complex(out[i][0], out[i][1]);
    fftw_destroy_plan(plan);
    fftw_free(out);
    fftw_free(in);
    return y;
}

std::vector<Complex> RandomSpectrum(int n, unsigned seed) {
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> dist(-1.0, 1.0);
    std::vector<Complex> x(Sz(n));
    for (auto& v : x) v = Complex(dist(gen), dist(gen));
    return x;
}

TEST(WaveTableTransform, DoublePrecisionTransformsMatchFftw) {
    OnBothVectorPaths([] {
        for (int bits = 1; bits <= 16; ++bits) {
            int const n = 1 << bits;
            SCOPED_TRACE(n);
            std::vector<Complex> const x = RandomSpectrum(n, unsigned(bits));
            std::vector<Complex> const ref = FftwForward(x);
            // Random inputs give outputs whose size grows like sqrt(n), so the tolerance scales
            // with it. For n = 65536 it is 1e-14 * 18 * 256, about 4.6e-11.
            double const tol = 1e-14 * (bits + 2) * std::sqrt(double(n));

            std::vector<double> re(Sz(n)), im(Sz(n)), outRe(Sz(n)), outIm(Sz(n));
            for (int i = 0; i < n; ++i) {
                re[Sz(i)] = x[Sz(i)].real();
                im[Sz(i)] = x[Sz(i)].imag();
            }
            // Transform takes the bit count rather than n. A sign of -1 matches FFTW_FORWARD here.
            vok::fftkernel::Transform(bits, re.data(), im.data(), outRe.data(), outIm.data(), -1);
            for (int k = 0; k < n; ++k) {
                ASSERT_NEAR(outRe[Sz(k)], ref[Sz(k)].real(), tol) << k;
                ASSERT_NEAR(outIm[Sz(k)], ref[Sz(k)].imag(), tol) << k;
            }

            // The imaginary part alone, through the half-size transform, of an arbitrary spectrum.
            std::vector<double> even(Sz(n / 2)), odd(Sz(n / 2)), w1(Sz(n / 2)), w2(Sz(n / 2));
            // The results come back split by bin parity: even[j] is the imaginary part of bin 2j
            // and odd[j] that of bin 2j + 1. w1 and w2 are n/2-sized buffers whose contents are
            // not checked.
            vok::fftkernel::ImaginaryOfTransform(bits, re.data(), im.data(), even.data(), odd.data(), w1.data(),
                                                 w2.data());
            for (int j = 0; j < n / 2; ++j) {
                ASSERT_NEAR(even[Sz(j)], ref[Sz(2 * j)].imag(), tol) << 2 * j;
                ASSERT_NEAR(odd[Sz(j)], ref[Sz(2 * j + 1)].imag(), tol) << 2 * j + 1;
            }
        }
    });
}

// The harmonic amplitude c(k) of the recipes.
double Harmonic(int type, int k) {
    // For type 3, the sign flips on every second odd k: c(1) = -1, c(3) = +1/9, c(5) = -1/25.
    // Types 4 and above fall to the default branch.
    switch (type) {
        case 0: return 1.0 / ((k - 0.8) * k);
        case 1: return (k % 2) ? 1.0 / k : 0.0;
        case 2: return 1.0 / k;
        case 3: return (k % 2) ? (((k / 2) % 2) ? 1.0 : -1.0) / (double(k) * k) : 0.0;
        default: return -1.0 / k;
    }
}

// A band's cycle before scaling: the imaginary part of FFTW's forward transform of the recipe.
std::vector<double> ReferenceCycle(int type, int length, int harmonics) {
    // Bin k gets -c and bin length - k gets +c. The forward transform then gives 2i * c * sin(2 *
    // pi * k * m / length), so the imaginary part is a sum of sines with amplitudes 2c(k).
    std::vector<Complex> spectrum(Sz(length));
    // At k = length/2, both assignments hit the same bin and the second wins. That bin's term
    // e^(-i*pi*m) is real, so it adds nothing to the imaginary part.
    for (int k = 1; k <= std::min(length / 2, harmonics); ++k) {
        spectrum[Sz(k)] = -Harmonic(type, k);
        spectrum[Sz(length - k)] = Harmonic(type, k);
    }
    std::vector<Complex> const y = FftwForward(spectrum);
    std::vector<double> cycle(Sz(length));
    for (int m = 0; m < length; ++m) cycle[Sz(m)] = y[Sz(m)].imag();
    return cycle;
}

double PeakOf(std::vector<double> const& v) {
    double p = 0.0;
    for (double x : v) p = std::max(p, std::fabs(x));
    return p;
}

TEST(WaveTableBuild, RecipesMatchFftwBandByBand) {
    for (int type = 0; type <= 4; ++type) {
        SCOPED_TRACE(testing::Message() << "type " << type);
        WaveTable table;
        table.BuildWaveform(type, 44100, 20.0);
        // At 44100 Hz the harmonic count starts at 735 and halves per band (735, 367, ... 2, 1).
        // That is ten bands, after which the count reaches 0.
        ASSERT_EQ(table.GetCount(), 10);
        int harmonics = 735;
        double scale = 0.0;
        for (int b = 0; b < table.GetCount(); ++b, harmonics /= 2) {
            SCOPED_TRACE(testing::Message() << "band " << b);
            WaveTable::Band const* band = table.GetBand(b);
            ASSERT_EQ(band->length, 4096);
            // The band limit doubles per band from 40 / sampleRate. Band 0 is 40/44100, about
            // 9.07e-4.
            EXPECT_DOUBLE_EQ(band->maxFreq, 40.0 / 44100.0 * double(1 << b));
            std::vector<double> const ref = ReferenceCycle(type, 4096, harmonics);
            // Only band 0 sets the scale, to a peak of 0.999. Every later band is checked with
            // that same factor, so the bands share one normalisation rather than each reaching
            // 0.999.
            if (b == 0) scale = 0.999 / PeakOf(ref);
            for (int m = 0; m < 4096; ++m) ASSERT_NEAR(band->data[m], ref[Sz(m)] * scale, 1e-6) << m;
        }
        EXPECT_EQ(harmonics, 0);  // the last band had one harmonic
    }
}

TEST(WaveTableBuild, BandCountsLengthsAndLimitsPerSampleRate) {
    struct Case {
        int sampleRate, bands, length;
    };
    Case const cases[] = {{44100, 10, 4096}, {48000, 10, 4096}, {88200, 11, 8192},
                          {96000, 11, 8192}, {176400, 12, 16384}, {192000, 12, 16384}};
    for (auto const& c : cases) {
        SCOPED_TRACE(c.sampleRate);
        WaveTable table;
        table.BuildWaveform(WaveTable::kSaw, c.sampleRate, 20.0);
        ASSERT_EQ(table.GetCount(), c.bands);
        // This is sampleRate / 60 rounded to the nearest integer. 88200 gives 1470, which halves
        // 11 times to 1. 192000 gives 3200, which reaches 1 after 12 bands.
        int harmonics = int(std::floor(c.sampleRate / 60.0 + 0.5));
        float peak = 0.0f;
        for (int i = 0; i < c.length; ++i) peak = std::max(peak, std::fabs(table.GetBand(0)->data[i]));
        EXPECT_NEAR(peak, 0.999f, 1e-6f);
        for (int b = 0; b < c.bands; ++b, harmonics /= 2) {
            SCOPED_TRACE(b);
            WaveTable::Band const* band = table.GetBand(b);
            ASSERT_EQ(band->length, c.length);
            EXPECT_DOUBLE_EQ(band->maxFreq, 40.0 / c.sampleRate * double(1 << b));
            // Every harmonic present up to the band's count, nothing above it (FFTW's view).
            std::vector<Complex> cycle(Sz(c.length));
            for (int m = 0; m < c.length; ++m) cycle[Sz(m)] = band->data[m];
            std::vector<Complex> const spectrum = FftwForward(cycle);
            double const fundamental = std::abs(spectrum[1]);
            // With 1/k amplitudes, the highest kept harmonic's magnitude times its index equals
            // the fundamental's, to 1e-4 relative.
            EXPECT_NEAR(std::abs(spectrum[Sz(harmonics)]) * harmonics, fundamental, fundamental * 1e-4);
            double above = 0.0;
            // Every bin from the count + 1 up to length/2 must be below a millionth of the
            // fundamental.
            for (int k = harmonics + 1; k <= c.length / 2; ++k) above = std::max(above, std::abs(spectrum[Sz(k)]));
            EXPECT_LT(above, fundamental * 1e-6) << "harmonics above " << harmonics;
        }
    }
}

TEST(WaveTableBuild, SquareHasOnlyOddHarmonics) {
    WaveTable table;
    table.BuildWaveform(WaveTable::kSquare, 44100, 20.0);
    WaveTable::Band const* band = table.GetBand(0);
    // A cycle made only of odd harmonics satisfies x[m] = -x[m + n/2]. Any even harmonic would
    // break this half-period antisymmetry.
    for (int m = 0; m < band->length / 2; ++m) ASSERT_NEAR(band->data[m], -band->data[m + band->length / 2], 1e-6f) << m;
}

TEST(WaveTableBuild, NoiseTypesGiveOneSecondOfNoise) {
    // The noise types are iterated as a contiguous range from kWhiteNoise to kBlueNoise.
    for (int type = WaveTable::kWhiteNoise; type <= WaveTable::kBlueNoise; ++type) {
        SCOPED_TRACE(type);
        WaveTable table;
        table.BuildWaveform(type, 48000, 20.0);
        ASSERT_EQ(table.GetCount(), 1);
        EXPECT_EQ(table.GetBand(0)->length, 48000);
        EXPECT_EQ(table.GetBand(0)->maxFreq, 0.0);
        float const* data = table.GetBand(0)->data;
        EXPECT_TRUE(std::all_of(data, data + 48000, [](float v) { return std::isfinite(v) && std::fabs(v) < 2.0f; }));
        // Requiring the minimum and maximum to differ rules out a constant or all-zero band.
        EXPECT_NE(*std::min_element(data, data + 48000), *std::max_element(data, data + 48000));
    }
}

TEST(WaveTableBuild, UnusableArgumentsBuildNothingAndUnknownRecipesAreSilent) {
    double const nan = std::numeric_limits<double>::quiet_NaN();
    double const inf = std::numeric_limits<double>::infinity();
    struct Case {
        int type, sampleRate;
        double lowFreq;
    };
    Case const empty[] = {{2, 0, 20.0}, {2, -44100, -20.0}, {5, 0, 20.0},   {8, -1, 20.0}, {2, 44100, 0.0},
                          {2, 44100, -20.0}, {2, 44100, nan}, {2, 44100, inf}, {2, 10, 20.0}};
    for (auto const& c : empty) {
        SCOPED_TRACE(testing::Message() << c.type << " " << c.sampleRate << " " << c.lowFreq);
        WaveTable table;
        // A valid table is built first, so each case also shows that a refused build empties an
        // existing table instead of keeping it.
        table.BuildWaveform(WaveTable::kSaw, 44100, 20.0);
        table.BuildWaveform(c.type, c.sampleRate, c.lowFreq);
        EXPECT_TRUE(table.IsEmpty());
    }
    // Types the recipe does not know: silent bands, never NaN.
    for (int type : {-1, 9, 1000}) {
        SCOPED_TRACE(type);
        WaveTable table;
        table.BuildWaveform(type, 44100, 20.0);
        // Unknown types still give the full ten bands for 44100 Hz, but every sample is exactly
        // zero.
        ASSERT_EQ(table.GetCount(), 10);
        for (int b = 0; b < table.GetCount(); ++b) {
            WaveTable::Band const* band = table.GetBand(b);
            ASSERT_TRUE(std::all_of(band->data, band->data + band->length, [](float v) { return v == 0.0f; }));
        }
    }
    // Absurd rates are limited rather than asking for gigabytes.
    WaveTable table;
    table.BuildWaveform(WaveTable::kWhiteNoise, 1 << 30, 20.0);
    ASSERT_EQ(table.GetCount(), 1);
    // The noise length is capped at kMaxNoiseLength instead of one second at the requested rate.
    EXPECT_EQ(table.GetBand(0)->length, WaveTable::kMaxNoiseLength);
    table.BuildWaveform(WaveTable::kSaw, 1 << 30, 1e-3);
    ASSERT_GT(table.GetCount(), 0);
    // A 1e-3 Hz low limit at 2^30 Hz would ask for an enormous harmonic count. The band length
    // comes out as 4 * kMaxHarmonics.
    EXPECT_EQ(table.GetBand(0)->length, 4 * WaveTable::kMaxHarmonics);
}

TEST(WaveTableBuild, DerivedRecipesAreUsed) {
    // A recipe of its own: one harmonic at 1, whatever the type.
    struct Sine : WaveTable {
        // The override ignores the type. It sets bins 1 and length - 1 to -1 and +1, which by the
        // ReferenceCycle derivation gives 2 * sin(2 * pi * m / length), normalised to 0.999.
        void OnGenerateTable(int, int length, int, double* re, double* im) override {
            std::fill(re, re + length, 0.0);
            std::fill(im, im + length, 0.0);
            re[1] = -1.0;
            re[length - 1] = 1.0;
        }
    } table;
    table.BuildWaveform(42, 44100, 20.0);
    ASSERT_EQ(table.GetCount(), 10);
    // Band 3 is checked at every 97th sample. With a single harmonic the cycle is the same in
    // every band that keeps it.
    WaveTable::Band const* band = table.GetBand(3);
    for (int m = 0; m < band->length; m += 97)
        ASSERT_NEAR(band->data[m], 0.999 * std::sin(2.0 * M_PI * m / band->length), 1e-6) << m;
}

// The table that a recorded cycle should give, computed with FFTW the long way: the reversed
// cycle in the imaginary part, forward, clean DC and n/2, keep bins below K, forward again.
std::vector<std::vector<double>> ReferenceBands(std::vector<float> const& cycle) {
    int const n = int(cycle.size());
    std::vector<Complex> x(Sz(n));
    for (int i = 0; i < n; ++i) x[Sz(i)] = Complex(0.0, cycle[Sz(n - 1 - i)]);
    std::vector<Complex> spectrum = FftwForward(x);
    // Zeroing DC and the n/2 bin removes the only components that sines cannot carry. A flat or
    // alternating cycle therefore becomes silence.
    spectrum[0] = 0.0;
    spectrum[Sz(n / 2)] = 0.0;
    std::vector<std::vector<double>> bands;
    // K runs n/2, n/4, ..., 1, giving log2(n) bands. Each band keeps bins 1 to K - 1 and their
    // mirrors, so the K = 1 band is all zero. For n = 256 that is 8 bands.
    for (int k = n / 2; k >= 1; k /= 2) {
        std::vector<Complex> band(Sz(n));
        for (int j = 1; j < k; ++j) {
            band[Sz(j)] = spectrum[Sz(j)];
            band[Sz(n - j)] = spectrum[Sz(n - j)];
        }
        std::vector<Complex> const y = FftwForward(band);
        std::vector<double> cycleOut(Sz(n));
        for (int m = 0; m < n; ++m) cycleOut[Sz(m)] = y[Sz(m)].imag();
        bands.push_back(cycleOut);
    }
    return bands;
}

TEST(WaveTableSamples, RecordedCyclesMatchFftw) {
    std::mt19937 gen(5);
    std::uniform_real_distribution<float> dist(-1.0f, 1.0f);
    // n = 2 gives a single empty band. Its peak is 0, so the scale becomes 0 instead of dividing
    // by zero.
    for (int n : {2, 4, 64, 1024, 8192}) {
        SCOPED_TRACE(n);
        std::vector<float> cycle(Sz(n));
        for (auto& v : cycle) v = dist(gen);
        WaveTable table;
        ASSERT_TRUE(table.BuildFromSamples(cycle.data(), n));
        std::vector<std::vector<double>> const ref = ReferenceBands(cycle);
        ASSERT_EQ(table.GetCount(), int(ref.size()));
        double const peak = PeakOf(ref[0]);
        double const scale = peak > 0.0 ? 0.999 / peak : 0.0;
        // Band 0's limit is (2/3) / (n/2) and doubles per band. For n = 1024 it starts at
        // 0.6667/512, about 1.30e-3.
        double limit = 0.6666666666666666 / (n / 2);
        for (size_t b = 0; b < ref.size(); ++b, limit *= 2.0) {
            SCOPED_TRACE(b);
            WaveTable::Band const* band = table.GetBand(int(b));
            ASSERT_EQ(band->length, n);
            EXPECT_DOUBLE_EQ(band->maxFreq, limit);
            for (int m = 0; m < n; ++m) ASSERT_NEAR(band->data[m], ref[b][Sz(m)] * scale, 1e-6) << m;
        }
    }
}

TEST(WaveTableSamples, SineCycleComesBackDelayedByOneSample) {
    int const n = 256;
    std::vector<float> cycle(Sz(n));
    for (int i = 0; i < n; ++i) cycle[Sz(i)] = float(std::sin(2.0 * M_PI * i / n) + 0.3 * std::cos(6.0 * M_PI * i / n));
    WaveTable table;
    ASSERT_TRUE(table.BuildFromSamples(cycle.data(), n));
    ASSERT_EQ(table.GetCount(), 8);  // K = 128, 64 ... 1
    float peak = 0.0f;
    for (float v : cycle) peak = std::max(peak, std::fabs(v));
    // With K = 128 down to 4, bands 0 to 5 keep bins 1 to 3, so harmonics 1 and 3 pass unchanged.
    // Band 6 (K = 2) drops harmonic 3, and band 7 keeps nothing.
    for (int b = 0; b < 6; ++b) {  // bands that still hold harmonics 1 and 3
        WaveTable::Band const* band = table.GetBand(b);
        for (int m = 0; m < n; ++m)
            ASSERT_NEAR(band->data[m], 0.999f * cycle[Sz((m - 1 + n) % n)] / peak, 2e-6) << "band " << b << " at " << m;
    }
    WaveTable::Band const* last = table.GetBand(7);
    EXPECT_TRUE(std::all_of(last->data, last->data + n, [](float v) { return v == 0.0f; }));
}

TEST(WaveTableSamples, RefusedCyclesKeepTheTable) {
    std::vector<float> cycle(300, 0.5f);
    float const nan = std::numeric_limits<float>::quiet_NaN();
    float const inf = std::numeric_limits<float>::infinity();
    WaveTable table;
    table.BuildWaveform(WaveTable::kTriangle, 44100, 20.0);
    float const* before = table.GetBand(0)->data;
    // The refused sizes are non-positive, 1, and non-powers of two. A 300-sample buffer keeps the
    // 257-sample attempt in range.
    for (int n : {-4, 0, 1, 3, 6, 100, 255, 257}) {
        SCOPED_TRACE(n);
        EXPECT_FALSE(table.BuildFromSamples(cycle.data(), n));
    }
    EXPECT_FALSE(table.BuildFromSamples(nullptr, 256));
    for (float bad : {nan, inf, -inf}) {
        // The bad value is left in place for each later iteration. Only the first non-finite
        // sample differs between calls, and each must be refused.
        cycle[17] = bad;
        EXPECT_FALSE(table.BuildFromSamples(cycle.data(), 256));
    }
    ASSERT_EQ(table.GetCount(), 10);
    // The table's data pointer is unchanged, so refused calls neither rebuild nor reallocate it.
    EXPECT_EQ(table.GetBand(0)->data, before);
}

TEST(WaveTableSamples, SilentCyclesGiveSilentTablesNotNaN) {
    int const n = 64;
    std::vector<float> flat(Sz(n), 0.25f), nyquist(Sz(n)), zero(Sz(n), 0.0f);
    for (int i = 0; i < n; ++i) nyquist[Sz(i)] = (i % 2) ? -0.7f : 0.7f;
    // flat has only DC, nyquist only the n/2 bin, and zero nothing. Removing DC and n/2 leaves
    // every one of them silent with a peak of 0.
    for (auto const* cycle : {&flat, &nyquist, &zero}) {
        WaveTable table;
        ASSERT_TRUE(table.BuildFromSamples(cycle->data(), n));
        // n = 64 gives K = 32, 16, 8, 4, 2, 1: six bands.
        ASSERT_EQ(table.GetCount(), 6);
        for (int b = 0; b < table.GetCount(); ++b) {
            WaveTable::Band const* band = table.GetBand(b);
            for (int m = 0; m < n; ++m) ASSERT_NEAR(band->data[m], 0.0f, 1e-6f) << b << " " << m;
        }
    }
}

TEST(WaveTableBands, AddRefusesEmptyBandsAndClearEmpties) {
    WaveTable table;
    EXPECT_TRUE(table.IsEmpty());
    // Add takes ownership of the new[] array even when it refuses it. A length of 0 or less, or a
    // null array, is refused.
    EXPECT_FALSE(table.Add(new float[4], 0, 0.0));  // freed, not leaked
    EXPECT_FALSE(table.Add(new float[4], -2, 0.0));
    EXPECT_FALSE(table.Add(nullptr, 4, 0.0));
    EXPECT_EQ(table.GetCount(), 0);
    EXPECT_TRUE(table.Add(new float[4]{1, 2, 3, 4}, 4, 0.25));
    ASSERT_EQ(table.GetCount(), 1);
    EXPECT_EQ(table.GetBand(0)->length, 4);
    EXPECT_EQ(table.GetBand(0)->maxFreq, 0.25);
    // GetBand returns nullptr for any index outside 0 to GetCount() - 1, negative ones included.
    EXPECT_EQ(table.GetBand(1), nullptr);
    EXPECT_EQ(table.GetBand(-1), nullptr);
    table.Clear();
    EXPECT_TRUE(table.IsEmpty());
}

TEST(WaveTableRecipe, DefaultRecipeFillsMirroredBins) {
    WaveTable table;
    std::vector<double> re(16, 9.0), im(16, 9.0);
    // With length 16 and 100 harmonics, K = min(8, 100). Bins 1 to 7 are checked in mirrored
    // pairs. Bin 8 is shared by k = 8 and its mirror.
    table.OnGenerateTable(WaveTable::kTriangle, 16, 100, re.data(), im.data());  // K = min(8, 100)
    for (int k = 1; k <= 7; ++k) {
        SCOPED_TRACE(k);
        EXPECT_DOUBLE_EQ(re[Sz(k)], -Harmonic(3, k));
        EXPECT_DOUBLE_EQ(re[Sz(16 - k)], Harmonic(3, k));
    }
    // c(k) = -1, +1/9, -1/25 ... for k = 1, 3, 5, and bin k holds -c(k).
    EXPECT_DOUBLE_EQ(re[1], 1.0);
    EXPECT_DOUBLE_EQ(re[3], -1.0 / 9.0);
    EXPECT_DOUBLE_EQ(re[5], 1.0 / 25.0);
    EXPECT_DOUBLE_EQ(re[15], -1.0);
    EXPECT_EQ(re[0], 0.0);
    // The 9.0 markers show the recipe clears every imaginary bin, and re[0] as well, instead of
    // writing only the harmonic bins.
    EXPECT_TRUE(std::all_of(im.begin(), im.end(), [](double v) { return v == 0.0; }));
    table.OnGenerateTable(WaveTable::kWhiteNoise, 16, 100, re.data(), im.data());
    // A noise type passed to the recipe gives an all-zero real spectrum.
    EXPECT_TRUE(std::all_of(re.begin(), re.end(), [](double v) { return v == 0.0; }));
}

TEST(WaveTableNoise, GeneratorsWriteExactlyNValuesInRange) {
    using Generator = void (*)(float*, int);
    struct Case {
        Generator generate;
        float lo, hi;
    };
    Case const cases[] = {{WaveTable::GenerateWhiteNoise, -0.375f, 0.375f},
                          {WaveTable::GeneratePinkNoise, -2.0f, 2.0f},
                          {WaveTable::GenerateRedNoise, -3.0f, 3.0f},
                          {WaveTable::GenerateBlueNoise, 0.0f, 1.5f * 0.375f * 0.375f}};
    for (auto const& c : cases) {
        for (int n : {1, 5, 4096}) {
            SCOPED_TRACE(n);
            // One extra marker element after the n outputs catches any write past the requested
            // count.
            std::vector<float> out(Sz(n) + 1, 42.0f);
            c.generate(out.data(), n);
            EXPECT_EQ(out[Sz(n)], 42.0f);
            EXPECT_TRUE(std::all_of(out.begin(), out.end() - 1, [&](float v) { return v >= c.lo && v <= c.hi; }));
            if (n > 1) {
                EXPECT_NE(*std::min_element(out.begin(), out.end() - 1), *std::max_element(out.begin(), out.end() - 1));
            }
        }
        // A null buffer and a zero count must both be handled without writing anything.
        c.generate(nullptr, 5);
        float untouched = 42.0f;
        c.generate(&untouched, 0);
        EXPECT_EQ(untouched, 42.0f);
    }
}

TEST(WaveTableNoise, EveryCallAndThreadDrawsFreshNoiseAndLeavesRandAlone) {
    std::srand(42);
    // expected is the first rand() after srand(42). Getting it again after two generator calls
    // shows the generators leave the C library's random state alone.
    int const expected = std::rand();
    std::srand(42);
    std::vector<float> a(1000), b(1000);
    WaveTable::GenerateWhiteNoise(a.data(), 1000);
    WaveTable::GenerateWhiteNoise(b.data(), 1000);
    EXPECT_EQ(std::rand(), expected);
    // Two calls in a row must differ, so each call draws new noise rather than repeating a seeded
    // sequence.
    EXPECT_NE(a, b);

    std::vector<float> c(1000), d(1000);
    std::thread t1([&] { WaveTable::GeneratePinkNoise(c.data(), 1000); });
    std::thread t2([&] { WaveTable::GeneratePinkNoise(d.data(), 1000); });
    t1.join();
    t2.join();
    // The two threads must produce different noise, so they cannot share one seed.
    EXPECT_NE(c, d);

    WaveTable first, second;
    first.BuildWaveform(WaveTable::kWhiteNoise, 44100, 20.0);
    second.BuildWaveform(WaveTable::kWhiteNoise, 44100, 20.0);
    // Two tables built the same way must hold different white noise.
    EXPECT_FALSE(std::equal(first.GetBand(0)->data, first.GetBand(0)->data + 44100, second.GetBand(0)->data));
}

}  // namespace
