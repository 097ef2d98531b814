// Watches operator new while a piece of a test runs: how many blocks were allocated and the
// largest. Including this header replaces every plain form of operator new and delete in the
// test program, so it is included by one source of a program only (a second one fails to link).
// The replacement hands out malloc's blocks, so whatever is allocated one way is freed the same
// way. Threading: the counts are atomic; what runs on other threads meanwhile is counted too.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>
#include <utility>

namespace vokt {

struct Allocations {
    long count = 0;
    std::size_t largest = 0;  // bytes of the largest single block
};

namespace allocation_watch {

inline std::atomic<bool> watching{false};
inline std::atomic<long> count{0};
inline std::atomic<std::size_t> largest{0};

inline void* Allocate(std::size_t size) {
    if (watching.load(std::memory_order_relaxed)) {
        count.fetch_add(1, std::memory_order_relaxed);
        for (std::size_t seen = largest.load(); size > seen && !largest.compare_exchange_weak(seen, size);) {
        }
    }
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}

// Out of line, so that the compiler does not take a delete that it inlines for a free() of what
// operator new returned.
[[gnu::noinline]] inline void Release(void* p) noexcept { std::free(p); }

}  // namespace allocation_watch

// Runs work() and answers what operator new handed out meanwhile.
template <class Work>
Allocations WatchAllocations(Work&& work) {
    allocation_watch::count = 0;
    allocation_watch::largest = 0;
    allocation_watch::watching = true;
    std::forward<Work>(work)();
    allocation_watch::watching = false;
    return {allocation_watch::count.load(), allocation_watch::largest.load()};
}

}  // namespace vokt

void* operator new(std::size_t size) { return vokt::allocation_watch::Allocate(size); }
void* operator new[](std::size_t size) { return vokt::allocation_watch::Allocate(size); }
void* operator new(std::size_t size, std::nothrow_t const&) noexcept {
    try {
        return vokt::allocation_watch::Allocate(size);
    } catch (std::bad_alloc const&) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, std::nothrow_t const& tag) noexcept { return operator new(size, tag); }
void operator delete(void* p, std::nothrow_t const&) noexcept { vokt::allocation_watch::Release(p); }
void operator delete[](void* p, std::nothrow_t const&) noexcept { vokt::allocation_watch::Release(p); }
void operator delete(void* p) noexcept { vokt::allocation_watch::Release(p); }
void operator delete[](void* p) noexcept { vokt::allocation_watch::Release(p); }
void operator delete(void* p, std::size_t) noexcept { vokt::allocation_watch::Release(p); }
void operator delete[](void* p, std::size_t) noexcept { vokt::allocation_watch::Release(p); }
