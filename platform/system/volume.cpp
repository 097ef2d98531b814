/*
 * Answers facts about the volume holding a path by reading system tables. QueryVolumeSpace scales
 * the statvfs block counts. FileSystemType resolves the path with realpath, reads the mount table
 * through ReadWhole, parses it with ParseMountInfo, and keeps the longest covering mount point.
 * VolumeLabel matches the path's device against the block devices behind the links in a label
 * folder. IsOnRemovableDevice builds a device-tree path from the device's major and minor numbers
 * and reads its removable flag. The table locations are parameters, so other trees can stand in
 * for the system's.
 */
#include "platform/system/volume.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace vok::sys {

namespace {

// A cap on how much of a system file is read, 64 MiB.
constexpr size_t kMaxTableBytes = size_t(64) << 20;

// A whole system file (proc files report no size, so read until the end).
std::optional<std::string> ReadWhole(std::string const& path) {
    int const fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    std::string text;
    char buffer[8192];
    for (;;) {
        ssize_t const r = read(fd, buffer, sizeof buffer);
        if (r < 0 && errno == EINTR) continue;
        // The size check runs on the text gathered so far, so a file growing past the cap answers
        // nothing instead of a cut-off table.
        if (r < 0 || text.size() > kMaxTableBytes) {
            close(fd);
            return std::nullopt;
        }
        if (r == 0) break;
        text.append(buffer, size_t(r));
    }
    close(fd);
    return text;
}

int OctalDigit(char c) { return (c >= '0' && c <= '7') ? c - '0' : -1; }

// The kernel writes space, tab, newline and backslash in mount points as \ooo.
std::string DecodeMountField(std::string_view field) {
    std::string out;
    for (size_t i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size() && OctalDigit(field[i + 1]) >= 0 && OctalDigit(field[i + 2]) >= 0 &&
            OctalDigit(field[i + 3]) >= 0) {
            // Exactly three octal digits must follow the backslash: "\040" gives 32, a space. A
            // value of 0, or one of 256 or above such as "\777", is kept as plain text.
            int const v = OctalDigit(field[i + 1]) * 64 + OctalDigit(field[i + 2]) * 8 + OctalDigit(field[i + 3]);
            if (v > 0 && v < 256) {
                out += char(v);
                i += 3;
                continue;
            }
        }
        out += field[i];
    }
    return out;
}

// Whether the mount point is the path itself or one of its leading folders.
bool Covers(std::string const& mountPoint, std::string const& path) {
    // "/" covers every absolute path. "/mnt" covers "/mnt" and "/mnt/x" but not "/mnt2", because
    // the next character must be a slash or the end.
    if (mountPoint.empty() || mountPoint[0] != '/') return false;
    if (mountPoint == "/") return true;
    if (path.compare(0, mountPoint.size(), mountPoint) != 0) return false;
    return path.size() == mountPoint.size() || path[mountPoint.size()] == '/';
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool ReadFlag(std::string const& path) {
    auto const text = ReadWhole(path);
    // True only when the file's first byte is '1'; a missing or empty file is false.
    return text && !text->empty() && (*text)[0] == '1';
}

}  // namespace

std::optional<VolumeSpace> QueryVolumeSpace(std::string const& path) {
    struct statvfs v {};
    if (path.empty() || statvfs(path.c_str(), &v) != 0) return std::nullopt;
    // A file system reporting no fragment size falls back to the block size. With 4096-byte units
    // and 1000 available blocks, free space is 4096000 bytes.
    uint64_t const unit = v.f_frsize ? v.f_frsize : v.f_bsize;
    return VolumeSpace{uint64_t(v.f_bavail) * unit, uint64_t(v.f_blocks) * unit};
}

