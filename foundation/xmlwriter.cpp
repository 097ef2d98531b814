/*
 * Implements an XML writer that builds each piece of output in the scratch string m_out and hands
 * it to the stream wrapper through Flush, which most public calls invoke before they return.
 * m_place moves from start to prolog, root and epilog, and that decides whether a declaration, a
 * document type or a new root element is still accepted. Open elements sit in m_openTags with the
 * innermost at index 0. m_startTagOpen keeps "<name" unterminated so attributes can be added, and
 * the next call that writes closes it with ">" or "/>". Every text passes through
 * AppendText/AppendCharacter, whose output depends on the escape mode and on m_encoding, which
 * Declaration sets and must therefore come first.
 */
#include "foundation/xmlwriter.h"

#include "foundation/text.h"

#include <cstdarg>

namespace vok::XML {

namespace {

// These are plain range tests, so they never depend on the locale the way the <cctype> functions
// can.
bool IsAsciiLetter(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsAsciiDigit(unsigned char c) { return c >= '0' && c <= '9'; }

// A name the reader can read back and every XML parser accepts: [A-Za-z_] first, then
// letters, digits, "_", "-", "."; one ":" may join two such parts.
bool IsValidName(char const* name) {
    // A null name is refused. The first character must be a letter or "_", so digits, "-", "." and
    // ":" are refused in first place.
    if (!name || !(IsAsciiLetter((unsigned char)name[0]) || name[0] == '_')) return false;
    bool colon = false;
    for (char const* p = name + 1; *p; ++p) {
        auto const c = (unsigned char)*p;
        if (c == ':') {
            // A second colon, or a colon followed by anything but a letter or "_" (the terminating
            // NUL included), is refused. For example, "a:b" passes, while "a:", "x:1" and "a:b:c"
            // fail.
            if (colon || !(IsAsciiLetter((unsigned char)p[1]) || p[1] == '_')) return false;
            colon = true;
        } else if (!(IsAsciiLetter(c) || IsAsciiDigit(c) || c == '_' || c == '-' || c == '.')) {
            return false;
        }
    }
    return true;
}

// An encoding name as XML spells one: [A-Za-z] then letters, digits, ".", "_", "-".
bool IsEncodingName(char const* name) {
    // For example, "UTF-8" and "latin1" pass, while "8bit" and "UTF 8" fail.
    if (!name || !IsAsciiLetter((unsigned char)name[0])) return false;
    for (char const* p = name + 1; *p; ++p) {
        auto const c = (unsigned char)*p;
        if (!(IsAsciiLetter(c) || IsAsciiDigit(c) || c == '.' || c == '_' || c == '-')) return false;
    }
    return true;
}

// The comparison ignores case, so "utf-8" matches "UTF-8".
bool IsOneOf(char const* name, std::initializer_list<char const*> names) {
    for (char const* n : names)
        if (Text::EqualsIgnoreCase(name, n)) return true;
    return false;
}

// Characters a public identifier may hold.
bool IsPublicIdText(char const* text) {
    // Letters and digits are tested separately, so only the other permitted marks need to be
    // listed here.
    static constexpr char kMarks[] = " \r\n-'()+,./:=?;!*#@$_%";
    for (char const* p = text; *p; ++p) {
        auto const c = (unsigned char)*p;
        if (!(IsAsciiLetter(c) || IsAsciiDigit(c) || Text::IndexOfCharacter(kMarks, char(c)) >= 0)) return false;
    }
    return true;
}

// Characters below U+0100 XML 1.0 cannot carry at all.
bool IsForbiddenControl(char32_t c) { return c < 0x20 && c != '\t' && c != '\n' && c != '\r'; }

// Whether XML 1.0 can carry a character above U+00FF.
bool IsXmlCharacter(char32_t c) { return (c < 0xD800 || (c > 0xDFFF && c < 0xFFFE)) || (c >= 0x10000 && c <= 0x10FFFF); }

// Expects c of 0x80 or above. For 0xE9, 0xE9 >> 6 = 3 gives the lead byte 0xC3 and 0xE9 & 0x3F =
// 0x29 gives the continuation byte 0xA9. U+20AC gives E2 82 AC.
void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
    }
    out += char(0x80 | (c & 0x3F));
}

// Writes a decimal reference such as "&#9;" for a tab. The longest, "&#1114111;", fits in the
// 16-byte buffer with its NUL, and the count Formatted returns is used as the length.
void AppendReference(std::string& out, char32_t c) {
    char text[16];
    int const n = Text::Formatted(text, sizeof text, "&#%u;", unsigned(c));
    out.append(text, size_t(n));
}

// How a text is escaped (Writer::AppendText).
constexpr int kEscapeContent = 0;    // entities; line breaks, tabs and leading blanks as references
constexpr int kEscapeAttribute = 1;  // entities; tab, line feed and carriage return as they are
constexpr int kEscapeRaw = 2;        // comments and character data: no entities

}  // namespace

