// Reads any bytes as an XML document, in flat and in nested mode. In flat mode every report
// is mirrored through a writer; when the input read without an error, the document the
// writer made must read back without one too: the writer never writes anything malformed,
// whatever names and texts it is handed.
#include "foundation/strarray.h"
#include "foundation/stream.h"
#include "foundation/xmlreader.h"
#include "foundation/xmlwriter.h"

#include <cstddef>
#include <cstdint>

namespace {

void Check(bool ok) {
    if (!ok) __builtin_trap();
}

// Writes what it is told into a writer.
class Mirror : public vok::XML::Handler {
public:
    explicit Mirror(vok::XML::Writer& writer) : writer_(writer) {}

    bool OnXmlStartTag(vok::String const& name, vok::PtrArray<vok::XML::Attribute> const& attributes) override {
        // A name the writer refuses is kept as an empty entry, so that its end closes nothing.
        bool const started = writer_.StartTag(name);
        wroteRoot |= started;
        open_.Insert(0, started ? name : vok::String());
        for (auto* a : attributes) writer_.Attribute(a->name, a->value);
        return true;
    }
    // The reader does not compare end tags with start tags: an end tag ends the innermost
    // element whatever its name.
    void OnXmlEndTag(vok::String const&) override {
        if (open_.GetCount() == 0) return;
        vok::String const name = open_.Get(0);
        open_.Remove(0);
        if (!name.IsEmpty()) writer_.EndTag(name);
    }
    void OnXmlContent(vok::String const& text) override { writer_.Content(text); }
    void OnXmlCData(vok::String const& text) override { writer_.CData(text); }
    bool OnXmlWrite(vok::XML::Writer&) override { return true; }

    bool wroteRoot = false;

private:
    vok::XML::Writer& writer_;
    vok::StrArray open_;
};

// Nested mode: children of short names get this handler again, others none; names of odd
// length are rejected.
class Tree : public vok::XML::Handler {
public:
    bool OnXmlStartTag(vok::String const& name, vok::PtrArray<vok::XML::Attribute> const& attributes) override {
        for (auto* a : attributes) Check(a != nullptr);
        return name.GetLength() % 2 == 0;
    }
    void OnXmlEndTag(vok::String const&) override {}
    vok::XML::Handler* OnXmlChildTag(vok::String const& name) override { return name.GetLength() < 3 ? this : nullptr; }
    bool OnXmlWrite(vok::XML::Writer&) override { return true; }
};

// Accepts everything.
class Sink : public vok::XML::Handler {
public:
    bool OnXmlStartTag(vok::String const&, vok::PtrArray<vok::XML::Attribute> const&) override { return true; }
    void OnXmlEndTag(vok::String const&) override {}
    bool OnXmlWrite(vok::XML::Writer&) override { return true; }
};

bool ReadBytes(void const* data, long long size, vok::XML::Handler& handler, bool nested, vok::String& error) {
    vok::RefPtr<vok::Stream> stream(new vok::MemoryStream(data, size, vok::Stream::kRead));
    return vok::XML::PreformRead(stream.Get(), &handler, error, nested);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
    vok::String error;

    vok::RefPtr<vok::MemoryStream> written(new vok::MemoryStream(vok::Stream::kWrite));
    bool wroteRoot = false;
    bool readWell = false;
    {
        vok::XML::Writer writer(written.Get());
        writer.StartDocument("UTF-8", true);
        Mirror mirror(writer);
        readWell = ReadBytes(data, (long long)size, mirror, false, error);
        writer.EndDocument();
        wroteRoot = mirror.wroteRoot;
    }
    if (readWell && wroteRoot) {
        auto const& bytes = written->GetData();
        Sink sink;
        Check(ReadBytes(bytes.data(), (long long)bytes.size(), sink, false, error));
        Check(error.IsEmpty());
    }

    Tree tree;
    ReadBytes(data, (long long)size, tree, true, error);
    return 0;
}
