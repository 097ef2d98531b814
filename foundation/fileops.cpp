// vok::File: the operations that change the file system.
//
// Work on folder contents (recursive delete and read-only, folder copies) runs on the
// system's own names, not on decoded texts, so that every entry is reached exactly, and it
// decides "folder" by the entry itself (lstat): a link is handled as a link and never leads
// out of the tree.
#include "foundation/file.h"
#include "foundation/tempfile.h"

#include "platform/system/filecopy.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace vok {

namespace {

std::string SystemPath(String const& path) { return Utilities::StringToSystemString(path); }

bool SameEntry(struct stat const& a, struct stat const& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

std::string Join(std::string const& dir, std::string const& name) {
    return (!dir.empty() && dir.back() == '/') ? dir + name : dir + "/" + name;
}

// Eight hexadecimal digits no one can foresee.
uint32_t RandomSuffix() {
    static std::atomic<unsigned> counter{0};
    std::random_device seed;
    return uint32_t(seed() ^ (counter++ * 0x9E3779B9u) ^ unsigned(getpid()));
}

// The first `most` bytes of a UTF-8 name or fewer, cut where a character begins: a cut inside a
// character would leave a name that is not text, which the file layer cannot hold.
std::string CutAtCharacter(std::string const& name, size_t most) {
    if (name.size() <= most) return name;
    size_t end = most;
    // Continuation bytes (10xxxxxx) belong to the character before them; a character is at most
    // four bytes, so at most three are passed over.
    for (int back = 0; back < 3 && end > 0 && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80; ++back) --end;
    return name.substr(0, end);
}

// The name beside `path` for content on its way there: ".NAME.vok-XXXXXXXX" (the name cut
// short, at a character, so the whole stays within the file system's name limit).
std::string SiblingName(std::string const& path, uint32_t suffix) {
    size_t const slash = path.rfind('/');
    std::string const dir = slash == std::string::npos ? std::string(".") : path.substr(0, slash == 0 ? 1 : slash);
    std::string const name = CutAtCharacter(path.substr(slash == std::string::npos ? 0 : slash + 1), 64);
    char digits[16];
    std::snprintf(digits, sizeof digits, "%08x", unsigned(suffix));
    return Join(dir, "." + name + ".vok-" + digits);
}

// A free name beside `path` for a copy on its way there (the copy is made exclusively there).
std::string TemporarySibling(std::string const& path) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string const candidate = SiblingName(path, RandomSuffix());
        struct stat st {};
        if (lstat(candidate.c_str(), &st) != 0 && errno == ENOENT) return candidate;
    }
    return {};
}

// Copies `source` to a temporary name beside `destination` and renames it over the
// destination: whatever was there stays whole until the copy is complete.
bool CopyOver(std::string const& source, std::string const& destination) {
    std::string const temporary = TemporarySibling(destination);
    if (temporary.empty() || !sys::CopyItem(source, temporary)) return false;
    if (rename(temporary.c_str(), destination.c_str()) != 0) {
        sys::RemoveTree(temporary);
        return false;
    }
    return true;
}

// The file a write to `path` reaches: links are followed (a relative target read against
// the link's folder), so that the file a link leads to is replaced and the link stays. Empty
// for a loop or a link that cannot be read.
std::string WriteTarget(std::string path) {
    for (int step = 0; step < 40; ++step) {
        struct stat st {};
        if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
        std::vector<char> target(size_t(st.st_size > 0 ? st.st_size : 255) + 2);
        ssize_t const n = readlink(path.c_str(), target.data(), target.size());
        if (n <= 0 || size_t(n) >= target.size()) return {};
        std::string const text(target.data(), size_t(n));
        if (text[0] == '/') {
            path = text;
        } else {
            size_t const slash = path.rfind('/');
            path = slash == std::string::npos ? text : path.substr(0, slash + 1) + text;
        }
    }
    return {};
}

// Writes all the bytes, going on after a write cut short or interrupted.
bool WriteAll(int fd, unsigned char const* data, long long size) {
    while (size > 0) {
        size_t const piece = size_t(std::min<long long>(size, 1 << 30));
        ssize_t const n = write(fd, data, piece);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= n;
    }
    return true;
}

