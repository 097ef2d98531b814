// Folder listings and search, the file list and filter, text to and from the system, and
// the desktop operations.
#include "foundation/filesearch.h"

#include "foundation/sort.h"
#include "platform/system/autopool.h"
#include "platform/system/filecopy.h"
#include "platform/system/trash.h"
#include "platform/system/volume.h"

#include <climits>
#include <fnmatch.h>
#include <sys/stat.h>
#include <vector>

namespace vok {

// ---------------------------------------------------------------------------------------
// Text to and from the system.

String Utilities::ConvertToPrecomposedUnicode(String const& text) { return text; }

// Asks for the UTF-8 length first, fills a buffer of that size, then drops the terminator, so "ab"
// gives a count of 3, a 3-byte buffer and a 2-byte result.
std::string Utilities::StringToSystemString(String const& text) {
    int const size = text.CopyToUTF8(nullptr);  // terminator included
    // A count of zero or less still gets one byte, so dropping the terminator later never shrinks
    // an empty buffer.
    std::string bytes(size_t(size > 0 ? size : 1), '\0');
    text.CopyToUTF8(reinterpret_cast<unsigned char*>(bytes.data()));
    bytes.resize(bytes.size() - 1);
    return bytes;
}

String Utilities::SystemStringToString(std::string const& bytes) {
    int const size = bytes.size() > size_t(INT_MAX) ? INT_MAX : int(bytes.size());
    return String::CreateFromUTF8(reinterpret_cast<unsigned char const*>(bytes.data()), size);
}

bool Utilities::SystemStringToStringExactly(std::string const& bytes, String& text) {
    String decoded = SystemStringToString(bytes);
    // The decoded text is encoded again and must give the same bytes, so invalid UTF-8, or a
    // character the text replaces with "?", makes the call fail.
    if (StringToSystemString(decoded) != bytes) return false;
    // The output is written only on success; on failure the caller's text is left as it was.
    text = decoded;
    return true;
}

// ---------------------------------------------------------------------------------------
// Listings.

FindFileHandle::FindFileHandle(String const& directory, String const& pattern, DIR* stream)
    : m_directory(directory),
      m_pattern(pattern),
      m_stream(stream),
      m_systemDirectory(Utilities::StringToSystemString(directory)),
      m_systemPattern(Utilities::StringToSystemString(pattern)) {}

FindFileHandle::~FindFileHandle() {
    if (m_stream) closedir(m_stream);
}

bool FindFileHandle::GetInfo(String& name, bool* isDirectory, bool* isHidden) {
    // Reads entries until one passes every test; a null stream ends the listing at once.
    while (dirent* e = m_stream ? readdir(m_stream) : nullptr) {
        char const* n = e->d_name;
        if (n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0))) continue;
        if (fnmatch(m_systemPattern.c_str(), n, FNM_CASEFOLD) != 0) continue;
        String decoded;
        // A name that does not survive the round trip is skipped, since its decoded form would
        // name a different file.
        if (!Utilities::SystemStringToStringExactly(n, decoded)) continue;
        if (isDirectory) {
            // The folder text ends in "/", so appending the name gives the entry's path; stat
            // follows links, and any failure reports a file.
            struct stat st {};
            *isDirectory = stat((m_systemDirectory + n).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
        }
        if (isHidden) *isHidden = n[0] == '.';
        name = decoded;
        return true;
    }
    name = String();
    if (isDirectory) *isDirectory = false;
    if (isHidden) *isHidden = false;
    return false;
}

FindFileHandle* FileFindFirst(String const& directory, String const& pattern, String& name, bool* isDirectory,
                              bool* isHidden) {
    // The trailing "/" is added once here and kept in the handle, which joins names to it
    // directly.
    String const dir = directory.EndsWithCharacter('/') ? directory : directory + "/";
    DIR* stream = opendir(Utilities::StringToSystemString(dir).c_str());
    if (!stream) {
        name = String();
        if (isDirectory) *isDirectory = false;
        if (isHidden) *isHidden = false;
        return nullptr;
    }
    auto* handle = new FindFileHandle(dir, pattern, stream);
    // Nothing matched: deleting the handle closes the stream through its destructor, and GetInfo
    // has already reset the outputs.
    if (!handle->GetInfo(name, isDirectory, isHidden)) {
        delete handle;
        return nullptr;
    }
    return handle;
}

void FileFindClose(FindFileHandle* handle) { delete handle; }

// ---------------------------------------------------------------------------------------
// Search.

