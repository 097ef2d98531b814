// A folder of the entries users' folders hold, made in a fresh temporary folder and removed with
// it: sized files (a sparse 3 GiB one among them), names with and without extensions, Latin-1
// names, names beyond Latin-1, a name that is not UTF-8 beside its UTF-8 twin, hidden files and
// folders, links to a file and to a folder, a dangling link, a FIFO, nested folders. Paths are the
// system's bytes (UTF-8); pin texts are wide Latin-1.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/support.h"

namespace vokt {

// The sizes of the sized files "s<size>.bin".
inline std::vector<long long> const kFixtureSizes = {0, 1, 2, 1023, 1024, 1536, 1048575, 1048576};
inline constexpr long long kBigSize = 3LL << 30;  // "big.raw", sparse

class FileFixture {
public:
    FileFixture();
    ~FileFixture();

    // The fixture's root folder (system bytes) and an entry under it.
    std::string const& root() const { return root_; }
    std::string at(std::string const& relative) const { return root_ + "/" + relative; }

private:
    void Build();

    TempDir dir_;
    std::string root_;
};

// UTF-8 to wide for names that hold only Latin-1 characters (anything else fails the test).
std::wstring PinText(std::string const& utf8);
// Wide pin text (any code points) to UTF-8.
std::string Utf8(std::wstring const& text);
// Whether the system name comes back whole as a Latin-1 text (valid UTF-8, code points 1..255).
bool IsLatin1Name(std::string const& utf8);

// The names find reports, in its order: find -L dir -mindepth 1 -maxdepth 1 ! -name '.*' and the
// extra tests given, under LC_ALL=C.
std::vector<std::string> FindNames(std::string const& dir, std::vector<std::string> const& tests);

// The list text's items (split at ",").
std::vector<std::wstring> ListItems(std::wstring const& text);

// stat -c %d:%i of each path (no links followed): the identity of the entry each names.
std::vector<std::string> EntryIds(std::vector<std::string> const& paths);

}  // namespace vokt
