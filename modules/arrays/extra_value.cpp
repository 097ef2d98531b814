/*
 * Links a "VALE" data pin to a plain value pin of T: each change handler writes the other pin
 * under the busy flag, so the echo of that write does nothing.
 */
#include "modules/arrays/extra_value.h"

using vok::BusyScope;

template <typename T>
SemGuiExtraValue<T>::SemGuiExtraValue(gmpi::IMpUnknown* host) : MpGuiBase(host) {
    initializePin(kData, Data, &SemGuiExtraValue::onDataChanged);
    initializePin(kValue, Value, &SemGuiExtraValue::onValueChanged);
}

template <typename T>
void SemGuiExtraValue<T>::onDataChanged() {
    BusyScope busy(busy_);
    if (!busy.entered()) return;
    T value = Element::Zero();
    // A blob that does not unpack leaves the value pin as it was.
    if (Element::Unpack(Data.getValue(), value)) Value = value;
}

template <typename T>
void SemGuiExtraValue<T>::onValueChanged() {
    BusyScope busy(busy_);
    if (!busy.entered()) return;
    Data = Element::Pack(Value.getValue());
}

template class SemGuiExtraValue<float>;
template class SemGuiExtraValue<int>;
template class SemGuiExtraValue<bool>;
template class SemGuiExtraValue<std::wstring>;
template class SemGuiExtraValue<MpBlob>;