std::vector<MountEntry> ParseMountInfo(std::string_view text) {
    std::vector<MountEntry> entries;
    while (!text.empty()) {
        size_t const eol = text.find('\n');
        std::string_view line = text.substr(0, eol);
        text = eol == std::string_view::npos ? std::string_view() : text.substr(eol + 1);
        std::vector<std::string_view> fields;
        while (!line.empty()) {
            // Fields are split on runs of spaces; escaped spaces inside a mount point stay inside
            // its field until it is decoded.
            size_t const start = line.find_first_not_of(' ');
            if (start == std::string_view::npos) break;
            line.remove_prefix(start);
            size_t const end = line.find(' ');
            fields.push_back(line.substr(0, end));
            line = end == std::string_view::npos ? std::string_view() : line.substr(end);
        }
        // ID PARENT MAJ:MIN ROOT MOUNTPOINT OPTIONS [OPTIONAL...] - TYPE SOURCE SUPEROPTIONS
        if (fields.size() < 8) continue;
        // The optional fields start at index 6 and end at the lone "-". For "22 1 8:1 /
        // /media/my\040disk rw shared:5 - vfat /dev/sdb1 rw", the dash is at 7, the type is "vfat"
        // and the mount point is "/media/my disk".
        size_t dash = 6;
        while (dash < fields.size() && fields[dash] != "-") ++dash;
        // A line without a dash, or with nothing after it, is skipped.
        if (dash + 1 >= fields.size()) continue;
        entries.push_back({DecodeMountField(fields[4]), std::string(fields[dash + 1])});
    }
    return entries;
}

std::string FileSystemType(std::string const& path, std::string const& mountInfoFile) {
    if (path.empty()) return {};
    // realpath allocates its answer with malloc, so it is freed through std::free.
    std::unique_ptr<char, decltype(&std::free)> resolved(realpath(path.c_str(), nullptr), &std::free);
    if (!resolved) return {};
    std::string const real = resolved.get();
    auto const table = ReadWhole(mountInfoFile);
    if (!table) return {};
    std::string type;
    size_t best = 0;
    for (auto const& e : ParseMountInfo(*table)) {
        // Because of >=, a later entry of equal length replaces an earlier one. best starts at 0,
        // so even "/" (length 1) can be chosen.
        if (Covers(e.mountPoint, real) && e.mountPoint.size() >= best) {
            best = e.mountPoint.size();
            type = e.type;
        }
    }
    return type;
}

std::string CommonFileSystemName(std::string const& type) {
    if (type == "iso9660") return "cd9660";
    if (type == "nfs" || type == "nfs4") return "nfs";
    if (type == "cifs" || type == "smb3") return "smbfs";
    if (type == "ramfs" || type == "tmpfs") return "ramfs";
    return type;
}

std::string DecodeDeviceLinkName(std::string const& name) {
    std::string out;
    for (size_t i = 0; i < name.size(); ++i) {
        if (name[i] == '\\' && i + 3 < name.size() && name[i + 1] == 'x' && HexDigit(name[i + 2]) >= 0 &&
            HexDigit(name[i + 3]) >= 0) {
            // "\x20" becomes a space; a backslash not followed by x and two hex digits is kept.
            out += char(HexDigit(name[i + 2]) * 16 + HexDigit(name[i + 3]));
            i += 3;
            continue;
        }
        out += name[i];
    }
    return out;
}

std::optional<std::string> VolumeLabel(std::string const& path, std::string const& labelDir) {
    struct stat st {};
    if (path.empty() || stat(path.c_str(), &st) != 0) return std::nullopt;
    DIR* d = opendir(labelDir.c_str());
    // Without a label folder no volume has a label, so the answer is an empty text rather than
    // nothing.
    if (!d) return std::string();
    std::string label;
    while (dirent* e = readdir(d)) {
        if (e->d_name[0] == '.') continue;
        struct stat dev {};
        std::string const link = labelDir + "/" + e->d_name;
        // stat follows the link to the device node, whose st_rdev must equal the device of the
        // path's file system; the first match wins.
        if (stat(link.c_str(), &dev) == 0 && S_ISBLK(dev.st_mode) && dev.st_rdev == st.st_dev) {
            label = DecodeDeviceLinkName(e->d_name);
            break;
        }
    }
    closedir(d);
    return label;
}

bool IsOnRemovableDevice(std::string const& path, std::string const& sysRoot) {
    struct stat st {};
    if (path.empty() || stat(path.c_str(), &st) != 0) return false;
    // For a file on device 8:1 this is SYSROOT/dev/block/8:1.
    std::string const device =
        sysRoot + "/dev/block/" + std::to_string(major(st.st_dev)) + ":" + std::to_string(minor(st.st_dev));
    struct stat part {};
    // A partition carries a "partition" file; its disk is the folder above it.
    if (stat((device + "/partition").c_str(), &part) == 0) return ReadFlag(device + "/../removable");
    return ReadFlag(device + "/removable");
}

}  // namespace vok::sys
