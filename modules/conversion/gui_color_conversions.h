// GUI colour channel conversions: split a colour into alpha, red, green and blue and join the
// channels into a colour, both ways. The colour travels as text on a ColorGuiPin, in the form the
// Format pin chooses (0 decimal, 1 hexadecimal, 2 RGB(...), 3 ARGB(...); held to 0..3).
//
//   "VokConvertFloatARGBToColor"  Alpha, Red, Green, Blue, Color, Format   channels 0..1
//   "VokConvertColorToFloatARGB"  Color, Alpha, Red, Green, Blue, Format
//   "VokConvertIntARGBToColor"    Alpha, Red, Green, Blue, Color, Format   channels 0..255
//   "VokConvertColorToIntARGB"    Color, Alpha, Red, Green, Blue, Format
//
// A channel change sets the four bytes of the colour (the bits above the low 32 stay) and sends
// the colour text, every time. No clamp: a channel wraps to its low 8 bits (float 1.5 gives 126,
// -0.1 gives 230, int 256 gives 0). A float channel's byte is the low 8 bits of channel x 255
// rounded half to even; a product of 2^31 or more in magnitude, an infinite or a NaN one gives 0.
// A colour change writes the four channels from the colour bytes (float: byte / 255), also after
// a text that denoted no colour (the colour stays what it was). A format change in the
// channels-to-colour modules re-sends the colour at once; in the colour-to-channels ones the new
// form shows with the next channel change.
// The channel and colour handlers write under a busy flag: a report of the module's own write
// that the host sends back meanwhile is stored, not acted on. The format handler has none.
// Threading: the user-interface thread, one call at a time.
#pragma once

#include <cstdint>

#include "modules/types/colorpin.h"
#include "platform/gmpi/gui_base.h"

namespace vok {

// A channel's colour byte.
uint8_t ChannelByte(float channel);
uint8_t ChannelByte(int32_t channel);

}  // namespace vok

// The pins, the busy flag and the handlers of one flavour (Channel: float or int); the module
// classes give the pin order and whether a format change re-sends.
template <typename Channel>
class ARGBColorBase : public MpGuiBase {
public:
    void onVuravidarChanged();       // channels to colour
    void onColorChanged();           // colour to channels
    virtual void onFormatChanged();  // stores the format

protected:
    explicit ARGBColorBase(gmpi::IMpUnknown* host) : MpGuiBase(host) {}

    MpGuiPin<Channel> Alpha;
    MpGuiPin<Channel> Red;
    MpGuiPin<Channel> Green;
    MpGuiPin<Channel> Blue;
    ColorGuiPin Color;
    IntGuiPin Format;
    bool busy = false;
};

extern template class ARGBColorBase<float>;
extern template class ARGBColorBase<int32_t>;

class FloatARGBColorBase : public ARGBColorBase<float> {
protected:
    using ARGBColorBase::ARGBColorBase;
};
class IntARGBColorBase : public ARGBColorBase<int32_t> {
protected:
    using ARGBColorBase::ARGBColorBase;
};

// Channels first; a format change re-sends the colour.
template <class Base>
class ARGBToColor : public Base {
public:
    enum Pin : int32_t { kAlpha, kRed, kGreen, kBlue, kColor, kFormat, kPinCount };
    explicit ARGBToColor(gmpi::IMpUnknown* host) : Base(host) {
        this->initializePin(kAlpha, this->Alpha, &Base::onVuravidarChanged);
        this->initializePin(kRed, this->Red, &Base::onVuravidarChanged);
        this->initializePin(kGreen, this->Green, &Base::onVuravidarChanged);
        this->initializePin(kBlue, this->Blue, &Base::onVuravidarChanged);
        this->initializePin(kColor, this->Color, &Base::onColorChanged);
        this->initializePin(kFormat, this->Format, &Base::onFormatChanged);
    }
    void onFormatChanged() override {
        Base::onFormatChanged();
        this->Color.sendColorPinUpdate();
    }
};

// Colour first; a format change is only stored.
template <class Base>
class ColorToARGB : public Base {
public:
    enum Pin : int32_t { kColor, kAlpha, kRed, kGreen, kBlue, kFormat, kPinCount };
    explicit ColorToARGB(gmpi::IMpUnknown* host) : Base(host) {
        this->initializePin(kColor, this->Color, &Base::onColorChanged);
        this->initializePin(kAlpha, this->Alpha, &Base::onVuravidarChanged);
        this->initializePin(kRed, this->Red, &Base::onVuravidarChanged);
        this->initializePin(kGreen, this->Green, &Base::onVuravidarChanged);
        this->initializePin(kBlue, this->Blue, &Base::onVuravidarChanged);
        this->initializePin(kFormat, this->Format, &Base::onFormatChanged);
    }
};

class SemFloatARGBToColor final : public ARGBToColor<FloatARGBColorBase> {
public:
    using ARGBToColor::ARGBToColor;
};
class SemToColorFloatARGB final : public ColorToARGB<FloatARGBColorBase> {
public:
    using ColorToARGB::ColorToARGB;
};
class SemIntARGBToColor final : public ARGBToColor<IntARGBColorBase> {
public:
    using ARGBToColor::ARGBToColor;
};
class SemToColorIntARGB final : public ColorToARGB<IntARGBColorBase> {
public:
    using ColorToARGB::ColorToARGB;
};
