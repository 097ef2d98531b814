// vok::File: the path rule, names and relatives, queries judged by stat/df/findmnt, and the
// operations (with the cases where a careless move, copy or delete would lose a file).
#include "filetest.h"
#include "foundation/file.h"
#include "foundation/tempfile.h"
#include "platform/system/userdb.h"
#include "platform/system/volume.h"
#include "support/support.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <regex>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using filetest::F;
using filetest::ReadText;
using filetest::Sys;
using filetest::WriteText;
using vok::File;
using vok::String;

// Strips trailing newlines and spaces from tool output before it is compared.
std::string Trimmed(std::string s) {
    while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
    return s;
}

// What stat(1) says about a path in the given format.
std::string StatJudge(std::string const& format, std::string const& path) {
    // A failing run is reported, but its output is still returned, so the caller's comparison
    // fails with context instead of stopping the test.
    auto const r = vokt::run({"stat", "-c", format, path});
    EXPECT_EQ(r.status, 0) << path;
    return Trimmed(r.out);
}

mode_t ModeOf(std::string const& path) {
    struct stat st {};
    // lstat, so a link reports its own mode; the mask keeps the special bits along with rwx.
    EXPECT_EQ(lstat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
}

// A user database of our own: the current user "me" lives in a folder with a non-ASCII name.
class FilePathTest : public ::testing::Test {
protected:
    // "me" is the current user and has a non-ASCII home; bob's home ends in a slash; jp's home
    // holds characters String cannot hold; rel's home is relative.
    vok::sys::MapUserDatabase users{"me",
                                    {{"me", "/home/jos\xC3\xA9"},
                                     {"bob", "/srv/bob/"},
                                     {"jp", "/home/\xE6\x97\xA5\xE6\x9C\xAC"},
                                     {"rel", "home/rel"}}};
    // Members are built in declaration order, so the database exists before it is installed and is
    // uninstalled before it is destroyed.
    vok::sys::ScopedUserDatabase installed{users};
    vokt::TempDir dir;
};

TEST_F(FilePathTest, NormalisesByThePathRule) {
    // The working directory becomes the temporary folder, so relative text resolves under p.
    filetest::ScopedCwd cwd(dir.str());
    std::string const p = fs::current_path().string();
    std::string const up = fs::current_path().parent_path().string();
    struct Case {
        std::string text;
        std::string path;
    };
    // Backslashes become slashes, and "C:\x\y" counts as relative. Bob's home is joined to "/x" as
    // written, giving a double slash, and only the final slash is trimmed. Leading "./" pieces are
    // dropped, so "./" alone is empty, while a bare "." is kept as a component. An absolute path
    // is never folded; only its trailing slashes go.
    std::vector<Case> const cases = {
        {"", ""},
        {"\\x\\y\\", "/x/y"},
        {"C:\\x\\y", p + "/C:/x/y"},
        {"~", "/home/jos\xC3\xA9"},
        {"~/", "/home/jos\xC3\xA9"},
        {"~/Library/Caches", "/home/jos\xC3\xA9/Library/Caches"},
        {"~bob", "/srv/bob"},
        {"~bob/x/", "/srv/bob//x"},
        {"~nobody/x", "~nobody/x"},          // unknown user: as written
        {"~jp/x", "~jp/x"},                  // a home this text cannot hold
        {"~rel/x", "~rel/x"},                // a home that is no absolute path
        {"././a", p + "/a"},
        {"./", ""},
        {"././", ""},
        {".", p + "/."},
        {"a/b", p + "/a/b"},
        {"../x", up + "/x"},
        {"/a/b/", "/a/b"},
        {"/", "/"},
        {"///", "/"},
        {"/a//b/./../c", "/a//b/./../c"},  // no folding inside an absolute path
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Sys(F(c.text)), c.path);
    }
    // The raw form keeps the text.
    EXPECT_EQ(File(String("x/y/"), 0).GetFullPath(), String("x/y/"));
}

TEST_F(FilePathTest, WorkingDirectoryIsDecodedAndReachable) {
    std::string const jose = dir.file("jos\xC3\xA9");
    fs::create_directory(jose);
    WriteText(jose + "/x", "here");
    {
        filetest::ScopedCwd cwd(jose);
        File const wd = File::GetCurrentWorkingDirectory();
        EXPECT_EQ(Sys(wd), fs::current_path().string());
        // The é counts as one String character but two UTF-8 bytes, hence the difference of one.
        EXPECT_EQ(wd.GetFullPath().GetLength(), int(fs::current_path().string().size()) - 1);  // é is one character
        // The relative "x" resolves against the current working directory.
        EXPECT_TRUE(File(String("x")).ExistsAsFile());
        EXPECT_TRUE(wd.SetAsCurrentWorkingDirectory());
    }
    // A folder whose name this text cannot hold is no working directory we can name.
    std::string const jp = dir.file("\xE6\x97\xA5");
    fs::create_directory(jp);
    filetest::ScopedCwd cwd(jp);
    // When the working directory cannot be named, relative text can no longer be resolved either,
    // so both come back empty.
    EXPECT_TRUE(File::GetCurrentWorkingDirectory().IsEmpty());
    EXPECT_TRUE(File(String("x")).IsEmpty());
}

