/*
 * Links two colour pins through a shading step in both directions. A ColorIn report shades forward
 * into ColorOut, and a ColorOut report shades back into ColorIn. A Format report resends ColorOut
 * in the clamped text form. The busy_ flag, held for the whole of each send, makes the colour
 * handlers ignore the echo of their own write.
 */
#include "modules/logic/gui_colour_shade.h"

#include <algorithm>

#include "modules/logic/gui_switches.h"

namespace vok {

ColorModBase::ColorModBase(gmpi::IMpUnknown* host) : MpGuiBase(host) {
    initializePin(kColorIn, ColorIn, &ColorModBase::onColorInChanged);
    initializePin(kAmount, Amount, &ColorModBase::onColorInChanged);
    initializePin(kColorOut, ColorOut, &ColorModBase::onColorOutChanged);
    initializePin(kFormat, Format, &ColorModBase::onFormatChanged);
}

void ColorModBase::onColorIn(Color&) {}
void ColorModBase::onColorOut(Color&) {}

float ColorModBase::amount() const {
    float const a = Amount.getValue();
    return a > 0.0f ? a : 0.0f;  // NaN fails the test too
}

void ColorModBase::onColorInChanged() {
    // Returns at once while this module's own send is under way, so the echoed report does not
    // shade the colour a second time.
    if (busy_) return;
    OwnWriteScope busy(busy_);
    Color colour(ColorIn.color);
    onColorIn(colour);
    ColorOut.color = colour.GetValue();
    ColorOut.sendColorPinUpdate();
}

void ColorModBase::onColorOutChanged() {
    if (busy_) return;
    OwnWriteScope busy(busy_);
    Color colour(ColorOut.color);
    onColorOut(colour);
    ColorIn.color = colour.GetValue();
    ColorIn.sendColorPinUpdate();
}

void ColorModBase::onFormatChanged() {
    OwnWriteScope busy(busy_);
    // Format 7 becomes 3 (ARGB) and -2 becomes 0 (decimal), so ColorOut always goes out in a known
    // text form.
    ColorOut.format = std::clamp<int32_t>(Format.getValue(), ColorGuiPin::kDecimal, ColorGuiPin::kARGB);
    ColorOut.sendColorPinUpdate();
}

}  // namespace vok

void SemColorBrighten::onColorIn(vok::Color& colour) { colour.Brighten(amount()); }
void SemColorBrighten::onColorOut(vok::Color& colour) { colour.Darken(amount()); }
void SemColorDarken::onColorIn(vok::Color& colour) { colour.Darken(amount()); }
void SemColorDarken::onColorOut(vok::Color& colour) { colour.Brighten(amount()); }
