/*
 * Each module turns a path pin's text into text or number outputs about the file it names. Its
 * constructor registers every input with the one handler onFilePathChanged, so a change to any
 * input recomputes all of that module's outputs. Each handler first asks DescribedFile for the
 * file; nullopt makes the outputs empty (size 0 for SizeBytes), else File's answers are converted
 * back to pin text by PinTextOf. The modules share no state: each handler reads only its own pins.
 */
#include "modules/logic/file_info.h"

#include "modules/logic/file_text.h"

namespace vok {

// The checks run in this order: empty text, then the whole conversion, then the folder test. No
// existence test is made, so a path naming nothing still yields a File.
std::optional<File> DescribedFile(std::wstring const& path) {
    if (path.empty()) return std::nullopt;
    std::optional<String> text = WholePinText(path);
    if (!text) return std::nullopt;
    File file(*text);
    if (file.IsDirectory()) return std::nullopt;
    return file;
}

// A worked case: 5 GiB is 5,368,709,120 bytes, which keeps its low 32 bits as 1,073,741,824; a
// size of -1 comes back as -1.
int32_t SizeLow32(long long size) {
    // Through unsigned: the conversion keeps the low bits and is defined for every size.
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<unsigned long long>(size)));
}

}  // namespace vok

// --- SemFileName --------------------------------------------------------------------------------

SemFileName::SemFileName(gmpi::IMpUnknown* host) : MpGuiBase(host) {
    initializePin(kPath, Path, &SemFileName::onFilePathChanged);
    // WithExtension shares the handler, so toggling it renders the same path again with or without
    // its extension.
    initializePin(kWithExtension, WithExtension, &SemFileName::onFilePathChanged);
    initializePin(kFileName, FileName);
}

void SemFileName::onFilePathChanged() {
    std::optional<vok::File> file = vok::DescribedFile(Path);
    // Where DescribedFile gives nullopt, FileName is written as empty text.
    FileName = file ? vok::PinTextOf(file->GetFileName(WithExtension)) : std::wstring();
}

// --- SemExtensionName ---------------------------------------------------------------------------

SemExtensionName::SemExtensionName(gmpi::IMpUnknown* host) : MpGuiBase(host) {
    initializePin(kPath, Path, &SemExtensionName::onFilePathChanged);
    initializePin(kExtension, Extension);
}

void SemExtensionName::onFilePathChanged() {
    std::optional<vok::File> file = vok::DescribedFile(Path);
    Extension = file ? vok::PinTextOf(file->GetFileExtension()) : std::wstring();
}

// --- SemFileSize --------------------------------------------------------------------------------

SemFileSize::SemFileSize(gmpi::IMpUnknown* host) : MpGuiBase(host) {
    initializePin(kPath, Path, &SemFileSize::onFilePathChanged);
    initializePin(kSizeBytes, SizeBytes);
    initializePin(kSizeText, SizeText);
}

void SemFileSize::onFilePathChanged() {
    std::optional<vok::File> file = vok::DescribedFile(Path);
    // Without a described file the size is 0, and SizeText still gets the text for 0 bytes rather
    // than empty text.
    long long const size = file ? file->GetSizeInBytes() : 0;
    SizeBytes = vok::SizeLow32(size);  // the int first, then the text
    SizeText = vok::PinTextOf(vok::File::SizeInBytesToString(size));
}

// --- SemFileTime --------------------------------------------------------------------------------

SemFileTime::SemFileTime(gmpi::IMpUnknown* host) : MpGuiBase(host) {
    initializePin(kPath, Path, &SemFileTime::onFilePathChanged);
    // All four format flags share the handler, so changing one of them formats both times again.
    initializePin(kShowDate, ShowDate, &SemFileTime::onFilePathChanged);
    initializePin(kShowTime, ShowTime, &SemFileTime::onFilePathChanged);
    initializePin(kShowSeconds, ShowSeconds, &SemFileTime::onFilePathChanged);
    initializePin(kUse24Hour, Use24Hour, &SemFileTime::onFilePathChanged);
    initializePin(kCreationTime, CreationTime);
    initializePin(kModificationTime, ModificationTime);
}

void SemFileTime::onFilePathChanged() {
    std::optional<vok::File> file = vok::DescribedFile(Path);
    if (!file) {
        // Both time outputs are cleared together, so neither keeps a value from an earlier path.
        CreationTime = std::wstring();
        ModificationTime = std::wstring();
        return;
    }
    // The lambda reads the flags when it is called, so both times are formatted with the same
    // flags.
    auto text = [this](vok::Time const& time) {
        return vok::PinTextOf(time.MakeString(ShowDate, ShowTime, ShowSeconds, Use24Hour));
    };
    CreationTime = text(file->GetCreationTime());
    ModificationTime = text(file->GetLastModificationTime());
}

// --- SemParentDirectory -------------------------------------------------------------------------

SemParentDirectory::SemParentDirectory(gmpi::IMpUnknown* host) : MpGuiBase(host) {
    initializePin(kPath, Path, &SemParentDirectory::onFilePathChanged);
    initializePin(kParentDirectory, ParentDirectory);
}

void SemParentDirectory::onFilePathChanged() {
    std::optional<vok::File> file = vok::DescribedFile(Path);
    if (!file) {
        ParentDirectory = std::wstring();
        return;
    }
    // DescribedFile took the text whole, so it converts here too.
    vok::String const text = vok::WholePinText(Path.getValue()).value_or(vok::String());
    // An absolute text takes File's own parent, written as a full path.
    if (vok::File::IsAbsolutePath(text)) {
        ParentDirectory = vok::PinTextOf(file->GetParentDirectory().GetFullPath());
    } else {
        // A relative path keeps the user's own form: its parent is cut from the text itself.
        ParentDirectory = vok::PinTextOf(vok::CutToParentText(text));
    }
}
