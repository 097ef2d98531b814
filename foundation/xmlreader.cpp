#include "foundation/xmlreader.h"

#include "foundation/strarray.h"
#include "foundation/text.h"
#include "foundation/text_detail.h"

#include <algorithm>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace vok::XML {

void Handler::OnXmlContent(String const&) {}
void Handler::OnXmlCData(String const&) {}
Handler* Handler::OnXmlChildTag(String const&) { return nullptr; }

namespace {

constexpr char kInvalidStream[] = "Invalid stream ptr.";
constexpr char kNotForReading[] = "Stream is not for reading.";
constexpr char kNotForWriting[] = "Stream is not for writing.";
constexpr char kInvalidCallback[] = "Invalid callback ptr.";
constexpr char kNotEnoughMemory[] = "Not enough memory.";
constexpr char kNotEnoughData[] = "Not enough data.";
constexpr char kIncorrectHeader[] = "Incorrect header.";
constexpr char kIncorrectCallbacks[] = "Incorrect callbacks.";
constexpr char kMissingTagName[] = "Missing tag name.";
constexpr char kIllegalCharacter[] = "Illegal character found in tag ";
constexpr char kUnmatchedQuotes[] = "Unmatched quotes.";
constexpr char kUnmatchedTags[] = "Unmatched tags.";
constexpr char kMissingEndTagName[] = "Missing end tag name.";
constexpr char kInvalidCData[] = "Invalid CDATA section.";
constexpr char kIllegalEscape[] = "Illegal escape sequence.";

constexpr size_t npos = std::string_view::npos;
// The longest document read: a text must fit a String.
constexpr long long kMaxDocumentBytes = String::kMaxLength;
// Separators and quotes of the internal subset's tokens.
constexpr char kTokenSeparators[] = " \n\r\t";
constexpr char kTokenQuotes[] = "\"";

bool IsSpace(char c) { return Text::IsCharacterSpace(c); }

bool IsNameChar(char c) {
    auto const u = (unsigned char)c;
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '-' || u == '.' ||
           u == ':' || u == '_';
}

bool EqualsIgnoreCase(std::string_view a, char const* b) {
    return a.size() == size_t(Text::Length(b)) && Text::EqualsIgnoreCase(std::string(a).c_str(), b);
}

struct Predefined {
    char const* name;
    char text;
};
constexpr Predefined kPredefined[] = {{"amp", '&'}, {"quot", '"'}, {"apos", '\''}, {"lt", '<'}, {"gt", '>'}};

// The character of a predefined entity name (any case), or 0.
char PredefinedText(std::string_view name) {
    for (auto const& p : kPredefined)
        if (EqualsIgnoreCase(name, p.name)) return p.text;
    return 0;
}

// Every character a reference gives is one 8-bit character; the character 0 would end the
// text there, so it is left out.
void AppendCharacter(std::string& out, unsigned value) {
    if ((value & 0xFF) != 0) out += char(value & 0xFF);
}

std::string ToStd(String const& s) { return std::string(static_cast<char const*>(s), size_t(s.GetLength())); }

// The wide form of a value: its Latin-1 characters, with the noted characters in their places.
std::wstring WideText(std::string const& value, std::vector<text_detail::WideCharacter> const& wide) {
    std::wstring text(value.size(), L'\0');
    for (size_t i = 0; i < value.size(); ++i) text[i] = wchar_t((unsigned char)value[i]);
    for (auto const& w : wide) text[size_t(w.position)] = wchar_t(w.codePoint);
    return text;
}
String ToString(std::string_view s) { return String(s.data(), int(s.size())); }

// The text of an entity declaration's value token: trailing ">" removed, trimmed, and one
// pair of surrounding quotes removed.
std::string DeclaredValue(String const& token) {
    int end = token.GetLength();
    while (end > 0 && token[end - 1] == '>') --end;
    std::string value = ToStd(token.Substring(0, end).Trim());
    if (value.size() >= 2 && (value[0] == '"' || value[0] == '\'') && value.back() == value[0])
        value = value.substr(1, value.size() - 2);
    return value;
}

// A read position in one text (the document, or an entity's text parsed as markup).
struct Cursor {
    std::string_view text;
    size_t pos = 0;
    // The last search for ";": where it started and what it found.
    size_t semicolonFrom = npos;
    size_t semicolonAt = npos;

