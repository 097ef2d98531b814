// Bundle: a module bundle loaded from its shared library, with its factory entry.
// Ownership: the library stays loaded while the Bundle lives; release every part made through
// it first. Threading: load and unload from one thread.
#pragma once

#include <string>

#include "platform/host/host_services.h"

namespace vok::host {

class Bundle {
public:
    explicit Bundle(std::string const& path);
    ~Bundle();
    Bundle(Bundle const&) = delete;
    Bundle& operator=(Bundle const&) = delete;

    bool ok() const { return entry_ != nullptr; }
    // Why loading failed.
    std::string const& error() const { return error_; }
    // The bundle's MP_GetFactory; null when loading failed.
    FactoryEntry entry() const { return entry_; }

private:
    void* handle_ = nullptr;
    FactoryEntry entry_ = nullptr;
    std::string error_;
};

}  // namespace vok::host
