/*
 * Builds the strict test hosts for a part of the bundle by identifier, each made from the bundle's
 * MP_GetFactory, and formats the failure text for a host's protocol errors. For host "dsp" with
 * one unexpected error "x", the text is "dsp:" followed by a line "  unexpected protocol error:
 * x".
 */
#include "support/hosts.h"

#include "platform/gmpi/factory.h"

namespace vokt {

vok::host::DspHost Dsp(std::wstring_view id, vok::host::DspHostOptions options) {
    return vok::host::DspHost(MP_GetFactory, id, std::move(options));
}

vok::host::GuiHost Gui(std::wstring_view id, vok::host::GuiHostOptions options) {
    return vok::host::GuiHost(MP_GetFactory, id, std::move(options));
}

vok::host::GfxHost Gfx(std::wstring_view id, vok::host::GfxHostOptions options) {
    return vok::host::GfxHost(MP_GetFactory, id, std::move(options));
}

std::string DescribeProtocolErrors(std::string_view host, std::vector<std::string> const& unexpected,
                                   std::vector<std::string> const& missing) {
    std::string text = std::string(host) + ":";
    for (std::string const& e : unexpected) text += "\n  unexpected protocol error: " + e;
    for (std::string const& e : missing) text += "\n  expected protocol error never came: " + e;
    return text;
}

}  // namespace vokt