// The file-level copy, on system paths (see File::CopyFileTo).
bool CopyFileBytes(std::string const& source, std::string const& destination) {
    struct stat from {};
    if (source.empty() || destination.empty() || lstat(source.c_str(), &from) != 0) return false;
    struct stat to {};
    if (lstat(destination.c_str(), &to) == 0) {
        // Already the very same file: nothing to copy.
        if (SameEntry(from, to)) return true;
        // A link copied over the file it leads to would leave a link to itself.
        struct stat target {};
        struct stat dest {};
        if (S_ISLNK(from.st_mode) && stat(source.c_str(), &target) == 0 && stat(destination.c_str(), &dest) == 0 &&
            SameEntry(target, dest))
            return false;
    }
    return CopyOver(source, destination);
}

// A folder inside a copy: made when missing; one already there must be a real folder (a
// link there would carry the copy out of the destination).
bool MakeFolder(std::string const& path) {
    struct stat st {};
    if (mkdir(path.c_str(), 0777) != 0 && errno != EEXIST) return false;
    return lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The contents of one folder into another that exists: files (links as links) first, then
// the folders, stopping at the first failure.
bool CopyFolderContents(std::string const& source, std::string const& destination) {
    std::vector<sys::FolderEntry> entries;
    if (!sys::ListFolder(source, entries, true)) return false;
    for (auto const& e : entries)
        if (!e.isFolder && !CopyFileBytes(Join(source, e.name), Join(destination, e.name))) return false;
    for (auto const& e : entries) {
        if (!e.isFolder) continue;
        std::string const to = Join(destination, e.name);
        if (!MakeFolder(to) || !CopyFolderContents(Join(source, e.name), to)) return false;
    }
    return true;
}

bool SetModeBits(std::string const& path, bool readOnly, bool recursive, bool top) {
    struct stat own {};
    if (lstat(path.c_str(), &own) != 0) return false;
    // Inside a tree a link is left alone: changing its mode would change what it leads to.
    if (!top && S_ISLNK(own.st_mode)) return true;
    bool ok = true;
    if (recursive && S_ISDIR(own.st_mode)) {
        std::vector<sys::FolderEntry> entries;
        ok = sys::ListFolder(path, entries, false);
        for (size_t i = entries.size(); i-- > 0;) ok = SetModeBits(Join(path, entries[i].name), readOnly, true, false) && ok;
    }
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) return false;
    // Write bits off; back on for the owner alone. The special bits (sticky, set-id) stay.
    mode_t const mode = (st.st_mode & 07555) | (readOnly ? 0 : S_IWUSR);
    return chmod(path.c_str(), mode) == 0 && ok;
}

bool SetTimes(String const& path, Time const& time, bool modification) {
    if (path.IsEmpty()) return false;
    long long const ms = time.GetTime();
    timespec const set{time_t(ms / 1000), 0};
    timespec const keep{0, UTIME_OMIT};
    timespec const times[2] = {modification ? keep : set, modification ? set : keep};
    return utimensat(AT_FDCWD, SystemPath(path).c_str(), times, 0) == 0;
}

}  // namespace

TemporaryFile CreateTemporarySibling(std::string const& path, unsigned mode) {
    return CreateTemporarySibling(path, mode, RandomSuffix);
}

TemporaryFile CreateTemporarySibling(std::string const& path, unsigned mode, std::function<uint32_t()> const& suffix) {
    TemporaryFile made;
    errno = EINVAL;
    if (path.empty() || !suffix) return made;
    for (int attempt = 0; attempt < 100; ++attempt) {
        made.path = SiblingName(path, suffix());
        do {
            made.fd = open(made.path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, mode_t(mode));
        } while (made.fd < 0 && errno == EINTR);
        if (made.fd >= 0) return made;
        if (errno != EEXIST) break;
    }
    int const error = errno;
    made.path.clear();
    errno = error;
    return made;
}

bool File::CreateDirectory() const {
    if (IsDirectory()) return true;
    // The folders to make, from this one up to the first that exists.
    std::vector<File> missing;
    File at = *this;
    while (!at.IsDirectory()) {
        File const parent = at.GetParentDirectory();
        if (parent.m_path.EqualsIgnoreCase(at.m_path)) return false;
        missing.push_back(at);
        at = parent;
    }
    for (size_t i = missing.size(); i-- > 0;) {
        mkdir(SystemPath(missing[i].m_path).c_str(), 0777);
        if (!missing[i].IsDirectory()) return false;
    }
    return true;
}

