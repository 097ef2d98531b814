// Runs the analyser's capture part on the DSP host under arbitrary events: mode, rate, voice
// active and force-both values (also of the wrong size), inputs that start and stop streaming
// with any samples (NaN, infinities, huge values, no zero crossing), any sample rate and the
// polyphonic flag, spans from 1 to 600000 samples. Nothing may crash, trip a sanitizer or send
// outside its block; every blob is empty or a result block, and no spectrum holds a NaN.
// An input runs at most 600,000 samples and 8,000 blocks: one-sample blocks still meet every
// mode and result, and blocks of 64 and more reach the long spans.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "modules/graphics/analyzer_blob.h"
#include "modules/graphics/analyzer_capture.h"
#include "platform/gmpi/factory.h"
#include "platform/host/dsp_driver.h"
#include "work_budget.h"

namespace {

using enum SemAnalyzerXP::Pin;
using namespace vok::analyzer;

class Reader {
public:
    Reader(uint8_t const* data, size_t size) : data_(data), size_(size) {}
    bool empty() const { return at_ >= size_; }
    uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }
    std::vector<unsigned char> chunk(size_t most) {
        size_t n = std::min<size_t>(byte() % (most + 1), size_ - std::min(at_, size_));
        std::vector<unsigned char> out(data_ + at_, data_ + at_ + n);
        at_ += n;
        return out;
    }

private:
    uint8_t const* data_;
    size_t size_;
    size_t at_ = 0;
};

float Special(uint8_t pick) {
    static float const kValues[] = {0.0f, 1.0f, -1.0f, 0.5f, -0.25f, 1e30f, -1e30f,
                                    std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                                    -std::numeric_limits<float>::infinity(), 1e-40f, 3.0f};
    return kValues[pick % (sizeof kValues / sizeof kValues[0])];
}

int32_t AnyInt(Reader& in) {
    static int32_t const kExtremes[] = {std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::min(), 3,
                                        4, 7, 8, -1, 1 << 20};
    uint8_t const how = in.byte();
    if (how & 1) return kExtremes[in.byte() % (sizeof kExtremes / sizeof kExtremes[0])];
    return int32_t(how >> 1) - 16;
}

// An input's samples: a pattern with a period, a level and an odd sample.
std::function<float(int64_t)> Signal(Reader& in) {
    uint8_t const kind = in.byte();
    float const level = Special(in.byte());
    int64_t const period = 1 + in.byte() * 7;
    int64_t const odd = int64_t(in.byte()) * 97;
    float const oddValue = Special(in.byte());
    return [=](int64_t t) -> float {
        if (t % 4096 == odd) return oddValue;
        switch (kind % 4) {
            case 0: return level;
            case 1: return level * float(std::sin(6.283185307179586 * double(t % period) / double(period)));
            case 2: return (t / period) % 2 == 0 ? level : -level;
            default: return float(int32_t(uint32_t(t) * 2654435761u)) * 1e-9f * level;
        }
    };
}

bool BlobIsSound(vok::host::Bytes const& bytes) {
    int32_t const size = int32_t(bytes.size());
    if (size == 0) return true;
    int32_t values = 0;
    for (int32_t n : {kScopeValues, kLinearValues, kBandValues, kWaveformValues})
        if (size == BlockBytes(n)) values = n;
    if (values == 0) return false;
    if (values != kLinearValues && values != kBandValues) return true;
    for (int32_t i = 0; i < 2 * values; ++i) {
        float v;
        std::memcpy(&v, bytes.data() + kValuesOffset + 4 * i, 4);
        if (std::isnan(v)) return false;
    }
    return true;
}

// Judges each blob as it is sent instead of keeping them: with a sample rate that makes the
// result period zero, a long run sends tens of thousands of blobs.
class Driver final : public vok::host::DspDriver {
public:
    using DspDriver::DspDriver;
    ~Driver() override { releasePart(); }

protected:
    void onSend(int32_t pin, int32_t, vok::host::Bytes bytes) override {
        if (pin == kCaptureBlob && !BlobIsSound(bytes)) {
            std::fprintf(stderr, "unsound blob of %zu bytes at %lld\n", bytes.size(), (long long)now());
            std::abort();
        }
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
    if (size < 3) return 0;
    Reader in(data, size);
    static int32_t const kBlockSizes[] = {1, 7, 64, 256, 1000, 4096, 600000};
    static float const kSampleRates[] = {44100.0f, 48000.0f, 32000.0f, 8000.0f, 192000.0f, 3.0f, 0.0f, -44100.0f,
                                         std::numeric_limits<float>::quiet_NaN(), 1e9f};
    vok::host::DspDriverOptions options;
    options.blockSize = kBlockSizes[in.byte() % (sizeof kBlockSizes / sizeof kBlockSizes[0])];
    options.sampleRate = kSampleRates[in.byte() % (sizeof kSampleRates / sizeof kSampleRates[0])];
    options.intFlag = in.byte() & 1;
    Driver host(MP_GetFactory, L"VokAnalyzer", options);
    if (!host.ok()) std::abort();

    fuzzwork::Budget budget(600000, 8000);
    auto run = [&](int64_t samples) { host.run(budget.take(samples, options.blockSize)); };
    while (!in.empty() && !budget.spent()) {
        int64_t const at = host.now() + in.byte() % 128;
        switch (in.byte() % 9) {
            case 0: host.set(kMode, AnyInt(in), at); break;
            case 1: host.set(kRate, AnyInt(in), at); break;
            case 2: host.set(kVoiceActive, Special(in.byte()), at); break;
            case 3: host.set(kForceBoth, (in.byte() & 1) != 0, at); break;
            case 4: host.streamAudio(in.byte() & 1 ? kInput2 : kInput1, Signal(in), at); break;
            case 5: host.setAudio(in.byte() & 1 ? kInput2 : kInput1, Special(in.byte()), at); break;
            case 6: host.setRaw(int32_t(in.byte() % 10) - 1, in.chunk(12), at); break;
            case 7: run(1 + in.byte() % 200); break;
            case 8: {
                static int64_t const kSpans[] = {64, 1000, 44100, 100000, 600000};
                run(kSpans[in.byte() % (sizeof kSpans / sizeof kSpans[0])]);
                break;
            }
        }
    }
    host.run(options.blockSize);
    // A part that sends outside its block, on an unknown pin or with a wrong size.
    for (auto const& error : host.errors()) {
        std::fprintf(stderr, "protocol error: %s\n", error.c_str());
        std::abort();
    }
    return 0;
}
