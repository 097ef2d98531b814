// The per-voice GUI pins: one blob or float per voice, change detection by bytes, voices
// and sizes outside what a slot holds, and the pins as a host drives them.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "modules/types/voicepin.h"
#include "platform/gmpi/gui_base.h"
#include "platform/host/gui_host.h"

namespace {

using BlobPin = MpGuiArrayPin<MpBlob, 128>;
using FloatPin = MpGuiArrayPin<float, 128>;

bool SetFloat(FloatPin& pin, int32_t voice, float v) { return pin.set(voice, 4, &v); }
float GetFloat(FloatPin const& pin, int32_t voice) {
    float v;
    std::memcpy(&v, pin.rawData(voice), 4);
    return v;
}

TEST(VoicePin, NewPins) {
    BlobPin blobs;
    FloatPin floats;
    EXPECT_EQ(blobs.getDatatype(), 10);
    EXPECT_EQ(floats.getDatatype(), 6);
    EXPECT_EQ(blobs.getIndex(), -1);
    EXPECT_EQ(blobs.getOwner(), nullptr);
    for (int32_t voice : {0, 3, 127}) {
        SCOPED_TRACE(voice);
        EXPECT_EQ(blobs.rawSize(voice), 0);
        EXPECT_EQ(blobs.rawData(voice), nullptr);
        EXPECT_EQ(floats.rawSize(voice), 4);
        EXPECT_EQ(GetFloat(floats, voice), 0.0f);
        EXPECT_FALSE(std::signbit(GetFloat(floats, voice)));
    }
}

TEST(VoicePin, FloatsCompareBitwise) {
    float const nan1 = std::numeric_limits<float>::quiet_NaN();
    uint32_t const otherNanBits = 0x7FC00001u;
    float nan2;
    std::memcpy(&nan2, &otherNanBits, 4);

    FloatPin pin;
    struct Step {
        float value;
        bool changed;
    };
    Step const steps[] = {{0.5f, true}, {0.5f, false}, {0.0f, true}, {-0.0f, true}, {-0.0f, false},
                          {nan1, true}, {nan1, false}, {nan2, true}, {1.0f, true}};
    for (Step const& s : steps) {
        SCOPED_TRACE(s.value);
        EXPECT_EQ(SetFloat(pin, 3, s.value), s.changed);
        EXPECT_EQ(std::memcmp(pin.rawData(3), &s.value, 4), 0);
    }
    EXPECT_EQ(GetFloat(pin, 2), 0.0f);  // neighbours untouched
    EXPECT_EQ(GetFloat(pin, 4), 0.0f);
    EXPECT_EQ(pin.rawData(), pin.rawData(0));  // the base's single-value view is voice 0
}

TEST(VoicePin, BlobsCompareBySizeAndBytes) {
    BlobPin pin;
    unsigned char const a[] = {1, 2, 3, 4};
    unsigned char const b[] = {1, 2, 3, 5};
    EXPECT_FALSE(pin.set(5, 0, nullptr));  // empty on empty
    EXPECT_TRUE(pin.set(5, 4, a));
    EXPECT_FALSE(pin.set(5, 4, a));
    EXPECT_TRUE(pin.set(5, 3, a));  // a prefix is a change
    EXPECT_TRUE(pin.set(5, 4, b));
    ASSERT_EQ(pin.rawSize(5), 4);
    EXPECT_EQ(std::memcmp(pin.rawData(5), b, 4), 0);
    EXPECT_NE(pin.rawData(5), static_cast<void const*>(b));  // a copy
    // Its own bytes handed back are no change.
    EXPECT_FALSE(pin.set(5, 4, pin.rawData(5)));
    EXPECT_TRUE(pin.set(5, 0, nullptr));
    EXPECT_EQ(pin.rawSize(5), 0);
    EXPECT_EQ(pin.rawData(5), nullptr);
    EXPECT_EQ(pin.rawSize(4), 0);
}

TEST(VoicePin, OutOfRangeVoicesAndBadSizesAreIgnored) {
    BlobPin blobs;
    FloatPin floats;
    float const one = 1.0f;
    unsigned char const bytes[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    for (int32_t voice : {-1, 128, 129, INT_MIN, INT_MAX}) {
        SCOPED_TRACE(voice);
        EXPECT_FALSE(blobs.set(voice, 4, bytes));
        EXPECT_FALSE(floats.set(voice, 4, &one));
        EXPECT_EQ(blobs.rawSize(voice), 0);
        EXPECT_EQ(blobs.rawData(voice), nullptr);
        EXPECT_EQ(floats.rawSize(voice), 0);
        EXPECT_EQ(floats.rawData(voice), nullptr);
    }
    // Only four bytes fit a float slot; the slot keeps its value.
    ASSERT_TRUE(SetFloat(floats, 0, 2.0f));
    for (int32_t size : {0, 3, 5, 8, -4}) {
        SCOPED_TRACE(size);
        EXPECT_FALSE(floats.set(0, size, bytes));
        EXPECT_EQ(GetFloat(floats, 0), 2.0f);
    }
    EXPECT_FALSE(floats.set(0, 4, nullptr));
    // A negative size or missing bytes are no blob.
    ASSERT_TRUE(blobs.set(0, 2, bytes));
    EXPECT_FALSE(blobs.set(0, -1, bytes));
    EXPECT_FALSE(blobs.set(0, 4, nullptr));
    EXPECT_EQ(blobs.rawSize(0), 2);
}

// A display-like part: a blob and a float per voice, one handler told the voice.
class VoiceProbe : public MpGuiBase {
public:
    explicit VoiceProbe(gmpi::IMpUnknown* host) : MpGuiBase(host) {
        initializePin(0, Data, &VoiceProbe::onData);
        initializePin(1, Activity, &VoiceProbe::onActivity);
    }
    void onData(int32_t voice) { log.push_back("data " + std::to_string(voice) + " " + std::to_string(Data.rawSize(voice))); }
    void onActivity(int32_t voice) { log.push_back("activity " + std::to_string(voice)); }
    BlobPin Data;
    FloatPin Activity;
    std::vector<std::string> log;
};

TEST(VoicePin, HostStoresPerVoiceThenTellsTheHandler) {
    vok::host::GuiHost host(new VoiceProbe(nullptr));
    ASSERT_TRUE(host.ok());
    VoiceProbe& probe = *host.module<VoiceProbe>();
    unsigned char const bytes[] = {9, 8, 7};
    host.set(0, MpBlob(3, bytes), 7);
    host.set(0, MpBlob(), 9);
    host.set(1, 0.25f, 127);
    host.set(0, MpBlob(3, bytes), 200);  // beyond the voices: stored nowhere
    EXPECT_EQ(probe.log, (std::vector<std::string>{"data 7 3", "data 9 0", "activity 127", "data 200 0"}));
    EXPECT_EQ(GetFloat(probe.Activity, 127), 0.25f);
    EXPECT_EQ(probe.Data.rawSize(0), 0);
    EXPECT_TRUE(host.transmits().empty());  // the pins only receive
}

}  // namespace
