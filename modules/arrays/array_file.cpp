/*
 * Saves the module's blob pins to an XML file chosen in a save dialog, opens one chosen in an open
 * dialog, and loads a file whose name arrives on the file-name pin. open, save and onFileChanged
 * all end in remember, which keeps the full path in path_. open and save also write that path to
 * the file-name pin, and onFileChanged ignores a name equal to path_. onCommand and onFileChanged
 * share busy_, so a pin write made inside one of them is not handled by the other.
 */
#include "modules/arrays/array_file.h"

#include "foundation/cpufeature.h"
#include "foundation/dialogs.h"

using vok::BusyScope;
using vok::String;

namespace {

// The dialogs' filter: one entry "File (E)" with E as its pattern.
vok::File::Filter FilterFor(String const& extension) {
    vok::File::Filter filter;
    // For example, extension "xml" gives the one entry "File (xml)" with the pattern "xml".
    filter.Add(String::Formatted("File (%s)", static_cast<char const*>(extension)), extension);
    return filter;
}

}  // namespace

SemGuiArrayFile::SemGuiArrayFile(gmpi::IMpUnknown* host) : SemGuiArrayFileBase(host, kPinCount) {
    initializePin(kCommand, Command, &SemGuiArrayFile::onCommand);
    initializePin(kCommandList, CommandList);
    initializePin(kFileName, FileName, &SemGuiArrayFile::onFileChanged);
    initializePin(kTitle, Title);
    initializePin(kExtension, Extension);
    initializePin(kId, Id);
    initializePin(kSelection, Selection);
}

int32_t SemGuiArrayFile::initialize() {
    CommandList = std::wstring(kCommands);
    return gmpi::MP_OK;
}

void SemGuiArrayFile::onCommand() {
    BusyScope busy(busy_);
    if (!busy.entered()) return;
    int32_t const command = Command.getValue();
    if (command == kOpen)
        open();
    else if (command == kSave)
        save();
    // Resetting makes a repeated Open or Save a fresh value. The reset is skipped when the value
    // already is kNoCommand.
    if (command != vok::kNoCommand) Command = vok::kNoCommand;
}

void SemGuiArrayFile::open() {
    String const extension = vok::ToLatin1Shown(Extension.getValue());
    vok::File::List chosen;
    int filterIndex = 0;
    String const title = String("Open ") + vok::ToLatin1Shown(Title.getValue());
    // The dialog starts at the remembered path, which is empty until a file has been read or
    // saved. A cancelled dialog returns here and changes nothing.
    if (!vok::SystemDialog::OpenDlg(nullptr, chosen, vok::File(path_), title, FilterFor(extension), filterIndex, false))
        return;
    // Only the first chosen file is used.
    vok::File const* file = chosen.Get(0);
    // A file that fails to open leaves the remembered path and the pin as they were.
    if (!file || !loadDocument(*file)) return;
    remember(*file, true);
}

void SemGuiArrayFile::save() {
    String const extension = vok::ToLatin1Shown(Extension.getValue());
    vok::File file;
    int filterIndex = 0;
    String const title = String("Save ") + vok::ToLatin1Shown(Title.getValue());
    if (!vok::SystemDialog::SaveDlg(nullptr, file, vok::File(path_), title, FilterFor(extension), filterIndex)) return;
    // Only kNotCreated keeps the old path. Any other result, including a document that failed,
    // still becomes the remembered path.
    if (saveDocument(file) == SaveResult::kNotCreated) return;
    remember(file, true);
}

void SemGuiArrayFile::remember(vok::File const& file, bool writePin) {
    path_ = file.GetFullPath();
    // Should this write reach onFileChanged, busy_ stops it while a command runs, and afterwards
    // the name equals path_, so nothing loads twice.
    if (writePin) FileName = vok::ToWide(path_);
}

void SemGuiArrayFile::onFileChanged() {
    BusyScope busy(busy_);
    if (!busy.entered()) return;
    std::wstring const& name = FileName.getValue();
    // The path this module wrote back loads nothing again.
    if (name.empty() || name == vok::ToWide(path_)) return;
    // It is refused here because c_str() below would cut the name at its first U+0000.
    if (name.find(L'\0') != std::wstring::npos) {
        vok::Log::Debug("error: %s", "The file name holds a character U+0000.");
        return;
    }
    // The zero-filled buffer makes the wstring below stop at the host's text, however short that
    // text is.
    wchar_t full[kMaxResolvedName] = {};
    // With no host or a failed resolution, nothing loads and nothing is logged.
    if (getHost() == nullptr || getHost()->resolveFilename(name.c_str(), kMaxResolvedName, full) != gmpi::MP_OK) return;
    String resolved;
    if (!vok::ToLatin1Exactly(std::wstring(full), resolved)) {
        vok::Log::Debug("error: %s", "The resolved file name holds characters a path here cannot.");
        return;
    }
    vok::File const file(resolved);
    if (!loadDocument(file)) return;
    // The pin keeps the name as given, while path_ holds the resolved full path.
    remember(file, false);
}
