/*
 * Implements the sound test kit: sources as closures that compute each sample from the absolute
 * time t, a render of one set-up at every block size, and FFT-based spectra and filter responses.
 * RealTransform is the only FFT path. Spectrum windows its samples, transforms them once in its
 * constructor and keeps both the windowed samples and the gain-normalised magnitudes, which
 * PeakDb, PeakFrequency and WorstSpur then read. MagnitudeResponse gives a measured response and
 * RationalResponse an analytic one, so tests can compare the two. FFTW plans are made and
 * destroyed under one process-wide mutex, while each transform executes outside it.
 */
#include "sound/soundkit.h"

#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>
#include <numbers>

#include "support/hosts.h"

namespace vokt {

namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;

// FFTW's planner is not re-entrant.
std::mutex& PlannerLock() {
    // A function-local static, so the mutex exists before the first plan whatever the order of
    // static initialisation.
    static std::mutex lock;
    return lock;
}

// The transform of n real values: n / 2 + 1 complex bins.
std::vector<std::complex<double>> RealTransform(std::vector<double> input) {
    size_t const n = input.size();
    std::vector<std::complex<double>> out(n / 2 + 1);
    // An empty input gives the single zero bin of 0 / 2 + 1 and makes no plan.
    if (n == 0) return out;
    fftw_plan plan;
    {
        std::lock_guard<std::mutex> guard(PlannerLock());
        plan = fftw_plan_dft_r2c_1d(int(n), input.data(), reinterpret_cast<fftw_complex*>(out.data()),
                                    FFTW_ESTIMATE);
    }
    // Only planning and destruction hold the lock; the transform itself runs unlocked.
    fftw_execute(plan);
    std::lock_guard<std::mutex> guard(PlannerLock());
    fftw_destroy_plan(plan);
    return out;
}

uint64_t Mix(uint64_t x) {  // splitmix64's finaliser
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

}  // namespace

Signal Sine(double frequency, double sampleRate, float amplitude, double phase) {
    return [=](int64_t t) {
        double cycles = frequency * double(t) / sampleRate + phase;
        // Keeps only the fractional cycle, so the sine's argument stays within one turn and keeps
        // its precision at large t; for example, 1 Hz at rate 4 and t = 1 gives 0.25 cycles and
        // sin(pi / 2) = 1.
        cycles -= std::floor(cycles);
        return float(double(amplitude) * std::sin(kTwoPi * cycles));
    };
}

Signal Impulse(int64_t at, float height) {
    return [=](int64_t t) { return t == at ? height : 0.0f; };
}

Signal WhiteNoise(uint64_t seed, float amplitude) {
    return [=](int64_t t) {
        // The time is mixed, then the seed is folded in and mixed again, so the same (seed, t)
        // always yields the same bits and different seeds give unrelated streams.
        uint64_t const bits = Mix(seed ^ Mix(uint64_t(t))) >> 40;  // 24 bits
        // 24 bits span 0 to 16777215; scaling by 2 / 16777215 and subtracting 1 maps them onto -1
        // to +1 exactly at both ends.
        return amplitude * (float(bits) * (2.0f / 16777215.0f) - 1.0f);
    };
}

Signal Ramp(float from, float to, int64_t start, int64_t length) {
    return [=](int64_t t) {
        // At or before start the result is from; a length of 0 or less turns the ramp into a step
        // to `to` just after start.
        if (t <= start || length <= 0) return t <= start ? from : to;
        if (t >= start + length) return to;
        double const x = double(t - start) / double(length);
        return float(double(from) + (double(to) - double(from)) * x);
    };
}

std::vector<std::vector<float>> RenderAtBlockSizes(std::wstring_view id, vok::host::DspHostOptions options,
                                                   std::function<void(vok::host::DspHost&)> const& setup,
                                                   int64_t samples, int32_t outputPin) {
    std::vector<std::vector<float>> outputs;
    // Options are a copy, so each size's host gets the caller's options with only blockSize
    // changed, and setup runs once on every fresh host.
    for (int32_t blockSize : kBlockSizes) {
        options.blockSize = blockSize;
        vok::host::DspHost host = Dsp(id, options);
        setup(host);
        host.run(samples);
        outputs.push_back(host.output(outputPin));
    }
    return outputs;
}

Spectrum::Spectrum(std::span<float const> signal, double sampleRate) : sampleRate_(sampleRate) {
    size_t const n = signal.size();
    windowed_.resize(n);
    double sum = 0.0;
    for (size_t i = 0; i < n; ++i) {
        double const x = kTwoPi * double(i) / double(n);
        double const w = 0.35875 - 0.48829 * std::cos(x) + 0.14128 * std::cos(2.0 * x) - 0.01168 * std::cos(3.0 * x);
        sum += w;
        windowed_[i] = double(signal[i]) * w;
    }
    // A real sine of amplitude A on a bin gives |X| = A times the window sum over 2, so this gain
    // reads it back as A; an empty signal has a sum of 0 and keeps a gain of 1 to avoid dividing
    // by zero.
    windowGain_ = sum > 0.0 ? sum / 2.0 : 1.0;
    std::vector<std::complex<double>> const bins = RealTransform(windowed_);
    magnitude_.resize(bins.size());
    for (size_t k = 0; k < bins.size(); ++k) magnitude_[k] = std::abs(bins[k]) / windowGain_;
}

// Zero, negative and NaN magnitudes all give the -400 floor, because none of them compare above 0.
double ToDb(double magnitude) { return magnitude > 0.0 ? std::max(20.0 * std::log10(magnitude), -400.0) : -400.0; }

double Spectrum::Db(size_t bin) const { return ToDb(magnitude_[bin]); }

double Spectrum::PeakDb(double fromHz, double toHz) const {
    double best = -400.0;
    for (size_t k = 0; k < Bins(); ++k) {
        double const f = double(k) * BinHz();
        // Both ends are inclusive; with no bin centre in range the result stays at -400.
        if (f >= fromHz && f <= toHz) best = std::max(best, Db(k));
    }
    return best;
}

double Spectrum::PeakFrequency(double fromHz, double toHz) const {
    // Fewer than 3 bins leave no bin that has a neighbour on both sides.
    if (Bins() < 3) return 0.0;
    if (fromHz < 0.0) fromHz = BinHz();
    if (toHz < 0.0) toHz = sampleRate_ / 2.0;
    size_t best = 0;
    // Bin 0 and the last bin are left out, so best ± 1 always stays inside the spectrum; best == 0
    // stands for no bin found in range.
    for (size_t k = 1; k + 1 < Bins(); ++k) {
        double const f = double(k) * BinHz();
        if (f >= fromHz && f <= toHz && (best == 0 || magnitude_[k] > magnitude_[best])) best = k;
    }
    if (best == 0) return 0.0;
    // |X| at a fractional bin b, from the windowed samples themselves.
    size_t const n = Points();
    // A direct DFT at a fractional bin b, where a phasor is turned by one step per sample instead
    // of calling polar on each.
    auto level = [&](double b) {
        double const step = -kTwoPi * b / double(n);
        std::complex<double> acc = 0.0, turn = 1.0;
        std::complex<double> const rotate = std::polar(1.0, step);
        for (size_t i = 0; i < n; ++i) {
            // Each 1024 samples the phasor is recomputed exactly, bounding the rounding error that
            // repeated complex multiplication piles up.
            if ((i & 1023) == 0) turn = std::polar(1.0, step * double(i));  // no drift
            acc += windowed_[i] * turn;
            turn *= rotate;
        }
        return std::abs(acc);
    };
    // Golden-section search over the neighbouring bins: one peak inside the main lobe.
    double const g = (std::sqrt(5.0) - 1.0) / 2.0;
    double lo = double(best) - 1.0, hi = double(best) + 1.0;
    double x1 = hi - g * (hi - lo), x2 = lo + g * (hi - lo);
    double f1 = level(x1), f2 = level(x2);
    while (hi - lo > 1e-7) {
        if (f1 < f2) {
            lo = x1;
            x1 = x2;
            f1 = f2;
            x2 = lo + g * (hi - lo);
            f2 = level(x2);
        } else {
            hi = x2;
            x2 = x1;
            f2 = f1;
            x1 = hi - g * (hi - lo);
            f1 = level(x1);
        }
    }
    // The bracket's midpoint in bins, converted to Hz: 1365.74 bins at 48000 / 65536 Hz per bin
    // gives about 1000.3 Hz.
    return (lo + hi) / 2.0 * BinHz();
}

Spur Spectrum::WorstSpur(double f0, double upToHz, int guardBins) const {
    double const guard = double(guardBins) * BinHz();
    double const reference = PeakDb(f0 - guard, f0 + guard);
    Spur worst{-400.0, 0.0};
    for (size_t k = 0; k < Bins(); ++k) {
        double const f = double(k) * BinHz();
        if (f >= upToHz) break;
        // The nearest multiple of f0, 0 included, so bins within the guard of DC count as
        // harmonics too; 5432.1 Hz against 1000.3 Hz rounds to 5 times f0, which is 5001.5 Hz, far
        // outside a 4-bin guard.
        double const harmonic = std::round(f / f0) * f0;
        if (std::fabs(f - harmonic) <= guard) continue;
        double const level = Db(k) - reference;
        // If no bin qualifies, the result stays at -400 dB and 0 Hz.
        if (level > worst.dbc) worst = Spur{level, f};
    }
    return worst;
}

std::vector<double> MagnitudeResponse(std::span<float const> impulseResponse, size_t fftSize) {
    std::vector<double> input(fftSize, 0.0);
    // Copies at most fftSize taps, so a longer response is cut and a shorter one is padded with
    // the zeros already there.
    for (size_t i = 0; i < std::min(fftSize, impulseResponse.size()); ++i) input[i] = double(impulseResponse[i]);
    std::vector<std::complex<double>> const bins = RealTransform(std::move(input));
    std::vector<double> magnitude(bins.size());
    for (size_t k = 0; k < bins.size(); ++k) magnitude[k] = std::abs(bins[k]);
    return magnitude;
}

std::complex<double> RationalResponse(std::span<double const> b, std::span<double const> a, double omega) {
    auto polynomial = [omega](std::span<double const> c) {
        std::complex<double> sum = 0.0;
        // Evaluates the polynomial in z^-1 = e^(-i omega); at omega = pi, b = {0.5} and a = {1,
        // -0.5} give 0.5 / 1.5 = 1/3.
        for (size_t k = 0; k < c.size(); ++k) sum += c[k] * std::polar(1.0, -omega * double(k));
        return sum;
    };
    return polynomial(b) / polynomial(a);
}

}  // namespace vokt
