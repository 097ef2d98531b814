// The colour text pin: parsing the four text forms (and everything that is none of them),
// the decoders on their own, sending in each form, and the pin as a host drives it.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "modules/types/colorpin.h"
#include "platform/gmpi/gui_base.h"
#include "platform/host/gui_host.h"

namespace {

using vok::host::Bytes;
using vok::host::GuiHost;

constexpr unsigned long kBefore = 0x12345678UL;  // the colour a pin holds before each case

std::string Hex(unsigned long v) {
    char text[24];
    std::snprintf(text, sizeof text, "0x%lX", v);
    return text;
}

bool Deliver(ColorGuiPin& pin, std::wstring const& text) {
    return pin.set(0, int32_t(text.size() * sizeof(wchar_t)), text.data());
}

TEST(ColorPin, NewPin) {
    ColorGuiPin pin;
    EXPECT_TRUE(pin.invalid);
    EXPECT_EQ(pin.color, 0UL);
    EXPECT_EQ(pin.format, 0);
    EXPECT_FLOAT_EQ(pin.byteScale, 0.003921569f);
    EXPECT_EQ(pin.getValue(), L"");
    EXPECT_EQ(pin.getDatatype(), gmpi::MP_STRING);
}

TEST(ColorPin, ParsesEachFormAndKeepsTheColourOtherwise) {
    struct Case {
        wchar_t const* text;
        unsigned long color;
        bool invalid;
    };
    Case const cases[] = {
        // hexadecimal: every hex digit counts, all else is skipped; 64 bits, wrapping beyond
        {L"0xFF00FF00", 0xFF00FF00UL, false},
        {L"0xff-00 ff", 0xFF00FFUL, false},
        {L"0x1FF0000FF", 0x1FF0000FFUL, false},
        {L"0x1234567890ABCDEF1", 0x234567890ABCDEF1UL, false},
        {L"0xzz", 0, false},
        // decimal: the whole value; 0 is no colour (and is stored)
        {L"4278190080", 0xFF000000UL, false},
        {L"2164195328", 0x80FF0000UL, false},
        {L"0", 0, true},
        {L"0x", 0, true},  // too short for hexadecimal: read as decimal
        {L"99999999999999999999999", 0xFFFFFFFFFFFFFFFFUL, false},  // saturates
        {L"12abc", 12, false},
        // RGB and ARGB: fields clamped to 0..255, alpha 255 for RGB
        {L"RGB(255,128,0)", 0xFFFF8000UL, false},
        {L"RGB(300,-20,7)", 0xFFFF0007UL, false},
        {L"RGB( 1, 2, 3)", 0xFF010203UL, false},
        {L"RGB(1,2,3) and more", 0xFF010203UL, false},
        {L"RGB(99999999999,0,0)", 0xFFFF0000UL, false},  // saturates before the clamp
        {L"RGB(-99999999999999999999,0,0)", 0xFF000000UL, false},
        {L"RGB(x,,)", 0xFF000000UL, false},
        {L"ARGB(128,255,0,0)", 0x80FF0000UL, false},
        {L"ARGB(0,1,2,3)", 0x00010203UL, false},
        // none of the forms: the colour stays
        {L"rgb(1,2,3)", kBefore, true},
        {L"RGB(1,2)", kBefore, true},
        {L"RGB(1,2,3", kBefore, true},
        {L"ARGB(1,2,3)", kBefore, true},
        {L"ARGB(", kBefore, true},
        {L"RGB(", kBefore, true},  // too short
        {L"0X12", 0, true},  // a leading digit without "0x": decimal 0
        {L" 12", kBefore, true},
        {L"red", kBefore, true},
        {L"\uFF10", kBefore, true},  // a fullwidth digit is no digit
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(testing::Message() << std::string(c.text, c.text + std::wcslen(c.text)));
        ColorGuiPin pin;
        pin.color = kBefore;
        pin.invalid = false;
        pin.format = 2;
        EXPECT_TRUE(Deliver(pin, c.text));
        EXPECT_EQ(Hex(pin.color), Hex(c.color));
        EXPECT_EQ(pin.invalid, c.invalid);
        EXPECT_EQ(pin.format, 2);  // parsing never changes the form
    }
}

TEST(ColorPin, RgbTextsKeepTheUpperHalf) {
    ColorGuiPin pin;
    ASSERT_TRUE(Deliver(pin, L"0x700000000"));
    ASSERT_TRUE(Deliver(pin, L"RGB(1,2,3)"));
    EXPECT_EQ(Hex(pin.color), Hex(0x7FF010203UL));
    ASSERT_TRUE(Deliver(pin, L"ARGB(9,1,2,3)"));
    EXPECT_EQ(Hex(pin.color), Hex(0x709010203UL));
}

TEST(ColorPin, SameTextParsesOnceAndMalformedValuesAreEmpty) {
    ColorGuiPin pin;
    EXPECT_TRUE(Deliver(pin, L"RGB(1,2,3)"));
    pin.color = 0;  // a second parse would restore it
    EXPECT_FALSE(Deliver(pin, L"RGB(1,2,3)"));
    EXPECT_EQ(pin.color, 0UL);

    // Bad sizes and null data read as the empty text: invalid, colour kept.
    ASSERT_TRUE(Deliver(pin, L"0x10"));
    EXPECT_TRUE(pin.set(0, -4, L"RGB(1,2,3)"));
    EXPECT_TRUE(pin.invalid);
    EXPECT_EQ(pin.color, 0x10UL);
    EXPECT_EQ(pin.getValue(), L"");
    EXPECT_FALSE(pin.set(0, 6, L"0x20"));  // not a multiple of 4: empty again, unchanged
    EXPECT_FALSE(pin.set(0, 8, nullptr));
    EXPECT_TRUE(Deliver(pin, L"0x20"));
    EXPECT_EQ(pin.color, 0x20UL);
}

TEST(ColorPin, DecodersOnTheirOwnNeedTheirDelimiters) {
    struct Case {
        wchar_t const* text;
        bool rgb;  // else ARGB
        unsigned long color;
        bool invalid;
    };
    Case const cases[] = {
        {L"(1,2,3)", true, kBefore, true},  // "(" at the start: no name before it
        {L"(1,2,3,4)", false, kBefore, true},
        {L"", true, kBefore, true},
        {L"x", false, kBefore, true},
        {L"x(1,2,3)", true, 0xFF010203UL, false},
        {L"ARGB(1,2,3)", true, 0xFF010203UL, false},  // the decoder looks only at delimiters
        {L"RGB(1,2,3,4)", false, 0x01020304UL, false},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(testing::Message() << std::string(c.text, c.text + std::wcslen(c.text)));
        ColorGuiPin pin;
        pin.color = kBefore;
        pin.invalid = false;
        if (c.rgb)
            pin.decodeRGB(c.text);
        else
            pin.decodeARGB(c.text);
        EXPECT_EQ(Hex(pin.color), Hex(c.color));
        EXPECT_EQ(pin.invalid, c.invalid);
    }
    ColorGuiPin pin;
    pin.color = kBefore;
    pin.decodeHexadecimal(L"zz");  // no digits: 0, and valid
    EXPECT_EQ(pin.color, 0UL);
    EXPECT_FALSE(pin.invalid);
}

// A GUI part with one colour pin whose handler records what the pin held when it ran.
class ColorProbe : public MpGuiBase {
public:
    explicit ColorProbe(gmpi::IMpUnknown* host) : MpGuiBase(host) { initializePin(0, Color, &ColorProbe::onColor); }
    void onColor() { seen.push_back(Color.invalid ? 0 : Color.color); }
    ColorGuiPin Color;
    std::vector<unsigned long> seen;
};

TEST(ColorPin, SendsInEachFormEveryTime) {
    GuiHost host(new ColorProbe(nullptr));
    ASSERT_TRUE(host.ok());
    ColorGuiPin& pin = host.module<ColorProbe>()->Color;
    struct Case {
        int32_t format;
        unsigned long color;
        wchar_t const* text;
    };
    Case const cases[] = {
        {1, 0xFF00FF00UL, L"0xff00ff00"},
        {1, 0x1000000ABUL, L"0xab"},  // the low 32 bits, no leading zeros
        {2, 0x80FF8001UL, L"RGB(255,128,1)"},
        {3, 0x80FF0000UL, L"ARGB(128,255,0,0)"},
        {0, 0x80FF0000UL, L"2164195328"},
        {0, 0x100000000UL, L"4294967296"},  // the whole value
        {7, 0UL, L"0"},
        {-1, 0xFFFFFFFFFFFFFFFFUL, L"18446744073709551615"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.format);
        host.clearTransmits();
        pin.format = c.format;
        pin.color = c.color;
        pin.invalid = true;
        pin.sendColorPinUpdate();
        pin.sendColorPinUpdate();  // unchanged, sent again
        EXPECT_EQ(host.transmitted<std::wstring>(0), (std::vector<std::wstring>{c.text, c.text}));
        EXPECT_EQ(pin.getValue(), c.text);
        EXPECT_TRUE(pin.invalid);  // sending parses nothing
        EXPECT_EQ(pin.color, c.color);
    }
    EXPECT_TRUE(host.module<ColorProbe>()->seen.empty());  // sending runs no handler
}

TEST(ColorPin, HostDeliveryParsesBeforeTheHandlerAndRoundTrips) {
    GuiHost host(new ColorProbe(nullptr));
    ColorProbe& probe = *host.module<ColorProbe>();
    host.set(0, L"ARGB(128,255,0,0)");
    host.set(0, L"ARGB(128,255,0,0)");  // stored once, handler still told
    host.set(0, L"nonsense");
    EXPECT_EQ(probe.seen, (std::vector<unsigned long>{0x80FF0000UL, 0x80FF0000UL, 0UL}));
    EXPECT_TRUE(host.transmits().empty());

    // Every form parses back to the colour it was made from (RGB only for opaque colours).
    for (int32_t format : {0, 1, 2, 3}) {
        for (unsigned long color : {0xFF102030UL, 0x01FEDCBAUL, 0xFF000000UL}) {
            if (format == 2 && (color >> 24) != 0xFF) continue;
            SCOPED_TRACE(testing::Message() << format << " " << Hex(color));
            ColorGuiPin out;
            out.format = format;
            out.color = color;
            out.sendColorPinUpdate();  // no owner: nothing leaves
            ColorGuiPin in;
            ASSERT_TRUE(Deliver(in, out.getValue()));
            EXPECT_FALSE(in.invalid);
            EXPECT_EQ(Hex(in.color), Hex(color));
        }
    }
}

}  // namespace
