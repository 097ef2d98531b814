// GUI colour channel conversions: channel bytes against python3, the four text forms, the format
// pin in both kinds of module, colour texts to channels, and the busy flag under an echoing host.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "modules/conversion/gui_color_conversions.h"
#include "support/hosts.h"
#include "support/support.h"

namespace {

using vok::host::GuiHost;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

using ToColor = SemFloatARGBToColor;    // Alpha, Red, Green, Blue, Color, Format
using FromColor = SemToColorFloatARGB;  // Color, Alpha, Red, Green, Blue, Format

// Float channel bytes against python3: the float32 product, rounded half to even, low 8 bits;
// 0 for a product of 2^31 or more in magnitude, infinite or NaN.
TEST(GuiColor, FloatChannelBytesMatchPython) {
    VOKT_REQUIRE_TOOL(vokt::kPython);
    std::vector<float> const channels = {0.2f, 0.5f, 1.5f, -0.1f, 1e10f, 3e38f, kNaN, kInf, -kInf, 1.0f, 0.0f, -1.0f,
                                         0.33f, 8421504.0f, -8421504.5f, 8421505.0f, 1e7f, -1e7f};
    std::ostringstream asked;
    asked.precision(9);
    for (float c : channels) asked << c << '\n';
    char const* const judge = R"(
import struct, sys
f32 = lambda x: struct.unpack('f', struct.pack('f', x))[0]
for line in sys.stdin:
    p = f32(f32(float(line)) * f32(255.0))
    print(round(p) & 0xFF if abs(p) < 2**31 else 0)
)";
    vokt::CommandResult result = vokt::run({vokt::kPython, "-c", judge}, asked.str());
    ASSERT_EQ(result.status, 0);
    std::istringstream answers(result.out);
    auto host = vokt::Gui(L"VokConvertFloatARGBToColor");
    host.set(ToColor::kFormat, 1);
    for (float c : channels) {
        int want = -1;
        ASSERT_TRUE(answers >> want);
        EXPECT_EQ(vok::ChannelByte(c), want) << c;
        host.set(ToColor::kBlue, c);  // and through the module: the blue byte of the colour
        std::wstring const text = host.value<std::wstring>(ToColor::kColor);
        EXPECT_EQ(std::stoul(text.substr(2), nullptr, 16) & 0xFF, unsigned(want)) << c;
    }
    // The Part's bytes.
    EXPECT_EQ(vok::ChannelByte(0.5f), 128);
    EXPECT_EQ(vok::ChannelByte(0.2f), 51);
    EXPECT_EQ(vok::ChannelByte(1.5f), 126);
    EXPECT_EQ(vok::ChannelByte(-0.1f), 230);
}

TEST(GuiColor, IntChannelsWrap) {
    struct Case {
        int32_t channel;
        int byte;
    };
    for (Case c : {Case{255, 255}, Case{256, 0}, Case{-1, 255}, Case{INT_MIN, 0}, Case{INT_MAX, 255}, Case{300, 44}})
        EXPECT_EQ(vok::ChannelByte(c.channel), c.byte) << c.channel;
}

// The four text forms of one colour, sent on every channel change.
TEST(GuiColor, TextForms) {
    struct Case {
        int32_t format;
        wchar_t const* text;
    };
    for (Case c : {Case{2, L"RGB(255,128,0)"}, Case{3, L"ARGB(255,255,128,0)"}, Case{1, L"0xffff8000"},
                   Case{0, L"4294934528"}, Case{-2, L"4294934528"}, Case{9, L"ARGB(255,255,128,0)"}}) {
        auto host = vokt::Gui(L"VokConvertFloatARGBToColor");
        host.set(ToColor::kFormat, c.format);
        host.set(ToColor::kAlpha, 1.0f);
        host.set(ToColor::kRed, 1.0f);
        host.set(ToColor::kGreen, 0.5f);
        host.set(ToColor::kBlue, 0.0f);
        EXPECT_EQ(host.value<std::wstring>(ToColor::kColor), c.text) << c.format;
    }
    auto ints = vokt::Gui(L"VokConvertIntARGBToColor");
    ints.set(ToColor::kFormat, 1);
    ints.set(ToColor::kGreen, 2);
    ints.set(ToColor::kBlue, 3);
    EXPECT_EQ(ints.value<std::wstring>(ToColor::kColor), L"0x203");
    // Every channel change sends, also the same text again.
    ints.clearTransmits();
    ints.set(ToColor::kBlue, 259);
    EXPECT_EQ(ints.transmitted<std::wstring>(ToColor::kColor), std::vector<std::wstring>{L"0x203"});
    auto floats = vokt::Gui(L"VokConvertFloatARGBToColor");
    floats.set(ToColor::kAlpha, 1.0f);
    floats.set(ToColor::kAlpha, 1.001f);
    EXPECT_EQ(floats.transmitted<std::wstring>(ToColor::kColor),
              (std::vector<std::wstring>{L"4278190080", L"4278190080"}));
}

