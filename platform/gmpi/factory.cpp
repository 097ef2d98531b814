/*
 * Keeps a process-wide registry of create functions keyed by kind and id. RegisterPlugin fills it;
 * the host reads it through createInstance and the registration enumeration. A map finds entries
 * by key, and a vector keeps registration order for getRegistration. One mutex guards both.
 */
#include "platform/gmpi/factory.h"

#include <exception>

namespace gmpi {

PluginFactory& PluginFactory::instance() {
    static PluginFactory factory;
    return factory;
}

ReturnCode PluginFactory::registerPlugin(int32_t kind, wchar_t const* id, CreateFunction create) {
    MpGuid iid{};
    // A kind with no known interface is refused here, so createInstance can take the interface
    // lookup as succeeding.
    if (id == nullptr || create == nullptr || !InterfaceOfKind(kind, &iid)) return MP_FAIL;
    std::lock_guard lock(mutex_);
    auto [it, inserted] = byKey_.try_emplace({kind, std::wstring(id)}, create);
    // A second registration of the same kind and id fails and keeps the first create function.
    if (!inserted) return MP_FAIL;
    // The vector gives enumeration by index in registration order.
    entries_.push_back(Entry{kind, it->first.second, create});
    return MP_OK;
}

ReturnCode PluginFactory::queryInterface(MpGuid const& iid, void** returnInterface) {
    return OfferInterface<IMpFactory>(this, MP_IID_FACTORY, iid, returnInterface);
}

CreateFunction PluginFactory::find(int32_t kind, wchar_t const* id) {
    std::lock_guard lock(mutex_);
    auto it = byKey_.find(std::pair<int32_t, std::wstring>{kind, id});
    return it == byKey_.end() ? nullptr : it->second;
}

ReturnCode PluginFactory::createInstance(wchar_t const* id, int32_t kind, IMpUnknown** returnInterface) {
    if (returnInterface == nullptr) return MP_FAIL;
    *returnInterface = nullptr;
    if (id == nullptr) return MP_FAIL;
    CreateFunction create = find(kind, id);
    if (create == nullptr) return MP_FAIL;

    IMpUnknown* object = nullptr;
    try {
        object = create();
    } catch (...) {
        return MP_FAIL;  // the create function has freed the object
    }
    if (object == nullptr) return MP_FAIL;

    // The object must offer the interface of its kind.
    MpGuid iid{};
    InterfaceOfKind(kind, &iid);
    if (QueryInterfaceAs<IMpUnknown>(object, iid) == nullptr) {
        // Dropping the creation reference frees the rejected object.
        object->release();
        return MP_NOSUPPORT;
    }
    object->release();  // the probe's reference: counts are per object
    *returnInterface = object;
    return MP_OK;
}

int32_t PluginFactory::getRegistrationCount() {
    std::lock_guard lock(mutex_);
    return int32_t(entries_.size());
}

ReturnCode PluginFactory::getRegistration(int32_t index, int32_t* kind, wchar_t const** id) {
    std::lock_guard lock(mutex_);
    // Indices run from 0 to getRegistrationCount() - 1, in registration order.
    if (index < 0 || size_t(index) >= entries_.size()) return MP_FAIL;
    if (kind) *kind = entries_[size_t(index)].kind;
    if (id) *id = entries_[size_t(index)].id.c_str();
    return MP_OK;
}

}  // namespace gmpi

int32_t RegisterPlugin(int kind, wchar_t const* id, gmpi::IMpUnknown* (*create)()) {
    // The result of registerPlugin is not passed on; the function always returns 0.
    gmpi::PluginFactory::instance().registerPlugin(kind, id, create);
    return 0;
}
