// SemGuiArrayFile ("VokArrayFileGui"): saves the blobs of its blob pins to an XML file the user
// picks, opens such a file again, and loads a file whose name arrives on its file-name pin (the
// document: array_list_document.h).
//
// Commands (pin 0, reset to -1 after every value but -1): Open (1) asks for a file in the open
// dialog titled "Open " and the title pin's text, Save (2) in the save dialog titled "Save "
// and that text, both with one filter "File (E)" for the extension E and starting at the
// remembered path. A file read or saved becomes the remembered path and is written to the
// file-name pin, also when the document failed (its error goes to the debug log); a cancelled
// dialog, a file that does not open and a file that cannot be created leave both as they were.
//
// The file-name pin: a name that is not the remembered path is resolved by the host (at most
// 260 characters) and that file is read; it becomes the remembered path, the pin is not written.
// A name or a resolved name the 8-bit path cannot hold exactly is refused (debug log).
//
// Threading: the user-interface thread; the dialogs are modal.
#pragma once

#include <cstdint>

#include "modules/arrays/array_list_document.h"

// Pins: the command, the command list, the file name, the dialog title, the file extension,
// the document id, the selection (below 0 whole arrays, else the item at that index), then the
// blob pins from kPinCount on.
class SemGuiArrayFile final : public SemGuiArrayFileBase {
public:
    enum Pin : int32_t { kCommand, kCommandList, kFileName, kTitle, kExtension, kId, kSelection, kPinCount };
    enum Command : int32_t { kOpen = 1, kSave };
    static constexpr wchar_t const* kCommands = L"Open=1, Save";
    // The longest full name the host's resolution may give, in characters.
    static constexpr int32_t kMaxResolvedName = 260;

    explicit SemGuiArrayFile(gmpi::IMpUnknown* host);

    int32_t initialize() override;
    void onCommand();
    void onFileChanged();

    vok::String const& rememberedPath() const { return path_; }

private:
    void open();
    void save();
    // The remembered path becomes the file's, written to the file-name pin when asked.
    void remember(vok::File const& file, bool writePin);

    IntGuiPin Command;
    TextGuiPin CommandList;
    TextGuiPin FileName;
    TextGuiPin Title;
    TextGuiPin Extension;

    vok::String path_;
    bool busy_ = false;
};