TEST_F(FilePathTest, HomeIsDecodedAndSpecialLocationsFollowIt) {
    std::string const home = "/home/jos\xC3\xA9";
    struct Case {
        int code;
        std::string path;
    };
    // The listed codes map to folders under the installed home; every other code, including -1,
    // gives an empty File.
    std::vector<Case> const cases = {
        {0, home + "/Documents"}, {1, home + "/Desktop"},     {5, home + "/Music"},
        {6, home + "/Movies"},    {12, home + "/Library"},    {13, home + "/Library"},
        {14, home + "/Applications"}, {15, home + "/Library/Caches"}, {2, ""},
        {4, ""},                  {11, ""},                   {16, ""},
        {-1, ""},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(Sys(File::GetSpecialLocation(c.code)), c.path);
    }
    vok::File::List roots;
    // Only one root exists, and it is "/".
    File::FindRoots(roots);
    ASSERT_EQ(roots.GetCount(), 1);
    EXPECT_EQ(roots.Get(0)->GetFullPath(), String("/"));
}

TEST(FileNames, ChildRule) {
    struct Case {
        char const* base;
        char const* name;
        char const* path;
    };
    // ".." steps up from the base (also with a backslash), while "..x" and "..." are ordinary
    // names. An absolute name replaces the base, a trailing slash is trimmed, and an empty name
    // gives the base itself.
    std::vector<Case> const cases = {
        {"/a/b", "../c", "/a/c"},     {"/a", "../c", "/a/c"},         {"/a/b", "./c", "/a/b/c"},
        {"/a/b", ".hidden", "/a/b/.hidden"}, {"/a/b", "..\\c", "/a/c"}, {"/a/b", "..x", "/a/b/..x"},
        {"/a/b", "...", "/a/b/..."},  {"/a/b/c", "../../d", "/a/d"},   {"/a/b", "..", "/a"},
        {"/a/b", "/x/", "/x"},        {"/", "x", "/x"},               {"/a/b", "c/", "/a/b/c"},
        {"/a/b", "", "/a/b"},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(std::string(c.base) + " + " + c.name);
        EXPECT_EQ(File(String(c.base)).GetChildFile(c.name).GetFullPath(), String(c.path));
    }
    // The sibling is the child of the parent, so "c" replaces "b".
    EXPECT_EQ(File(String("/a/b")).GetSiblingFile("c").GetFullPath(), String("/a/c"));
}

TEST(FileNames, NamesExtensionsAndParents) {
    struct Case {
        char const* path;
        char const* name;
        char const* bare;
        char const* extension;
        char const* parent;
    };
    // None of these exist, so none is a folder.
    std::vector<Case> const cases = {
        {"/nonexistent-vok/.profile", ".profile", ".profile", ".profile", "/nonexistent-vok"},
        {"/nonexistent-vok/song.wav", "song.wav", "song", ".wav", "/nonexistent-vok"},
        {"/nonexistent-vok/a.tar.gz", "a.tar.gz", "a.tar", ".gz", "/nonexistent-vok"},
        {"/nonexistent.d/z", "z", "z", "", "/nonexistent.d"},
        {"/nonexistent-vok", "nonexistent-vok", "nonexistent-vok", "", "/"},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.path);
        File const f{String(c.path)};
        EXPECT_EQ(f.GetFileName(true), String(c.name));
        EXPECT_EQ(f.GetFileName(false), String(c.bare));
        EXPECT_EQ(f.GetFileExtension(), String(c.extension));
        EXPECT_EQ(f.GetDirectoryName(), String(""));
        EXPECT_EQ(f.GetParentDirectory().GetFullPath(), String(c.parent));
    }
    // The root is its own parent, and a raw relative name with no slash is its own parent too.
    EXPECT_EQ(File(String("/")).GetParentDirectory().GetFullPath(), String("/"));
    EXPECT_EQ(File(String("abc"), 0).GetParentDirectory().GetFullPath(), String("abc"));

    // A folder: the whole last component is its name, and it has no extension.
    vokt::TempDir dir;
    // The folder really exists, because these name queries check the disk to tell a folder from a
    // file.
    fs::create_directory(dir.file("d.wav"));
    File const d = F(dir.file("d.wav"));
    EXPECT_EQ(d.GetFileName(false), String("d.wav"));
    EXPECT_EQ(d.GetFileExtension(), String(""));
    EXPECT_EQ(d.GetDirectoryName(), String("d.wav"));
    EXPECT_EQ(File(String("/")).GetDirectoryName(), String(""));
}

