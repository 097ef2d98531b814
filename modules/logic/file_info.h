// File information: five GUI parts that describe the entry a path text names.
//   SemFileName         Path, WithExtension -> FileName (the last component, extension optional)
//   SemExtensionName    Path -> Extension (from the last "." on, dot included)
//   SemFileSize         Path -> SizeBytes (low 32 bits of the size), SizeText ("1.5 KB")
//   SemFileTime         Path, ShowDate, ShowTime, ShowSeconds, Use24Hour
//                       -> CreationTime (the status-change time), ModificationTime
//   SemParentDirectory  Path -> ParentDirectory
// Every input recomputes every output at once; outputs send only changes. The path is used as
// written, never resolved through the host: absolute, "~" or "~user" (the user database), or
// relative to the process's working directory. An empty path, a folder, or a text the 8-bit
// path cannot hold whole (a NUL or a character above U+00FF: its cut form would name another
// entry) gives the module's empty result. A path naming nothing is described from its text,
// with size 0 and time 0.
// Ownership: pins are members. Threading: the user-interface thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "foundation/file.h"
#include "platform/gmpi/gui_base.h"

namespace vok {

// The file a path text describes; nullopt where the modules give their empty result (an empty
// text, a text not held whole, a folder).
std::optional<File> DescribedFile(std::wstring const& path);

// The low 32 bits of a size as the int pin carries them (3 GiB gives -1,073,741,824).
int32_t SizeLow32(long long size);

}  // namespace vok

class SemFileName : public MpGuiBase {
public:
    enum Pin : int32_t { kPath, kWithExtension, kFileName, kPinCount };

    explicit SemFileName(gmpi::IMpUnknown* host);
    void onFilePathChanged();

private:
    TextGuiPin Path;
    BoolGuiPin WithExtension;
    TextGuiPin FileName;
};

class SemExtensionName : public MpGuiBase {
public:
    enum Pin : int32_t { kPath, kExtension, kPinCount };

    explicit SemExtensionName(gmpi::IMpUnknown* host);
    void onFilePathChanged();

private:
    TextGuiPin Path;
    TextGuiPin Extension;
};

class SemFileSize : public MpGuiBase {
public:
    enum Pin : int32_t { kPath, kSizeBytes, kSizeText, kPinCount };

    explicit SemFileSize(gmpi::IMpUnknown* host);
    void onFilePathChanged();

private:
    TextGuiPin Path;
    IntGuiPin SizeBytes;
    TextGuiPin SizeText;
};

class SemFileTime : public MpGuiBase {
public:
    enum Pin : int32_t { kPath, kShowDate, kShowTime, kShowSeconds, kUse24Hour, kCreationTime, kModificationTime, kPinCount };

    explicit SemFileTime(gmpi::IMpUnknown* host);
    void onFilePathChanged();

private:
    TextGuiPin Path;
    BoolGuiPin ShowDate;
    BoolGuiPin ShowTime;
    BoolGuiPin ShowSeconds;
    BoolGuiPin Use24Hour;
    TextGuiPin CreationTime;
    TextGuiPin ModificationTime;
};

class SemParentDirectory : public MpGuiBase {
public:
    enum Pin : int32_t { kPath, kParentDirectory, kPinCount };

    explicit SemParentDirectory(gmpi::IMpUnknown* host);
    void onFilePathChanged();

private:
    TextGuiPin Path;
    TextGuiPin ParentDirectory;
};
