// Runs a GUI scenario on a plain host and on one that echoes every transmitted value straight
// back, for modules that must transmit the same either way; and picks a pin's transmits.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "platform/host/gui_host.h"
#include "support/hosts.h"

namespace vokt {

// Answers the plain host's transmits; the echoing host must have made the same ones and no
// protocol error (an echo loop among them).
inline std::vector<vok::host::Transmit> RunBothWays(std::wstring const& id,
                                                    std::function<void(vok::host::GuiHost&)> const& scenario,
                                                    int32_t pinCount = -1) {
    auto plain = Gui(id, {.pinCount = pinCount});
    auto echo = Gui(id, {.pinCount = pinCount, .echo = true});
    scenario(plain);
    scenario(echo);
    auto const& a = plain.transmits();
    auto const& b = echo.transmits();
    EXPECT_EQ(a.size(), b.size());
    for (size_t i = 0; i < std::min(a.size(), b.size()); ++i) {
        EXPECT_EQ(a[i].pin, b[i].pin) << i;
        EXPECT_EQ(a[i].bytes, b[i].bytes) << i;
    }
    EXPECT_TRUE(echo.errors().empty());
    return a;
}

inline std::vector<vok::host::Bytes> BytesOn(std::vector<vok::host::Transmit> const& transmits, int32_t pin) {
    std::vector<vok::host::Bytes> found;
    for (auto const& t : transmits)
        if (t.pin == pin) found.push_back(t.bytes);
    return found;
}

}  // namespace vokt
