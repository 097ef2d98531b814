/*
 * Tests the XML reader and writer of the foundation library. Each document is read into a
 * Recorder, and its event transcript is compared with an expected list. Malformed and hostile
 * documents must end with a given error text. Python's xml.sax, run as a child process over the
 * same documents written to files, acts as an outside judge of well-formedness and of what a
 * conforming parser reports. A thread-local allocation budget replaces the global operator new, so
 * an expansion that escapes the reader's limits fails with std::bad_alloc instead of exhausting
 * memory. DocumentMaker builds seeded random documents, either hand-made or through the Writer,
 * and both readers must report them alike.
 */
#include "foundation/xmlreader.h"

#include "foundation/file.h"
#include "foundation/stream.h"
#include "xmltest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <new>
#include <random>
#include <sstream>
#include <string>
#include <vector>

// ---------------------------------------------------------------------------------------
// An allocation budget for the tests of hostile documents: within an AllocationBudget scope,
// every operator new of this thread counts its bytes, and one that would pass the budget
// throws std::bad_alloc, so a document that escapes its limits fails at once instead of
// exhausting the machine's memory. Outside a scope (and on other threads) new is plain.

namespace {
thread_local long long budgetLeft = -1;  // bytes the scope still allows; -1: no scope
thread_local long long budgetUsed = 0;   // bytes asked for in the scope so far

// The request is checked before malloc is called, so a refused request leaves both counters
// unchanged. The budget counts requested bytes, not live ones, because no delete form gives bytes
// back. Example: with 100 left, a request of 60 leaves 40 and Used() reports 60; a following
// request of 50 throws.
void* Allocate(std::size_t n) {
    if (budgetLeft >= 0) {
        if ((long long)n > budgetLeft) throw std::bad_alloc();
        budgetLeft -= (long long)n;
        budgetUsed += (long long)n;
    }
    // malloc(0) may return null, but operator new must return a distinct non-null pointer, so a
    // zero-byte request asks for one byte.
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}

// Scope guard around one read: the constructor opens the budget and zeroes the used count, and the
// destructor sets budgetLeft back to -1. Scopes do not nest, since an inner one would overwrite
// the outer counters and its destructor would end both. Copying is deleted so that only one
// destructor ends a scope.
class AllocationBudget {
public:
    explicit AllocationBudget(long long bytes) {
        budgetLeft = bytes;
        budgetUsed = 0;
    }
    ~AllocationBudget() { budgetLeft = -1; }
    AllocationBudget(AllocationBudget const&) = delete;
    AllocationBudget& operator=(AllocationBudget const&) = delete;
    // Reads the thread-local counter, so it reports only allocations made on the thread that
    // opened the scope.
    long long Used() const { return budgetUsed; }
};
}  // namespace

// Every form but the over-aligned ones, which keep their own pair.
void* operator new(std::size_t n) { return Allocate(n); }
// Replacing the global forms sends every allocation of the test binary, gtest and library code
// included, through Allocate; the array form is counted like the scalar one.
void* operator new[](std::size_t n) { return Allocate(n); }
// The nothrow contract forbids throwing, so a request refused by the budget or by malloc becomes
// nullptr here.
void* operator new(std::size_t n, std::nothrow_t const&) noexcept {
    try {
        return Allocate(n);
    } catch (std::bad_alloc const&) {
        return nullptr;
    }
}
// Delegates to the scalar nothrow form, so both report a refusal the same way.
void* operator new[](std::size_t n, std::nothrow_t const& tag) noexcept { return operator new(n, tag); }
// Every block comes from malloc through Allocate, so each delete form frees it with free. The
// sized and nothrow forms ignore their extra argument.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::nothrow_t const&) noexcept { std::free(p); }
void operator delete[](void* p, std::nothrow_t const&) noexcept { std::free(p); }

namespace {

using vok::String;
using vok::XML::Writer;
using vokt::xml::Read;
using vokt::xml::Recorder;
using vokt::xml::Std;

using Events = std::vector<std::string>;

// Documents that read without an error, and what the reader reports of each.
struct ReadCase {
    // Shown by SCOPED_TRACE, so a failing comparison names its case.
    char const* name;
    std::string document;
    // Expected transcript in the Recorder's notation, as the cases below use it: "<name k=v" for a
    // start tag with decoded attribute values, "T:" for text, "C:" for character data and "/name"
    // for an end tag.
    Events events;
};

// Each case gets a fresh Recorder, so transcripts never carry over between cases. A case passes
// only if its whole transcript matches, the result is ok, and the error text is empty.
void CheckCases(std::vector<ReadCase> const& cases) {
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        Recorder r;
        auto const result = Read(c.document, r);
        EXPECT_EQ(r.events, c.events);
        EXPECT_TRUE(result.ok);
        EXPECT_EQ(result.error, "");
    }
}

