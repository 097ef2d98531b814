// Folder search judged by find(1), listing handles, the file list and the filter.
#include "filetest.h"
#include "foundation/file.h"
#include "support/support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>

namespace {

namespace fs = std::filesystem;
using filetest::F;
using filetest::Sys;
using filetest::WriteText;
using vok::File;
using vok::String;

// Compares the base names that GetFileName(true) gives as a set, so the checks ignore the order
// Find returns entries in.
std::set<std::string> Names(File::List const& list) {
    std::set<std::string> names;
    for (int i = 0; i < list.GetCount(); ++i) names.insert(Sys(list.Get(i)->GetFileName(true)));
    return names;
}

// What find -L says lies directly in the folder under the name pattern, with extra tests.
std::set<std::string> FindJudge(std::string const& dir, std::string const& pattern, std::vector<std::string> extra) {
    // -L makes a link to a folder count as a folder, -mindepth and -maxdepth 1 keep only direct
    // children and never the folder itself, and -iname matches the pattern ignoring case.
    std::vector<std::string> argv = {"find", "-L", dir, "-mindepth", "1", "-maxdepth", "1", "-iname", pattern};
    argv.insert(argv.end(), extra.begin(), extra.end());
    // %f prints only the base name, one per line, so the output splits into the same kind of set
    // that Names builds.
    argv.insert(argv.end(), {"-printf", "%f\\n"});
    auto const r = vokt::run(argv);
    std::set<std::string> names;
    std::istringstream lines(r.out);
    for (std::string line; std::getline(lines, line);) names.insert(line);
    return names;
}

// The folder holds case variants, a hidden file and folder, a space, non-ASCII bytes, a dots-only
// name, a leading tilde, a link to a folder and a dangling link, so every case below meets each
// kind of entry.
TEST(FileSearch, FindMatchesFindInOneFolder) {
    VOKT_REQUIRE_TOOL("find");
    vokt::TempDir dir;
    std::string const d = dir.file("music");
    fs::create_directories(d + "/d.wav");
    fs::create_directories(d + "/.config");
    for (char const* name : {"a.wav", "B.WAV", "c.txt", ".hidden.wav", "x y.WaV", "caf\xC3\xA9.wav", "ab", "...", "~tilde.wav"})
        WriteText(d + "/" + name, name);
    // link-dir.wav points at the folder d.wav, and dangling.wav points at a path that is never
    // created.
    fs::create_directory_symlink(d + "/d.wav", d + "/link-dir.wav");
    fs::create_symlink(d + "/nothing", d + "/dangling.wav");
    File const music = F(d);

    struct Case {
        char const* pattern;
        int flags;
        std::vector<std::string> judge;  // the same choice for find
    };
    // Each case pairs a flag value with find tests that must pick the same entries, and "*" and
    // ".*" exclude "..." because Find never returns it while find does.
    std::vector<Case> const cases = {
        {"*.wav", 2, {"!", "-type", "d"}},
        {"*.wav", 3, {}},
        {"*.wav", 1, {"-type", "d"}},
        {"*.wav", 7, {"!", "-name", ".*"}},
        {"*", 3, {"!", "-name", "..."}},  // names made only of dots are never taken
        {"*", 6, {"!", "-type", "d", "!", "-name", ".*"}},
        {"?.wav", 2, {"!", "-type", "d"}},
        {"[ab]*", 3, {}},
        {".*", 3, {"!", "-name", "..."}},
        {"CAF*", 3, {}},
        {"nomatch", 3, {}},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(std::string(c.pattern) + " flags " + std::to_string(c.flags));
        File::List list;
        // The list starts empty, so the returned count must equal its size, and
        // GetNumberOfChildFiles must count the same entries without building a list.
        int const n = music.Find(list, c.flags, false, c.pattern);
        EXPECT_EQ(n, list.GetCount());
        EXPECT_EQ(Names(list), FindJudge(d, c.pattern, c.judge));
        EXPECT_EQ(music.GetNumberOfChildFiles(c.flags, c.pattern), n);
    }
    // Each found file names the entry exactly, whatever its name holds.
    File::List all;
    music.Find(all, 3, false, "*");
    for (int i = 0; i < all.GetCount(); ++i) {
        SCOPED_TRACE(Sys(*all.Get(i)));
        // symlink_status rather than status, so the dangling link still counts as an existing
        // entry even though its target is missing.
        EXPECT_TRUE(fs::exists(fs::symlink_status(Sys(*all.Get(i)))));
        EXPECT_TRUE(all.Get(i)->IsAChildOf(music));
    }
}

// Both names must come back verbatim as children of the folder, and the recursive delete must
// remove them without touching victim, which sits one level above.
TEST(FileSearch, NamesAreTakenAsTheyAre) {
    vokt::TempDir dir;
    std::string const d = dir.file("t");
    fs::create_directories(d + "/x");
    WriteText(dir.file("victim"), "outside");
    // A name holding backslashes must not turn into a path that climbs out of the folder.
    WriteText(d + "/x\\..\\..\\victim", "inside");
    WriteText(d + "/~root", "tilde");
    File::List list;
    // With flag 2 the folder x is not returned, so exactly these two files are.
    ASSERT_EQ(F(d).Find(list, 2, false, "*"), 2);
    std::set<std::string> paths;
    for (int i = 0; i < list.GetCount(); ++i) paths.insert(Sys(*list.Get(i)));
    EXPECT_EQ(paths, (std::set<std::string>{d + "/x\\..\\..\\victim", d + "/~root"}));
    ASSERT_TRUE(F(d).DeleteFile(true));
    // victim still reads "outside", so the backslash name was never resolved as a relative path.
    EXPECT_EQ(filetest::ReadText(dir.file("victim")), "outside");
}

// Of three names, only one converts through String without loss, and only that one is listed.
TEST(FileSearch, NamesBeyondThisTextAreLeftOut) {
    vokt::TempDir dir;
    // Two names that would both read "??.wav": only the one that really is that name shows.
    WriteText(dir.file("\xE6\x97\xA5\xE6\x9C\xAC.wav"), "jp");
    WriteText(dir.file("??.wav"), "q");
    WriteText(dir.file("\xE9.wav"), "raw latin-1 byte");
    File::List list;
    EXPECT_EQ(F(dir.str()).Find(list, 3, false, "*"), 1);
    EXPECT_EQ(Names(list), std::set<std::string>{"??.wav"});
    // Recursive delete still reaches every entry by its own name.
    EXPECT_TRUE(F(dir.str()).DeleteFile(true));
    EXPECT_FALSE(fs::exists(dir.str()));
    // DeleteFile removed the temporary folder itself, so it is made again for TempDir's cleanup.
    fs::create_directory(dir.str());  // for the fixture's own cleanup
}

// Two links lead back up the tree, yet no path through them is listed, so the walk ends with six
// entries.
TEST(FileSearch, RecursiveIsDepthFirstAndSurvivesLinkCycles) {
    vokt::TempDir dir;
    std::string const t = dir.file("t");
    fs::create_directories(t + "/s/u");
    WriteText(t + "/x", "x");
    WriteText(t + "/s/y", "y");
    fs::create_directory_symlink(t, t + "/s/loop");       // back to the top
    fs::create_directory_symlink(t + "/s", t + "/s/u/up");  // back to a parent
    File const top = F(t);

    File::List files;
    // Flag 2 gives only the two regular files, and the top folder's x comes before s/y.
    EXPECT_EQ(top.Find(files, 2, true, "*"), 2);
    ASSERT_EQ(files.GetCount(), 2);
    EXPECT_EQ(Sys(*files.Get(0)), t + "/x");
    EXPECT_EQ(Sys(*files.Get(1)), t + "/s/y");

    File::List all;
    top.Find(all, 3, true, "*");
    std::set<std::string> paths;
    for (int i = 0; i < all.GetCount(); ++i) paths.insert(Sys(*all.Get(i)));
    EXPECT_EQ(paths, (std::set<std::string>{t + "/x", t + "/s", t + "/s/y", t + "/s/u", t + "/s/loop", t + "/s/u/up"}));
    EXPECT_EQ(all.GetCount(), 6);
}

TEST(FileSearch, NotAFolderFindsNothing) {
    vokt::TempDir dir;
    WriteText(dir.file("f"), "x");
    File::List list;
    // A preloaded entry shows whether a failed Find clears or appends to the list.
    list.Add(new File(String("/keep")));
    for (auto const& path : {dir.file("f"), dir.file("missing")}) {
        SCOPED_TRACE(path);
        // Both a regular file and a missing path give zero and leave the list as it was.
        EXPECT_EQ(F(path).Find(list, 3, true, "*"), 0);
        EXPECT_EQ(F(path).GetNumberOfChildFiles(3, "*"), 0);
    }
    EXPECT_EQ(list.GetCount(), 1);
}

TEST(FileSearch, ListingHandles) {
    vokt::TempDir dir;
    WriteText(dir.file("a.txt"), "a");
    fs::create_directory(dir.file(".b.txt"));
    String name("stale");
    bool isDirectory = true, isHidden = true;
    // On failure FileFindFirst returns null, empties name and clears both flags, even the ones
    // that started out true.
    EXPECT_EQ(vok::FileFindFirst(F(dir.file("missing")).GetFullPath(), "*", name, &isDirectory, &isHidden), nullptr);
    EXPECT_TRUE(name.IsEmpty());
    EXPECT_FALSE(isDirectory || isHidden);
    // Null flag pointers are accepted, and a folder with no match also returns null.
    EXPECT_EQ(vok::FileFindFirst(F(dir.str()).GetFullPath(), "*.wav", name, nullptr, nullptr), nullptr);

    std::set<std::string> seen;
    // *.TXT matches both entries ignoring case, and .b.txt is reported as a hidden folder.
    vok::FindFileHandle* h = vok::FileFindFirst(F(dir.str()).GetFullPath(), "*.TXT", name, &isDirectory, &isHidden);
    ASSERT_NE(h, nullptr);
    // The handle comes back already holding its first match, so the loop body runs before the
    // first GetInfo.
    do {
        seen.insert(Sys(name) + (isDirectory ? "/" : "") + (isHidden ? " hidden" : ""));
    } while (h->GetInfo(name, &isDirectory, &isHidden));
    // Once the entries run out, GetInfo returns false and empties name.
    EXPECT_TRUE(name.IsEmpty());
    EXPECT_FALSE(h->GetInfo(name, nullptr, nullptr));  // stays at the end
    vok::FileFindClose(h);
    // Closing a null handle is allowed.
    vok::FileFindClose(nullptr);
    EXPECT_EQ(seen, (std::set<std::string>{"a.txt", ".b.txt/ hidden"}));
}

TEST(FileList, OwnsIndexesAndSorts) {
    File::List list;
    EXPECT_TRUE(list.IsEmpty());
    list.Add(new File(String("/a/c")));
    list.Add(new File(String("/a/B")));
    auto* third = new File(String("/a/a"));
    // An index past the end appends, so third lands at index 2.
    list.Insert(100, third);
    ASSERT_EQ(list.GetCount(), 3);
    EXPECT_EQ(list.Get(2), third);
    // Out-of-range indexes give nullptr from both operator[] and Get.
    EXPECT_EQ(list[-1], nullptr);
    EXPECT_EQ(list[3], nullptr);
    EXPECT_EQ(list.Get(3), nullptr);
    EXPECT_TRUE(list.Contains(third));
    File const sameText(String("/a/a"));
    // Contains compares pointers, so a different File with the same path is not found.
    EXPECT_FALSE(list.Contains(&sameText));
    auto* first = new File(String("/a/0"));
    // A negative index also appends: first goes to index 3 of the four entries.
    list.Insert(-1, first);
    EXPECT_EQ(list.Get(3), first);
    list.Insert(0, new File(String("/a/Z")));

    auto texts = [&] {
        std::vector<std::string> out;
        for (int i = 0; i < list.GetCount(); ++i) out.push_back(Sys(*list[i]));
        return out;
    };
    // Sort(true) ignores case (0, a, B, c, Z), while Sort(false) compares raw text, so uppercase B
    // and Z sort before lowercase a and c.
    list.Sort(true);
    EXPECT_EQ(texts(), (std::vector<std::string>{"/a/0", "/a/a", "/a/B", "/a/c", "/a/Z"}));
    list.Sort(false);
    EXPECT_EQ(texts(), (std::vector<std::string>{"/a/0", "/a/B", "/a/Z", "/a/a", "/a/c"}));
    list.Clear();
    EXPECT_EQ(list.GetCount(), 0);
    list.Sort(true);  // an empty list sorts to nothing
}

// Entries keep their insertion order, and an out-of-range index gives an empty name.
TEST(FileFilter, PairsAndExtensions) {
    File::Filter filter;
    EXPECT_TRUE(filter.IsEmpty());
    filter.Add("File (%s)", ".xml");
    filter.Add("Audio", "*.WAV");
    filter.Add("Audio", "aif");
    EXPECT_EQ(filter.GetCount(), 3);
    EXPECT_FALSE(filter.IsEmpty());
    EXPECT_EQ(filter.GetName(0), String("File (%s)"));
    EXPECT_EQ(filter.GetExtension(1), String("*.WAV"));
    EXPECT_EQ(filter.GetName(7), String(""));
    struct Case {
        char const* extension;
        bool contained;
    };
    // Matching ignores case and a leading "." or "*." on either side, as .wav against *.WAV and
    // *.aif against aif show, but the whole extension must match, so .aiff, ml, "" and "*" fail.
    for (Case c : std::vector<Case>{{".xml", true}, {"XML", true}, {".wav", true}, {"*.aif", true},
                                   {".aiff", false}, {"", false}, {"*", false}, {"ml", false}}) {
        SCOPED_TRACE(c.extension);
        EXPECT_EQ(filter.ContainsExtension(c.extension), c.contained);
    }
    filter.Clear();
    EXPECT_EQ(filter.GetCount(), 0);
    // After Clear, no extension matches.
    EXPECT_FALSE(filter.ContainsExtension(".xml"));
}

}  // namespace
