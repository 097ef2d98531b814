/*
 * Constructors that bind each conversion module's pins to the host by the indices of the module's
 * Pin enum; the conversion itself happens in the header's onSetPins and convert.
 */
#include "modules/conversion/dsp_type_conversions.h"

SemDspFloatToDspInt::SemDspFloatToDspInt(gmpi::IMpUnknown* host) : DspTypeToDspTypeBase(host) {
    initializePin(kIn, In);
    initializePin(kRounding, Rounding);
    initializePin(kOut, Out);
}

SemDspFloatToDspString::SemDspFloatToDspString(gmpi::IMpUnknown* host) : DspTypeToDspTypeBase(host) {
    initializePin(kIn, In);
    initializePin(kDecimals, Decimals);
    initializePin(kOut, Out);
}

// Built on MpBase rather than the conversion base, because Out is a list pin.
SemDspIntToDspList::SemDspIntToDspList(gmpi::IMpUnknown* host) : MpBase(host) {
    initializePin(kIn, In);
    initializePin(kOut, Out);
}

SemDspBoolToDspString::SemDspBoolToDspString(gmpi::IMpUnknown* host) : DspTypeToDspTypeBase(host) {
    initializePin(kIn, In);
    initializePin(kInvert, Invert);
    initializePin(kNumericText, NumericText);
    initializePin(kOut, Out);
}
