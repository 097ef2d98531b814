// The file information modules against stat, date, basename and dirname on a fixture folder,
// in several time zones; folders, empty and missing paths, and pin texts the path cannot hold.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "file_fixture.h"
#include "modules/logic/file_info.h"
#include "support/hosts.h"

namespace {

using vokt::PinText;
using vokt::Utf8;

// Sets TZ for this process (and the judges it starts) for the scope.
class ZoneScope {
public:
    // Saves any existing TZ before overwriting it. tzset makes this process's local-time
    // conversions use the new zone, and child processes such as date inherit it through the
    // environment.
    explicit ZoneScope(char const* zone) {
        if (char const* old = std::getenv("TZ")) old_ = old, hadOld_ = true;
        setenv("TZ", zone, 1);
        tzset();
    }
    // Restores the saved TZ or removes it, then calls tzset again so later tests are not left in
    // this zone.
    ~ZoneScope() {
        if (hadOld_) {
            setenv("TZ", old_.c_str(), 1);
        } else {
            unsetenv("TZ");
        }
        tzset();
    }

private:
    std::string old_;
    bool hadOld_ = false;
};

// -L makes stat describe a link's target, and LC_ALL=C keeps its output unlocalised. The trailing
// newline is dropped, so "%s" on s1024.bin gives "1024".
std::string StatField(std::string const& path, char const* format) {
    auto result = vokt::run({"env", "LC_ALL=C", "stat", "-L", "-c", format, path});
    EXPECT_EQ(result.status, 0) << path;
    if (!result.out.empty() && result.out.back() == '\n') result.out.pop_back();
    return result.out;
}

// The five outputs the five modules give for a path, in pin order of each.
struct Description {
    std::wstring name, nameNoExt, extension;
    // Holds the module's int pin as is, so a size beyond the int range shows here wrapped, as
    // SizesAgreeWithStat checks.
    int sizeBytes = 0;
    std::wstring sizeText, creation, modification, parent;
};

// Each module gets its own host inside an inner block. The file name is read twice by turning
// kWithExtension off after the path is set, so the second read also shows that the module
// recomputes on a switch change alone.
Description Describe(std::wstring const& path) {
    Description d;
    {
        auto host = vokt::Gui(L"VokFileName");
        host.set(SemFileName::kWithExtension, true);
        host.set(SemFileName::kPath, path);
        d.name = host.value<std::wstring>(SemFileName::kFileName);
        host.set(SemFileName::kWithExtension, false);
        d.nameNoExt = host.value<std::wstring>(SemFileName::kFileName);
    }
    {
        auto host = vokt::Gui(L"VokExtensionName");
        host.set(SemExtensionName::kPath, path);
        d.extension = host.value<std::wstring>(SemExtensionName::kExtension);
    }
    {
        auto host = vokt::Gui(L"VokFileSize");
        host.set(SemFileSize::kPath, std::wstring(L"/"));  // a first value, so that a change shows
        host.set(SemFileSize::kPath, path);
        d.sizeBytes = host.value<int>(SemFileSize::kSizeBytes);
        d.sizeText = host.value<std::wstring>(SemFileSize::kSizeText);
    }
    {
        auto host = vokt::Gui(L"VokFileTime");
        host.set(SemFileTime::kShowDate, true);
        host.set(SemFileTime::kPath, path);
        d.creation = host.value<std::wstring>(SemFileTime::kCreationTime);
        d.modification = host.value<std::wstring>(SemFileTime::kModificationTime);
    }
    {
        auto host = vokt::Gui(L"VokParentDirectory");
        host.set(SemParentDirectory::kPath, path);
        d.parent = host.value<std::wstring>(SemParentDirectory::kParentDirectory);
    }
    return d;
}

// The results every module gives when the path names no regular file: empty texts, size 0 and "0
// bytes". SCOPED_TRACE prints the path as UTF-8 on failure.
void ExpectEmptyResults(std::wstring const& path) {
    SCOPED_TRACE(Utf8(path));
    Description d = Describe(path);
    EXPECT_EQ(d.name, L"");
    EXPECT_EQ(d.nameNoExt, L"");
    EXPECT_EQ(d.extension, L"");
    EXPECT_EQ(d.sizeBytes, 0);
    EXPECT_EQ(d.sizeText, L"0 bytes");
    EXPECT_EQ(d.creation, L"");
    EXPECT_EQ(d.modification, L"");
    EXPECT_EQ(d.parent, L"");
}

TEST(FileInfo, SizesAgreeWithStat) {
    vokt::FileFixture fixture;
    struct Case {
        std::string name;
        long long size;
        std::wstring text;
    };
    // The text switches unit at 1024 with one decimal. 1023 stays in bytes, 1536/1024 gives "1.5
    // KB", and 1048575/1024 = 1023.999 rounds to "1024.0 KB" rather than moving to MB. Only 1
    // takes the singular "byte".
    std::vector<Case> const cases = {
        {"s0.bin", 0, L"0 bytes"},          {"s1.bin", 1, L"1 byte"},
        {"s2.bin", 2, L"2 bytes"},          {"s1023.bin", 1023, L"1023 bytes"},
        {"s1024.bin", 1024, L"1.0 KB"},     {"s1536.bin", 1536, L"1.5 KB"},
        {"s1048575.bin", 1048575, L"1024.0 KB"}, {"s1048576.bin", 1048576, L"1.0 MB"},
        {"big.raw", vokt::kBigSize, L"3.0 GB"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        std::string const path = fixture.at(c.name);
        // The fixture's size is checked against stat first, so a wrong fixture fails before the
        // module is judged.
        ASSERT_EQ(std::stoll(StatField(path, "%s")), c.size);
        auto host = vokt::Gui(L"VokFileSize");
        host.set(SemFileSize::kPath, PinText(path));
        // The int pin is expected to keep the low 32 bits: the size goes through uint32_t and is
        // read as int32_t, which leaves the small sizes unchanged.
        EXPECT_EQ(host.value<int>(SemFileSize::kSizeBytes), static_cast<int32_t>(static_cast<uint32_t>(c.size)));
        EXPECT_EQ(host.value<std::wstring>(SemFileSize::kSizeText), c.text);
        // The int goes out before the text.
        auto const& sent = host.transmits();
        // Only nonzero sizes are held to exactly two sends with the int first; a zero size is not
        // checked for its sends.
        if (c.size != 0) {
            ASSERT_EQ(sent.size(), 2u);
            EXPECT_EQ(sent[0].pin, SemFileSize::kSizeBytes);
        }
    }
    auto host = vokt::Gui(L"VokFileSize");
    host.set(SemFileSize::kPath, PinText(fixture.at("big.raw")));
    // kBigSize is 3·2^30 = 3221225472. Its low 32 bits read as a signed int give 3221225472 −
    // 4294967296 = −1073741824.
    EXPECT_EQ(host.value<int>(SemFileSize::kSizeBytes), -1073741824);
}

// Both time texts for every combination of the four switches, against date, in three zones
// (one with a half-hour offset, one with daylight saving), for a file and for a missing path.
TEST(FileInfo, TimesAgreeWithDate) {
    VOKT_REQUIRE_TOOL("date");
    vokt::FileFixture fixture;
    std::string const file = fixture.at("Café.wav");
    // 2021-07-04 04:30:07 UTC: half past midnight in New York (daylight saving), 10:00 in Kolkata.
    struct timespec times[2] = {{1625373007, 0}, {1625373007, 0}};
    // With both entries equal, utimensat sets the access and modification times to the same epoch
    // second. It also updates the status-change time, which CreationTime is judged against through
    // stat's %Z.
    ASSERT_EQ(utimensat(AT_FDCWD, file.c_str(), times, 0), 0);

    struct Target {
        std::wstring path;
        std::string ctime, mtime;  // epoch seconds
    };
    // A missing path is expected to give the texts for epoch second 0 in the zone, not empty
    // texts.
    std::vector<Target> const targets = {
        {PinText(file), StatField(file, "%Z"), StatField(file, "%Y")},
        {PinText(fixture.at("no-such-file.wav")), "0", "0"},
    };
    // Confirms that stat reads back the modification time just set.
    ASSERT_EQ(targets[0].mtime, "1625373007");

    for (char const* zone : {"UTC", "Asia/Kolkata", "America/New_York"}) {
        // ZoneScope lives for one iteration, so each zone is undone before the next is set. Both
        // date and the module run while it holds.
        ZoneScope scope(zone);
        for (Target const& target : targets) {
            // date's parts for each time: date, H:M:S, I:M:S p, H.M, I.M p.
            auto parts = [&](std::string const& seconds) {
                // One date call prints all five forms joined by '|'. %-d, %-H and %-I drop leading
                // zeros.
                auto result = vokt::run({"env", "LC_ALL=C", "date", "-d", "@" + seconds,
                                         "+%b %-d %Y|%-H:%M:%S|%-I:%M:%S %p|%-H.%M|%-I.%M %p"});
                EXPECT_EQ(result.status, 0);
                std::vector<std::string> fields;
                std::string field;
                for (char c : result.out) {
                    // The final newline also closes a field, so a good run gives exactly five
                    // fields.
                    if (c == '|' || c == '\n') {
                        fields.push_back(field);
                        field.clear();
                    } else {
                        field += c;
                    }
                }
                return fields;
            };
            auto const cparts = parts(target.ctime);
            auto const mparts = parts(target.mtime);
            ASSERT_EQ(cparts.size(), 5u);
            ASSERT_EQ(mparts.size(), 5u);

            auto host = vokt::Gui(L"VokFileTime");
            host.set(SemFileTime::kPath, target.path);
            // bits walks all 16 switch combinations: bit 0 is date, bit 1 time, bit 2 seconds and
            // bit 3 24-hour. For example, 13 (binary 1101) turns on date, seconds and 24-hour with
            // time off, which must give the date alone.
            for (int bits = 0; bits < 16; ++bits) {
                bool const date = bits & 1, time = bits & 2, seconds = bits & 4, hours24 = bits & 8;
                SCOPED_TRACE(std::string(zone) + " " + Utf8(target.path) + " bits " + std::to_string(bits));
                host.set(SemFileTime::kShowDate, date);
                host.set(SemFileTime::kShowTime, time);
                host.set(SemFileTime::kShowSeconds, seconds);
                host.set(SemFileTime::kUse24Hour, hours24);
                // The expected text is the date part, then a space only when both parts show, then
                // the time form chosen by seconds and 24-hour. With date and time both off it is
                // empty.
                auto expected = [&](std::vector<std::string> const& p) {
                    std::string text = date ? p[0] : "";
                    if (time) {
                        if (!text.empty()) text += ' ';
                        text += seconds ? (hours24 ? p[1] : p[2]) : (hours24 ? p[3] : p[4]);
                    }
                    return text;
                };
                EXPECT_EQ(Utf8(host.value<std::wstring>(SemFileTime::kCreationTime)), expected(cparts));
                EXPECT_EQ(Utf8(host.value<std::wstring>(SemFileTime::kModificationTime)), expected(mparts));
            }
        }
    }
}

TEST(FileInfo, ShowSecondsAloneResendsBothTimes) {
    vokt::FileFixture fixture;
    auto host = vokt::Gui(L"VokFileTime");
    host.set(SemFileTime::kShowTime, true);
    host.set(SemFileTime::kPath, PinText(fixture.at("noext")));
    // Discards what setting the path sent, so only the sends caused by the seconds switch are
    // counted.
    host.clearTransmits();
    host.set(SemFileTime::kShowSeconds, true);
    auto const& sent = host.transmits();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].pin, SemFileTime::kCreationTime);
    EXPECT_EQ(sent[1].pin, SemFileTime::kModificationTime);
}

