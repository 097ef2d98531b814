// The value, audio, text and blob patch memories on their own hosts: which pin relays to which,
// what an echo does, clearing, the DSP relays and the audio memory's glide.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "modules/arrays/patch_memory.h"
#include "patch_support.h"
#include "support/hosts.h"

namespace {

using patcht::Bytes;
using patcht::PinValue;

// NaN and infinity feed the echo and audio tests, which must keep them from spreading or looping.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

using patcht::Relay;

// One GUI memory type: its factory id, its number of pins, its host-side/module-side relay pairs
// and its clear pin.
struct Memory {
    std::wstring id;
    int32_t pinCount;
    std::vector<Relay> relays;
    // -1 matches no pin, so for memories without a clear input every pin must belong to some
    // relay.
    int32_t clear = -1;  // the pin that relays nothing
};

// The four relay pairs every value, text and blob memory has. Only the value's datatype differs.
template <class G>
std::vector<Relay> ValueRelays(int32_t valueType) {
    return {{G::kPatchValue, G::kValue, valueType},
            {G::kPatchName, G::kName, gmpi::MP_STRING},
            {G::kPatchMenuItems, G::kMenuItems, gmpi::MP_STRING},
            {G::kPatchMenuSelection, G::kMenuSelection, gmpi::MP_INT32}};
}

template <class G>
Memory WithMouseAndAnimation(std::wstring id, int32_t valueType) {
    std::vector<Relay> relays = ValueRelays<G>(valueType);
    relays.push_back({G::kPatchMouseDown, G::kMouseDown, gmpi::MP_BOOL});
    relays.push_back({G::kPatchAnimation, G::kAnimation, gmpi::MP_FLOAT32});
    return {std::move(id), G::kPinCount, relays};
}

template <class G>
Memory WithAnimation(std::wstring id, int32_t valueType) {
    std::vector<Relay> relays = ValueRelays<G>(valueType);
    relays.push_back({G::kPatchAnimation, G::kAnimation, gmpi::MP_FLOAT32});
    return {std::move(id), G::kPinCount, relays};
}

template <class G>
Memory Plain(std::wstring id, int32_t valueType) {
    return {std::move(id), G::kPinCount, ValueRelays<G>(valueType)};
}

template <class G>
Memory WithClear(std::wstring id, int32_t valueType) {
    return {std::move(id), G::kPinCount, ValueRelays<G>(valueType), G::kClear};
}

// Eleven GUI memory types. The audio memory has no GUI type of its own and is checked here through
// the float GUI.
std::vector<Memory> const& Memories() {
    static std::vector<Memory> const memories = {
        WithMouseAndAnimation<SemPatchMemoryGui<float>>(L"VokMemoryAudio", gmpi::MP_FLOAT32),
        WithMouseAndAnimation<SemPatchMemoryGui<float>>(L"VokMemoryFloat", gmpi::MP_FLOAT32),
        WithMouseAndAnimation<SemPatchMemoryGui<int>>(L"VokMemoryInt", gmpi::MP_INT32),
        WithMouseAndAnimation<SemPatchMemoryGui<bool>>(L"VokMemoryBool", gmpi::MP_BOOL),
        WithAnimation<SemPatchMemoryOutGui<float>>(L"VokMemoryOutFloat", gmpi::MP_FLOAT32),
        WithAnimation<SemPatchMemoryOutGui<int>>(L"VokMemoryOutInt", gmpi::MP_INT32),
        WithAnimation<SemPatchMemoryOutGui<bool>>(L"VokMemoryOutBool", gmpi::MP_BOOL),
        WithClear<SemPatchMemorySBGui<std::wstring>>(L"VokMemoryString", gmpi::MP_STRING),
        WithClear<SemPatchMemorySBGui<MpBlob>>(L"VokMemoryBlob", gmpi::MP_BLOB),
        Plain<SemPatchMemoryOutSBGui<std::wstring>>(L"VokMemoryOutString", gmpi::MP_STRING),
        Plain<SemPatchMemoryOutSBGui<MpBlob>>(L"VokMemoryOutBlob", gmpi::MP_BLOB),
    };
    return memories;
}

// Narrows each wide character by cast, which keeps the ASCII ids readable in trace messages.
std::string Narrow(std::wstring const& text) { return std::string(text.begin(), text.end()); }

// After each pair is checked with ExpectRelay, both of its pins are marked. Every pin below
// pinCount must then be marked unless it is the clear pin, so a pin without a relay, or a relay
// missing from the table, fails.
TEST(PatchMemoryGui, EveryPinRelaysToItsPartnerAndNothingElse) {
    for (Memory const& memory : Memories()) {
        SCOPED_TRACE(Narrow(memory.id));
        std::vector<bool> covered(size_t(memory.pinCount), false);
        for (Relay const& relay : memory.relays) {
            patcht::ExpectRelay(memory.id, relay);
            covered[size_t(relay.patchPin)] = covered[size_t(relay.pin)] = true;
        }
        // Every pin but the text and blob memories' clear input is a relay.
        for (int32_t pin = 0; pin < memory.pinCount; ++pin)
            EXPECT_EQ(covered[size_t(pin)], pin != memory.clear) << "pin " << pin;
    }
}

TEST(PatchMemoryGui, EchoesEndAtThePinThatHoldsTheValue) {
    using G = SemPatchMemoryGui<float>;
    // The host hands every transmitted value straight back to its pin.
    for (float value : {2.0f, kNaN, -0.0f, kInf}) {
        SCOPED_TRACE(value);
        auto host = vokt::Gui(L"VokMemoryFloat", {.echo = true});
        // Module side, then host side, then module side again with the same value. The first write
        // is relayed once to the host side; the echo and both later writes find the value already
        // held and relay nothing.
        host.set(G::kValue, value);
        host.set(G::kPatchValue, value);
        host.set(G::kValue, value);
        // -0 equals the +0 the pins start with: nothing at all; the others once, on the host side.
        EXPECT_EQ(host.transmits().size(), value == 0.0f ? 0u : 1u);
        // NaN and infinity leave the error log empty, just as finite values do.
        EXPECT_TRUE(host.errors().empty());
    }
    // A NaN of another payload is still a NaN: unchanged.
    auto host = vokt::Gui(L"VokMemoryFloat");
    host.set(G::kPatchValue, kNaN);
    host.set(G::kValue, -kNaN);
    EXPECT_EQ(host.transmits().size(), 1u);
    EXPECT_TRUE(std::isnan(PinValue<float>(host, G::kPatchValue)));
}

TEST(PatchMemoryGui, ThePinNotifiedLastWinsOnBothSides) {
    using G = SemPatchMemoryGui<int>;
    for (bool hostSideLast : {false, true}) {
        SCOPED_TRACE(hostSideLast);
        auto host = vokt::Gui(L"VokMemoryInt");
        // The two sides hold different values (stored without their handlers), then the host
        // delivers each side's value, one after the other.
        auto* ui = dynamic_cast<MpGuiBase*>(host.part());
        Bytes const one = vok::host::EncodeValue(int32_t(1)), two = vok::host::EncodeValue(int32_t(2));
        ui->setPin(G::kPatchValue, 0, 4, one.data());
        ui->setPin(G::kValue, 0, 4, two.data());
        // With hostSideLast true, the module side is notified first with the 2 it already holds,
        // then the host side with 1, and both sides end at 1. With it false, the order and values
        // swap and both end at 2.
        int32_t const first = hostSideLast ? G::kValue : G::kPatchValue;
        int32_t const last = hostSideLast ? G::kPatchValue : G::kValue;
        int32_t const lastValue = hostSideLast ? 1 : 2;
        host.set(first, hostSideLast ? 2 : 1);
        host.set(last, lastValue);
        EXPECT_EQ(PinValue<int32_t>(host, G::kPatchValue), lastValue);
        EXPECT_EQ(PinValue<int32_t>(host, G::kValue), lastValue);
    }
}

TEST(PatchMemoryGui, ClearEmptiesTheHostSideThenTheModuleSide) {
    using S = SemPatchMemorySBGui<std::wstring>;
    auto host = vokt::Gui(L"VokMemoryString");
    // The relay copies "kept" to the module side too, so clear has a value to empty on each side.
    // Clearing the log then leaves only the clear's own transmits to count.
    host.set(S::kPatchValue, L"kept");  // relayed to the module side
    host.clearTransmits();
    host.set(S::kClear, true);
    // Two transmits: empty bytes on the host side first, then on the module side.
    ASSERT_EQ(host.transmits().size(), 2u);
    EXPECT_EQ(host.transmits()[0].pin, S::kPatchValue);
    EXPECT_EQ(host.transmits()[1].pin, S::kValue);
    EXPECT_TRUE(host.transmits()[0].bytes.empty() && host.transmits()[1].bytes.empty());
    // True again, false, or true with both sides already empty: nothing.
    host.set(S::kClear, true);
    host.set(S::kClear, false);
    host.set(S::kClear, true);
    EXPECT_EQ(host.transmits().size(), 2u);

    // Only the host side held a value (the module side was emptied without the relay).
    using B = SemPatchMemorySBGui<MpBlob>;
    // Here only the host side holds bytes. A false clear does nothing, and a true one sends just
    // the host side, because the module side is already empty.
    auto blob = vokt::Gui(L"VokMemoryBlob");
    auto* ui = dynamic_cast<MpGuiBase*>(blob.part());
    unsigned char const bytes[] = {9, 8};
    ui->setPin(B::kPatchValue, 0, 2, bytes);
    blob.set(B::kClear, false);
    EXPECT_TRUE(blob.transmits().empty());
    blob.set(B::kClear, true);
    ASSERT_EQ(blob.transmits().size(), 1u);
    EXPECT_EQ(blob.transmits()[0].pin, B::kPatchValue);
}

TEST(PatchMemoryGui, EqualBlobsAndTextsAreNotSentOn) {
    using B = SemPatchMemoryOutSBGui<MpBlob>;
    auto host = vokt::Gui(L"VokMemoryOutBlob");
    // The blob has zero bytes inside and at its end, so equality must cover its full size.
    Bytes const blob{0, 1, 2, 0};
    host.setRaw(B::kValue, blob);
    host.setRaw(B::kPatchValue, Bytes(blob));  // a copy, same size and bytes
    host.setRaw(B::kValue, Bytes{});           // emptied only by an empty value
    // The module-side blob and the later empty blob are each relayed once; the equal copy on the
    // host side relays nothing back, so the module-side pin never transmits.
    EXPECT_EQ(host.transmits(B::kPatchValue).size(), 2u);
    EXPECT_TRUE(host.transmits(B::kValue).empty());

    using S = SemPatchMemoryOutSBGui<std::wstring>;
    auto text = vokt::Gui(L"VokMemoryOutString");
    // A long text with characters above U+FFFF goes from the host side to the module side once;
    // the equal text arriving on the module side is not sent back.
    std::wstring const wide = L"\U0001F600 \U0010FFFF" + std::wstring(1000, L'x');
    text.set(S::kPatchValue, wide);
    text.set(S::kValue, wide);
    EXPECT_EQ(text.transmitted<std::wstring>(S::kValue), std::vector<std::wstring>{wide});
    EXPECT_TRUE(text.transmits(S::kPatchValue).empty());
}

// The DSP relays, one case per value type.
template <typename T>
void CheckDspRelay(std::wstring const& id, T const& a, T const& b) {
    using D = SemPatchMemoryDsp<T>;
    SCOPED_TRACE(Narrow(id));
    auto host = vokt::Dsp(id, {.blockSize = 32});
    host.run(32);
    // Until a value arrives the output holds the zero value (sent at the start).
    ASSERT_EQ(host.values<T>(D::kValue), std::vector<T>{gmpi::PinTraits<T>::zero()});
    host.set(D::kPatchValue, a, 40);
    // A second arrival of the same value sends nothing.
    host.set(D::kPatchValue, a, 50);  // the same again: nothing
    host.set(D::kPatchValue, b, 70);
    host.run(64);
    std::vector<vok::host::PinSend> sends = host.sends(D::kValue);
    // Times count from the host's start: the second run covers samples 32 to 95, so the sends at
    // 40 and 70 fall exactly on their events.
    ASSERT_EQ(sends.size(), 3u);
    EXPECT_EQ(sends[1].time, 40);  // at the event's own position
    EXPECT_EQ(sends[2].time, 70);
    EXPECT_EQ(host.values<T>(D::kValue), (std::vector<T>{gmpi::PinTraits<T>::zero(), a, b}));
}

TEST(PatchMemoryDsp, PassesOnEachNewValueOnce) {
    CheckDspRelay<float>(L"VokMemoryFloat", 1.5f, -2.0f);
    CheckDspRelay<float>(L"VokMemoryOutFloat", 3.0f, 4.0f);
    CheckDspRelay<int>(L"VokMemoryInt", -7, 7);
    CheckDspRelay<int>(L"VokMemoryOutInt", 1, 2);
    CheckDspRelay<bool>(L"VokMemoryBool", true, false);
    CheckDspRelay<bool>(L"VokMemoryOutBool", true, false);
    CheckDspRelay<std::wstring>(L"VokMemoryString", L"a\U0001F600", L"");
    CheckDspRelay<std::wstring>(L"VokMemoryOutString", L"x", L"y");
    unsigned char const bytes[] = {1, 2, 3};
    // The second blob is a prefix of the first, so a change of size alone must count as a new
    // value. The output-blob case ends on an empty blob.
    CheckDspRelay<MpBlob>(L"VokMemoryBlob", MpBlob(3, bytes), MpBlob(2, bytes));
    CheckDspRelay<MpBlob>(L"VokMemoryOutBlob", MpBlob(1, bytes), MpBlob());
}

// The audio memory.
using A = SemPatchMemoryAudio;

// DSP host for the audio memory, using blocks of 64. Smoothing and the first value arrive at
// sample 0 and one block runs, so a test's events come after the start value has been taken. out()
// is the whole output so far, indexed from the host's start.
struct AudioMemory {
    explicit AudioMemory(int32_t smoothing, float sampleRate = 44100.0f, float initialVolts = 0.0f)
        : host(vokt::Dsp(L"VokMemoryAudio", {.sampleRate = sampleRate, .blockSize = 64})) {
        host.set(A::kSmoothing, smoothing, 0);
        host.set(A::kPatchValue, initialVolts, 0);
        host.run(64);
    }
    std::vector<float> const& out() const { return host.output(A::kAudio); }
    vok::host::DspHost host;
};

TEST(PatchMemoryAudio, TransitionTimesOfTheSmoothingChoices) {
    // Choice 1 gives 4 samples at 48 kHz, choice 3 gives 30 ms (1440 samples at 48 kHz), and
    // choice 5 gives 50 ms (2205 samples at 44.1 kHz). Any choice outside 1 to 5 gives no
    // transition.
    EXPECT_EQ(vok::PatchMemoryTransitionSamples(1, 48000.0f), 4.0f);
    EXPECT_EQ(vok::PatchMemoryTransitionSamples(3, 48000.0f), 1440.0f);
    EXPECT_EQ(vok::PatchMemoryTransitionSamples(5, 44100.0f), 2205.0f);
    for (int32_t other : {0, 6, -1, 1000})
        EXPECT_EQ(vok::PatchMemoryTransitionSamples(other, 44100.0f), 0.0f) << other;
}

TEST(PatchMemoryAudio, SmoothingOneGlidesOverFourSamples) {
    AudioMemory memory(1);
    // 2 V becomes a level of 0.2, reached in four equal steps of 0.05. The event's own sample
    // already takes the first step, so the target holds from sample 103.
    memory.host.set(A::kPatchValue, 2.0f, 100);
    memory.host.run(64);
    std::vector<float> const& out = memory.out();
    EXPECT_EQ(out[99], 0.0f);
    EXPECT_FLOAT_EQ(out[100], 0.05f);
    EXPECT_FLOAT_EQ(out[101], 0.1f);
    EXPECT_FLOAT_EQ(out[102], 0.15f);
    for (size_t k = 103; k < out.size(); ++k) ASSERT_EQ(out[k], 0.2f) << k;
}

TEST(PatchMemoryAudio, GlidesOverTheChosenMillisecondsToTheExactTarget) {
    for (float rate : {44100.0f, 48000.0f}) {
        for (int32_t choice = 2; choice <= 5; ++choice) {
            SCOPED_TRACE(std::to_string(rate) + " Hz, choice " + std::to_string(choice));
            float const ms = 10.0f * float(choice);
            // Glide length is rate × ms / 1000, truncated: 20 ms at 44.1 kHz gives 882 samples.
            auto const glide = int64_t(rate * ms / 1000.0f);
            AudioMemory memory(choice, rate, 1.0f);
            // The event falls inside the second block rather than on a block boundary.
            int64_t const at = 64 + 13;
            memory.host.set(A::kPatchValue, 5.0f, at);
            memory.host.run(glide + 200);
            std::vector<float> const& out = memory.out();
            float const start = 0.1f, target = 0.5f;
            EXPECT_EQ(out[size_t(at - 1)], start);
            // Step k of the glide lands on sample at + k - 1, valued start + k × (target − start)
            // / glide. For example, at 48 kHz with choice 2, step 480 of 960 gives 0.3. From step
            // glide on, the output equals the target exactly.
            for (int64_t k = 1; k < glide; ++k) {
                float expected = start + float(k) * (target - start) / float(glide);
                ASSERT_NEAR(out[size_t(at + k - 1)], expected, 1e-4) << k;
            }
            for (int64_t k = glide; k < glide + 100; ++k) ASSERT_EQ(out[size_t(at + k - 1)], target) << k;
        }
    }
    // 30 ms at 48 kHz: 1440 samples.
    AudioMemory memory(3, 48000.0f);
    memory.host.set(A::kPatchValue, 10.0f, 64);
    memory.host.run(1600);
    // Sample 64 + 1438 is step 1439, still short of the target; sample 64 + 1439 is step 1440,
    // exactly 1.0 (10 V × 0.1).
    EXPECT_LT(memory.out()[64 + 1438], 1.0f);
    EXPECT_EQ(memory.out()[64 + 1439], 1.0f);
}

TEST(PatchMemoryAudio, VoltsBecomeLevelsAndTheFirstValueIsTakenAtOnce) {
    for (int32_t smoothing : {0, 5, 6, -1}) {
        SCOPED_TRACE(smoothing);
        AudioMemory memory(smoothing, 44100.0f, 10.0f);
        // The first value is taken at once whatever the smoothing, so 10 V reads 1.0 from sample
        // 0.
        EXPECT_EQ(memory.out()[0], 1.0f);
        memory.host.set(A::kPatchValue, -5.0f, 100);
        memory.host.run(64);
        // Smoothing 0, 6 and -1 give no transition, so -5 V jumps to -0.5 at its own sample.
        // Smoothing 5 glides over 50 ms, so it is not checked here.
        if (smoothing != 5) {
            EXPECT_EQ(memory.out()[99], 1.0f);
            EXPECT_EQ(memory.out()[100], -0.5f);  // at the sample of the event
        }
    }
}

TEST(PatchMemoryAudio, ValuesThatAreNotFiniteLeaveTheLevelAlone) {
    for (int32_t smoothing : {0, 2}) {
        SCOPED_TRACE(smoothing);
        AudioMemory memory(smoothing, 44100.0f, 2.0f);
        memory.host.set(A::kPatchValue, kNaN, 64);
        memory.host.set(A::kPatchValue, kInf, 200);
        memory.host.set(A::kPatchValue, 3e38f, 300);  // finite, and so is its level
        memory.host.set(A::kPatchValue, -kInf, 400);
        memory.host.set(A::kPatchValue, 4.0f, 2000);
        memory.host.run(6000);
        std::vector<float> const& out = memory.out();
        for (size_t k = 0; k < out.size(); ++k) ASSERT_TRUE(std::isfinite(out[k])) << k;
        // The level is still 0.2 from the initial 2 V just before the 3e38 event, showing that NaN
        // and +inf changed nothing. The 4 V at 2000 has finished its glide well before the run
        // ends.
        EXPECT_EQ(out[299], 0.2f);
        EXPECT_EQ(out.back(), 0.4f);
    }
    // A first value of NaN leaves the output at rest.
    auto host = vokt::Dsp(L"VokMemoryAudio");
    host.set(A::kPatchValue, kNaN, 0);
    host.run(64);
    for (float sample : host.output(A::kAudio)) ASSERT_EQ(sample, 0.0f);
}

TEST(PatchMemoryAudio, StreamsOnlyWhileGliding) {
    AudioMemory memory(1);
    memory.host.set(A::kPatchValue, 2.0f, 100);
    memory.host.run(640);
    std::vector<vok::host::StreamingChange> changes = memory.host.streaming(A::kAudio);
    // The output streams only during the glide: it switches on at the event's sample and off on
    // the sample that reaches the target. After that the module goes to sleep.
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_EQ(changes[0].time, 100);
    EXPECT_TRUE(changes[0].streaming);
    EXPECT_EQ(changes[1].time, 103);  // the sample that reaches the target
    EXPECT_FALSE(changes[1].streaming);
    EXPECT_TRUE(memory.host.asleep());
}

}  // namespace
