/*
 * This file turns a folder pin text into a comma-joined list and keeps an index choice and a path
 * text in step. ResolveListFolder converts the folder text and resolves it through the host. A
 * text naming a file is moved up to its parent. It records whether the text was absolute and its
 * relative form, and ListFolder::ChosenText uses these to build the ChosenPath text for an entry.
 * In each module onUpdateList rebuilds entries_ and ListText, then matches ChosenPath to set
 * Choice; onChoiceChanged maps an index to a path, and onChosenDirPathChanged maps a path to an
 * index. Every handler returns at once while busy_ is set by an OwnWriteScope, so writes made
 * during an update are not acted on again.
 */
#include "modules/logic/file_lists.h"

#include "modules/logic/file_text.h"
#include "modules/logic/gui_switches.h"

namespace vok {

namespace {

// A name the list text can carry as one item.
bool IsListableName(String const& name) { return !name.IsEmpty() && name.IndexOfCharacter(',') < 0; }

// The last component of a listed entry's path.
String EntryName(File const& file) {
    String const& path = file.GetFullPath();
    // For a full path ending in "/kick.wav" the name is "kick.wav".
    return path.Substring(path.LastIndexOfCharacter('/') + 1);
}

// A resolved name from the host's buffer, which is terminated here whatever the host wrote.
std::optional<String> Resolve(gmpi::IMpUserInterfaceHost* host, String const& name, bool& resolved) {
    // The buffer starts zeroed and is read whatever the host answers, so a host that writes
    // nothing gives an empty text.
    wchar_t buffer[kResolveChars] = {};
    std::wstring const wide = PinTextOf(name);
    resolved = host != nullptr && host->resolveFilename(wide.c_str(), kResolveChars, buffer) == gmpi::MP_OK;
    // Forcing the last slot to 0 bounds the read even when the host fills all kResolveChars
    // characters.
    buffer[kResolveChars - 1] = 0;
    return WholePinText(static_cast<wchar_t const*>(buffer));
}

}  // namespace

// Examples: an absolute folder text gives the entry's full path; relativeText "samples" with name
// "kick.wav" gives "samples/kick.wav"; an empty relativeText gives "kick.wav".
String ListFolder::ChosenText(File const& entry, String const& name) const {
    if (absolute) return entry.GetFullPath();
    if (relativeText.IsEmpty()) return name;
    return relativeText + '/' + name;
}

bool ResolveListFolder(gmpi::IMpUserInterfaceHost* host, std::wstring const& folderText, ListFolder& folder) {
    // Resetting first means a failed resolve never leaves the fields of an earlier folder behind.
    folder = ListFolder();
    std::optional<String> text = WholePinText(folderText);
    if (!text) return false;
    // The absolute flag comes from the text as written, before the host resolves it.
    folder.absolute = File::IsAbsolutePath(*text);
    bool resolved = false;
    std::optional<String> full = Resolve(host, *text, resolved);
    // A host refusal and a result that cannot be held whole both end the list here.
    if (!resolved || !full) return false;

    File directory(*full);
    if (!directory.IsDirectory()) {
        // A folder text naming a file stands for that file's folder.
        directory = directory.GetParentDirectory();
        *text = CutToParentText(*text);
    }
    if (!folder.absolute) {
        // Without trailing "/", as in every path: "samples/" writes samples/kick.wav, the same
        // text "samples" writes, so a selection survives the folder text gaining or losing one.
        String const& cut = *text;
        int end = cut.GetLength();
        while (end > 0 && cut[end - 1] == '/') --end;
        folder.relativeText = cut.Substring(0, end);
    }
    // This is checked after the cut, because the parent of a file text may not exist either.
    if (!directory.Exists() || !directory.IsDirectory()) return false;
    folder.directory = directory;
    return true;
}

std::optional<String> ResolveChosenText(gmpi::IMpUserInterfaceHost* host, std::wstring const& text) {
    std::optional<String> name = WholePinText(text);
    if (!name) return std::nullopt;
    bool resolved = false;  // the buffer is used either way
    return Resolve(host, *name, resolved);
}

}  // namespace vok

// --- SemFileList --------------------------------------------------------------------------------

