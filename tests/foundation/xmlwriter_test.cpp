/*
 * Checks the XML writer by running lambdas against it and comparing the exact bytes it puts out.
 * The Write helper runs each lambda on a writer over a memory stream and returns what the stream
 * holds once that writer is gone. Table-driven tests pair a body with its expected text. Other
 * tests pass the output back through the reader, via Recorder, and through xmllint to show it is
 * well-formed and reads back unchanged. Expected outputs depend on the order of calls. Attributes
 * land only while a start tag is still open, one root is allowed, and mismatched or empty calls
 * write nothing.
 */
#include "foundation/xmlwriter.h"

#include "foundation/xmlreader.h"
#include "xmltest.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using vok::String;
using vok::XML::Writer;
using vokt::xml::Recorder;
using vokt::xml::Std;
using vokt::xml::Write;

// One table row: a name shown by SCOPED_TRACE when the row fails, the calls to make on a fresh
// writer, and the bytes it must put out.
struct LayoutCase {
    char const* name;
    std::function<void(Writer&)> body;
    std::string expected;
};

TEST(XmlWriter, WritesIndentedDocuments) {
    std::vector<LayoutCase> const cases = {
        {"typical document",
         [](Writer& w) {
             w.StartDocument("UTF-8", true);
             w.StartTag("a");
             w.Attribute("n", 3);
             w.StartTag("b");
             // The content comes out escaped as "x&lt;y" on its own line at two tabs, one level
             // deeper than its element <b>.
             w.Content("x<y");
             w.EndTag("b");
             w.StartTag("c");
             // An element ended right after its start tag, with nothing between, collapses to the
             // self-closing "<c/>".
             w.EndTag("c");
             w.EndTag("a");
         },
         "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\" ?>\n"
         "<a n=\"3\">\n\t<b>\n\t\tx&lt;y\n\t</b>\n\t<c/>\n</a>\n"},
        {"array list",
         [](Writer& w) {
             w.StartDocument("UTF-8", true);
             w.StartTag("arraylist");
             w.Attribute("id", String("bank"));
             w.StartTag("array");
             w.Attribute("count", 2);
             w.Attribute("datatype", "float");
             for (float v : {0.5f, 2.0f}) {
                 w.StartTag("item");
                 // The third argument is a precision. With 0, the expected text shows 0.5f as
                 // "0.5" and 2.0f as "2", with no trailing zeros.
                 w.Attribute("value", v, 0);
                 w.EndTag("item");
             }
             w.EndTag("array");
             w.EndTag("arraylist");
             w.EndDocument();
         },
         "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\" ?>\n<arraylist id=\"bank\">\n"
         "\t<array count=\"2\" datatype=\"float\">\n\t\t<item value=\"0.5\"/>\n\t\t<item value=\"2\"/>\n"
         "\t</array>\n</arraylist>\n"},
        {"attributes one per line",
         [](Writer& w) {
             w.StartTag("a");
             // NextLine before the attributes breaks the start tag after its name and indents one
             // tab, giving "<a\n\tx=...".
             w.NextLine();
             w.Attribute("x", 1);
             w.Attribute("y", 2);
             w.EndTag("a");
         },
         "<a\n\tx=\"1\" y=\"2\"/>\n"},
        {"value formats",
         [](Writer& w) {
             w.StartTag("v");
             w.Attribute("t", true);
             // The extra true switches the bool to digits: false becomes "0", where the plain
             // overload wrote "true".
             w.Attribute("f", false, true);
             // The unsigned and 64-bit overloads print values beyond int range whole, up to
             // 18000000000000000000, which is past long long's range.
             w.Attribute("u", 4000000000u);
             w.Attribute("l", -5L);
             w.Attribute("ul", 7UL);
             w.Attribute("ll", -9000000000LL);
             w.Attribute("ull", 18000000000000000000ULL);
             w.Attribute("d", 1.0 / 3.0, 3);
             w.Attribute("g", 0.25f);
             // AttributeEx formats as printf does: "%d<%s" with 1 and "2" gives "1<2", which is
             // then escaped to "1&lt;2".
             w.AttributeEx("x", "%d<%s", 1, "2");
             w.EndTag("v");
         },
         "<v t=\"true\" f=\"0\" u=\"4000000000\" l=\"-5\" ul=\"7\" ll=\"-9000000000\" "
         "ull=\"18000000000000000000\" d=\"0.333\" g=\"0.25\" x=\"1&lt;2\"/>\n"},
        {"escaping: attributes keep line breaks, content escapes them",
         [](Writer& w) {
             w.StartTag("e");
             // In an attribute, quotes, apostrophes, ampersand and angle brackets become entities
             // but the line feed is written raw. Content writes line feed, carriage return and tab
             // as &#10;, &#13; and &#9;.
             w.Attribute("q", "say \"a\" & 'b' <c>\nnext");
             w.Content("one\ntwo\r\t&\"'");
             // A second Content call follows the first after a line break with no indentation, as
             // "\nagain\n" shows.
             w.Content("again");
             w.EndTag("e");
         },
         "<e q=\"say &quot;a&quot; &amp; &apos;b&apos; &lt;c&gt;\nnext\">\n"
         "\tone&#10;two&#13;&#9;&amp;&quot;&apos;\nagain\n</e>\n"},
        {"content keeps its leading blanks for the reader",
         [](Writer& w) {
             w.StartTag("e");
             // Only the leading blanks become &#32;, so they stay apart from the indentation tab
             // written before them. The trailing blank stays plain.
             w.Content("  a b ");
             w.EndTag("e");
         },
         "<e>\n\t&#32;&#32;a b \n</e>\n"},
        {"declarations",
         [](Writer& w) {
             // A null encoding leaves the encoding attribute out, and false writes
             // standalone="no".
             w.StartDocument(nullptr, false);
             // With both a public and a system id the document type takes the PUBLIC form. The
             // comment after it ends with a blank before its line break.
             w.DTD("doc", "-//Example//DTD Doc//EN", "doc.dtd");
             w.Comment("note");
             w.StartTag("doc");
             w.EndTag("doc");
         },
         "<?xml version=\"1.0\" standalone=\"no\" ?>\n<!DOCTYPE doc PUBLIC \"-//Example//DTD Doc//EN\" \"doc.dtd\">\n"
         "<!-- note --> \n<doc/>\n"},
        {"declaration without standalone, instruction overload",
         [](Writer& w) {
             // The one-string form leaves standalone out entirely. The two-string form writes an
             // instruction with the given target, here with standalone="no".
             w.StartDocument("UTF-8");
             w.StartDocument("style", "UTF-8");
             w.StartTag("r");
             w.EndTag("r");
         },
         "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<?style version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\" ?>\n"
         "<r/>\n"},
        {"a mismatched end tag writes nothing and reduces the indentation",
         [](Writer& w) {
             w.StartTag("a");
             w.StartTag("b");
             w.Content("t");
             // EndTag("zz") answers true but writes nothing, and still lowers the indentation by
             // one. So <c/> lands at one tab inside <b>, and </b> at none.
             EXPECT_TRUE(w.EndTag("zz"));
             w.StartTag("c");
             w.EndTag("c");
             w.EndTag("b");
             w.EndTag("a");
         },
         "<a>\n\t<b>\n\t\tt\n\t<c/>\n</b>\n</a>\n"},
        {"comments and character data close the start tag",
         [](Writer& w) {
             // The comment closes <a>'s start tag. CData below is written at column zero with no
             // line break after it, so "\t</b>" follows "]]>" directly.
             w.StartTag("a");
             w.Comment("c");
             w.StartTag("b");
             w.CData("x");
             w.EndTag("b");
             w.EndTag("a");
         },
         "<a>\n\t<!-- c --> \n\t<b>\n<![CDATA[x]]>\t</b>\n</a>\n"},
    };
    // Write gives each case its own stream and writer, so no state carries from one row to the
    // next.
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Write(c.body), c.expected);
    }
}

