// vok::File: one file or folder named by its absolute path, with the questions the system
// asks about it (name, extension, parent and children, existence, kind, size, times,
// volume) and the operations it performs on it (create, delete, move, copy, trash, modes,
// times).
//
// The path is one vok::String (Latin-1). Made from a text it is normalised:
//   - "\" becomes "/";
//   - "~" alone or before "/" stands for the current user's home folder, "~name" for that
//     user's home folder (both from the user database; an unknown user, or a home that is
//     not an absolute path this text can hold, leaves the text as written);
//   - any other text not beginning with "/" is relative: leading "./" pairs are dropped (an
//     empty rest gives the empty path) and the rest is taken under the working directory
//     as GetChildFile takes it (the empty path when the working directory is unknown);
//   - trailing "/" are removed, "/" itself stays.
// Nothing else is folded: "//", "/./" and "/../" stay as written. The constructor with an
// extra int takes the text exactly as given.
//
// Paths go to the system as UTF-8 and the system's texts (working directory, home folders,
// folder entries) come back through the UTF-8 decoder. A system text that this 8-bit text
// cannot hold exactly is not used: it could only name some other file.
//
// Comparison: == and != ignore case (ASCII letters), Equals compares exactly.
//
// File operations never lose a file the user holds: moves rename (an existing destination
// is replaced in one step), copies are made under a temporary name beside the destination
// and renamed over it, the same file under two names is never copied or moved onto itself,
// and recursive operations never follow a link out of the tree they work on.
//
// Searching folders, the owning file list and the dialogs' filter list are in
// foundation/filesearch.h, which this header includes at its end.
//
// Threads: a File is a value; distinct objects may be used from different threads. The
// process's working directory and the installed user database are process-wide.
#pragma once

#include "foundation/datetime.h"
#include "foundation/string.h"

namespace vok {

class File {
public:
    class List;
    class Filter;

    // Folders the system knows by code (the codes without a location give the empty file).
    using SpecialLocationType = int;
    static constexpr SpecialLocationType kUserDocuments = 0;      // ~/Documents
    static constexpr SpecialLocationType kUserDesktop = 1;        // ~/Desktop
    static constexpr SpecialLocationType kUserMusic = 5;          // ~/Music
    static constexpr SpecialLocationType kUserMovies = 6;         // ~/Movies
    static constexpr SpecialLocationType kUserLibrary = 12;       // ~/Library
    static constexpr SpecialLocationType kCommonLibrary = 13;     // ~/Library
    static constexpr SpecialLocationType kUserApplications = 14;  // ~/Applications
    static constexpr SpecialLocationType kUserCaches = 15;        // ~/Library/Caches

    static constexpr char SeparatorChar = '/';

    // Flags of Find and GetNumberOfChildFiles.
    static constexpr int kFindDirectories = 1;
    static constexpr int kFindFiles = 2;         // anything that is not a folder
    static constexpr int kFindIgnoreHidden = 4;  // leave out names beginning with "."

    // --- Construction and comparison --------------------------------------------------
    File() = default;
    File(String const& path) : m_path(Normalise(path)) {}
    File(char const* path) : File(String(path)) {}
    // The text exactly as given (the int is ignored).
    File(String const& path, int) : m_path(path) {}
    File(File const&) = default;
    File& operator=(File const&) = default;
    File& operator=(String const& path) {
        m_path = Normalise(path);
        return *this;
    }

    bool operator==(File const& other) const { return m_path.EqualsIgnoreCase(other.m_path); }
    bool operator!=(File const& other) const { return !(*this == other); }
    bool EqualsIgnoreCase(File const& other) const { return m_path.EqualsIgnoreCase(other.m_path); }
    bool Equals(File const& other) const { return m_path.Equals(other.m_path); }

    String const& GetFullPath() const { return m_path; }
    bool IsEmpty() const { return m_path.IsEmpty(); }

    // Begins with "/", "\" or "~".
    static bool IsAbsolutePath(String const& text);

    // --- Names and relatives -----------------------------------------------------------
    // A folder: the text after the last "/". Anything else: the text after the last "/"
    // (all of it without one), and without the extension the part before the name's last
    // dot when that dot is not the name's first character (".profile" stays whole).
    String GetFileName(bool withExtension = true) const;
    // "" for a folder; else from the last dot on (".wav") when it follows the last "/".
    String GetFileExtension() const;
    // A folder below the first level: the text after the last "/"; otherwise "".
    String GetDirectoryName() const;
    // The path before the last "/" ("/" for a first-level path; the same path without one).
    File GetParentDirectory() const;
    // An absolute name (IsAbsolutePath) names itself. Otherwise the name is put under this
    // path; leading "../" climb one level each (never above the first level) and leading
    // "./" are dropped (their "\" read as "/"); names such as ".hidden" or "..x" stay.
    File GetChildFile(String name) const;
    File GetSiblingFile(String const& name) const { return GetParentDirectory().GetChildFile(name); }
    // The sibling whose name is this name up to its last dot, then the extension (a "." put
    // in front when missing; "" removes the extension). The empty file stays empty.
    File WithFileExtension(String const& extension) const;
    // "" asks whether the path has no extension; otherwise whether the path ends with the
    // extension ignoring case, as a whole extension ("wav" does not match "awav").
    bool HasFileExtension(String const& extension) const;
    // Whether the given folder is this path's parent or an ancestor (ignoring case).
    bool IsAChildOf(File const& directory) const;