    bool AtEnd() const { return pos >= text.size(); }
    char At(size_t i) const { return i < text.size() ? text[i] : 0; }
    bool StartsWith(std::string_view s) const { return text.substr(std::min(pos, text.size())).starts_with(s); }
    size_t Find(std::string_view s, size_t from) const { return text.find(s, from); }

    // Whether a ";" comes at or after `from`. Positions only grow within one text, so the
    // answer of the last search serves the next ones until the cursor passes it.
    bool HasSemicolonFrom(size_t from) {
        if (semicolonFrom == npos || from < semicolonFrom || (semicolonAt != npos && semicolonAt < from)) {
            semicolonFrom = from;
            semicolonAt = text.find(';', from);
        }
        return semicolonAt != npos;
    }
};

class Parser {
public:
    Parser(Handler* root, bool nested) : m_root(root), m_nested(nested) { m_handlers.reserve(nested ? 128 : 1); }

    bool Run(Stream* stream);
    String const& Error() const { return m_error; }

private:
    enum class StartTag { kFailed, kEnded, kOpened };

    void SetError(char const* text) { m_error = text; }
    // Notes the characters above U+00FF that the document holds in [from, to) of the current
    // text, for a value that copies that range to `at`.
    void NoteWide(size_t from, size_t to, size_t at, std::vector<text_detail::WideCharacter>& wide) const;
    // A limit against hostile input was reached: the parse stops for good.
    void Abort(char const* text) {
        SetError(text);
        m_aborted = true;
        m_stop = true;
    }

    size_t PrologEnd() const;
    void ReadDocumentType();
    void Skip();
    String ReadName();

    bool ParseElement();
    StartTag ParseStartTag();
    bool RunContent();
    void ContentBlock();
    void ParseMarkup(std::string const& text);

    void DecodeReference(std::string& out, std::string* markup);
    void DecodeNumber(std::string& out, unsigned base, int maxDigits, size_t first);
    std::string ExpandNamed(std::string const& name, int depth);
    std::string ExpandEntityText(std::string const& raw, int depth);
    void PrepareDeclarations();

    void ReportStart(String const& name);
    void ReportEnd(String const& name);
    void ReportContent(std::string const& text);
    void ReportCData(std::string_view text);
    Handler* Current() const {
        if (!m_nested) return m_root;
        return m_top >= 0 ? m_handlers[size_t(m_top)] : nullptr;
    }

