// The audio switches on the test host: bit-exact copies, streaming flags and sleep, and for the
// output switch a table of layouts checked sample by sample against a model in which an output
// flagged not streaming holds one value (Default's with UseDefault set, else the last sample it
// carried) until the next flag, and an output that streams carries In or Default exactly.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "bare_host.h"
#include "modules/logic/midi_audio_switches.h"
#include "modules/common/switched_pins.h"
#include "support/hosts.h"

namespace {

using vok::host::DspHost;

// Tests the audio input and output switches on the test host, which records every output sample
// and streaming change. streamingAt replays a pin's recorded streaming changes up to a time to
// give its flag at that time, and ramp and wobble are the streaming test signals. The
// output-switch tests describe each case as a Layout of timed changes. checkLayout runs a layout
// at a given block size and compares every sample and flag of every output against a model
// computed from the same layout.
bool streamingAt(DspHost const& host, int32_t pin, int64_t t) {
    bool state = false;
    for (auto const& change : host.streaming(pin))
        if (change.time <= t) state = change.streaming;
    return state;
}

// Rises by 0.001 a sample from 0.001 at t = 0, so a copied sample is never zero and differs from
// its neighbours.
float ramp(int64_t t) { return 0.001f * float(t + 1); }
// A sawtooth from -0.5 up to -0.212 with period 97, unlike ramp in both sign and shape.
float wobble(int64_t t) { return -0.5f + 0.003f * float(t % 97); }

// --- input switch ------------------------------------------------------------------------------

TEST(AudioInputSwitch, CopiesTheSelectedInputAndFollowsItsStreaming) {
    using S = SemSwitchInAudio;
    for (std::wstring id : {L"VokSwitchInAudio", L"VokSwitchInLAudio"}) {
        SCOPED_TRACE(std::string(id.begin(), id.end()));
        // Blocks of 32 put the choice change at 45 in the middle of the second block.
        DspHost host = vokt::Dsp(id, {.blockSize = 32, .pinCount = S::kFirstInput + 3});
        host.streamAudio(S::kFirstInput + 0, ramp, 0);
        host.streamAudio(S::kFirstInput + 1, wobble, 0);
        host.setAudio(S::kFirstInput + 2, 0.375f, 0);
        host.set(S::kChoice, 0, 0);
        host.set(S::kChoice, 1, 45);  // mid-block
        host.set(S::kChoice, 9, 70);  // input 2 of 3: a constant
        host.run(160);
        auto const& out = host.output(S::kOut);
        for (int64_t t = 0; t < 160; ++t) {
            // Input 0 is expected up to 44, input 1 from 45 to 69, then input 2's constant 0.375.
            float expected = t < 45 ? ramp(t) : t < 70 ? wobble(t) : 0.375f;
            ASSERT_EQ(out[size_t(t)], expected) << t;
        }
        // The output streams while a streaming input is selected, and it is flagged not streaming
        // at 70, the sample at which the constant input takes over.
        EXPECT_TRUE(streamingAt(host, S::kOut, 69));
        EXPECT_FALSE(streamingAt(host, S::kOut, 70));
        // After the last flag the output is constant, so the part sleeps.
        EXPECT_TRUE(host.asleep());
    }
}

TEST(AudioInputSwitch, IsSilentWithoutInputsOrBeforeAChoice) {
    using S = SemSwitchInAudio;
    for (bool iteratorFails : {false, true}) {
        // Whether or not the host's pin iterator fails, the output stays zero, is never flagged,
        // and the part sleeps.
        DspHost host = vokt::Dsp(L"VokSwitchInAudio", {.blockSize = 32, .pinCount = 2, .pinIteratorFails = iteratorFails});
        host.set(S::kChoice, 0, 0);
        host.run(96);
        for (float sample : host.output(S::kOut)) ASSERT_EQ(sample, 0.0f);
        EXPECT_TRUE(host.streaming(S::kOut).empty());
        EXPECT_TRUE(host.asleep());
    }
}

// Before the first update of Choice no input is selected: a streaming input changes nothing.
TEST(AudioInputSwitch, IsSilentUntilTheFirstChoice) {
    using S = SemSwitchInAudio;
    vokt::BareHost host(L"VokSwitchInAudio", S::kFirstInput + 2, 16);
    // The output is prefilled with -1 so that samples the part never writes stay visible.
    std::fill_n(host.buffer(S::kFirstInput), 16, 0.5f);
    std::fill_n(host.buffer(S::kOut), 16, -1.0f);
    host.process(16, {vokt::GraphStart(), vokt::StreamEvent(4, S::kFirstInput, true)});
    float const* out = host.buffer(S::kOut);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(out[i], -1.0f) << i;  // nothing chosen a routine yet
    // From the streaming event at 4 onward, the part writes zeros.
    for (int i = 4; i < 16; ++i) EXPECT_EQ(out[i], 0.0f) << i;
    EXPECT_EQ(host.streamingCalls(S::kOut), 1);  // flagged: not streaming
    int32_t const zero = 0;
    // Choice 0 at time 0 of the next block selects the first input, whose buffer still holds 0.5
    // from the fill.
    host.process(16, {vokt::PinEvent(0, S::kChoice, &zero, 4)});
    for (int i = 0; i < 16; ++i) EXPECT_EQ(out[i], 0.5f) << i;
}

// --- output switch: layouts --------------------------------------------------------------------

struct DefaultChange {
    // This is the start of a Default state; from then on Default streams wobble when streams is
    // set, or else holds constant.
    int64_t time;
    bool streams;
    float constant;
};

// One output-switch case: timed Choice and UseDefault values and Default states, each list in time
// order. In streams ramp unless inStreams is false, in which case it holds inConstant.
struct Layout {
    char const* name;
    std::vector<std::pair<int64_t, int32_t>> choice;
    std::vector<std::pair<int64_t, bool>> useDefault;
    std::vector<DefaultChange> defaults;
    bool inStreams = true;
    float inConstant = 0.0f;
};

// The value of the last entry at or before t.
template <typename V>
V valueAt(std::vector<std::pair<int64_t, V>> const& entries, int64_t t, V fallback) {
    // Later entries overwrite earlier ones, so the list must be in time order; with no entry at or
    // before t, the answer is fallback.
    V value = fallback;
    for (auto const& [time, v] : entries)
        if (time <= t) value = v;
    return value;
}

// Sets up the host from the layout and runs it for length samples, then walks every output sample
// by sample through the model.
void checkLayout(Layout const& layout, int32_t outputs, int32_t blockSize, int64_t length) {
    using S = SemSwitchOutAudio;
    SCOPED_TRACE(layout.name);
    DspHost host = vokt::Dsp(L"VokSwitchOutAudio", {.blockSize = blockSize, .pinCount = S::kFirstOutput + outputs});
    if (layout.inStreams) {
        host.streamAudio(S::kIn, ramp, 0);
    } else {
        host.setAudio(S::kIn, layout.inConstant, 0);
    }
    // Time 0 and every time an input of the switch changes are the times at which the model takes
    // a fresh held value.
    std::vector<int64_t> events = {0};
    for (auto const& [t, v] : layout.choice) host.set(S::kChoice, v, t), events.push_back(t);
    for (auto const& [t, v] : layout.useDefault) host.set(S::kUseDefault, v, t), events.push_back(t);
    std::vector<DefaultChange> defaults = layout.defaults;
    // Default needs a state from time 0, so if the layout gives none, a constant 0 is put first.
    if (defaults.empty() || defaults.front().time != 0) defaults.insert(defaults.begin(), {0, false, 0.0f});
    for (DefaultChange const& d : defaults) {
        if (d.streams) {
            host.streamAudio(S::kDefault, wobble, d.time);
        } else {
            host.setAudio(S::kDefault, d.constant, d.time);
        }
        events.push_back(d.time);
    }
    // Sorted for the binary search below; duplicate times do no harm.
    std::sort(events.begin(), events.end());
    host.run(length);

    auto inAt = [&](int64_t t) { return layout.inStreams ? ramp(t) : layout.inConstant; };
    auto defaultAt = [&](int64_t t) {
        DefaultChange d = defaults.front();
        for (DefaultChange const& e : defaults)
            if (e.time <= t) d = e;
        // Reports whether Default streams at t, and its value at that time.
        return std::pair<bool, float>{d.streams, d.streams ? wobble(t) : d.constant};
    };
    for (int32_t k = 0; k < outputs; ++k) {
        SCOPED_TRACE("output " + std::to_string(k));
        int32_t const pin = S::kFirstOutput + k;
        std::vector<float> const& out = host.output(pin);
        ASSERT_EQ(out.size(), size_t(length));
        // This is the value a non-streaming output keeps until the next event time.
        float held = 0.0f;
        for (int64_t t = 0; t < length; ++t) {
            // Choice counts as 0 before its first entry; SelectedIndex maps its value onto one of
            // the outputs.
            int32_t sel = vok::SelectedIndex(valueAt(layout.choice, t, 0), outputs);
            bool useDefault = valueAt(layout.useDefault, t, false);
            auto [defaultStreams, defaultValue] = defaultAt(t);
            bool const flagged = std::binary_search(events.begin(), events.end(), t);
            float expected;
            bool streams;
            // The selected output carries In, whether In streams or not.
            if (k == sel) {
                expected = inAt(t);
                streams = layout.inStreams;
            } else if (useDefault && defaultStreams) {
                expected = defaultValue;
                streams = true;
            } else {
                // Not streaming: from each flag, one value until the next.
                if (flagged) held = useDefault ? defaultValue : (t == 0 ? 0.0f : out[size_t(t - 1)]);
                // Otherwise the output takes Default's value or repeats its previous sample, which
                // is 0 at t = 0. In "a switch mid-block", for example, output 0 loses the
                // selection at 45 and holds ramp(44) = 0.045.
                expected = held;
                streams = false;
            }
            // The NaN check tells a sample that was never written apart from a wrong value.
            ASSERT_FALSE(std::isnan(out[size_t(t)])) << "an unwritten sample at " << t;
            ASSERT_EQ(out[size_t(t)], expected) << "at " << t;
            ASSERT_EQ(streamingAt(host, pin, t), streams) << "streaming flag at " << t;
        }
    }
}

// Every layout runs with blocks of 32, where some changes fall on block starts, and with blocks of
// 7, where changes land at other offsets. Each run uses three outputs and 256 samples.
TEST(AudioOutputSwitch, LayoutsHoldOneValueFromEveryConstantFlag) {
    std::vector<Layout> const layouts = {
        {"a switch mid-block", {{0, 0}, {45, 1}}, {}, {}},
        {"two switches in one block", {{0, 0}, {70, 1}, {80, 2}}, {}, {}},
        {"a switch at a block start", {{0, 1}, {64, 0}, {128, 2}}, {}, {}},
        {"two switches before a fill, with Default", {{0, 0}, {70, 1}, {75, 2}}, {{0, true}}, {{0, false, 0.25f}}},
        {"UseDefault toggled", {{0, 0}}, {{0, false}, {40, true}, {100, false}, {130, true}, {160, false}},
         {{0, false, -0.75f}}},
        {"Default starts and stops streaming", {{0, 0}, {100, 2}}, {{0, true}},
         {{0, false, 0.5f}, {50, true, 0.0f}, {150, false, -0.25f}}},
        {"Default changes its constant", {{0, 1}}, {{0, true}}, {{0, false, 0.1f}, {33, false, 0.2f}, {64, false, 0.3f}}},
        {"UseDefault cleared while Default streams", {{0, 2}, {90, 0}}, {{0, true}, {60, false}}, {{0, true, 0.0f}}},
        {"a constant In", {{0, 0}, {40, 2}, {200, 1}}, {}, {}, false, 0.3f},
    };
    for (Layout const& layout : layouts)
        for (int32_t blockSize : {32, 7}) checkLayout(layout, 3, blockSize, 256);
}

// Sleep depends on whether anything streams: a constant In routed to output 1 lets the part sleep,
// while a streaming Default used for unselected outputs keeps it awake.
TEST(AudioOutputSwitch, SleepsWhenNothingStreamsAndStaysAwakeOtherwise) {
    using S = SemSwitchOutAudio;
    for (std::wstring id : {L"VokSwitchOutAudio", L"VokSwitchOutLAudio"}) {
        auto quiet = vokt::Dsp(id, {.blockSize = 32, .pinCount = S::kFirstOutput + 2});
        quiet.setAudio(S::kIn, 0.5f, 0);
        quiet.set(S::kChoice, 1, 0);
        quiet.run(256);
        EXPECT_TRUE(quiet.asleep());
        for (float sample : quiet.output(S::kFirstOutput + 1)) ASSERT_EQ(sample, 0.5f);
        // Output 0 is unselected and has no UseDefault, so it stays 0.
        for (float sample : quiet.output(S::kFirstOutput + 0)) ASSERT_EQ(sample, 0.0f);

        auto busy = vokt::Dsp(id, {.blockSize = 32, .pinCount = S::kFirstOutput + 2});
        busy.streamAudio(S::kDefault, wobble, 0);
        busy.set(S::kUseDefault, true, 0);
        busy.run(256);
        EXPECT_FALSE(busy.asleep());
    }
    // Without outputs it sleeps unless In or Default streams.
    for (bool stream : {false, true}) {
        // Here sleep follows In alone: the part is asleep when In holds a constant and awake when
        // it streams.
        DspHost host = vokt::Dsp(L"VokSwitchOutAudio", {.blockSize = 32, .pinCount = S::kPinCount});
        if (stream) host.streamAudio(S::kIn, ramp, 0);
        host.run(128);
        EXPECT_EQ(host.asleep(), !stream);
    }
}

}  // namespace
