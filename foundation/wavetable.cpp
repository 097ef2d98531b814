#include "foundation/wavetable.h"

#include "foundation/fftkernel.h"
#include "foundation/numeric.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <random>
#include <vector>

namespace vok {
namespace {

using fftkernel::IsPowerOfTwo;
using fftkernel::Log2;

// Per-thread working space for the builders, grown as needed and kept: rebuilding a table of
// a size this thread has built before allocates nothing but the bands. It is handed out as
// `count` arrays of n doubles, staggered by a few cache lines so that arrays read together do
// not all start 4 KiB apart (which makes them evict each other from the cache).
class Work {
public:
    Work(std::size_t count, std::size_t n) : n_(n) {
        thread_local std::vector<double> space;
        std::size_t const need = count * (n + kStagger);
        if (space.size() < need) space.resize(need);
        base_ = space.data();
    }
    double* operator[](std::size_t i) const { return base_ + i * (n_ + kStagger); }

private:
    static constexpr std::size_t kStagger = 24;  // doubles: three cache lines
    double* base_;
    std::size_t n_;
};

// The cycle buffers of the bands a rebuild replaces, offered to the bands it makes: a table
// rebuilt in the same shape reuses them instead of freeing and allocating them again (which,
// at the top of the heap, has the C library hand the memory back to the system and fetch it
// again on every build). Whatever is left over is freed with the holder.
class SpareBuffers {
public:
    SpareBuffers() = default;
    SpareBuffers(SpareBuffers const&) = delete;
    SpareBuffers& operator=(SpareBuffers const&) = delete;
    ~SpareBuffers() {
        for (Spare const& s : spares_) delete[] s.data;
    }

    void Keep(float* data, int32_t length) {
        if (data) spares_.push_back({data, length});
    }
    // A buffer of exactly n floats (its old contents), or a new one.
    float* Take(std::size_t n) {
        for (std::size_t i = 0; i < spares_.size(); ++i) {
            if (std::size_t(spares_[i].length) != n) continue;
            float* data = spares_[i].data;
            spares_.erase(spares_.begin() + std::ptrdiff_t(i));
            return data;
        }
        return new float[n];
    }

private:
    struct Spare {
        float* data;
        int32_t length;
    };
    std::vector<Spare> spares_;
};

}  // namespace

// Builds bands one after another, all at the scale that brings the first band that is not
// silent to a peak of 0.999.
class WaveTable::Builder {
public:
    // Four working arrays of n/2 doubles for the largest band to come.
    Builder(WaveTable& table, SpareBuffers& spares, double* even, double* odd, double* workRe, double* workIm)
        : table_(table), spares_(spares), even_(even), odd_(odd), workRe_(workRe), workIm_(workIm) {}

    // Empties the table, keeping its bands' buffers in `spares`.
    static void ClearInto(WaveTable& table, SpareBuffers& spares) {
        for (Band* band : table.bands_) {
            if (!band) continue;
            spares.Keep(band->data, band->length);
            band->data = nullptr;
        }
        table.Clear();
    }