    Handler* m_root;
    bool m_nested;
    // The document as Latin-1 text, and the characters above U+00FF it holds as '?'.
    std::string m_document;
    std::vector<text_detail::WideCharacter> m_wide;
    String m_error;
    String m_latestStart;
    String m_documentType;
    bool m_declarationsPending = true;
    // Declared entities: name -> the text as declared (references not yet expanded).
    std::unordered_map<std::string, std::string> m_entities;
    Cursor m_cur;
    bool m_stop = false;
    bool m_aborted = false;
    // Handler levels (nested mode) or the one bottom place (flat mode); m_top is the
    // innermost level, -1 when none.
    std::vector<Handler*> m_handlers;
    int m_top = -1;
    bool m_rootRejected = false;
    PtrArray<XML::Attribute> m_attributes;
    // Elements whose content is being parsed, over all texts.
    int m_depth = 0;
    // Entity texts being parsed as markup.
    int m_entityDepth = 0;
    // Bytes that declared entities have expanded to so far.
    long long m_entityBytes = 0;
};

// ---------------------------------------------------------------------------------------
// Reading the document

bool Parser::Run(Stream* stream) {
    long long const length = stream->GetLength();
    long long const position = stream->GetPosition();
    long long const remaining = (position >= 0 && position <= length) ? length - position : length;
    if (remaining > kMaxDocumentBytes) {
        SetError(kNotEnoughMemory);
        return false;
    }
    if (remaining < 1) {
        SetError(kNotEnoughData);
        return false;
    }
    std::unique_ptr<unsigned char[]> bytes(new (std::nothrow) unsigned char[size_t(remaining) + 1]);
    if (!bytes) {
        SetError(kNotEnoughMemory);
        return false;
    }
    long long const got = stream->Read(bytes.get(), remaining, 1);
    if (got < 1 || bytes[0] == 0) {
        SetError(kNotEnoughData);
        return false;
    }
    bytes[size_t(got)] = 0;
    // UTF-16 with a byte-order mark, else UTF-8.
    m_document = text_detail::DecodeData(bytes.get(), got, m_wide);
    bytes.reset();
    m_cur.text = m_document;

    // The declaration and the document type belong to the prolog: the same texts inside
    // the root element (in a comment or a character-data section) are not looked at.
    size_t const prologEnd = PrologEnd();
    size_t const declaration = m_cur.Find("<?xml", 0);
    if (declaration != npos && declaration < prologEnd) {
        size_t const end = m_cur.Find("?>", declaration + 5);
        if (end == npos) {
            SetError(kIncorrectHeader);
            return false;
        }
        m_cur.pos = end + 2;
    }
    Skip();
    size_t const doctype = m_cur.Find("<!DOCTYPE", m_cur.pos);
    if (doctype != npos && doctype < prologEnd) {
        m_cur.pos = doctype;
        ReadDocumentType();
    }

    ParseElement();

    Handler* const bottom = m_handlers.empty() ? nullptr : m_handlers[0];
    if (!bottom) {
        // A limit's message stays; otherwise no accepted start tag means either that the
        // handler rejected it (no message) or that there was none.
        if (!m_aborted) SetError(m_rootRejected ? "" : kIncorrectCallbacks);
        return false;
    }
    return m_error.IsEmpty();
}

size_t Parser::PrologEnd() const {
    size_t i = 0;
    for (;;) {
        i = m_cur.Find("<", i);
        if (i == npos) return m_cur.text.size();
        std::string_view const rest = m_cur.text.substr(i);
        size_t end = npos;
        if (rest.starts_with("<?")) {
            end = m_cur.Find("?>", i + 2);
            if (end == npos) return m_cur.text.size();
            i = end + 2;
        } else if (rest.starts_with("<!--")) {
            end = m_cur.Find("-->", i + 4);
            if (end == npos) return m_cur.text.size();
            i = end + 3;
        } else if (rest.starts_with("<!")) {
            i += 2;  // a declaration: the markup it holds is not an element
        } else {
            return i;
        }
    }
}

// At "<!DOCTYPE": keeps the text up to its closing ">" (counting nested "<" and ">").
void Parser::ReadDocumentType() {
    size_t const start = m_cur.pos + 9;
    int count = 1;
    for (size_t i = start; i < m_cur.text.size(); ++i) {
        if (m_cur.text[i] == '<') {
            ++count;
        } else if (m_cur.text[i] == '>' && --count == 0) {
            m_documentType = ToString(m_cur.text.substr(start, i - start)).Trim();
            m_cur.pos = i + 1;
            return;
        }
    }
    m_cur.pos = m_cur.text.size();
    m_stop = true;
}

// White space, processing instructions and comments. The end of the text, or an
// instruction or comment that does not end, sets the stop flag.
void Parser::Skip() {
    for (;;) {
        while (!m_cur.AtEnd() && IsSpace(m_cur.text[m_cur.pos])) ++m_cur.pos;
        if (m_cur.AtEnd()) {
            m_stop = true;
            return;
        }
        size_t end = npos;
        size_t length = 0;
        if (m_cur.StartsWith("<?")) {
            end = m_cur.Find("?>", m_cur.pos + 2);
            length = 2;
        } else if (m_cur.StartsWith("<!--")) {
            end = m_cur.Find("-->", m_cur.pos + 4);
            length = 3;
        } else {
            return;
        }
        if (end == npos) {
            m_cur.pos = m_cur.text.size();
            m_stop = true;
            return;
        }
        m_cur.pos = end + length;
    }
}

String Parser::ReadName() {
    size_t const start = m_cur.pos;
    while (!m_cur.AtEnd() && IsNameChar(m_cur.text[m_cur.pos])) ++m_cur.pos;
    return ToString(m_cur.text.substr(start, m_cur.pos - start));
}

void Parser::NoteWide(size_t from, size_t to, size_t at, std::vector<text_detail::WideCharacter>& wide) const {
    // Only the document itself has a record; an entity's text is Latin-1 throughout.
    if (m_entityDepth > 0 || m_wide.empty()) return;
    auto it = std::lower_bound(m_wide.begin(), m_wide.end(), from,
                               [](text_detail::WideCharacter const& w, size_t p) { return size_t(w.position) < p; });
    for (; it != m_wide.end() && size_t(it->position) < to; ++it)
        wide.push_back({int32_t(at + (size_t(it->position) - from)), it->codePoint});
}

// ---------------------------------------------------------------------------------------
// Elements
//
// An element is its start tag, then its content up to an end tag, where each "<" starts a
// child element. Children are parsed with an explicit count of open elements rather than
// by recursion, so that the depth of a document never reaches the machine stack.

// Parses one element with everything in it. False when no element could be started (the
// stop flag was set first, or a "<" had no name); otherwise true, whatever errors were set.
bool Parser::ParseElement() {
    int const base = m_depth;
    enum class Step { kEnter, kContent, kReturn } step = Step::kEnter;
    bool result = true;
    for (;;) {
        switch (step) {
            case Step::kEnter: {
                if (m_depth >= kMaxElementDepth) {
                    // An element too deep fails, which ends every element around it.
                    Abort(kUnmatchedTags);
                    result = false;
                    step = Step::kReturn;
                    break;
                }
                StartTag const start = ParseStartTag();
                if (start == StartTag::kOpened) {
                    ++m_depth;
                    step = Step::kContent;
                } else {
                    result = start != StartTag::kFailed;
                    step = Step::kReturn;
                }
                break;
            }
            case Step::kContent:
                if (RunContent()) {
                    step = Step::kEnter;  // a child element
                } else {
                    --m_depth;
                    result = true;
                    step = Step::kReturn;
                }
                break;
            case Step::kReturn:
                if (m_depth == base) return result;
                if (result) {
                    step = Step::kContent;
                } else {
                    // A child that could not start ends its parent, which answers true.
                    --m_depth;
                    result = true;
                }
                break;
        }
    }
}

// The start tag with its attributes. kOpened: the tag ended with ">" and was reported, the
// content follows. kEnded: the element is over (an empty-element tag, reported, with the
// position left at its "/"; or a tag broken off). kFailed: no element could be started.
Parser::StartTag Parser::ParseStartTag() {
    Skip();
    if (m_stop) return StartTag::kFailed;
    size_t const open = m_cur.Find("<", m_cur.pos);
    if (open == npos) {
        m_cur.pos = m_cur.text.size();
        return StartTag::kEnded;
    }
    m_cur.pos = open + 1;
    while (!m_cur.AtEnd() && IsSpace(m_cur.text[m_cur.pos])) ++m_cur.pos;
    String const name = ReadName();
    if (name.IsEmpty()) {
        SetError(kMissingTagName);
        return StartTag::kFailed;
    }
    m_attributes.Clear(true);
    for (;;) {
        Skip();
        if (m_cur.StartsWith("/>")) {
            ReportStart(name);
            return StartTag::kEnded;
        }
        if (m_cur.StartsWith(">")) {
            ReportStart(name);
            ++m_cur.pos;
            return StartTag::kOpened;
        }
        if (m_cur.AtEnd() || !IsNameChar(m_cur.text[m_cur.pos])) {
            if (!m_stop) SetError(String(kIllegalCharacter) + name);
            return StartTag::kEnded;
        }
        String const attributeName = ReadName();
        Skip();
        if (!m_cur.StartsWith("=")) return StartTag::kEnded;
        ++m_cur.pos;
        Skip();
        char const quote = m_cur.At(m_cur.pos);
        if (m_cur.AtEnd() || (quote != '"' && quote != '\'')) return StartTag::kEnded;
        ++m_cur.pos;
        std::string value;
        // Characters above U+00FF in the value: its '?' places and what the document held.
        std::vector<text_detail::WideCharacter> wide;
        for (;;) {
            if (m_cur.AtEnd()) {
                SetError(kUnmatchedQuotes);
                m_stop = true;
                return StartTag::kEnded;
            }
            char const c = m_cur.text[m_cur.pos];
            if (c == quote) {
                ++m_cur.pos;
                break;
            }
            if (c == '&') {
                ++m_cur.pos;
                DecodeReference(value, nullptr);
                if (m_aborted) return StartTag::kEnded;
                continue;
            }
            size_t const start = m_cur.pos;
            while (!m_cur.AtEnd() && m_cur.text[m_cur.pos] != quote && m_cur.text[m_cur.pos] != '&') ++m_cur.pos;
            NoteWide(start, m_cur.pos, value.size(), wide);
            value.append(m_cur.text.substr(start, m_cur.pos - start));
        }
        m_attributes.Add(new XML::Attribute{attributeName, ToString(value), WideText(value, wide)});
    }
}

// Content of the innermost open element, up to its end (false) or to the "<" of a child
// element (true).
bool Parser::RunContent() {
    for (;;) {
        Skip();
        if (m_stop) {
            // The text ended inside the element; a more telling message already set stays.
            if (m_error.IsEmpty()) SetError(kUnmatchedTags);
            return false;
        }
        if (m_cur.StartsWith("<![CDATA[")) {
            size_t const start = m_cur.pos + 9;
            size_t const end = m_cur.Find("]]>", start);
            if (end == npos) {
                ReportCData(m_cur.text.substr(start));
                SetError(kInvalidCData);
                m_stop = true;
                m_cur.pos = m_cur.text.size();
            } else {
                ReportCData(m_cur.text.substr(start, end - start));
                m_cur.pos = end + 3;
            }
            continue;
        }
        if (m_cur.StartsWith("</")) {
            m_cur.pos += 2;
            while (!m_cur.AtEnd() && IsSpace(m_cur.text[m_cur.pos])) ++m_cur.pos;
            String const name = ReadName();
            if (name.IsEmpty()) SetError(kMissingEndTagName);
            ReportEnd(name);
            size_t const close = m_cur.Find(">", m_cur.pos);
            if (close == npos) {
                m_cur.pos = m_cur.text.size();
                m_stop = true;
            } else {
                m_cur.pos = close + 1;
            }
            return false;
        }
        if (m_cur.StartsWith("<")) return true;
        if (m_cur.StartsWith("/>")) {
            // Left behind by a child written as an empty-element tag.
            m_cur.pos += 2;
            ReportEnd(m_latestStart);
            continue;
        }
        ContentBlock();
        if (m_aborted) return false;
    }
}

// Text up to the next "<", with references decoded; reported as one content.
void Parser::ContentBlock() {
    std::string text;
    for (;;) {
        if (m_cur.AtEnd()) {
            SetError(kUnmatchedTags);
            m_stop = true;
            break;
        }
        char const c = m_cur.text[m_cur.pos];
        if (c == '<') break;
        if (c == '&') {
            ++m_cur.pos;
            std::string markup;
            DecodeReference(text, &markup);
            if (m_aborted) return;
            if (!markup.empty()) {
                // Text before the entity's elements is reported before them.
                if (!text.empty()) ReportContent(text);
                text.clear();
                ParseMarkup(markup);
                if (m_aborted) return;
            }
            continue;
        }
        size_t const start = m_cur.pos;
        while (!m_cur.AtEnd() && m_cur.text[m_cur.pos] != '<' && m_cur.text[m_cur.pos] != '&') ++m_cur.pos;
        if (m_cur.AtEnd()) continue;  // a run cut off by the end of the text is dropped
        size_t end = m_cur.pos;
        while (end > start && (m_cur.text[end - 1] == '\t' || m_cur.text[end - 1] == '\n')) --end;
        text.append(m_cur.text.substr(start, end - start));
    }
    if (!text.empty()) ReportContent(text);
}

// An entity's text that starts with markup: its elements are parsed in place, as children
// of the current element.
void Parser::ParseMarkup(std::string const& text) {
    if (m_entityDepth >= kMaxEntityDepth) {
        Abort(kIllegalEscape);
        return;
    }
    Cursor const saved = m_cur;
    bool const savedStop = m_stop;
    m_cur = Cursor{};
    m_cur.text = text;
    m_stop = false;
    ++m_entityDepth;
    while (!m_stop) {
        if (m_cur.StartsWith("/>")) {
            m_cur.pos += 2;
            ReportEnd(m_latestStart);
            continue;
        }
        size_t const before = m_cur.pos;
        if (!ParseElement() || m_cur.AtEnd() || m_cur.pos == before) break;
    }
    --m_entityDepth;
    m_cur = saved;
    m_stop = savedStop || m_aborted;
}

// ---------------------------------------------------------------------------------------
// References

// At the character after "&": appends the reference's text to `out`, or, when `markup` is
// given and the reference is a declared entity whose text is markup, puts that text there.
void Parser::DecodeReference(std::string& out, std::string* markup) {
    if (!m_cur.HasSemicolonFrom(m_cur.pos)) {
        out += '&';
        m_stop = true;
        return;
    }
    size_t const semicolon = m_cur.semicolonAt;
    size_t const start = m_cur.pos;
    if (m_cur.At(start) == '#') {
        char const next = m_cur.At(start + 1);
        if (next == 'x' || next == 'X') {
            DecodeNumber(out, 16, 8, start + 2);
        } else if (Text::IsCharacterDigit(next)) {
            DecodeNumber(out, 10, 12, start + 1);
        } else {
            // The "#" and what follows stay as text.
            SetError(kIllegalEscape);
            out += '&';
        }
        return;
    }
    size_t end = start;
    while (end < semicolon && IsNameChar(m_cur.text[end])) ++end;
    if (end == start || end != semicolon) {
        // No reference: the "&" is taken as it is.
        out += '&';
        return;
    }
    std::string_view const name = m_cur.text.substr(start, end - start);
    m_cur.pos = end + 1;
    if (char const c = PredefinedText(name)) {
        out += c;
        return;
    }
    std::string value = ExpandNamed(std::string(name), m_entityDepth + 1);
    if (markup && value.size() >= 2 && value[0] == '<')
        *markup = std::move(value);
    else
        out += value;
}

// Digits of a character reference from `first`, at most maxDigits of them, then ";". A
// reference that does not end there is illegal: it gives the character of the digits read
// so far and the reading goes on one character past where it stopped.
void Parser::DecodeNumber(std::string& out, unsigned base, int maxDigits, size_t first) {
    unsigned value = 0;  // only the low 8 bits are kept, which wrapping preserves
    int digits = 0;
    size_t p = first;
    for (; p < m_cur.text.size() && digits < maxDigits; ++p, ++digits) {
        char const c = m_cur.text[p];
        unsigned digit = 0;
        if (c >= '0' && c <= '9')
            digit = unsigned(c - '0');
        else if (base == 16 && c >= 'a' && c <= 'f')
            digit = unsigned(c - 'a' + 10);
        else if (base == 16 && c >= 'A' && c <= 'F')
            digit = unsigned(c - 'A' + 10);
        else
            break;
        value = value * base + digit;
    }
    AppendCharacter(out, value);
    if (m_cur.At(p) == ';') {
        m_cur.pos = p + 1;
    } else {
        SetError(kIllegalEscape);
        m_cur.pos = std::min(p + 1, m_cur.text.size());
    }
}

// The text of a named entity: a declared one with its own references expanded, an
// undeclared one its name.
std::string Parser::ExpandNamed(std::string const& name, int depth) {
    if (m_aborted) return {};
    if (m_declarationsPending) PrepareDeclarations();
    if (m_aborted) return {};
    auto const found = m_entities.find(name);
    if (found == m_entities.end()) return name;
    if (depth > kMaxEntityDepth) {
        Abort(kIllegalEscape);
        return {};
    }
    std::string text = ExpandEntityText(found->second, depth);
    if (m_aborted) return {};
    m_entityBytes += (long long)text.size();
    if (m_entityBytes > kMaxEntityBytes) {
        Abort(kIllegalEscape);
        return {};
    }
    return text;
}

// Expands the references of a declared entity's text left to right, each from its "&" to
// the next ";"; the scan goes on after each inserted text. An "&" with no ";" after it ends
// the expansion (the rest stays as it is).
std::string Parser::ExpandEntityText(std::string const& raw, int depth) {
    std::string out;
    size_t i = 0;
    while (i < raw.size()) {
        size_t const amp = raw.find('&', i);
        size_t const semicolon = amp == npos ? npos : raw.find(';', amp + 1);
        if (semicolon == npos) {
            out.append(raw, i, npos);
            break;
        }
        out.append(raw, i, amp - i);
        std::string_view const ref = std::string_view(raw).substr(amp + 1, semicolon - amp - 1);
        if (char const c = PredefinedText(ref)) {
            out += c;
        } else if (ref.starts_with("#x") || ref.starts_with("#X")) {
            AppendCharacter(out, ToString(ref.substr(2)).ValueHexValue32());
        } else if (ref.size() > 1 && ref[0] == '#' && Text::IsCharacterDigit(ref[1])) {
            AppendCharacter(out, unsigned(ToString(ref.substr(1)).ValueInt32()));
        } else if (ref.starts_with("#")) {
            SetError(kIllegalEscape);
            out += '&';
            i = amp + 1;
            continue;
        } else {
            out += ExpandNamed(std::string(ref), depth + 1);
            if (m_aborted) return {};
        }
        i = semicolon + 1;
    }
    return out;
}

// Collects the general entities that the internal subset of the document type declares.
void Parser::PrepareDeclarations() {
    m_declarationsPending = false;
    int end = m_documentType.GetLength();
    while (end > 0 && m_documentType[end - 1] == '>') --end;
    String const type = m_documentType.Substring(0, end);
    int const open = type.IndexOfCharacter('[');
    if (open <= 0) return;
    int const close = type.IndexOfCharacter(open + 1, ']');
    if (close < 0) return;
    StrArray raw;
    raw.Unmerge(type.Substring(open + 1, close), kTokenSeparators, kTokenQuotes);
    raw.RemoveEmptyStrings();
    int const count = raw.GetCount();

    // Parameter entities ("<!ENTITY % name value"): a reference "%name;" stands for the
    // tokens of the value, or of the bare name when it is undeclared or external. The
    // inserted tokens are not searched again.
    std::unordered_map<std::string, std::string> parameters;
    for (int i = 0; i + 3 < count; ++i) {
        if (!raw.Get(i).EqualsIgnoreCase("<!ENTITY") || raw.Get(i + 1) != "%") continue;
        std::string const name = ToStd(raw.Get(i + 2));
        String value = raw.Get(i + 3);
        int valueEnd = value.GetLength();
        while (valueEnd > 0 && value[valueEnd - 1] == '>') --valueEnd;
        value = value.Substring(0, valueEnd).Trim();
        if (!parameters.count(name)) parameters[name] = value.IsQuotedString() ? ToStd(value.Unquoted()) : name;
    }
    StrArray tokens;
    for (int i = 0; i < count; ++i) {
        String const token = raw.Get(i);
        int const length = token.GetLength();
        if (length < 3 || token[0] != '%' || token[length - 1] != ';') {
            tokens.Add(token);
            continue;
        }
        std::string const name = ToStd(token.Substring(1, length - 1));
        auto const found = parameters.find(name);
        std::string const& text = found == parameters.end() ? name : found->second;
        m_entityBytes += (long long)text.size();
        if (m_entityBytes > kMaxEntityBytes) {
            Abort(kIllegalEscape);
            return;
        }
        StrArray inserted;
        inserted.Unmerge(ToString(text), kTokenSeparators, kTokenQuotes);
        inserted.RemoveEmptyStrings();
        tokens.AddArray(inserted);
    }

    // General entities: the first token after "<!ENTITY" (any case) names one; the next
    // token is its text.
    for (int i = 1; i < tokens.GetCount(); ++i) {
        if (!tokens.Get(i - 1).EqualsIgnoreCase("<!ENTITY")) continue;
        std::string name = ToStd(tokens.Get(i));
        if (!m_entities.count(name)) m_entities.emplace(std::move(name), DeclaredValue(tokens.Get(i + 1)));
    }
}

// ---------------------------------------------------------------------------------------
// Reporting

void Parser::ReportStart(String const& name) {
    m_latestStart = name;
    if (!m_nested) {
        // Flat mode: the bottom place tells whether the latest start tag was accepted.
        if (m_handlers.empty()) m_handlers.push_back(nullptr);
        m_handlers[0] = m_root->OnXmlStartTag(name, m_attributes) ? m_root : nullptr;
        if (!m_handlers[0]) m_rootRejected = true;
        return;
    }
    int const level = m_top + 1;
    Handler* handler = m_root;
    if (level > 0) handler = m_handlers[size_t(m_top)] ? m_handlers[size_t(m_top)]->OnXmlChildTag(name) : nullptr;
    if (m_handlers.size() <= size_t(level)) m_handlers.resize(std::max(m_handlers.capacity(), size_t(level) + 1) * 2);
    m_handlers[size_t(level)] = handler;
    m_top = level;
    if (handler && !handler->OnXmlStartTag(name, m_attributes)) {
        m_handlers[size_t(level)] = nullptr;
        if (level == 0) m_rootRejected = true;
    }
}

void Parser::ReportEnd(String const& name) {
    if (Handler* handler = Current()) handler->OnXmlEndTag(name);
    if (m_nested && m_top >= 0) --m_top;
}

void Parser::ReportContent(std::string const& text) {
    if (Handler* handler = Current()) handler->OnXmlContent(ToString(text));
}

void Parser::ReportCData(std::string_view text) {
    if (Handler* handler = Current()) handler->OnXmlCData(ToString(text));
}

// The message for arguments that cannot be used, or null.
char const* ArgumentError(Stream* stream, Stream::StreamMode mode, Handler* handler) {
    if (!stream) return kInvalidStream;
    if (stream->GetStreamMode() != mode) return mode == Stream::kRead ? kNotForReading : kNotForWriting;
    if (!handler) return kInvalidCallback;
    return nullptr;
}

}  // namespace

// ---------------------------------------------------------------------------------------

bool PreformRead(Stream* stream, Handler* handler, String& error, bool nested) {
    if (char const* const message = ArgumentError(stream, Stream::kRead, handler)) {
        error = message;
        return false;
    }
    RefPtr<Stream> const hold(stream);
    Parser parser(handler, nested);
    bool const ok = parser.Run(stream);
    error = parser.Error();
    return ok;
}

bool PreformWrite(Stream* stream, Handler* handler, String& error) {
    if (char const* const message = ArgumentError(stream, Stream::kWrite, handler)) {
        error = message;
        return false;
    }
    RefPtr<Stream> const hold(stream);
    Writer writer(stream);
    handler->OnXmlWrite(writer);
    writer.EndDocument();
    return true;
}

}  // namespace vok::XML
