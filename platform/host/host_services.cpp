/*
 * Services the hosts share. Factory access fetches the factory through the entry point, lists or
 * creates from it, and releases it before returning. A mutex-guarded store hands out zeroed, named
 * shared blocks. Short names are resolved into caller buffers.
 */
#include "platform/host/host_services.h"

#include <bit>
#include <cstring>

namespace vok::host {

std::vector<Registration> ListRegistrations(FactoryEntry entry) {
    std::vector<Registration> list;
    void* found = nullptr;
    // A missing entry, a failed call or a null factory gives an empty list instead of an error.
    if (entry == nullptr || entry(&found) != gmpi::MP_OK || found == nullptr) return list;
    auto* factory = static_cast<gmpi::IMpFactory*>(found);
    int32_t count = factory->getRegistrationCount();
    for (int32_t i = 0; i < count; ++i) {
        int32_t kind = 0;
        wchar_t const* id = nullptr;
        // Registrations the factory fails on, or that have no id, are skipped, so indexes in the
        // list may differ from the factory's.
        if (factory->getRegistration(i, &kind, &id) == gmpi::MP_OK && id != nullptr) list.push_back({kind, id});
    }
    factory->release();
    return list;
}

gmpi::IMpUnknown* CreatePart(FactoryEntry entry, std::wstring_view id, int32_t kind, std::string* error) {
    auto fail = [&](std::string message) -> gmpi::IMpUnknown* {
        // Every message ends with the id and kind asked for, such as "no factory (x, kind 1)".
        if (error) *error = std::move(message) + " (" + ToUtf8(id) + ", kind " + std::to_string(kind) + ")";
        return nullptr;
    };
    void* found = nullptr;
    if (entry == nullptr || entry(&found) != gmpi::MP_OK || found == nullptr) return fail("no factory");
    auto* factory = static_cast<gmpi::IMpFactory*>(found);
    gmpi::IMpUnknown* part = nullptr;
    // The view may lack a terminating NUL, so it is copied into a string before being passed as a
    // C string.
    std::wstring key(id);
    gmpi::ReturnCode result = factory->createInstance(key.c_str(), kind, &part);
    // The factory is released whether or not creation succeeded; the returned part's reference is
    // the caller's.
    factory->release();
    if (result != gmpi::MP_OK || part == nullptr) return fail("the factory could not create the part");
    return part;
}

gmpi::ReturnCode SharedMemoryStore::allocate(wchar_t const* name, float sampleRate, int32_t size,
                                             void** returnPointer, int32_t& needsInitialise) {
    if (returnPointer == nullptr) return gmpi::MP_FAIL;
    *returnPointer = nullptr;
    needsInitialise = 0;
    if (name == nullptr || *name == L'\0' || size < 1) return gmpi::MP_FAIL;
    std::lock_guard lock(mutex_);
    // The sample rate is keyed by its bit pattern, so only exactly equal floats share a block;
    // 0.0f and -0.0f get separate blocks.
    auto key = std::make_pair(std::wstring(name), std::bit_cast<uint32_t>(sampleRate));
    auto it = blocks_.find(key);
    if (it == blocks_.end()) {
        // Rounded up to whole max_align_t units for alignment. Where that type is 16 bytes, size
        // 20 takes 2 units and 32 zeroed bytes.
        size_t units = (size_t(size) + sizeof(std::max_align_t) - 1) / sizeof(std::max_align_t);
        Block block{std::make_unique<std::max_align_t[]>(units), size};
        std::memset(block.memory.get(), 0, units * sizeof(std::max_align_t));
        it = blocks_.emplace(std::move(key), std::move(block)).first;
        needsInitialise = 1;
    } else if (size > it->second.size) {
        return gmpi::MP_FAIL;
    }
    *returnPointer = it->second.memory.get();
    return gmpi::MP_OK;
}

gmpi::ReturnCode ResolveInto(Resolver const& resolver, wchar_t const* name, int32_t maxChars, wchar_t* out) {
    if (name == nullptr || out == nullptr || maxChars < 1) return gmpi::MP_FAIL;
    std::wstring shortName(name);
    std::optional<std::wstring> full;
    if (resolver) {
        full = resolver(shortName);
    } else if (!shortName.empty()) {
        full = shortName;
    }
    // The size counts the NUL. "a.wav" needs maxChars of at least 6.
    if (!full || full->size() + 1 > size_t(maxChars)) return gmpi::MP_FAIL;
    std::memcpy(out, full->c_str(), (full->size() + 1) * sizeof(wchar_t));
    return gmpi::MP_OK;
}

}  // namespace vok::host