    // Adds the band of n = 2^bits samples whose cycle is the imaginary part of the forward
    // transform of the spectrum (re, im). False when the band could not be added.
    bool AddBand(int bits, double const* re, double const* im, double maxFreq) {
        std::size_t const n = std::size_t(1) << bits;
        std::size_t const m = n / 2;
        fftkernel::ImaginaryOfTransform(bits, re, im, even_, odd_, workRe_, workIm_);
        if (scale_ == 0.0) {
            double peak = 0.0;
            for (std::size_t j = 0; j < m; ++j) {
                double const a = std::fabs(even_[j]), b = std::fabs(odd_[j]);
                peak = a > peak ? a : peak;
                peak = b > peak ? b : peak;
            }
            // A silent band (an empty recipe, a flat cycle) stays silent rather than dividing by 0.
            scale_ = (peak > 0.0 && std::isfinite(peak)) ? 0.999 / peak : 0.0;
        }
        float* data = spares_.Take(n);
        for (std::size_t j = 0; j < m; ++j) {
            data[2 * j] = float(even_[j] * scale_);
            data[2 * j + 1] = float(odd_[j] * scale_);
        }
        return table_.Add(data, int(n), maxFreq);
    }

private:
    WaveTable& table_;
    SpareBuffers& spares_;
    double* even_;
    double* odd_;
    double* workRe_;
    double* workIm_;
    double scale_ = 0.0;
};

bool WaveTable::Add(float* data, int length, double maxFreq) {
    if (length < 1 || !data) {
        delete[] data;
        return false;
    }
    auto* band = new Band(maxFreq, length, data);
    if (!bands_.Add(band)) {
        delete band;
        return false;
    }
    return true;
}

void WaveTable::OnGenerateTable(int type, int length, int harmonics, double* re, double* im) {
    if (length < 1 || !re || !im) return;
    for (int i = 0; i < length; ++i) {
        re[i] = 0.0;
        im[i] = 0.0;
    }
    if (type < kSoftSaw || type > kReverseSaw) return;
    int const count = std::min(length / 2, harmonics);
    for (int k = 1; k <= count; ++k) {
        double const kd = double(k);
        double c = 0.0;
        switch (type) {
            case kSoftSaw: c = 1.0 / ((kd - 0.8) * kd); break;
            case kSquare: c = (k & 1) ? 1.0 / kd : 0.0; break;
            case kSaw: c = 1.0 / kd; break;
            case kTriangle:
                if (k & 1) c = ((k / 2) & 1) ? 1.0 / (kd * kd) : -1.0 / (kd * kd);
                break;
            default: c = -1.0 / kd; break;
        }
        re[k] = -c;
        re[length - k] = c;
    }
}

void WaveTable::BuildWaveform(int type, int sampleRate, double lowFreq) {
    SpareBuffers spares;
    Builder::ClearInto(*this, spares);
    if (sampleRate < 1) return;
    if (type >= kWhiteNoise && type <= kBlueNoise) {
        int const length = std::min(sampleRate, kMaxNoiseLength);
        float* data = new float[std::size_t(length)];
        switch (type) {
            case kWhiteNoise: GenerateWhiteNoise(data, length); break;
            case kPinkNoise: GeneratePinkNoise(data, length); break;
            case kRedNoise: GenerateRedNoise(data, length); break;
            default: GenerateBlueNoise(data, length); break;
        }
        Add(data, length, 0.0);
        return;
    }
    if (!(lowFreq > 0.0) || !std::isfinite(lowFreq)) return;
    int harmonics = TruncateTo<int32_t>(std::floor(double(sampleRate) / (3.0 * lowFreq) + 0.5), 0, kMaxHarmonics);
    if (harmonics < 1) return;
    int length = 4;
    while (length < 4 * harmonics) length *= 2;
    double limit = 2.0 * lowFreq / double(sampleRate);

    // The spectrum and the builder's four arrays.
    Work work(6, std::size_t(length));
    double* re = work[0];
    double* im = work[1];
    Builder builder(*this, spares, work[2], work[3], work[4], work[5]);
    for (;;) {
        OnGenerateTable(type, length, harmonics, re, im);
        if (!builder.AddBand(Log2(length), re, im, limit)) return;
        if (harmonics <= 1) break;
        if (length > 99999) length /= 2;
        limit *= 2.0;
        harmonics /= 2;
    }
}

bool WaveTable::BuildFromSamples(float const* cycle, int n) {
    // A blob of another length would send the transform past its arrays: refuse it and keep
    // the table, as for any other decoding failure.
    if (!cycle || n < 2 || !IsPowerOfTwo(n)) return false;
    for (int i = 0; i < n; ++i)
        if (!std::isfinite(cycle[i])) return false;
    SpareBuffers spares;
    Builder::ClearInto(*this, spares);

    std::size_t const count = std::size_t(n);
    std::size_t const m = count / 2;
    int const bits = Log2(n);
    // Reversed cycle, its spectrum, a band's spectrum and the builder's four arrays.
    Work work(9, count);
    double* reversed = work[0];
    double* sr = work[1];
    double* si = work[2];
    double* br = work[3];
    double* bi = work[4];

    // The cycle, reversed, goes into the imaginary part: its spectrum is i times that of the
    // real sequence r[i] = cycle[n - 1 - i]. Transformed forward twice, each band comes out as
    // the band-limited cycle delayed by one sample.
    for (std::size_t i = 0; i < count; ++i) reversed[i] = double(cycle[count - 1 - i]);
    fftkernel::Transform(bits, reversed, nullptr, sr, si, -1);
    for (std::size_t k = 0; k < count; ++k) {
        double const r = sr[k];
        sr[k] = -si[k];
        si[k] = r;
    }
    // No DC and nothing at n/2.
    sr[0] = si[0] = 0.0;
    sr[m] = si[m] = 0.0;

    Builder builder(*this, spares, work[5], work[6], work[7], work[8]);
    double limit = 0.6666666666666666 / double(m);
    // Band K holds bins 1 .. K-1 and their mirrors n-1 .. n-K+1; the one for K = 1 holds none
    // and is silent.
    for (std::size_t k = m; k >= 1; k /= 2) {
        std::fill(br, br + count, 0.0);
        std::fill(bi, bi + count, 0.0);
        std::copy(sr + 1, sr + k, br + 1);
        std::copy(si + 1, si + k, bi + 1);
        std::copy(sr + count - k + 1, sr + count, br + count - k + 1);
        std::copy(si + count - k + 1, si + count, bi + count - k + 1);
        if (!builder.AddBand(bits, br, bi, limit)) break;
        limit *= 2.0;
    }
    return true;
}

// ---------------------------------------------------------------------------------------
// Noise.

namespace {

// A small, fast generator per thread, seeded once from the system's entropy and a process-wide
// counter, so that two tables built in the same second (or on two threads) differ, and the
// C library's own sequence is left alone.
class NoiseSource {
public:
    NoiseSource() {
        static std::atomic<uint64_t> streams{0};
        std::random_device device;
        uint64_t seed = (uint64_t(device()) << 32) ^ device();
        seed ^= 0x9E3779B97F4A7C15ull * (streams.fetch_add(1) + 1);
        state_ = seed ? seed : 0x2545F4914F6CDD1Dull;
    }