// The cases pin down the reader's text rules. A root written as an empty element reports only its
// start tag, while an empty child reports both start and end. Leading white space is dropped, as
// are trailing tabs and line feeds, but a trailing blank stays ("T:text "). A character reference
// keeps its low 8 bits: &#x20AC; gives 0xAC and &#233; gives 0xE9, while &#0;, &#256; and &#x; add
// nothing.
TEST(XmlReader, ReportsElementsAttributesAndTexts) {
    CheckCases({
        {"declaration, decoded attribute, content",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<a x=\"1 &amp; 2\">hi</a>",
         {"<a x=1 & 2", "T:hi", "/a"}},
        {"empty-element root: start tag only", "<a/>", {"<a"}},
        {"empty-element child: start and end", "<a><b/><c\n/></a>", {"<a", "<b", "/b", "<c", "/c", "/a"}},
        {"white space before content, tabs and line feeds after it",
         "<a>\n\t  text \t\n</a>",
         {"<a", "T:text ", "/a"}},
        {"runs inside the text keep their blanks; tabs and line feeds before a reference go",
         "<a>x \ty\t\n&amp; z</a>",
         {"<a", "T:x \ty& z", "/a"}},
        {"content that starts with a slash", "<a>/usr/lib</a>", {"<a", "T:/usr/lib", "/a"}},
        {"character references keep their low 8 bits",
         "<a>&#65;&#x41;&#X42;&#x20AC;&#233;&#x;&#0;&#256;!</a>",
         {"<a", "T:AAB\xAC\xE9!", "/a"}},
        {"predefined entities in any case", "<a>&AMP;&Lt;&gT;&quot;&APOS;</a>", {"<a", "T:&<>\"'", "/a"}},
        {"an undeclared entity gives its name", "<a>&foo;</a>", {"<a", "T:foo", "/a"}},
        {"an ampersand that starts no reference stays", "<a>x & y&z w;</a>", {"<a", "T:x & y&z w;", "/a"}},
        {"a declared entity", "<!DOCTYPE a [<!ENTITY foo \"bar\">]><a>&foo;</a>", {"<a", "T:bar", "/a"}},
        {"quotes, blanks around the equals sign, references in values",
         "<a  x = 'v\"1'\ny=\"&lt;&#x3E;&apos;\" z=\"\"/>",
         {"<a x=v\"1 y=<>' z="}},
        {"comments and instructions are skipped",
         "<?pi x?><!-- c --><a><!-- c -->t<?p q?>u</a>",
         {"<a", "T:t", "T:u", "/a"}},
        {"character data", "<a> <![CDATA[<x> & ]]]]><![CDATA[>]]></a>", {"<a", "C:<x> & ]]", "C:>", "/a"}},
        {"text around a child", "<a>x<b k=\"1\">y</b>z</a>", {"<a", "T:x", "<b k=1", "T:y", "/b", "T:z", "/a"}},
        {"end tags are not compared", "<a><b></c></a>", {"<a", "<b", "/c", "/a"}},
        {"text after the root is ignored", "<a>x</a><b>y</b> junk &", {"<a", "T:x", "/a"}},
        {"UTF-8 decoded to Latin-1, other characters as ?",
         "<a v=\"\xC3\xA9\">\xC3\xBF\xE2\x82\xAC\xF0\x9D\x84\x9E</a>",
         {"<a v=\xE9", "T:\xFF??", "/a"}},
    });
}

// Entity text is expanded recursively, with predefined and character references inside it. Entity
// text that is markup is parsed as elements in place. Parameter references in the subset are
// expanded, and an undeclared one is ignored. A repeated declaration keeps the first value. A
// SYSTEM entity is never fetched: its reference yields the literal word SYSTEM.
TEST(XmlReader, ExpandsEntitiesOfTheInternalSubset) {
    CheckCases({
        {"nested references, predefined and character references in entity text",
         "<!DOCTYPE a [<!ENTITY e1 \"one\"> <!ENTITY e2 \"(&e1;&amp;&#66;&#x43;)\">]><a v=\"&e2;\">&e2;</a>",
         {"<a v=(one&BC)", "T:(one&BC)", "/a"}},
        {"an entity whose text is markup is parsed in place",
         "<!DOCTYPE a [<!ENTITY m \"<b k='v'>w &#38;amp; &e;</b><c/>\">\n<!ENTITY e \"E\">]><a>x &m; y</a>",
         {"<a", "T:x ", "<b k=v", "T:w & E", "/b", "<c", "/c", "T: y", "/a"}},
        {"parameter entities",
         "<!DOCTYPE a [<!ENTITY % p \"<!ENTITY q 'pq'>\"> %p; %undeclared;]><a>&q;</a>",
         {"<a", "T:pq", "/a"}},
        {"single-quoted values, any case of the keyword, first declaration wins",
         "<!DOCTYPE a [<!entity s 'single'> <!ENTITY s \"second\">]><a>&s;</a>",
         {"<a", "T:single", "/a"}},
        {"an outside entity is never read", "<!DOCTYPE a [<!ENTITY x SYSTEM \"/etc/passwd\">]><a>&x;</a>",
         {"<a", "T:SYSTEM", "/a"}},
        {"no internal subset: no declarations", "<!DOCTYPE a SYSTEM \"a.dtd\"><a>&x;</a>", {"<a", "T:x", "/a"}},
    });
}

// The declaration and the document type are looked for only before the root element: the
// same texts inside it do not make the reader skip the root.
TEST(XmlReader, LooksForDeclarationsOnlyBeforeTheRoot) {
    // Each case hides a declaration-like text inside the root, where it must be treated as
    // ordinary comment, character data or instruction. The last case is the positive control: a
    // prolog before the root whose entity declaration does take effect.
    CheckCases({
        {"document type in a comment", "<a><!-- <!DOCTYPE x> --><b/></a>", {"<a", "<b", "/b", "/a"}},
        {"declaration in character data", "<a><![CDATA[<?xml]]></a>", {"<a", "C:<?xml", "/a"}},
        {"an instruction named like the declaration inside the root", "<a><?xml-stylesheet x?><b/></a>",
         {"<a", "<b", "/b", "/a"}},
        {"prolog with comments and instructions",
         "\xEF\xBB\xBF<?xml version=\"1.0\"?><!-- <x> --><?pi?><!DOCTYPE a [<!ENTITY e \"E\">]><a>&e;</a>",
         {"<a", "T:E", "/a"}},
    });
}

