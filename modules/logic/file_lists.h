// File and directory lists: two GUI parts that turn a folder into a choice list.
//   SemFileList       ExtensionFilter, Folder, WithExtension, Choice (both ways), ListText,
//                     ChosenPath (both ways): the files of the folder (anything that is not a
//                     folder, names beginning with "." left out), optionally only those whose
//                     extension is one of the comma-separated filters (ignoring ASCII case; an
//                     empty filter takes names without extension).
//   SemDirectoryList  Path, Choice (both ways), ListText, ChosenPath (both ways): the sub-folders.
// ListText holds the listed names joined by ","; item i names entry i. Choosing an index writes
// that entry's path into ChosenPath, and a path written into ChosenPath selects its index.
//
// The folder text is resolved through the host (a buffer of kResolveChars characters); a folder
// text naming a file lists that file's folder. With a relative folder text ChosenPath is written
// relative too (folder text without trailing "/", then "/" and the name). The file list matches a ChosenPath against each entry's
// full path and against that relative form; the directory list resolves it through the host
// first. Entries come in the folder's own order. A name holding a "," cannot be one item of the
// list text and is left out, as are the names the folder listing leaves out (see
// foundation/filesearch.h): no index ever names another entry. A pin text the 8-bit path cannot
// hold whole (a NUL or a character above U+00FF) is never used cut: such a folder cannot be
// resolved, such a ChosenPath matches no entry and such a filter matches no file.
//
// Each handler is guarded by a busy flag: the module's own writes, reported back by the host,
// and anything else arriving during an update are stored and not acted on.
// Ownership: the module owns its listed entries. Threading: the user-interface thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "foundation/file.h"
#include "foundation/strarray.h"
#include "platform/gmpi/gui_base.h"

namespace vok {

// Room for a resolved folder name, terminator included.
inline constexpr int32_t kResolveChars = 260;

// The folder both lists search, from the folder pin's text.
struct ListFolder {
    File directory;
    bool absolute = false;  // the folder text is an absolute path
    String relativeText;    // a relative folder text, cut to its folder, without trailing "/"

    // The text ChosenPath gets for a listed entry of this name: its full path for an absolute
    // folder text, else the relative folder text, "/" and the name (the name alone when empty).
    String ChosenText(File const& entry, String const& name) const;
};
// Resolves the folder text through the host. Answers false where the list fails (no host, a text
// not held whole, a name the host cannot resolve or that does not fit, a folder that does not
// exist); the flag and the relative text are set either way.
bool ResolveListFolder(gmpi::IMpUserInterfaceHost* host, std::wstring const& folderText, ListFolder& folder);

// A name as the host resolves it (the buffer starts empty and is used whatever the answer, so a
// name the host leaves alone gives ""); nullopt when the name or the result is not held whole.
std::optional<String> ResolveChosenText(gmpi::IMpUserInterfaceHost* host, std::wstring const& text);

}  // namespace vok

class SemFileList : public MpGuiBase {
public:
    enum Pin : int32_t { kExtensionFilter, kFolder, kWithExtension, kChoice, kListText, kChosenPath, kPinCount };

    explicit SemFileList(gmpi::IMpUnknown* host);

    void onFileFilterChanged();
    void onUpdateList();
    void onChoiceChanged();
    void onChosenDirPathChanged();

private:
    vok::String chosenTextOf(vok::File const& file) const;
    void setChosenFilePath(vok::File const* file);
    // The first entry that ChosenPath's text names (full path or relative form), or -1.
    int32_t indexOfChosen(std::optional<vok::String> const& chosen) const;

    TextGuiPin ExtensionFilter;
    TextGuiPin Folder;
    BoolGuiPin WithExtension;
    IntGuiPin Choice;
    TextGuiPin ListText;
    TextGuiPin ChosenPath;

    vok::File::List entries_;
    vok::StrArray filters_;
    int32_t filterCount_ = 0;  // filters given, those not held whole included (they match nothing)
    vok::ListFolder folder_;
    bool busy_ = false;
};

class SemDirectoryList : public MpGuiBase {
public:
    enum Pin : int32_t { kPath, kChoice, kListText, kChosenPath, kPinCount };

    explicit SemDirectoryList(gmpi::IMpUnknown* host);

    void onUpdateList();
    void onChoiceChanged();
    void onChosenDirPathChanged();

private:
    void setChosenDirPath(vok::File const* dir);
    void fail();

    TextGuiPin Path;
    IntGuiPin Choice;
    TextGuiPin ListText;
    TextGuiPin ChosenPath;

    vok::File::List entries_;
    vok::ListFolder folder_;
    bool busy_ = false;
};