SemFileList::SemFileList(gmpi::IMpUnknown* host) : MpGuiBase(host) {
    // A filter change goes to its own handler, which rebuilds the filters and then calls
    // onUpdateList.
    initializePin(kExtensionFilter, ExtensionFilter, &SemFileList::onFileFilterChanged);
    initializePin(kFolder, Folder, &SemFileList::onUpdateList);
    initializePin(kWithExtension, WithExtension, &SemFileList::onUpdateList);
    initializePin(kChoice, Choice, &SemFileList::onChoiceChanged);
    initializePin(kListText, ListText);
    initializePin(kChosenPath, ChosenPath, &SemFileList::onChosenDirPathChanged);
}

void SemFileList::onFileFilterChanged() {
    if (busy_) return;
    filters_.Clear();
    filterCount_ = 0;
    // Every piece before a comma is a filter, untrimmed (so an empty one takes names without an
    // extension); the rest after the last comma only when it is not empty.
    auto add = [this](std::wstring const& piece) {
        // The count grows even when the piece cannot be converted, so a filter text made only of
        // such pieces still filters and lists nothing. Example: "wav," gives one filter, ",wav"
        // gives two (an empty one and "wav"), and an empty text gives none, which lists every
        // file.
        ++filterCount_;
        if (std::optional<vok::String> filter = vok::WholePinText(piece)) filters_.Add(*filter);
    };
    std::wstring const& text = ExtensionFilter;
    size_t start = 0;
    for (size_t comma = text.find(L','); comma != std::wstring::npos; comma = text.find(L',', start)) {
        add(text.substr(start, comma - start));
        start = comma + 1;
    }
    if (start < text.size()) add(text.substr(start));
    onUpdateList();
}

void SemFileList::onUpdateList() {
    if (busy_) return;
    // The pin text is copied before anything is written.
    std::wstring const folderPin = Folder;
    entries_.Clear();
    ListText = std::wstring();
    // ListText is already empty on this early return.
    if (folderPin.empty()) return;  // Choice and ChosenPath stay

    // From here on the Choice and ChosenPath writes below are not handled again when the host
    // reports them back.
    vok::OwnWriteScope busy(busy_);
    if (!vok::ResolveListFolder(getHost(), folderPin, folder_)) {
        // A failed folder sets Choice to -1 but leaves ChosenPath unchanged.
        Choice = -1;
        return;
    }

    // ChosenPath is read before the list is rebuilt and is matched against the new entries.
    std::optional<vok::String> const chosen = vok::WholePinText(ChosenPath.getValue());
    vok::File::List files;
    folder_.directory.Find(files, vok::File::kFindFiles | vok::File::kFindIgnoreHidden, false, "*");
    bool const withExtension = WithExtension;
    std::wstring list;
    for (int i = 0; i < files.GetCount(); ++i) {
        vok::File const& file = *files.Get(i);
        if (filterCount_ > 0 && !filters_.Contains(file.GetFileExtension(), true)) continue;
        vok::String const name = file.GetFileName(withExtension);
        if (!vok::IsListableName(name)) continue;
        // Items and entries_ grow together, so list item i always names entries_[i]; the comma
        // goes before every item but the first.
        if (!entries_.IsEmpty()) list += L',';
        list += vok::PinTextOf(name);
        entries_.Add(new vok::File(file));
    }
    if (!list.empty()) ListText = list;

    // Only the first matching entry counts, and its path is written back in this folder's form.
    int32_t const index = indexOfChosen(chosen);
    if (index >= 0) {
        Choice = index;
        setChosenFilePath(entries_.Get(index));
        return;
    }
    Choice = -1;  // ChosenPath keeps its text
}

vok::String SemFileList::chosenTextOf(vok::File const& file) const {
    // The entry's full last component is used rather than the listed name, so ChosenPath keeps the
    // extension even when WithExtension is off.
    return folder_.ChosenText(file, vok::EntryName(file));
}

void SemFileList::setChosenFilePath(vok::File const* file) {
    if (file != nullptr) ChosenPath = vok::PinTextOf(chosenTextOf(*file));
}

int32_t SemFileList::indexOfChosen(std::optional<vok::String> const& chosen) const {
    if (!chosen || chosen->IsEmpty()) return -1;
    for (int i = 0; i < entries_.GetCount(); ++i) {
        vok::File const& entry = *entries_.Get(i);
        // A match on either the full path or the relative form selects the entry.
        if (entry.GetFullPath().Equals(*chosen) || chosenTextOf(entry).Equals(*chosen)) return i;
    }
    return -1;
}

