/*
 * Copies an entry by taking its lstat once and dispatching on its kind, recursing through folders
 * with ListFolder and undoing a failed folder with RemoveTree. Each destination is created
 * exclusively, so nothing already there is overwritten. LiesWithin keeps a folder out of its own
 * tree by comparing device and inode numbers while it climbs through real parent folders.
 */
#include "platform/system/filecopy.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace vok::sys {

namespace {

bool SameEntry(struct stat const& a, struct stat const& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

std::string Join(std::string const& dir, char const* name) {
    std::string p = dir;
    // A separator is added only when missing, so "/" with "a" gives "/a" and "x/" with "a" gives
    // "x/a".
    if (p.empty() || p.back() != '/') p += '/';
    return p + name;
}

// The path without its last component ("/" for a first-level name); empty when nothing is
// left to climb.
std::string LexicalParent(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    // Trailing slashes are trimmed first, so "a/b/" climbs to "a", a bare "b" climbs to ".", and
    // "." or "/" ends the climb.
    if (path == "/" || path.empty() || path == ".") return {};
    size_t const slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

bool WriteAll(int fd, char const* data, size_t n) {
    while (n > 0) {
        ssize_t const w = write(fd, data, n);
        if (w < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        // A write of zero bytes is treated as failure, since the loop would otherwise make no
        // progress.
        if (w == 0) return false;
        data += w;
        n -= size_t(w);
    }
    return true;
}

bool CopyRegular(std::string const& source, struct stat const& st, std::string const& destination) {
    // O_NOFOLLOW makes the open fail if the source was replaced by a link after its lstat.
    int const in = open(source.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (in < 0) return false;
    struct stat opened {};
    // The entry must still be the regular file that was looked at.
    if (fstat(in, &opened) != 0 || !S_ISREG(opened.st_mode) || !SameEntry(opened, st)) {
        close(in);
        return false;
    }
    // O_EXCL with O_NOFOLLOW refuses any existing entry, a link included; mode 0600 keeps the file
    // private until fchmod gives it the source's bits.
    int const out = open(destination.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (out < 0) {
        close(in);
        return false;
    }
    bool ok = true;
    std::vector<char> buffer(size_t(1) << 16);
    for (;;) {
        ssize_t const r = read(in, buffer.data(), buffer.size());
        if (r < 0) {
            if (errno == EINTR) continue;
            ok = false;
            break;
        }
        if (r == 0) break;
        if (!WriteAll(out, buffer.data(), size_t(r))) {
            ok = false;
            break;
        }
    }
    close(in);
    if (ok) {
        // Attributes are kept where the file system can hold them; a volume that cannot
        // (no POSIX modes or times) still gets the data.
        (void)fchmod(out, st.st_mode & 0777);
        timespec const times[2] = {st.st_atim, st.st_mtim};
        (void)futimens(out, times);
    }
    // A close can report a write error, so it also fails the copy, and any failure unlinks the
    // partial file.
    if (close(out) != 0) ok = false;
    if (!ok) unlink(destination.c_str());
    return ok;
}

bool CopyLink(std::string const& source, struct stat const& st, std::string const& destination) {
    // For a link, st_size is the target's length, so one byte more lets a single readlink show the
    // text was not truncated; a zero size starts at 256.
    size_t size = st.st_size > 0 ? size_t(st.st_size) + 1 : 256;
    constexpr size_t kMaxTarget = size_t(1) << 20;
    for (;;) {
        std::vector<char> target(size);
        ssize_t const n = readlink(source.c_str(), target.data(), target.size());
        if (n < 0) return false;
        // readlink writes no terminator and fills the whole buffer when it truncates, so only a
        // shorter result is complete; otherwise the buffer doubles until it reaches 1 MiB.
        if (size_t(n) < target.size()) return symlink(std::string(target.data(), size_t(n)).c_str(), destination.c_str()) == 0;
        if (size >= kMaxTarget) return false;
        size *= 2;
    }
}

bool CopyEntry(std::string const& source, struct stat const& st, std::string const& destination);

bool CopyFolder(std::string const& source, struct stat const& st, std::string const& destination) {
    std::vector<FolderEntry> entries;
    if (!ListFolder(source, entries, false)) return false;
    // Private while it fills; the source's bits once it is complete.
    if (mkdir(destination.c_str(), 0700) != 0) return false;
    for (auto const& e : entries) {
        std::string const from = Join(source, e.name.c_str());
        struct stat child {};
        // A child that fails, or vanished before its lstat, removes the whole destination folder,
        // children already copied included.
        if (lstat(from.c_str(), &child) != 0 || !CopyEntry(from, child, Join(destination, e.name.c_str()))) {
            RemoveTree(destination);
            return false;
        }
    }
    (void)chmod(destination.c_str(), st.st_mode & 01777);
    // Times are set after every child is in, because creating entries changes the folder's
    // modification time.
    timespec const times[2] = {st.st_atim, st.st_mtim};
    (void)utimensat(AT_FDCWD, destination.c_str(), times, AT_SYMLINK_NOFOLLOW);
    return true;
}

bool CopyEntry(std::string const& source, struct stat const& st, std::string const& destination) {
    if (S_ISREG(st.st_mode)) return CopyRegular(source, st, destination);
    if (S_ISLNK(st.st_mode)) return CopyLink(source, st, destination);
    if (S_ISDIR(st.st_mode)) return CopyFolder(source, st, destination);
    return false;
}

}  // namespace

bool CopyItem(std::string const& source, std::string const& destination) {
    if (source.empty() || destination.empty()) return false;
    struct stat st {};
    if (lstat(source.c_str(), &st) != 0) return false;
    struct stat existing {};
    // A successful lstat means something is there, even a dangling link; any error other than
    // ENOENT, such as a permission error, also refuses the copy.
    if (lstat(destination.c_str(), &existing) == 0 || errno != ENOENT) return false;
    // Copying "/a" to "/a/b/c" is refused because the climb from "/a/b/c" reaches "/a".
    if (S_ISDIR(st.st_mode) && LiesWithin(destination, source)) return false;
    return CopyEntry(source, st, destination);
}

bool LiesWithin(std::string const& path, std::string const& directory) {
    struct stat dir {};
    if (path.empty() || stat(directory.c_str(), &dir) != 0) return false;
    std::string at = path;
    struct stat st {};
    // stat follows links and climbs lexically to the nearest existing ancestor: for "/a/new/x"
    // where only "/a" exists, the walk stops at "/a".
    while (stat(at.c_str(), &st) != 0) {
        at = LexicalParent(at);
        if (at.empty()) return false;
    }
    if (SameEntry(st, dir)) return true;
    // A non-folder holds nothing, so the climb starts from the folder that contains it.
    if (!S_ISDIR(st.st_mode)) {
        at = LexicalParent(at);
        if (at.empty()) return false;
    }
    // Climb by ".." from an open folder, so the walk follows the real tree however the path
    // was spelt and never builds a long text.
    int fd = open(at.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    bool inside = false;
    for (;;) {
        if (fstat(fd, &st) != 0) break;
        if (SameEntry(st, dir)) {
            inside = true;
            break;
        }
        int const up = openat(fd, "..", O_PATH | O_DIRECTORY | O_CLOEXEC);
        struct stat above {};
        if (up < 0) break;
        close(fd);
        fd = up;
        if (fstat(fd, &above) != 0 || SameEntry(above, st)) break;  // the root is its own parent
    }
    close(fd);
    return inside;
}

bool ListFolder(std::string const& dir, std::vector<FolderEntry>& entries, bool followLink) {
    int const fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | (followLink ? 0 : O_NOFOLLOW));
    if (fd < 0) return false;
    DIR* d = fdopendir(fd);
    if (!d) {
        close(fd);
        return false;
    }
    for (;;) {
        errno = 0;
        dirent* e = readdir(d);
        if (!e) break;
        char const* n = e->d_name;
        // Only the exact names "." and ".." are skipped; a name such as "..a" is kept.
        if (n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0))) continue;
        struct stat st {};
        // The no-follow lookup lists a link to a folder as not a folder; an entry whose lstat
        // fails is also listed as not a folder.
        bool const folder = fstatat(fd, n, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode);
        entries.push_back({n, folder});
    }
    // readdir returns null both at the end and on error, and only an error sets errno, which is
    // why errno is reset before each call.
    bool const ok = errno == 0;
    closedir(d);
    return ok;
}

bool RemoveTree(std::string const& path) {
    struct stat st {};
    // A path that is already gone counts as removed; any other lstat failure does not.
    if (lstat(path.c_str(), &st) != 0) return errno == ENOENT;
    if (!S_ISDIR(st.st_mode)) return unlink(path.c_str()) == 0;
    std::vector<FolderEntry> entries;
    bool ok = ListFolder(path, entries, false);
    // ok is written last, so every entry is still tried after a failure; rmdir is tried even when
    // listing failed, and it fails if anything remains.
    for (auto const& e : entries) ok = RemoveTree(Join(path, e.name.c_str())) && ok;
    return rmdir(path.c_str()) == 0 && ok;
}

}  // namespace vok::sys
