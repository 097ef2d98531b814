// The desktop services: the trash judged against gio, copying, the removable test, volume
// tables, the user database and text to and from the system.
#include "filetest.h"
#include "foundation/file.h"
#include "platform/system/filecopy.h"
#include "platform/system/trash.h"
#include "platform/system/userdb.h"
#include "platform/system/volume.h"
#include "support/support.h"

#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <map>
#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace {

namespace fs = std::filesystem;
using filetest::F;
using filetest::ReadText;
using filetest::ScopedEnv;
using filetest::Sys;
using filetest::WriteText;
using vok::File;
using vok::String;

// Every entry below a folder: relative path -> kind, permission bits, and contents or link
// target.
std::map<std::string, std::string> Layout(std::string const& root) {
    // recursive_directory_iterator does not follow links to folders by default, so a linked folder
    // shows up as one link entry. Keys are made relative to root, so two trees under different
    // roots can be compared as maps.
    std::map<std::string, std::string> out;
    for (auto const& e : fs::recursive_directory_iterator(root)) {
        struct stat st {};
        // lstat describes a link itself rather than its target. The result is not checked: a
        // failed lstat leaves st zeroed and gives the mode text "0".
        lstat(e.path().c_str(), &st);
        // The mask keeps the setuid, setgid and sticky bits along with rwx, and the value is
        // written in decimal, so 0644 appears as "420".
        std::string what = std::to_string(st.st_mode & 07777);
        if (S_ISLNK(st.st_mode))
            what = "link " + fs::read_symlink(e.path()).string();
        else if (S_ISDIR(st.st_mode))
            what += " dir";
        else
            what += " " + ReadText(e.path().string()).value_or("?");
        // Every entry gets a value, and an unreadable file gets "?" from value_or, so a read
        // failure still shows up as a mismatch between the two maps.
        out[fs::relative(e.path(), root).string()] = what;
    }
    return out;
}

// The info file's lines, its deletion date taken out and given back as seconds.
std::string InfoWithoutDate(std::string const& text, time_t& when) {
    // "DeletionDate=" is 13 characters, and the next 19 hold YYYY-MM-DDTHH:MM:SS. If the key is
    // absent the text comes back whole and `when` keeps the caller's value; callers start it at 0,
    // so 0 marks an entry with no date.
    size_t const at = text.find("DeletionDate=");
    if (at == std::string::npos) return text;
    std::string const date = text.substr(at + 13, 19);
    tm parts{};
    EXPECT_NE(strptime(date.c_str(), "%Y-%m-%dT%H:%M:%S", &parts), nullptr) << date;
    // -1 lets mktime work out daylight saving itself, so a local time string maps to the right
    // epoch second in summer or winter.
    parts.tm_isdst = -1;
    when = mktime(&parts);
    // The 19 date characters are replaced by "<date>", so two info files written seconds apart
    // still compare equal on every other line.
    return text.substr(0, at + 13) + "<date>" + text.substr(at + 13 + 19);
}

