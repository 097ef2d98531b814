// The test hosts are strict: a protocol error the test did not declare fails it, and so does a
// declared one that never comes.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include "platform/gmpi/gui_base.h"
#include "platform/gmpi/mp_base.h"
#include "platform/host/dsp_host.h"
#include "platform/host/gui_host.h"

namespace {

// Answers every input with two bytes on its float output: a protocol error.
class Sloppy : public MpBase {
public:
    enum Pin : int32_t { kIn, kOut, kPinCount };
    explicit Sloppy(gmpi::IMpUnknown* host) : MpBase(host) {
        initializePin(kIn, In);
        initializePin(kOut, Out);
    }
    void onSetPins() override {
        short const half = 1;
        setPin(-1, kOut, 2, &half);
    }
    FloatInPin In;
    FloatOutPin Out;
};

class Quiet : public MpGuiBase {
public:
    explicit Quiet(gmpi::IMpUnknown* host) : MpGuiBase(host) { initializePin(0, Value); }
    FloatGuiPin Value;
};

void runSloppy(char const* declared) {
    vok::host::DspHost host(new Sloppy(nullptr));
    if (declared != nullptr) host.expectError(declared);
    host.runBlocks(1);
}

TEST(StrictHosts, AnUndeclaredProtocolErrorFailsTheTest) {
    EXPECT_NONFATAL_FAILURE(runSloppy(nullptr), "unexpected protocol error: setPin for pin 1 with 2 bytes");
}

TEST(StrictHosts, ADeclaredErrorPasses) { runSloppy("with 2 bytes"); }

TEST(StrictHosts, ADeclaredErrorThatNeverComesFailsTheTest) {
    EXPECT_NONFATAL_FAILURE(
        {
            vok::host::GuiHost host(new Quiet(nullptr));
            host.expectError("beyond the pin count");
            host.set(0, 1.0f);
        },
        "expected protocol error never came: beyond the pin count");
}

TEST(StrictHosts, MisusingTheHostCountsToo) {
    EXPECT_NONFATAL_FAILURE(
        {
            vok::host::DspHost host(new Sloppy(nullptr));
            host.run(10);
            host.set(Sloppy::kOut, 1.0f, 2);  // in the past, and an output
            host.expectError("with 2 bytes");
        },
        "unexpected protocol error");
}

}  // namespace
