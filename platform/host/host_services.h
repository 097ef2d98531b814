// What the hosts share: creating parts through a factory entry, the shared-memory store, file-name
// resolution, value bytes of the five value types, and the text forms hosts print.
// Ownership: noted per item. Threading: the store locks; everything else is one thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/gmpi/factory.h"
#include "platform/gmpi/pin_traits.h"
#include "platform/gmpi/utf8.h"

namespace vok::host {

using Bytes = std::vector<unsigned char>;

// The bundle's entry point (MP_GetFactory), passed in so that this library needs no bundle.
using FactoryEntry = gmpi::ReturnCode (*)(void** returnInterface);

struct Registration {
    int32_t kind;
    std::wstring id;
};

// Every registration of the factory behind the entry, in registration order.
std::vector<Registration> ListRegistrations(FactoryEntry entry);

// A new part of the kind through the factory: the caller receives its one reference; null with a
// message in *error when the factory fails or the part lacks its kind's interface.
gmpi::IMpUnknown* CreatePart(FactoryEntry entry, std::wstring_view id, int32_t kind, std::string* error);

// Named blocks shared by every host that holds the store: one block per name and sample rate.
class SharedMemoryStore {
public:
    // needsInitialise is 1 for the first asker only; a later ask for more bytes than the block
    // holds fails, as do an empty name and a size below 1. Blocks start zeroed and stay put.
    gmpi::ReturnCode allocate(wchar_t const* name, float sampleRate, int32_t size, void** returnPointer,
                              int32_t& needsInitialise);

private:
    struct Block {
        std::unique_ptr<std::max_align_t[]> memory;
        int32_t size;
    };
    std::mutex mutex_;
    std::map<std::pair<std::wstring, uint32_t>, Block> blocks_;
};

// Turns a short file name into a full one; nullopt when it cannot.
using Resolver = std::function<std::optional<std::wstring>(std::wstring const& name)>;

// The host side of file-name resolution: MP_OK with the NUL-terminated full name in out (at most
// maxChars characters in all), else MP_FAIL with out untouched, also when the name does not fit.
// A null resolver resolves every non-empty name to itself.
gmpi::ReturnCode ResolveInto(Resolver const& resolver, wchar_t const* name, int32_t maxChars, wchar_t* out);

// The bytes of a value as they travel on a pin, and back.
template <typename T>
Bytes EncodeValue(T const& value) {
    auto const* bytes = static_cast<unsigned char const*>(gmpi::PinTraits<T>::data(value));
    int32_t size = gmpi::PinTraits<T>::size(value);
    return size > 0 ? Bytes(bytes, bytes + size) : Bytes{};
}
template <typename T>
std::optional<T> DecodeValue(Bytes const& bytes) {
    T value = gmpi::PinTraits<T>::zero();
    if (!gmpi::PinTraits<T>::decode(bytes.data(), int32_t(bytes.size()), value)) return std::nullopt;
    return value;
}

// Whether a value type fits a pin's data type (an int also fits a list pin).
template <typename T>
bool FitsDatatype(int32_t datatype) {
    return datatype == gmpi::PinTraits<T>::datatype ||
           (datatype == gmpi::MP_ENUM && gmpi::PinTraits<T>::datatype == gmpi::MP_INT32);
}

// UTF-8 of wide text, and back (platform/gmpi/utf8.h: the conversion the modules use too).
using gmpi::FromUtf8;
using gmpi::ToUtf8;

}  // namespace vok::host