// Malformed documents: the error text each gets, and python's parser agrees that each is
// malformed.
TEST(XmlReader, ReportsErrorsOfMalformedDocuments) {
    // The cases are also checked against Python's verdict, so the test needs the interpreter.
    VOKT_REQUIRE_TOOL(vokt::kPython);
    struct Case {
        std::string document;
        std::string error;
        bool parsedSomething;
    };
    // parsedSomething records whether any event reached the recorder before the error. Documents
    // that fail before or at the root start tag report none; later failures leave partial
    // transcripts.
    std::vector<Case> const cases = {
        {"", "Not enough data.", false},
        {std::string("\0<a/>", 5), "Not enough data.", false},
        {"<?xml version='1.0' <a/>", "Incorrect header.", false},
        {"just text", "Incorrect callbacks.", false},
        {"<!-- only a comment -->", "Incorrect callbacks.", false},
        {"<!-- unterminated <a/>", "Incorrect callbacks.", false},
        {"<!DOCTYPE a [ <a/>", "Incorrect callbacks.", false},
        {"<a x=\"1\"", "Incorrect callbacks.", false},
        {"<a>< /></a>", "Missing tag name.", true},
        {"<a><!DOCTYPE b></a>", "Missing tag name.", true},
        {"<r><a x=\"1\" %/></r>", "Illegal character found in tag a", true},
        {"<r><a x=\"1></r>", "Unmatched quotes.", true},
        {"<a>text", "Unmatched tags.", true},
        {"<a><b></b>", "Unmatched tags.", true},
        {"<a><!-- open", "Unmatched tags.", true},
        {"<a>AT&T</a>", "Unmatched tags.", true},
        {"<a></ >", "Missing end tag name.", true},
        {"<a><![CDATA[abc", "Invalid CDATA section.", true},
        {"<a>&#zz;</a>", "Illegal escape sequence.", true},
        {"<a>&#x4g;</a>", "Illegal escape sequence.", true},
        {"<a>&#x123456789;</a>", "Illegal escape sequence.", true},
        {"<a>&#1234567890123;</a>", "Illegal escape sequence.", true},
        {"<a x=\"&#;\"/>", "Illegal escape sequence.", true},
        {"<!DOCTYPE a [<!ENTITY e \"&#q;\">]><a>&e;</a>", "Illegal escape sequence.", true},
    };
    // All documents go to files and are judged by a single Python process. It prints one verdict
    // line per path, in argument order, which is what lets the loop below pair verdicts with cases
    // by position.
    vokt::TempDir dir;
    std::vector<std::string> documents;
    for (auto const& c : cases) documents.push_back(c.document);
    auto const paths = vokt::xml::WriteFiles(dir, documents);
    std::vector<std::string> argv = {vokt::kPython, "-c",
                                     "import sys, xml.sax\n"
                                     "for p in sys.argv[1:]:\n"
                                     "    try:\n"
                                     "        xml.sax.parse(p, xml.sax.ContentHandler()); print('well-formed')\n"
                                     "    except xml.sax.SAXParseException:\n"
                                     "        print('malformed')\n"};
    argv.insert(argv.end(), paths.begin(), paths.end());
    auto const judged = vokt::run(argv);
    // A non-zero status means the script itself failed, so the verdict lines cannot be trusted.
    ASSERT_EQ(judged.status, 0);
    std::istringstream verdicts(judged.out);
    for (auto const& c : cases) {
        SCOPED_TRACE(c.document);
        std::string verdict;
        // Reads the next verdict line in step with the case order established by WriteFiles.
        std::getline(verdicts, verdict);
        EXPECT_EQ(verdict, "malformed");
        Recorder r;
        auto const result = Read(c.document, r);
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.error, c.error);
        // Compares only whether any events were reported, not which ones.
        EXPECT_EQ(!r.events.empty(), c.parsedSomething);
    }
    // The reporting goes on after a problem.
    Recorder r;
    // An invalid reference is kept as literal text, and the following elements are still reported,
    // although the read as a whole fails.
    Read("<a><b>&#zz;</b><c/></a>", r);
    EXPECT_EQ(r.events, (Events{"<a", "<b", "T:&#zz;", "/b", "<c", "/c", "/a"}));
}

// Claims a length of 2^40 bytes while holding four. The test below expects PreformRead to answer
// "Not enough memory." for such a stream and to report no events.
struct HugeStream : vok::MemoryStream {
    using MemoryStream::MemoryStream;
    long long GetLength() override { return 1LL << 40; }
};