TEST(Trash, SameLayoutAndInfoAsGio) {
    VOKT_REQUIRE_TOOL("gio");
    vokt::TempDir dir;
    std::string const work = dir.file("work");
    fs::create_directory(work);
    // Each name tests a separate rule: a space to percent-encode, a non-ASCII name holding a
    // percent sign and a double extension, a folder with content, and a leading dot.
    std::vector<std::string> const names = {"a b.txt", "caf\xC3\xA9%.tar.gz", "folder", ".hidden"};
    auto makeItems = [&] {
        for (auto const& n : names) {
            if (n == "folder") {
                fs::create_directory(work + "/" + n);
                WriteText(work + "/" + n + "/inside", "in");
            } else {
                WriteText(work + "/" + n, n);
            }
        }
    };
    // Each trash is used twice, the second round taking the numbered names.
    std::string const gioHome = dir.file("gio-home");
    fs::create_directory(gioHome);
    // Both rounds trash the same names, so the second round collides with the first and has to
    // take numbered names. HOME and XDG_DATA_HOME are set only for the gio child process.
    for (int round = 0; round < 2; ++round) {
        makeItems();
        std::vector<std::string> argv = {"env", "HOME=" + gioHome, "XDG_DATA_HOME=" + gioHome + "/data", "gio", "trash"};
        for (auto const& n : names) argv.push_back(work + "/" + n);
        ASSERT_EQ(vokt::run(argv).status, 0);
    }
    // Both rounds have run, so an empty work folder shows that every item was moved rather than
    // copied.
    ASSERT_TRUE(fs::is_empty(work));
    std::string const ourHome = dir.file("our-home");
    fs::create_directory(ourHome);
    {
        // ScopedEnv restores the variable when the block ends, so only this round sees our home.
        ScopedEnv home("HOME", ourHome);
        ScopedEnv data("XDG_DATA_HOME", ourHome + "/data");
        EXPECT_EQ(vok::sys::HomeTrashDirectory(), ourHome + "/data/Trash");
        for (int round = 0; round < 2; ++round) {
            makeItems();
            for (auto const& n : names) EXPECT_TRUE(F(work + "/" + n).MoveFileToRecycleBin()) << n;
        }
    }
    ASSERT_TRUE(fs::is_empty(work));

    auto theirs = Layout(gioHome + "/data");
    auto ours = Layout(ourHome + "/data");
    // 21 entries: Trash, files and info make 3, the 4 names over 2 rounds make 8 items and 8 info
    // files, and each of the 2 trashed folders holds an "inside" file, so 3 + 16 + 2 = 21.
    ASSERT_EQ(theirs.size(), 21u);
    time_t const now = time(nullptr);
    for (auto& [path, what] : theirs) {
        SCOPED_TRACE(path);
        // This count is checked before ours[path] is read, so operator[] below cannot insert an
        // empty entry and hide a missing path.
        ASSERT_TRUE(ours.count(path));
        time_t theirDate = 0, ourDate = 0;
        EXPECT_EQ(InfoWithoutDate(ours[path], ourDate), InfoWithoutDate(what, theirDate));
        EXPECT_LE(std::abs(double(ourDate - theirDate)), 60.0);
        // Only info files carry a date, so only they are checked against the current time; for
        // every other entry both dates stay 0.
        if (ourDate) {
            EXPECT_LE(std::abs(double(ourDate - now)), 60.0);
        }
    }
    // With every gio path present in ours and both sizes equal, the two trees hold exactly the
    // same set of paths.
    EXPECT_EQ(ours.size(), theirs.size());
    // The info of an item records where it came from, percent-encoded.
    std::string const info = ReadText(ourHome + "/data/Trash/info/caf\xC3\xA9%.2.tar.gz.trashinfo").value_or("");
    // rfind with position 0 checks for a prefix. The é bytes become %C3%A9 and the literal %
    // becomes %25.
    EXPECT_EQ(info.rfind("[Trash Info]\nPath=" + work + "/caf%C3%A9%25.tar.gz\nDeletionDate=", 0), 0u) << info;
}

TEST(Trash, FailuresLeaveTheItemAndNoInfo) {
    vokt::TempDir dir;
    std::string const item = dir.file("item");
    fs::create_directory(item);
    WriteText(item + "/file", "data");
    {
        // The trash inside the item itself: the rename cannot happen.
        ScopedEnv data("XDG_DATA_HOME", item + "/data");
        // The trash lies inside the item being trashed, so the rename into it cannot succeed. The
        // info folder exists afterwards (is_empty would throw otherwise), but no info file is left
        // in it.
        EXPECT_FALSE(vok::sys::MoveToTrash(item));
        EXPECT_EQ(ReadText(item + "/file"), "data");
        EXPECT_TRUE(fs::is_empty(item + "/data/Trash/info"));
        // A missing item, a relative path and the root are each refused.
        EXPECT_FALSE(vok::sys::MoveToTrash(dir.file("missing")));
        EXPECT_FALSE(vok::sys::MoveToTrash("relative/path"));
        EXPECT_FALSE(vok::sys::MoveToTrash("/"));
        EXPECT_FALSE(F(dir.file("missing")).MoveFileToRecycleBin());
    }
    // An entry already in files/ without its info is never replaced.
    ScopedEnv data("XDG_DATA_HOME", dir.file("data"));
    fs::create_directories(dir.file("data/Trash/files"));
    WriteText(dir.file("data/Trash/files/x"), "orphan");
    WriteText(dir.file("x"), "new");
    // "x" already sits in files/ without an info file, so the name still counts as taken: the new
    // item becomes x.2, and no info is written under the orphan's name.
    ASSERT_TRUE(vok::sys::MoveToTrash(dir.file("x")));
    EXPECT_EQ(ReadText(dir.file("data/Trash/files/x")), "orphan");
    EXPECT_EQ(ReadText(dir.file("data/Trash/files/x.2")), "new");
    EXPECT_FALSE(fs::exists(dir.file("data/Trash/info/x.trashinfo")));
    EXPECT_TRUE(fs::exists(dir.file("data/Trash/info/x.2.trashinfo")));
}