TEST(FileNames, ExtensionsReplacedAndTested) {
    File const song{String("/x/song.wav")};
    // The new extension may be given with or without its dot, and an empty one removes the
    // extension. An empty File stays empty.
    EXPECT_EQ(song.WithFileExtension("aif").GetFullPath(), String("/x/song.aif"));
    EXPECT_EQ(song.WithFileExtension(".aif").GetFullPath(), String("/x/song.aif"));
    EXPECT_EQ(song.WithFileExtension("").GetFullPath(), String("/x/song"));
    EXPECT_EQ(File(String("/x/song")).WithFileExtension("wav").GetFullPath(), String("/x/song.wav"));
    EXPECT_TRUE(File().WithFileExtension("wav").IsEmpty());

    struct Case {
        char const* path;
        char const* extension;
        bool has;
    };
    // Matching ignores case, and the dot is optional. An empty extension matches only a name with
    // no extension, even under a dotted parent. "wav" with no dot in the name does not match, and
    // a two-part extension such as "tar.gz" does.
    std::vector<Case> const cases = {
        {"/x/a.WAV", "wav", true}, {"/x/a.wav", ".WAV", true}, {"/x/awav", "wav", false},
        {"/x/a", "", true},        {"/x.y/a", "", true},      {"/x/a.b", "", false},
        {"wav", "wav", false},     {"/x/a.wav", "aif", false}, {"/x/a.tar.gz", "tar.gz", true},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(std::string(c.path) + " " + c.extension);
        EXPECT_EQ(File(String(c.path), 0).HasFileExtension(c.extension), c.has);
    }
}

TEST(FileNames, ChildOfAncestorsAndTerminates) {
    struct Case {
        char const* path;
        char const* directory;
        bool child;
    };
    // Comparison ignores case. A path is not a child of itself, every absolute path is a child of
    // "/", and an empty folder matches nothing.
    std::vector<Case> const cases = {
        {"/a/b/c", "/a", true}, {"/a/b/c", "/A/B", true}, {"/a/b", "/x", false},
        {"/a", "/a/b", false},  {"/a", "/", true},        {"/", "", false},
        {"abc", "", false},     {"/a/b", "/a/b", false},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(std::string(c.path) + " in " + c.directory);
        EXPECT_EQ(File(String(c.path), 0).IsAChildOf(File(String(c.directory), 0)), c.child);
    }
}

TEST(FileNames, ComparisonAndAbsoluteTexts) {
    // == ignores case, while Equals compares exactly.
    EXPECT_TRUE(File(String("/a/B")) == File(String("/A/b")));
    EXPECT_FALSE(File(String("/a/B")).Equals(File(String("/A/b"))));
    EXPECT_TRUE(File(String("/a")) != File(String("/b")));
    // Text counts as absolute when it starts with "/", "\" or "~". A drive letter makes text
    // relative here.
    for (char const* t : {"/x", "\\x", "~", "~x"}) EXPECT_TRUE(File::IsAbsolutePath(t)) << t;
    for (char const* t : {"", "x", "./x", "C:\\x"}) EXPECT_FALSE(File::IsAbsolutePath(t)) << t;
}

TEST(FileNames, SizeTexts) {
    struct Case {
        long long size;
        char const* text;
    };
    // Below 1024 the count is shown in bytes, with "byte" for exactly 1. From there each unit is
    // 1024 times the last, with one decimal. 1073741823 is one byte short of 1 GB, so it stays in
    // MB and rounds up to "1024.0 MB".
    std::vector<Case> const cases = {
        {1, "1 byte"},
        {0, "0 bytes"},
        {-5, "-5 bytes"},
        {1023, "1023 bytes"},
        {1024, "1.0 KB"},
        {1536, "1.5 KB"},
        {1048576, "1.0 MB"},
        {1073741823, "1024.0 MB"},
        {1073741824, "1.0 GB"},
        {1099511627776LL, "1.0 TB"},
        {1649267441664LL, "1.5 TB"},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.size);
        EXPECT_EQ(File::SizeInBytesToString(c.size), String(c.text));
    }
}

TEST(FileQueries, StatusMatchesStat) {
    VOKT_REQUIRE_TOOL("stat");
    vokt::TempDir dir;
    std::string const path = dir.file("ten.bin");
    WriteText(path, "0123456789");
    File const f = F(path);
    // stat's %s, %Y and %Z give size, modification time and status-change time, so GetCreationTime
    // is checked against the status change time. Times are in milliseconds, hence the /1000.
    EXPECT_EQ(StatJudge("%s %Y %Z", path), std::to_string(f.GetSizeInBytes()) + " " +
                                              std::to_string(f.GetLastModificationTime().GetTime() / 1000) + " " +
                                              std::to_string(f.GetCreationTime().GetTime() / 1000));
    EXPECT_EQ(f.GetSizeInBytes(), 10);
    EXPECT_EQ(f.GetLastAccessTime().GetTime() / 1000, std::stoll(StatJudge("%X", path)));

    // Each time setter moves its own time and leaves the other alone.
    ASSERT_TRUE(f.SetLastAccessTime(vok::Time(1000000000LL * 1000)));
    // The 999 ms are not stored: the time reads back as whole seconds.
    ASSERT_TRUE(f.SetLastModificationTime(vok::Time(1200000000LL * 1000 + 999)));
    EXPECT_EQ(StatJudge("%X %Y", path), "1000000000 1200000000");
    ASSERT_TRUE(f.SetLastAccessTime(vok::Time(1300000000LL * 1000)));
    EXPECT_EQ(StatJudge("%X %Y", path), "1300000000 1200000000");
    EXPECT_EQ(f.GetLastModificationTime().GetTime(), 1200000000LL * 1000);
    // No settable creation time: nothing changes.
    EXPECT_FALSE(f.SetCreationTime(vok::Time(0)));
    EXPECT_EQ(StatJudge("%X %Y", path), "1300000000 1200000000");

    File const missing = F(dir.file("missing"));
    // A missing file gives size 0 and time 0, and setting its time fails.
    EXPECT_EQ(missing.GetSizeInBytes(), 0);
    EXPECT_EQ(missing.GetLastModificationTime().GetTime(), 0);
    EXPECT_FALSE(missing.SetLastModificationTime(vok::Time(0)));
}

