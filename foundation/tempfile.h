// New files for content on its way to a path: made beside it, filled, then renamed over it, so
// that whatever stands at the path stays whole until the new content is complete. Saved
// documents (File::ReplaceWithData) and the command-line host's outputs are made this way.
//
// Threads: any thread; each call makes its own file.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace vok {

// A file just made: its system path and a descriptor open for reading and writing
// (close-on-exec); fd is -1, with errno set, when none could be made.
struct TemporaryFile {
    std::string path;
    int fd = -1;
};

// Makes a new, empty regular file in the folder of `path` (a system path), named
// ".NAME.vok-XXXXXXXX": NAME the last part of the path cut to 64 bytes or fewer, never inside a
// UTF-8 character (so the name of a path that is text is text too), XXXXXXXX eight
// hexadecimal digits no one can foresee. It is created exclusively (O_CREAT | O_EXCL |
// O_NOFOLLOW): no link is followed and no entry that is already there is opened; a name that
// is taken is passed over for another, up to 100 of them. `mode` gives the permission bits
// before the process's mask (0666: those of any new file).
TemporaryFile CreateTemporarySibling(std::string const& path, unsigned mode);
// The same with the names' digits drawn from `suffix`, one call a name, in order: tests plant
// entries at the names it gives.
TemporaryFile CreateTemporarySibling(std::string const& path, unsigned mode, std::function<uint32_t()> const& suffix);

}  // namespace vok
