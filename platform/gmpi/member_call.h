// MemberCall: a module's member function kept by its base class and called on the module — a
// DSP part's current routine, a GUI pin's handler. The call goes through the module's own class,
// so it is sound whatever the module's other base classes are.
// Ownership: a plain value. Threading: the thread that calls the module.
#pragma once

#include <cstring>
#include <type_traits>

namespace gmpi {

template <class Owner, class... Args>
class MemberCall {
public:
    MemberCall() = default;
    template <class Module>
    MemberCall(void (Module::*member)(Args...)) : call_(&invoke<Module>) {  // NOLINT: implicit on purpose
        static_assert(std::is_base_of_v<Owner, Module>, "a member function of a module on this base");
        static_assert(sizeof(member) <= sizeof(bytes_), "a member function pointer fits");
        std::memcpy(bytes_, &member, sizeof(member));
    }

    explicit operator bool() const { return call_ != nullptr; }
    void operator()(Owner* owner, Args... args) const { call_(owner, bytes_, args...); }

private:
    template <class Module>
    static void invoke(Owner* owner, unsigned char const* bytes, Args... args) {
        void (Module::*member)(Args...);
        std::memcpy(&member, bytes, sizeof(member));
        (static_cast<Module*>(owner)->*member)(args...);
    }

    void (*call_)(Owner*, unsigned char const*, Args...) = nullptr;
    alignas(void*) unsigned char bytes_[2 * sizeof(void*)] = {};
};

}  // namespace gmpi
