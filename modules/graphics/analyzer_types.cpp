/*
 * Turns captured audio into the analyser's result blocks on the audio side. Each mode type is
 * reset by onEngage, fills its storage in onProcess, and in onResult finishes its block,
 * serialises it into a byte buffer and sends that through SendBytes; all three do nothing until
 * engaged. The scope keeps raw samples and the waveform a decimated scrolling history. The
 * spectrum type runs WindowedPowers, then BinDb for linear bins, or BandPowers and BandDb for
 * 1/48-octave bands. TakeSamples is the copy step shared by scope and spectrum.
 */
#include "modules/graphics/analyzer_types.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "foundation/fft.h"
#include "foundation/numeric.h"

namespace vok::analyzer {

namespace {

// The half band is half the step, so neighbouring bands meet edge to edge.
constexpr float kHalfBandOctaves = 0.010416667f;  // 1/96 octave
constexpr float kBandStep = 0.020833334f;         // 1/48 octave
constexpr float kLowestBandHz = 10.0f;
constexpr int32_t kBins = kSpectrumSize / 2;      // 512

// Takes count samples of each present input into dest[channel][offset ...], within capacity,
// and sets the present bytes.
void TakeSamples(std::array<uint8_t, 2>& present, float* dest1, float* dest2, int32_t capacity, int32_t count,
                 int32_t offset, AnalyzerTypeXPDsp::processInfo const& info) {
    // The copy never runs past capacity: with capacity 1024, offset 1000 and count 64, n is 24. An
    // offset outside 0..capacity-1 or a non-positive count copies nothing.
    int32_t const n = offset >= 0 && offset < capacity ? std::min(count, capacity - offset) : 0;
    float* const dest[2] = {dest1, dest2};
    float const* const input[2] = {info.input1, info.input2};
    bool const streams[2] = {info.present1, info.present2};
    for (int c = 0; c < 2; ++c) {
        // The present byte follows the stream flag even when nothing is copied.
        present[size_t(c)] = streams[c] ? 1 : 0;
        if (streams[c] && n > 0 && input[c] != nullptr)
            std::memcpy(dest[c] + offset, input[c], sizeof(float) * size_t(n));
    }
    if (info.forceBoth) present = {1, 1};
}

}  // namespace

float const* HannWindow() {
    // A function-local static is built once, on first call, and the language makes its
    // initialisation thread-safe.
    static std::array<float, kSpectrumSize> const window = [] {
        std::array<float, kSpectrumSize> w{};
        vok::FFT::FillWindowTable(w.data(), kSpectrumSize, 2);
        return w;
    }();
    return window.data();
}

void WindowedPowers(float const* history, float* x) {
    float const* window = HannWindow();
    // The scaled, windowed samples go into x, which the power spectrum then overwrites in place.
    for (int32_t i = 0; i < kSpectrumSize; ++i) x[i] = history[i] * 0.15f * window[i];
    vok::FFT::PowerSpectrum(kSpectrumSize, x, x);
    x[0] = std::fabs(x[0]) * 0.5f;
    x[kBins] = std::fabs(x[1]);
}

float BinDb(float power) {
    // This is computed in double. A power of 0 or NaN is raised to 1e-11, giving 10 log10(1e-11 x
    // 0.0083984375), about -130.8 dB, the floor of every bin.
    double const p = std::isnan(power) ? 1e-11 : std::max(1e-11, double(power));
    return float(10.0 * std::log10(p * double(0.0083984375f)));
}

float BandDb(float power) {
    float const p = std::isnan(power) ? 1e-11f : std::max(1e-11f, power);
    return float(10.0 * std::log10(double(p) * double(0.1025390625f)));
}

void BandPowers(float const* x, float sampleRate, float* bands) {
    // A zero, negative or non-finite rate leaves every band 0.
    bool const placed = sampleRate > 0.0f && std::isfinite(sampleRate);
    float e = 0.0f;
    // e is band j's offset in octaves, j/48, built up by adding kBandStep on each step.
    for (int32_t j = 0; j < kBandValues; ++j, e += kBandStep) {
        bands[j] = 0.0f;
        if (!placed) continue;
        float const lo = std::exp2(e - kHalfBandOctaves) * kLowestBandHz;
        float const hi = std::exp2(e + kHalfBandOctaves) * kLowestBandHz;
        // Edges map to fractional bin positions plus 0.5. At 44100 Hz, band 0 runs from about 9.93
        // to 10.07 Hz, so a is about 0.7305 and z about 0.7339.
        float const a = lo * float(kSpectrumSize) / sampleRate + 0.5f;
        if (!(a >= 0.0f && a <= float(kBins))) continue;  // beyond the last bin (or nowhere)
        // z is capped at 512, so reads reach at most x[513].
        float const z = std::min(float(kBins), hi * float(kSpectrumSize) / sampleRate + 0.5f);
        int32_t const A = vok::TruncateTo<int32_t>(a, 0, kBins);
        int32_t const Z = vok::TruncateTo<int32_t>(z, A, kBins);
        float v;
        // A band inside one bin (as band 0 above, where A = Z = 0) takes the value interpolated at
        // its midpoint times its width, about 0.0034 bins there.
        if (A == Z) {
            float const m = (a + z) / 2.0f;
            float const f = m - std::floor(m);
            v = (z - a) * ((1.0f - f) * x[A] + f * x[A + 1]);
        } else {
            // Otherwise the partial first bin is weighted by what remains of it, and each whole
            // bin adds the mean of its two ends. The partial last bin is weighted by its fraction
            // g.
            float const f = a - std::floor(a);
            v = ((1.0f - f) * x[A] + f * x[A + 1]) * (1.0f - f);
            for (int32_t k = A + 1; k < Z; ++k) v += (x[k] + x[k + 1]) / 2.0f;
            float const g = z - std::floor(z);
            v += ((1.0f - g) * x[Z] + g * x[Z + 1]) * g;
        }
        bands[j] = v;
    }
}

}  // namespace vok::analyzer

