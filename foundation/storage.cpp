// The growth rule and the allocation of storage blocks, out of line.
#include "foundation/storage.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>

namespace vok::storage_detail {

int64_t GrowthCapacity(int64_t n, int32_t growBy) {
    if (n > INT32_MAX) return -1;
    int64_t const g = growBy < 1 ? 1 : growBy;
    int64_t t = n;
    // Large requests get extra headroom. For example, g = 8 and n = 1000 (above 512) gives t =
    // 1125, plus 256 (since 1125 <= 2048) is 1381, so the capacity is (172 + 1) * 8 = 1384.
    if (n > 64 * g) {
        t = n + n / g;
        t += t <= 256 * g ? 32 * g : 64 * g;
    }
    int64_t const capacity = (t / g + 1) * g;
    return capacity > INT32_MAX ? INT32_MAX : capacity;
}

void* ResizeBlock(void* block, int64_t n, size_t size) {
    // The limit is checked by division so that n * size is never computed when it could overflow.
    if (n < 1 || size == 0 || uint64_t(n) > kMaxStorageBytes / size) return nullptr;
    return std::realloc(block, size_t(n) * size);
}

void FreeBlock(void* block) {
    std::free(block);
}

void OutOfStorage(char const* what, int64_t n, size_t size) {
    std::fprintf(stderr, "vok: %s: cannot allocate %" PRId64 " elements of %zu bytes\n", what, n, size);
    std::fflush(stderr);
    std::abort();
}

}  // namespace vok::storage_detail
