// vok::File: the path rule, names and relatives, and the queries.
#include "foundation/file.h"

#include "platform/system/autopool.h"
#include "platform/system/userdb.h"
#include "platform/system/volume.h"

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace vok {

namespace {

// Converts the path text into the system's string form so it can be passed to the POSIX calls
// below.
std::string SystemPath(String const& path) { return Utilities::StringToSystemString(path); }

// An empty path fails without calling stat; st holds meaningful data only when this returns true.
bool StatPath(String const& path, struct stat& st) {
    return !path.IsEmpty() && stat(SystemPath(path).c_str(), &st) == 0;
}

// stat gives whole seconds and Time takes milliseconds, so 1700 seconds becomes 1,700,000.
// Widening to long long before multiplying keeps a 32-bit time_t from overflowing.
Time SecondsTime(time_t seconds) { return Time((long long)seconds * 1000); }

// The home folder the database gives, when it is an absolute path this text holds.
bool HomeFolder(std::optional<std::string> const& home, String& text) {
    // Returns false for a missing, empty or relative home; the caller then leaves its path
    // unexpanded.
    return home && !home->empty() && (*home)[0] == '/' && Utilities::SystemStringToStringExactly(*home, text);
}

}  // namespace

// ---------------------------------------------------------------------------------------
// The path rule.

String File::Normalise(String const& text) {
    // Empty text normalises to an empty path.
    if (text.IsEmpty()) return String();
    // Converting backslashes first means every check and trim below only has to look for '/'.
    String path = text.ReplaceCharacter('\\', '/');
    // "~" and "~/x" use the current user's home; "~name/x" looks up that user's home. If no usable
    // home is found, the tilde stays and the text falls through to the trailing-slash trim.
    if (path[0] == '~') {
        int const slash = path.IndexOfCharacter('/');
        // For "~bob/Music", slash is 4, name is "bob" and the result is the home folder followed
        // by "/Music".
        String const name = slash < 0 ? path.Substring(1) : path.Substring(1, slash);
        auto& users = sys::GetUserDatabase();
        String home;
        if (HomeFolder(name.IsEmpty() ? users.CurrentUserHome() : users.UserHome(SystemPath(name)), home))
            path = slash < 0 ? home : home + path.Substring(slash);
    } else if (path[0] != '/') {
        while (path.StartsWith("./")) path = path.Substring(2);
        // A text made only of "./" prefixes, such as "././", names nothing.
        if (path.IsEmpty()) return String();
        // A relative text is resolved through GetChildFile, which also handles leading "../". That
        // result returns directly and skips the trim below.
        File const cwd = GetCurrentWorkingDirectory();
        // Without a working directory a relative text names nothing.
        if (cwd.m_path.IsEmpty()) return String();
        return cwd.GetChildFile(path).m_path;
    }
    // Trailing slashes are dropped, but at least one character is kept, so "/" stays "/" and
    // "/a/b//" becomes "/a/b".
    int end = path.GetLength();
    while (end > 1 && path[end - 1] == '/') --end;
    return path.Substring(0, end);
}

// Only the first character is checked. A backslash counts because Normalise turns it into '/', and
// a tilde counts because Normalise expands it.
bool File::IsAbsolutePath(String const& text) {
    char const c = text.GetFirstCharacter();
    return c == '/' || c == '\\' || c == '~';
}

// ---------------------------------------------------------------------------------------
// Names and relatives.

String File::GetFileName(bool withExtension) const {
    // A directory with no slash gives an empty name. For a file, slash -1 yields the whole text.
    int const slash = m_path.LastIndexOfCharacter('/');
    if (IsDirectory()) return slash < 0 ? String() : m_path.Substring(slash + 1);
    String name = m_path.Substring(slash + 1);
    if (!withExtension) {
        int const dot = name.LastIndexOfCharacter('.');
        // dot > 0 keeps a leading-dot name whole: ".profile" stays ".profile".
        if (dot > 0) name = name.Substring(0, dot);
    }
    return name;
}

// Directories never have an extension.
String File::GetFileExtension() const {
    if (IsDirectory()) return String();
    int const dot = m_path.LastIndexOfCharacter('.');
    // A dot only counts after the last slash: "/a.b/c" gives empty, "/a/c.txt" gives ".txt"
    // including the dot.
    if (dot > m_path.LastIndexOfCharacter('/')) return m_path.Substring(dot);
    return String();
}

// Answers only for an existing directory whose last slash is past index 0: "/usr/lib" gives "lib",
// while "/usr" and "/" give empty.
String File::GetDirectoryName() const {
    int const slash = m_path.LastIndexOfCharacter('/');
    if (slash > 0 && IsDirectory()) return m_path.Substring(slash + 1);
    return String();
}

// "/a/b" gives "/a" and "/a" gives "/". "/" and any path without a slash, including empty, return
// themselves, which the climbing loops use to stop.
File File::GetParentDirectory() const {
    int const slash = m_path.LastIndexOfCharacter('/');
    if (slash >= 1) return File(m_path.Substring(0, slash), 0);
    if (slash == 0) return File(String("/"), 0);
    return *this;
}

File File::GetChildFile(String name) const {
    // An absolute name replaces this folder entirely.
    if (IsAbsolutePath(name)) return File(name);
    String dir = m_path;
    // Only names starting with '.' have leading "../" and "./" resolved. Each ".." drops one
    // folder, so "/a/b" with "../c" gives "/a/c". A name like ".hidden" ends the loop and is kept
    // as is.
    if (name.StartsWithCharacter('.')) {
        name = name.ReplaceCharacter('\\', '/');
        while (name.StartsWithCharacter('.')) {
            if (name.StartsWith("..") && (name.GetLength() == 2 || name[2] == '/')) {
                int const slash = dir.LastIndexOfCharacter('/');
                if (slash > 0) dir = dir.Substring(0, slash);
                name = name.Substring(3);
            } else if (name.StartsWith("./")) {
                name = name.Substring(2);
            } else {
                break;
            }
        }
    }
    // The separator is added only when missing, so "/" with "x" gives "/x".
    if (!dir.EndsWithCharacter('/')) dir += '/';
    return File(dir + name);
}

// An empty path gives an empty File.
File File::WithFileExtension(String const& extension) const {
    if (m_path.IsEmpty()) return File();
    String name = m_path.Substring(m_path.LastIndexOfCharacter('/') + 1);
    int const dot = name.LastIndexOfCharacter('.');
    // The last extension is stripped and the new one appended: "/a/song.wav" with "mp3" or ".mp3"
    // gives the sibling "song.mp3"; an empty extension just removes it.
    if (dot >= 0) name = name.Substring(0, dot);
    if (!extension.IsEmpty() && !extension.StartsWithCharacter('.')) name += '.';
    return GetSiblingFile(name + extension);
}

bool File::HasFileExtension(String const& extension) const {
    // An empty extension asks whether the path has no dot after its last slash.
    if (extension.IsEmpty()) return m_path.LastIndexOfCharacter('.') <= m_path.LastIndexOfCharacter('/');
    if (!m_path.EndsWithIgnoreCase(extension)) return false;
    if (extension.StartsWithCharacter('.')) return true;
    // Without a leading dot, a '.' must precede the match: "/a/x.wav" with "wav" has before = 8 -
    // 3 - 1 = 4, where the '.' is, while "/a/xwav" fails.
    int const before = m_path.GetLength() - extension.GetLength() - 1;
    return before >= 0 && m_path[before] == '.';
}

// Comparison starts at the parent, so a path is never its own child; matching ignores case.
bool File::IsAChildOf(File const& directory) const {
    String path = m_path;
    for (;;) {
        File const parent = File(path, 0).GetParentDirectory();
        if (parent.m_path.EqualsIgnoreCase(directory.m_path)) return true;
        // Climb while the folder is shorter than the parent; stop where climbing ends.
        if (directory.m_path.GetLength() >= parent.m_path.GetLength() || parent.m_path.Equals(path)) return false;
        path = parent.m_path;
    }
}

// ---------------------------------------------------------------------------------------
// Queries.

bool File::Exists() const { return !m_path.IsEmpty() && access(SystemPath(m_path).c_str(), F_OK) == 0; }

// If stat fails after access succeeded, the path still counts as a file.
bool File::ExistsAsFile() const {
    if (!Exists()) return false;
    struct stat st {};
    return !StatPath(m_path, st) || !S_ISDIR(st.st_mode);
}

// stat follows links, so a link to a regular file counts.
bool File::ExistsAsRegularFile() const {
    struct stat st {};
    return StatPath(m_path, st) && S_ISREG(st.st_mode);
}

bool File::IsDirectory() const {
    struct stat st {};
    return StatPath(m_path, st) && S_ISDIR(st.st_mode);
}

// For a path that does not exist yet, write access is that of its nearest existing ancestor, so a
// file about to be created is judged by its folder.
bool File::HasWriteAccess() const {
    File at = *this;
    for (;;) {
        if (at.Exists()) return access(SystemPath(at.m_path).c_str(), W_OK) == 0;
        if (!at.m_path.ContainsCharacter('/')) return false;
        File const parent = at.GetParentDirectory();
        if (parent.m_path.Equals(at.m_path)) return false;
        at = parent;
    }
}

// Missing paths report 0, the same as an empty file.
long long File::GetSizeInBytes() const {
    struct stat st {};
    return StatPath(m_path, st) ? (long long)st.st_size : 0;
}

// st_ctime is the last status change, which stat offers in place of a creation time.
Time File::GetCreationTime() const {
    struct stat st {};
    return StatPath(m_path, st) ? SecondsTime(st.st_ctime) : Time();
}

Time File::GetLastModificationTime() const {
    struct stat st {};
    return StatPath(m_path, st) ? SecondsTime(st.st_mtime) : Time();
}

Time File::GetLastAccessTime() const {
    struct stat st {};
    return StatPath(m_path, st) ? SecondsTime(st.st_atime) : Time();
}

// Gives 0 when the volume query fails.
long long File::GetBytesFreeOnVolume() const {
    auto const space = sys::QueryVolumeSpace(SystemPath(m_path));
    return space ? (long long)space->freeBytes : 0;
}

long long File::GetBytesTotalOnVolume() const {
    auto const space = sys::QueryVolumeSpace(SystemPath(m_path));
    return space ? (long long)space->totalBytes : 0;
}

// Climbs from this path toward the root and answers the first label found, or empty once climbing
// stalls.
String File::GetVolumeLabel() const {
    AutoPoolLock pool;
    File at = *this;
    while (!at.m_path.IsEmpty()) {
        if (auto const label = sys::VolumeLabel(SystemPath(at.m_path))) return Utilities::SystemStringToString(*label);
        File const parent = at.GetParentDirectory();
        if (parent.m_path.Equals(at.m_path)) break;
        at = parent;
    }
    return String();
}

namespace {

String VolumeTypeName(String const& path) {
    return String(sys::CommonFileSystemName(sys::FileSystemType(SystemPath(path))).c_str());
}

// Names match ignoring case.
bool IsOneOf(String const& name, std::initializer_list<char const*> names) {
    for (char const* n : names)
        if (name.EqualsIgnoreCase(n)) return true;
    return false;
}

}  // namespace

bool File::IsOnCDRomDrive() const {
    if (m_path.IsEmpty()) return false;
    return IsOneOf(VolumeTypeName(m_path), {"cd9660", "cdfs", "cddafs", "udf"});
}

// Any type not listed as optical, network or RAM counts as a hard disk, including unknown types.
bool File::IsOnHardDisk() const {
    if (m_path.IsEmpty()) return false;
    String const type = VolumeTypeName(m_path);
    return !IsOneOf(type, {"cd9660", "cdfs", "cddafs", "udf", "nfs", "smbfs", "ramfs"});
}

bool File::IsOnRemovableDrive() const { return !m_path.IsEmpty() && vokIsFileOnRemovableDrive(m_path); }

// Starts at 2048 bytes and doubles on ERANGE up to 1 MiB (2048, 4096 … 1048576). Any other error,
// or reaching the cap, gives an empty File.
File File::GetCurrentWorkingDirectory() {
    std::vector<char> buffer(2048);
    constexpr size_t kMaxPath = size_t(1) << 20;
    while (!getcwd(buffer.data(), buffer.size())) {
        if (errno != ERANGE || buffer.size() >= kMaxPath) return File();
        buffer.resize(buffer.size() * 2);
    }
    String text;
    // The result must be absolute and convert exactly, or an empty File is returned.
    if (buffer[0] != '/' || !Utilities::SystemStringToStringExactly(buffer.data(), text)) return File();
    // The system's own path: taken exactly (a "\" in a folder name stays one).
    return File(Utilities::ConvertToPrecomposedUnicode(text), 0);
}

File File::GetSpecialLocation(SpecialLocationType type) {
    AutoPoolLock pool;
    char const* location = nullptr;
    switch (type) {
        case kUserDocuments: location = "~/Documents"; break;
        case kUserDesktop: location = "~/Desktop"; break;
        case kUserMusic: location = "~/Music"; break;
        case kUserMovies: location = "~/Movies"; break;
        case kUserLibrary:
        // The common library maps to the same user folder as kUserLibrary.
        case kCommonLibrary: location = "~/Library"; break;
        case kUserApplications: location = "~/Applications"; break;
        case kUserCaches: location = "~/Library/Caches"; break;
        default: return File();
    }
    return File(Utilities::ConvertToPrecomposedUnicode(location));
}

void File::FindRoots(List& list) { list.Add(new File(String("/"))); }

// Units are binary with one decimal: 1536 gives "1.5 KB", 0 gives "0 bytes" and 1 gives "1 byte".
String File::SizeInBytesToString(long long size) {
    constexpr long long kKB = 1024;
    constexpr long long kMB = kKB * 1024;
    constexpr long long kGB = kMB * 1024;
    constexpr long long kTB = kGB * 1024;
    if (size == 1) return String("1 byte");
    if (size < kKB) return String::CreateFromValue(size) + " bytes";
    if (size < kMB) return String::CreateFromValue(double(size) / double(kKB), 1) + " KB";
    if (size < kGB) return String::CreateFromValue(double(size) / double(kMB), 1) + " MB";
    if (size < kTB) return String::CreateFromValue(double(size) / double(kGB), 1) + " GB";
    return String::CreateFromValue(double(size) / double(kTB), 1) + " TB";
}

}  // namespace vok