TEST(Trash, NamesPathsAndHome) {
    struct Case {
        char const* base;
        int n;
        char const* name;
    };
    // The cases show ".n" going in before the first dot (even a leading one), or on the end when
    // the name has no dot; n = 1 leaves the name as it is.
    for (Case c : std::vector<Case>{{"a.tar.gz", 1, "a.tar.gz"}, {"a.tar.gz", 2, "a.2.tar.gz"}, {"x", 3, "x.3"},
                                   {".hidden", 2, ".2.hidden"}}) {
        EXPECT_EQ(vok::sys::TrashName(c.base, c.n), c.name);
    }
    // Slashes, letters, digits and "~_-." are kept. The space, %, #, ? and each byte of the
    // non-ASCII character become %XX in upper case.
    EXPECT_EQ(vok::sys::EncodeTrashPath("/a b/~x_y-z.1/%\xC3\xA9#?"), "/a%20b/~x_y-z.1/%25%C3%A9%23%3F");
    // Folding is purely lexical: "//" and "." are dropped, ".." removes one component but cannot
    // climb above "/", and a trailing slash goes. Relative or empty input gives "".
    for (auto [in, out] : std::vector<std::pair<char const*, char const*>>{
             {"/a//b/./c/../d/", "/a/b/d"}, {"/..", "/"}, {"/a/..", "/"}, {"a/b", ""}, {"", ""}}) {
        EXPECT_EQ(vok::sys::CanonicalTrashPath(in), out) << in;
    }
    {
        // A relative XDG_DATA_HOME is ignored, so the trash falls back to HOME/.local/share.
        ScopedEnv data("XDG_DATA_HOME", std::string("relative/ignored"));
        ScopedEnv home("HOME", std::string("/h"));
        EXPECT_EQ(vok::sys::HomeTrashDirectory(), "/h/.local/share/Trash");
    }
    // With both variables unset, the home has to come from the installed user database entry for
    // its current user, "me".
    ScopedEnv data("XDG_DATA_HOME", std::nullopt);
    ScopedEnv home("HOME", std::nullopt);
    vok::sys::MapUserDatabase users("me", {{"me", "/users/me"}});
    vok::sys::ScopedUserDatabase installed(users);
    EXPECT_EQ(vok::sys::HomeTrashDirectory(), "/users/me/.local/share/Trash");
}

