// What the array files add to the foundation library: wide attribute values in the XML writer
// and reader, the memory stream's write-failed flag, input streams that open regular files
// only, the safe replace of a file's content and the debug log's sink.
#include "array_file_support.h"

#include <sys/stat.h>
#include <unistd.h>

#include "foundation/stream.h"
#include "foundation/xmlreader.h"
#include "foundation/xmlwriter.h"

namespace {

using namespace filet;

// The start tag <e a="..."/> written with the value, under a declaration of the encoding.
template <typename Value>
std::string Written(Value const& value, char const* encoding = "UTF-8") {
    // The writer lives in its own block, so it is gone before the stream's bytes are read back.
    vok::RefPtr<vok::MemoryStream> stream(new vok::MemoryStream(vok::Stream::kWrite));
    {
        vok::XML::Writer writer(stream.Get());
        writer.StartDocument(encoding, true);
        writer.StartTag("e");
        writer.Attribute("a", value);
        writer.EndTag("e");
    }
    auto const& bytes = stream->GetData();
    std::string const text(bytes.begin(), bytes.end());
    // Cutting at the first "<e" drops the declaration, so results in different encodings compare
    // by the element alone, e.g. "<e a=\"x\"/>\n".
    return text.substr(text.find("<e"));
}

// Every byte from 1 to 255, given as wide characters, must come out as the same bytes given as an
// 8-bit string, in each of the three encodings; byte 0 is left out because c_str would end the
// 8-bit text there.
TEST(WideXml, LatinTextsAreWrittenAsTheirEightBitForm) {
    std::string latin;
    for (int c = 1; c < 256; ++c) latin += char(c);
    std::wstring wide;
    // Going through unsigned char makes bytes 128 to 255 the code points 128 to 255 rather than
    // negative values.
    for (unsigned char c : latin) wide += wchar_t(c);
    for (char const* encoding : {"UTF-8", "ISO-8859-1", "US-ASCII"}) {
        SCOPED_TRACE(encoding);
        EXPECT_EQ(Written(wide, encoding), Written(vok::String(latin.c_str()), encoding));
    }
}

// UTF-8 keeps every valid character, while Latin-1 and ASCII write the ones they lack as decimal
// character references; NUL, surrogates, non-characters, values past the Unicode range, -1 and the
// control 0x1F each become '?'; markup characters become entities while tab, newline and carriage
// return pass through.
TEST(WideXml, CharactersBeyondLatinAreKeptOrReplaced) {
    struct Case {
        std::wstring text;
        char const* encoding;
        std::string written;
    };
    // The NUL case is built with an explicit length of 3, because a plain literal would end at the
    // NUL.
    std::vector<Case> const cases = {
        {L"Привет – 中文 😀", "UTF-8", "<e a=\"Привет – 中文 😀\"/>\n"},
        {L"Я€", "ISO-8859-1", "<e a=\"&#1071;&#8364;\"/>\n"},
        {L"Я", "US-ASCII", "<e a=\"&#1071;\"/>\n"},
        {std::wstring(L"a\0b", 3), "UTF-8", "<e a=\"a?b\"/>\n"},
        {{L'x', wchar_t(0xD800), wchar_t(0xDFFF), wchar_t(0xFFFE), wchar_t(0xFFFF), wchar_t(0x110000), wchar_t(-1), L'\x1F'},
         "UTF-8", "<e a=\"x???????\"/>\n"},
        {L"<&>\"'\t\n\r", "UTF-8", "<e a=\"&lt;&amp;&gt;&quot;&apos;\t\n\r\"/>\n"},
    };
    for (Case const& c : cases) EXPECT_EQ(Written(c.text, c.encoding), c.written);
}

// The attributes of the root element of a document's bytes.
std::vector<std::pair<std::string, std::wstring>> ReadAttributes(std::string const& bytes) {
    // Only the first start tag, the root, is caught; each of its attributes is kept both as the
    // 8-bit value and as the wide value.
    struct Catch : vok::XML::Handler {
        bool OnXmlStartTag(vok::String const&, vok::PtrArray<vok::XML::Attribute> const& attributes) override {
            if (found.empty())
                for (auto const* a : attributes) found.emplace_back(std::string(a->value), a->wideValue);
            return true;
        }
        void OnXmlEndTag(vok::String const&) override {}
        bool OnXmlWrite(vok::XML::Writer&) override { return true; }
        std::vector<std::pair<std::string, std::wstring>> found;
    } handler;
    vok::RefPtr<vok::Stream> stream(new vok::MemoryStream(bytes.data(), (long long)bytes.size(), vok::Stream::kRead));
    vok::String error;
    // The error text is not looked at, so whatever the handler caught before a failure is still
    // returned.
    vok::XML::PreformRead(stream.Get(), &handler, error, false);
    return handler.found;
}

// Writes the byte-order mark and then each UTF-16 code unit in the chosen order; for example u'A'
// is "\x41\x00" little-endian and "\x00\x41" big-endian. Surrogates are written unit by unit, so a
// lone one stays lone.
std::string Utf16(std::u16string const& text, bool big) {
    std::string bytes = big ? "\xFE\xFF" : "\xFF\xFE";
    for (char16_t u : text) {
        char const hi = char(u >> 8), lo = char(u & 0xFF);
        bytes += big ? std::string{hi, lo} : std::string{lo, hi};
    }
    return bytes;
}

// The 8-bit value holds '?' for each character beyond Latin-1, while the wide value keeps the
// document's characters.
TEST(WideXml, ReaderKeepsTheDocumentsCharactersInWideValues) {
    using Pairs = std::vector<std::pair<std::string, std::wstring>>;
    EXPECT_EQ(ReadAttributes("<e a=\"Привет\" b=\"x&amp;Ü&#1071;&#233;y\" c='中'/>"),
              (Pairs{{"??????", L"Привет"}, {"x&\xDC/\xE9y", L"x&Ü/éy"}, {"?", L"中"}}));
    // Broken and overlong UTF-8 stays as the 8-bit reading has it.
    EXPECT_EQ(ReadAttributes("<e a=\"\xC3(\xE0\x80\x80\xED\xA0\x80\"/>"), (Pairs{{"\xC3(??", L"\xC3(??"}}));
    // Both byte orders read to the same attribute; the lone surrogate becomes '?' in both values.
    for (bool big : {false, true}) {
        EXPECT_EQ(ReadAttributes(Utf16(u"<e a=\"Я😀\xD800!\"/>", big)), (Pairs{{"??" "?!", L"Я😀?!"}}));
    }
    // Entities declared in the document are Latin-1 text throughout.
    EXPECT_EQ(ReadAttributes("<!DOCTYPE e [<!ENTITY x \"Ю\">]><e a=\"&x;Ю\"/>"), (Pairs{{"??", L"?Ю"}}));
}

// The write-failed flag is sticky: once a write is refused, later writes that succeed do not clear
// it.
TEST(MemoryStreamFlag, ARefusedWriteIsRemembered) {
    vok::MemoryStream stream(vok::Stream::kWrite);
    EXPECT_EQ(stream.Write("abc", 3, 1), 3);
    // A write of zero bytes returns 0 yet does not count as refused.
    EXPECT_EQ(stream.Write("abc", 0, 1), 0);  // nothing asked, nothing refused
    EXPECT_FALSE(stream.HasWriteFailed());
    // One byte short of kMaxSize, so a three-byte write would pass the limit and is refused whole,
    // returning 0.
    ASSERT_EQ(stream.SetPosition(vok::MemoryStream::kMaxSize - 1, vok::Stream::kFromBeginning), vok::MemoryStream::kMaxSize - 1);
    EXPECT_EQ(stream.Write("abc", 3, 1), 0);
    EXPECT_TRUE(stream.HasWriteFailed());
    ASSERT_EQ(stream.SetPosition(0, vok::Stream::kFromBeginning), 0);
    EXPECT_EQ(stream.Write("x", 1, 1), 1);
    EXPECT_TRUE(stream.HasWriteFailed());
}

// A FIFO with no writer, a folder, a missing name and a device must all be refused, so no open can
// wait on a FIFO; a link to a regular file is followed.
TEST(InputStreams, OnlyRegularFilesOpenAndNothingBlocks) {
    TempDir dir;
    WriteFile(dir / "file", "bytes");
    ASSERT_EQ(symlink("file", (dir / "link").c_str()), 0);
    ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
    ASSERT_EQ(mkdir((dir / "folder").c_str(), 0700), 0);
    for (std::string const name : {"file", "link"}) {
        vok::RefPtr<vok::FileStream> stream(vok::FileStream::CreateInputStream(vok::File((dir / name).c_str())));
        ASSERT_TRUE(stream) << name;
        // Zeroed and larger than the content, so the five bytes read end as a C string for
        // EXPECT_STREQ.
        char bytes[8] = {};
        EXPECT_EQ(stream->Read(bytes, 8, 1), 5);
        EXPECT_STREQ(bytes, "bytes");
    }
    for (std::string const name : {"fifo", "folder", "missing"})
        EXPECT_EQ(vok::FileStream::CreateInputStream(vok::File((dir / name).c_str())), nullptr) << name;
    // A character device is not a regular file, so it is refused like the FIFO.
    EXPECT_EQ(vok::FileStream::CreateInputStream(vok::File("/dev/null")), nullptr);
}

// The content is replaced whole, or the call reports kNotCreated.
TEST(ReplaceWithData, WritesWholeFilesOrNothing) {
    TempDir dir;
    using Result = vok::File::ReplaceResult;
    vok::File const fresh((dir / "fresh").c_str());
    EXPECT_EQ(fresh.ReplaceWithData("new", 3), Result::kReplaced);
    EXPECT_EQ(ReadFile(dir / "fresh"), "new");
    // A umask can only be read by setting one, so it is set to 0 and put back at once.
    mode_t const mask = umask(0);
    umask(mask);
    struct stat st {};
    ASSERT_EQ(stat((dir / "fresh").c_str(), &st), 0);
    // A new file gets 0666 less the umask; with umask 022 that is 0644.
    EXPECT_EQ(st.st_mode & 0777, 0666u & ~mask);

    // A null pointer with zero length empties the file.
    EXPECT_EQ(fresh.ReplaceWithData(nullptr, 0), Result::kReplaced);
    EXPECT_EQ(ReadFile(dir / "fresh"), "");

    ASSERT_EQ(mkdir((dir / "folder").c_str(), 0700), 0);
    ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
    // A link named "loop" that points at "loop" can never resolve.
    ASSERT_EQ(symlink("loop", (dir / "loop").c_str()), 0);
    for (char const* name : {"folder", "fifo", "loop", "missing/file"})
        EXPECT_EQ(vok::File((dir / name).c_str()).ReplaceWithData("x", 1), Result::kNotCreated) << name;
    EXPECT_EQ(vok::File().ReplaceWithData("x", 1), Result::kNotCreated);

    // A dangling link gets the file it names.
    ASSERT_EQ(symlink("made", (dir / "dangling").c_str()), 0);
    EXPECT_EQ(vok::File((dir / "dangling").c_str()).ReplaceWithData("y", 1), Result::kReplaced);
    EXPECT_EQ(ReadFile(dir / "made"), "y");
}

// Lines are formatted printf-style, so "%d%%" with 5 gives "5%".
TEST(DebugLog, LinesGoToTheSinkSet) {
    {
        LogCapture log;
        vok::Log::Debug("error: %s", "one");
        vok::Log::Debug("%d%%", 5);
        EXPECT_EQ(log.lines(), (std::vector<std::string>{"error: one", "5%"}));
    }
    // SetDebugSink returns the sink it replaces, so a null result shows the capture put back an
    // empty sink when it ended.
    EXPECT_EQ(vok::Log::SetDebugSink(nullptr), nullptr);
}

}  // namespace
