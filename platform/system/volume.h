// Facts about the volume that holds a path: free and total space, the file system's type,
// its label, and whether its drive is removable. Plain std types only: this layer sits
// below the foundation library. Paths and labels are byte strings (UTF-8 on this system).
//
// The system tables read (the mount table, the label links, the block-device tree) can be
// pointed elsewhere, so that tests can lay out tables of their own.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vok::sys {

struct VolumeSpace {
    uint64_t freeBytes = 0;   // available to unprivileged users
    uint64_t totalBytes = 0;
};

// From statvfs: fragment size times the available and the total blocks.
std::optional<VolumeSpace> QueryVolumeSpace(std::string const& path);

struct MountEntry {
    std::string mountPoint;  // escapes (\040 and the like) decoded
    std::string type;        // as the kernel names it: ext4, tmpfs, iso9660, ...
};

// The entries of a mount table in the /proc/PID/mountinfo form, in their order; malformed
// lines are skipped.
std::vector<MountEntry> ParseMountInfo(std::string_view text);

// The type of the file system that holds `path` as the mount table names it: the entry
// whose mount point is the longest leading part of the path with its links resolved (the
// later entry on a tie, as mounts stack). Empty when the path cannot be resolved or the
// table read.
std::string FileSystemType(std::string const& path, std::string const& mountInfoFile = "/proc/self/mountinfo");

// The names the rest of the system knows file systems by: iso9660 -> "cd9660", nfs and
// nfs4 -> "nfs", cifs and smb3 -> "smbfs", ramfs and tmpfs -> "ramfs"; others unchanged.
std::string CommonFileSystemName(std::string const& type);

// The label of the volume holding `path`: the name of the link in the label folder that
// leads to the device of the path's file system, with udev's \xHH escapes decoded. Nothing
// when the path's status cannot be read; an empty text when its volume has no label.
std::optional<std::string> VolumeLabel(std::string const& path, std::string const& labelDir = "/dev/disk/by-label");

// Decodes the \xHH escapes that udev puts in link names; anything else is kept as it is.
std::string DecodeDeviceLinkName(std::string const& name);

// Whether the drive holding `path` is removable: the "removable" flag of the block device
// of the path's file system (for a partition, of the disk it is part of) in the kernel's
// device tree. False when any of it cannot be read.
bool IsOnRemovableDevice(std::string const& path, std::string const& sysRoot = "/sys");

}  // namespace vok::sys