bool File::DeleteFile(bool recursive) const {
    if (m_path.IsEmpty()) return false;
    std::string const path = SystemPath(m_path);
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0) return false;
    if (!S_ISDIR(st.st_mode)) return unlink(path.c_str()) == 0;
    if (recursive) return sys::RemoveTree(path);
    return rmdir(path.c_str()) == 0;
}

bool File::MoveFileTo(File const& destination) const {
    if (m_path.Equals(destination.m_path)) return true;
    if (m_path.IsEmpty() || destination.m_path.IsEmpty()) return false;
    std::string const from = SystemPath(m_path);
    std::string const to = SystemPath(destination.m_path);
    struct stat source {};
    if (lstat(from.c_str(), &source) != 0) return false;
    struct stat existing {};
    if (lstat(to.c_str(), &existing) == 0) {
        // One file under two names (or a link and what it leads to): a rename would drop
        // a name or leave a link to itself.
        if (SameEntry(source, existing)) return false;
        struct stat a {};
        struct stat b {};
        if (stat(from.c_str(), &a) == 0 && stat(to.c_str(), &b) == 0 && SameEntry(a, b)) return false;
    }
    if (rename(from.c_str(), to.c_str()) == 0) return true;
    if (errno != EXDEV || !HasWriteAccess()) return false;
    // Another volume: the copy takes the destination's place whole, then the source goes.
    if (!CopyOver(from, to)) return false;
    if (S_ISDIR(source.st_mode)) return sys::RemoveTree(from);
    return unlink(from.c_str()) == 0;
}

bool File::CopyFileTo(File const& destination) const {
    return CopyFileBytes(SystemPath(m_path), SystemPath(destination.m_path));
}

bool File::CopyDirectoryTo(File const& destination) const {
    if (!IsDirectory() || destination.m_path.IsEmpty()) return false;
    std::string const from = SystemPath(m_path);
    std::string const to = SystemPath(destination.m_path);
    if (sys::LiesWithin(to, from)) return false;
    if (!destination.CreateDirectory()) return false;
    return CopyFolderContents(from, to);
}

bool File::MoveFileToRecycleBin() const { return Exists() && vokMoveFileToRecycleBin(m_path); }

bool File::SetAsCurrentWorkingDirectory() const { return !m_path.IsEmpty() && chdir(SystemPath(m_path).c_str()) == 0; }

bool File::SetReadOnly(bool readOnly, bool recursive) const {
    return !m_path.IsEmpty() && SetModeBits(SystemPath(m_path), readOnly, recursive, true);
}

bool File::SetLastModificationTime(Time const& time) const { return SetTimes(m_path, time, true); }

bool File::SetLastAccessTime(Time const& time) const { return SetTimes(m_path, time, false); }

bool File::SetCreationTime(Time const&) const { return false; }

bool File::StartAsProcess(String const&) const { return false; }

File::ReplaceResult File::ReplaceWithData(void const* data, long long size) const {
    if (m_path.IsEmpty() || size < 0 || (size > 0 && !data)) return ReplaceResult::kNotCreated;
    std::string const target = WriteTarget(SystemPath(m_path));
    if (target.empty()) return ReplaceResult::kNotCreated;
    struct stat st {};
    bool const exists = lstat(target.c_str(), &st) == 0;
    if (exists && !S_ISREG(st.st_mode)) return ReplaceResult::kNotCreated;
    if (!exists && errno != ENOENT) return ReplaceResult::kNotCreated;

    TemporaryFile made = CreateTemporarySibling(target, exists ? 0600 : 0666);
    if (made.fd < 0) return ReplaceResult::kNotCreated;
    int const fd = made.fd;
    std::string const& temporary = made.path;

    bool ok = !exists || fchmod(fd, st.st_mode & 07777) == 0;
    ok = ok && WriteAll(fd, static_cast<unsigned char const*>(data), size);
    ok = ok && fsync(fd) == 0;
    ok = close(fd) == 0 && ok;
    ok = ok && rename(temporary.c_str(), target.c_str()) == 0;
    if (!ok) {
        unlink(temporary.c_str());
        return ReplaceResult::kNotWritten;
    }
    return ReplaceResult::kReplaced;
}

}  // namespace vok
