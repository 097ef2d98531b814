// Test hosts in one line: a part of the bundle by identifier, on the strict test host.
//
//   auto host = vokt::Dsp(L"VokEnvelopeFollower", {.sampleRate = 48000.0f, .blockSize = 41});
//   auto gui = vokt::Gui(L"VokConvertGuiFloatToGuiInt", {.echo = true});
//   auto gfx = vokt::Gfx(L"VokVectorRectangle1", {.echo = true});
//
// When the host goes, it fails the running test on every protocol error the test did not declare
// with host.expectError("..."), a part that could not be made among them (tests/support/main.cpp
// installs that check for every test program).
#pragma once

#include <string_view>

#include "platform/host/dsp_host.h"
#include "platform/host/gfx_host.h"
#include "platform/host/gui_host.h"

namespace vokt {

vok::host::DspHost Dsp(std::wstring_view id, vok::host::DspHostOptions options = {});
vok::host::GuiHost Gui(std::wstring_view id, vok::host::GuiHostOptions options = {});
vok::host::GfxHost Gfx(std::wstring_view id, vok::host::GfxHostOptions options = {});

// The failure text the check gives for a host (for the check's own test).
std::string DescribeProtocolErrors(std::string_view host, std::vector<std::string> const& unexpected,
                                   std::vector<std::string> const& missing);

}  // namespace vokt