// Name, extension and parent come from the text alone: none of these paths exist, so the size text
// stays "0 bytes". The cases show that the extension runs from the last dot, and that a name
// starting with a dot is its own extension yet keeps its whole name without extension. They also
// show that a backslash acts as a separator while the parent is written with '/', and that a bare
// name has an empty parent.
TEST(FileInfo, NamesExtensionsAndParentsFromText) {
    struct Case {
        std::wstring path, name, nameNoExt, extension, parent;
    };
    std::vector<Case> const cases = {
        {L"/tmp/vok-none/a.tar.gz", L"a.tar.gz", L"a.tar", L".gz", L"/tmp/vok-none"},
        {L"/tmp/vok-none/.profile", L".profile", L".profile", L".profile", L"/tmp/vok-none"},
        {L"/tmp/vok-none/noext", L"noext", L"noext", L"", L"/tmp/vok-none"},
        {L"/tmp/vok-none/x.d/file", L"file", L"file", L"", L"/tmp/vok-none/x.d"},
        {L"/Users/x/notes.txt", L"notes.txt", L"notes", L".txt", L"/Users/x"},
        {L"/notes.txt", L"notes.txt", L"notes", L".txt", L"/"},
        {L"\\vok-none\\b.wav", L"b.wav", L"b", L".wav", L"/vok-none"},
        {L"vok-none-docs/notes.txt", L"notes.txt", L"notes", L".txt", L"vok-none-docs"},
        {L"vok-none-notes.txt", L"vok-none-notes.txt", L"vok-none-notes", L".txt", L""},
        {L"/tmp/vok-none/Straße.aif", L"Straße.aif", L"Straße", L".aif", L"/tmp/vok-none"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(Utf8(c.path));
        Description d = Describe(c.path);
        EXPECT_EQ(d.name, c.name);
        EXPECT_EQ(d.nameNoExt, c.nameNoExt);
        EXPECT_EQ(d.extension, c.extension);
        EXPECT_EQ(d.parent, c.parent);
        EXPECT_EQ(d.sizeText, L"0 bytes");
    }
    // "~" stands for the user's home folder.
    passwd const* user = getpwuid(getuid());
    ASSERT_NE(user, nullptr);
    EXPECT_EQ(Utf8(Describe(L"~/vok-no-such-file.txt").parent), user->pw_dir);
}

TEST(FileInfo, ExistingFilesAgreeWithBasenameAndDirname) {
    VOKT_REQUIRE_TOOL("basename");
    vokt::FileFixture fixture;
    for (char const* name : {"Café.wav", "naïve.WAV", "Straße.aif", "café.wav", "a.tar.gz", "noext", "x.d/file",
                             "nested/inner/deep/z.wav", "link.wav", "dangling.aif", "pipe.fifo", "s1536.bin"}) {
        std::string const path = fixture.at(name);
        SCOPED_TRACE(path);
        // Drops the one trailing newline that basename and dirname print.
        auto line = [](std::vector<std::string> const& argv) {
            std::string out = vokt::run(argv).out;
            if (!out.empty() && out.back() == '\n') out.pop_back();
            return out;
        };
        Description d = Describe(PinText(path));
        EXPECT_EQ(Utf8(d.name), line({"basename", path}));
        EXPECT_EQ(Utf8(d.parent), line({"dirname", path}));
    }
    // A relative path is taken under the working directory.
    std::string const relative = std::filesystem::relative(fixture.at("s1536.bin")).string();
    ASSERT_NE(relative.front(), '/');
    // The size text "1.5 KB" (1536/1024) shows that the relative path reached s1536.bin. The
    // parent must be the relative text up to its last '/'.
    Description d = Describe(PinText(relative));
    EXPECT_EQ(d.sizeText, L"1.5 KB");
    EXPECT_EQ(Utf8(d.parent), relative.substr(0, relative.rfind('/')));
}

// Folders, a link to a folder, a folder text ending in '/', "/" and the empty text must all give
// the same empty results as a missing path.
TEST(FileInfo, FoldersAndEmptyPathsGiveEmptyResults) {
    vokt::FileFixture fixture;
    for (std::wstring const& path : {std::wstring(L""), std::wstring(L"/"), PinText(fixture.root()),
                                     PinText(fixture.at("Ærø")), PinText(fixture.at("linkdir")),
                                     PinText(fixture.at("x.d") + "/")})
        ExpectEmptyResults(path);
}

// A text the path cannot hold whole is never cut to a shorter one that names another entry.
TEST(FileInfo, TextsBeyondLatin1GiveEmptyResults) {
    vokt::FileFixture fixture;
    std::wstring const cafe = PinText(fixture.at("Café.wav"));
    // Confirms the plain name works first, so the empty results below can only come from the
    // appended characters.
    ASSERT_EQ(Describe(cafe).sizeText, L"3 bytes");
    // A character beyond Latin-1, or an embedded NUL, after a valid name must not be dropped to
    // reach Café.wav.
    ExpectEmptyResults(cafe + L"日");
    ExpectEmptyResults(cafe + L"\u20AC.wav");
    ExpectEmptyResults(cafe + std::wstring(1, L'\0') + L"x");
    ExpectEmptyResults(PinText(fixture.root()) + L"/x日.wav");
    // A relative name made only of characters beyond Latin-1 also gives empty results.
    ExpectEmptyResults(L"日本.wav");
}

}  // namespace
