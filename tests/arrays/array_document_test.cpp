// The array list document as the file module writes and reads it, judged by outside tools:
// xmllint (well-formed, valid against tests/arrays/array_list.rng, and rewritten), python's
// xml.etree (the values it reads), base64 and iconv.
#include "array_file_support.h"

#include <cmath>

namespace {

using namespace filet;
using arrayt::ArrayOf;
using arrayt::BlobOf;

// Each test's folder, scripted dialogs and caught log.
class ArrayDocument : public ::testing::Test {
protected:
    // The document a file module with these blob pins, id and selection saves.
    std::string save(std::vector<MpBlob> const& blobs, std::wstring const& id, int selection, std::string const& name) {
        // The pins are set on an initialized module before the save command, so the written
        // document reflects the id, selection and blobs given.
        auto host = FileModule();
        host.initialize();
        host.set(File::kId, id);
        host.set(File::kSelection, selection);
        SetBlobs(host, File::kPinCount, blobs);
        // The next save dialog answers with this path, so the save command needs no user input.
        dialogs.QueueSave(dir / name);
        host.set(File::kCommand, int(File::kSave));
        // The file as bytes, compared whole or searched by the tests.
        return ReadFile(dir / name);
    }
    // Same as save, but returns the path, for tests that hand the file to outside tools or to
    // load.
    std::string saveDocument(std::vector<MpBlob> const& blobs, std::wstring const& id, int selection,
                             std::string const& name) {
        save(blobs, id, selection, name);
        return dir / name;
    }

    // The blob pins of a file module (id, selection, pins holding `before`) after the file at
    // `path` arrived on its file-name pin.
    std::vector<MpBlob> load(std::string const& path, std::wstring const& id, std::vector<MpBlob> const& before,
                             int selection = -1) {
        // Each load uses a fresh module whose pins are preset to `before`, so a test can see which
        // pins the file changed and which it left.
        auto host = FileModule();
        host.initialize();
        host.set(File::kId, id);
        host.set(File::kSelection, selection);
        SetBlobs(host, File::kPinCount, before);
        // Setting the file-name pin is what makes the module read the file.
        host.set(File::kFileName, Wide(path));
        return Blobs<File>(host);
    }
    std::vector<MpBlob> loadText(std::string const& text, std::wstring const& id, std::vector<MpBlob> const& before,
                                 int selection = -1) {
        // The text is written as loaded.xml in the test's folder, replacing the previous case's
        // file.
        std::string const path = dir / "loaded.xml";
        WriteFile(path, text);
        return load(path, id, before, selection);
    }