// Empty names, comments and content answer false and write nothing. The empty Content leaves <a>
// with no child, so it still collapses to "<a/>".
TEST(XmlWriter, AnswersFalseForEmptyTexts) {
    std::string const out = Write([](Writer& w) {
        EXPECT_FALSE(w.StartTag(""));
        EXPECT_FALSE(w.Comment(""));
        EXPECT_TRUE(w.StartTag("a"));
        EXPECT_FALSE(w.Content(""));
        EXPECT_FALSE(w.EndTag(""));
        EXPECT_TRUE(w.EndTag("a"));
    });
    EXPECT_EQ(out, "<a/>\n");
}

// Without a stream the calls answer as they would with one, and GetStream stays null.
TEST(XmlWriter, NullStreamWritesNothing) {
    Writer w(nullptr);
    w.StartDocument("UTF-8", true);
    EXPECT_TRUE(w.StartTag("a"));
    w.Attribute("x", 1);
    EXPECT_TRUE(w.Content("t"));
    EXPECT_TRUE(w.EndTag("a"));
    EXPECT_EQ(w.GetStream(), nullptr);
}

// Calls that would make the document malformed write nothing.
TEST(XmlWriter, RefusesWhatWouldBreakTheDocument) {
    std::vector<LayoutCase> const cases = {
        {"attribute outside a start tag",
         [](Writer& w) {
             // Once content has closed the start tag, Attribute writes nothing, and after the end
             // tag it writes nothing either.
             w.StartTag("a");
             w.Content("t");
             w.Attribute("x", 1);
             w.EndTag("a");
             w.Attribute("y", 2);
         },
         "<a>\n\tt\n</a>\n"},
        {"duplicate attribute",
         [](Writer& w) {
             w.StartTag("a");
             w.Attribute("x", 1);
             // The repeated name is dropped and the first value stays.
             w.Attribute("x", 2);
             w.EndTag("a");
         },
         "<a x=\"1\"/>\n"},
        {"invalid names",
         [](Writer& w) {
             // Refused names: a leading digit or hyphen, a blank, a quote or '<', an empty prefix
             // or local part, two colons, bytes above 0x7F. One colon with letters, underscore,
             // hyphen and dot passes.
             for (char const* bad : {"1a", "a b", "a\"", "<a", "-a", "a:", ":a", "a:b:c", "\xE9t\xE9"})
                 EXPECT_FALSE(w.StartTag(bad)) << bad;
             EXPECT_TRUE(w.StartTag("ns:a_b-c.d"));
             // Attributes with invalid names are dropped, so the element still collapses to an
             // empty tag.
             w.Attribute("a b", 1);
             w.Attribute("x=", 1);
             w.EndTag("ns:a_b-c.d");
         },
         "<ns:a_b-c.d/>\n"},
        {"content and character data outside every element",
         [](Writer& w) {
             // Content outside the root answers false. CData there writes nothing either.
             EXPECT_FALSE(w.Content("before"));
             w.CData("before");
             w.StartTag("a");
             w.EndTag("a");
             EXPECT_FALSE(w.Content("after"));
             w.CData("after");
         },
         "<a/>\n"},
        {"second root element",
         [](Writer& w) {
             w.StartTag("a");
             w.EndTag("a");
             // A second root is refused, and the attribute and end tag meant for it then write
             // nothing.
             EXPECT_FALSE(w.StartTag("b"));
             w.Attribute("x", 1);
             w.EndTag("b");
         },
         "<a/>\n"},
        {"declaration and document type out of place",
         [](Writer& w) {
             // A declaration after a comment, and a document type inside the root, both write
             // nothing.
             w.Comment("first");
             w.StartDocument("UTF-8", true);
             w.StartTag("a");
             w.DTD("a", nullptr, "a.dtd");
             w.EndTag("a");
         },
         "<!-- first --> \n<a/>\n"},
        {"document types that cannot be written",
         [](Writer& w) {
             // In order: a name with a blank, a public id holding a double quote, and a system id
             // holding both quote kinds are refused. A system id with only double quotes is
             // written in single quotes. The last call fails because one document type is already
             // written.
             w.DTD("a b", nullptr, nullptr);
             w.DTD("a", "bad\"id", "s");
             w.DTD("a", nullptr, "both\"'quotes");
             w.DTD("a", nullptr, "say \"x\"");
             w.DTD("a", "p", "s");  // only one document type
             w.StartTag("a");
             w.EndTag("a");
         },
         "<!DOCTYPE a SYSTEM 'say \"x\"'>\n<a/>\n"},
        {"instruction targets",
         [](Writer& w) {
             // Of the three calls, the output holds one declaration, with no encoding and
             // standalone="no".
             w.StartDocument("XML", "UTF-8");
             w.StartDocument("bad name", "UTF-8");
             w.StartDocument("xml", "no encoding!");
             w.StartTag("a");
             w.EndTag("a");
         },
         "<?xml version=\"1.0\" standalone=\"no\" ?>\n<a/>\n"},
        {"a mismatched end tag keeps the open start tag open",
         [](Writer& w) {
             w.StartTag("a");
             // After the mismatched end tag, <a>'s start tag is still open and takes x. The
             // indentation has dropped, so <c/> sits at column zero.
             w.EndTag("b");
             w.Attribute("x", 1);
             w.StartTag("c");
             w.EndTag("c");
             w.EndTag("a");
         },
         "<a x=\"1\">\n<c/>\n</a>\n"},
        {"EndDocument closes what is open",
         [](Writer& w) {
             w.StartTag("a");
             w.StartTag("b");
             w.Content("t");
             w.StartTag("c");
             // EndDocument ends c, b and a from the innermost out. The second call finds nothing
             // open and adds nothing.
             w.EndDocument();
             w.EndDocument();
         },
         "<a>\n\t<b>\n\t\tt\n\t\t<c/>\n\t</b>\n</a>\n"},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Write(c.body), c.expected);
    }
}

