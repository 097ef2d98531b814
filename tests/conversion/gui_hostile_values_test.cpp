// The 46 GUI pitch, note, position, colour and math modules under values a pin can carry but no
// patch should send (NaN, the infinities, 3e38, the int limits, long and non-ASCII texts), on
// every pin, with and without a host that reports every write straight back: every sequence
// ends without a protocol error, linked results stay equal, and the modules with a busy flag send
// exactly what they send without the echo.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cwchar>
#include <limits>
#include <string>
#include <vector>

#include "platform/gmpi/gui_base.h"
#include "support/hosts.h"

namespace {

using vok::host::GuiHost;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

struct Module {
    wchar_t const* id;
    bool busyFlag;      // writes under a busy flag: an echo changes nothing it sends
    int32_t out1 = -1;  // linked results, kept equal
    int32_t out2 = -1;
    bool keepsReceived = false;  // Limit: a result set from outside keeps its value
    int32_t unguarded = -1;      // a pin whose handler has no busy flag (Format)
};

std::vector<Module> const kModules = {
    {L"VokConvertGuiHzToFloat", true},
    {L"VokConvertGuiFloatToHz", true},
    {L"VokConvertGuiHzToNote", true},
    {L"VokConvertGuiNoteToHz", true},
    {L"VokConvertGuiNoteToName", true},
    {L"VokConvertGuiNameToNote", true},
    {L"VokConvertFrameIndexToPosition", false},
    {L"VokConvertDBToPosition", false},
    {L"VokConvertFloatARGBToColor", true, -1, -1, false, 5},
    {L"VokConvertColorToFloatARGB", true, -1, -1, false, 5},
    {L"VokConvertIntARGBToColor", true, -1, -1, false, 5},
    {L"VokConvertColorToIntARGB", true, -1, -1, false, 5},
    {L"VokMathAddGuiFloat", true, 2, 3},
    {L"VokMathAddGuiInt", true, 2, 3},
    {L"VokMathSubtractGuiFloat", true, 2, 3},
    {L"VokMathSubtractGuiInt", true, 2, 3},
    {L"VokMathMultiplyGuiFloat", true, 2, 3},
    {L"VokMathMultiplyGuiInt", true, 2, 3},
    {L"VokMathDivideGuiFloat", true, 2, 3},
    {L"VokMathDivideGuiInt", true, 2, 3},
    {L"VokMathPowGuiFloat", true, 2, 3},
    {L"VokMathLogGuiFloat", true, 1, 2},
    {L"VokMathExpGuiFloat", true, 1, 2},
    {L"VokMathSqrtGuiFloat", true, 1, 2},
    {L"VokMathLimitGuiFloat", true, 3, 4, true},
    {L"VokMathLimitGuiInt", true, 3, 4, true},
    {L"VokMathScaleUpGuiFloat", true, 3, 4},
    {L"VokMathScaleDownGuiFloat", true, 3, 4},
    {L"VokMathSinGuiFloat", false},
    {L"VokMathCosGuiFloat", false},
    {L"VokMathFloorGuiFloat", false},
    {L"VokMathCeilGuiFloat", false},
    {L"VokMathNearestGuiFloat", false},
    {L"VokMathAbsGuiFloat", false},
    {L"VokMathAbsGuiInt", false},
    {L"VokMathInvertGuiFloat", false},
    {L"VokMathInvertGuiInt", false},
    {L"VokMathInvertGuiBool", false},
    {L"VokMathMinGuiFloat", false},
    {L"VokMathMinGuiInt", false},
    {L"VokMathMaxGuiFloat", false},
    {L"VokMathMaxGuiInt", false},
    {L"VokMathWrapGuiFloat", false},
    {L"VokMathWrapGuiInt", false},
    {L"VokMathWithinGuiFloat", false},
    {L"VokMathWithinGuiInt", false},
};

std::string narrow(wchar_t const* id) { return std::string(id, id + std::wcslen(id)); }

// One delivery: a pin and a value of its type.
struct Step {
    int32_t pin;
    vok::host::Bytes bytes;
};

std::vector<Step> hostileSteps(MpGuiBase* ui, Module const& m) {
    std::vector<float> const floats = {kNaN, kInf, -kInf, 3e38f, -3e38f, 1e30f, -0.0f, 0.5f, kNaN, 2.0f};
    std::vector<int32_t> const ints = {INT_MIN, INT_MAX, -1, 0, INT_MIN, 7};
    std::vector<std::wstring> const texts = {L"", std::wstring(16384, L'x'), L"\u00e4\u20ac\U0001F600", L"G9", L"c#4",
                                             L"ARGB(1,2,3,4)", L"0x", L"99999999999999999999999", L"RGB(999,-5,1e9)"};
    std::vector<Step> steps;
    // Every bool pin set first, so that modules with a Reverse pin solve throughout.
    for (int32_t pin = 0; pin < ui->getPinSlots(); ++pin) {
        gmpi::PinInfo info{};
        if (ui->getPinInfo(pin, &info) == gmpi::MP_OK && info.datatype == gmpi::MP_BOOL)
            steps.push_back({pin, vok::host::EncodeValue(true)});
    }
    for (int32_t pin = 0; pin < ui->getPinSlots(); ++pin) {
        if (pin == m.unguarded) continue;
        gmpi::PinInfo info{};
        if (ui->getPinInfo(pin, &info) != gmpi::MP_OK) continue;
        switch (info.datatype) {
            case gmpi::MP_FLOAT32:
                for (float v : floats) steps.push_back({pin, vok::host::EncodeValue(v)});
                break;
            case gmpi::MP_INT32:
            case gmpi::MP_ENUM:
                for (int32_t v : ints) steps.push_back({pin, vok::host::EncodeValue(v)});
                break;
            case gmpi::MP_BOOL:
                for (bool v : {false, true, true}) steps.push_back({pin, vok::host::EncodeValue(v)});
                break;
            case gmpi::MP_STRING:
                for (std::wstring const& v : texts) steps.push_back({pin, vok::host::EncodeValue(v)});
                break;
            default: ADD_FAILURE() << "pin " << pin << " of an unexpected type";
        }
    }
    return steps;
}

template <class T>
bool sameValue(GuiHost const& host, int32_t a, int32_t b) {
    T const x = host.value<T>(a), y = host.value<T>(b);
    if constexpr (std::is_same_v<T, float>) {
        if (std::isnan(x) || std::isnan(y)) return std::isnan(x) && std::isnan(y);
    }
    return x == y;
}

TEST(GuiHostileValues, EveryModuleEndsEverySequenceAndKeepsItsLinks) {
    for (Module const& m : kModules) {
        SCOPED_TRACE(narrow(m.id));
        std::vector<std::vector<vok::host::Transmit>> sent;
        for (bool echo : {false, true}) {
            SCOPED_TRACE(echo ? "echo" : "no echo");
            auto host = vokt::Gui(m.id, {.echo = echo});
            ASSERT_TRUE(host.ok());
            auto* ui = dynamic_cast<MpGuiBase*>(host.part());
            ASSERT_NE(ui, nullptr);
            bool floats = false;
            if (m.out1 >= 0) {
                gmpi::PinInfo info{};
                ui->getPinInfo(m.out1, &info);
                floats = info.datatype == gmpi::MP_FLOAT32;
            }
            for (Step const& s : hostileSteps(ui, m)) {
                host.setRaw(s.pin, s.bytes);
                bool const linkedCheck = m.out1 >= 0 && !(m.keepsReceived && (s.pin == m.out1 || s.pin == m.out2));
                if (linkedCheck) {
                    bool const equal = floats ? sameValue<float>(host, m.out1, m.out2) : sameValue<int32_t>(host, m.out1, m.out2);
                    EXPECT_TRUE(equal) << "after pin " << s.pin;
                }
            }
            sent.push_back(host.transmits());
            // Format, which has no busy flag, on its own at the end.
            if (m.unguarded >= 0)
                for (int32_t v : {INT_MIN, INT_MAX, -1, 0, 2, 3}) host.set(m.unguarded, v);
            EXPECT_TRUE(host.errors().empty());
        }
        if (m.busyFlag) {
            ASSERT_EQ(sent[0].size(), sent[1].size());
            for (size_t i = 0; i < sent[0].size(); ++i) {
                EXPECT_EQ(sent[0][i].pin, sent[1][i].pin) << i;
                EXPECT_EQ(sent[0][i].bytes, sent[1][i].bytes) << i;
            }
        }
    }
}

}  // namespace