// The checks come in a fixed order: a null stream, then a stream not opened for reading only
// (kReadWrite is refused too), then a null handler. Each check gives its own message.
TEST(XmlReader, ChecksItsArguments) {
    Recorder r;
    String error;
    EXPECT_FALSE(vok::XML::PreformRead(nullptr, &r, error));
    EXPECT_EQ(Std(error), "Invalid stream ptr.");

    for (auto mode : {vok::Stream::kWrite, vok::Stream::kReadWrite}) {
        vok::RefPtr<vok::Stream> stream(new vok::MemoryStream("<a/>", 4, mode));
        EXPECT_FALSE(vok::XML::PreformRead(stream.Get(), &r, error));
        EXPECT_EQ(Std(error), "Stream is not for reading.");
    }
    vok::RefPtr<vok::Stream> stream(new vok::MemoryStream("<a/>", 4, vok::Stream::kRead));
    EXPECT_FALSE(vok::XML::PreformRead(stream.Get(), nullptr, error));
    EXPECT_EQ(Std(error), "Invalid callback ptr.");

    // The recorder is still empty from the failed calls above, so the emptiness check covers only
    // this huge stream.
    vok::RefPtr<vok::Stream> huge(new HugeStream("<a/>", 4, vok::Stream::kRead));
    EXPECT_FALSE(vok::XML::PreformRead(huge.Get(), &r, error));
    EXPECT_EQ(Std(error), "Not enough memory.");
    EXPECT_TRUE(r.events.empty());

    // The document is read from the stream's position on.
    vok::RefPtr<vok::Stream> tail(new vok::MemoryStream("junk<a/>", 8, vok::Stream::kRead));
    // Position 4 is just past "junk"; the reader starts from the current position rather than
    // rewinding.
    tail->SetPosition(4, vok::Stream::kFromBeginning);
    EXPECT_TRUE(vok::XML::PreformRead(tail.Get(), &r, error));
    EXPECT_EQ(r.events, Events{"<a"});
    // After the read only the test's RefPtr holds the stream, so PreformRead leaves no reference
    // behind.
    EXPECT_EQ(tail->RefCount(), 1);
}

// Every character of the text is below 256 and so takes one UTF-16 unit. Each byte is paired with
// a zero byte: low byte first after the little-endian mark, high byte first after the big-endian
// mark. Both encodings must give the same Latin-1 events as the 8-bit text would.
TEST(XmlReader, ReadsUtf16WithAByteOrderMark) {
    std::string const text = "<a v=\"\xE9\">caf\xE9 &#xFF;</a>";
    std::string le = "\xFF\xFE", be = "\xFE\xFF";
    for (unsigned char c : text) {
        le += char(c);
        le += '\0';
        be += '\0';
        be += char(c);
    }
    for (auto const& document : {le, be}) {
        Recorder r;
        auto const result = Read(document, r);
        EXPECT_TRUE(result.ok) << result.error;
        EXPECT_EQ(r.events, (Events{"<a v=\xE9", "T:caf\xE9 \xFF", "/a"}));
    }
}

// A rejected start tag makes the answer false without a message.
TEST(XmlReader, AnswerFollowsTheHandlersAcceptance) {
    // In flat mode only the acceptance of the last start tag seen decides the answer: rejecting c,
    // the last tag, fails, while rejecting a or b still succeeds. In nested mode only the root's
    // acceptance counts, so rejecting the child b still succeeds.
    struct Case {
        char const* rejected;
        bool nested;
        bool ok;
    } const cases[] = {
        {"b", false, true},   // flat: only the last start tag counts
        {"c", false, false},  //
        {"a", false, true},
        {"a", true, false},   // nested: the root counts
        {"b", true, true},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(std::string(c.rejected) + (c.nested ? " nested" : " flat"));
        Recorder r;
        // The names listed here are the start tags this recorder rejects.
        r.reject = {c.rejected};
        // The third argument selects nested mode.
        auto const result = Read("<a><b/><c>t</c></a>", r, c.nested);
        EXPECT_EQ(result.ok, c.ok);
        // A rejection is not an error: the answer is false and the message stays empty.
        EXPECT_EQ(result.error, "");
    }
}

// Nested mode: each element goes to the handler its parent's handler answers for it.
TEST(XmlReader, NestedModeHandsChildrenToTheirHandlers) {
    // A recorder that hands each named child element to another Level. A name without an entry
    // yields nullptr, and then that element and everything inside it reach no handler, as the
    // other subtree shows below.
    struct Level : Recorder {
        std::map<std::string, Level*> children;
        vok::XML::Handler* OnXmlChildTag(String const& name) override {
            auto const found = children.find(Std(name));
            return found == children.end() ? nullptr : found->second;
        }
    };
    Level root, list, item;
    root.children = {{"list", &list}};
    list.children = {{"item", &item}};
    // item rejects its own tag, so it receives each item start and nothing else of either item.
    item.reject = {"item"};
    auto const result =
        Read("<doc><list n=\"2\"><item>one</item><item/>text</list><other><item>x</item></other>tail</doc>",
             root, true);
    EXPECT_TRUE(result.ok) << result.error;
    // The other element, its item and its text appear in no transcript, because root has no entry
    // for other.
    EXPECT_EQ(root.events, (Events{"<doc", "T:tail", "/doc"}));
    EXPECT_EQ(list.events, (Events{"<list n=2", "T:text", "/list"}));
    // A rejected element gets nothing more.
    EXPECT_EQ(item.events, (Events{"<item", "<item"}));
}

// What a hostile document may take while it is read: a few times the entity cap and the
// document itself (the largest is 2 MB).
constexpr long long kHostileBudget = 64LL << 20;