// Latin-1 texts become UTF-8 under a UTF-8 document and stay bytes under a Latin-1 one;
// an ASCII document gets references. ASCII texts are the same bytes in every case.
TEST(XmlWriter, WritesTextsInTheDocumentsEncoding) {
    // One encoding per row: the encoding attribute it should produce in the declaration, and the
    // expected body.
    struct Case {
        char const* encoding;
        std::string declaration;
        std::string text;
    } const cases[] = {
        {"UTF-8", " encoding=\"UTF-8\"", "<e a=\"caf\xC3\xA9 \xC3\xBF\">\n\t\xC2\xA0x\n</e>\n"},
        {nullptr, "", "<e a=\"caf\xC3\xA9 \xC3\xBF\">\n\t\xC2\xA0x\n</e>\n"},
        {"utf8", " encoding=\"utf8\"", "<e a=\"caf\xC3\xA9 \xC3\xBF\">\n\t\xC2\xA0x\n</e>\n"},
        {"ISO-8859-1", " encoding=\"ISO-8859-1\"", "<e a=\"caf\xE9 \xFF\">\n\t\xA0x\n</e>\n"},
        {"US-ASCII", " encoding=\"US-ASCII\"", "<e a=\"caf&#233; &#255;\">\n\t&#160;x\n</e>\n"},
        // An encoding the bytes are not in is left out: the document is UTF-8.
        {"UTF-16", "", "<e a=\"caf\xC3\xA9 \xC3\xBF\">\n\t\xC2\xA0x\n</e>\n"},
    };
    // Traced on byte 0xE9: C3 A9 under UTF-8 (also for no encoding and "utf8", which is kept as
    // spelled), E9 under ISO-8859-1, &#233; under US-ASCII. UTF-16 is dropped from the declaration
    // and the body is UTF-8.
    for (auto const& c : cases) {
        SCOPED_TRACE(c.encoding ? c.encoding : "(none)");
        std::string const out = Write([&](Writer& w) {
            w.StartDocument(c.encoding);
            w.StartTag("e");
            w.Attribute("a", "caf\xE9 \xFF");
            w.Content("\xA0x");
            w.EndTag("e");
        });
        EXPECT_EQ(out, "<?xml version=\"1.0\"" + c.declaration + " ?>\n" + c.text);
    }
    // Without any declaration the document is UTF-8 too.
    EXPECT_EQ(Write([](Writer& w) {
                  w.StartTag("e");
                  w.Attribute("a", "\xE9");
                  w.EndTag("e");
              }),
              "<e a=\"\xC3\xA9\"/>\n");
}