// ---------------------------------------------------------------------------------------

Writer::Writer(Stream* stream) : m_childFlags(8) {
    // With a null stream m_text stays null. Flush then drops the output, but the writer's state
    // still advances.
    if (stream) m_text = new StreamText(stream);
    m_childFlags.Add(false);
}

Writer::~Writer() { delete m_text; }

void Writer::Flush() {
    // The scratch text is cleared whether or not anything was sent, so it never carries output
    // over from one call to the next.
    if (m_text && !m_out.empty()) m_text->Write(m_out.data(), (long long)m_out.size());
    m_out.clear();
}

void Writer::Tabs(int n) {
    if (n > 0) m_out.append(size_t(n), '\t');
}

void Writer::CloseStartTag() {
    // Every writing call can invoke this unconditionally: it does nothing when no start tag is
    // open.
    if (!m_startTagOpen) return;
    m_out += ">\n";
    m_startTagOpen = false;
    m_lineStart = false;
}

void Writer::AppendText(std::string& out, String const& text, int escape) const {
    // leading can be true only for content, and it stays true only across the blanks at the start.
    // For example, "  a b" is written "&#32;&#32;a b".
    bool leading = escape == kEscapeContent;
    for (char const* p = text; *p; ++p) {
        auto const c = (unsigned char)*p;
        if (leading && c != ' ') leading = false;
        AppendCharacter(out, c, escape, leading);
    }
}

void Writer::AppendCharacter(std::string& out, char32_t c, int escape, bool leading) const {
    // Raw mode (comments, character data, system ids) writes no entities, because those places do
    // not interpret them.
    if (escape != kEscapeRaw) {
        switch (c) {
            case '&': out += "&amp;"; return;
            case '<': out += "&lt;"; return;
            case '>': out += "&gt;"; return;
            case '"': out += "&quot;"; return;
            case '\'': out += "&apos;"; return;
            default: break;
        }
    }
    // AppendText feeds single bytes, so only the wide-string Attribute reaches this branch.
    if (c > 0xFF) {
        if (!IsXmlCharacter(c) || (escape == kEscapeRaw && m_encoding != Encoding::kUtf8)) {
            out += '?';  // no reference inside a comment
        } else if (m_encoding == Encoding::kUtf8) {
            AppendUtf8(out, c);
        } else {
            AppendReference(out, c);
        }
        return;
    }
    // Tab, line feed and carriage return are tested before IsForbiddenControl, so in content they
    // survive as references. In attribute values they fall through to the branch that writes them
    // unchanged.
    if (escape == kEscapeContent && (c == '\n' || c == '\r' || c == '\t' || (c == ' ' && leading))) {
        AppendReference(out, c);
    } else if (IsForbiddenControl(c)) {
        out += '?';
    } else if (c < 0x80 || m_encoding == Encoding::kLatin1) {
        out += char(c);
    } else if (m_encoding == Encoding::kUtf8) {
        AppendUtf8(out, c);
    } else if (escape == kEscapeRaw) {
        out += '?';  // no reference inside a comment
    } else {
        AppendReference(out, c);
    }
}

