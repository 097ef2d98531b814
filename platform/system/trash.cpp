/*
 * Moves an item into the per-user trash in the freedesktop layout. HomeTrashDirectory picks the
 * trash folder from XDG_DATA_HOME, then HOME, then the user database. MoveToTrash folds the path
 * and creates the three folders. It then walks the candidate names from TrashName: each name is
 * reserved by creating its info file exclusively, the info text is written into it, and the item
 * is renamed into files/ without replacing anything. A name clash in either folder moves on to the
 * next number. Any other failure removes the info file made in that round and answers false.
 */
#include "platform/system/trash.h"

#include "platform/system/userdb.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace vok::sys {

namespace {

// Makes `path` and its missing parents as folders of mode 0700; true when it is a folder.
bool MakeFolders(std::string const& path) {
    // An existing entry settles the answer at once, so a file in the way makes the whole chain
    // fail. Otherwise the parent is made first. For "/a/b" with /a missing, the recursion makes /a
    // (its slash at 0 stops further recursion), then /a/b.
    struct stat st {};
    if (stat(path.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
    size_t const slash = path.rfind('/');
    if (slash != std::string::npos && slash > 0 && !MakeFolders(path.substr(0, slash))) return false;
    // EEXIST is tolerated because another process may create the folder between the stat and the
    // mkdir; the final stat still checks that it is a folder.
    if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return false;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool WriteAll(int fd, std::string const& text) {
    size_t done = 0;
    while (done < text.size()) {
        // Loops because write may take only part of the text; an interrupted call is retried, and
        // a zero-byte write counts as failure so the loop cannot spin.
        ssize_t const w = write(fd, text.data() + done, text.size() - done);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        done += size_t(w);
    }
    return true;
}

std::string LocalDeletionDate() {
    time_t const now = time(nullptr);
    tm local {};
    char text[32] = {0};
    // When the local time cannot be formed the answer is empty, and the info then carries an empty
    // DeletionDate.
    if (!localtime_r(&now, &local) || strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local) == 0) return {};
    return text;
}

// Renames without ever replacing an existing entry.
bool RenameNoReplace(std::string const& from, std::string const& to) {
    // With the flag, an existing target fails with EEXIST; EINVAL or ENOSYS mean the flag itself
    // is unsupported, and only then is the fallback used.
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno != EINVAL && errno != ENOSYS) return false;
    // A file system without the flag: look first (the name was reserved through its info file).
    struct stat st {};
    // Anything but "does not exist" refuses, including an lstat error.
    if (lstat(to.c_str(), &st) == 0 || errno != ENOENT) return false;
    return rename(from.c_str(), to.c_str()) == 0;
}

}  // namespace

std::string HomeTrashDirectory() {
    char const* data = std::getenv("XDG_DATA_HOME");
    // A relative XDG_DATA_HOME is ignored and the home-based location is used instead.
    if (data && data[0] == '/') return std::string(data) + "/Trash";
    std::string home;
    if (char const* h = std::getenv("HOME"); h && h[0] == '/') {
        home = h;
    } else if (auto const entry = GetUserDatabase().CurrentUserHome(); entry && !entry->empty() && (*entry)[0] == '/') {
        home = *entry;
    } else {
        return {};
    }
    return home + "/.local/share/Trash";
}

std::string TrashName(std::string const& base, int n) {
    // n = 3 for "notes.txt": the first dot is at 5, giving "notes" + ".3" + ".txt" =
    // "notes.3.txt".
    if (n <= 1) return base;
    size_t const dot = base.find('.');
    std::string const number = "." + std::to_string(n);
    if (dot == std::string::npos) return base + number;
    return base.substr(0, dot) + number + base.substr(dot);
}

std::string EncodeTrashPath(std::string const& path) {
    static char const hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(path.size());
    // Bytes are taken as unsigned so that UTF-8 bytes above 127 index the table by their high and
    // low four bits; a space becomes "%20".
    for (unsigned char const c : path) {
        bool const plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                           c == '.' || c == '_' || c == '~' || c == '/';
        if (plain) {
            out += char(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

std::string CanonicalTrashPath(std::string const& path) {
    if (path.empty() || path[0] != '/') return {};
    // Splits on '/', drops empty and "." parts, and lets ".." remove the last kept part.
    // "/a/./b/../c//d" becomes "/a/c/d", and "/.." becomes "/" because nothing is left.
    std::vector<std::string> parts;
    size_t i = 0;
    while (i < path.size()) {
        size_t const slash = path.find('/', i);
        size_t const end = slash == std::string::npos ? path.size() : slash;
        std::string const part = path.substr(i, end - i);
        if (part == "..") {
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        i = end + 1;
    }
    std::string out;
    for (auto const& p : parts) out += "/" + p;
    return out.empty() ? "/" : out;
}

bool MoveToTrash(std::string const& path) {
    std::string const original = CanonicalTrashPath(path);
    // The root cannot be trashed, and a relative path folds to empty.
    if (original.empty() || original == "/") return false;
    // The item is named by the folded path both when moved and in its info, so a restore
    // puts it back where the info says.
    struct stat st {};
    // lstat, so a link is taken as itself; a missing item fails before any folder is made.
    if (lstat(original.c_str(), &st) != 0) return false;
    std::string const base = original.substr(original.rfind('/') + 1);

    std::string const trash = HomeTrashDirectory();
    if (trash.empty()) return false;
    std::string const infoDir = trash + "/info";
    std::string const filesDir = trash + "/files";
    if (!MakeFolders(trash) || !MakeFolders(infoDir) || !MakeFolders(filesDir)) return false;

    // One info text serves every candidate name, because only the name changes between attempts.
    std::string const info = "[Trash Info]\nPath=" + EncodeTrashPath(original) + "\nDeletionDate=" + LocalDeletionDate() + "\n";
    constexpr int kMaxAttempts = 100000;
    for (int n = 1; n <= kMaxAttempts; ++n) {
        std::string const name = TrashName(base, n);
        std::string const infoPath = infoDir + "/" + name + ".trashinfo";
        // O_CREAT with O_EXCL makes the reservation atomic: a name whose info file exists fails
        // with EEXIST. O_NOFOLLOW refuses a link planted at the info path.
        int const fd = open(infoPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            return false;
        }
        bool const written = WriteAll(fd, info);
        // A failed close counts as a failed write, since the info may not be complete.
        if (close(fd) != 0 || !written) {
            unlink(infoPath.c_str());
            return false;
        }
        if (RenameNoReplace(original, filesDir + "/" + name)) return true;
        // errno is saved before unlink, which can overwrite it.
        int const why = errno;
        unlink(infoPath.c_str());
        // An entry without info already holds that name in files/: try the next name.
        if (why != EEXIST) return false;
    }
    // All candidate names up to the attempt limit were taken.
    return false;
}

}  // namespace vok::sys
