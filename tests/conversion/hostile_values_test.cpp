// All 25 DSP conversion modules under values a pin can carry but no patch should send: NaN, the
// infinities, 3e38, the extreme ints, texts that read as such. Nothing hangs or trips the strict
// host, and once every input is back at an ordinary value each output shows what a fresh
// instance shows for those values: nothing stays stuck.
#include <gtest/gtest.h>

#include <climits>
#include <cwchar>
#include <functional>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "platform/gmpi/mp_base.h"
#include "routines.h"
#include "support/hosts.h"

namespace {

using vok::host::DspHost;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();
// At 8000 samples a second a round lasts a quarter second, and round r starts at r * 2000, so the
// six hostile rounds start at 0 through 10000 and the ordinary values arrive at 12000.
constexpr int64_t kRound = 2000;    // samples between rounds: longer than any take period or glide
constexpr int64_t kSettle = 16000;  // two seconds, for the slowest take rate and the sleep checks

// The 25 module ids; the test runs each of them twice, once on the default routine and once on the
// per-sample one.
wchar_t const* const kIds[] = {
    L"VokConvertAudioToDspFloat",   L"VokConvertAudioToDspInt",      L"VokConvertAudioToDspBool",
    L"VokConvertAudioToDspString",  L"VokConvertDspFloatToAudio",    L"VokConvertDspFloatToDspInt",
    L"VokConvertDspFloatToDspBool", L"VokConvertDspFloatToDspString", L"VokConvertDspIntToAudio",
    L"VokConvertDspIntToDspFloat",  L"VokConvertDspIntToDspBool",    L"VokConvertDspIntToDspString",
    L"VokConvertDspIntToDspList",   L"VokConvertDspBoolToAudio",     L"VokConvertDspBoolToDspFloat",
    L"VokConvertDspBoolToDspInt",   L"VokConvertDspBoolToDspString", L"VokConvertDspStringToAudio",
    L"VokConvertDspStringToDspFloat", L"VokConvertDspStringToDspInt", L"VokConvertDspStringToDspBool",
    L"VokConvertDspHzToVolts",      L"VokConvertDspVoltsToHz",       L"VokConvertDspHzToNote",
    L"VokConvertNoteToHz",
};

// One round of input values: setAll gives each field to every input pin of the matching datatype,
// so one round touches every input a module has.
struct Values {
    float number;
    int32_t integer;
    bool flag;
    std::wstring text;
    std::function<float(int64_t)> audio;  // null: the constant audioLevel
    // Used only when audio is null; it is then held on every audio input from the round's time on.
    float audioLevel;
};

// Six rounds, applied in order; some stream a different audio value each sample, others hold one
// level.
std::vector<Values> hostile() {
    return {
        {kNaN, INT_MIN, true, L"nan", [](int64_t) { return kNaN; }, 0},
        {kInf, INT_MAX, false, L"1e39", nullptr, kInf},
        {-kInf, -1, true, L"-inf", [](int64_t t) { return t % 2 ? kInf : -kInf; }, 0},
        {3e38f, 8, false, std::wstring(60, L'9'), nullptr, 3e38f},
        {-3e38f, 100, true, L" 1", [](int64_t t) {
             // Indexed by t % 7, so consecutive samples jump between NaN, huge values, zero, a
             // subnormal, a negative NaN and infinity.
             float const pattern[] = {kNaN, 3e38f, -3e38f, 0.0f, 1e-45f, -kNaN, kInf};
             return pattern[t % 7];
         }, 0},
        {-0.0f, INT_MIN + 1, false, L"-2147483649", nullptr, -kNaN},
    };
}

// The values every input returns to; the fresh instance gets only these, from sample 0.
Values ordinary() { return {0.5f, 1, false, L"2", nullptr, 0.05f}; }

// Reads the pin layout from the part itself, so the same routine fits all 25 modules; pins whose
// info cannot be read, output pins and unlisted datatypes are skipped.
void setAll(DspHost& host, Values const& v, int64_t at) {
    auto* part = dynamic_cast<MpPluginBase*>(host.part());
    for (int32_t pin = 0; pin < part->getPinSlots(); ++pin) {
        gmpi::PinInfo info{};
        if (part->getPinInfo(pin, &info) != gmpi::MP_OK || info.direction != gmpi::MP_IN) continue;
        switch (info.datatype) {
            case gmpi::MP_FLOAT32: host.set(pin, v.number, at); break;
            case gmpi::MP_INT32:
            // Int and enum pins both take the integer field.
            case gmpi::MP_ENUM: host.set(pin, int(v.integer), at); break;
            case gmpi::MP_BOOL: host.set(pin, v.flag, at); break;
            case gmpi::MP_STRING: host.set(pin, v.text, at); break;
            case gmpi::MP_AUDIO:
                if (v.audio) {
                    // A streamed input takes the function's value at each sample time from at
                    // onward.
                    host.streamAudio(pin, v.audio, at);
                } else {
                    host.setAudio(pin, v.audioLevel, at);
                }
                break;
            default: break;
        }
    }
}

// What each output holds at the end: an audio output's last sample, a value output's last bytes.
std::vector<std::vector<unsigned char>> outputs(DspHost const& host) {
    // Bytes rather than floats are compared, so a NaN left on both sides would still match and 0
    // and -0 would differ; audio outputs are also checked for NaN directly.
    auto* part = dynamic_cast<MpPluginBase*>(host.part());
    std::vector<std::vector<unsigned char>> held;
    for (int32_t pin = 0; pin < part->getPinSlots(); ++pin) {
        gmpi::PinInfo info{};
        if (part->getPinInfo(pin, &info) != gmpi::MP_OK || info.direction != gmpi::MP_OUT) continue;
        if (info.datatype == gmpi::MP_AUDIO) {
            float last = host.output(pin).back();
            EXPECT_FALSE(std::isnan(last)) << "audio output " << pin;
            auto const* bytes = reinterpret_cast<unsigned char const*>(&last);
            held.emplace_back(bytes, bytes + sizeof last);
        } else {
            std::vector<vok::host::PinSend> sends = host.sends(pin);
            EXPECT_FALSE(sends.empty()) << "value output " << pin;
            // An output that never sent adds an empty entry, which keeps the list pin by pin and
            // lets the comparison still run.
            held.push_back(sends.empty() ? std::vector<unsigned char>{} : sends.back().bytes);
        }
    }
    return held;
}

TEST(HostileValues, EveryModuleComesBackFromThem) {
    for (bool perSample : {false, true}) {
        for (wchar_t const* id : kIds) {
            SCOPED_TRACE(testing::Message() << std::string(id, id + std::wcslen(id))
                                            << (perSample ? ", per-sample routines" : ""));
            vok::host::DspHostOptions options{.sampleRate = 8000.0f, .blockSize = 64};
            DspHost fresh = perSample ? vokt::DspPerSample(id, options) : vokt::Dsp(id, options);
            // Both hosts come from the same factory with the same options, so they differ only in
            // the inputs they are given.
            DspHost host = perSample ? vokt::DspPerSample(id, options) : vokt::Dsp(id, options);
            ASSERT_TRUE(fresh.ok() && host.ok());

            setAll(fresh, ordinary(), 0);
            // The fresh host gets 16000 samples after its only setting; the host runs 6 * 2000 +
            // 16000 = 28000 and its last setting is at 12000, so it too has 16000 samples to
            // settle.
            fresh.run(kSettle);

            std::vector<Values> rounds = hostile();
            for (size_t r = 0; r < rounds.size(); ++r) setAll(host, rounds[r], int64_t(r) * kRound);
            setAll(host, ordinary(), int64_t(rounds.size()) * kRound);
            host.run(int64_t(rounds.size()) * kRound + kSettle);

            EXPECT_EQ(outputs(host), outputs(fresh));
        }
    }
}

}  // namespace