TEST(GuiColor, AFormatChangeResendsOnlyInTheChannelsToColourModules) {
    auto toColor = vokt::Gui(L"VokConvertIntARGBToColor");
    toColor.set(ToColor::kFormat, 2);
    toColor.set(ToColor::kRed, 10);
    toColor.clearTransmits();
    toColor.set(ToColor::kFormat, 3);
    EXPECT_EQ(toColor.transmitted<std::wstring>(ToColor::kColor), std::vector<std::wstring>{L"ARGB(0,10,0,0)"});

    auto fromColor = vokt::Gui(L"VokConvertColorToIntARGB");
    fromColor.set(FromColor::kFormat, 2);
    fromColor.set(FromColor::kRed, 10);
    fromColor.clearTransmits();
    fromColor.set(FromColor::kFormat, 3);
    EXPECT_TRUE(fromColor.transmits().empty());
    fromColor.set(FromColor::kBlue, 1);
    EXPECT_EQ(fromColor.transmitted<std::wstring>(FromColor::kColor), std::vector<std::wstring>{L"ARGB(0,10,0,1)"});
}

TEST(GuiColor, ColourTextToChannels) {
    auto host = vokt::Gui(L"VokConvertColorToFloatARGB");
    host.set(FromColor::kColor, L"ARGB(255,0,51,255)");
    EXPECT_EQ(host.value<float>(FromColor::kAlpha), 1.0f);
    EXPECT_EQ(host.value<float>(FromColor::kRed), 0.0f);
    EXPECT_EQ(host.value<float>(FromColor::kGreen), 51.0f * (1.0f / 255.0f));
    EXPECT_EQ(host.value<float>(FromColor::kBlue), 1.0f);
    // An unparsable text keeps the colour, and the channels are written from it: a channel the
    // host set between two byte steps comes back as its step.
    host.set(FromColor::kGreen, 0.33f);
    host.set(FromColor::kColor, L"not a colour");
    EXPECT_EQ(host.value<float>(FromColor::kGreen), 84.0f * (1.0f / 255.0f));
    EXPECT_EQ(host.value<float>(FromColor::kAlpha), 1.0f);

    auto ints = vokt::Gui(L"VokConvertColorToIntARGB");
    for (auto [text, a, r, g, b] : {std::tuple{L"0x80402010", 128, 64, 32, 16}, std::tuple{L"RGB(1,2,3)", 255, 1, 2, 3},
                                    std::tuple{L"16909060", 1, 2, 3, 4}, std::tuple{L"RGB(1,2", 1, 2, 3, 4}}) {
        ints.set(FromColor::kColor, text);
        EXPECT_EQ(ints.value<int32_t>(FromColor::kAlpha), a);
        EXPECT_EQ(ints.value<int32_t>(FromColor::kRed), r);
        EXPECT_EQ(ints.value<int32_t>(FromColor::kGreen), g);
        EXPECT_EQ(ints.value<int32_t>(FromColor::kBlue), b);
    }
}

// The bits above the low 32 of a parsed colour stay through a channel change.
TEST(GuiColor, HighBitsOfTheColourStay) {
    auto host = vokt::Gui(L"VokConvertColorToIntARGB");
    host.set(FromColor::kColor, L"0x1ff000000");
    host.set(FromColor::kBlue, 5);
    EXPECT_EQ(host.value<std::wstring>(FromColor::kColor), L"8573157381");  // 0x1ff000005
}

// A report of the module's own write meets the busy flag: the same values go out with and
// without an echoing host.
TEST(GuiColor, TheEchoOfAWriteIsIgnored) {
    for (wchar_t const* id : {L"VokConvertFloatARGBToColor", L"VokConvertColorToFloatARGB", L"VokConvertIntARGBToColor",
                              L"VokConvertColorToIntARGB"}) {
        std::vector<std::vector<vok::host::Transmit>> sent;
        for (bool echo : {false, true}) {
            auto host = vokt::Gui(id, {.echo = echo});
            auto* ui = dynamic_cast<MpGuiBase*>(host.part());
            bool const floats = [&] {
                gmpi::PinInfo info{};
                ui->getPinInfo(ToColor::kRed, &info);
                return info.datatype == gmpi::MP_FLOAT32;
            }();
            int32_t const color = std::wstring_view(id).find(L"ToColor") != std::wstring_view::npos
                                      ? int32_t(ToColor::kColor)
                                      : int32_t(FromColor::kColor);
            for (int32_t pin = 0; pin < 6; ++pin) {
                if (pin == color) {
                    host.set(pin, L"ARGB(1,2,3,4)");
                } else if (pin == 5) {
                    continue;  // Format: no busy flag, tested on its own
                } else if (floats) {
                    host.set(pin, 0.25f * float(pin));
                } else {
                    host.set(pin, 40 * pin);
                }
            }
            host.set(color, L"0x7f7f7f7f");
            EXPECT_TRUE(host.errors().empty());
            sent.push_back(host.transmits());
        }
        ASSERT_EQ(sent[0].size(), sent[1].size());
        for (size_t i = 0; i < sent[0].size(); ++i) EXPECT_EQ(sent[0][i].bytes, sent[1][i].bytes);
    }
}

}  // namespace
