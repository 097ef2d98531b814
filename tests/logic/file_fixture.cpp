/*
 * Builds the fixture tree and supplies the text and tool helpers that the file tests share. The
 * constructor takes root_ from the TempDir member, then Build creates everything under it through
 * at(): sized files, a sparse file of kBigSize made by truncate, named files, folders, links and a
 * FIFO. PinText and Utf8 convert between the system's UTF-8 names and wide pin texts, and
 * IsLatin1Name says whether PinText would take a name whole. FindNames and EntryIds run find and
 * stat through run() and parse their output, so the tests can judge the modules against those
 * tools.
 */
#include "file_fixture.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <sstream>

namespace vokt {

namespace {

// An ASSERT inside a void helper ends only this helper, not the calling test. mkdir fails when the
// path exists or its parent is missing, so the folder list in Build must name parents before their
// children.
void MakeDir(std::string const& path) { ASSERT_EQ(mkdir(path.c_str(), 0755), 0) << path; }

// Writes size bytes of 'x'. A size of 0 writes nothing but still leaves an empty file, since
// O_TRUNC and O_CREAT apply on open. The default of 3 bytes is the size every named file gets.
void MakeFile(std::string const& path, long long size = 3) {
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0) << path;
    std::string chunk(65536, 'x');
    for (long long left = size; left > 0;) {
        // n is the smaller of what is left and the chunk size. For example, 1048575 takes fifteen
        // full 65536-byte writes and then one of 65535.
        auto n = static_cast<size_t>(std::min<long long>(left, static_cast<long long>(chunk.size())));
        // A short write fails the assertion instead of being retried.
        ASSERT_EQ(write(fd, chunk.data(), n), static_cast<ssize_t>(n));
        left -= static_cast<long long>(n);
    }
    close(fd);
}

void MakeLink(std::string const& target, std::string const& path) {
    // The target is stored as given, so it is read relative to the link's own folder. That makes
    // link.wav and linkdir point at siblings and leaves dangling.aif pointing at nothing.
    ASSERT_EQ(symlink(target.c_str(), path.c_str()), 0) << path;
}

}  // namespace

// root_ can read dir_ here only because dir_ is declared before root_, and members are initialised
// in declaration order.
FileFixture::FileFixture() : root_(dir_.str()) { Build(); }

void FileFixture::Build() {
    for (long long size : kFixtureSizes) MakeFile(at("s" + std::to_string(size) + ".bin"), size);
    VOKT_REQUIRE_TOOL("truncate");
    // truncate -s 3G extends a new file to 3·2^30 bytes without writing data. A failure here is
    // recorded but does not stop Build.
    EXPECT_EQ(run({"truncate", "-s", "3G", at("big.raw")}).status, 0);

    // Covers names with a double extension, a leading dot, no dot, Latin-1 letters, upper-case
    // extensions and letters beyond Latin-1. It also covers a lone 0xE9 byte that is not valid
    // UTF-8 next to its encoded twin café.wav, and a comma, which the list texts use as their
    // separator.
    for (char const* name : {"a.tar.gz", ".profile", "noext", "Café.wav", "naïve.WAV", "Straße.aif", "日本.wav",
                             "€.wav", "caf\xE9.wav", "café.wav", ".hidden.wav", "comma,name.wav"})
        MakeFile(at(name));
    for (char const* name : {"x.d", "Ærø", "Ωmega", ".hiddendir", "nested", "nested/inner", "nested/inner/deep",
                             "samples", "samples/drums", "samples/keys"})
        MakeDir(at(name));
    for (char const* name : {"x.d/file", "nested/inner/deep/z.wav", "samples/drums/kick.wav",
                             "samples/drums/snare.wav", "samples/drums/hat.aif", "samples/drums/Crash.WAV",
                             "samples/drums/notes.txt"})
        MakeFile(at(name));
    MakeLink("Café.wav", at("link.wav"));
    MakeLink("Ærø", at("linkdir"));
    MakeLink("no-such-target", at("dangling.aif"));
    // mkfifo makes a named pipe, an entry that is neither a regular file nor a folder.
    ASSERT_EQ(mkfifo(at("pipe.fifo").c_str(), 0644), 0);
}

FileFixture::~FileFixture() = default;

