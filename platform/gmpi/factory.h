// The factory: registrations of (kind, identifier) -> create function, and instance creation.
// Ownership: the process-wide factory lives as long as the process; createInstance hands the caller
// the new object's one reference. Threading: any thread; registrations are serialised internally.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <utility>

#include "platform/gmpi/unknown.h"

namespace gmpi {

// A create function allocates one module object (kind 0 and 1 with a null host pointer, kind 2
// without arguments) and returns it holding one reference; a throwing constructor leaves nothing.
using CreateFunction = IMpUnknown* (*)();

class IMpFactory : public IMpUnknown {
public:
    // A new instance of the part registered under (kind, id), or MP_FAIL (unknown pair, failed
    // constructor) with *returnInterface set to null.
    virtual ReturnCode createInstance(wchar_t const* id, int32_t kind, IMpUnknown** returnInterface) = 0;
    // The registrations in the order they were made.
    virtual int32_t getRegistrationCount() = 0;
    virtual ReturnCode getRegistration(int32_t index, int32_t* kind, wchar_t const** id) = 0;

protected:
    ~IMpFactory() = default;
};

class PluginFactory final : public IMpFactory {
public:
    // The process-wide factory; it exists from the first call, whatever the order in which
    // static initialisers run.
    static PluginFactory& instance();

    PluginFactory() = default;
    PluginFactory(PluginFactory const&) = delete;
    PluginFactory& operator=(PluginFactory const&) = delete;
    ~PluginFactory() = default;

    // Stores the triple; a pair already stored keeps its first create function (MP_FAIL then),
    // as does a call with a null identifier or function or an unknown kind.
    ReturnCode registerPlugin(int32_t kind, wchar_t const* id, CreateFunction create);

    ReturnCode queryInterface(MpGuid const& iid, void** returnInterface) override;
    int32_t addRef() override { return 1; }   // never deleted through its count
    int32_t release() override { return 1; }

    ReturnCode createInstance(wchar_t const* id, int32_t kind, IMpUnknown** returnInterface) override;
    int32_t getRegistrationCount() override;
    ReturnCode getRegistration(int32_t index, int32_t* kind, wchar_t const** id) override;

private:
    struct Entry {
        int32_t kind;
        std::wstring id;
        CreateFunction create;
    };

    CreateFunction find(int32_t kind, wchar_t const* id);

    std::mutex mutex_;
    std::deque<Entry> entries_;  // registration order; a deque keeps each id's address
    std::map<std::pair<int32_t, std::wstring>, CreateFunction, std::less<>> byKey_;
};

}  // namespace gmpi

// Registers one part with the process-wide factory; returns 0 (a repeated pair is ignored).
int32_t RegisterPlugin(int kind, wchar_t const* id, gmpi::IMpUnknown* (*create)());

// The bundle's one exported entry: the process-wide factory as an IMpFactory (one reference).
extern "C" gmpi::ReturnCode MP_GetFactory(void** returnInterface);