using namespace vok::analyzer;

void AnalyzerTypeXPDsp::SendBytes(AnalyzerBlobPin* pin, std::vector<uint8_t> const& bytes, int32_t blockPosition) {
    if (pin == nullptr) return;
    MpBlob const& held = pin->getValue();
    // Equal bytes resend the held value with sendPinUpdate instead of setting a new one, so the
    // receiver is still notified at this block position.
    if (held.getSize() == int32_t(bytes.size()) && std::memcmp(held.getData(), bytes.data(), bytes.size()) == 0) {
        pin->sendPinUpdate(blockPosition);
        return;
    }
    pin->setValue(MpBlob(int32_t(bytes.size()), bytes.data()), blockPosition);
}

// --- Scope ---------------------------------------------------------------------------------------

void AudioScopeXP::onEngage() {
    // A fresh zeroed block on every engage means no data from a previous engagement shows.
    block_ = Block{};
    engaged_ = true;
}

void AudioScopeXP::onProcess(int32_t count, int32_t offset, processInfo const& info) {
    if (!engaged_) return;
    // The scope writes at the call's offset, so successive calls fill its block in place.
    TakeSamples(block_.present, block_.values[0].data(), block_.values[1].data(), Block::kValues, count, offset,
                info);
}

void AudioScopeXP::onResult(AnalyzerBlobPin* pin, int32_t blockPosition) {
    if (!engaged_) return;
    block_.writeBytes(bytes_.data());
    SendBytes(pin, bytes_, blockPosition);
}

// --- Spectrum ------------------------------------------------------------------------------------

AudioFrequencyXP::AudioFrequencyXP(int32_t afType)
    : afType_(afType),
      bytes_(size_t(afType == kLinear ? linearBlock_.kBytes : logBlock_.kBytes)) {
    HannWindow();  // the shared table is ready before any instance computes
}