// Decodes single bytes and the two-byte sequences led by 0xC2 or 0xC3, which together cover
// U+0080..U+00FF. For example, 0xC3 0xA9 gives (0x03<<6)|0x29 = 0xE9. Any other byte of 0x80 or
// above, or a lead byte at the end, adds a failure and returns only what was decoded so far.
std::wstring PinText(std::string const& utf8) {
    std::wstring out;
    for (size_t i = 0; i < utf8.size(); ++i) {
        auto c = static_cast<unsigned char>(utf8[i]);
        if (c < 0x80) {
            out += static_cast<wchar_t>(c);
        } else if ((c == 0xC2 || c == 0xC3) && i + 1 < utf8.size()) {
            out += static_cast<wchar_t>(((c & 0x1F) << 6) | (static_cast<unsigned char>(utf8[++i]) & 0x3F));
        } else {
            ADD_FAILURE() << "not a Latin-1 name: " << utf8;
            return out;
        }
    }
    return out;
}

// Picks one to four UTF-8 bytes by code point range. For example, U+20AC gives 0xE2, then
// 0x80|((0x20AC>>6)&0x3F) = 0x82, then 0x80|(0xAC&0x3F) = 0xAC.
std::string Utf8(std::wstring const& text) {
    std::string out;
    for (wchar_t w : text) {
        auto c = static_cast<uint32_t>(w);
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// Stricter than PinText: it also rejects a NUL byte and a second byte that is not of the form
// 10xxxxxx. A name passes only if PinText would decode it whole to code points 1..255.
bool IsLatin1Name(std::string const& utf8) {
    for (size_t i = 0; i < utf8.size(); ++i) {
        auto c = static_cast<unsigned char>(utf8[i]);
        if (c == 0) return false;
        if (c < 0x80) continue;
        if ((c != 0xC2 && c != 0xC3) || i + 1 >= utf8.size()) return false;
        auto next = static_cast<unsigned char>(utf8[++i]);
        if ((next & 0xC0) != 0x80) return false;
    }
    return true;
}

std::vector<std::string> FindNames(std::string const& dir, std::vector<std::string> const& tests) {
    // LC_ALL=C makes find handle names as bytes. -L judges a link by its target, so linkdir passes
    // -type d. Excluding '.*' drops hidden entries, and the caller's tests follow and are ANDed
    // with these.
    std::vector<std::string> argv = {"env", "LC_ALL=C", "find", "-L", dir, "-mindepth", "1", "-maxdepth", "1",
                                     "!", "-name", ".*"};
    argv.insert(argv.end(), tests.begin(), tests.end());
    // %f prints the bare name, and NUL ends each one, since no name can contain NUL. Names holding
    // commas or newlines therefore still split correctly.
    argv.insert(argv.end(), {"-printf", "%f\\0"});
    CommandResult result = run(argv);
    std::vector<std::string> names;
    std::string name;
    // Bytes after the last NUL are never pushed; every name printed ends with a NUL.
    for (char c : result.out) {
        if (c == '\0') {
            names.push_back(name);
            name.clear();
        } else {
            name += c;
        }
    }
    return names;
}

// Splits at commas. An empty text gives no items rather than one empty item.
std::vector<std::wstring> ListItems(std::wstring const& text) {
    std::vector<std::wstring> items;
    if (text.empty()) return items;
    std::wstring item;
    std::wistringstream in(text);
    while (std::getline(in, item, L',')) items.push_back(item);
    // getline yields nothing after a final comma, so the empty last item is added here. For
    // example, "a,b," gives {"a","b",""}, while ",a" gives {"","a"} without this step.
    if (text.back() == L',') items.push_back(L"");
    return items;
}

// Without -L, stat describes a link itself, and %d:%i is its device and inode, one line per path
// in argument order. A path stat cannot read prints nothing to stdout, so the result can be
// shorter than paths; callers compare the sizes.
std::vector<std::string> EntryIds(std::vector<std::string> const& paths) {
    std::vector<std::string> ids;
    // stat with no path operand is an error, so empty input returns at once.
    if (paths.empty()) return ids;
    std::vector<std::string> argv = {"stat", "-c", "%d:%i"};
    argv.insert(argv.end(), paths.begin(), paths.end());
    std::istringstream out(run(argv).out);
    for (std::string line; std::getline(out, line);) ids.push_back(line);
    return ids;
}

}  // namespace vokt
