// Walks list texts of any content: every item, to the end or a step limit for huge ranges.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "platform/gmpi/enum_list.h"

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
    std::wstring text(size / sizeof(wchar_t), L'\0');
    if (!text.empty()) std::memcpy(text.data(), data, text.size() * sizeof(wchar_t));
    it_enum_list list(text);
    int32_t steps = 0;
    for (list.First(); !list.IsDone() && steps < 100000; list.Next(), ++steps) {
        if (list.CurrentItem()->index != steps) __builtin_trap();
    }
    if (list.size() < 0) __builtin_trap();
    return 0;
}