TEST(CopyItem, CopiesFilesFoldersAndLinksAsTheyAre) {
    vokt::TempDir dir;
    std::string const src = dir.file("src");
    fs::create_directories(src + "/sub/empty");
    WriteText(src + "/a", "alpha");
    // 200000 bytes is more than one buffer, so the copy loop has to run several times.
    WriteText(src + "/sub/b", std::string(200000, 'b'));  // more than one buffer
    chmod((src + "/a").c_str(), 0640);
    chmod((src + "/sub").c_str(), 0750);
    // The relative link must be copied as the same text, not resolved. The dangling link can only
    // be copied if the source is read with lstat.
    fs::create_symlink("../a", src + "/sub/rel-link");
    fs::create_symlink(dir.file("nowhere"), src + "/dangling");
    // vok::Time counts milliseconds, so the seconds value is multiplied by 1000.
    ASSERT_TRUE(F(src + "/a").SetLastModificationTime(vok::Time(1111111111LL * 1000)));
    ASSERT_TRUE(F(src + "/sub").SetLastModificationTime(vok::Time(1222222222LL * 1000)));

    ASSERT_TRUE(vokCopyFile(F(src).GetFullPath(), F(dir.file("copy")).GetFullPath()));
    // Equal layouts mean the same kinds, permission bits, contents and link targets at every
    // relative path.
    EXPECT_EQ(Layout(dir.file("copy")), Layout(src));
    EXPECT_EQ(F(dir.file("copy/a")).GetLastModificationTime().GetTime(), 1111111111LL * 1000);
    // Creating entries in a folder updates the folder's modification time, so this check only
    // passes if the copy sets the folder's time after filling it.
    EXPECT_EQ(F(dir.file("copy/sub")).GetLastModificationTime().GetTime(), 1222222222LL * 1000);
    // A link named directly is copied as a link.
    ASSERT_TRUE(vokCopyFile(F(src + "/dangling").GetFullPath(), F(dir.file("link-copy")).GetFullPath()));
    EXPECT_EQ(fs::read_symlink(dir.file("link-copy")), fs::path(dir.file("nowhere")));

    // Refusals: a missing source, any existing destination (a dangling link too).
    EXPECT_FALSE(vokCopyFile(F(dir.file("missing")).GetFullPath(), F(dir.file("m")).GetFullPath()));
    // symlink_status is used so that even a dangling link at m would count as something left
    // behind.
    EXPECT_FALSE(fs::exists(fs::symlink_status(dir.file("m"))));
    // The dangling link-copy counts as an existing destination, so the copy is refused and the
    // link stays a link.
    EXPECT_FALSE(vokCopyFile(F(src + "/a").GetFullPath(), F(dir.file("link-copy")).GetFullPath()));
    EXPECT_TRUE(fs::is_symlink(dir.file("link-copy")));
    // An existing regular file is not overwritten: its 200000 bytes are still there.
    EXPECT_FALSE(vokCopyFile(F(src + "/a").GetFullPath(), F(src + "/sub/b").GetFullPath()));
    EXPECT_EQ(ReadText(src + "/sub/b")->size(), 200000u);
    EXPECT_FALSE(vokCopyFile(String(), F(dir.file("e")).GetFullPath()));
    // A pipe cannot be copied: everything made on the way is removed again.
    ASSERT_EQ(mkfifo((src + "/sub/pipe").c_str(), 0600), 0);
    // The pipe is met partway through the tree, so files were already copied into "second"; the
    // failed copy has to remove all of it.
    EXPECT_FALSE(vokCopyFile(F(src).GetFullPath(), F(dir.file("second")).GetFullPath()));
    EXPECT_FALSE(fs::exists(dir.file("second")));
    // Never into itself.
    fs::remove(src + "/sub/pipe");
    // The destination lies inside the source, so the call is refused before anything is created
    // there.
    EXPECT_FALSE(vokCopyFile(F(src).GetFullPath(), F(src + "/sub/inner").GetFullPath()));
    EXPECT_FALSE(fs::exists(src + "/sub/inner"));
}

TEST(CopyItem, LiesWithinFollowsTheRealTree) {
    vokt::TempDir dir;
    fs::create_directories(dir.file("a/b"));
    fs::create_directories(dir.file("c"));
    fs::create_directory_symlink(dir.file("a/b"), dir.file("c/to-b"));
    struct Case {
        std::string path, folder;
        bool within;
    };
    // Neither path needs to exist. c/to-b/new resolves through the link into a/b and is within a,
    // while a/../c/x resolves to c/x and is not. The folder counts as lying within itself, and a
    // missing folder gives false.
    std::vector<Case> const cases = {
        {dir.file("a/b/x/y"), dir.file("a"), true},  {dir.file("a"), dir.file("a"), true},
        {dir.file("c/to-b/new"), dir.file("a"), true}, {dir.file("a/../c/x"), dir.file("a"), false},
        {dir.file("c"), dir.file("a"), false},        {dir.file("a/b"), dir.file("missing"), false},
        {"/", dir.file("a"), false},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.path + " in " + c.folder);
        EXPECT_EQ(vok::sys::LiesWithin(c.path, c.folder), c.within);
    }
}