// Only the first output of a document may be a declaration: after anything else m_place is no
// longer kStart and the call is ignored. The encoding chosen here governs every later
// AppendCharacter.
void Writer::Declaration(char const* encoding, char const* standalone) {
    if (m_place != Place::kStart) return;
    m_place = Place::kProlog;
    // An encoding not spelled as a name counts as absent, so "UTF 8" yields a UTF-8 document with
    // no encoding attribute.
    if (encoding && !IsEncodingName(encoding)) encoding = nullptr;
    if (!encoding || IsOneOf(encoding, {"UTF-8", "UTF8"}))
        m_encoding = Encoding::kUtf8;
    else if (IsOneOf(encoding, {"ISO-8859-1", "ISO_8859-1", "ISO8859-1", "latin1"}))
        m_encoding = Encoding::kLatin1;
    else if (IsOneOf(encoding, {"US-ASCII", "ASCII"}))
        m_encoding = Encoding::kAscii;
    else
        encoding = nullptr;  // not what the bytes will be: the document stays UTF-8
    m_out += "<?xml version=\"1.0\"";
    if (encoding) {
        m_out += " encoding=\"";
        m_out += encoding;
        m_out += '"';
    }
    if (standalone) {
        m_out += " standalone=\"";
        m_out += standalone;
        m_out += '"';
    }
    m_out += " ?>\n";
    Flush();
}

void Writer::StartDocument(char const* encoding, bool standalone) {
    // The flag becomes the text "yes" or "no".
    Declaration(encoding, standalone ? "yes" : "no");
}

void Writer::StartDocument(char const* encoding) { Declaration(encoding, nullptr); }

void Writer::StartDocument(char const* target, char const* encoding) {
    // A null target or exactly "xml" produces the ordinary declaration with standalone="no".
    if (!target || Text::Equals(target, "xml")) {
        Declaration(encoding, "no");
        return;
    }
    // Any other spelling of "xml" is reserved; any other target is an instruction.
    if (!IsValidName(target) || Text::EqualsIgnoreCase(target, "xml")) return;
    // An instruction counts as output, so after it a declaration is refused. Inside an element,
    // CloseStartTag first finishes any pending start tag.
    if (m_place == Place::kStart) m_place = Place::kProlog;
    CloseStartTag();
    m_out += "<?";
    m_out += target;
    m_out += " version=\"1.0\"";
    if (encoding && IsEncodingName(encoding)) {
        m_out += " encoding=\"";
        m_out += encoding;
        m_out += '"';
    }
    m_out += " standalone=\"no\" ?>\n";
    Flush();
}

void Writer::EndDocument() {
    // Each pass closes the top element by its own name, so the name always matches and every pass
    // removes one entry. For example, with three elements open and depth 1 after two mismatched
    // end tags, the depth is raised to 3 before the first close.
    while (m_openTags.GetCount() > 0) {
        // The indentation of an element follows the depth, which mismatched end tags may
        // have taken below the number of open elements.
        if (m_depth < m_openTags.GetCount()) m_depth = m_openTags.GetCount();
        EndTag(m_openTags.Get(0));
    }
}

void Writer::DTD(char const* name, char const* publicId, char const* systemId) {
    // m_wroteDtd limits the document type to one. The place check refuses it once the root element
    // has started.
    if (m_wroteDtd || (m_place != Place::kStart && m_place != Place::kProlog)) return;
    if (!IsValidName(name)) return;
    if (publicId && !IsPublicIdText(publicId)) return;
    char quote = '"';
    // Double quotes are used unless the system id holds one, in which case single quotes are used
    // (a"b becomes 'a"b'). An id that holds both kinds is refused.
    if (systemId && Text::IndexOfCharacter(systemId, '"') >= 0) {
        if (Text::IndexOfCharacter(systemId, '\'') >= 0) return;
        quote = '\'';
    }
    m_wroteDtd = true;
    m_place = Place::kProlog;
    m_out += "<!DOCTYPE ";
    m_out += name;
    if (publicId) {
        m_out += " PUBLIC \"";
        m_out += publicId;
        m_out += "\" ";
        // The PUBLIC form needs a system literal, so a missing one is written as "".
        if (!systemId) systemId = "";
    } else if (systemId) {
        m_out += " SYSTEM ";
    }
    if (systemId) {
        m_out += quote;
        // Raw mode leaves quotes unescaped. The quote chosen above never occurs in the id, but
        // encoding conversion and "?" for control bytes still apply.
        AppendText(m_out, String(systemId), kEscapeRaw);
        m_out += quote;
    }
    m_out += ">\n";
    Flush();
}

