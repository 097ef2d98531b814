// vok::XML::Writer: writes an XML document to a stream as indented text, one element at a
// time. A start tag stays open while attributes are added; an element that gets no content
// and no child is closed with "/>"; every nesting level is indented by one tab and every
// line ends in a single line feed.
//
// Well-formed output: whatever the caller passes, nothing the writer puts out is malformed.
//   - Texts (content, attribute values, comments, character data) are 8-bit Latin-1
//     strings. Under a UTF-8 document (a "UTF-8" declaration, no encoding named, or no
//     declaration at all) each byte 0x80 and above is written as its two-byte UTF-8 form;
//     under a Latin-1 declaration ("ISO-8859-1", "latin1") as it is; under "US-ASCII" as a
//     character reference. An encoding the writer cannot produce is left out of the
//     declaration (the document is then UTF-8).
//   - Control bytes other than tab, line feed and carriage return cannot appear in XML 1.0,
//     not even as references: each is written as "?".
//   - Escaping: "&" "<" ">" and both quotes become entities in content and attribute values.
//     Content also writes line feed, carriage return and tab as "&#10;", "&#13;", "&#9;",
//     and blanks at its start as "&#32;", so the reader, which drops white space around
//     content, gets the text back exactly. Attribute values keep tab, line feed and
//     carriage return as they are.
//   - Comments never hold "--" (written "- -"); a "]]>" in character data is split across
//     two sections, and a carriage return in it is written as a reference between two
//     sections (a parser would read it as a line feed).
//   - Element and attribute names must be names (ASCII letters, digits, "_", "-", ".", and a
//     ":" between two parts; no digit, "-" or "." first): an invalid name is refused.
//     A second attribute of the same name in one start tag is dropped.
//   - Attributes are written only into an open start tag, content and character data only
//     inside an element, the declaration only as the very first thing, the document type
//     only before the root element, and no second root element is started. Refused calls
//     write nothing.
//   - An end tag that does not name the innermost open element writes nothing (it still
//     takes one level off the indentation); EndDocument closes whatever is still open.
//
// The writer does not check the stream's answers: a full disk shows only in the file. A
// writer made on a null stream keeps its state but writes nothing.
//
// Threads: one writer is used by one thread at a time.
#pragma once

#include "foundation/storage.h"
#include "foundation/strarray.h"
#include "foundation/stream.h"
#include "foundation/string.h"

#include <string>

namespace vok::XML {

class Writer {
public:
    // Takes a reference on the stream (null: a writer that writes nothing).
    explicit Writer(Stream* stream);
    ~Writer();
    Writer(Writer const&) = delete;
    Writer& operator=(Writer const&) = delete;

    // <?xml version="1.0" encoding="..." standalone="yes|no" ?> and a line feed; a null
    // encoding leaves the encoding out. Written only as the first thing of the document.
    void StartDocument(char const* encoding, bool standalone);
    // The same without the standalone declaration.
    void StartDocument(char const* encoding);
    // A processing instruction of the given target in the declaration's form, with
    // standalone="no"; with the target "xml" it is the declaration itself. A target that is
    // not a name, or another spelling of "xml", writes nothing.
    void StartDocument(char const* target, char const* encoding);
    // Closes every element still open.
    void EndDocument();

    // <!DOCTYPE name PUBLIC "publicId" "systemId"> and a line feed (a null public id gives
    // the SYSTEM form, null ids both give <!DOCTYPE name>). Written only before the root
    // element and only once; a name that is not a name, a public id with characters a
    // public id may not hold, or a system id holding both kinds of quote writes nothing.
    void DTD(char const* name, char const* publicId, char const* systemId);

    // Closes an open start tag with ">" and a line feed, then writes depth tabs and "<name".
    // False (nothing written) for an empty or invalid name or a second root element.
    bool StartTag(String const& name);
    // Closes the innermost element when it has this name: "/>" while its start tag is open,
    // else depth - 1 tabs and "</name>". Any other non-empty name writes nothing but still
    // reduces the indentation. False only for an empty name.
    bool EndTag(String const& name);