// Entities that would expand to 30 GB stop near the cap: the bytes allocated while reading
// stay a small multiple of it (and far below the budget, which turns an expansion that got
// past the cap into a failure within milliseconds).
TEST(XmlReader, EntityExpansionStopsNearTheCap) {
    // l0 is three bytes and each of the ten levels refers ten times to the one below, so l10 would
    // expand to 3*10^10 bytes, about 30 GB.
    std::string d = "<!DOCTYPE a [<!ENTITY l0 \"lol\">";
    for (int i = 1; i <= 10; ++i) {
        d += "\n<!ENTITY l" + std::to_string(i) + " \"";
        for (int j = 0; j < 10; ++j) d += "&l" + std::to_string(i - 1) + ";";
        d += "\">";
    }
    d += "]><a>&l10;</a>";
    Recorder r;
    // The budget lives inside the try block, so its destructor has already lifted the limit before
    // the catch handler allocates for ADD_FAILURE.
    try {
        AllocationBudget budget(kHostileBudget);
        auto const result = Read(d, r);
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.error, "Illegal escape sequence.");
        // The 8x bound allows a few working copies of capped text without allowing unbounded
        // growth.
        EXPECT_LT(budget.Used(), 8 * vok::XML::kMaxEntityBytes);
    } catch (std::bad_alloc const&) {
        ADD_FAILURE() << "the expansion took more than " << kHostileBudget << " bytes";
    }
}

// Hostile documents end with an error and never exhaust the stack, the memory or the time.
TEST(XmlReader, StopsHostileDocuments) {
    // The top entity expands to 3*fanOut^levels bytes; inAttribute places the reference in an
    // attribute value instead of in content.
    auto laughs = [](int levels, int fanOut, bool inAttribute) {
        std::string d = "<!DOCTYPE a [<!ENTITY l0 \"lol\">";
        for (int i = 1; i <= levels; ++i) {
            d += "\n<!ENTITY l" + std::to_string(i) + " \"";
            for (int j = 0; j < fanOut; ++j) d += "&l" + std::to_string(i - 1) + ";";
            d += "\">";
        }
        std::string const top = "&l" + std::to_string(levels) + ";";
        return d + "]>" + (inAttribute ? "<a v=\"" + top + "\"/>" : "<a>" + top + "</a>");
    };
    // Used a hundred times below, this 100,000-byte entity would expand to 10 MB of text.
    std::string const big(100000, 'x');
    std::string deep, deepClosed;
    // deep leaves its 100,000 tags open, while deepClosed also closes them. Both are expected to
    // fail on depth alone, since closing the tags changes nothing.
    for (int i = 0; i < 100000; ++i) deep += "<a>";
    deepClosed = deep;
    for (int i = 0; i < 100000; ++i) deepClosed += "</a>";
    // One thousand references to a 2,000-byte parameter entity would add 2 MB to the subset; the
    // content reference &x; is never declared.
    std::string manyParameters = "<!DOCTYPE a [<!ENTITY % p \"" + std::string(2000, 'p') + "\">";
    for (int i = 0; i < 1000; ++i) manyParameters += " %p;";
    manyParameters += "]><a>&x;</a>";
    std::string quadratic = "<!DOCTYPE a [<!ENTITY b \"" + big + "\">]><a>";
    for (int i = 0; i < 100; ++i) quadratic += "&b;";
    quadratic += "</a>";

    struct Case {
        char const* name;
        std::string document;
        char const* error;
    } const cases[] = {
        {"recursive entity", "<!DOCTYPE a [<!ENTITY x \"&x;\">]><a>&x;</a>", "Illegal escape sequence."},
        {"mutually recursive entities", "<!DOCTYPE a [<!ENTITY x \"1&y;\"> <!ENTITY y \"2&x;\">]><a>&x;</a>",
         "Illegal escape sequence."},
        {"recursive markup", "<!DOCTYPE a [<!ENTITY x \"<b>&#38;x;</b>\">]><a>&x;</a>", "Illegal escape sequence."},
        {"exponential entities", laughs(10, 10, false), "Illegal escape sequence."},
        {"exponential entities in an attribute", laughs(10, 10, true), "Illegal escape sequence."},
        {"one large entity used many times", quadratic, "Illegal escape sequence."},
        {"many parameter references", manyParameters, "Illegal escape sequence."},
        {"100,000 nested tags", deep, "Unmatched tags."},
        {"100,000 nested elements, closed", deepClosed, "Unmatched tags."},
    };
    // Each case is read within its own budget, so a document that escapes the limits fails its own
    // case alone.
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        Recorder r;
        try {
            AllocationBudget budget(kHostileBudget);
            auto const result = Read(c.document, r);
            EXPECT_FALSE(result.ok);
            EXPECT_EQ(result.error, c.error);
        } catch (std::bad_alloc const&) {
            ADD_FAILURE() << "the document took more than " << kHostileBudget << " bytes";
        }
    }
    // Within the limits the same shapes read fine.
    Recorder r;
    // Three levels with fan-out ten expand to 3*10^3 = 3000 bytes, within the cap. The three
    // events are start, text and end, and the text event carries the two-character "T:" prefix
    // plus 3000 bytes.
    auto const small = Read(laughs(3, 10, false), r);
    EXPECT_TRUE(small.ok) << small.error;
    ASSERT_EQ(r.events.size(), 3u);
    EXPECT_EQ(r.events[1].size(), 2u + 3000u);
    std::string limit;
    // Exactly kMaxElementDepth nested elements must still read, giving one start and one end event
    // each.
    for (int i = 0; i < vok::XML::kMaxElementDepth; ++i) limit += "<a>";
    for (int i = 0; i < vok::XML::kMaxElementDepth; ++i) limit += "</a>";
    Recorder d;
    auto const deepest = Read(limit, d);
    EXPECT_TRUE(deepest.ok) << deepest.error;
    EXPECT_EQ(d.events.size(), 2u * vok::XML::kMaxElementDepth);
}

// ---------------------------------------------------------------------------------------
// Writing through a handler, and the stream operations the array files use.

