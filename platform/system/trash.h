// The user's trash: the freedesktop.org home trash, laid out as the desktop's own file
// managers lay it out, so that they list, restore and empty what we put there.
// Plain std types only: this layer sits below the foundation library. Paths are byte
// strings (UTF-8 on this system).
//
// Layout: TRASH/files/NAME holds the item, TRASH/info/NAME.trashinfo describes it:
//   [Trash Info]
//   Path=<the original absolute path, percent-encoded>
//   DeletionDate=<local time, YYYY-MM-DDThh:mm:ss>
// TRASH is $XDG_DATA_HOME/Trash when that variable holds an absolute path, else
// $HOME/.local/share/Trash (the password database's home when HOME is unset). The folders
// are made when missing, with mode 0700.
#pragma once

#include <string>

namespace vok::sys {

// Moves what the absolute `path` names (a file, a folder, a link as a link) into the home
// trash. The item is taken by its folded path (CanonicalTrashPath), the name its info
// records, so that restoring puts it back where it came from. A unique NAME is reserved by creating its info file exclusively, the info is
// written into it, then the item is renamed into files/ (never over an existing entry).
// When the rename fails (another file system, no permission, anything else) the info file
// is removed again and the answer is false: the item stays where it was.
bool MoveToTrash(std::string const& path);

// The home trash folder as described above; empty when no home can be found.
std::string HomeTrashDirectory();

// The n-th candidate trash name for an item called `base` (n = 1 is the name itself; later
// ones put ".n" before the part from the first dot on: "a.tar.gz" -> "a.2.tar.gz", "x" ->
// "x.2", ".hidden" -> ".2.hidden").
std::string TrashName(std::string const& base, int n);

// The Path= value: every byte but letters, digits, "-", ".", "_", "~" and "/" as %XX.
std::string EncodeTrashPath(std::string const& path);

// The absolute path with "//", "/./" and "/../" folded away by text alone (as the desktop
// names the item it trashes); empty for a relative path.
std::string CanonicalTrashPath(std::string const& path);

}  // namespace vok::sys