    // --- Queries (links followed) -------------------------------------------------------
    bool Exists() const;
    // Exists and is not a folder.
    bool ExistsAsFile() const;
    // Exists as a regular file (links followed): not a folder, FIFO, socket or device. Asks the
    // file system for the status only, never opens the path, so it cannot block on a FIFO.
    bool ExistsAsRegularFile() const;
    bool IsDirectory() const;
    // The write permission of the path, or, for a missing path, of its nearest existing
    // ancestor.
    bool HasWriteAccess() const;
    long long GetSizeInBytes() const;
    // Whole seconds times 1000; time 0 when the status cannot be read. The "creation" time
    // is the status-change time: the system keeps no other.
    Time GetCreationTime() const;
    Time GetLastModificationTime() const;
    Time GetLastAccessTime() const;
    long long GetBytesFreeOnVolume() const;
    long long GetBytesTotalOnVolume() const;
    // The label of the volume holding the path (tried for the nearest existing ancestor);
    // "" when it has none.
    String GetVolumeLabel() const;
    int GetVolumeSerialNumber() const { return 0; }
    bool IsOnCDRomDrive() const;
    // Not on a CD and not on a network or memory file system; a path whose volume cannot be
    // read counts as on a hard disk. The empty path is on none.
    bool IsOnHardDisk() const;
    bool IsOnRemovableDrive() const;

    static File GetCurrentWorkingDirectory();
    static File GetSpecialLocation(SpecialLocationType type);
    // Appends "/" to the list.
    static void FindRoots(List& list);
    // "1 byte", "n bytes" (also 0 and negatives), then one decimal with KB, MB, GB, TB.
    static String SizeInBytesToString(long long size);

    // --- Operations (true on success) ----------------------------------------------------
    // Makes the folder and its missing parents (mode 0777 before the process's mask).
    bool CreateDirectory() const;
    // Removes the path: a folder must be empty unless recursive, which removes everything
    // inside first. A link is removed as a link and never followed.
    bool DeleteFile(bool recursive = false) const;
    // Renames, replacing an existing destination in one step; to another volume the item
    // is copied beside the destination, renamed over it, and only then the source removed
    // (when that removal fails the copy stays: the answer is false, nothing is lost).
    // Refused when both paths name the same file.
    bool MoveFileTo(File const& destination) const;
    // Copies the file (a folder with its contents, a link as a link) and renames the copy
    // over the destination. Copying a file onto itself changes nothing and succeeds.
    bool CopyFileTo(File const& destination) const;
    // Makes the destination folder and copies everything in this folder into it: files
    // (links as links) first, then the folders, stopping at the first failure. Never into
    // this folder itself or below it.
    bool CopyDirectoryTo(File const& destination) const;
    bool MoveFileToRecycleBin() const;
    bool SetAsCurrentWorkingDirectory() const;
    // Read-only clears the write bits; writable adds the owner's. Recursive works through a
    // folder's contents first; links inside are left alone.
    bool SetReadOnly(bool readOnly, bool recursive = false) const;
    // Set one time (whole seconds) and leave the other as it is.
    bool SetLastModificationTime(Time const& time) const;
    bool SetLastAccessTime(Time const& time) const;
    // The system keeps no settable creation time: nothing changes and the answer is false.
    bool SetCreationTime(Time const& time) const;
    // Starting programs is not something a file does here: false, nothing runs.
    bool StartAsProcess(String const& arguments) const;

    // What ReplaceWithData did: kNotCreated, nothing was written (the path names a folder or
    // something else that is not a regular file, or no temporary file could be made);
    // kNotWritten, a write, the flush to the disk, the close or the rename failed.
    enum class ReplaceResult { kReplaced, kNotCreated, kNotWritten };
    // Makes the bytes the file's new content without ever leaving it half written: they go
    // to a temporary file created exclusively beside it (named as copies are), every write,
    // the flush to the disk and the close are checked, and only then is the temporary file
    // renamed over the file. On any failure the temporary file is removed and the file stays
    // as it was. An existing file keeps its permission bits; a link keeps being a link and
    // the file it leads to is replaced. A new file gets mode 0666 before the process's mask.
    ReplaceResult ReplaceWithData(void const* data, long long size) const;

    // --- Searching (foundation/filesearch.cpp) -------------------------------------------
    // Appends the entries of this folder whose names match the shell pattern (case folded)
    // and pass the flags, in the order the folder lists them; recursive goes on into every
    // sub-folder (hidden ones too, links followed, never round a link cycle), depth first.
    // Answers the number appended.
    int Find(List& list, int flags, bool recursive, String const& pattern) const;
    int GetNumberOfChildFiles(int flags, String const& pattern) const;

private:
    static String Normalise(String const& text);

    String m_path;
};

}  // namespace vok

// The lists and desktop operations belong with the file type.
#include "foundation/filesearch.h"
