// Walks list texts of any content: every item, to the end or a step limit for huge ranges, and
// checks that the positional lookup finds at each position what the walk found there.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "platform/gmpi/enum_list.h"

namespace {

void expectSame(it_enum_list::enum_entry const& found, it_enum_list::enum_entry const& walked) {
    if (found.index != walked.index) __builtin_trap();
    if (walked.index >= 0 && (found.value != walked.value || found.text != walked.text)) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
    std::wstring text(size / sizeof(wchar_t), L'\0');
    if (!text.empty()) std::memcpy(text.data(), data, text.size() * sizeof(wchar_t));
    it_enum_list list(text);
    int32_t steps = 0;
    bool walkedAll = true;
    for (list.First(); !list.IsDone(); list.Next(), ++steps) {
        if (list.CurrentItem()->index != steps) __builtin_trap();
        // Every position of short walks; beyond that, a sample (a lookup reads a plain list from
        // its start).
        if (steps < 64 || steps % 997 == 0) expectSame(list.ItemAt(steps), *list.CurrentItem());
        if (steps >= 100000) {
            walkedAll = false;
            break;
        }
    }
    int32_t const count = list.size();
    if (count < 0) __builtin_trap();
    if (walkedAll && count != steps) __builtin_trap();
    if (list.ItemAt(-1).index != -1) __builtin_trap();
    // Past the end there is nothing; the last item is where the count says.
    if (count < INT32_MAX && list.ItemAt(count).index != -1) __builtin_trap();
    if (count > 0 && list.ItemAt(count - 1).index != count - 1) __builtin_trap();
    return 0;
}
