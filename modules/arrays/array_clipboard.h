// SemGuiArrayClipboard ("VokArrayClipboardGui"): copies the blobs of its blob pins to a
// clipboard file and pastes them back (the document: array_list_document.h), so that arrays
// pass between modules and patches. One file per id: the caches folder, "/", the id pin's text
// (or "PluginClipboard" when it is empty) and ".xml". An id that is not one file name (it holds
// "/", "\" or U+0000, or is "." or "..") or that the 8-bit path cannot hold exactly does
// nothing (debug log).
//
// Commands (pin 0, reset to -1 after every value but -1): Copy (1) replaces the clipboard file
// whole (the old one stays when the new one cannot be written); Paste (2) reads it when it
// exists.
//
// The caches folder, found in initialize: $XDG_CACHE_HOME when it is an absolute path, else
// "~/.cache"; Copy makes it (mode 0700) when it is missing.
//
// Threading: the user-interface thread. Two modules with one id share one file: the last Copy
// wins.
#pragma once

#include <cstdint>

#include "modules/arrays/array_list_document.h"

// Pins: the command, the command list, the id (also the file's name), the selection, then the
// blob pins from kPinCount on.
class SemGuiArrayClipboard final : public SemGuiArrayFileBase {
public:
    enum Pin : int32_t { kCommand, kCommandList, kId, kSelection, kPinCount };
    enum Command : int32_t { kCopy = 1, kPaste };
    static constexpr wchar_t const* kCommands = L"Copy=1, Paste";
    static constexpr wchar_t const* kDefaultName = L"PluginClipboard";

    explicit SemGuiArrayClipboard(gmpi::IMpUnknown* host);

    int32_t initialize() override;
    void onCommand();

    // The user's caches folder as this system finds it (empty when there is none it can use).
    static vok::String FindCachesFolder();
    vok::String const& cachesFolder() const { return caches_; }

private:
    // The clipboard file of the id pin's text; false when the text names no file here.
    bool clipboardFile(vok::File& file) const;
    void copy();
    void paste();

    IntGuiPin Command;
    TextGuiPin CommandList;

    vok::String caches_;
    bool busy_ = false;
};
