/*
 * Loads a module library with dlopen and looks up its MP_GetFactory entry. On either failure the
 * reason is kept in error_ and entry_ stays null, which ok() reports.
 */
#include "platform/host/bundle.h"

#include <dlfcn.h>

namespace vok::host {

Bundle::Bundle(std::string const& path) {
    handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle_ == nullptr) {
        char const* why = dlerror();
        error_ = why ? why : "cannot load " + path;
        return;
    }
    void* symbol = dlsym(handle_, "MP_GetFactory");
    if (symbol == nullptr) {
        error_ = path + " has no MP_GetFactory";
        return;
    }
    entry_ = reinterpret_cast<FactoryEntry>(symbol);
}

Bundle::~Bundle() {
    if (handle_ != nullptr) dlclose(handle_);
}

}  // namespace vok::host
