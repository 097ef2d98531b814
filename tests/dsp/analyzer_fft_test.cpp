// The analyser's spectra: the linear spectrum of captured samples against FFTW (double r2c) for
// sines, two tones and white noise at 44.1 and 48 kHz; the band integration as a function of the
// power array (flat powers, single bins, bands beyond the last bin); silence and NaN samples; and
// the shared window built once while two instances start at the same time.
#include <gtest/gtest.h>

#include <fftw3.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <functional>
#include <numbers>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "modules/graphics/analyzer_blob.h"
#include "modules/graphics/analyzer_capture.h"
#include "modules/graphics/analyzer_types.h"
#include "support/hosts.h"

namespace {

using enum SemAnalyzerXP::Pin;
using vok::host::Bytes;
using namespace vok::analyzer;

constexpr double kPi = std::numbers::pi;

// The dB values of FFTW's spectrum of the samples: windowed in double (x 0.15 x Hann over 1023),
// |X_k|^2 of the double r2c transform, bin 0 = (DC^2 + Nyquist^2) / 2, then the dB formula.
std::vector<double> FftwBinDb(std::vector<float> const& samples) {
    // The buffers come from fftw_alloc_* so FFTW gets aligned memory. The plan is made before the
    // input is filled in, because FFTW_ESTIMATE planning leaves the arrays untouched.
    double* in = fftw_alloc_real(kSpectrumSize);
    fftw_complex* out = fftw_alloc_complex(kSpectrumSize / 2 + 1);
    fftw_plan plan = fftw_plan_dft_r2c_1d(kSpectrumSize, in, out, FFTW_ESTIMATE);
    // The window is applied in double to the float samples, so the reference carries no
    // single-precision rounding of its own. The Hann denominator is N - 1, which makes both ends
    // of the window exactly zero.
    for (int i = 0; i < kSpectrumSize; ++i)
        in[i] = double(samples[size_t(i)]) * 0.15 * (0.5 - 0.5 * std::cos(2.0 * kPi * i / (kSpectrumSize - 1)));
    fftw_execute(plan);
    std::vector<double> db(kLinearValues);
    for (int k = 0; k < kLinearValues; ++k) {
        // Only the first kLinearValues bins are kept. The Nyquist output out[512] enters the
        // result only through bin 0.
        double p = out[k][0] * out[k][0] + out[k][1] * out[k][1];
        // For real input, the DC and Nyquist outputs are purely real, so only the Nyquist real
        // part is squared. Averaging the two gives bin 0; for example, a DC power of 4 and a
        // Nyquist power of 2 give 3.
        if (k == 0) p = (p + out[512][0] * out[512][0]) * 0.5;
        // The 1e-11 floor keeps log10 finite, so a silent bin gives a fixed floor value instead of
        // -inf. The scale is passed through float so the reference uses that constant's
        // single-precision rounding.
        db[size_t(k)] = 10.0 * std::log10(std::max(1e-11, p) * double(0.0083984375f));
    }
    fftw_destroy_plan(plan);
    fftw_free(out);
    fftw_free(in);
    return db;
}

// This undoes the dB formula back to raw |X|^2 power, so quiet bins can be compared on an absolute
// scale tied to the peak. It does not undo the 1e-11 floor.
double PowerOfDb(double db) { return std::pow(10.0, db / 10.0) / double(0.0083984375f); }

std::vector<float> ChannelValues(Bytes const& bytes, int channel, int32_t n) {
    std::vector<float> values(static_cast<size_t>(n));
    // Channel c's values start kValuesOffset bytes into the blob, after c blocks of n four-byte
    // floats. memcpy reads them out of the byte buffer without relying on its alignment.
    std::memcpy(values.data(), bytes.data() + kValuesOffset + 4 * channel * n, sizeof(float) * size_t(n));
    return values;
}

// The first result of a spectrum mode: the spectrum of samples 0 .. 1023 (the first capture
// starts with the first sample).
Bytes FirstSpectrum(int mode, float sampleRate, std::function<float(int64_t)> signal1,
                    std::function<float(int64_t)> signal2 = {}) {
    // A fresh host for each call means every spectrum starts from an empty history.
    auto host = vokt::Dsp(L"VokAnalyzer", {.sampleRate = sampleRate, .blockSize = 64});
    host.set(kMode, mode, 0);
    host.streamAudio(kInput1, signal1, 0);
    if (signal2) host.streamAudio(kInput2, signal2, 0);
    // Running exactly kSpectrumSize samples fills one capture. The first non-empty send is
    // returned; an empty Bytes means nothing was captured, and the callers' size assertions then
    // fail.
    host.run(kSpectrumSize);
    for (auto const& send : host.sends(kCaptureBlob))
        if (!send.bytes.empty()) return send.bytes;
    return {};
}

struct Signal {
    char const* name;
    std::function<float(int64_t, float)> at;  // sample t at a sample rate
};

std::vector<float> NoiseTable() {
    // A fixed seed makes the noise identical on every run and at both rates, so any failure
    // reproduces.
    std::mt19937 random(20240611);
    std::uniform_real_distribution<float> uniform(-0.7f, 0.7f);
    std::vector<float> noise(kSpectrumSize);
    for (float& v : noise) v = uniform(random);
    return noise;
}

TEST(AnalyzerSpectrum, LinearSpectrumMatchesFftw) {
    // The table is static so it is built once and the noise lambda can capture it without a copy.
    // Taking t modulo kSpectrumSize keeps the index in range for any t.
    static std::vector<float> const noise = NoiseTable();
    Signal const signals[] = {
        {"sine 1 kHz", [](int64_t t, float rate) { return 0.5f * float(std::sin(2 * kPi * 1000.0 * t / rate)); }},
        {"sine 7777 Hz", [](int64_t t, float rate) { return 0.9f * float(std::sin(2 * kPi * 7777.0 * t / rate)); }},
        {"two tones", [](int64_t t, float rate) {
             return 0.4f * float(std::sin(2 * kPi * 440.0 * t / rate)) +
                    0.1f * float(std::sin(2 * kPi * 5000.0 * t / rate + 0.3));
         }},
        {"white noise", [](int64_t t, float) { return noise[size_t(t % kSpectrumSize)]; }},
    };
    for (float rate : {44100.0f, 48000.0f}) {
        for (Signal const& s : signals) {
            SCOPED_TRACE(std::string(s.name) + " at " + std::to_string(int(rate)));
            auto at = [&](int64_t t) { return s.at(t, rate); };
            // Mode 1 is the linear spectrum. Feeding the same signal to both inputs lets each
            // channel be checked against one reference.
            Bytes const blob = FirstSpectrum(1, rate, at, at);
            ASSERT_EQ(blob.size(), size_t(BlockBytes(kLinearValues)));
            std::vector<float> samples(kSpectrumSize);
            // The reference transforms the same float samples the host received, so only the
            // analyser's windowing and transform are under test.
            for (int i = 0; i < kSpectrumSize; ++i) samples[size_t(i)] = at(i);
            std::vector<double> const expected = FftwBinDb(samples);
            double const peak = *std::max_element(expected.begin(), expected.end());
            for (int channel = 0; channel < 2; ++channel) {
                std::vector<float> const ours = ChannelValues(blob, channel, kLinearValues);
                for (int k = 0; k < kLinearValues; ++k) {
                    SCOPED_TRACE(k);
                    // Bins within 60 dB of the peak must match to 0.01 dB. Below that, dB errors
                    // mean little for tiny powers, so those bins are compared as raw power, within
                    // 8 float epsilons of the peak power. For example, with a 0 dB peak, a -80 dB
                    // bin passes if its power is off by less than about 1e-6 of the peak's.
                    if (expected[size_t(k)] >= peak - 60.0) {
                        EXPECT_NEAR(ours[size_t(k)], expected[size_t(k)], 0.01);
                    } else {
                        EXPECT_NEAR(PowerOfDb(ours[size_t(k)]), PowerOfDb(expected[size_t(k)]),
                                    8 * FLT_EPSILON * PowerOfDb(peak));
                    }
                }
            }
        }
    }
}

TEST(AnalyzerSpectrum, ASineOnBin23PeaksInBin23AndInBand317) {
    float const rate = 44100.0f;
    double const hz = 23.0 * rate / kSpectrumSize;  // 990.5 Hz
    auto sine = [&](int64_t t) { return 0.5f * float(std::sin(2 * kPi * hz * t / rate)); };
    Bytes const linear = FirstSpectrum(1, rate, sine);
    // Mode 2 gives the log bands. Only input 1 is streamed here.
    Bytes const bands = FirstSpectrum(2, rate, sine);
    ASSERT_EQ(linear.size(), size_t(BlockBytes(kLinearValues)));
    ASSERT_EQ(bands.size(), size_t(BlockBytes(kBandValues)));
    auto const bins = ChannelValues(linear, 0, kLinearValues);
    auto const logs = ChannelValues(bands, 0, kBandValues);
    // The tone sits exactly on bin 23, so the Hann leakage is symmetric around it and bin 23 holds
    // the maximum.
    EXPECT_EQ(std::max_element(bins.begin(), bins.end()) - bins.begin(), 23);
    // The +0.5 on the bin axis puts the tone about half a bin low: band 317, 10 x 2^(317/48) = 969 Hz.
    EXPECT_EQ(std::max_element(logs.begin(), logs.end()) - logs.begin(), 317);
    EXPECT_EQ(linear[9], 0);  // input 2 does not stream
}

// Band j's edges on the bin axis, as the bands compute them (e running in single precision).
struct Edges {
    // a and z are a band's low and high edges on the bin axis.
    double a, z;
};
std::vector<Edges> BandEdges(float rate) {
    std::vector<Edges> edges;
    float e = 0.0f;
    // e grows by float addition, so its rounding drifts along with the index. Each band spans 1/96
    // octave on either side of 10 x 2^e Hz.
    for (int j = 0; j < kBandValues; ++j, e += 0.020833334f) {
        double const lo = std::exp2(double(e) - 1.0 / 96) * 10.0;
        double const hi = std::exp2(double(e) + 1.0 / 96) * 10.0;
        // Hz converts to bins as f x 1024 / rate, then shifts by +0.5. For example, 1000 Hz at
        // 44100 Hz gives 23.22 + 0.5 = 23.72.
        edges.push_back({lo * 1024 / rate + 0.5, hi * 1024 / rate + 0.5});
    }
    return edges;
}

TEST(AnalyzerSpectrum, AFlatPowerGivesEachBandItsWidth) {
    // When every bin holds c, a band lying inside the spectrum integrates to c times its width in
    // bins.
    float const c = 2.5f;
    std::vector<float> const x(kSpectrumSize, c);
    for (float rate : {32000.0f, 44100.0f, 48000.0f, 96000.0f}) {
        SCOPED_TRACE(rate);
        std::vector<float> bands(kBandValues);
        BandPowers(x.data(), rate, bands.data());
        auto const edges = BandEdges(rate);
        float e = 0.0f;
        for (int j = 0; j < kBandValues; ++j, e += 0.020833334f) {
            SCOPED_TRACE(j);
            // A band that reaches the top bin is cut off there, so its sum falls short of its full
            // width; such bands are skipped.
            if (edges[size_t(j)].z >= 511.99) continue;
            // The width is 10 x 2^e x (2^(1/96) - 2^(-1/96)) Hz, converted to bins. Band 0 at
            // 44100 Hz, for example, is 0.1444 Hz x 1024 / 44100, about 0.00335 bins.
            double const width = 10.0 * std::exp2(double(e)) * (std::exp2(1.0 / 96) - std::exp2(-1.0 / 96)) * 1024 / rate;
            // Relative 1e-5, and the single-precision rounding of the two edges themselves (each
            // comes from four float operations: a few units in the last place of z).
            double const rounding = 8.0 * FLT_EPSILON * edges[size_t(j)].z;
            EXPECT_NEAR(bands[size_t(j)], c * width, c * (1e-5 * width + rounding));
        }
    }
}

TEST(AnalyzerSpectrum, ASingleBinReachesOnlyTheBandsWithinOneBinOfIt) {
    for (int k : {1, 7, 23, 100, 400, 460}) {  // the last band ends near bin 470 at 44.1 kHz
        SCOPED_TRACE(k);
        std::vector<float> x(kSpectrumSize, 0.0f);
        x[size_t(k)] = 1.0f;
        std::vector<float> bands(kBandValues);
        BandPowers(x.data(), 44100.0f, bands.data());
        auto const edges = BandEdges(44100.0f);
        int reached = 0;
        for (int j = 0; j < kBandValues; ++j) {
            // A band counts as reached only if it got some power. Each reached band must overlap
            // bin k within one bin: its low edge below k + 1 and its high edge above k - 1, with
            // 1e-3 of slack for rounding.
            if (bands[size_t(j)] == 0.0f) continue;
            ++reached;
            EXPECT_GT(bands[size_t(j)], 0.0f);
            EXPECT_LT(edges[size_t(j)].a, k + 1.0 + 1e-3) << j;
            EXPECT_GT(edges[size_t(j)].z, k - 1.0 - 1e-3) << j;
        }
        // At least one band must receive the bin, so no bin falls unseen between narrow bands.
        EXPECT_GT(reached, 0);
    }
}

TEST(AnalyzerSpectrum, BandsBeyondTheLastBinHoldTheFloor) {
    std::vector<float> const x(kSpectrumSize, 1.0f);
    std::vector<float> bands(kBandValues);
    // BandDb(0) is the value a band with no power shows.
    float const floorDb = BandDb(0.0f);
    EXPECT_NEAR(floorDb, -119.89, 0.005);
    BandPowers(x.data(), 32000.0f, bands.data());
    for (int j = 0; j < kBandValues; ++j) {
        SCOPED_TRACE(j);
        // At 32 kHz, band 512 starts at 10 x 2^(512/48) x 2^(-1/96), about 16138 Hz, above the
        // 16000 Hz Nyquist, so it gets nothing. Band 511's low edge, about 15905 Hz, still lies
        // below Nyquist, so band 511 gets power.
        if (j >= 512)
            EXPECT_EQ(BandDb(bands[size_t(j)]), floorDb);
        else
            EXPECT_GT(bands[size_t(j)], 0.0f);
    }
    // At 44.1 kHz even the top band ends below the last bin, so every band gets power.
    BandPowers(x.data(), 44100.0f, bands.data());
    for (int j = 0; j < kBandValues; ++j) EXPECT_GT(bands[size_t(j)], 0.0f) << j;
    // A sample rate that places no band anywhere.
    for (float rate : {0.0f, -44100.0f, std::nanf(""), INFINITY}) {
        // Zero, negative, NaN and infinite rates must leave every band at exactly 0, not NaN.
        BandPowers(x.data(), rate, bands.data());
        EXPECT_EQ(std::count(bands.begin(), bands.end(), 0.0f), kBandValues);
    }
}

TEST(AnalyzerSpectrum, SilenceAndNaNSamplesGiveTheFloorAndNoNaN) {
    auto silence = [](int64_t) { return 0.0f; };
    // A single non-finite sample reaches every bin of a transform. These signals check that no NaN
    // comes out in either mode on either channel.
    auto broken = [](int64_t t) { return t == 300 ? std::nanf("") : 0.5f; };
    auto infinite = [](int64_t t) { return t == 10 ? INFINITY : 0.0f; };
    for (auto const& signal : {std::function<float(int64_t)>(silence), std::function<float(int64_t)>(broken),
                               std::function<float(int64_t)>(infinite)}) {
        Bytes const linear = FirstSpectrum(1, 44100.0f, signal, signal);
        Bytes const bands = FirstSpectrum(2, 44100.0f, signal, signal);
        for (int channel = 0; channel < 2; ++channel) {
            for (float v : ChannelValues(linear, channel, kLinearValues)) EXPECT_FALSE(std::isnan(v));
            for (float v : ChannelValues(bands, channel, kBandValues)) EXPECT_FALSE(std::isnan(v));
        }
    }
    Bytes const linear = FirstSpectrum(1, 44100.0f, silence, silence);
    Bytes const bands = FirstSpectrum(2, 44100.0f, silence, silence);
    for (int channel = 0; channel < 2; ++channel) {
        // Silence gives each bin 10 log10(1e-11 x 0.0083984375) = -130.76, the floor of the
        // formula in FftwBinDb. Each band gives BandDb(0).
        for (float v : ChannelValues(linear, channel, kLinearValues)) EXPECT_NEAR(v, -130.76, 0.005);
        for (float v : ChannelValues(bands, channel, kBandValues)) EXPECT_NEAR(v, -119.89, 0.005);
    }
    // A NaN power must map to the zero-power floor instead of propagating.
    EXPECT_EQ(BinDb(std::nanf("")), BinDb(0.0f));
    EXPECT_EQ(BandDb(std::nanf("")), BandDb(0.0f));
}

TEST(AnalyzerSpectrum, TwoInstancesStartingTogetherShareOneWindow) {
    std::vector<float> first(kSpectrumSize), second(kSpectrumSize);
    std::vector<float> const history(kSpectrumSize, 0.25f);
    auto compute = [&](std::vector<float>& out) {
        AudioFrequencyXP type(AudioFrequencyXP::kLinear);
        WindowedPowers(history.data(), out.data());
    };
    // Both threads compute at the same moment. Equal outputs show that neither one read a
    // half-built window.
    std::thread a(compute, std::ref(first));
    std::thread b(compute, std::ref(second));
    a.join();
    b.join();
    EXPECT_EQ(first, second);
    float const* window = HannWindow();
    EXPECT_EQ(window[0], 0.0f);
    // Hann over 1023 puts the peak between indices 511 and 512, and makes index 1023 zero again.
    EXPECT_NEAR(window[511], 0.5 - 0.5 * std::cos(2 * kPi * 511 / 1023), 1e-6);
    EXPECT_NEAR(window[1023], 0.0f, 1e-6);
}

}  // namespace
