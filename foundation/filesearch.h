// Folder listings, the owning list of files, the dialogs' file-type filter, and the
// operations that go through the desktop services: copying, the trash, the removable-drive
// test, and the conversions of text to and from the system.
//
// Listing: FileFindFirst opens a folder and stands on its first entry whose name matches a
// shell pattern (the C library's match, case folded); GetInfo moves on; FileFindClose ends
// it. Entries "." and ".." are never given, nor entries whose names this 8-bit text cannot
// hold exactly (they could only name another file). An entry is a folder when its status,
// links followed, says so; one whose status cannot be read counts as a file.
//
// Ownership: File::List owns the files it holds (deleted on Clear and at its end); a
// listing handle is owned by the caller from FileFindFirst to FileFindClose.
//
// Desktop operations each hold a vok::AutoPoolLock while they call the system; they run on
// the calling thread.
#pragma once

#include "foundation/file.h"
#include "foundation/storage.h"
#include "foundation/strarray.h"

#include <dirent.h>
#include <string>

namespace vok {

class File::List {
public:
    List() : m_files(8) {}
    List(List const&) = delete;
    List& operator=(List const&) = delete;

    // Appends; the list owns the file. When the list cannot grow the file is deleted and
    // the answer is false.
    bool Add(File* file);
    // A negative index appends; a larger one is clamped to the count. Ownership as Add.
    bool Insert(int index, File* file);
    // The file at an index; null outside 0 ... count - 1.
    File* Get(int index) const { return m_files.Item(index); }
    File* operator[](int index) const { return m_files.Item(index); }
    // Deletes every file, from the last to the first, and frees the storage.
    void Clear() { m_files.Clear(true); }
    int GetCount() const { return m_files.Count(); }
    bool IsEmpty() const { return m_files.Count() < 1; }
    // Whether this very object is in the list.
    bool Contains(File const* file) const;
    // By full path: ignoring case, or by character codes. Not stable.
    void Sort(bool ignoreCase);

private:
    PtrArray<File> m_files;
};

// Pairs of a display name and an extension (".xml"), in the order added.
class File::Filter {
public:
    Filter() : m_pairs(true) {}

    void Add(String const& name, String const& extension) { m_pairs.Add(name, extension); }
    void Clear() { m_pairs.Clear(); }
    int GetCount() const { return m_pairs.GetCount(); }
    bool IsEmpty() const { return m_pairs.Values().IsEmpty(); }
    // Empty outside the list.
    String GetName(int index) const { return m_pairs.GetKey(index); }
    String GetExtension(int index) const { return m_pairs.Get(index); }
    // Whether one of the extensions names the same extension, ignoring case and a leading
    // "*" or "." on either side ("wav", ".WAV" and "*.wav" are the same).
    bool ContainsExtension(String const& extension) const;

private:
    StrPairArray m_pairs;
};

// The state of one folder listing.
class FindFileHandle {
public:
    FindFileHandle(String const& directory, String const& pattern, DIR* stream);
    ~FindFileHandle();
    FindFileHandle(FindFileHandle const&) = delete;
    FindFileHandle& operator=(FindFileHandle const&) = delete;

    // Moves to the next matching entry and gives its name and kind; false at the end (the
    // outputs are then emptied). Either flag pointer may be null.
    bool GetInfo(String& name, bool* isDirectory, bool* isHidden);

private:
    String m_directory;  // ends in "/"
    String m_pattern;
    DIR* m_stream;
    std::string m_systemDirectory;  // the folder's system form, ending in "/"
    std::string m_systemPattern;
};

// A handle standing on the first match (its name and kind given), or null (empty name,
// false flags) when the folder cannot be opened or nothing matches.
FindFileHandle* FileFindFirst(String const& directory, String const& pattern, String& name, bool* isDirectory,
                              bool* isHidden);
// Closes the listing and deletes the handle; null is ignored.
void FileFindClose(FindFileHandle* handle);

// Text to and from the system.
struct Utilities {
    // Precomposed form: every character of this 8-bit text is already composed, so the
    // answer is the text itself.
    static String ConvertToPrecomposedUnicode(String const& text);
    // The UTF-8 bytes the system takes for this text.
    static std::string StringToSystemString(String const& text);
    // A system text decoded from UTF-8 (characters beyond Latin-1 read as "?").
    static String SystemStringToString(std::string const& bytes);
    // The same, but only when the text holds it exactly (its UTF-8 form gives the bytes
    // back); false otherwise.
    static bool SystemStringToStringExactly(std::string const& bytes, String& text);
};

}  // namespace vok

// The comparators of File::List::Sort: items are pointers to files, compared by full path.
struct VokFileListComparator {
    int operator()(vok::File const* a, vok::File const* b) const { return a->GetFullPath().Compare(b->GetFullPath()); }
};
struct VokFileListInsensitiveComparator {
    int operator()(vok::File const* a, vok::File const* b) const {
        return a->GetFullPath().CompareIgnoreCase(b->GetFullPath());
    }
};

// Copies what the source names to the destination, which must not exist (see
// vok::sys::CopyItem); false when the source does not exist.
bool vokCopyFile(vok::String const& source, vok::String const& destination);
// Moves the item into the user's trash (see vok::sys::MoveToTrash).
bool vokMoveFileToRecycleBin(vok::String const& path);
// Whether the item lies on a removable drive; false when that cannot be told.
bool vokIsFileOnRemovableDrive(vok::String const& path);
