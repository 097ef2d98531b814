/*
 * Tests vok::Color, a packed ARGB word with byte and float component access, HSB conversion in
 * both directions, copies with one component changed, brighten, darken, blend and colours from
 * wavelengths. Float components follow one rule: clamp to [0, 1], treat NaN as 0, scale by 255 and
 * round half to even. Both HSB directions are checked against python's colorsys through
 * vokt::RunPython. Hex formats the whole word so a failure prints it, and EXPECT_COLOR compares
 * two colours through that text.
 */
#include "foundation/color.h"
#include "foundation/namedcolors.h"

#include "pyjudge.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string Hex(vok::Color c) {
    char text[24];
    // %08lX prints the whole unsigned long in upper-case hex, including any bits above the low 32.
    std::snprintf(text, sizeof text, "0x%08lX", c.GetValue());
    return text;
}

// The expected value is cast to unsigned long, so a literal goes to the constructor that takes a
// whole word.
#define EXPECT_COLOR(actual, expected) EXPECT_EQ(Hex(actual), Hex(vok::Color((unsigned long)(expected))))

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

TEST(Color, ComponentsAndTheFloatRule) {
    // The uint8_t casts pick the byte-component constructor. The expected word shows that alpha
    // defaults to 255.
    vok::Color const c(uint8_t(10), uint8_t(20), uint8_t(30));
    EXPECT_COLOR(c, 0xFF0A141E);
    EXPECT_EQ(reinterpret_cast<unsigned char const*>(&c)[0], 30);  // blue first in memory
    EXPECT_EQ(vok::Color(uint8_t(0), uint8_t(0), uint8_t(0), 0.5f).GetAlpha(), 128);  // 127.5: halves to even
    // 0.5 × 255 = 127.5, which rounds to 128, giving the green byte 0x80.
    EXPECT_COLOR(vok::Color::CreateFromARGBFloat(1, 1, 0.5f, 0), 0xFFFF8000);
    EXPECT_COLOR(vok::Color::CreateGreyLevel(0.5f), 0xFF808080);
    EXPECT_TRUE(vok::Color().IsTransparent());
    EXPECT_TRUE(c.IsOpaque());
    EXPECT_FLOAT_EQ(c.GetFloatBlue(), 30.0f / 255.0f);

    // The float rule clamps, and NaN gives 0.
    struct Case { float alpha; int byte; };
    // 1/255 must come back to exactly the byte 1 under the rounding rule.
    for (Case const k : {Case{-0.2f, 0}, Case{2.0f, 255}, Case{kNaN, 0}, Case{1.0f / 255, 1}}) {
        SCOPED_TRACE(k.alpha);
        vok::Color d = c;
        d.SetAlpha(k.alpha);
        EXPECT_EQ(d.GetAlpha(), k.byte);
        // Setting alpha must leave the three colour bytes as they were.
        EXPECT_EQ(d.GetARGB() & 0xFFFFFF, 0x0A141Eu);
    }

    // The word is kept as given and compared whole; components clear the upper half.
    vok::Color const wide(0x1FF0A141EUL);
    // wide has a bit set above the low 32, so the whole-word comparison makes it unequal to c.
    EXPECT_NE(wide, c);
    // WithAlpha rebuilds the word from its components, which drops the upper bit and makes the
    // result equal to c.
    EXPECT_EQ(wide.WithAlpha(uint8_t(255)), c);
    vok::Color named;
    // Assigning a named ColorTag yields the word given for that name.
    named = vok::ColorTag::DarkSeaGreen;
    EXPECT_COLOR(named, 0xFF8FBC8B);
}

TEST(Color, HsbToRgbCases) {
    struct Case { char const* name; float h, s, b; unsigned long argb; };
    Case const cases[] = {
        {"red", 1, 1, 1, 0xFFFF0000},
        {"green at 1/3", 1.0f / 3, 1, 1, 0xFF00FF00},
        {"grey: saturation 0", 0.7f, 0, 0.5f, 0xFF808080},
        {"hue just below 1 is red, not black", 0.9999999f, 1, 1, 0xFFFF0000},
        {"hue just below 2 is red too", 1.9999999f, 1, 1, 0xFFFF0000},
        {"negative hue wraps", -0.25f, 1, 1, 0xFF8000FF},
        {"hue that is not a number counts as 0", kNaN, 1, 1, 0xFFFF0000},
        {"brightness clamps", 0, 0, 7, 0xFFFFFFFF},
        {"brightness NaN is black", 0.5f, 1, kNaN, 0xFF000000},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        // With a leading 1, every expected word has full alpha 0xFF.
        EXPECT_COLOR(vok::Color::CreateFromHSB(1, c.h, c.s, c.b), c.argb);
    }
    // In this constructor alpha is the trailing byte and is stored unchanged.
    EXPECT_EQ(vok::Color(0.5f, 1.0f, 1.0f, uint8_t(7)).GetAlpha(), 7);
}