TEST(FileQueries, KindsAndAccess) {
    vokt::TempDir dir;
    WriteText(dir.file("f"), "x");
    fs::create_directory(dir.file("d"));
    fs::create_symlink(dir.file("d"), dir.file("to-d"));
    fs::create_symlink(dir.file("nowhere"), dir.file("dangling"));
    struct Case {
        std::string name;
        bool exists, asFile, directory;
    };
    // A link to a folder is followed and counts as an existing folder, while a dangling link
    // counts as missing.
    std::vector<Case> const cases = {
        {"f", true, true, false},   {"d", true, false, true},          {"to-d", true, false, true},
        {"missing", false, false, false}, {"dangling", false, false, false},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        File const f = F(dir.file(c.name));
        EXPECT_EQ(f.Exists(), c.exists);
        EXPECT_EQ(f.ExistsAsFile(), c.asFile);
        EXPECT_EQ(f.IsDirectory(), c.directory);
    }
    EXPECT_FALSE(File().Exists());
    EXPECT_FALSE(File().IsDirectory());
    // A missing path answers for its nearest existing folder.
    EXPECT_TRUE(F(dir.file("missing/deeper/x")).HasWriteAccess());
    EXPECT_TRUE(F(dir.file("f")).HasWriteAccess());
    // A raw relative name that does not exist has no write access.
    EXPECT_FALSE(File(String("nothing-here-vok"), 0).HasWriteAccess());
    // A plain text file without execute bits cannot be started as a process.
    EXPECT_FALSE(F(dir.file("f")).StartAsProcess("--help"));
}

TEST(FileQueries, VolumeFiguresMatchDfAndFindmnt) {
    VOKT_REQUIRE_TOOL("df");
    VOKT_REQUIRE_TOOL("findmnt");
    vokt::TempDir dir;
    File const f = F(dir.str());
    // -B1 makes df report bytes. The header line is skipped, and the next line gives available
    // space, then total size.
    auto const df = vokt::run({"df", "-B1", "--output=avail,size", dir.str()});
    ASSERT_EQ(df.status, 0);
    std::istringstream lines(df.out);
    std::string header;
    long long avail = 0, size = 0;
    std::getline(lines, header);
    lines >> avail >> size;
    EXPECT_EQ(f.GetBytesTotalOnVolume(), size);
    // Other work shares the disk: the free space may move a little between the two looks.
    EXPECT_NEAR(double(f.GetBytesFreeOnVolume()), double(avail), 256.0 * 1024 * 1024);

    auto const type = vokt::run({"findmnt", "-no", "FSTYPE", "-T", dir.str()});
    ASSERT_EQ(type.status, 0);
    // findmnt may print several lines for stacked mounts; the last line is taken by searching for
    // the newline before the trailing one.
    std::string const judged = Trimmed(type.out.substr(type.out.rfind('\n', type.out.size() - 2) + 1));
    EXPECT_EQ(vok::sys::FileSystemType(dir.str()), judged);
    bool const memory = judged == "tmpfs" || judged == "ramfs";
    bool const network = judged.rfind("nfs", 0) == 0 || judged == "cifs" || judged == "smb3";
    // The expected answers follow from the type: memory and network types are not hard disks, and
    // iso9660 and udf count as CD-ROM.
    EXPECT_EQ(f.IsOnHardDisk(), !memory && !network && judged != "iso9660" && judged != "udf");
    EXPECT_EQ(f.IsOnCDRomDrive(), judged == "iso9660" || judged == "udf");
    // The serial number is 0 in every case.
    EXPECT_EQ(f.GetVolumeSerialNumber(), 0);
    // A missing path below the folder is judged by the folder's volume for its label and
    // counts as on a hard disk when its volume cannot be read.
    EXPECT_EQ(F(dir.file("missing/x")).GetVolumeLabel(), f.GetVolumeLabel());
    // The volume of a missing path below the folder cannot be read, and such a path still counts
    // as on a hard disk.
    EXPECT_TRUE(F(dir.file("missing/x")).IsOnHardDisk());
    // An empty File reports no disk, no removable drive and 0 total bytes.
    EXPECT_FALSE(File().IsOnHardDisk());
    EXPECT_FALSE(File().IsOnRemovableDrive());
    EXPECT_EQ(File().GetBytesTotalOnVolume(), 0);
}

// --- Operations ---------------------------------------------------------------------------

