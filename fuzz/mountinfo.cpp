// Fuzzes the readers of system tables and names that the desktop services take in: mount
// tables, udev link names, and the folding and encoding of paths for the trash.
#include "platform/system/trash.h"
#include "platform/system/volume.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

void Check(bool ok) {
    if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
    std::string const text(reinterpret_cast<char const*>(data), size);
    for (auto const& e : vok::sys::ParseMountInfo(text)) {
        Check(!e.type.empty());
        Check(e.mountPoint.size() <= text.size());
    }
    Check(vok::sys::DecodeDeviceLinkName(text).size() <= text.size());

    std::string const folded = vok::sys::CanonicalTrashPath(text);
    if (!folded.empty()) {
        Check(folded[0] == '/');
        Check(folded.find("//") == std::string::npos);
        Check(folded.find("/./") == std::string::npos && folded.find("/../") == std::string::npos);
        Check(folded == "/" || folded.back() != '/');
        Check(vok::sys::CanonicalTrashPath(folded) == folded);
    }
    std::string const encoded = vok::sys::EncodeTrashPath(text);
    Check(encoded.size() >= text.size() && encoded.size() <= text.size() * 3);
    for (char c : encoded) Check(c > 0x20 && c < 0x7F);
    (void)vok::sys::CommonFileSystemName(text);
    (void)vok::sys::TrashName(text, int(size % 5));
    return 0;
}
