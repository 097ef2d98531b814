// The bundle's one exported entry, and the one place that registers the families: in the
// catalogue's order, whatever order the linker puts the family sources in.
#include <array>

#include "catalogue/families/families.h"
#include "platform/gmpi/factory.h"

namespace vok::catalogue::families {

void RegisterBundle() {
    std::array<Family, 16> const families = {
        Array(),    Filters(),  Convert(), Modifiers(), Waveform(), Sampler(), Memory(),  Compare(),
        Math(),     Switches(), Controls(), Midi(),     File(),     Util(),    Effects(), Analyzer(),
    };
    RegisterFamilies(families);
}

namespace {

// While the bundle loads. The tables are constants, so nothing here depends on the order of the
// static initialisers.
[[maybe_unused]] bool const kRegistered = (RegisterBundle(), true);

}  // namespace

}  // namespace vok::catalogue::families

extern "C" __attribute__((visibility("default"))) gmpi::ReturnCode MP_GetFactory(void** returnInterface) {
    vok::catalogue::families::RegisterBundle();
    return gmpi::PluginFactory::instance().queryInterface(gmpi::MP_IID_FACTORY, returnInterface);
}
