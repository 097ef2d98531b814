/*
 * Implements Color's conversions. Float components become bytes through RoundByte, HsbToRgb turns
 * an HSB triple into RGB bytes, and GetHSB goes the other way. Each With... change of hue,
 * saturation or brightness reads the HSB triple, edits one component in a lambda and builds a new
 * colour from it, keeping alpha. Brighten and Darken move each colour channel towards white or
 * black, and Blend composites another colour over this one with packed 32-bit arithmetic.
 */
#include "foundation/color.h"

#include "foundation/namedcolors.h"
#include "foundation/numeric.h"

#include <cmath>

namespace vok {

namespace {

uint8_t RoundByte(float v) { return RoundTo<uint8_t>(double(v), 0, 255); }
uint8_t TruncateByte(float v) { return TruncateTo<uint8_t>(double(v), 0, 255); }

// The fractional part of a hue (0 for a value that is not finite).
float WrapHue(float h) {
    if (!std::isfinite(h)) return 0.0f;
    // floor keeps negative hues in range: -0.25 gives -0.25 - (-1) = 0.75.
    float const f = h - std::floor(h);
    return f < 1.0f ? f : 0.0f;  // h just below 0 can round up to exactly 1
}

float Capped(float v) { return v > 1.0f ? 1.0f : v; }

}  // namespace

uint8_t Color::ByteFromFloat(float value) { return RoundByte(value * 255.0f); }

RgbBytes HsbToRgb(float h, float s, float b) {
    uint8_t const v = RoundByte(b * 255.0f);
    // Zero saturation is grey: every channel equals the brightness byte, and the hue is never
    // looked at.
    if (s == 0.0f) return {v, v, v};
    // The small bias moves a product that lands a hair below a whole number, such as 0.99999994,
    // into the sector above it.
    float h6 = WrapHue(h) * 6.0f + 0.00001f;
    // A hue a hair below a whole number lands on 6 once the bias is added: that is the start
    // of the first sector again, not a seventh one.
    if (h6 >= 6.0f) h6 -= 6.0f;
    // Hue 0.5 with s = b = 1 gives h6 = 3.00001, i = 3 and f of about 0.00001, so p = 0, q = 255
    // and t = 0, and the h6 < 4 branch answers cyan (0, 255, 255).
    float const i = std::floor(h6);
    float const f = h6 - i;
    uint8_t const p = RoundByte((1.0f - s) * b * 255.0f);
    uint8_t const q = RoundByte((1.0f - s * f) * b * 255.0f);
    uint8_t const t = RoundByte((1.0f - s * (1.0f - f)) * b * 255.0f);
    if (h6 < 1.0f) return {v, t, p};
    if (h6 < 2.0f) return {q, v, p};
    if (h6 < 3.0f) return {p, v, t};
    if (h6 < 4.0f) return {p, q, v};
    if (h6 < 5.0f) return {t, p, v};
    return {v, p, q};
}

Color::Color(float h, float s, float b, uint8_t a) {
    RgbBytes const rgb = HsbToRgb(h, s, b);
    SetARGB(a, rgb.r, rgb.g, rgb.b);
}

Color& Color::operator=(ColorTag::Index const& index) {
    value_ = uint32_t(index);
    return *this;
}

Color Color::CreateFromARGBFloat(float a, float r, float g, float b) {
    return Color(ByteFromFloat(r), ByteFromFloat(g), ByteFromFloat(b), ByteFromFloat(a));
}

Color Color::CreateGreyLevel(float level) {
    uint8_t const v = ByteFromFloat(level);
    return Color(v, v, v);
}

Color Color::CreateFromWaveLength(double w, double gamma) {
    double r = 0, g = 0, b = 0;
    // The ranges share their end points and the first matching branch wins, so 440 nm takes the
    // violet branch (red 0, blue 1).
    if (w >= 380 && w <= 440) {
        r = (440 - w) / 60;
        b = 1;
    } else if (w >= 440 && w <= 490) {
        g = (w - 440) / 50;
        b = 1;
    } else if (w >= 490 && w <= 510) {
        g = 1;
        b = (510 - w) / 20;
    } else if (w >= 510 && w <= 580) {
        r = (w - 510) / 70;
        g = 1;
    } else if (w >= 580 && w <= 645) {
        r = 1;
        g = (645 - w) / 65;
    } else if (w >= 645 && w <= 780) {
        r = 1;
    }
    double factor = 1;
    // The factor fades intensity from 1 down to 0.3 over the last 80 nm at the red end and the
    // last 40 nm at the blue end.
    if (w > 700)
        factor = 0.3 + 0.7 * (780 - w) / 80;
    else if (w < 420)
        factor = 0.3 + 0.7 * (w - 380) / 40;
    // At 600 nm red is 1 and green is 45 / 65, so with gamma 1 the colour is (255, 177, 0).
    auto channel = [&](double c) { return RoundTo<uint8_t>(std::pow(c * factor, gamma) * 255, 0, 255); };
    return Color(channel(r), channel(g), channel(b));
}

// --- HSB -----------------------------------------------------------------------------------

void Color::GetHSB(float& h, float& s, float& b) const {
    int const red = GetRed(), green = GetGreen(), blue = GetBlue();
    int const max = red > green ? (red > blue ? red : blue) : (green > blue ? green : blue);
    int const min = red < green ? (red < blue ? red : blue) : (green < blue ? green : blue);
    b = float(max) / 255.0f;
    h = s = 0.0f;
    // Black returns hue and saturation 0. A grey returns saturation 0 at the next check, also with
    // hue 0, so a later WithSaturation on a grey starts from red.
    if (max == 0) return;
    s = float(max - min) / float(max);
    if (s == 0.0f) return;
    float const range = float(max - min);
    float const rc = float(max - red) / range;
    float const gc = float(max - green) / range;
    float const bc = float(max - blue) / range;
    // For magenta (255, 0, 255) red is the maximum, so h = bc - gc = 0 - 1 = -1; dividing by 6
    // gives -0.1667, which the wrap below turns into 0.8333.
    if (red == max)
        h = bc - gc;
    else if (green == max)
        h = 2.0f + rc - bc;
    else
        h = 4.0f + gc - rc;
    h /= 6.0f;
    if (h < 0.0f) h += 1.0f;
}

namespace {

struct Hsb {
    float h, s, b;
};

Hsb HsbOf(Color const& c) {
    Hsb x{};
    c.GetHSB(x.h, x.s, x.b);
    return x;
}

// A copy of the colour with its HSB components changed by `change`, alpha kept.
template <typename Change>
Color WithChangedHsb(Color const& c, Change change) {
    Hsb x = HsbOf(c);
    change(x);
    return Color(x.h, x.s, x.b, c.GetAlpha());
}

}  // namespace

float Color::GetHue() const { return HsbOf(*this).h; }
float Color::GetSaturation() const { return HsbOf(*this).s; }
float Color::GetBrightness() const { return HsbOf(*this).b; }

Color Color::WithHue(float h) const {
    return WithChangedHsb(*this, [h](Hsb& x) { x.h = h; });
}

Color Color::WithSaturation(float s) const {
    return WithChangedHsb(*this, [s](Hsb& x) { x.s = s; });
}

Color Color::WithBrightness(float b) const {
    return WithChangedHsb(*this, [b](Hsb& x) { x.b = b; });
}

Color Color::WithRotatedHue(float delta) const {
    return WithChangedHsb(*this, [delta](Hsb& x) { x.h = WrapHue(x.h + delta); });
}

Color Color::WithMultipliedSaturation(float k) const {
    return WithChangedHsb(*this, [k](Hsb& x) { x.s = Capped(x.s * k); });
}

Color Color::WithMultipliedBrightness(float k) const {
    return WithChangedHsb(*this, [k](Hsb& x) { x.b = Capped(x.b * k); });
}

Color Color::WithMultipliedAlpha(float k) const { return WithAlpha(RoundByte(float(GetAlpha()) * k)); }

// --- Brighten, darken, blend ------------------------------------------------------------------

void Color::Brighten(float amount) {
    if (std::isnan(amount)) return;
    float const k = 1.0f / (amount + 1.0f);
    // With amount 1, k = 0.5, so a channel of 100 becomes 255 - 155 * 0.5 = 177.5, truncated to
    // 177; Darken with the same amount gives 50.
    auto up = [k](uint8_t c) { return TruncateByte(255.0f - float(255 - c) * k); };
    SetARGB(GetAlpha(), up(GetRed()), up(GetGreen()), up(GetBlue()));
}

void Color::Darken(float amount) {
    if (std::isnan(amount)) return;
    float const k = 1.0f / (amount + 1.0f);
    auto down = [k](uint8_t c) { return TruncateByte(float(c) * k); };
    SetARGB(GetAlpha(), down(GetRed()), down(GetGreen()), down(GetBlue()));
}

void Color::Blend(Color const& over) {
    // Over's alpha 255 gives scale 1, which brings every byte of this colour to 0; alpha 0 gives
    // scale 256, which leaves every byte unchanged.
    uint32_t const scale = 256u - over.GetAlpha();
    uint32_t const word = GetARGB();
    // Blue and red in one pair of 16-bit lanes, green and alpha in the other.
    uint32_t const blueRed = ((word & 0x00FF00FFu) * scale >> 8) & 0x00FF00FFu;
    // Shifting right by 8 brings green to bits 0 to 7 and alpha to bits 16 to 23. Each product is
    // at most 255 * 256 = 65280, so it stays within its 16-bit lane, and the mask keeps each
    // lane's high byte, which is the scaled byte back in its own place.
    uint32_t const greenAlpha = ((word >> 8) & 0x00FF00FFu) * scale & 0xFF00FF00u;
    // Storing through uint32_t leaves the upper 32 bits of the word 0.
    value_ = uint32_t((blueRed | greenAlpha) + over.GetARGB());
}

Color Color::WithBrighten(float amount) const {
    Color c(*this);
    c.Brighten(amount);
    return c;
}

Color Color::WithDarken(float amount) const {
    Color c(*this);
    c.Darken(amount);
    return c;
}

Color Color::WithBlend(Color const& over) const {
    Color c(*this);
    c.Blend(over);
    return c;
}

}  // namespace vok