void SemFileList::onChoiceChanged() {
    if (busy_) return;
    vok::OwnWriteScope busy(busy_);
    int32_t const choice = Choice;
    // An index outside the list, -1 included, leaves ChosenPath as it is.
    if (choice >= 0 && choice < entries_.GetCount()) setChosenFilePath(entries_.Get(choice));
}

void SemFileList::onChosenDirPathChanged() {
    if (busy_) return;
    vok::OwnWriteScope busy(busy_);
    std::wstring const& text = ChosenPath;
    if (text.empty()) {
        // Both an empty text and a text matching no entry select index 0.
        Choice = 0;
        return;
    }
    int32_t const index = indexOfChosen(vok::WholePinText(text));
    Choice = index < 0 ? 0 : index;
}

// --- SemDirectoryList ---------------------------------------------------------------------------

SemDirectoryList::SemDirectoryList(gmpi::IMpUnknown* host) : MpGuiBase(host) {
    initializePin(kPath, Path, &SemDirectoryList::onUpdateList);
    initializePin(kChoice, Choice, &SemDirectoryList::onChoiceChanged);
    initializePin(kListText, ListText);
    initializePin(kChosenPath, ChosenPath, &SemDirectoryList::onChosenDirPathChanged);
}

// This clears both outputs, so unlike the file list a failed directory list does not keep its
// ChosenPath.
void SemDirectoryList::fail() {
    ChosenPath = std::wstring();
    Choice = -1;
}

void SemDirectoryList::onUpdateList() {
    if (busy_) return;
    std::wstring const pathPin = Path;
    entries_.Clear();
    ListText = std::wstring();
    if (pathPin.empty()) return;  // Choice and ChosenPath stay

    vok::OwnWriteScope busy(busy_);
    if (!vok::ResolveListFolder(getHost(), pathPin, folder_)) {
        fail();
        return;
    }

    // ChosenPath is resolved through the host and passed through File's full path, so it compares
    // in the same form as the entries' full paths.
    std::optional<vok::String> chosen = vok::ResolveChosenText(getHost(), ChosenPath);
    if (chosen) chosen = vok::File(*chosen).GetFullPath();

    vok::File::List dirs;
    folder_.directory.Find(dirs, vok::File::kFindDirectories | vok::File::kFindIgnoreHidden, false, "*");
    for (int i = 0; i < dirs.GetCount(); ++i)
        if (vok::IsListableName(vok::EntryName(*dirs.Get(i)))) entries_.Add(new vok::File(*dirs.Get(i)));

    // Choice and ChosenPath go out before ListText.
    bool matched = false;
    std::wstring list;
    for (int i = 0; i < entries_.GetCount(); ++i) {
        vok::File const* dir = entries_.Get(i);
        // matched stops a second entry from taking the choice after the first match.
        if (!matched && chosen && !chosen->IsEmpty() && dir->GetFullPath().Equals(*chosen)) {
            Choice = i;
            setChosenDirPath(dir);
            matched = true;
        }
        if (i > 0) list += L',';
        list += vok::PinTextOf(vok::EntryName(*dir));
    }
    ListText = list;
    // When no entry matches, ChosenPath is cleared and Choice becomes -1, after ListText has been
    // written.
    if (!matched) fail();
}

void SemDirectoryList::setChosenDirPath(vok::File const* dir) {
    if (dir != nullptr) ChosenPath = vok::PinTextOf(folder_.ChosenText(*dir, vok::EntryName(*dir)));
}

void SemDirectoryList::onChoiceChanged() {
    if (busy_) return;
    vok::OwnWriteScope busy(busy_);
    int32_t const choice = Choice;
    if (choice >= 0 && choice < entries_.GetCount()) setChosenDirPath(entries_.Get(choice));
}

void SemDirectoryList::onChosenDirPathChanged() {
    if (busy_) return;
    vok::OwnWriteScope busy(busy_);
    std::wstring const& text = ChosenPath;
    if (text.empty()) {
        Choice = 0;
        return;
    }
    // Without a match, including an empty resolved path, the index stays 0.
    int32_t index = 0;
    if (std::optional<vok::String> chosen = vok::ResolveChosenText(getHost(), text)) {
        vok::String const full = vok::File(*chosen).GetFullPath();
        for (int i = 0; i < entries_.GetCount(); ++i) {
            if (!full.IsEmpty() && entries_.Get(i)->GetFullPath().Equals(full)) {
                index = i;
                break;
            }
        }
    }
    Choice = index;
}
