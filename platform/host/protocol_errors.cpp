/*
 * Matches a host's recorded errors against the texts its test expects, by substring, and hands
 * both differences to a handler held process-wide.
 */
#include "platform/host/protocol_errors.h"

#include <algorithm>
#include <atomic>

namespace vok::host {

namespace {

std::atomic<ProtocolErrorHandler> handler{nullptr};

// A text covers any message that contains it anywhere, so one declaration can cover many messages.
bool covers(std::string const& expected, std::string const& message) {
    return message.find(expected) != std::string::npos;
}

}  // namespace

std::vector<std::string> ProtocolErrors::unexpectedErrors() const {
    std::vector<std::string> found;
    for (std::string const& message : errors_) {
        // A message is known if any declaration covers it, and a declaration is met if any message
        // contains it, so the two lists are computed separately.
        bool const known = std::any_of(expected_.begin(), expected_.end(),
                                       [&](std::string const& e) { return covers(e, message); });
        if (!known) found.push_back(message);
    }
    return found;
}

std::vector<std::string> ProtocolErrors::missingErrors() const {
    std::vector<std::string> found;
    for (std::string const& expected : expected_) {
        bool const seen = std::any_of(errors_.begin(), errors_.end(),
                                      [&](std::string const& m) { return covers(expected, m); });
        if (!seen) found.push_back(expected);
    }
    return found;
}

void ProtocolErrors::reportAtEnd(std::string_view host) const {
    // Read from the atomic once; with no handler installed nothing is computed and the errors stay
    // only recorded.
    ProtocolErrorHandler const report = handler.load();
    if (report == nullptr) return;
    std::vector<std::string> const unexpected = unexpectedErrors();
    std::vector<std::string> const missing = missingErrors();
    // The handler is called only when at least one of the two lists has an entry.
    if (!unexpected.empty() || !missing.empty()) report(host, unexpected, missing);
}

void SetProtocolErrorHandler(ProtocolErrorHandler h) { handler.store(h); }

}  // namespace vok::host