    // Attributes of the open start tag: a blank (none at the start of a line begun by
    // NextLine), the name, "=" and the value in double quotes.
    void Attribute(String const& name, String const& value);
    void Attribute(String const& name, char const* value);
    // A wide text as the value, every character kept: characters above U+00FF are written
    // in UTF-8 under a UTF-8 document and as character references under the others; those
    // XML 1.0 cannot carry at all (the control characters other than tab, line feed and
    // carriage return, U+0000 included, surrogates, U+FFFE, U+FFFF and anything beyond
    // U+10FFFF) as "?". A text of characters up to U+00FF without U+0000 gives exactly what
    // the 8-bit overloads give for its Latin-1 form.
    void Attribute(String const& name, std::wstring const& value);
    // The value formatted with printf rules (the "C" locale), then escaped.
    void AttributeEx(String const& name, char const* format, ...) __attribute__((format(printf, 3, 4)));
    // "true" / "false", or "1" / "0" with asNumber.
    void Attribute(String const& name, bool value, bool asNumber = false);
    void Attribute(String const& name, int value);
    void Attribute(String const& name, unsigned int value);
    void Attribute(String const& name, long value);
    void Attribute(String const& name, unsigned long value);
    void Attribute(String const& name, long long value);
    void Attribute(String const& name, unsigned long long value);
    // String::CreateFromValue with the given decimals (below 1: the "%g" form).
    void Attribute(String const& name, float value, int decimals = -1);
    void Attribute(String const& name, double value, int decimals = -1);

    // A line feed and depth tabs; the next attribute starts that line without a blank.
    void NextLine();

    // Element content: closes an open start tag (">", a line feed and depth tabs), then the
    // escaped text and a line feed. False (nothing written) for an empty text or outside
    // every element.
    bool Content(String const& text);
    // Closes an open start tag, then depth tabs and "<!-- text --> " and a line feed.
    // False for an empty text.
    bool Comment(String const& text);
    // Closes an open start tag, then "<![CDATA[text]]>" without indentation or line feed.
    // Nothing outside every element.
    void CData(String const& text);

    Stream* GetStream() const { return m_text ? m_text->GetStream() : nullptr; }

private:
    // How bytes 0x80 and above are written.
    enum class Encoding { kUtf8, kLatin1, kAscii };
    // Where the document stands: nothing written yet, before the root element, inside it,
    // after it.
    enum class Place { kStart, kProlog, kRoot, kEpilog };

    void Declaration(char const* encoding, char const* standalone);
    // Appends the text in the document's encoding, escaped for its place (content, attribute
    // value, or comment and character data).
    void AppendText(std::string& out, String const& text, int escape) const;
    // One character of such a text; `leading` while only blanks came before it.
    void AppendCharacter(std::string& out, char32_t c, int escape, bool leading) const;
    // Opens an attribute of the start tag ("name=\""), false when it is refused.
    bool OpenAttribute(String const& name);
    void AttributeText(String const& name, char const* value, bool escape);
    // Closes an open start tag with ">" and a line feed.
    void CloseStartTag();
    void Tabs(int n);
    // Sends what has been put together to the stream and empties the scratch text.
    void Flush();
    bool InsideElement() const { return m_openTags.GetCount() > 0; }

    StreamText* m_text = nullptr;
    // One flag per open element, top at index 0: whether it has a child element. The bottom
    // entry stands for the document.
    ValArray<bool> m_childFlags;
    // Names of the open elements, top at index 0.
    StrArray m_openTags;
    bool m_startTagOpen = false;
    bool m_lineStart = false;
    int m_depth = 0;

    Encoding m_encoding = Encoding::kUtf8;
    Place m_place = Place::kStart;
    bool m_wroteDtd = false;
    // Attribute names of the open start tag.
    StrArray m_attributeNames;
    std::string m_out;
};

}  // namespace vok::XML
