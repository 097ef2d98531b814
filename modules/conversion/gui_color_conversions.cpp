#include "modules/conversion/gui_color_conversions.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

#include "foundation/numeric.h"

namespace vok {

uint8_t ChannelByte(float channel) {
    float const product = channel * 255.0f;
    // Beyond 2^31 every float is a multiple of 256, so its low byte is 0; NaN and the
    // infinities have none.
    if (!(std::fabs(product) < 2147483648.0f)) return 0;
    return uint8_t(uint64_t(RoundToInt64(product)) & 0xFFu);
}

uint8_t ChannelByte(int32_t channel) { return uint8_t(uint32_t(channel) & 0xFFu); }

}  // namespace vok

template <typename Channel>
void ARGBColorBase<Channel>::onVuravidarChanged() {
    if (busy) return;
    busy = true;
    unsigned long const argb = (unsigned long)vok::ChannelByte(Alpha.getValue()) << 24 |
                               (unsigned long)vok::ChannelByte(Red.getValue()) << 16 |
                               (unsigned long)vok::ChannelByte(Green.getValue()) << 8 |
                               (unsigned long)vok::ChannelByte(Blue.getValue());
    Color.color = (Color.color & ~0xFFFFFFFFUL) | argb;
    Color.sendColorPinUpdate();
    busy = false;
}

template <typename Channel>
void ARGBColorBase<Channel>::onColorChanged() {
    if (busy) return;
    busy = true;
    // A colour byte as a channel: float by the pin's byte scale, int as it is.
    auto const channel = [this](int shift) -> Channel {
        unsigned long const byte = (Color.color >> shift) & 0xFFUL;
        if constexpr (std::is_same_v<Channel, float>) {
            return float(byte) * Color.byteScale;
        } else {
            return Channel(byte);
        }
    };
    Alpha = channel(24);
    Red = channel(16);
    Green = channel(8);
    Blue = channel(0);
    busy = false;
}

template <typename Channel>
void ARGBColorBase<Channel>::onFormatChanged() {
    Color.format = std::clamp(Format.getValue(), 0, 3);
}

template class ARGBColorBase<float>;
template class ARGBColorBase<int32_t>;
