// ProtocolErrors: what a test host records as its part's protocol errors (bad positions, unknown
// pins, wrong value sizes, misuse of the host itself), and which of them the test expects. A host
// reports the errors nobody expected, and the expected ones that never came, when it is
// destroyed, through the process-wide handler: the test support installs one that fails the
// running test, so a host is strict unless its test declares the error it provokes.
// Ownership: plain values. Threading: the thread that drives the host.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vok::host {

class ProtocolErrors {
public:
    // Every error recorded, in order.
    std::vector<std::string> const& errors() const { return errors_; }
    // Declares an error the test provokes: every recorded error containing the text is expected,
    // and at least one must come.
    void expectError(std::string text) { expected_.push_back(std::move(text)); }
    // Recorded errors that no declaration covers, and declarations no error met.
    std::vector<std::string> unexpectedErrors() const;
    std::vector<std::string> missingErrors() const;

protected:
    ProtocolErrors() = default;
    ~ProtocolErrors() = default;
    void error(std::string message) { errors_.push_back(std::move(message)); }
    // Hands what went wrong to the handler; hosts call it from their destructors.
    void reportAtEnd(std::string_view host) const;

private:
    std::vector<std::string> errors_;
    std::vector<std::string> expected_;
};

// Receives, for one host, the unexpected errors and the expected ones that never came (either
// list may be empty, not both). None is installed by default: the errors are only recorded.
using ProtocolErrorHandler = void (*)(std::string_view host, std::vector<std::string> const& unexpected,
                                      std::vector<std::string> const& missing);
void SetProtocolErrorHandler(ProtocolErrorHandler handler);

}  // namespace vok::host