TEST(FileOperations, CreateDirectoryMakesMissingParents) {
    vokt::TempDir dir;
    File const c = F(dir.file("a/b/c"));
    // Missing parents are created. Calling it again on an existing folder also returns true.
    EXPECT_TRUE(c.CreateDirectory());
    EXPECT_TRUE(fs::is_directory(dir.file("a/b/c")));
    EXPECT_TRUE(c.CreateDirectory());  // already there
    WriteText(dir.file("file"), "x");
    // Both a path through a file and an existing file are refused; "/" already exists and
    // succeeds, and an empty File fails.
    EXPECT_FALSE(F(dir.file("file/sub")).CreateDirectory());
    EXPECT_FALSE(F(dir.file("file")).CreateDirectory());
    EXPECT_TRUE(File(String("/")).CreateDirectory());
    EXPECT_FALSE(File().CreateDirectory());
}

TEST(FileOperations, DeleteRemovesFilesAndTrees) {
    vokt::TempDir dir;
    fs::create_directories(dir.file("t/s/.h"));
    WriteText(dir.file("t/x"), "x");
    WriteText(dir.file("t/.hidden"), "h");
    WriteText(dir.file("t/s/.h/y"), "y");
    // A non-recursive delete of a non-empty folder fails and leaves its children.
    EXPECT_FALSE(F(dir.file("t")).DeleteFile(false));  // not empty
    EXPECT_TRUE(fs::exists(dir.file("t/x")));
    EXPECT_TRUE(F(dir.file("t/x")).DeleteFile(false));
    EXPECT_FALSE(fs::exists(dir.file("t/x")));
    // A recursive delete also removes hidden entries at every depth. A second call on the missing
    // path fails.
    EXPECT_TRUE(F(dir.file("t")).DeleteFile(true));
    EXPECT_FALSE(fs::exists(dir.file("t")));
    EXPECT_FALSE(F(dir.file("t")).DeleteFile(true));
    fs::create_directory(dir.file("empty"));
    EXPECT_TRUE(F(dir.file("empty")).DeleteFile(false));
}

// A tree holding a link to a folder outside it, and one to a file outside it.
struct TreeWithOutsideLinks {
    // The members are initialised in declaration order, so dir exists before tree and outside are
    // built from it.
    vokt::TempDir dir;
    std::string tree = dir.file("tree");
    std::string outside = dir.file("outside");
    TreeWithOutsideLinks() {
        fs::create_directories(tree + "/sub");
        fs::create_directories(outside);
        WriteText(outside + "/precious", "keep me");
        WriteText(dir.file("precious-file"), "keep me too");
        // Known modes on the outside files let the test see whether a recursive change reached
        // them through a link.
        chmod((outside + "/precious").c_str(), 0644);
        chmod(dir.file("precious-file").c_str(), 0644);
        WriteText(tree + "/sub/own", "mine");
        fs::create_directory_symlink(outside, tree + "/sub/link-to-outside");
        fs::create_symlink(dir.file("precious-file"), tree + "/file-link");
    }
};

TEST(FileOperations, RecursiveWorkNeverFollowsALinkOutOfTheTree) {
    TreeWithOutsideLinks t;
    // Read-only: the tree's own entries change, what the links lead to does not.
    ASSERT_TRUE(F(t.tree).SetReadOnly(true, true));
    // All three write bits are cleared on the tree's own file.
    EXPECT_EQ(ModeOf(t.tree + "/sub/own") & 0222, 0u);
    EXPECT_EQ(ModeOf(t.outside + "/precious"), 0644u);
    EXPECT_EQ(ModeOf(t.dir.file("precious-file")), 0644u);
    // Write access is given back before the tree is copied and deleted below.
    ASSERT_TRUE(F(t.tree).SetReadOnly(false, true));

    // A copy of the tree holds the links as links.
    ASSERT_TRUE(F(t.tree).CopyDirectoryTo(F(t.dir.file("copy"))));
    EXPECT_TRUE(fs::is_symlink(t.dir.file("copy/sub/link-to-outside")));
    EXPECT_EQ(fs::read_symlink(t.dir.file("copy/sub/link-to-outside")), fs::path(t.outside));
    EXPECT_TRUE(fs::is_symlink(t.dir.file("copy/file-link")));
    EXPECT_EQ(ReadText(t.dir.file("copy/sub/own")), "mine");

    // Deleting the tree removes the links, not what they lead to.
    ASSERT_TRUE(F(t.tree).DeleteFile(true));
    EXPECT_FALSE(fs::exists(t.tree));
    EXPECT_EQ(ReadText(t.outside + "/precious"), "keep me");
    EXPECT_EQ(ReadText(t.dir.file("precious-file")), "keep me too");
    // A link named directly is removed as a link.
    ASSERT_TRUE(F(t.dir.file("copy/sub/link-to-outside")).DeleteFile(true));
    EXPECT_EQ(ReadText(t.outside + "/precious"), "keep me");
}