    // Temporary folder holding every file a test writes.
    TempDir dir;
    // Holds the queued answers for the save dialogs.
    vok::sys::ScriptedDialogProvider dialogs;
    // Declared after dialogs, so it is built after it and destroyed before it; it installs dialogs
    // as the dialog provider for the fixture's lifetime.
    vok::sys::ScopedDialogProvider scope{dialogs};
    // Collects log output; the round-trip tests expect it empty.
    LogCapture log;
};

// Every written document is expected to start with this exact declaration line.
constexpr char kDeclaration[] = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\" ?>\n";

// Every element with its attributes as python's xml.etree reads them, one line each, children
// indented.
std::string PythonView(std::string const& path) {
    // Prints only tags and attributes, two spaces of indent per depth; element text is never
    // printed.
    static constexpr char kScript[] =
        "import sys, xml.etree.ElementTree as ET\n"
        "def show(e, depth):\n"
        "    print('  ' * depth + e.tag + ''.join(' %s=%s' % (k, v) for k, v in e.attrib.items()))\n"
        "    for c in e: show(c, depth + 1)\n"
        "show(ET.parse(sys.argv[1]).getroot(), 0)\n";
    std::string out;
    // PYTHONIOENCODING makes non-ASCII values print as UTF-8 so they compare with the literals
    // below; a non-zero exit fails the test.
    EXPECT_EQ(Shell("PYTHONIOENCODING=utf-8 python3 -c " + Quote(kScript) + " " + Quote(path), &out), 0);
    return out;
}

TEST_F(ArrayDocument, TheBankExampleIsWrittenByteForByte) {
    // Whole-document example: tab indentation, a count attribute, and 2.0f written as "2".
    std::string const text = save({ArrayOf<float>({0.5f, 2.0f})}, L"bank", -1, "bank.xml");
    EXPECT_EQ(text, std::string(kDeclaration) +
                        "<arraylist id=\"bank\">\n"
                        "\t<array count=\"2\" datatype=\"float\">\n"
                        "\t\t<item value=\"0.5\"/>\n"
                        "\t\t<item value=\"2\"/>\n"
                        "\t</array>\n"
                        "</arraylist>\n");
}

TEST_F(ArrayDocument, PythonReadsEveryKindOfElementInPinOrder) {
    RequireTools({"python3"});
    // Thirteen pins but eleven elements are expected: the empty pin and the blob with another tag
    // write nothing, and the rest keep pin order.
    std::vector<MpBlob> const blobs = {
        ArrayOf<float>({1.0f / 3.0f, -3.0f}),
        MpBlob(),  // an empty pin writes nothing
        Waveform({0.25f, -1.0f, 1e-07f}),
        BlobValue::CreateBlob(7),
        ArrayOf<bool>({true, false}),
        BlobOf("XXXX\x08\0\0\0"),  // another tag writes nothing
        Curve({2.0f}),
        ArrayOf<std::wstring>({L"a & b", L"Привет, 中文"}),
        BlobValue::CreateBlob(std::wstring(L"<x y='z'>")),
        BlobValue::CreateBlob(1.5f),
        BlobValue::CreateBlob(false),
        ArrayOf<int>({-12, 0}),
        BlobValue::CreateBlob(Bytes(3)),
    };
    std::string const path = saveDocument(blobs, L"mix", -1, "mix.xml");
    // 1/3 comes out as 0.333333, six significant digits; python returns escaped text such as "a &
    // b" and "<x y='z'>" unescaped.
    EXPECT_EQ(PythonView(path),
              "arraylist id=mix\n"
              "  array count=2 datatype=float\n"
              "    item value=0.333333\n"
              "    item value=-3\n"
              "  waveform length=3\n"
              "    item value=0.25\n"
              "    item value=-1\n"
              "    item value=1e-07\n"
              "  extra datatype=int value=7\n"
              "  array count=2 datatype=bool\n"
              "    item value=true\n"
              "    item value=false\n"
              "  curve length=1\n"
              "    item value=2\n"
              "  array count=2 datatype=string\n"
              "    item value=a & b\n"
              "    item value=Привет, 中文\n"
              "  extra datatype=string value=<x y='z'>\n"
              "  extra datatype=float value=1.5\n"
              "  extra datatype=bool value=false\n"
              "  array count=2 datatype=int\n"
              "    item value=-12\n"
              "    item value=0\n"
              "  extra datatype=blob value=CzBV \n");  // the line feed read as a blank
}

// With a selection the root becomes selection: each array writes only its item at that index,
// waveforms write nothing, and extras are written whole.
TEST_F(ArrayDocument, SelectionsWriteOneItemPerArrayAndEveryExtra) {
    RequireTools({"python3"});
    std::vector<MpBlob> const blobs = {ArrayOf<std::wstring>({L"a", L"b", L"c"}), Waveform({1.0f}), BlobValue::CreateBlob(7),
                                       ArrayOf<float>({0.5f, 0.25f})};
    EXPECT_EQ(PythonView(saveDocument(blobs, L"s", 1, "one.xml")),
              "selection id=s\n"
              "  item datatype=string value=b\n"
              "  extra datatype=int value=7\n"
              "  item datatype=float value=0.25\n");
    // Index 5 is past both arrays, so their item elements are written without a value.
    EXPECT_EQ(PythonView(saveDocument(blobs, L"s", 5, "five.xml")),
              "selection id=s\n"
              "  item datatype=string\n"
              "  extra datatype=int value=7\n"
              "  item datatype=float\n");
}

// A blob the decoders reject keeps its element, empty, so the elements after it keep their
// pins; an "ARAY" of an unknown type gives its count only.
TEST_F(ArrayDocument, RejectedBlobsWriteTheirElementEmpty) {
    // Each of the three blobs is given a smaller size than its content needs, which the decoders
    // reject.
    MpBlob cut = ArrayOf<int>({1, 2, 3});
    cut.setValueRaw(cut.getSize() - 2, cut.getData());
    MpBlob wave = Waveform({1.0f, 2.0f});
    wave.setValueRaw(wave.getSize() - 1, wave.getData());
    MpBlob value = BlobValue::CreateBlob(std::wstring(L"long text"));
    value.setValueRaw(value.getSize() - 4, value.getData());
    MpBlob const unknown = BlobOf(std::string_view("ARAY\x08\0\0\0\x09\0\0\0\x05\0\0\0", 16));
    // The trailing intact array shows that the rejected ones still took one element each.
    std::string const text = save({cut, wave, value, unknown, ArrayOf<int>({4})}, L"r", -1, "rejected.xml");
    EXPECT_EQ(text, std::string(kDeclaration) +
                        "<arraylist id=\"r\">\n"
                        "\t<array count=\"0\" datatype=\"int\"/>\n"
                        "\t<waveform length=\"0\"/>\n"
                        "\t<extra/>\n"
                        "\t<array count=\"5\"/>\n"
                        "\t<array count=\"1\" datatype=\"int\">\n"
                        "\t\t<item value=\"4\"/>\n"
                        "\t</array>\n"
                        "</arraylist>\n");
    // Five pins preset to "old" show which elements overwrite their pin on reading.
    std::vector<MpBlob> const read = load(dir / "rejected.xml", L"r", std::vector<MpBlob>(5, BlobOf("old")));
    // Empty elements read back as empty values of their kind, and the empty extra as an empty
    // blob.
    EXPECT_EQ(read[0], ArrayOf<int>({}));
    EXPECT_EQ(read[1], Waveform({}));
    EXPECT_EQ(read[2], MpBlob());
    EXPECT_EQ(read[3], BlobOf("old"));  // no datatype: no pin changes
    EXPECT_EQ(read[4], ArrayOf<int>({4}));
}

TEST_F(ArrayDocument, BlobsAreBase64InLinesOf72AsBase64Writes) {
    RequireTools({"base64"});
    // 0 bytes, a partial line, exactly 72 characters (54 bytes), and more than one line.
    for (size_t n : {size_t(0), size_t(3), size_t(54), size_t(100)}) {
        SCOPED_TRACE(n);
        MpBlob const blob = Bytes(n);
        std::string const text = save({ArrayOf<MpBlob>({blob})}, L"b", -1, "blob.xml");
        // 13 is the length of `<item value="`; the value runs to the next quote.
        size_t const start = text.find("<item value=\"") + 13;
        std::string const value = text.substr(start, text.find('"', start) - start);
        // The raw bytes for the base64 tool; zero bytes gives an empty file.
        WriteFile(dir / "bytes", n ? std::string(reinterpret_cast<char const*>(blob.getData()), n) : std::string());
        std::string expected;
        // The tool's output ends in a line feed, so the attribute value must carry one too.
        ASSERT_EQ(Shell("base64 -w 72 " + Quote(dir / "bytes"), &expected), 0);
        EXPECT_EQ(value, expected);
        if (n == 100) {
            // 100 bytes give 136 characters: a 72-character line, a line feed, then the last 64 at
            // offset 73, and a closing line feed.
            EXPECT_EQ(value, expected.substr(0, 72) + "\n" + expected.substr(73, 64) + "\n");
        }
    }
}

// Saved and opened again in a module with the same id, every blob comes back as it was.
TEST_F(ArrayDocument, EveryKindRoundTrips) {
    // Covers every array item type, empty arrays, waveform, curve and every extra type, with
    // integer limits and texts that need escaping.
    std::vector<MpBlob> const blobs = {
        ArrayOf<float>(arrayt::Member<float>::Values()),
        ArrayOf<int>({INT32_MIN, -1, 0, INT32_MAX}),
        ArrayOf<bool>(arrayt::Member<bool>::Values()),
        ArrayOf<std::wstring>({L"", L"&<>\"'", L"Müller", L"Привет", L"中文", L"Mix – 2", L"tab\there\nline\r"}),
        ArrayOf<MpBlob>({MpBlob(), Bytes(3), Bytes(100), BlobOf("ARAY")}),
        ArrayOf<float>({}),
        Waveform({0.5f, -0.25f, 1e-07f}),
        Curve({}),
        BlobValue::CreateBlob(-2.5f),
        BlobValue::CreateBlob(-7),
        BlobValue::CreateBlob(true),
        BlobValue::CreateBlob(std::wstring(L"Ünïcödé – ok")),
        BlobValue::CreateBlob(Bytes(80)),
    };
    // A Cyrillic id checks that the id itself survives writing and matching.
    std::string const path = saveDocument(blobs, L"Банк", -1, "all.xml");
    // Empty pins in the same number, so every value read must come from the file.
    EXPECT_EQ(load(path, L"Банк", std::vector<MpBlob>(blobs.size())), blobs);
    // A clean round trip logs nothing.
    EXPECT_TRUE(log.lines().empty());
}

// Characters XML cannot carry become "?", as control bytes do; the rest is kept.
TEST_F(ArrayDocument, TextsKeepEveryCharacterXmlCanCarry) {
    // A control character, DEL, é, a lone surrogate, U+FFFE and the euro sign.
    std::wstring const odd = {L'a', L'\x01', L'b', L'\x7F', L'\xE9', wchar_t(0xD800), wchar_t(0xFFFE), wchar_t(0x20AC)};
    // Only 0x01, the surrogate and U+FFFE become "?"; DEL, é and the euro sign are kept.
    std::wstring const kept = {L'a', L'?', L'b', L'\x7F', L'\xE9', L'?', L'?', wchar_t(0x20AC)};
    std::string const path = saveDocument({ArrayOf<std::wstring>({odd}), BlobValue::CreateBlob(odd)}, L"t", -1, "odd.xml");
    EXPECT_EQ(load(path, L"t", {MpBlob(), MpBlob()}),
              (std::vector<MpBlob>{ArrayOf<std::wstring>({kept}), BlobValue::CreateBlob(kept)}));
}

TEST_F(ArrayDocument, EveryDocumentWrittenIsValid) {
    RequireTools({"xmllint"});
    // Used as the id too, so the id attribute is checked with markup characters, multilingual text
    // and control characters.
    std::wstring const texts = L"& < > \" ' Ünï Привет 中文 \x01\x1F\x7F end";
    // Includes an empty pin set, non-finite floats, every extra kind, and two hand-made blobs with
    // unusual headers.
    std::vector<std::vector<MpBlob>> const sets = {
        {},
        {ArrayOf<float>({0.5f, -1e30f, std::nanf(""), INFINITY}), ArrayOf<int>({1, -2}), ArrayOf<bool>({true})},
        {ArrayOf<std::wstring>({texts, L""}), ArrayOf<MpBlob>({MpBlob(), Bytes(100)})},
        {Waveform({1.0f, 2.0f}), Curve({}), Waveform({})},
        {BlobValue::CreateBlob(1.0f), BlobValue::CreateBlob(2), BlobValue::CreateBlob(true),
         BlobValue::CreateBlob(texts), BlobValue::CreateBlob(Bytes(3)),
         BlobOf(std::string_view("VALE\x04\0\0\0\x09\0\0\0", 12))},
        {BlobOf(std::string_view("ARAY\x08\0\0\0\x09\0\0\0\x02\0\0\0", 16)), ArrayOf<float>({})},
    };
    std::string files;
    int k = 0;
    for (auto const& blobs : sets) {
        // -1 writes an arraylist; 0, 1 and 7 write selections, 7 past every array.
        for (int selection : {-1, 0, 1, 7}) {
            std::string const name = "doc" + std::to_string(k++) + ".xml";
            save(blobs, texts, selection, name);
            files += " " + Quote(dir / name);
        }
    }
    std::string out;
    // First only well-formedness, then validity against the schema, each over all 24 files in one
    // call; the tool's messages are printed on failure.
    EXPECT_EQ(Shell("xmllint --noout" + files + " 2>&1", &out), 0) << out;
    EXPECT_EQ(Shell("xmllint --noout --relaxng " + Quote(Schema()) + files + " 2>&1", &out), 0) << out;
}

// Reading rules, each a document and the pins before and after.
TEST_F(ArrayDocument, ReadingFollowsTheDocumentsElements) {
    // Every case loads into a module whose id is "doc".
    MpBlob const old = BlobOf("old");
    struct Case {
        char const* name;
        std::string body;
        int selection;
        std::vector<MpBlob> before;
        std::vector<MpBlob> after;
    };
    // Cases: names, attributes and datatype match in any letter case; another id, no id or another
    // root changes nothing; a count larger than the items is ignored; only "true" in any case and
    // "1" give true; numbers take their leading part, so " 2e3x" is 2000, "x" is 0 and "7.9" is 7;
    // base64 skips foreign characters; items outside an array are ignored; a selection writes its
    // item into each array at the index and leaves arrays it does not reach.
    std::vector<Case> const cases = {
        {"id in another letter case", "<ArrayList ID=\"DOC\"><Array Count=\"1\" DataType=\"INT\"><Item Value=\"5\"/></Array></ArrayList>", -1,
         {old}, {ArrayOf<int>({5})}},
        {"another id", "<arraylist id=\"other\"><array datatype=\"int\"><item value=\"5\"/></array></arraylist>", -1, {old}, {old}},
        {"no id", "<arraylist><array datatype=\"int\"><item value=\"5\"/></array></arraylist>", -1, {old}, {old}},
        {"another root", "<list id=\"doc\"><array datatype=\"int\"><item value=\"5\"/></array></list>", -1, {old}, {old}},
        {"count above the items", "<arraylist id=\"doc\"><array count=\"10\" datatype=\"float\"><item value=\"1\"/><item value=\"2\"/><item value=\"3\"/></array></arraylist>", -1,
         {old}, {ArrayOf<float>({1, 2, 3})}},
        {"a forged count", "<arraylist id=\"doc\"><array count=\"2147483647\" datatype=\"int\"><item value=\"1\"/><item value=\"2\"/><item value=\"3\"/></array><waveform length=\"2147483647\"/></arraylist>", -1,
         {old, old}, {ArrayOf<int>({1, 2, 3}), Waveform({})}},
        {"an unknown datatype", "<arraylist id=\"doc\"><array count=\"1\" datatype=\"double\"><item value=\"1\"/></array><array datatype=\"int\"><item value=\"2\"/></array></arraylist>", -1,
         {old, old}, {old, ArrayOf<int>({2})}},
        {"bools", "<arraylist id=\"doc\"><array datatype=\"bool\"><item value=\"TRUE\"/><item value=\"1\"/><item value=\"yes\"/><item value=\"0\"/><item value=\"true \"/><item/></array></arraylist>", -1,
         {old}, {ArrayOf<bool>({true, true, false, false, false, false})}},
        {"numbers", "<arraylist id=\"doc\"><array datatype=\"float\"><item value=\"0.333333\"/><item value=\" 2e3x\"/><item value=\"x\"/></array><array datatype=\"int\"><item value=\"-42\"/><item value=\"7.9\"/></array></arraylist>", -1,
         {old, old}, {ArrayOf<float>({0.333333f, 2000.0f, 0.0f}), ArrayOf<int>({-42, 7})}},
        {"blob junk", "<arraylist id=\"doc\"><array datatype=\"blob\"><item value=\"@@ QUJD\n!\"/><item value=\"%%%\"/></array></arraylist>", -1,
         {old}, {ArrayOf<MpBlob>({BlobOf("ABC"), MpBlob()})}},
        {"waveform and curve", "<arraylist id=\"doc\"><curve length=\"1\"><item value=\"0.5\"/></curve><waveform><item value=\"1\"/><item value=\"2\"/></waveform></arraylist>", -1,
         {old, old}, {Curve({0.5f}), Waveform({1.0f, 2.0f})}},
        {"items outside an array", "<arraylist id=\"doc\"><item value=\"1\"/><array datatype=\"int\"/><item value=\"2\"/></arraylist>", -1,
         {old}, {ArrayOf<int>({})}},
        {"extras", "<arraylist id=\"doc\"><extra datatype=\"string\" value=\"Привет\"/><extra datatype=\"nothing\" value=\"1\"/><extra value=\"1\"/></arraylist>", -1,
         {old, old, old}, {BlobValue::CreateBlob(std::wstring(L"Привет")), MpBlob(), MpBlob()}},
        {"elements beyond the pins", "<arraylist id=\"doc\"><extra datatype=\"int\" value=\"1\"/><extra datatype=\"int\" value=\"2\"/></arraylist>", -1,
         {old}, {BlobValue::CreateBlob(1)}},
        {"a selection inside the array", "<selection id=\"doc\"><item datatype=\"int\" value=\"9\"/><extra datatype=\"bool\" value=\"true\"/><item datatype=\"int\"/></selection>", 1,
         {ArrayOf<int>({1, 2}), old, ArrayOf<int>({3, 4})}, {ArrayOf<int>({1, 9}), BlobValue::CreateBlob(true), ArrayOf<int>({3, 4})}},
        {"a selection beyond the array", "<selection id=\"doc\"><item datatype=\"int\" value=\"9\"/></selection>", 2,
         {ArrayOf<int>({1, 2})}, {ArrayOf<int>({1, 2})}},
        {"a selection in the document's datatype", "<selection id=\"doc\"><item datatype=\"string\" value=\"x\"/><item datatype=\"float\" value=\"1\"/></selection>", 0,
         {ArrayOf<int>({1, 2}), ArrayOf<MpBlob>({old})}, {ArrayOf<std::wstring>({L"x", L"2"}), ArrayOf<MpBlob>({old})}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        // The declaration is prepended so each body is read as a complete document.
        EXPECT_EQ(loadText(std::string(kDeclaration) + c.body, L"doc", c.before, c.selection), c.after);
    }
}

// What other tools make of our documents reads as the original does.
TEST_F(ArrayDocument, DocumentsRewrittenByOtherToolsReadTheSame) {
    // Each rewrite is read with the same id into blank pins and must give the original blobs.
    RequireTools({"xmllint", "iconv"});
    std::vector<MpBlob> const blobs = {
        ArrayOf<float>({0.5f, -2.0f}),
        ArrayOf<std::wstring>({L"& < > \" '", L"Ünï Привет 中文"}),
        ArrayOf<MpBlob>({Bytes(100), MpBlob()}),
        Waveform({1.0f}),
        BlobValue::CreateBlob(std::wstring(L"Mix – 2")),
        BlobValue::CreateBlob(Bytes(3)),
    };
    std::string const path = saveDocument(blobs, L"Банк", -1, "original.xml");
    std::vector<MpBlob> const blank(blobs.size());
    // ASSERT first checks that the unrewritten file round-trips, so later failures point at the
    // rewrite.
    ASSERT_EQ(load(path, L"Банк", blank), blobs);
    // Reformatted, canonical form, and two re-encodings as UTF-16, one by xmllint and one by
    // iconv.
    for (char const* command : {"xmllint --format", "xmllint --c14n", "xmllint --encode UTF-16", "iconv -f UTF-8 -t UTF-16"}) {
        SCOPED_TRACE(command);
        std::string const rewritten = dir / "rewritten.xml";
        ASSERT_EQ(Shell(std::string(command) + " " + Quote(path) + " > " + Quote(rewritten)), 0);
        EXPECT_EQ(load(rewritten, L"Банк", blank), blobs);
    }
    // None of the rewritten files caused a logged problem.
    EXPECT_TRUE(log.lines().empty());
}

}  // namespace