    // Uniform in -1 .. 1.
    float Next() {
        state_ ^= state_ >> 12;
        state_ ^= state_ << 25;
        state_ ^= state_ >> 27;
        uint64_t const bits = (state_ * 0x2545F4914F6CDD1Dull) >> 40;  // 24 bits
        return float(bits) * (2.0f / 16777215.0f) - 1.0f;
    }

private:
    uint64_t state_;
};

NoiseSource& ThreadNoise() {
    thread_local NoiseSource source;
    return source;
}

// The pink-noise filter on white noise already in out, in place.
void PinkFilter(float* out, int n) {
    float b0 = 0, b1 = 0, b2 = 0, b3 = 0, b4 = 0, b5 = 0, b6 = 0;
    for (int i = 0; i < n; ++i) {
        float const w = out[i];
        b0 = 0.99886f * b0 + w * 0.0555179f;
        b1 = 0.99332f * b1 + w * 0.0750759f;
        b2 = 0.96900f * b2 + w * 0.1538520f;
        b3 = 0.86650f * b3 + w * 0.3104856f;
        b4 = 0.55000f * b4 + w * 0.5329522f;
        b5 = -0.7616f * b5 - w * 0.0168980f;
        out[i] = (b0 + b1 + b2 + b3 + b4 + b5 + b6 + w * 0.5362f) * 0.3f;
        b6 = w * 0.115926f;
    }
}

}  // namespace

void WaveTable::GenerateWhiteNoise(float* out, int n) {
    if (!out || n < 1) return;
    NoiseSource& source = ThreadNoise();
    // Rows refreshed every sample, every second and every fourth sample, summed.
    for (int g = 0; g < n; g += 4) {
        float const c = source.Next();
        float b = 0.0f;
        for (int j = 0; j < 4 && g + j < n; ++j) {
            if ((j & 1) == 0) b = source.Next();
            out[g + j] = 0.125f * (source.Next() + b + c);
        }
    }
}

void WaveTable::GeneratePinkNoise(float* out, int n) {
    if (!out || n < 1) return;
    GenerateWhiteNoise(out, n);
    PinkFilter(out, n);
}

void WaveTable::GenerateRedNoise(float* out, int n) {
    if (!out || n < 1) return;
    GeneratePinkNoise(out, n);
    for (int i = 0; i < n; ++i) out[i] *= 1.5f;
}

void WaveTable::GenerateBlueNoise(float* out, int n) {
    if (!out || n < 1) return;
    GenerateWhiteNoise(out, n);
    for (int i = 0; i < n; ++i) out[i] = out[i] * out[i] * 1.5f;
}

}  // namespace vok