bool Writer::StartTag(String const& name) {
    // kEpilog means the root element has been closed, so a second root is refused.
    if (name.IsEmpty() || !IsValidName(name) || m_place == Place::kEpilog) return false;
    CloseStartTag();
    Tabs(m_depth);
    m_out += '<';
    m_out += static_cast<char const*>(name);
    // The parent (or the document's bottom entry) is marked as having a child before the new
    // element's own flag is pushed at index 0.
    m_childFlags.Set(0, true);
    m_openTags.Insert(0, name);
    m_childFlags.Insert(0, false);
    ++m_depth;
    m_startTagOpen = true;
    m_lineStart = false;
    // Duplicate attribute names are detected only within the current start tag.
    m_attributeNames.Clear();
    m_place = Place::kRoot;
    // "<name" is sent now; its ">" or "/>" comes with a later call.
    Flush();
    return true;
}

bool Writer::EndTag(String const& name) {
    if (name.IsEmpty()) return false;
    if (m_openTags.GetCount() > 0 && m_openTags.Get(0) == name) {
        if (m_startTagOpen) {
            // A start tag still open means the element got no content and no child, so it closes
            // itself.
            m_out += "/>\n";
        } else {
            // StartTag raised the depth, so depth - 1 tabs line the end tag up with its start tag.
            Tabs(m_depth - 1);
            m_out += "</";
            m_out += static_cast<char const*>(name);
            m_out += ">\n";
        }
        m_openTags.Remove(0);
        m_childFlags.Remove(0);
        m_startTagOpen = false;
        // Closing the root element moves the document to its epilog, where StartTag refuses a new
        // root.
        if (m_openTags.GetCount() == 0) m_place = Place::kEpilog;
        Flush();
    }
    // A mismatched name leaves an open start tag open: clearing the flag would leave "<a"
    // unterminated in front of whatever comes next.
    --m_depth;
    m_lineStart = false;
    return true;
}

bool Writer::OpenAttribute(String const& name) {
    if (!m_startTagOpen || name.IsEmpty() || !IsValidName(name) || m_attributeNames.Contains(name)) return false;
    m_attributeNames.Add(name);
    // After NextLine the tabs already separate this attribute from the previous one; otherwise a
    // blank does.
    if (!m_lineStart) m_out += ' ';
    m_lineStart = false;
    m_out += static_cast<char const*>(name);
    m_out += "=\"";
    return true;
}

void Writer::Attribute(String const& name, std::wstring const& value) {
    if (!OpenAttribute(name)) return;
    // Each wide character goes straight to AppendCharacter, so values above 0xFF reach the UTF-8,
    // reference or "?" branches.
    for (wchar_t const c : value) AppendCharacter(m_out, char32_t(c), kEscapeAttribute, false);
    m_out += '"';
    Flush();
}

void Writer::AttributeText(String const& name, char const* value, bool escape) {
    if (!OpenAttribute(name)) return;
    if (escape)
        AppendText(m_out, String(value), kEscapeAttribute);
    else
        m_out += value;
    m_out += '"';
    Flush();
}

void Writer::Attribute(String const& name, String const& value) { AttributeText(name, value, true); }

void Writer::Attribute(String const& name, char const* value) { AttributeText(name, value ? value : "", true); }

void Writer::AttributeEx(String const& name, char const* format, ...) {
    String value;
    // A null format gives an attribute with an empty value.
    if (format) {
        va_list args;
        va_start(args, format);
        value.FormattedList(format, args);
        va_end(args);
    }
    AttributeText(name, value, true);
}

void Writer::Attribute(String const& name, bool value, bool asNumber) {
    AttributeText(name, String::CreateFromValue(value, asNumber), false);
}

void Writer::Attribute(String const& name, int value) { AttributeText(name, String::CreateFromValue(value), false); }

void Writer::Attribute(String const& name, unsigned int value) {
    AttributeText(name, String::CreateFromValue(value), false);
}