struct ListWriter : Recorder {
    // The document is left with open and list unclosed; the expected file below shows that
    // PreformWrite closes both.
    bool OnXmlWrite(Writer& w) override {
        w.StartDocument("UTF-8", true);
        w.StartTag("list");
        w.Attribute("id", "caf\xE9 & co");
        w.StartTag("item");
        w.Attribute("value", 1.5f, 0);
        w.EndTag("item");
        w.StartTag("open");  // left open: PreformWrite closes it
        return true;
    }
};

// PreformWrite checks its arguments as PreformRead does: a null stream, then a stream not opened
// for writing, then a null handler. On success it leaves the error string untouched.
TEST(XmlReader, WritesThroughTheHandlerAndReadsFilesBack) {
    ListWriter handler;
    String error("unchanged");
    EXPECT_FALSE(vok::XML::PreformWrite(nullptr, &handler, error));
    EXPECT_EQ(Std(error), "Invalid stream ptr.");
    vok::RefPtr<vok::Stream> reading(new vok::MemoryStream("x", 1, vok::Stream::kRead));
    EXPECT_FALSE(vok::XML::PreformWrite(reading.Get(), &handler, error));
    EXPECT_EQ(Std(error), "Stream is not for writing.");

    vokt::TempDir dir;
    vok::File const file(dir.file("list.xml").c_str());
    vok::RefPtr<vok::Stream> out(vok::FileStream::CreateOutputStream(file));
    ASSERT_TRUE(out);
    EXPECT_FALSE(vok::XML::PreformWrite(out.Get(), nullptr, error));
    EXPECT_EQ(Std(error), "Invalid callback ptr.");
    error = "unchanged";
    EXPECT_TRUE(vok::XML::PreformWrite(out.Get(), &handler, error));
    EXPECT_EQ(Std(error), "unchanged");
    out = nullptr;  // closes the file

    // The expected bytes show what the writer does: attribute text goes out as UTF-8 with &
    // escaped, children are indented by tabs, elements without content are self-closed, and
    // StartDocument's true yields standalone="yes".
    auto const bytes = vokt::readFile(dir.file("list.xml"));
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()),
              "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\" ?>\n"
              "<list id=\"caf\xC3\xA9 &amp; co\">\n\t<item value=\"1.5\"/>\n\t<open/>\n</list>\n");

    vok::RefPtr<vok::Stream> in(vok::FileStream::CreateInputStream(file));
    ASSERT_TRUE(in);
    Recorder r;
    // Reading back gives the attribute decoded again and the writer-closed open element as a
    // normal start and end pair.
    EXPECT_TRUE(vok::XML::PreformRead(in.Get(), &r, error));
    EXPECT_EQ(Std(error), "");
    EXPECT_EQ(r.events, (Events{"<list id=caf\xE9 & co", "<item value=1.5", "/item", "<open", "/open", "/list"}));
}

// ---------------------------------------------------------------------------------------
// The judge: python's xml.sax reads the same documents. Documents are generated from a
// seed (hand-made text with references, entities, comments, instructions and character
// data, and documents of random texts written by the writer); both readers' reports are
// compared in the judge form of the recorder.

char const kSaxJudge[] = R"(
import sys, xml.sax
from xml.sax.handler import feature_external_ges, feature_external_pes

def hexed(s):
    return ''.join(c if ord(c) < 256 else '?' for c in s).encode('latin-1').hex()

class Handler(xml.sax.ContentHandler):
    def __init__(self):
        self.lines, self.pending = [], ''
    def flush(self):
        t = self.pending.strip(' \t\n\r')
        if t:
            self.lines.append('T ' + hexed(t))
        self.pending = ''
    def startElement(self, name, attrs):
        self.flush()
        self.lines.append(' '.join(['S ' + name] + [n + '=' + hexed(attrs[n]) for n in attrs.getNames()]))
    def endElement(self, name):
        self.flush()
        self.lines.append('E ' + name)
    def characters(self, text):
        self.pending += text

for path in sys.argv[1:]:
    h = Handler()
    parser = xml.sax.make_parser()
    parser.setFeature(feature_external_ges, False)
    parser.setFeature(feature_external_pes, False)
    parser.setContentHandler(h)
    try:
        parser.parse(path)
        print('DOC ok')
        print('\n'.join(h.lines))
    except xml.sax.SAXParseException as e:
        print('DOC error', e)
)";

// The documents depend only on the seed, because every random choice goes through rng_ in program
// order. A failing document is therefore reproduced by rerunning with the same seed.
class DocumentMaker {
public:
    explicit DocumentMaker(unsigned seed) : rng_(seed) {}

    // Hand-made text: every construct the reader knows, laid out so that white space
    // stands only where both readers treat it alike (next to tags).
    std::string Text() {
        // Chosen again for each hand-made document. It gates both the DOCTYPE and every reference
        // to its entities in Piece and Element, so a document never refers to an undeclared
        // entity.
        entities_ = Pick(2) == 0;
        std::string d;
        if (Pick(2)) d += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
        if (Pick(3) == 0) d += "<!-- prolog -->\n<?pi data?>\n";
        if (entities_) {
            // Declares exactly the names Piece and Element refer to: t1, t2, m1 and m2 directly,
            // and t3 only through the expansion of parameter entity p.
            d += "<!DOCTYPE r [\n <!ENTITY t1 \"plain text\">\n <!ENTITY t2 \"caf\xC3\xA9 &#233; &amp; &t1;\">\n"
                 " <!ENTITY m1 \"<b k='v'>in &t1; markup</b>\">\n <!ENTITY m2 \"<c/>\">\n"
                 " <!ENTITY % p \"<!ENTITY t3 'viaparam'>\">\n %p;\n]>\n";
        }
        // Element(0, true) is never self-closed, and it opens the depth count at zero.
        d += Element(0, true);
        return d;
    }

