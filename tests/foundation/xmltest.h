// Helpers of the XML writer and reader tests: a handler that records what the reader
// reports, reading and writing documents through memory streams, and the outside judges
// (xmllint, python's xml.sax).
#pragma once

#include "foundation/stream.h"
#include "foundation/xmlreader.h"
#include "foundation/xmlwriter.h"
#include "support/support.h"

#include <cstdio>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace vokt::xml {

inline std::string Std(vok::String const& s) { return std::string(static_cast<char const*>(s), size_t(s.GetLength())); }

inline std::string Hex(std::string const& bytes) {
    std::string out;
    char two[3];
    for (unsigned char c : bytes) {
        std::snprintf(two, sizeof two, "%02x", c);
        out += two;
    }
    return out;
}

// Records every report as one line: "<name a=v b=w" for a start tag, "/name" for an end
// tag, "T:text" for content and "C:text" for character data.
//
// Judge form (`judged`): texts and character data between two tags are joined into one
// "T <hex>" line, trimmed of white space at both ends (dropped when nothing is left);
// attribute values are hex and their tabs and line breaks read as blanks, as an XML
// parser normalises them. The python judge prints the same lines.
class Recorder : public vok::XML::Handler {
public:
    explicit Recorder(bool judged = false) : judged_(judged) {}

    std::vector<std::string> events;
    std::set<std::string> reject;  // start tags of these names are answered false

    bool OnXmlStartTag(vok::String const& name, vok::PtrArray<vok::XML::Attribute> const& attributes) override {
        Flush();
        std::string line = (judged_ ? "S " : "<") + Std(name);
        for (auto* a : attributes) {
            std::string value = Std(a->value);
            if (judged_) value = Hex(Normalised(value));
            line += " " + Std(a->name) + "=" + value;
        }
        events.push_back(line);
        return !reject.count(Std(name));
    }
    void OnXmlEndTag(vok::String const& name) override {
        Flush();
        events.push_back((judged_ ? "E " : "/") + Std(name));
    }
    void OnXmlContent(vok::String const& text) override { Text("T:", text); }
    void OnXmlCData(vok::String const& text) override { Text("C:", text); }
    bool OnXmlWrite(vok::XML::Writer&) override { return true; }

    // Ends the judge form's pending text.
    void Flush() {
        if (!judged_) return;
        size_t const first = pending_.find_first_not_of(" \t\n\r");
        if (first != std::string::npos) {
            size_t const last = pending_.find_last_not_of(" \t\n\r");
            events.push_back("T " + Hex(pending_.substr(first, last - first + 1)));
        }
        pending_.clear();
    }

private:
    // An attribute value as an XML parser reads it: line ends become line feeds, then tabs
    // and line feeds become blanks.
    static std::string Normalised(std::string const& value) {
        std::string out;
        for (size_t i = 0; i < value.size(); ++i) {
            char const c = value[i];
            if (c == '\r' && i + 1 < value.size() && value[i + 1] == '\n') continue;
            out += (c == '\t' || c == '\n' || c == '\r') ? ' ' : c;
        }
        return out;
    }

    void Text(char const* kind, vok::String const& text) {
        if (judged_)
            pending_ += Std(text);
        else
            events.push_back(kind + Std(text));
    }

    bool judged_;
    std::string pending_;
};

struct ReadResult {
    bool ok = false;
    std::string error;
};

// Parses the bytes through a memory stream opened for reading.
inline ReadResult Read(std::string const& document, vok::XML::Handler& handler, bool nested = false) {
    auto* stream = new vok::MemoryStream(document.data(), (long long)document.size(), vok::Stream::kRead);
    stream->AddRef();
    vok::String error("unchanged");
    ReadResult result;
    result.ok = vok::XML::PreformRead(stream, &handler, error, nested);
    result.error = Std(error);
    stream->Release();
    return result;
}

// What a writer puts out when `body` drives it.
template <typename Body>
std::string Write(Body&& body) {
    auto* stream = new vok::MemoryStream(vok::Stream::kWrite);
    stream->AddRef();
    {
        vok::XML::Writer writer(stream);
        body(writer);
    }
    std::string const out(stream->GetData().begin(), stream->GetData().end());
    stream->Release();
    return out;
}

// Writes each document to a file of the folder; answers the paths.
inline std::vector<std::string> WriteFiles(TempDir const& dir, std::vector<std::string> const& documents) {
    std::vector<std::string> paths;
    for (size_t i = 0; i < documents.size(); ++i) {
        paths.push_back(dir.file("doc" + std::to_string(i) + ".xml"));
        writeFile(paths.back(), std::vector<unsigned char>(documents[i].begin(), documents[i].end()));
    }
    return paths;
}

// xmllint --noout over the files: true when every one is well-formed.
inline bool XmllintAccepts(std::vector<std::string> const& paths) {
    std::vector<std::string> argv = {"xmllint", "--noout", "--nonet"};
    argv.insert(argv.end(), paths.begin(), paths.end());
    return run(argv).status == 0;
}

}  // namespace vokt::xml