TEST(FileOperations, ReadOnlyTouchesWriteBitsOnly) {
    vokt::TempDir dir;
    std::string const f = dir.file("f");
    WriteText(f, "x");
    struct Case {
        mode_t before;
        bool readOnly;
        mode_t after;
    };
    // Setting read-only clears all three write bits. Clearing it adds write for the owner only
    // (0444 becomes 0644). A file already writable by its owner is left as it is, and setuid and
    // sticky bits are kept.
    std::vector<Case> const cases = {
        {0444, false, 0644}, {0400, false, 0600}, {0664, true, 0444},
        {0777, true, 0555},  {0640, false, 0640}, {04755, true, 04555},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.before);
        ASSERT_EQ(chmod(f.c_str(), c.before), 0);
        EXPECT_TRUE(F(f).SetReadOnly(c.readOnly, false));
        EXPECT_EQ(ModeOf(f), c.after);
    }
    fs::create_directory(dir.file("shared"));
    ASSERT_EQ(chmod(dir.file("shared").c_str(), 01777), 0);
    EXPECT_TRUE(F(dir.file("shared")).SetReadOnly(true, true));
    EXPECT_EQ(ModeOf(dir.file("shared")), 01555u);
    // A missing path fails.
    EXPECT_FALSE(F(dir.file("missing")).SetReadOnly(true, false));
}

TEST(FileOperations, MoveRenamesAndReplaces) {
    vokt::TempDir dir;
    WriteText(dir.file("a"), "A");
    WriteText(dir.file("b"), "B");
    // A move replaces an existing destination.
    ASSERT_TRUE(F(dir.file("a")).MoveFileTo(F(dir.file("b"))));
    EXPECT_FALSE(fs::exists(dir.file("a")));
    EXPECT_EQ(ReadText(dir.file("b")), "A");
    ASSERT_TRUE(F(dir.file("b")).MoveFileTo(F(dir.file("c"))));
    EXPECT_EQ(ReadText(dir.file("c")), "A");
    // Moving a file onto its own path succeeds and changes nothing.
    EXPECT_TRUE(F(dir.file("c")).MoveFileTo(F(dir.file("c"))));  // the very same path
    EXPECT_FALSE(F(dir.file("missing")).MoveFileTo(F(dir.file("d"))));
    // Two names that differ in case are two files here: the move replaces the other.
    WriteText(dir.file("Song"), "upper");
    WriteText(dir.file("song"), "lower");
    // Names that differ only in case are separate files here, so "Song" replaces "song".
    ASSERT_TRUE(F(dir.file("Song")).MoveFileTo(F(dir.file("song"))));
    EXPECT_EQ(ReadText(dir.file("song")), "upper");
}

TEST(FileOperations, FailingMoveLosesNothing) {
    vokt::TempDir dir;
    // Moving a folder into itself fails; the file already at the destination stays.
    fs::create_directories(dir.file("d/sub"));
    WriteText(dir.file("d/sub/x"), "existing");
    // The destination lies inside the moved folder, so the move fails and the file already there
    // stays.
    EXPECT_FALSE(F(dir.file("d")).MoveFileTo(F(dir.file("d/sub/x"))));
    EXPECT_EQ(ReadText(dir.file("d/sub/x")), "existing");
    // A file onto a folder that holds something: both stay as they were.
    WriteText(dir.file("f"), "file");
    EXPECT_FALSE(F(dir.file("f")).MoveFileTo(F(dir.file("d"))));
    EXPECT_EQ(ReadText(dir.file("f")), "file");
    EXPECT_EQ(ReadText(dir.file("d/sub/x")), "existing");
    // Into a folder that does not exist.
    EXPECT_FALSE(F(dir.file("f")).MoveFileTo(F(dir.file("nowhere/f"))));
    EXPECT_EQ(ReadText(dir.file("f")), "file");
}