    // Random texts, all bytes but 0 alike, through the writer.
    std::string Written() {
        // Returns the text the lambda writes. The encoding declaration is sometimes omitted, so
        // both forms are exercised.
        return vokt::xml::Write([&](Writer& w) {
            w.StartDocument(Pick(2) ? "UTF-8" : nullptr, true);
            WrittenElement(w, 0);
        });
    }

private:
    // Uniform over 0..n-1, so n must be at least 1; a new distribution per call draws from the
    // shared engine.
    int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }

    std::string Name() {
        static char const* const names[] = {"a", "b", "item", "x-y", "n.m", "_u", "ns:el", "Long_Name.2"};
        // Pick(8) matches the eight names.
        return names[Pick(8)];
    }

    // One piece of text; `quote` is the attribute's quote (0 in content).
    std::string Piece(char quote) {
        static char const* const latin1[] = {"\xC3\xA9", "\xC3\xBF", "\xC2\xA0", "\xC2\xB5", "\xC3\x80"};
        static char const* const wide[] = {"\xE2\x82\xAC", "\xF0\x9D\x84\x9E"};
        static char const* const predefined[] = {"&amp;", "&lt;", "&gt;", "&quot;", "&apos;"};
        // Without entities there are only six kinds, so default, which refers to the declared
        // entities, is reached only with seven. Cases 0 and 1 give plain runs twice the weight of
        // each other kind.
        switch (Pick(entities_ ? 7 : 6)) {
            case 0:
            case 1: {
                static char const kChars[] = "abcXYZ0189.,:;!?/()=+-*#%\"'";
                std::string s;
                for (int n = 1 + Pick(6); n > 0; --n) {
                    // sizeof - 1 leaves out the terminating NUL. The enclosing quote character
                    // becomes q so the value cannot end the attribute early; in content quote is
                    // 0, which no character matches.
                    char const c = kChars[Pick(int(sizeof kChars) - 1)];
                    s += c == quote ? 'q' : c;
                }
                return s;
            }
            case 2: return latin1[Pick(5)];
            case 3: return wide[Pick(2)];
            case 4: return predefined[Pick(5)];
            case 5: {
                // Values from 32 to 255 are characters whose low 8 bits are the whole value and
                // never zero, so both readers report them alike. Hex writes uppercase digits, at
                // most two here, which fits in eight bytes.
                int const v = 32 + Pick(224);
                return Pick(2) ? "&#" + std::to_string(v) + ";" : "&#x" + Hex(v) + ";";
            }
            default: return Pick(2) ? "&t1;" : (Pick(2) ? "&t2;" : "&t3;");
        }
    }
    std::string Hex(int v) {
        char text[8];
        std::snprintf(text, sizeof text, "%X", v);
        return text;
    }
    // Pieces with single blanks between some of them; no blank at either end.
    std::string Words(char quote) {
        // Blanks stand only between pieces, never at either end, where the two readers trim
        // differently.
        std::string s = Piece(quote);
        for (int n = Pick(5); n > 0; --n) {
            if (Pick(3) == 0) s += ' ';
            s += Piece(quote);
        }
        return s;
    }
    // White space that may stand next to a tag.
    std::string Gap() { return Pick(2) ? "" : (Pick(2) ? "\n  " : " \t "); }

    std::string Element(int depth, bool root) {
        std::string const name = Name();
        std::string e = "<" + name;
        // Each chosen name is erased from the list, so an element never repeats an attribute,
        // which would make the document malformed. At most three of the five names are used.
        std::vector<std::string> names = {"x", "y", "id", "v-1", "w.2"};
        for (int n = Pick(4); n > 0; --n) {
            std::string const attribute = names[size_t(Pick(int(names.size())))];
            std::erase(names, attribute);
            char const quote = Pick(2) ? '"' : '\'';
            // (one statement per random choice: the documents do not depend on the order in
            // which a compiler evaluates operands)
            e += Pick(2) ? " " : "\n   ";
            e += attribute;
            e += Pick(2) ? "=" : " = ";
            e += quote + Words(quote) + quote;
        }
        // The root always gets an end tag, because the reader reports an empty-element root by its
        // start tag alone, while the judge reports an end as well.
        if (!root && Pick(4) == 0) return e + (Pick(2) ? "/>" : " />");
        e += ">";
        // Fewer items are produced at greater depth, and depth < 4 caps nesting. When kind 0 is
        // drawn at depth 4, it falls through to the default case and becomes text.
        for (int n = Pick(depth < 3 ? 6 : 3); n > 0; --n) {
            int const kind = Pick(entities_ ? 7 : 6);
            if (kind == 0 && depth < 4) {
                e += Gap();
                e += Element(depth + 1, false);
                e += Gap();
                continue;
            }
            switch (kind) {
                case 1: e += "<![CDATA[" + (Pick(2) ? std::string(" <raw> & ") : Words(0)) + "]]>"; break;
                case 2: {
                    std::string text = Words(0);
                    std::replace(text.begin(), text.end(), '-', '_');  // no "--" in a comment
                    e += "<!-- " + text + " -->";
                    break;
                }
                case 3: e += "<?pi " + Words(0) + "?>"; break;
                case 6: e += Pick(2) ? "&m1;" : "&m2;"; break;
                default:
                    // Text after a comment, an instruction or character data starts with
                    // no blank (the reader skips white space there).
                    e += Words(0);
                    break;
            }
        }
        // Only white space of the kind Gap produces may stand before the end tag, where both
        // readers drop it.
        e += Gap();
        return e + "</" + name + ">";
    }

    String RandomText() {
        std::string s;
        // Bytes run from 1 to 255, never 0, since String is built from c_str() and would stop at
        // the first NUL.
        for (int n = 1 + Pick(12); n > 0; --n) s += char(1 + Pick(255));
        return String(s.c_str());
    }

    void WrittenElement(Writer& w, int depth) {
        static char const* const names[] = {"a", "b", "item", "x-y", "n.m", "_u", "Long_Name.2"};
        // Seven names, matching Pick(7): the prefixed name of Name() is left out here.
        String const name = names[Pick(7)];
        w.StartTag(name);
        for (char const* attribute : {"x", "y", "z"})
            if (Pick(2)) w.Attribute(attribute, RandomText());
        // (an empty-element root is reported by its start tag alone)
        if (depth == 0) w.Content("root");
        // Each child is a nested element, text, character data or a comment, with comments drawn
        // twice as often through the default case.
        for (int n = Pick(depth < 3 ? 5 : 2); n > 0; --n) {
            switch (Pick(4)) {
                case 0: WrittenElement(w, depth + 1); break;
                case 1: w.Content(RandomText()); break;
                case 2: w.CData(RandomText()); break;
                default: w.Comment(RandomText()); break;
            }
        }
        w.EndTag(name);
    }

    // Shared by every method, so the order of calls from Text and Written fixes the documents.
    std::mt19937 rng_;
    // Set only by Text; Written does not use it.
    bool entities_ = false;
};