// "--" in a comment gets a blank between the dashes. A trailing dash also gets a blank before
// "-->". Each "]]>" splits the character data into two sections. Bytes 0x01 and 0x1F become "?"
// while 0x7F stays. The late attribute is dropped because content closed the tag.
TEST(XmlWriter, CommentsCharacterDataAndControlBytesStayWellFormed) {
    std::string const out = Write([](Writer& w) {
        w.StartTag("a");
        w.Comment("a--b---c-");
        w.CData("x]]>y]]]>z");
        w.Content("c\x01\x1F\x7F!");
        w.Attribute("late", 1);
        w.EndTag("a");
    });
    EXPECT_EQ(out,
              "<a>\n\t<!-- a- -b- - -c- --> \n<![CDATA[x]]]]><![CDATA[>y]]]]]><![CDATA[>z]]>c??\x7F!\n</a>\n");
    std::string const ascii = Write([](Writer& w) {
        w.StartDocument("US-ASCII");
        w.StartTag("a");
        // In a US-ASCII document, a comment cannot hold a reference, so 0xE9 becomes "?". In
        // character data it is written as &#233; between two CDATA sections.
        w.Comment("\xE9");
        w.CData("a\xE9" "b");
        w.EndTag("a");
    });
    EXPECT_EQ(ascii,
              "<?xml version=\"1.0\" encoding=\"US-ASCII\" ?>\n<a>\n\t<!-- ? --> \n"
              "<![CDATA[a]]>&#233;<![CDATA[b]]></a>\n");
}