// A file for content on its way to a path is always a new file: a name someone planted (a link
// to a file of ours, a file, a link that leads nowhere) is passed over and left as it was.
TEST(FileOperations, ATemporarySiblingIsAlwaysANewFile) {
    vokt::TempDir dir;
    std::string const target = dir.file("out.wav");
    // Builds the expected temporary name for digits n: a dot, the target's name, ".vok-" and eight
    // hex digits.
    auto name = [&](uint32_t n) {
        char digits[16];
        std::snprintf(digits, sizeof digits, "%08x", unsigned(n));
        return dir.file(std::string(".out.wav.vok-") + digits);
    };
    WriteText(dir.file("victim"), "keep");
    // The names for digits 1, 2 and 3 are taken by a link to a real file, a regular file and a
    // dangling link.
    fs::create_symlink("victim", name(1));
    WriteText(name(2), "planted");
    fs::create_symlink("made-through-the-link", name(3));
    uint32_t next = 1;
    // Under umask 027, the requested 0666 becomes 0640. The umask is restored right after the
    // call.
    mode_t const mask = umask(027);
    // The digit source returns 1, 2, 3, 4 in turn. The first three names are taken, so the file is
    // made at name(4), and nothing is created through the dangling link.
    vok::TemporaryFile const made = vok::CreateTemporarySibling(target, 0666, [&] { return next++; });
    umask(mask);
    ASSERT_GE(made.fd, 0) << std::strerror(errno);
    EXPECT_EQ(made.path, name(4));
    struct stat st {};
    ASSERT_EQ(fstat(made.fd, &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_size, 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);  // 0666 under the mask
    EXPECT_EQ(::write(made.fd, "new", 3), 3);
    close(made.fd);
    EXPECT_EQ(ReadText(name(4)), "new");
    EXPECT_EQ(ReadText(dir.file("victim")), "keep");
    EXPECT_EQ(fs::read_symlink(name(1)), "victim");
    EXPECT_EQ(ReadText(name(2)), "planted");
    EXPECT_EQ(fs::read_symlink(name(3)), "made-through-the-link");
    EXPECT_FALSE(fs::exists(dir.file("made-through-the-link")));

    // Every name taken: none is made, and the error says why.
    vok::TemporaryFile const none = vok::CreateTemporarySibling(target, 0666, [] { return 2u; });
    EXPECT_EQ(none.fd, -1);
    EXPECT_EQ(errno, EEXIST);
    EXPECT_EQ(none.path, "");
    // A missing parent folder fails with ENOENT.
    EXPECT_EQ(vok::CreateTemporarySibling(dir.file("none/out.wav"), 0666).fd, -1);
    EXPECT_EQ(errno, ENOENT);

    // Without a source of digits of its own, no two names are alike and none can be foreseen.
    vok::TemporaryFile const a = vok::CreateTemporarySibling(target, 0666), b = vok::CreateTemporarySibling(target, 0666);
    ASSERT_GE(a.fd, 0);
    ASSERT_GE(b.fd, 0);
    close(a.fd);
    close(b.fd);
    EXPECT_NE(a.path, b.path);
    for (std::string const& path : {a.path, b.path})
        EXPECT_TRUE(std::regex_match(path, std::regex(".*/\\.out\\.wav\\.vok-[0-9a-f]{8}"))) << path;
}

// The temporary name copies at most 64 bytes of the target's name, cut where a character begins:
// a name that is UTF-8 text gives a temporary name that is text too.
TEST(FileOperations, ATemporarySiblingCutsTheNameAtACharacter) {
    std::string const e = "\xC3\xA9", note = "\xE2\x99\xAB", clef = "\xF0\x9D\x84\x9E";  // 2, 3, 4 bytes
    auto times = [](std::string const& piece, int n) {
        std::string out;
        for (int i = 0; i < n; ++i) out += piece;
        return out;
    };
    struct Case {
        std::string name, kept;
    };
    // The cut is at 64 bytes and covers the extension too, moving back to the start of a
    // character. 62 'a' plus é is exactly 64 bytes and is kept, while 63 plus é would be 65, so
    // the é goes. 40 é is 80 bytes, which keeps 32. "a" plus 31 é is 63, and one more would be 65.
    // A name of 64 bytes or fewer is kept whole.
    std::vector<Case> const cases = {
        {std::string(64, 'a') + ".wav", std::string(64, 'a')},
        {std::string(62, 'a') + e + ".wav", std::string(62, 'a') + e},
        {std::string(63, 'a') + e + ".wav", std::string(63, 'a')},
        {times(e, 40) + ".wav", times(e, 32)},
        {"a" + times(e, 40) + ".wav", "a" + times(e, 31)},
        {std::string(62, 'a') + note + ".wav", std::string(62, 'a')},
        {std::string(61, 'a') + clef + ".wav", std::string(61, 'a')},
        {std::string(63, 'a') + clef + ".wav", std::string(63, 'a')},
        {"a" + times(e, 125) + ".wav", "a" + times(e, 31)},  // 255 bytes, the longest name
        {"short.wav", "short.wav"},
    };
    vokt::TempDir dir;
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        vok::TemporaryFile const made = vok::CreateTemporarySibling(dir.file(c.name), 0666, [] { return 7u; });
        ASSERT_GE(made.fd, 0) << std::strerror(errno);
        close(made.fd);
        // The fixed source returns 7, so every name ends in ".vok-00000007".
        EXPECT_EQ(made.path, dir.file("." + c.kept + ".vok-00000007"));
        // Two cases share the kept name of 63 'a'. With digits that never change, the second would
        // fail with EEXIST if the first file were left.
        fs::remove(made.path);
    }
}

TEST(FileOperations, SameFileUnderTwoNamesIsRefused) {
    vokt::TempDir dir;
    WriteText(dir.file("f"), "data");
    fs::create_hard_link(dir.file("f"), dir.file("hard"));
    fs::create_symlink(dir.file("f"), dir.file("soft"));
    // Moves: each would drop a name or leave a link leading to itself.
    EXPECT_FALSE(F(dir.file("f")).MoveFileTo(F(dir.file("hard"))));
    EXPECT_FALSE(F(dir.file("soft")).MoveFileTo(F(dir.file("f"))));
    EXPECT_FALSE(F(dir.file("f")).MoveFileTo(F(dir.file("soft"))));
    EXPECT_EQ(ReadText(dir.file("f")), "data");
    EXPECT_EQ(ReadText(dir.file("hard")), "data");
    EXPECT_TRUE(fs::is_symlink(dir.file("soft")));
    // Copies: onto itself there is nothing to do; a link over its own target is refused.
    EXPECT_TRUE(F(dir.file("f")).CopyFileTo(F(dir.file("f"))));
    EXPECT_TRUE(F(dir.file("f")).CopyFileTo(F(dir.file("hard"))));
    EXPECT_FALSE(F(dir.file("soft")).CopyFileTo(F(dir.file("f"))));
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(dir.file("f"))));
    EXPECT_EQ(ReadText(dir.file("f")), "data");
    // A file copied over a link to it replaces the link with a copy.
    EXPECT_TRUE(F(dir.file("f")).CopyFileTo(F(dir.file("soft"))));
    EXPECT_FALSE(fs::is_symlink(dir.file("soft")));
    EXPECT_EQ(ReadText(dir.file("soft")), "data");
    EXPECT_EQ(ReadText(dir.file("f")), "data");
}