// The texts of a judge-form transcript without their white space: the writer's indentation
// adds white space to mixed content, which a conforming parser keeps and the reader drops.
Events WithoutWhiteSpace(Events const& events) {
    Events out;
    for (auto const& e : events) {
        if (!e.starts_with("T ")) {
            out.push_back(e);
            continue;
        }
        std::string text;
        // A judge-form text line is "T " followed by two hex digits per byte. Each pair is
        // decoded, blanks are dropped, and the rest is hex-encoded again; a text that was only
        // white space vanishes. Example: "T 20616220" becomes "T 6162".
        for (size_t i = 2; i + 1 < e.size(); i += 2) {
            char const c = char(std::stoi(e.substr(i, 2), nullptr, 16));
            if (c != ' ' && c != '\t' && c != '\n' && c != '\r') text += c;
        }
        if (!text.empty()) out.push_back("T " + vokt::xml::Hex(text));
    }
    return out;
}

// Needs both Python for the judge and xmllint for checking the writer's output.
TEST(XmlReader, AgreesWithPythonSaxOnGeneratedDocuments) {
    VOKT_REQUIRE_TOOL(vokt::kPython);
    VOKT_REQUIRE_TOOL("xmllint");
    std::vector<std::string> documents;
    DocumentMaker maker(20240611);
    // Indices 0 to 149 are hand-made and 150 to 299 are written, a boundary used again below.
    for (int i = 0; i < 150; ++i) documents.push_back(maker.Text());
    for (int i = 0; i < 150; ++i) documents.push_back(maker.Written());

    vokt::TempDir dir;
    auto const paths = vokt::xml::WriteFiles(dir, documents);
    // The written half is the writer's: xmllint must accept it too.
    EXPECT_TRUE(vokt::xml::XmllintAccepts(std::vector<std::string>(paths.begin() + 150, paths.end())));
    std::vector<std::string> argv = {vokt::kPython, "-c", kSaxJudge};
    argv.insert(argv.end(), paths.begin(), paths.end());
    auto const judged = vokt::run(argv);
    ASSERT_EQ(judged.status, 0);

    std::vector<Events> expected;
    std::istringstream lines(judged.out);
    // Each "DOC" line starts a new transcript, so a rejected document still takes its slot and the
    // indices stay aligned with documents. The lines that follow belong to the latest transcript.
    for (std::string line; std::getline(lines, line);) {
        if (line.starts_with("DOC")) {
            EXPECT_EQ(line, "DOC ok") << "python rejects document " << expected.size() << ":\n"
                                      << documents[expected.size()];
            expected.emplace_back();
        } else if (!expected.empty() && !line.empty()) {
            expected.back().push_back(line);
        }
    }
    ASSERT_EQ(expected.size(), documents.size());
    int elements = 0;
    for (size_t i = 0; i < documents.size(); ++i) {
        SCOPED_TRACE("document " + std::to_string(i) + ":\n" + documents[i]);
        // The judge-form recorder uses the "S ", "T " and "E " lines of the script; it is flushed
        // before its events are compared.
        Recorder r(true);
        auto const result = Read(documents[i], r);
        r.Flush();
        EXPECT_TRUE(result.ok) << result.error;
        // Hand-made documents must match the judge exactly. Written ones are compared without
        // white space, because the writer's indentation adds blanks to mixed content.
        if (i < 150)
            EXPECT_EQ(r.events, expected[i]);
        else
            EXPECT_EQ(WithoutWhiteSpace(r.events), WithoutWhiteSpace(expected[i]));
        for (auto const& e : r.events) elements += e.starts_with("S ");
    }
    // Guards against a generator that produces only trivial documents: the whole run must report
    // more than 500 start tags.
    EXPECT_GT(elements, 500);
}

}  // namespace
