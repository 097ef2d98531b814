// Fuzzes the splitting of texts into string lists (declarations and attribute lists read
// from files), and the list operations applied to what comes out.
//
// Input: byte 0 picks how many of the following bytes are separators (low 2 bits) and how
// many are quote characters (next 2 bits); the rest is the text (cut at a 0 byte).
#include "foundation/strarray.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

void Check(bool ok) {
    if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
    if (size < 1 || size > 4096) return 0;
    size_t const separatorCount = data[0] & 3u;
    size_t const quoteCount = (data[0] >> 2) & 3u;
    if (size < 1 + separatorCount + quoteCount) return 0;
    std::string const separators(reinterpret_cast<char const*>(data + 1), separatorCount);
    std::string const quotes(reinterpret_cast<char const*>(data + 1 + separatorCount), quoteCount);
    size_t const head = 1 + separatorCount + quoteCount;
    vok::String const text(reinterpret_cast<char const*>(data + head), int(size - head));

    vok::StrArray pieces;
    int const n = pieces.Unmerge(text, separators.c_str(), quotes.c_str());
    Check(n == pieces.GetCount());
    Check(text.IsEmpty() ? n == 0 : n >= 1);
    // The pieces are the text with one separator character taken out between each two.
    int64_t total = n > 0 ? n - 1 : 0;
    for (int i = 0; i < n; ++i) total += pieces[i].GetLength();
    Check(total == text.GetLength());
    int at = 0;
    for (int i = 0; i < n; ++i) {
        vok::String const piece = pieces[i];
        Check(std::memcmp(static_cast<char const*>(text) + at, static_cast<char const*>(piece), size_t(piece.GetLength())) == 0);
        at += piece.GetLength() + 1;
    }
    // With a single separator, joining gives the text back.
    if (separators.size() == 1 && separators[0] != 0) Check(pieces.Merge(vok::String(separators[0])) == text);

    vok::StrArray sorted = pieces;
    sorted.Sort(data[0] & 16u);
    Check(sorted.GetCount() == n);
    for (int i = 1; i < n; ++i)
        Check((data[0] & 16u) ? sorted[i - 1].CompareIgnoreCase(sorted[i]) <= 0 : sorted[i - 1].Compare(sorted[i]) <= 0);
    sorted.RemoveDuplicates(data[0] & 32u);
    sorted.RemoveEmptyStrings(data[0] & 64u);
    Check(sorted.GetCount() <= n);
    return 0;
}
