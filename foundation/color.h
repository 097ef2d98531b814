// vok::Color: a 32-bit ARGB colour (0xAARRGGBB in the low 32 bits of one 64-bit word; in
// memory blue is the first byte, then green, red and alpha), with conversions to and from
// floats, hue-saturation-brightness (HSB) and light wavelengths, and the brighten, darken
// and blend operations of the colour modifiers and the graphics controls.
//
// Rules shared by every operation:
//   - Constructors and operations that build a colour from components leave the upper 32
//     bits 0; Color(unsigned long) keeps the word as given. Equality compares the whole word.
//   - A float component in 0 ... 1 becomes a byte by rounding value * 255 to the nearest
//     integer (halves to even) and clamping to 0 ... 255 (NaN gives 0); a byte becomes a
//     float by multiplying with 1/255.
//   - HSB components run from 0 to 1; a hue is taken modulo 1 (a hue that is not finite
//     counts as 0).
//
// Overloads taking bytes and floats side by side (Color(r, g, b, a), WithAlpha, ...) need
// typed arguments: pass uint8_t values or float values, not int literals.
//
// Plain value type: no locking, copy freely.
#pragma once

#include <cstdint>

namespace vok {

namespace ColorTag {
enum Index : uint32_t;  // the named colours, defined in foundation/namedcolors.h
}

class Color {
public:
    constexpr Color() = default;
    constexpr Color(Color const&) = default;
    constexpr Color& operator=(Color const&) = default;
    // The word as given (0xAARRGGBB in its low 32 bits).
    constexpr Color(unsigned long value) : value_(value) {}
    // The named colour's ARGB value.
    Color& operator=(ColorTag::Index const& index);

    // Opaque.
    Color(uint8_t r, uint8_t g, uint8_t b) : Color(r, g, b, uint8_t(255)) {}
    Color(uint8_t r, uint8_t g, uint8_t b, uint8_t a) { SetARGB(a, r, g, b); }
    Color(uint8_t r, uint8_t g, uint8_t b, float a) : Color(r, g, b, ByteFromFloat(a)) {}
    // Red, green and blue from hue, saturation and brightness.
    Color(float h, float s, float b, float a) : Color(h, s, b, ByteFromFloat(a)) {}
    Color(float h, float s, float b, uint8_t a);

    static Color CreateFromRGB(uint8_t r, uint8_t g, uint8_t b) { return Color(r, g, b); }
    static Color CreateFromARGB(uint8_t a, uint8_t r, uint8_t g, uint8_t b) { return Color(r, g, b, a); }
    static Color CreateFromARGBFloat(float a, float r, float g, float b);
    static Color CreateFromHSB(float a, float h, float s, float b) { return Color(h, s, b, a); }
    // Red = green = blue from the level; opaque.
    static Color CreateGreyLevel(float level);
    // The colour of light of the given wavelength (380 ... 780 nm, black elsewhere), each
    // component raised to the power gamma; opaque.
    static Color CreateFromWaveLength(double nanometres, double gamma);

    // The float rule on its own.
    static uint8_t ByteFromFloat(float value);

    // --- Queries ---------------------------------------------------------------------------
    constexpr unsigned long GetValue() const { return value_; }
    constexpr uint32_t GetARGB() const { return uint32_t(value_); }
    constexpr uint8_t GetAlpha() const { return uint8_t(value_ >> 24); }
    constexpr uint8_t GetRed() const { return uint8_t(value_ >> 16); }
    constexpr uint8_t GetGreen() const { return uint8_t(value_ >> 8); }
    constexpr uint8_t GetBlue() const { return uint8_t(value_); }
    constexpr bool IsTransparent() const { return GetAlpha() == 0; }
    constexpr bool IsOpaque() const { return GetAlpha() == 255; }
    float GetFloatAlpha() const { return GetAlpha() * kByteToFloat; }
    float GetFloatRed() const { return GetRed() * kByteToFloat; }
    float GetFloatGreen() const { return GetGreen() * kByteToFloat; }
    float GetFloatBlue() const { return GetBlue() * kByteToFloat; }
    void GetHSB(float& h, float& s, float& b) const;
    float GetHue() const;
    float GetSaturation() const;
    float GetBrightness() const;

    constexpr bool operator==(Color const& other) const { return value_ == other.value_; }
    constexpr bool operator!=(Color const& other) const { return value_ != other.value_; }

    // --- Changes in place ----------------------------------------------------------------------
    void SetARGB(uint8_t a, uint8_t r, uint8_t g, uint8_t b) {
        value_ = (unsigned long)(uint32_t(a) << 24 | uint32_t(r) << 16 | uint32_t(g) << 8 | b);
    }
    void SetAlpha(float a) { SetARGB(ByteFromFloat(a), GetRed(), GetGreen(), GetBlue()); }
    void SetRed(float r) { SetARGB(GetAlpha(), ByteFromFloat(r), GetGreen(), GetBlue()); }
    void SetGreen(float g) { SetARGB(GetAlpha(), GetRed(), ByteFromFloat(g), GetBlue()); }
    void SetBlue(float b) { SetARGB(GetAlpha(), GetRed(), GetGreen(), ByteFromFloat(b)); }
    // Each of red, green and blue becomes 255 - (255 - c) / (amount + 1), truncated; alpha
    // stays. Amount 1 moves every channel halfway to white. A NaN amount changes nothing;
    // results beyond 0 ... 255 (negative amounts) are clamped.
    void Brighten(float amount);
    // Each of red, green and blue becomes c / (amount + 1), truncated; alpha stays.
    void Darken(float amount);
    // Source-over of `over`, taken as premultiplied (no colour byte above its alpha): every
    // byte of this colour is scaled by (256 - over's alpha) / 256, then over's word is added.
    void Blend(Color const& over);

    // --- Copies with one change ------------------------------------------------------------------
    Color WithAlpha(uint8_t a) const { return Color(GetRed(), GetGreen(), GetBlue(), a); }
    Color WithAlpha(float a) const { return WithAlpha(ByteFromFloat(a)); }
    Color WithRed(uint8_t r) const { return Color(r, GetGreen(), GetBlue(), GetAlpha()); }
    Color WithRed(float r) const { return WithRed(ByteFromFloat(r)); }
    Color WithGreen(uint8_t g) const { return Color(GetRed(), g, GetBlue(), GetAlpha()); }
    Color WithGreen(float g) const { return WithGreen(ByteFromFloat(g)); }
    Color WithBlue(uint8_t b) const { return Color(GetRed(), GetGreen(), b, GetAlpha()); }
    Color WithBlue(float b) const { return WithBlue(ByteFromFloat(b)); }
    Color WithHue(float h) const;
    Color WithSaturation(float s) const;
    Color WithBrightness(float b) const;
    // Hue + delta, wrapped into 0 ... 1.
    Color WithRotatedHue(float delta) const;
    // Component * k, capped at 1.
    Color WithMultipliedSaturation(float k) const;
    Color WithMultipliedBrightness(float k) const;
    // Alpha * k, rounded and clamped.
    Color WithMultipliedAlpha(float k) const;
    Color WithBrighten(float amount) const;
    Color WithDarken(float amount) const;
    Color WithBlend(Color const& over) const;

private:
    static constexpr float kByteToFloat = 1.0f / 255.0f;

    unsigned long value_ = 0;
};

// Red, green and blue bytes of an HSB triple (the conversion under Color(h, s, b, a)).
struct RgbBytes {
    uint8_t r = 0;
    uint8_t g = 0;
    uint8_t b = 0;
};
RgbBytes HsbToRgb(float h, float s, float b);

}  // namespace vok
