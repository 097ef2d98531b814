// Fuzzes the path rule and the name queries of vok::File on arbitrary texts: a file name
// from a pin, a dialog or a folder may hold anything. The input is split at the first 0
// byte into a path and a child name. Nothing here writes to the file system.
#include "foundation/file.h"
#include "platform/system/userdb.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

void Check(bool ok) {
    if (!ok) std::abort();
}

// A normalised path is empty, absolute, or a "~" text left as written; it ends in "/" only
// when it is "/".
void CheckNormal(vok::String const& p) {
    if (p.IsEmpty()) return;
    char const c = p.GetFirstCharacter();
    Check(c == '/' || c == '~');
    Check(p.GetLength() == 1 || p.GetLastCharacter() != '/');
    Check(!p.ContainsCharacter('\\'));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
    static vok::sys::MapUserDatabase users("me", {{"me", "/home/me"}, {"bob", "/srv/bob/"}});
    static vok::sys::ScopedUserDatabase installed(users);
    std::string const input(reinterpret_cast<char const*>(data), size);
    size_t const cut = input.find('\0');
    vok::String const text(input.substr(0, cut).c_str());
    vok::String const name(cut == std::string::npos ? "" : input.substr(cut + 1).c_str());

    vok::File const f(text);
    CheckNormal(f.GetFullPath());
    vok::File const raw(text, 0);
    Check(raw.GetFullPath() == text);

    vok::File const child = f.GetChildFile(name);
    CheckNormal(child.GetFullPath());
    CheckNormal(f.GetSiblingFile(name).GetFullPath());
    CheckNormal(f.WithFileExtension(name).GetFullPath());
    Check(f.GetParentDirectory().GetFullPath().GetLength() <= f.GetFullPath().GetLength());
    (void)raw.GetParentDirectory();
    (void)child.IsAChildOf(f);
    (void)raw.IsAChildOf(vok::File(name, 0));
    (void)f.HasFileExtension(name);
    (void)raw.HasFileExtension(name);
    vok::String const fileName = f.GetFileName(true);
    Check(f.GetFileName(false).GetLength() <= fileName.GetLength());
    vok::String const extension = f.GetFileExtension();
    Check(extension.IsEmpty() || extension.GetFirstCharacter() == '.');
    (void)f.GetDirectoryName();
    (void)vok::File::IsAbsolutePath(name);

    long long bytes = 0;
    for (size_t i = 0; i < size && i < 8; ++i) bytes = (long long)((unsigned long long)bytes << 8 | data[i]);
    Check(!vok::File::SizeInBytesToString(bytes).IsEmpty());
    return 0;
}
