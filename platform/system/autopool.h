// The scope guard that every sequence of desktop-service calls runs inside. The desktop
// layer here keeps no per-thread pool of deferred releases, so the guard holds nothing; it
// stays so that each such sequence is marked the same way wherever it is written:
//
//     vok::AutoPoolLock pool;
//     ... calls into platform/system ...
#pragma once

namespace vok {

struct AutoPoolLock {
    // User-provided (not defaulted) so that a guard nobody reads is not reported unused.
    AutoPoolLock() noexcept {}
    ~AutoPoolLock() {}

    AutoPoolLock(AutoPoolLock const&) = delete;
    AutoPoolLock& operator=(AutoPoolLock const&) = delete;
};

}  // namespace vok
