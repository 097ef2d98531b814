// Copying files and folders, and the folder relations that copies and moves must respect.
// Plain std types only: this layer sits below the foundation library. Paths are byte
// strings (UTF-8 on this system), as the kernel takes them.
#pragma once

#include <string>
#include <vector>

namespace vok::sys {

// Copies what `source` names to `destination`, which must not exist yet (a link there, even
// a dangling one, counts as existing). A regular file is copied with its permission bits
// (0777) and its access and modification times, writing until every byte is out. A folder
// is copied with everything in it, its permission bits (with the sticky bit) and times set
// once its contents are in. A symbolic link is made again as a link with the same target,
// never followed, wherever it stands (the source itself included). Other kinds (devices,
// pipes, sockets) are not copied: the copy fails. A folder is never copied into itself or
// into one of its own sub-folders.
//
// True when everything was copied; on any failure whatever the copy had made is removed
// again (the source is never touched) and the answer is false.
bool CopyItem(std::string const& source, std::string const& destination);

// Whether `path` is `directory` or lies inside it, judged by the device and inode numbers
// of the folders that really hold it (links resolved as the kernel resolves them): from the
// nearest existing ancestor of `path` up to the root. False when `directory` does not exist.
bool LiesWithin(std::string const& path, std::string const& directory);

struct FolderEntry {
    std::string name;
    bool isFolder = false;  // the entry itself is a folder (a link to one is not)
};

// The entries of a folder ("." and ".." left out) in the order the folder lists them; false
// when it cannot be opened or read to the end. With `followLink` false a link in the
// folder's own place is not opened.
bool ListFolder(std::string const& dir, std::vector<FolderEntry>& entries, bool followLink);

// Removes what `path` names: a folder with everything inside it. Links are removed as links,
// never followed. True when nothing remains.
bool RemoveTree(std::string const& path);

}  // namespace vok::sys
