// Reading and writing whole XML documents through a handler.
//
//   vok::XML::PreformRead   parses a whole document from a readable stream and reports its
//                           start tags (with attributes), content, character data and end
//                           tags to a vok::XML::Handler.
//   vok::XML::PreformWrite  hands a vok::XML::Writer on a writable stream to the handler,
//                           which writes its document.
//
// The parser is small and forgiving. It reads one root element and ignores what follows
// it; it skips comments and processing instructions, expands the predefined entities,
// character references (each kept as one 8-bit character: the low 8 bits of its value) and
// the entities declared in the document type's internal subset. No file or other resource
// outside the stream is ever read. The text is UTF-8 (or UTF-16 with a byte-order mark)
// decoded to Latin-1 (characters above 0xFF read as "?"; the wide form of each attribute
// value keeps them).
//
// Forgiving rules: white space before content is dropped, and so are tabs and line feeds
// at the end of each run of content text; end tags are not compared with their start tags;
// an empty-element root is reported by its start tag only (a child by its start and end
// tags); an "&" with no ";" anywhere after it is taken as it is but ends the document.
//
// Errors: parsing goes on after most problems; the error text holds the last message
// assigned, and any message makes the answer false. The handler sees everything parsed
// before and after the problem. Hostile documents end with an error, never a crash:
// elements nest at most kMaxElementDepth deep ("Unmatched tags."), entity references nest
// at most kMaxEntityDepth deep and declared entities expand to at most kMaxEntityBytes in
// all ("Illegal escape sequence."); past either limit the parse stops.
//
// Threads: each call parses on the calling thread; handlers are called on it.
#pragma once

#include "foundation/storage.h"
#include "foundation/stream.h"
#include "foundation/string.h"
#include "foundation/xmlwriter.h"

#include <string>

namespace vok::XML {

// One attribute of a start tag: its name and its value with entities expanded, as Latin-1
// text and as wide text. The wide form is decoded from the document itself, so it keeps the
// characters above U+00FF that the Latin-1 form holds as "?"; references and the texts of
// declared entities give the same characters in both forms.
struct Attribute {
    String name;
    String value;
    std::wstring wideValue;
};

// What a document is reported to. Implementers derive from it beside their main base; it
// is never deleted through this interface.
class Handler {
public:
    // A start tag with its attributes in document order (the list is the parser's and is
    // valid during the call only). False rejects the element: see PreformRead.
    virtual bool OnXmlStartTag(String const& name, PtrArray<XML::Attribute> const& attributes) = 0;
    virtual void OnXmlEndTag(String const& name) = 0;
    virtual void OnXmlContent(String const& text);
    virtual void OnXmlCData(String const& text);
    // Nested mode: the handler of a child element (null: the child and everything in it
    // goes unreported).
    virtual Handler* OnXmlChildTag(String const& name);
    // PreformWrite: write the whole document (the answer is not looked at).
    virtual bool OnXmlWrite(Writer& writer) = 0;

protected:
    Handler() = default;
    Handler(Handler const&) = default;
    Handler& operator=(Handler const&) = default;
    ~Handler() = default;
};

// Limits against hostile documents.
inline constexpr int kMaxElementDepth = 4096;
inline constexpr int kMaxEntityDepth = 16;
inline constexpr long long kMaxEntityBytes = 1 << 20;

// Parses the stream's data from its current position to its end. The stream must be open
// for reading (mode 0); the call holds a reference on it while it runs (a stream whose
// count was 0 is deleted when the call releases it). True when the document was read without any error text; otherwise
// false with the error text in `error` (empty when the handler rejected the root element).
//
// Flat mode (nested false): every start tag, content, character data and end tag goes to
// the handler; the answer is false (with no error text) when the handler rejected the last
// start tag. Nested mode: the root element goes to the handler, each child to the handler
// its parent's handler answers from OnXmlChildTag; a rejected root makes the answer false.
//
// Error texts: "Invalid stream ptr.", "Stream is not for reading.", "Invalid callback
// ptr.", "Not enough memory.", "Not enough data.", "Incorrect header.", "Incorrect
// callbacks." (no start tag was found), "Missing tag name.", "Illegal character found in
// tag " and the tag's name, "Unmatched quotes.", "Unmatched tags.", "Missing end tag
// name.", "Invalid CDATA section.", "Illegal escape sequence.".
bool PreformRead(Stream* stream, Handler* handler, String& error, bool nested = false);

// Checks the stream (not null, open for writing) and the handler ("Invalid stream ptr.",
// "Stream is not for writing.", "Invalid callback ptr."), then makes a writer on the stream,
// lets the handler write, closes any element it left open and answers true. The error
// text is left alone on success.
bool PreformWrite(Stream* stream, Handler* handler, String& error);

}  // namespace vok::XML