// HSB to RGB and back against python's colorsys over a grid of hue, saturation and brightness.
TEST(Color, HsbMatchesPythonColorsys) {
    struct Hsb { float h, s, b; };
    std::vector<Hsb> grid;
    for (int h = 0; h < 24; ++h)
        for (float s : {0.0f, 0.3f, 0.75f, 1.0f})
            for (float b : {0.2f, 0.6f, 1.0f}) grid.push_back({h / 24.0f + 0.013f, s, b});
    std::vector<std::string> args;
    for (auto const& g : grid)
        for (float v : {g.h, g.s, g.b}) args.push_back(vokt::ExactText(v));
    vokt::CommandResult const judged = vokt::RunPython(
        "import colorsys, sys\n"
        "a = sys.argv[1:]\n"
        "for i in range(0, len(a), 3):\n"
        "    h, s, v = (float.fromhex(x) for x in a[i:i + 3])\n"
        "    print(*(round(c * 255) for c in colorsys.hsv_to_rgb(h, s, v)))\n",
        args);
    // If python did not run, the test stops instead of reading empty output.
    ASSERT_EQ(judged.status, 0) << "the judge " << vokt::kPython << " (colorsys) did not run";
    std::istringstream lines(judged.out);
    for (auto const& g : grid) {
        SCOPED_TRACE(testing::Message() << "h " << g.h << " s " << g.s << " b " << g.b);
        int r = -1, gr = -1, bl = -1;
        // Python rounds each channel of c × 255 with round(), which rounds half to even.
        ASSERT_TRUE(lines >> r >> gr >> bl);
        vok::Color const c = vok::Color::CreateFromHSB(1, g.h, g.s, g.b);
        // The conversion biases the hue by 1e-5 of a sector: a channel may round one step apart.
        EXPECT_NEAR(c.GetRed(), r, 1);
        EXPECT_NEAR(c.GetGreen(), gr, 1);
        EXPECT_NEAR(c.GetBlue(), bl, 1);
    }
}

TEST(Color, RgbToHsbMatchesPythonColorsys) {
    // The list includes a translucent colour. The script reads only the low 24 bits, so alpha must
    // not change what GetHSB reports.
    unsigned long const colors[] = {0xFFFF0000, 0xFF0000FF, 0xFF00FF00, 0xFF000000, 0xFFFFFFFF, 0xFF808080,
                                    0xFF123456, 0xFFFE01FF, 0xFF7F3F00, 0xFF00C0C1, 0x80FF00FE, 0xFF010203};
    std::vector<std::string> args;
    // Hex gives text with a 0x prefix, which python's int(w, 16) accepts.
    for (unsigned long c : colors) args.push_back(Hex(vok::Color(c)));
    vokt::CommandResult const judged = vokt::RunPython(
        "import colorsys, sys\n"
        "for w in sys.argv[1:]:\n"
        "    w = int(w, 16)\n"
        "    print(*('%.9f' % x for x in colorsys.rgb_to_hsv((w >> 16 & 255) / 255, (w >> 8 & 255) / 255, (w & 255) / 255)))\n",
        args);
    ASSERT_EQ(judged.status, 0) << "the judge " << vokt::kPython << " (colorsys) did not run";
    std::istringstream lines(judged.out);
    for (unsigned long c : colors) {
        SCOPED_TRACE(Hex(vok::Color(c)));
        double h = -1, s = -1, v = -1;
        ASSERT_TRUE(lines >> h >> s >> v);
        float hh, ss, bb;
        // GetHSB returns hue, saturation and brightness through its three reference arguments.
        vok::Color(c).GetHSB(hh, ss, bb);
        EXPECT_NEAR(hh, h, 1e-6);
        EXPECT_NEAR(ss, s, 1e-6);
        EXPECT_NEAR(bb, v, 1e-6);
    }
    // Pure blue has a hue of 2/3.
    EXPECT_FLOAT_EQ(vok::Color(0xFF0000FFUL).GetHue(), 2.0f / 3);
}