// A device tree of our own that describes the device holding the temporary folder.
TEST(Removable, ReadsTheDiskFlagOfTheDevice) {
    // Each case builds its own tree in which dev/block/<major:minor> links to a device folder, and
    // the removable flag sits in the disk folder. A partition is a subfolder holding a "partition"
    // file, whose flag has to be read from its parent disk.
    vokt::TempDir dir;
    struct stat st {};
    ASSERT_EQ(stat(dir.str().c_str(), &st), 0);
    // The link name is the major:minor number of the device holding the temporary folder, so the
    // lookup for dir.str() lands on the tree being tested.
    std::string const device = std::to_string(major(st.st_dev)) + ":" + std::to_string(minor(st.st_dev));
    struct Case {
        char const* name;
        bool partition;
        char const* flag;  // null: no flag file
        bool removable;
    };
    std::vector<Case> const cases = {
        {"whole-removable", false, "1\n", true}, {"whole-fixed", false, "0\n", false},
        {"part-removable", true, "1\n", true},   {"part-fixed", true, "0\n", false},
        {"no-flag", false, nullptr, false},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        std::string const root = dir.file(c.name);
        std::string const disk = root + "/devices/disk";
        std::string const node = c.partition ? disk + "/disk1" : disk;
        fs::create_directories(node);
        fs::create_directories(root + "/dev/block");
        if (c.partition) WriteText(node + "/partition", "1\n");
        if (c.flag) WriteText(disk + "/removable", c.flag);
        // The link is relative and climbs two levels from dev/block back to the tree root.
        fs::create_symlink(c.partition ? "../../devices/disk/disk1" : "../../devices/disk", root + "/dev/block/" + device);
        // Every case asks about the same folder, and only the tree root changes.
        EXPECT_EQ(vok::sys::IsOnRemovableDevice(dir.str(), root), c.removable);
    }
    // A missing path, a missing tree and an empty String each give false rather than an error.
    EXPECT_FALSE(vok::sys::IsOnRemovableDevice(dir.file("missing"), dir.file("whole-removable")));
    EXPECT_FALSE(vok::sys::IsOnRemovableDevice(dir.str(), dir.file("no-such-tree")));
    EXPECT_FALSE(vokIsFileOnRemovableDrive(String()));
}

TEST(Volume, MountTablesAndNames) {
    // In mountinfo the mount point is the fifth field, with \040 standing for a space, and the
    // file system type follows the " - " separator. The malformed line, the line without a
    // separator and the blank line are skipped, so the five lines give two entries.
    std::string const table =
        "36 35 98:0 /mnt1 /mnt/parent\\040dir rw,noatime master:1 shared:2 - ext3 /dev/root rw,errors=continue\n"
        "malformed line\n"
        "21 27 0:20 / /proc rw,relatime no separator here\n"
        "\n"
        "21 27 0:20 / /proc rw,relatime - proc proc rw";
    auto const entries = vok::sys::ParseMountInfo(table);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].mountPoint, "/mnt/parent dir");
    EXPECT_EQ(entries[0].type, "ext3");
    EXPECT_EQ(entries[1].mountPoint, "/proc");
    EXPECT_EQ(entries[1].type, "proc");

    vokt::TempDir dir;
    fs::create_directories(dir.file("sub/x"));
    fs::create_directories(dir.file("subx"));
    // The table has to hold resolved paths to match what FileSystemType looks up, and the
    // temporary folder may be reached through a link.
    std::string const real = fs::canonical(dir.path()).string();
    std::string const info = dir.file("mountinfo");
    // real is mounted twice, tmpfs first and then xfs, and the expected types show that the later
    // line wins. subx does not lie under sub, because matching is done by component and not by
    // string prefix.
    WriteText(info, "1 0 8:1 / / rw - ext4 /dev/sda1 rw\n"
                    "2 1 0:5 / " + real + " rw - tmpfs tmpfs rw\n"
                    "3 2 11:0 / " + real + "/sub rw - iso9660 /dev/sr0 ro\n"
                    "4 1 0:6 / " + real + " rw - xfs /dev/sdb rw\n");
    struct Case {
        std::string path, type;
    };
    for (auto const& c : std::vector<Case>{{dir.file("sub/x"), "iso9660"}, {dir.file("subx"), "xfs"},
                                           {dir.str(), "xfs"}, {"/", "ext4"}, {dir.file("missing"), ""}}) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(vok::sys::FileSystemType(c.path, info), c.type);
    }
    EXPECT_EQ(vok::sys::FileSystemType("/", dir.file("no-table")), "");

    // Several Linux types fold into one common name each; an unknown type passes through
    // unchanged, and empty stays empty.
    for (auto [in, out] : std::vector<std::pair<char const*, char const*>>{
             {"iso9660", "cd9660"}, {"nfs", "nfs"}, {"nfs4", "nfs"}, {"cifs", "smbfs"}, {"smb3", "smbfs"},
             {"tmpfs", "ramfs"}, {"ramfs", "ramfs"}, {"ext4", "ext4"}, {"udf", "udf"}, {"", ""}}) {
        EXPECT_EQ(vok::sys::CommonFileSystemName(in), out) << in;
    }
    // Only a complete \x escape with two hex digits (in either case) is decoded. A cut or non-hex
    // escape is kept exactly as written.
    for (auto [in, out] : std::vector<std::pair<char const*, char const*>>{
             {"My\\x20Disk", "My Disk"}, {"A\\x2fB", "A/B"}, {"caf\\xc3\\xA9", "caf\xC3\xA9"},
             {"cut\\x2", "cut\\x2"}, {"\\xZZ", "\\xZZ"}, {"plain", "plain"}}) {
        EXPECT_EQ(vok::sys::DecodeDeviceLinkName(in), out) << in;
    }
    fs::create_directory(dir.file("labels"));
    // An empty labels folder gives an engaged empty label, while a missing path gives nullopt, so
    // callers can tell "no label" apart from "no volume".
    EXPECT_EQ(vok::sys::VolumeLabel(dir.str(), dir.file("labels")), std::optional<std::string>(""));
    EXPECT_EQ(vok::sys::VolumeLabel(dir.file("missing"), dir.file("labels")), std::nullopt);
}