void Writer::Attribute(String const& name, long value) { AttributeText(name, String::CreateFromValue(value), false); }

void Writer::Attribute(String const& name, unsigned long value) {
    AttributeText(name, String::CreateFromValue(value), false);
}

void Writer::Attribute(String const& name, long long value) {
    AttributeText(name, String::CreateFromValue(value), false);
}

void Writer::Attribute(String const& name, unsigned long long value) {
    AttributeText(name, String::CreateFromValue(value), false);
}

void Writer::Attribute(String const& name, float value, int decimals) {
    AttributeText(name, String::CreateFromValue(value, decimals), false);
}

void Writer::Attribute(String const& name, double value, int decimals) {
    AttributeText(name, String::CreateFromValue(value, decimals), false);
}

void Writer::NextLine() {
    // A line feed before the root counts as output, so a later declaration is refused.
    if (m_place == Place::kStart) m_place = Place::kProlog;
    m_out += '\n';
    Tabs(m_depth);
    // Tells the next OpenAttribute to omit its leading blank.
    m_lineStart = true;
    Flush();
}

bool Writer::Content(String const& text) {
    if (text.IsEmpty() || !InsideElement()) return false;
    // Tabs are written only when this call closes the start tag. A later Content call in the same
    // element starts its line without them.
    if (m_startTagOpen) {
        CloseStartTag();
        Tabs(m_depth);
    }
    AppendText(m_out, text, kEscapeContent);
    m_out += '\n';
    Flush();
    return true;
}

bool Writer::Comment(String const& text) {
    if (text.IsEmpty()) return false;
    // Comments are accepted anywhere, including the prolog and the epilog.
    if (m_place == Place::kStart) m_place = Place::kProlog;
    CloseStartTag();
    Tabs(m_depth);
    m_out += "<!-- ";
    std::string body;
    AppendText(body, text, kEscapeRaw);
    // "--" may not appear inside a comment: every dash that follows a dash gets a blank
    // in front of it.
    for (size_t i = 0; i < body.size(); ++i) {
        // The check runs on the converted bytes, and UTF-8 continuation bytes are never "-". For
        // example, "a--b" becomes "a- -b" and "---" becomes "- - -".
        if (body[i] == '-' && i > 0 && body[i - 1] == '-') m_out += ' ';
        m_out += body[i];
    }
    // The blank before "-->" keeps a trailing dash from producing "--->".
    m_out += " --> \n";
    Flush();
    return true;
}

void Writer::CData(String const& text) {
    if (!InsideElement()) return;
    CloseStartTag();
    // Latin-1 bytes of an ASCII document become references between sections below.
    std::string body;
    // Raw conversion under ASCII would turn high bytes into "?", so they are copied as they are
    // (control bytes still become "?") and written as references below.
    if (m_encoding == Encoding::kAscii) {
        for (char const* p = text; *p; ++p) body += IsForbiddenControl((unsigned char)*p) ? '?' : *p;
    } else {
        AppendText(body, text, kEscapeRaw);
    }
    m_out += "<![CDATA[";
    for (size_t i = 0; i < body.size(); ++i) {
        auto const c = (unsigned char)body[i];
        // compare stops at the end of body, so a "]" near the end does not overrun it. For
        // example, "a]]>b" becomes "a]]]]><![CDATA[>b".
        if (c == ']' && body.compare(i, 3, "]]>") == 0) {
            // "]]>" ends a section: the first section takes "]]", the next one ">".
            m_out += "]]]]><![CDATA[>";
            // Skips the "]>" just written, so the scan continues after the ">".
            i += 2;
        } else if (c == '\r' || (c >= 0x80 && m_encoding == Encoding::kAscii)) {
            // A parser reads a carriage return in a section as a line feed, and an ASCII
            // document has no byte for a Latin-1 character: a reference between two
            // sections keeps either.
            m_out += "]]>";
            // c is a single byte here, so the reference is "&#13;" or one in the range "&#128;" to
            // "&#255;".
            AppendReference(m_out, c);
            m_out += "<![CDATA[";
        } else {
            m_out += char(c);
        }
    }
    m_out += "]]>";
    Flush();
}

}  // namespace vok::XML
