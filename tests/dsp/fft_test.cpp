// The analyser's FFT judged by FFTW (single precision), on both vector paths, plus its edge
// cases and the analysis windows against their closed forms.
#include "foundation/fft.h"

#include "dsp/vector_paths.h"

#include <fftw3.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <random>
#include <thread>
#include <vector>

namespace {

using Complex = std::complex<double>;
using vokt::OnBothVectorPaths;
using vokt::Sz;

std::vector<float> RandomSignal(int n, unsigned seed) {
    std::mt19937 gen(seed);
    std::uniform_real_distribution<float> dist(-1.0f, 1.0f);
    std::vector<float> x(static_cast<size_t>(n));
    for (auto& v : x) v = dist(gen);
    return x;
}

// FFTW's complex transform of re + i im (unnormalised), in its own sign convention.
std::vector<Complex> FftwComplex(std::vector<float> const& re, std::vector<float> const& im, int sign) {
    int const n = int(re.size());
    fftwf_complex* in = fftwf_alloc_complex(Sz(n));
    fftwf_complex* out = fftwf_alloc_complex(Sz(n));
    fftwf_plan plan = fftwf_plan_dft_1d(n, in, out, sign, FFTW_ESTIMATE);
    for (int i = 0; i < n; ++i) {
        in[i][0] = re[size_t(i)];
        in[i][1] = im[size_t(i)];
    }
    fftwf_execute(plan);
    std::vector<Complex> result(Sz(n));
    for (int i = 0; i < n; ++i) result[size_t(i)] = Complex(out[i][0], out[i][1]);
    fftwf_destroy_plan(plan);
    fftwf_free(out);
    fftwf_free(in);
    return result;
}

// FFTW's real-to-complex transform: bins 0 .. n/2.
std::vector<Complex> FftwReal(std::vector<float> const& x) {
    int const n = int(x.size());
    float* in = fftwf_alloc_real(Sz(n));
    fftwf_complex* out = fftwf_alloc_complex(Sz(n / 2 + 1));
    fftwf_plan plan = fftwf_plan_dft_r2c_1d(n, in, out, FFTW_ESTIMATE);
    std::copy(x.begin(), x.end(), in);
    fftwf_execute(plan);
    std::vector<Complex> result(Sz(n / 2 + 1));
    for (int i = 0; i <= n / 2; ++i) result[size_t(i)] = Complex(out[i][0], out[i][1]);
    fftwf_destroy_plan(plan);
    fftwf_free(out);
    fftwf_free(in);
    return result;
}

double Peak(std::vector<Complex> const& v) {
    double p = 0.0;
    for (auto const& c : v) p = std::max(p, std::abs(c));
    return p;
}

// Float rounding allowed for a transform of n = 2^bits points, relative to the peak.
double Tolerance(int bits, double peak) { return 2e-7 * (bits + 2) * peak; }

// Each size from 2 to 65536 points is checked three ways (forward, inverse, and forward with a
// null imaginary input), on both vector paths, with the output buffers reused between checks.
TEST(Fft, PerformMatchesFftwBothWaysAtEverySize) {
    OnBothVectorPaths([] {
        for (int bits = 1; bits <= 16; ++bits) {
            int const n = 1 << bits;
            SCOPED_TRACE(n);
            // Seeds derive from bits, and the imaginary part adds 100, so each size gets its own
            // reproducible signal with real and imaginary parts drawn independently.
            std::vector<float> const re = RandomSignal(n, unsigned(bits));
            std::vector<float> const im = RandomSignal(n, unsigned(bits + 100));
            std::vector<float> outRe(re.size()), outIm(re.size());

            // Our forward transform is FFTW's backward one (positive exponent), unnormalised.
            std::vector<Complex> const forward = FftwComplex(re, im, FFTW_BACKWARD);
            vok::FFT::Perform(n, re.data(), im.data(), outRe.data(), outIm.data(), false);
            // The tolerance grows with the number of butterfly stages and scales with the largest
            // bin. For n = 1024 (bits 10) it is 2e-7 * 12 * peak = 2.4e-6 * peak.
            double tol = Tolerance(bits, Peak(forward));
            for (int k = 0; k < n; ++k) {
                ASSERT_NEAR(outRe[size_t(k)], forward[size_t(k)].real(), tol) << "bin " << k;
                ASSERT_NEAR(outIm[size_t(k)], forward[size_t(k)].imag(), tol) << "bin " << k;
            }

            // The inverse is FFTW's forward one divided by n.
            std::vector<Complex> const inverse = FftwComplex(re, im, FFTW_FORWARD);
            vok::FFT::Perform(n, re.data(), im.data(), outRe.data(), outIm.data(), true);
            // The reference is divided by n below, so the tolerance derived from its unscaled peak
            // is divided by n as well.
            tol = Tolerance(bits, Peak(inverse)) / n;
            for (int k = 0; k < n; ++k) {
                ASSERT_NEAR(outRe[size_t(k)], inverse[size_t(k)].real() / n, tol) << "bin " << k;
                ASSERT_NEAR(outIm[size_t(k)], inverse[size_t(k)].imag() / n, tol) << "bin " << k;
            }

            // A null imaginary input is all zero.
            std::vector<float> const zeros(re.size(), 0.0f);
            std::vector<Complex> const realOnly = FftwComplex(re, zeros, FFTW_BACKWARD);
            // Passing nullptr for the imaginary input must give the same bins as an explicit
            // all-zero array, which is what the FFTW reference is fed here.
            vok::FFT::Perform(n, re.data(), nullptr, outRe.data(), outIm.data(), false);
            tol = Tolerance(bits, Peak(realOnly));
            for (int k = 0; k < n; ++k) {
                ASSERT_NEAR(outRe[size_t(k)], realOnly[size_t(k)].real(), tol) << "bin " << k;
                ASSERT_NEAR(outIm[size_t(k)], realOnly[size_t(k)].imag(), tol) << "bin " << k;
            }
        }
    });
}

TEST(Fft, RealAndPowerSpectrumMatchFftwAtEverySize) {
    OnBothVectorPaths([] {
        for (int bits = 2; bits <= 16; ++bits) {
            int const n = 1 << bits;
            int const h = n / 2;
            SCOPED_TRACE(n);
            std::vector<float> const x = RandomSignal(n, unsigned(bits + 200));
            std::vector<Complex> const ref = FftwReal(x);
            double const peak = Peak(ref);

            // Real: the conjugate of FFTW's bins (our sign is positive), DC and n/2 in bin 0.
            std::vector<float> re(Sz(h)), im(Sz(h));
            // The DC bin and the n/2 bin are both purely real for a real input, so Real packs them
            // into bin 0. For n = 8, re[0] holds X0 and im[0] holds X4.
            vok::FFT::Real(n, x.data(), re.data(), im.data());
            double tol = Tolerance(bits, peak);
            ASSERT_NEAR(re[0], ref[0].real(), tol);
            ASSERT_NEAR(im[0], ref[size_t(h)].real(), tol);
            for (int k = 1; k < h; ++k) {
                ASSERT_NEAR(re[size_t(k)], ref[size_t(k)].real(), tol) << "bin " << k;
                // The imaginary part is negated because Real's positive exponent gives the
                // conjugate of FFTW's negative-exponent r2c bins.
                ASSERT_NEAR(im[size_t(k)], -ref[size_t(k)].imag(), tol) << "bin " << k;
            }

            // PowerSpectrum, out of place and in place (as the analyser calls it): the upper half
            // of an in-place array keeps its samples.
            std::vector<float> power(Sz(h));
            std::vector<float> inPlace(x);
            vok::FFT::PowerSpectrum(n, x.data(), power.data());
            vok::FFT::PowerSpectrum(n, inPlace.data(), inPlace.data());
            // Power is |X|^2, so an error d in |X| becomes about 2|X|d. That is why the magnitude
            // tolerance is multiplied by 2 * peak.
            tol = 2.0 * peak * Tolerance(bits, peak);
            // Bin 0 of the power spectrum holds the sum of the DC and n/2 powers, following the
            // packing that Real uses.
            double const dcPower = std::norm(ref[0]) + std::norm(ref[size_t(h)]);
            ASSERT_NEAR(power[0], dcPower, tol);
            ASSERT_NEAR(inPlace[0], dcPower, tol);
            for (int k = 1; k < h; ++k) {
                ASSERT_NEAR(power[size_t(k)], std::norm(ref[size_t(k)]), tol) << "bin " << k;
                // The in-place result is compared exactly, so it must be bit-identical to the
                // out-of-place one, not merely close.
                ASSERT_EQ(inPlace[size_t(k)], power[size_t(k)]) << "bin " << k;
            }
            ASSERT_TRUE(std::equal(x.begin() + h, x.end(), inPlace.begin() + h));
        }
    });
}

TEST(Fft, KnownSpectraShowThePositiveExponent) {
    int const n = 8;
    std::vector<float> cosine(n), sine(n), alternating(n), re(n), im(n);
    for (int m = 0; m < n; ++m) {
        cosine[size_t(m)] = float(std::cos(2.0 * M_PI * m / n));
        // Two cycles of a sine over 8 points give X2 = 4i and X6 = -4i under a positive exponent.
        // A negative exponent would swap their signs, so these checks pin the convention.
        sine[size_t(m)] = float(std::sin(4.0 * M_PI * m / n));
        alternating[size_t(m)] = (m % 2) ? -1.0f : 1.0f;
    }
    vok::FFT::Perform(n, cosine.data(), nullptr, re.data(), im.data(), false);
    // One cosine cycle over n = 8 puts n/2 = 4 into bins 1 and 7 and nothing elsewhere.
    std::vector<float> const expectCos = {0, 4, 0, 0, 0, 0, 0, 4};
    for (int k = 0; k < n; ++k) {
        EXPECT_NEAR(re[size_t(k)], expectCos[size_t(k)], 1e-6) << k;
        EXPECT_NEAR(im[size_t(k)], 0.0, 1e-6) << k;
    }
    vok::FFT::Perform(n, sine.data(), nullptr, re.data(), im.data(), false);
    EXPECT_NEAR(im[2], 4.0, 1e-6);
    EXPECT_NEAR(im[6], -4.0, 1e-6);

    std::vector<float> half(4), halfIm(4);
    vok::FFT::Real(n, alternating.data(), half.data(), halfIm.data());
    EXPECT_NEAR(half[0], 0.0, 1e-6);
    // The alternating +1, -1 signal has zero DC and an n/2 bin equal to the sum of 8 ones, which
    // Real packs into halfIm[0].
    EXPECT_NEAR(halfIm[0], 8.0, 1e-6);

    std::vector<float> ones(1024, 1.0f), power(512);
    vok::FFT::PowerSpectrum(1024, ones.data(), power.data());
    // A constant 1 over 1024 points gives a DC bin of 1024 and a power of 1048576. This is exact
    // in float, so an exact comparison is used.
    EXPECT_EQ(power[0], 1024.0f * 1024.0f);
    EXPECT_LT(*std::max_element(power.begin() + 1, power.end()), 1e-6f);
}

TEST(Fft, ForwardThenInverseRestoresTheInput) {
    int const n = 4096;
    std::vector<float> const re = RandomSignal(n, 7), im = RandomSignal(n, 8);
    std::vector<float> fr(re.size()), fi(re.size()), br(re.size()), bi(re.size());
    vok::FFT::Perform(n, re.data(), im.data(), fr.data(), fi.data(), false);
    // The inverse divides by n, so feeding the forward output back through it restores the input
    // to within float rounding.
    vok::FFT::Perform(n, fr.data(), fi.data(), br.data(), bi.data(), true);
    for (int i = 0; i < n; ++i) {
        ASSERT_NEAR(br[size_t(i)], re[size_t(i)], 1e-5);
        ASSERT_NEAR(bi[size_t(i)], im[size_t(i)], 1e-5);
    }
}

TEST(Fft, OverlappingArraysGiveTheSameResult) {
    int const n = 256;
    std::vector<float> const re = RandomSignal(n, 9), im = RandomSignal(n, 10);
    std::vector<float> outRe(re.size()), outIm(re.size());
    vok::FFT::Perform(n, re.data(), im.data(), outRe.data(), outIm.data(), false);

    std::vector<float> sameRe(re), sameIm(im);
    // The outputs alias the inputs completely here. The result must equal the separate-buffer
    // result bit for bit.
    vok::FFT::Perform(n, sameRe.data(), sameIm.data(), sameRe.data(), sameIm.data(), false);
    EXPECT_EQ(sameRe, outRe);
    EXPECT_EQ(sameIm, outIm);

    std::vector<float> realRe(n / 2), realIm(n / 2), aliased(re);
    vok::FFT::Real(n, re.data(), realRe.data(), realIm.data());
    // The real and imaginary outputs land in the two halves of the input array itself, overwriting
    // the samples being transformed.
    vok::FFT::Real(n, aliased.data(), aliased.data(), aliased.data() + n / 2);
    EXPECT_TRUE(std::equal(realRe.begin(), realRe.end(), aliased.begin()));
    EXPECT_TRUE(std::equal(realIm.begin(), realIm.end(), aliased.begin() + n / 2));
}

TEST(Fft, InvalidSizesAndNullPointersLeaveTheOutputUntouched) {
    constexpr float kMark = 123.0f;
    std::vector<float> in(64, 1.0f), re(64, kMark), im(64, kMark);
    auto untouched = [&] {
        return std::all_of(re.begin(), re.end(), [](float v) { return v == kMark; }) &&
               std::all_of(im.begin(), im.end(), [](float v) { return v == kMark; });
    };
    // The rejected sizes include negatives, zero, 1 (a power of two, yet refused) and non-powers
    // of two. Every call must leave the marked outputs as they were.
    for (int n : {-8, 0, 1, 3, 6, 48, 63}) {
        SCOPED_TRACE(n);
        vok::FFT::Perform(n, in.data(), nullptr, re.data(), im.data(), false);
        vok::FFT::Real(n, in.data(), re.data(), im.data());
        vok::FFT::PowerSpectrum(n, in.data(), re.data());
        EXPECT_TRUE(untouched());
    }
    // n = 2 is accepted by Perform in the first test but refused by Real and PowerSpectrum.
    vok::FFT::Real(2, in.data(), re.data(), im.data());
    vok::FFT::PowerSpectrum(2, in.data(), re.data());
    // A null real input or a null required output makes each call a no-op, even at a valid size.
    vok::FFT::Perform(8, nullptr, nullptr, re.data(), im.data(), false);
    vok::FFT::Perform(8, in.data(), nullptr, nullptr, im.data(), false);
    vok::FFT::Real(8, nullptr, re.data(), im.data());
    vok::FFT::PowerSpectrum(8, in.data(), nullptr);
    EXPECT_TRUE(untouched());
}

TEST(Fft, LargerThanTableSizesAndConcurrentFirstUse) {
    // 2^17 points reverse their indices without a table; eight threads ask for this size first
    // at the same moment and must all see the same, complete tables.
    constexpr int n = 1 << 17;
    std::vector<float> const x = RandomSignal(n, 11);
    std::vector<Complex> const ref = FftwReal(x);
    // There are eight separate output buffers, so the threads share only the read-only input x.
    std::vector<std::vector<float>> results(8, std::vector<float>(Sz(n / 2)));
    std::vector<std::thread> threads;
    for (auto& r : results) threads.emplace_back([&x, &r] { vok::FFT::PowerSpectrum(n, x.data(), r.data()); });
    for (auto& t : threads) t.join();
    double const peak = Peak(ref);
    double const tol = 2.0 * peak * Tolerance(17, peak);
    // Every seventh bin is sampled to keep the check cheap. Bin 0 is skipped because it mixes the
    // DC and n/2 powers.
    for (int k = 1; k < n / 2; k += 7) ASSERT_NEAR(results[0][size_t(k)], std::norm(ref[size_t(k)]), tol) << k;
    // Results must be bit-identical across threads, so no thread may see partially built tables.
    for (auto const& r : results) EXPECT_EQ(r, results[0]);
}

// The nine windows against their closed forms (cosines in double precision).
double WindowValue(int type, int i, int n) {
    // The cosine-sum windows use a over n - 1, which puts i = 0 and i = n - 1 at phases 0 and
    // 2*pi. The n > 1 guard avoids dividing by zero at n = 1. The curve windows use t over n
    // instead.
    double const a = 2.0 * M_PI * i / (n > 1 ? n - 1 : 1);
    double const t = double(i) / n;
    switch (type) {
        // sin^2(pi * i / n) is 0 at i = 0 and never returns to 0 at i = n - 1, unlike the n - 1
        // forms below.
        case 0: return std::pow(std::sin(M_PI * i / n), 2.0);
        case 1: return n > 1 ? 0.54 - 0.46 * std::cos(a) : 1.0;
        case 2: return n > 1 ? 0.5 - 0.5 * std::cos(a) : 1.0;
        case 3: return n > 1 ? 0.42 - 0.5 * std::cos(a) + 0.08 * std::cos(2 * a) : 1.0;
        case 4:
            return n > 1 ? 0.35875 - 0.48829 * std::cos(a) + 0.14128 * std::cos(2 * a) - 0.01168 * std::cos(3 * a)
                         : 1.0;
        // The parabola 4t(1 - t) is 0 at t = 0 and peaks at 1 when t = 0.5.
        case 5: return 4.0 * t * (1.0 - t);
        // These are Gaussians of the form exp(-(t - 0.5)^2 / (2 s^2)). With 12.5 = 1 / (2 * 0.04),
        // s = 0.2; 24.5 gives s = 1/7 and 40.5 gives s = 1/9.
        case 6: return std::exp(-12.5 * (t - 0.5) * (t - 0.5));
        case 7: return std::exp(-24.5 * (t - 0.5) * (t - 0.5));
        default: return std::exp(-40.5 * (t - 0.5) * (t - 0.5));
    }
}

TEST(Fft, WindowsFollowTheirClosedForms) {
    for (int type = 0; type <= 8; ++type) {
        // The sizes cover the n = 1 special case, the smallest two-point case, an odd size, and a
        // typical analysis size.
        for (int n : {1, 2, 7, 1024}) {
            SCOPED_TRACE(testing::Message() << "type " << type << " n " << n);
            std::vector<float> table(Sz(n));
            vok::FFT::FillWindowTable(table.data(), n, type);
            for (int i = 0; i < n; ++i) ASSERT_NEAR(table[size_t(i)], WindowValue(type, i, n), 2e-7) << i;
        }
    }
    std::vector<float> hann(1024);
    vok::FFT::FillWindowTable(hann.data(), 1024, 2);
    EXPECT_NEAR(hann[0], 0.0f, 1e-7);
    EXPECT_NEAR(hann[1023], 0.0f, 1e-7);
    // Index 511 sits at phase pi - pi/1023, which gives 0.5 + 0.5 * cos(pi/1023), about 1 -
    // 2.4e-6. That is above 0.99999.
    EXPECT_GT(hann[511], 0.99999f);
    std::vector<float> gauss(1024);
    vok::FFT::FillWindowTable(gauss.data(), 1024, 6);
    // t = 512/1024 is exactly 0.5, so the exponent is 0 and the value must be exactly 1.
    EXPECT_EQ(gauss[512], 1.0f);

    std::vector<float> table(8, -5.0f);
    // Unknown types, non-positive sizes and a null table must all leave the -5 markers in place.
    for (int type : {-1, 9, 100}) vok::FFT::FillWindowTable(table.data(), 8, type);
    vok::FFT::FillWindowTable(table.data(), 0, 2);
    vok::FFT::FillWindowTable(table.data(), -3, 2);
    vok::FFT::FillWindowTable(nullptr, 8, 2);
    EXPECT_TRUE(std::all_of(table.begin(), table.end(), [](float v) { return v == -5.0f; }));
}

}  // namespace
