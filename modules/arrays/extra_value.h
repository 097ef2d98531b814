// SemGuiExtraValue<T> ("VokExtraValueGuiFloat" ... Int, Bool, String, Blob): one value packed
// into a "VALE" blob and unpacked again, so that a single value travels on a blob pin beside the
// arrays. A blob arriving on the data pin that decodes (converted to T) is written to the value
// pin; one that does not is ignored. A value arriving on the value pin is packed in T's own type
// and written to the data pin. Both pins send only on change.
#pragma once

#include <cstdint>

#include "modules/arrays/array_module.h"

// Pins: the "VALE" blob, the value.
template <typename T>
class SemGuiExtraValue final : public MpGuiBase {
    using Element = vok::ArrayElement<T>;

public:
    enum Pin : int32_t { kData, kValue, kPinCount };

    explicit SemGuiExtraValue(gmpi::IMpUnknown* host);

    void onDataChanged();
    void onValueChanged();

private:
    BlobGuiPin Data;
    MpGuiPin<T> Value;
    bool busy_ = false;
};

extern template class SemGuiExtraValue<float>;
extern template class SemGuiExtraValue<int>;
extern template class SemGuiExtraValue<bool>;
extern template class SemGuiExtraValue<std::wstring>;
extern template class SemGuiExtraValue<MpBlob>;