namespace {

struct FolderId {
    dev_t dev;
    ino_t ino;
};

// Identifies a folder by device and inode, links followed, so two paths to one folder give equal
// ids; false when stat fails.
bool IdOf(File const& file, FolderId& id) {
    struct stat st {};
    if (stat(Utilities::StringToSystemString(file.GetFullPath()).c_str(), &st) != 0) return false;
    id = {st.st_dev, st.st_ino};
    return true;
}

// `chain` holds the folders being searched, outermost first: a sub-folder that is one of
// them (reached again through a link) is not searched a second time.
int FindIn(File const& dir, File::List& list, int flags, bool recursive, String const& pattern,
           std::vector<FolderId>& chain) {
    int taken = 0;
    // A path that is not a folder lists nothing, yet the recursive part below still runs for it.
    if (dir.IsDirectory()) {
        String const& path = dir.GetFullPath();
        String const dirText = path.EndsWithCharacter('/') ? path : path + "/";
        String name;
        bool isDirectory = false;
        bool isHidden = false;
        if (FindFileHandle* handle = FileFindFirst(dirText, pattern, name, &isDirectory, &isHidden)) {
            do {
                // GetInfo already drops "." and ".."; this also drops names made only of dots,
                // such as "...".
                if (name.ContainsOnly(".")) continue;
                if (!(flags & (isDirectory ? File::kFindDirectories : File::kFindFiles))) continue;
                if (isHidden && (flags & File::kFindIgnoreHidden)) continue;
                // The folder text is already normal and the name is one entry: joined as they
                // are (a name holding "\" or starting with "~" stays that name).
                if (list.Add(new File(dirText + name, 0))) ++taken;
            } while (handle->GetInfo(name, &isDirectory, &isHidden));
            FileFindClose(handle);
        }
    }
    if (recursive) {
        FolderId self{};
        // A folder whose status cannot be read is not descended into; the matches already found in
        // it still count.
        if (!IdOf(dir, self)) return taken;
        chain.push_back(self);
        File::List folders;
        // Sub-folders are listed with "*" and without the caller's flags, so descent does not
        // depend on the pattern, and hidden folders are entered even with kFindIgnoreHidden; this
        // temporary list deletes its files at its end.
        FindIn(dir, folders, File::kFindDirectories, false, "*", chain);
        for (int i = 0; i < folders.GetCount(); ++i) {
            FolderId id{};
            if (!IdOf(*folders.Get(i), id)) continue;
            bool cycle = false;
            // A sub-folder whose device and inode equal any entry on the chain leads back to an
            // ancestor and is skipped.
            for (auto const& c : chain) cycle = cycle || (c.dev == id.dev && c.ino == id.ino);
            if (!cycle) taken += FindIn(*folders.Get(i), list, flags, true, pattern, chain);
        }
        // Popping keeps only ancestors on the chain, so a sibling reached by two paths is still
        // searched each time.
        chain.pop_back();
    }
    return taken;
}

}  // namespace

int File::Find(List& list, int flags, bool recursive, String const& pattern) const {
    std::vector<FolderId> chain;
    return FindIn(*this, list, flags, recursive, pattern, chain);
}

int File::GetNumberOfChildFiles(int flags, String const& pattern) const {
    if (!IsDirectory()) return 0;
    List found;
    return Find(found, flags, false, pattern);
}

// ---------------------------------------------------------------------------------------
// The list and the filter.

bool File::List::Add(File* file) {
    // On failure the file is deleted, so ownership leaves the caller either way.
    if (m_files.Add(file)) return true;
    delete file;
    return false;
}

bool File::List::Insert(int index, File* file) {
    if (m_files.Insert(index, file)) return true;
    delete file;
    return false;
}

bool File::List::Contains(File const* file) const {
    // Compares pointers, not paths: a separate File with the same path is not found.
    for (File const* f : m_files)
        if (f == file) return true;
    return false;
}

void File::List::Sort(bool ignoreCase) {
    // Index of the final item; an empty list passes -1 as the upper bound.
    int const last = m_files.Count() - 1;
    if (ignoreCase) {
        VokFileListInsensitiveComparator compare;
        Sorter::Sort(compare, m_files.Items(), 0, last, false);
    } else {
        VokFileListComparator compare;
        Sorter::Sort(compare, m_files.Items(), 0, last, false);
    }
}

namespace {

// Strips one leading "*" and then one leading ".": "*.wav" gives "wav", ".WAV" gives "WAV", "*"
// gives an empty text, and "**.x" gives "*.x".
String BareExtension(String const& extension) {
    int start = 0;
    if (extension.StartsWithCharacter('*')) ++start;
    if (extension.GetLength() > start && extension[start] == '.') ++start;
    return extension.Substring(start);
}

}  // namespace

bool File::Filter::ContainsExtension(String const& extension) const {
    String const wanted = BareExtension(extension);
    // A bare-empty extension such as "*" or "." matches nothing, even a stored entry that is also
    // empty.
    if (wanted.IsEmpty()) return false;
    for (int i = 0; i < m_pairs.GetCount(); ++i)
        if (BareExtension(m_pairs.Get(i)).EqualsIgnoreCase(wanted)) return true;
    return false;
}

}  // namespace vok

// ---------------------------------------------------------------------------------------
// Desktop operations.

bool vokCopyFile(vok::String const& source, vok::String const& destination) {
    vok::AutoPoolLock pool;
    std::string const from = vok::Utilities::StringToSystemString(source);
    struct stat st {};
    // lstat does not follow links, so a link that points nowhere still counts as an existing
    // source; an empty source fails before any copy.
    if (source.IsEmpty() || lstat(from.c_str(), &st) != 0) return false;
    return vok::sys::CopyItem(from, vok::Utilities::StringToSystemString(destination));
}

bool vokMoveFileToRecycleBin(vok::String const& path) {
    vok::AutoPoolLock pool;
    return !path.IsEmpty() && vok::sys::MoveToTrash(vok::Utilities::StringToSystemString(path));
}

bool vokIsFileOnRemovableDrive(vok::String const& path) {
    vok::AutoPoolLock pool;
    return !path.IsEmpty() && vok::sys::IsOnRemovableDevice(vok::Utilities::StringToSystemString(path));
}
