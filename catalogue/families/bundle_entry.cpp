// The bundle's one exported entry: the host asks it for the factory.
#include "platform/gmpi/factory.h"

extern "C" __attribute__((visibility("default"))) gmpi::ReturnCode MP_GetFactory(void** returnInterface) {
    return gmpi::PluginFactory::instance().queryInterface(gmpi::MP_IID_FACTORY, returnInterface);
}
