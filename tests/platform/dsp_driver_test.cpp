// The driver that the test host and `vokhost render` share, used on its own: audio stretches
// that change inside a block reach the part's buffer exactly, and a benchmark can run the first
// block through the driver and then call the part directly on the same buffers.
#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>
#include <vector>

#include "platform/gmpi/mp_base.h"
#include "platform/host/dsp_driver.h"

namespace {

// Out = In + 1; it counts its calls.
class AddOne : public MpBase {
public:
    enum Pin : int32_t { kIn, kOut, kPinCount };
    explicit AddOne(gmpi::IMpUnknown* host) : MpBase(host) {
        initializePin(kIn, In);
        initializePin(kOut, Out);
    }
    int32_t open() override {
        setSubProcess(&AddOne::add);
        return MpBase::open();
    }
    void onSetPins() override { Out.setStreaming(In.isStreaming()); }
    void add(int32_t offset, int32_t frames) {
        ++calls;
        for (int32_t i = offset; i < offset + frames; ++i) Out.getBuffer()[i] = In.getBuffer()[i] + 1.0f;
    }
    int calls = 0;
    AudioInPin In;
    AudioOutPin Out;
};

using enum AddOne::Pin;

TEST(DspDriver, StretchesOfAnInputChangeInsideABlockAtTheirSample) {
    vok::host::DspDriver driver({.blockSize = 8});
    ASSERT_TRUE(driver.adopt(new AddOne(nullptr)));
    std::vector<std::tuple<int64_t, int32_t>> asked;
    driver.feedAudio(kIn, [&](int64_t start, int32_t count, float* out) {
        asked.emplace_back(start, count);
        for (int32_t k = 0; k < count; ++k) out[k] = float(start + k);
    }, 3);
    driver.setAudio(kIn, -5.0f, 5);
    driver.streamAudio(kIn, std::vector<float>{10.0f, 11.0f}, 6);
    driver.setAudio(kIn, 7.0f, 12);
    driver.run(8);
    float const* in = driver.buffer(kIn);
    EXPECT_EQ(std::vector<float>(in, in + 8), (std::vector<float>{0, 0, 0, 3, 4, -5, 10, 11}));
    EXPECT_EQ(asked, (std::vector<std::tuple<int64_t, int32_t>>{{3, 2}}));
    driver.run(8);
    EXPECT_EQ(std::vector<float>(in, in + 8), (std::vector<float>{0, 0, 0, 0, 7, 7, 7, 7}));
    float const* out = driver.buffer(kOut);
    EXPECT_EQ(out[3], 1.0f);  // the part saw the input block
    EXPECT_TRUE(driver.errors().empty());
}

TEST(DspDriver, ABenchmarkRunsTheFirstBlockThroughTheDriverThenCallsThePartDirectly) {
    vok::host::DspDriver driver({.sampleRate = 48000.0f, .blockSize = 16});
    auto* part = new AddOne(nullptr);
    ASSERT_TRUE(driver.adopt(part));
    driver.streamAudio(kIn, [](int64_t t) { return float(t); }, 0);
    driver.run(16);  // graph start, initial values, streaming states
    EXPECT_EQ(driver.buffer(kOut)[15], 16.0f);
    int const before = part->calls;
    std::fill_n(driver.buffer(kIn), 16, 2.0f);
    for (int i = 0; i < 3; ++i) driver.plugin()->process(16, nullptr, 0);
    EXPECT_EQ(part->calls, before + 3);
    EXPECT_EQ(driver.buffer(kOut)[0], 3.0f);
    EXPECT_TRUE(driver.isStreaming(kOut));
    EXPECT_TRUE(driver.errors().empty());
}

#if defined(__SSE__)
// As a host's audio thread runs: the part and the input signals see flush-to-zero and
// denormals-are-zero on during a run; the caller's mode is back once run returns.
TEST(DspDriver, RunsWithDenormalsOffAndGivesTheCallersModeBack) {
    constexpr unsigned kModes = 0x8040;
    vok::host::DspDriver driver({.blockSize = 8});
    ASSERT_TRUE(driver.adopt(new AddOne(nullptr)));
    unsigned seen = 0;
    driver.feedAudio(kIn, [&](int64_t, int32_t count, float* out) {
        seen = _mm_getcsr();
        std::fill_n(out, count, 0.0f);
    }, 0);
    unsigned const saved = _mm_getcsr();
    _mm_setcsr(saved & ~kModes);
    unsigned const before = _mm_getcsr();
    driver.run(16);
    unsigned const after = _mm_getcsr();
    _mm_setcsr(saved);
    EXPECT_EQ(seen & kModes, kModes);
    EXPECT_EQ(after, before);
}
#endif

}  // namespace
