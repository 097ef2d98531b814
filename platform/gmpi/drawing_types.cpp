/*
 * Builds the sRGB-to-linear table on first use and turns packed ARGB values into linear-light
 * colours with it.
 */
#include "platform/gmpi/drawing_types.h"

#include <array>
#include <cmath>

namespace GmpiDrawing {

float SrgbToLinear(uint8_t byte) {
    static std::array<float, 256> const table = [] {
        std::array<float, 256> t{};
        for (int i = 0; i < 256; ++i) {
            double c = i / 255.0;
            // Below 0.04045 the curve is a straight line (byte 10 gives 0.0392 / 12.92 ≈ 0.00304);
            // above it the power segment applies.
            t[size_t(i)] = float(c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4));
        }
        return t;
    }();
    return table[byte];
}

Color Color::FromArgb(uint32_t argb) {
    // Alpha is not run through the table: 0x80 gives 128 / 255 ≈ 0.502.
    return Color(SrgbToLinear(uint8_t(argb >> 16)), SrgbToLinear(uint8_t(argb >> 8)), SrgbToLinear(uint8_t(argb)),
                 float(argb >> 24) * (1.0f / 255.0f));
}

}  // namespace GmpiDrawing