// Texts that are hard to write: every document passes xmllint, and the reader gets the
// attribute value, the content and the character data back (control bytes read as "?").
TEST(XmlWriter, XmllintAcceptsEveryTextAndTheReaderGetsItBack) {
    VOKT_REQUIRE_TOOL("xmllint");
    std::vector<std::string> const texts = {
        "plain",
        "caf\xE9 na\xEFve \xFF\xA0\xB5",
        "say \"hi\" & 'bye' <tag> a>b",
        "\x01\x02\x08\x0B\x0C\x0E\x1F control",
        "  lead and trail \t",
        "line1\nline2\r\nend\n",
        "-- dashes --- -->",
        "]]> and ]] and ]]]>",
        "\x7F\x80\x9F\xA0\xFF",
        "&amp; &#65; &bogus;",
        "<![CDATA[ x ]]>",
        "?>",
        "\t",
    };
    // nullptr writes no encoding, which the encoding test shows yields UTF-8.
    std::vector<char const*> const encodings = {"UTF-8", nullptr, "ISO-8859-1", "US-ASCII"};
    std::vector<std::string> documents;
    for (char const* encoding : encodings) {
        for (auto const& text : texts) {
            documents.push_back(Write([&](Writer& w) {
                // Each text goes into comments, an attribute, content and character data, so every
                // escaping path meets it.
                w.StartDocument(encoding, true);
                w.Comment(text.c_str());
                w.StartTag("root");
                w.Attribute("v", String(text.c_str()));
                w.StartTag("content");
                w.Content(text.c_str());
                w.EndTag("content");
                w.StartTag("cdata");
                w.CData(text.c_str());
                w.EndTag("cdata");
                w.Comment(text.c_str());
                w.EndTag("root");
            }));
            std::string expected = text;
            for (char& c : expected)
                if ((unsigned char)c < 0x20 && c != '\t' && c != '\n' && c != '\r') c = '?';

            SCOPED_TRACE(std::string(encoding ? encoding : "(none)") + ": " + text);
            Recorder r;
            auto const result = vokt::xml::Read(documents.back(), r);
            EXPECT_TRUE(result.ok) << result.error;
            ASSERT_FALSE(r.events.empty());
            // The non-judged Recorder keeps the attribute value raw, so the first event must be
            // root's start tag carrying the text exactly.
            EXPECT_EQ(r.events.front(), "<root v=" + expected);
            // The texts of each child, joined (an ASCII document splits character data).
            std::string content, cdata, *into = nullptr;
            for (auto const& e : r.events) {
                if (e == "<content") into = &content;
                else if (e == "<cdata") into = &cdata;
                else if (e[0] == '/') into = nullptr;
                else if (into && (e.starts_with("T:") || e.starts_with("C:"))) *into += e.substr(2);
            }
            EXPECT_EQ(content, expected);
            EXPECT_EQ(cdata, expected);
        }
    }
    vokt::TempDir dir;
    // All 52 documents, 4 encodings by 13 texts, go to xmllint in one run.
    EXPECT_TRUE(vokt::xml::XmllintAccepts(vokt::xml::WriteFiles(dir, documents)));
}