TEST(FileOperations, CopyMakesOrReplacesAndKeepsAttributes) {
    vokt::TempDir dir;
    WriteText(dir.file("src"), "source");
    chmod(dir.file("src").c_str(), 0751);
    ASSERT_TRUE(F(dir.file("src")).SetLastModificationTime(vok::Time(1234567890LL * 1000)));
    ASSERT_TRUE(F(dir.file("src")).CopyFileTo(F(dir.file("new"))));
    EXPECT_EQ(ReadText(dir.file("new")), "source");
    // The copy keeps the permission bits and the modification time.
    EXPECT_EQ(ModeOf(dir.file("new")), 0751u);
    EXPECT_EQ(F(dir.file("new")).GetLastModificationTime().GetTime(), 1234567890LL * 1000);
    WriteText(dir.file("old"), "old contents, longer than the source");
    // The longer old contents are fully replaced, not overwritten only in part.
    ASSERT_TRUE(F(dir.file("src")).CopyFileTo(F(dir.file("old"))));
    EXPECT_EQ(ReadText(dir.file("old")), "source");
    // Names differing in case are two files: copied, not skipped.
    WriteText(dir.file("SRC"), "other");
    // "src" and "SRC" are separate files here, so the copy is made.
    ASSERT_TRUE(F(dir.file("src")).CopyFileTo(F(dir.file("SRC"))));
    EXPECT_EQ(ReadText(dir.file("SRC")), "source");
    EXPECT_FALSE(F(dir.file("missing")).CopyFileTo(F(dir.file("x"))));
    EXPECT_FALSE(fs::exists(dir.file("x")));
    // Nothing but the named files is left behind.
    int entries = 0;
    // Names starting with a dot add 100, so a leftover hidden temporary file would push the count
    // far from src, new, old and SRC = 4.
    for (auto const& e : fs::directory_iterator(dir.path())) entries += e.path().filename().string()[0] == '.' ? 100 : 1;
    EXPECT_EQ(entries, 4);
}

TEST(FileOperations, FailedCopyLeavesTheDestinationWhole) {
    vokt::TempDir dir;
    // A folder holding a pipe cannot be copied: the copy stops and is cleaned away.
    fs::create_directory(dir.file("src"));
    WriteText(dir.file("src/a"), "a");
    ASSERT_EQ(mkfifo(dir.file("src/pipe").c_str(), 0600), 0);
    fs::create_directory(dir.file("dest"));
    WriteText(dir.file("dest/keep"), "keep");
    // A folder cannot be copied onto an existing folder or onto a file. Both destinations keep
    // their contents, and the final listing shows that no partial copy or temporary file is left.
    EXPECT_FALSE(F(dir.file("src")).CopyFileTo(F(dir.file("dest"))));
    EXPECT_EQ(ReadText(dir.file("dest/keep")), "keep");
    WriteText(dir.file("target"), "target");
    EXPECT_FALSE(F(dir.file("src")).CopyFileTo(F(dir.file("target"))));
    EXPECT_EQ(ReadText(dir.file("target")), "target");
    std::vector<std::string> names;
    for (auto const& e : fs::directory_iterator(dir.path())) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"dest", "src", "target"}));
}

TEST(FileOperations, CopyDirectoryCopiesEverythingButNeverIntoItself) {
    vokt::TempDir dir;
    fs::create_directories(dir.file("src/sub/deeper"));
    WriteText(dir.file("src/.hidden"), "h");
    // Backslashes and a leading tilde in a name on disk are copied literally, not read as
    // separators or as a home folder.
    WriteText(dir.file("src/a\\..\\b"), "backslash");
    WriteText(dir.file("src/~tilde"), "tilde");
    WriteText(dir.file("src/sub/deeper/x"), "x");
    ASSERT_TRUE(F(dir.file("src")).CopyDirectoryTo(F(dir.file("out/copy"))));
    EXPECT_EQ(ReadText(dir.file("out/copy/.hidden")), "h");
    EXPECT_EQ(ReadText(dir.file("out/copy/a\\..\\b")), "backslash");
    EXPECT_EQ(ReadText(dir.file("out/copy/~tilde")), "tilde");
    EXPECT_EQ(ReadText(dir.file("out/copy/sub/deeper/x")), "x");
    // Into itself or below itself: refused before anything is made.
    EXPECT_FALSE(F(dir.file("src")).CopyDirectoryTo(F(dir.file("src/sub/again"))));
    EXPECT_FALSE(fs::exists(dir.file("src/sub/again")));
    EXPECT_FALSE(F(dir.file("src")).CopyDirectoryTo(F(dir.file("src"))));
    EXPECT_FALSE(F(dir.file("src")).CopyFileTo(F(dir.file("src/sub/again"))));
    // A file is not a folder, so CopyDirectoryTo refuses it.
    EXPECT_FALSE(F(dir.file("src/.hidden")).CopyDirectoryTo(F(dir.file("y"))));  // not a folder
}

}  // namespace