void AudioFrequencyXP::onEngage() {
    // History and both blocks are cleared, whichever kind this instance is.
    history_ = {};
    logBlock_ = {};
    linearBlock_ = {};
    engaged_ = true;
}

void AudioFrequencyXP::onProcess(int32_t count, int32_t offset, processInfo const& info) {
    if (!engaged_) return;
    // Only the present bytes of this instance's own block are set.
    auto& present = afType_ == kLinear ? linearBlock_.present : logBlock_.present;
    // History holds one full spectrum, so samples that would land beyond 1024 are dropped.
    TakeSamples(present, history_[0].data(), history_[1].data(), kSpectrumSize, count, offset, info);
}

void AudioFrequencyXP::processChannelResult(int channel) {
    // x_ is scratch shared by both channels, so the channels are processed one after the other.
    WindowedPowers(history_[size_t(channel)].data(), x_.data());
    if (afType_ == kLinear) {
        auto& values = linearBlock_.values[size_t(channel)];
        for (int32_t k = 0; k < kLinearValues; ++k) values[size_t(k)] = BinDb(x_[size_t(k)]);
        return;
    }
    BandPowers(x_.data(), sampleRate_, bands_.data());
    auto& values = logBlock_.values[size_t(channel)];
    for (int32_t j = 0; j < kBandValues; ++j) values[size_t(j)] = BandDb(bands_[size_t(j)]);
}

void AudioFrequencyXP::onResult(AnalyzerBlobPin* pin, int32_t blockPosition) {
    if (!engaged_) return;
    auto const& present = afType_ == kLinear ? linearBlock_.present : logBlock_.present;
    // Channels not present keep their previous values, which are zeros after onEngage.
    for (int c = 0; c < 2; ++c)
        if (present[size_t(c)] != 0) processChannelResult(c);
    if (afType_ == kLinear)
        linearBlock_.writeBytes(bytes_.data());
    else
        logBlock_.writeBytes(bytes_.data());
    SendBytes(pin, bytes_, blockPosition);
}

// --- Waveform ------------------------------------------------------------------------------------

void AudioWaveformXP::onEngage() {
    block_ = Block{};
    engaged_ = true;
}

void AudioWaveformXP::onProcess(int32_t count, int32_t, processInfo const& info) {
    if (!engaged_) return;
    constexpr int64_t kPoints = Block::kValues;
    // m is the number of points, count/256 rounded up: a count of 600 gives 3 points, from samples
    // 0, 256 and 512.
    int64_t const m = count > 0 ? (int64_t(count) + kWaveformStep - 1) / kWaveformStep : 0;
    float const* const input[2] = {info.input1, info.input2};
    bool const streams[2] = {info.present1, info.present2};
    for (int c = 0; c < 2; ++c) {
        block_.present[size_t(c)] = streams[c] ? 1 : 0;
        if (!streams[c] || m == 0 || input[c] == nullptr) continue;
        float* values = block_.values[size_t(c)].data();
        // The newest points of the call, at most a whole history of them.
        int64_t const kept = std::min(m, kPoints);
        int64_t const first = m - kept;
        // Older points slide left by kept and the new ones fill the tail. For a count of 1048576,
        // m is 4096, kept is 2048 and first is 2048, so reading starts at sample 524288.
        std::memmove(values, values + kept, sizeof(float) * size_t(kPoints - kept));
        for (int64_t j = 0; j < kept; ++j) values[kPoints - kept + j] = input[c][(first + j) * kWaveformStep];
    }
    // As in TakeSamples, force both marks both channels present after the stream flags are set.
    if (info.forceBoth) block_.present = {1, 1};
}

void AudioWaveformXP::onResult(AnalyzerBlobPin* pin, int32_t blockPosition) {
    if (!engaged_) return;
    block_.writeBytes(bytes_.data());
    SendBytes(pin, bytes_, blockPosition);
}
