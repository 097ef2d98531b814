// The analyser's types on the audio side: what the capture part (analyzer_capture.h) hands its
// samples to and what turns them into a result block (analyzer_blob.h). One type per mode:
//   0 AudioScopeXP        200 samples of each input from the trigger on
//   1 AudioFrequencyXP(1) power in dB of the 512 bins of a 1024-point FFT
//   2 AudioFrequencyXP(0) power in dB of 528 bands of 1/48 octave from 10 Hz
//   3 AudioWaveformXP     a scrolling history of one sample in 256, 2048 points
// A type holds its block only while engaged (between onEngage and onDisengage); onProcess and
// onResult do nothing while it is not. The spectrum maths are free functions below, so that
// tests reach them without a host.
// Ownership: the capture part owns its four types. Threading: the audio thread of that part; the
// shared window table is built once, thread-safely.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "modules/graphics/analyzer_blob.h"
#include "platform/gmpi/dsp_pins.h"

namespace vok::analyzer {

inline constexpr int32_t kSpectrumSize = 1024;  // samples per spectrum
inline constexpr int32_t kWaveformStep = 256;   // input samples per waveform point

// The Hann window over 1023 (0.5 - 0.5 cos(2 pi i / 1023)), 1024 values, filled once per process.
float const* HannWindow();

// The powers of one channel's 1024 captured samples, in x (1024 floats): each sample times 0.15
// times the window, the power spectrum in place, then x[0] halved and x[512] := |x[1]|. After the
// call x[0 .. 512] hold powers and x[513 ..] the windowed samples.
void WindowedPowers(float const* history, float* x);

// The dB value of a bin's power, and of a band's: 10 log10(max(1e-11, p) x 0.0083984375) and
// 10 log10(max(1e-11, p) x 0.1025390625). A NaN power counts as 1e-11, so no NaN leaves here.
float BinDb(float power);
float BandDb(float power);

// The 528 band powers from the powers x (at least 514 entries): band j covers 1/96 octave on
// either side of 10 x 2^(j/48) Hz, integrated over its share of the bins (linear between bins);
// a band whose lower edge lies beyond bin 512, or at a sample rate that places it nowhere on
// the bin axis, holds 0.
void BandPowers(float const* x, float sampleRate, float* bands);

}  // namespace vok::analyzer

using AnalyzerBlobPin = MpControlPin<MpBlob, gmpi::MP_OUT, gmpi::MP_BLOB>;

class AnalyzerTypeXPDsp {
public:
    // What one onProcess call gets: the inputs from the call's first sample on.
    struct processInfo {
        float const* input1 = nullptr;
        float const* input2 = nullptr;
        bool present1 = false;
        bool present2 = false;
        bool forceBoth = false;
    };

    AnalyzerTypeXPDsp() = default;
    AnalyzerTypeXPDsp(AnalyzerTypeXPDsp const&) = delete;
    AnalyzerTypeXPDsp& operator=(AnalyzerTypeXPDsp const&) = delete;
    virtual ~AnalyzerTypeXPDsp() = default;

    // Samples per capture.
    virtual int32_t getSamplesNeeded() = 0;
    virtual void onInitialize(float sampleRate) = 0;
    // The mode now selects this type: a fresh block of zeros.
    virtual void onEngage() = 0;
    virtual void onDisengage() = 0;
    // Sets the present bytes (a streaming input's channel 1, the other 0; force both: both 1)
    // and takes count samples of each present input into the type's storage from offset on;
    // a count of 0 or less copies nothing.
    virtual void onProcess(int32_t count, int32_t offset, processInfo const& info) = 0;
    // Finishes the block and sends its bytes on the pin at the block position, also when they
    // equal the pin's value.
    virtual void onResult(AnalyzerBlobPin* pin, int32_t blockPosition) = 0;

    bool engaged() const { return engaged_; }

protected:
    // Sends the bytes at the position: a new value when they differ from the pin's, else the
    // value held again.
    static void SendBytes(AnalyzerBlobPin* pin, std::vector<uint8_t> const& bytes, int32_t blockPosition);

    bool engaged_ = false;
};

class AudioScopeXP final : public AnalyzerTypeXPDsp {
public:
    using Block = vok::analyzer::AnalystBlock<vok::analyzer::kScopeValues>;

    int32_t getSamplesNeeded() override { return Block::kValues; }
    void onInitialize(float) override {}
    void onEngage() override;
    void onDisengage() override { engaged_ = false; }
    void onProcess(int32_t count, int32_t offset, processInfo const& info) override;
    void onResult(AnalyzerBlobPin* pin, int32_t blockPosition) override;

    Block const& block() const { return block_; }

private:
    Block block_;
    std::vector<uint8_t> bytes_ = std::vector<uint8_t>(size_t(Block::kBytes));
};

class AudioFrequencyXP final : public AnalyzerTypeXPDsp {
public:
    static constexpr int32_t kLogarithmic = 0;
    static constexpr int32_t kLinear = 1;

    explicit AudioFrequencyXP(int32_t afType);

    int32_t getSamplesNeeded() override { return vok::analyzer::kSpectrumSize; }
    void onInitialize(float sampleRate) override { sampleRate_ = sampleRate; }
    void onEngage() override;
    void onDisengage() override { engaged_ = false; }
    void onProcess(int32_t count, int32_t offset, processInfo const& info) override;
    void onResult(AnalyzerBlobPin* pin, int32_t blockPosition) override;

    int32_t afType() const { return afType_; }

private:
    void processChannelResult(int channel);

    float sampleRate_ = 44100.0f;
    int32_t afType_;
    std::array<std::array<float, vok::analyzer::kSpectrumSize>, 2> history_{};
    vok::analyzer::AnalystBlock<vok::analyzer::kBandValues> logBlock_;
    vok::analyzer::AnalystBlock<vok::analyzer::kLinearValues> linearBlock_;
    std::array<float, vok::analyzer::kSpectrumSize> x_{};
    std::array<float, vok::analyzer::kBandValues> bands_{};
    std::vector<uint8_t> bytes_;
};

class AudioWaveformXP final : public AnalyzerTypeXPDsp {
public:
    using Block = vok::analyzer::AnalystBlock<vok::analyzer::kWaveformValues>;

    int32_t getSamplesNeeded() override { return Block::kValues; }
    void onInitialize(float) override {}
    void onEngage() override;
    void onDisengage() override { engaged_ = false; }
    // Takes samples 0, 256, 512 ... of the call (the offset is not used); a call of more than
    // 2048 points keeps its newest 2048.
    void onProcess(int32_t count, int32_t offset, processInfo const& info) override;
    void onResult(AnalyzerBlobPin* pin, int32_t blockPosition) override;

private:
    Block block_;
    std::vector<uint8_t> bytes_ = std::vector<uint8_t>(size_t(Block::kBytes));
};