TEST(Color, CopiesWithOneChange) {
    vok::Color const red(0xFFFF0000UL);
    // Rotating red by 0.5 or by -1.5 both reach hue 0.5, which is cyan, because hue wraps modulo
    // 1.
    EXPECT_COLOR(red.WithRotatedHue(0.5f), 0xFF00FFFF);
    EXPECT_COLOR(red.WithRotatedHue(-1.5f), 0xFF00FFFF);
    EXPECT_COLOR(red.WithHue(1.0f / 3), 0xFF00FF00);
    EXPECT_COLOR(vok::Color(0x80FF0000UL).WithSaturation(0), 0x80FFFFFF);  // alpha kept
    EXPECT_COLOR(red.WithBrightness(0.5f), 0xFF800000);
    // 0x804040 has saturation 0.5. Times 10 is capped at 1, while brightness stays at 0x80, giving
    // 0x800000.
    EXPECT_COLOR(vok::Color(0xFF804040UL).WithMultipliedSaturation(10), 0xFF800000);  // capped at 1
    EXPECT_COLOR(red.WithMultipliedBrightness(0.5f), 0xFF800000);
    EXPECT_COLOR(red.WithMultipliedAlpha(0.5f), 0x80FF0000);
    // A negative factor clamps alpha to 0, and the colour bytes are kept.
    EXPECT_COLOR(red.WithMultipliedAlpha(-3), 0x00FF0000);
    // The float 1.0 sets blue to 255, and the byte form sets green to 1.
    EXPECT_COLOR(red.WithBlue(1.0f).WithGreen(uint8_t(1)), 0xFFFF01FF);
    EXPECT_COLOR(red, 0xFFFF0000);  // the colour itself is unchanged
}

TEST(Color, BrightenDarkenAndBlend) {
    struct Case { char const* name; unsigned long in; float amount; unsigned long brightened, darkened; };
    Case const cases[] = {
        {"amount 1: halfway", 0xFF000000, 1, 0xFF7F7F7F, 0xFF000000},
        {"white", 0xFFFFFFFF, 1, 0xFFFFFFFF, 0xFF7F7F7F},
        {"alpha kept", 0x40102030, 3, 0x40C3C7CB, 0x4004080C},
        {"amount 0: unchanged", 0xFF102030, 0, 0xFF102030, 0xFF102030},
        {"NaN: unchanged", 0xFF102030, kNaN, 0xFF102030, 0xFF102030},
        {"amount -2: clamped", 0xFF102030, -2, 0xFFFFFFFF, 0xFF000000},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_COLOR(vok::Color(c.in).WithBrighten(c.amount), c.brightened);
        EXPECT_COLOR(vok::Color(c.in).WithDarken(c.amount), c.darkened);
    }

    vok::Color const base(0xFFFFFFFFUL);
    // With an opaque overlay the base is scaled by 256 − 255 = 1, so its bytes truncate to 0 and
    // the overlay alone remains.
    EXPECT_COLOR(base.WithBlend(vok::Color(0xFF123456UL)), 0xFF123456);  // opaque over: that colour
    EXPECT_COLOR(base.WithBlend(vok::Color(0x00000000UL)), 0xFFFFFFFF);  // transparent black: unchanged
    // Half-transparent red, premultiplied: every byte scaled by 128/256, truncated, then added.
    EXPECT_COLOR(base.WithBlend(vok::Color(0x80400000UL)), 0xFFBF7F7F);
    // Here the base is scaled by 256 − 0x40 = 192. Alpha 0x80 × 192 / 256 = 0x60, plus 0x40, gives
    // 0xA0. Red 0x20 × 192 / 256 = 0x18, plus 0x10, gives 0x28.
    EXPECT_COLOR(vok::Color(0x80204060UL).WithBlend(vok::Color(0x40100000UL)), 0xA0283048);
}

TEST(Color, Wavelengths) {
    struct Case { double nm, gamma; unsigned long argb; };
    // Wavelengths outside 380 to 780 give black, the two ends are dimmed, and the 0.8 gamma raises
    // the partial green at 475.
    Case const cases[] = {
        {580, 1, 0xFFFFFF00}, {300, 1, 0xFF000000}, {800, 1, 0xFF000000}, {440, 1, 0xFF0000FF},
        {490, 1, 0xFF00FFFF}, {510, 1, 0xFF00FF00}, {645, 1, 0xFFFF0000}, {380, 1, 0xFF4C004C},
        {780, 1, 0xFF4C0000}, {475, 0.8, 0xFF00C0FF}, {std::nan(""), 1, 0xFF000000},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.nm);
        EXPECT_COLOR(vok::Color::CreateFromWaveLength(c.nm, c.gamma), c.argb);
    }
}

}  // namespace