TEST(SystemText, ConversionsAndPrecomposition) {
    String all;
    // Every String character from 1 to 255; 0 is left out.
    for (int c = 1; c < 256; ++c) all += char(c);
    EXPECT_EQ(vok::Utilities::ConvertToPrecomposedUnicode(all), all);
    std::string const bytes = vok::Utilities::StringToSystemString(all);
    // In UTF-8, characters 1–127 take one byte each and 128–255 take two each: 127 + 256 = 383
    // bytes.
    EXPECT_EQ(bytes.size(), 127u + 2 * 128u);
    String back;
    EXPECT_TRUE(vok::Utilities::SystemStringToStringExactly(bytes, back));
    EXPECT_EQ(back, all);
    // A lone high byte, a character beyond 255 and a cut-off sequence each make the exact
    // conversion fail, and the output String is left untouched.
    for (char const* inexact : {"\xE9", "\xE6\x97\xA5", "a\xC3"}) {
        String out("unchanged");
        EXPECT_FALSE(vok::Utilities::SystemStringToStringExactly(inexact, out)) << inexact;
        EXPECT_EQ(out, String("unchanged"));
    }
    // The lenient conversion writes "?" for a character it cannot hold.
    EXPECT_EQ(vok::Utilities::SystemStringToString("\xE6\x97\xA5"), String("?"));
    EXPECT_EQ(vok::Utilities::StringToSystemString(String()), "");
}

TEST(UserDatabase, PasswordDatabaseAgreesWithGetent) {
    VOKT_REQUIRE_TOOL("getent");
    auto const r = vokt::run({"getent", "passwd", "root"});
    ASSERT_EQ(r.status, 0);
    // name:password:uid:gid:gecos:home:shell
    std::vector<std::string> fields;
    // Only the first line is used, and it is split on ':' into the passwd fields, so fields[5] is
    // the home folder.
    std::istringstream line(r.out.substr(0, r.out.find('\n')));
    for (std::string f; std::getline(line, f, ':');) fields.push_back(f);
    ASSERT_GE(fields.size(), 6u);
    vok::sys::PasswordUserDatabase db;
    EXPECT_EQ(db.UserHome("root"), fields[5]);
    EXPECT_EQ(db.UserHome("no-such-user-vok"), std::nullopt);
    // Both an unknown name and an empty name give nullopt rather than some default home.
    EXPECT_EQ(db.UserHome(""), std::nullopt);
    EXPECT_TRUE(db.CurrentUserHome().has_value());
}

}  // namespace
