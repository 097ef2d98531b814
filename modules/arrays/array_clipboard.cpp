/*
 * Copies the module's blob pins to an XML file in the user's caches folder and pastes them back,
 * with one file for each id pin text. initialize finds the caches folder once and keeps it in
 * caches_. Each command then builds the file path from caches_ and the id through clipboardFile.
 * Copy makes the folder chain before saveDocument writes. onCommand holds busy_ while it works and
 * then resets the command pin.
 */
#include "modules/arrays/array_clipboard.h"

#include <cerrno>
#include <cstdlib>
#include <string>
#include <sys/stat.h>

#include "foundation/cpufeature.h"

using vok::BusyScope;
using vok::String;

namespace {

// Makes the folder and its missing parents, each new one with mode 0700 (the caches may hold
// what the user copied).
bool MakePrivateFolder(String const& folder) {
    std::string const path = vok::Utilities::StringToSystemString(folder);
    if (path.empty() || path[0] != '/') return false;
    // Walks each prefix that ends before a '/', then the whole path: for "/a/b" it tries "/a",
    // then "/a/b" (end is npos, and substr(0, npos) is the whole string). The search starts at 1,
    // so the root "/" is never made.
    for (size_t end = path.find('/', 1);; end = path.find('/', end + 1)) {
        std::string const part = path.substr(0, end);
        // An existing prefix (EEXIST) is accepted and keeps its own mode. Any other failure stops
        // the walk.
        if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
        if (end == std::string::npos) break;
    }
    // EEXIST also comes when the name exists as a plain file, so this final check confirms the
    // whole path is a folder.
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

SemGuiArrayClipboard::SemGuiArrayClipboard(gmpi::IMpUnknown* host) : SemGuiArrayFileBase(host, kPinCount) {
    // Only the command pin has a handler. The id is read only when a command runs, so changing it
    // does nothing by itself.
    initializePin(kCommand, Command, &SemGuiArrayClipboard::onCommand);
    initializePin(kCommandList, CommandList);
    initializePin(kId, Id);
    initializePin(kSelection, Selection);
}

int32_t SemGuiArrayClipboard::initialize() {
    // The folder is fixed here. If it is empty, clipboardFile refuses every id, so Copy and Paste
    // do nothing.
    caches_ = FindCachesFolder();
    CommandList = std::wstring(kCommands);
    return gmpi::MP_OK;
}

String SemGuiArrayClipboard::FindCachesFolder() {
    // A relative XDG_CACHE_HOME is treated like an unset one, and "~/.cache" is used instead.
    char const* const xdg = std::getenv("XDG_CACHE_HOME");
    if (xdg && xdg[0] == '/') {
        String folder;
        // A value that cannot be converted exactly gives no folder at all, not the home fallback.
        if (!vok::Utilities::SystemStringToStringExactly(xdg, folder)) {
            vok::Log::Debug("error: %s", "XDG_CACHE_HOME holds characters a path here cannot.");
            return String();
        }
        return vok::File(folder).GetFullPath();
    }
    vok::File const home("~");
    if (home.GetFullPath().GetFirstCharacter() != '/') return String();
    return home.GetChildFile(".cache").GetFullPath();
}

bool SemGuiArrayClipboard::clipboardFile(vok::File& file) const {
    std::wstring name = Id.getValue();
    if (name.empty()) name = kDefaultName;
    // The three-character wstring keeps the embedded U+0000 in the search set; a plain literal
    // would end before it.
    if (name == L"." || name == L".." || name.find_first_of(std::wstring(L"/\\\0", 3)) != std::wstring::npos) {
        vok::Log::Debug("error: %s", "The clipboard id is not one file name.");
        return false;
    }
    String id;
    if (!vok::ToLatin1Exactly(name, id)) {
        vok::Log::Debug("error: %s", "The clipboard id holds characters a file name here cannot.");
        return false;
    }
    // This check comes after the id checks, so a bad id is still logged when no caches folder was
    // found.
    if (caches_.IsEmpty()) return false;
    // For example, caches "/home/u/.cache" and id "Pads" give "/home/u/.cache/Pads.xml".
    file = vok::File(caches_ + "/" + id + ".xml");
    return true;
}

void SemGuiArrayClipboard::onCommand() {
    // A callback reached while busy_ is held, such as one from the command reset below, returns at
    // once.
    BusyScope busy(busy_);
    if (!busy.entered()) return;
    int32_t const command = Command.getValue();
    if (command == kCopy)
        copy();
    else if (command == kPaste)
        paste();
    // Resetting makes the next Copy or Paste a fresh value. The reset is skipped when the value
    // already is kNoCommand.
    if (command != vok::kNoCommand) Command = vok::kNoCommand;
}

void SemGuiArrayClipboard::copy() {
    vok::File file;
    if (!clipboardFile(file)) return;
    // Folders are made only on Copy, so nothing is created until something is copied.
    if (!MakePrivateFolder(caches_)) {
        vok::Log::Debug("error: Cannot create %s", static_cast<char const*>(caches_));
        return;
    }
    saveDocument(file);
}

void SemGuiArrayClipboard::paste() {
    vok::File file;
    // Paste makes no folder. A missing folder or file simply gives nothing to load.
    if (clipboardFile(file)) loadDocument(file);
}
