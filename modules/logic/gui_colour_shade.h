// The colour modifiers: SemColorBrighten moves a colour towards white, SemColorDarken towards
// black, by Amount (below 0 or NaN counts as 0; +inf reaches white or black). Both work both
// ways: a colour set on ColorOut from outside is turned back by the opposite operation and
// written into ColorIn, so a two-way link through the module stays consistent. The two
// operations are not exact inverses: a channel can lose a step on the way back.
// - ColorOut is sent in the text form Format names (clamped to 0..3); ColorIn always in form 0,
//   the decimal number. A change of Format sends ColorOut again with its present colour.
// - A colour text that does not parse leaves the pin's previous colour, and the module works
//   from that colour.
// Every colour send (each one transmitted, changed or not) runs under a busy flag: a report of
// it coming back is stored, not acted on.
// Threading: the user-interface thread, one call at a time.
#pragma once

#include <cstdint>

#include "modules/types/colorpin.h"
#include "foundation/color.h"
#include "platform/gmpi/gui_base.h"

namespace vok {

// The base of both modifiers: the pins, the handlers and the two directions as virtual steps.
class ColorModBase : public MpGuiBase {
public:
    enum Pin : int32_t { kColorIn, kAmount, kColorOut, kFormat, kPinCount };

    explicit ColorModBase(gmpi::IMpUnknown* host);

    // Turns an input colour into the output colour, and an output colour back into an input
    // colour, in place. The base leaves both unchanged.
    virtual void onColorIn(Color& colour);
    virtual void onColorOut(Color& colour);

    void onColorInChanged();
    void onColorOutChanged();
    void onFormatChanged();

protected:
    // Amount as the operations take it: never below 0, 0 for NaN.
    float amount() const;

private:
    ColorGuiPin ColorIn;
    FloatGuiPin Amount;
    ColorGuiPin ColorOut;
    IntGuiPin Format;
    bool busy_ = false;
};

}  // namespace vok

class SemColorBrighten : public vok::ColorModBase {
public:
    using ColorModBase::ColorModBase;
    void onColorIn(vok::Color& colour) override;
    void onColorOut(vok::Color& colour) override;
};

class SemColorDarken : public vok::ColorModBase {
public:
    using ColorModBase::ColorModBase;
    void onColorIn(vok::Color& colour) override;
    void onColorOut(vok::Color& colour) override;
};