// A document that xmllint --format rewrote (new indentation, its own quoting, attribute
// values normalised as XML requires) reads back the same.
TEST(XmlWriter, ReformattedDocumentsReadBackTheSame) {
    VOKT_REQUIRE_TOOL("xmllint");
    std::string const document = Write([](Writer& w) {
        w.StartDocument("UTF-8", true);
        w.StartTag("arraylist");
        w.Attribute("id", "bank \xE9t\xE9 & co");
        w.StartTag("array");
        w.Attribute("count", 3);
        w.Attribute("datatype", "string");
        for (char const* v : {"a \"quoted\" <text>", "line\nbreak\ttab", "\xA0\xFF"}) {
            w.StartTag("item");
            w.Attribute("value", v);
            w.EndTag("item");
        }
        w.EndTag("array");
        w.StartTag("notes");
        w.Content("x < y & \xE9");
        w.StartTag("empty");
        w.EndTag("empty");
        w.CData("raw <b> & ]]> text");
        w.Comment("c");
        w.Content("after");
        w.EndTag("notes");
        w.StartTag("extra");
        w.Attribute("datatype", "float");
        w.Attribute("value", 0.5f);
        w.EndTag("extra");
        w.EndTag("arraylist");
    });
    vokt::TempDir dir;
    std::string const path = vokt::xml::WriteFiles(dir, {document})[0];
    // The ASSERT_NE below makes sure xmllint really rewrote the document; an unchanged copy would
    // make the comparison prove nothing.
    auto const formatted = vokt::run({"xmllint", "--format", "--nonet", path});
    ASSERT_EQ(formatted.status, 0);
    ASSERT_NE(formatted.out, document);

    // Judged recorders join and trim text runs and hex the normalised attribute values. So changes
    // xmllint makes to white space and quoting do not count as differences.
    Recorder original(true), reformatted(true);
    auto const a = vokt::xml::Read(document, original);
    auto const b = vokt::xml::Read(formatted.out, reformatted);
    EXPECT_TRUE(a.ok) << a.error;
    EXPECT_TRUE(b.ok) << b.error;
    // Flush emits text still pending after the last end tag.
    original.Flush();
    reformatted.Flush();
    // 18 events: six start and end pairs for arraylist, array, notes, empty, extra and the three
    // items, giving 16, plus two text lines in notes. The second text joins the CDATA with
    // "after", since Recorder records no comments.
    EXPECT_EQ(original.events.size(), 18u);
    EXPECT_EQ(original.events, reformatted.events);
}

}  // namespace
