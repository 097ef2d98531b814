// The main of every test program: GoogleTest, with the test hosts made strict. A host that goes
// with a protocol error its test did not declare, or without one it declared, fails the test
// that is running.
#include <gtest/gtest.h>

#include "platform/host/protocol_errors.h"
#include "support/hosts.h"

namespace {

void failTheRunningTest(std::string_view host, std::vector<std::string> const& unexpected,
                        std::vector<std::string> const& missing) {
    ADD_FAILURE() << vokt::DescribeProtocolErrors(host, unexpected, missing);
}

}  // namespace

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    vok::host::SetProtocolErrorHandler(&failTheRunningTest);
    return RUN_ALL_TESTS();
}
