// IString: an object that receives a text — the tooltip a part gives the host, the text a host's
// entry box gives the part. ReturnString is a ready-made one that keeps the bytes.
// Ownership: whoever asks for the text owns the object; the other side holds it only during the
// call. Threading: the user-interface thread.
#pragma once

#include <cstdint>
#include <string>

#include "platform/gmpi/unknown.h"

namespace gmpi {

inline constexpr MpGuid MP_IID_RETURNSTRING = MakeGuid("rStr");

class IString : public IMpUnknown {
public:
    // Replaces the text with size bytes of UTF-8 at data (a negative size, or null data with a
    // positive size, fails and leaves it).
    virtual ReturnCode setData(char const* data, int32_t size) = 0;

protected:
    ~IString() = default;
};

// An IString that keeps what it is given; for use on the stack (its count never deletes it).
class ReturnString final : public IString {
public:
    std::string const& str() const { return text_; }
    bool wasSet() const { return set_; }

    ReturnCode queryInterface(MpGuid const& iid, void** returnInterface) override {
        return OfferInterface<IString>(this, MP_IID_RETURNSTRING, iid, returnInterface);
    }
    int32_t addRef() override { return 1; }
    int32_t release() override { return 1; }
    ReturnCode setData(char const* data, int32_t size) override {
        if (size < 0 || (size > 0 && data == nullptr)) return MP_FAIL;
        text_.assign(data != nullptr ? data : "", size_t(size));
        set_ = true;
        return MP_OK;
    }

private:
    std::string text_;
    bool set_ = false;
};

}  // namespace gmpi
