/*
 * Writes the blob pins to one XML document and reads such a document back onto them, through the
 * writer and reader callbacks that vok::XML::PreformWrite and PreformRead call on this object.
 * Writing walks the blob pins in order, and each blob's tag and type code pick the element it
 * becomes. Reading is a small state machine: a root start tag sets loadingList_ or
 * loadingSelection_, and each array, waveform, curve, extra or selection item moves elementIndex_
 * to the next blob pin. Items collect in the accumulator that datatype_ selects, and the element's
 * end tag turns that accumulator into the pin's blob. resetReading runs around each read so that
 * one read's state never reaches the next.
 */
#include "modules/arrays/array_list_document.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <type_traits>

#include "modules/types/curveblobs.h"
#include "foundation/cpufeature.h"
#include "foundation/stream.h"
#include "foundation/text.h"

using vok::String;
using vok::XML::Attribute;
using Attributes = vok::PtrArray<vok::XML::Attribute>;

namespace {

// The datatype names by "ARAY" / "VALE" type code.
constexpr char const* kDatatypeNames[] = {nullptr, "float", "int", "bool", "string", "blob"};
// Base64 lines of the blob values.
constexpr int kBase64LineLength = 72;

// A tag that carries T as a type, so the generic lambdas given to WithType can name the element
// type as decltype(type)::Value.
template <typename T>
struct Type {
    using Value = T;
};

// Calls f(Type<T>{}) for the element type of a type code 1 ... 5; nothing for another code.
template <typename F>
void WithType(int32_t code, F&& f) {
    switch (code) {
        case 1: f(Type<float>{}); break;
        case 2: f(Type<int>{}); break;
        case 3: f(Type<bool>{}); break;
        case 4: f(Type<std::wstring>{}); break;
        case 5: f(Type<MpBlob>{}); break;
        default: break;
    }
}

// Reads four bytes at offset as a little-endian 32-bit word: the loop starts at the highest byte
// and shifts each lower one in, so the bytes 08 00 00 00 read as 8; every caller here first checks
// that offset + 4 fits the blob.
int32_t Word(MpBlob const& blob, int32_t offset) {
    uint32_t w = 0;
    for (int i = 3; i >= 0; --i) w = (w << 8) | blob.getData()[offset + i];
    return int32_t(w);
}

// Compares the blob's first four bytes with the tag; WriteBlob calls it only on blobs of at least
// 8 bytes.
bool HasTag(MpBlob const& blob, char const* tag) { return std::memcmp(blob.getData(), tag, 4) == 0; }

// Case-insensitive lookup that skips null entries; with duplicate names the first one wins, and
// null means the attribute is absent.
Attribute const* Find(Attributes const& attributes, char const* name) {
    for (Attribute const* a : attributes)
        if (a && a->name.EqualsIgnoreCase(name)) return a;
    return nullptr;
}

// The type code a datatype attribute names; -1 for none of the five.
int32_t DatatypeCode(Attribute const* datatype) {
    if (!datatype) return -1;
    // Starts at 1, so the null name at index 0 is never compared; the match ignores case, so
    // "Float" also gives 1.
    for (int32_t code = 1; code <= 5; ++code)
        if (datatype->value.EqualsIgnoreCase(kDatatypeNames[code])) return code;
    return -1;
}

// Folds only A to Z, so any other character must match exactly in SameId.
wchar_t AsciiLower(wchar_t c) { return (c >= L'A' && c <= L'Z') ? wchar_t(c + (L'a' - L'A')) : c; }

// The document's id against the id pin's text, ASCII letters in any case.
bool SameId(std::wstring const& pin, Attribute const* id) {
    std::wstring const empty;
    // A missing id attribute compares as empty text, so it matches only an empty id pin.
    std::wstring const& text = id ? id->wideValue : empty;
    // The lengths are compared first, so the loop can index both texts at the same positions.
    if (text.size() != pin.size()) return false;
    for (size_t i = 0; i < text.size(); ++i)
        if (AsciiLower(text[i]) != AsciiLower(pin[i])) return false;
    return true;
}

// --- Writing values ----------------------------------------------------------------------

void WriteValue(vok::XML::Writer& w, float v) { w.Attribute("value", v); }
void WriteValue(vok::XML::Writer& w, int v) { w.Attribute("value", v); }
void WriteValue(vok::XML::Writer& w, bool v) { w.Attribute("value", v); }
void WriteValue(vok::XML::Writer& w, std::wstring const& v) { w.Attribute("value", v); }
// The blob's bytes become Base64 broken into lines of kBase64LineLength characters; a result of
// zero or less writes an empty value attribute.
void WriteValue(vok::XML::Writer& w, MpBlob const& v) {
    vok::Buffer<unsigned char> in(v.getData(), v.getSize(), 8);
    vok::Buffer<char> out;
    int const n = vok::Text::ToBase64(&out, &in, kBase64LineLength);
    w.Attribute("value", n > 0 ? String(out.Items(), n) : String());
}

// An "ARAY" blob of type T: the whole array, or the item at s with its datatype. A blob the
// decoder rejects writes the element empty.
template <typename T>
void WriteArray(vok::XML::Writer& w, MpBlob const& blob, int32_t s) {
    using E = vok::ArrayElement<T>;
    typename E::Array items;
    // Decode's result is not checked here: whatever items it leaves, none for a rejected blob, are
    // what gets written.
    E::Decode(blob, items);
    char const* const datatype = kDatatypeNames[E::kTypeCode];
    // A negative selection writes the whole array; otherwise only item s is written.
    if (s < 0) {
        w.StartTag("array");
        w.Attribute("count", int(items.Count()));
        w.Attribute("datatype", datatype);
        for (int32_t i = 0; i < items.Count(); ++i) {
            w.StartTag("item");
            WriteValue(w, E::Ref(items, i));
            w.EndTag("item");
        }
        w.EndTag("array");
    } else {
        w.StartTag("item");
        w.Attribute("datatype", datatype);
        // When s lies past the end, the item is written without a value; startSelection still
        // counts it, so the elements after it keep their pins.
        if (s < items.Count()) WriteValue(w, E::Ref(items, s));
        w.EndTag("item");
    }
}

// A "WAVE" or "CRVE" blob as its element (empty when the blob is rejected).
template <typename Codec>
void WriteFloatList(vok::XML::Writer& w, MpBlob const& blob, char const* element) {
    vok::Buffer<float> values;
    // A rejected blob is written as an element with length 0 rather than being left out, so the
    // pin order holds on reading.
    if (!Codec::Read(blob, &values)) values.SetSize(0);
    w.StartTag(element);
    w.Attribute("length", values.Size());
    for (int i = 0; i < values.Size(); ++i) {
        w.StartTag("item");
        WriteValue(w, values.Item(i));
        w.EndTag("item");
    }
    w.EndTag(element);
}

// A "VALE" blob as an extra; its value only when the blob decodes in its own type.
void WriteExtra(vok::XML::Writer& w, MpBlob const& blob) {
    w.StartTag("extra");
    // The type code sits in bytes 8 to 11. A shorter blob, an unknown code or a failed unpack
    // writes a bare extra, which assignExtra reads back as an empty blob.
    if (blob.getSize() >= 12) {
        WithType(Word(blob, 8), [&](auto type) {
            using T = typename decltype(type)::Value;
            using E = vok::ArrayElement<T>;
            T value = E::Zero();
            if (!E::Unpack(blob, value)) return;
            w.Attribute("datatype", kDatatypeNames[E::kTypeCode]);
            WriteValue(w, value);
        });
    }
    w.EndTag("extra");
}

void WriteBlob(vok::XML::Writer& w, MpBlob const& blob, int32_t s) {
    // Both the tag and the word after it must be present.
    if (blob.getSize() < 8) return;
    // The word after the tag must be 8 for ARAY, WAVE and CRVE and 4 for VALE; any other
    // combination writes nothing.
    int32_t const word = Word(blob, 4);
    if (HasTag(blob, "ARAY") && word == 8) {
        // A blob too short to hold a type reads as type 0 and takes the unknown-type branch below.
        int32_t const type = blob.getSize() >= 12 ? Word(blob, 8) : 0;
        if (type >= 1 && type <= 5) {
            WithType(type, [&](auto t) { WriteArray<typename decltype(t)::Value>(w, blob, s); });
        } else if (s < 0) {
            // A type no reader knows: the count alone.
            w.StartTag("array");
            // The count comes from bytes 12 to 15 and is written only when the blob holds them.
            w.Attribute("count", int(blob.getSize() >= 16 ? Word(blob, 12) : 0));
            w.EndTag("array");
        } else {
            w.StartTag("item");
            w.EndTag("item");
        }
    } else if (HasTag(blob, "WAVE") && word == 8) {
        // Waveforms and curves have no per-item form, so a selection document leaves them out, and
        // startSelection gives them no pin position either.
        if (s < 0) WriteFloatList<BlobWaveform>(w, blob, "waveform");
    } else if (HasTag(blob, "CRVE") && word == 8) {
        if (s < 0) WriteFloatList<BlobCurve>(w, blob, "curve");
    } else if (HasTag(blob, "VALE") && word == 4) {
        WriteExtra(w, blob);
    }
}

// --- Reading values ----------------------------------------------------------------------

// The value attribute read as a T (a missing one reads as the empty text).
template <typename T>
T ParseValue(Attribute const* a) {
    String const text = a ? a->value : String();
    if constexpr (std::is_same_v<T, float>) {
        return text.ValueFloat();
    } else if constexpr (std::is_same_v<T, int>) {
        return text.ValueInt32();
    } else if constexpr (std::is_same_v<T, bool>) {
        return text.ValueBool();
    } else if constexpr (std::is_same_v<T, std::wstring>) {
        // Text is taken from the attribute's wide value, not from the 8-bit String, so characters
        // beyond U+00FF survive.
        return a ? a->wideValue : std::wstring();
    } else {
        vok::Buffer<unsigned char> bytes;
        int const n = vok::Text::FromBase64(&bytes, text, text.GetLength());
        // An empty or undecodable value (n <= 0) gives an empty blob.
        return n > 0 ? MpBlob(n, bytes.Items()) : MpBlob();
    }
}

}  // namespace

// ---------------------------------------------------------------------------------------

namespace vok {

bool ToLatin1Exactly(std::wstring const& text, String& out) {
    std::string bytes(text.size(), '\0');
    for (size_t i = 0; i < text.size(); ++i) {
        // Rejects at the first character that does not fit, and also when the text exceeds
        // String::kMaxLength; `out` is assigned only on success.
        if (text[i] <= 0 || text[i] > 0xFF) return false;
        bytes[i] = char(text[i]);
    }
    if (bytes.size() > size_t(String::kMaxLength)) return false;
    out = String(bytes.data(), int(bytes.size()));
    return true;
}

String ToLatin1Shown(std::wstring const& text) {
    // The text is cut at String::kMaxLength characters before conversion, so a longer text is
    // shown shortened.
    std::string bytes(std::min(text.size(), size_t(String::kMaxLength)), '\0');
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = (text[i] <= 0 || text[i] > 0xFF) ? '?' : char(text[i]);
    return String(bytes.data(), int(bytes.size()));
}

std::wstring ToWide(String const& text) {
    std::wstring wide(size_t(text.GetLength()), L'\0');
    // Each byte is widened through unsigned char, so 0x80 to 0xFF become U+0080 to U+00FF rather
    // than negative values.
    for (size_t i = 0; i < wide.size(); ++i) wide[i] = wchar_t((unsigned char)text[int(i)]);
    return wide;
}

}  // namespace vok

SemGuiArrayFileBase::SemGuiArrayFileBase(gmpi::IMpUnknown* host, int32_t firstBlobPin)
    : MpGuiBase(host), firstBlobPin_(firstBlobPin) {}

gmpi::ReturnCode SemGuiArrayFileBase::setPin(int32_t pinIndex, int32_t voice, int32_t size, void const* data) {
    // Pins from firstBlobPin_ on are made here, on first address, before the base class stores the
    // value.
    if (pinIndex >= firstBlobPin_) makeBlobPins(pinIndex);
    return MpGuiBase::setPin(pinIndex, voice, size, data);
}

void SemGuiArrayFileBase::makeBlobPins(int32_t pinIndex) {
    // With firstBlobPin_ 3 and pinIndex 5, wanted is 3, so pins 3, 4 and 5 are made if they do not
    // exist yet.
    int32_t const wanted = pinIndex - firstBlobPin_ + 1;
    if (wanted > kMaxBlobPins) return;
    while (blobPins_.Count() < wanted) {
        // The unique_ptr owns the pin until Add accepts it, so a failed allocation or Add frees it
        // and stops the loop; the pin id follows from the count just grown, so pins are made in id
        // order without gaps.
        std::unique_ptr<BlobGuiPin> pin(new (std::nothrow) BlobGuiPin);
        if (!pin || !blobPins_.Add(pin.get())) return;
        BlobGuiPin* const made = pin.release();
        initializePin(firstBlobPin_ + blobPins_.Count() - 1, *made);
    }
}

// --- Writing -----------------------------------------------------------------------------

bool SemGuiArrayFileBase::OnXmlWrite(vok::XML::Writer& writer) {
    // A negative selection writes the whole arrays under "arraylist"; any other value writes the
    // item it chooses under "selection".
    int32_t const s = Selection.getValue();
    char const* const root = s < 0 ? "arraylist" : "selection";
    writer.StartDocument("UTF-8", true);
    writer.StartTag(root);
    writer.Attribute("id", Id.getValue());
    for (int32_t n = 0; n < blobPins_.Count(); ++n)
        if (BlobGuiPin const* pin = blobPins_.Item(n)) WriteBlob(writer, pin->getValue(), s);
    writer.EndTag(root);
    writer.EndDocument();
    return true;
}

SemGuiArrayFileBase::SaveResult SemGuiArrayFileBase::saveDocument(vok::File const& file) {
    // The document is built in memory first, so the file is touched only once the whole document
    // exists.
    vok::RefPtr<vok::MemoryStream> document(new vok::MemoryStream(vok::Stream::kWrite));
    String error;
    if (!vok::XML::PreformWrite(document.Get(), this, error)) {
        vok::Log::Debug("error: %s", static_cast<char const*>(error));
        return SaveResult::kNotWritten;
    }
    // The stream's own failure flag is checked apart from PreformWrite's result, and running out
    // of memory is the logged cause.
    if (document->HasWriteFailed()) {
        vok::Log::Debug("error: %s", "Not enough memory.");
        return SaveResult::kNotWritten;
    }
    auto const& bytes = document->GetData();
    SaveResult const result = file.ReplaceWithData(bytes.data(), (long long)bytes.size());
    if (result == SaveResult::kNotCreated)
        vok::Log::Debug("error: Cannot create %s", static_cast<char const*>(file.GetFullPath()));
    else if (result == SaveResult::kNotWritten)
        vok::Log::Debug("error: Cannot write %s", static_cast<char const*>(file.GetFullPath()));
    return result;
}

// --- Reading -----------------------------------------------------------------------------

bool SemGuiArrayFileBase::loadDocument(vok::File const& file) {
    vok::RefPtr<vok::Stream> stream(vok::FileStream::CreateInputStream(file));
    if (!stream) return false;
    // Reading state is reset before and after, so a read that stops inside a root leaves no open
    // root or filled accumulator for the next one.
    resetReading();
    String error;
    // A parse error is only logged: pins assigned before it keep their values, and the call still
    // answers true.
    if (!vok::XML::PreformRead(stream.Get(), this, error, false))
        vok::Log::Debug("error: %s", static_cast<char const*>(error));
    resetReading();
    return true;
}

void SemGuiArrayFileBase::resetReading() {
    loadingList_ = false;
    loadingSelection_ = false;
    endRoot();
}

void SemGuiArrayFileBase::endRoot() {
    datatype_ = -1;
    elementIndex_ = -1;
    clearAccumulators();
}

void SemGuiArrayFileBase::clearAccumulators() {
    floats_.Clear();
    ints_.Clear();
    bools_.Clear();
    texts_.Clear(true);
    blobs_.Clear(true);
}

bool SemGuiArrayFileBase::OnXmlStartTag(String const& name, Attributes const& attributes) {
    // Each root restarts the element counter at -1 and clears the datatype; a root whose id does
    // not match sets its flag false, and its children are then ignored.
    if (name.EqualsIgnoreCase("arraylist")) {
        elementIndex_ = -1;
        datatype_ = -1;
        loadingList_ = SameId(Id.getValue(), Find(attributes, "id"));
    } else if (name.EqualsIgnoreCase("selection")) {
        elementIndex_ = -1;
        datatype_ = -1;
        loadingSelection_ = SameId(Id.getValue(), Find(attributes, "id"));
    } else if (loadingList_) {
        startArrayList(name, attributes);
    } else if (loadingSelection_) {
        startSelection(name, attributes);
    }
    return true;
}

void SemGuiArrayFileBase::startArrayList(String const& name, Attributes const& attributes) {
    // The element counter moves on before the items arrive, so the first array goes to blob pin 0
    // and the second to pin 1.
    if (name.EqualsIgnoreCase("array")) {
        datatype_ = DatatypeCode(Find(attributes, "datatype"));
        reserve(datatype_, Find(attributes, "count"));
        ++elementIndex_;
    } else if (name.EqualsIgnoreCase("waveform") || name.EqualsIgnoreCase("curve")) {
        // Waveforms and curves collect floats, so they use the float accumulator.
        datatype_ = 1;
        reserve(datatype_, Find(attributes, "length"));
        ++elementIndex_;
    } else if (name.EqualsIgnoreCase("item")) {
        // Items of an unknown datatype (-1) are dropped by appendItem.
        appendItem(Find(attributes, "value"));
    } else if (name.EqualsIgnoreCase("extra")) {
        // An extra carries its whole value in attributes, so it is assigned at its start tag and
        // needs no end tag.
        ++elementIndex_;
        assignExtra(attributes);
    }
}

void SemGuiArrayFileBase::startSelection(String const& name, Attributes const& attributes) {
    if (name.EqualsIgnoreCase("item")) {
        // The counter moves before the checks, so an item without a value, or one with no pin,
        // still takes its position.
        ++elementIndex_;
        Attribute const* const value = Find(attributes, "value");
        BlobGuiPin* const pin = currentPin();
        if (!value || !pin) return;
        int32_t const s = Selection.getValue();
        WithType(DatatypeCode(Find(attributes, "datatype")), [&](auto type) {
            using T = typename decltype(type)::Value;
            using E = vok::ArrayElement<T>;
            typename E::Array items;
            // The pin's array is decoded, item s replaced and the array encoded again; an
            // undecodable blob, a negative selection or s past the end leaves the pin unchanged.
            // For example, with Selection 2 and a pin holding 5 floats, only item 2 changes.
            if (!E::Decode(pin->getValue(), items) || s < 0 || s >= items.Count()) return;
            E::Store(items, s, ParseValue<T>(value));
            *pin = E::Encode(items);
        });
    } else if (name.EqualsIgnoreCase("extra")) {
        ++elementIndex_;
        assignExtra(attributes);
    }
}

void SemGuiArrayFileBase::reserve(int32_t datatype, Attribute const* count) {
    // The count only sizes the storage, and a document could claim any count: a small
    // reservation at most, the items decide the length.
    int32_t const n = count ? count->value.ValueInt32() : 0;
    // A missing, zero or negative count reserves nothing.
    if (n <= 0) return;
    // A count of 1000000 reserves 1024, and the items still decide the final length.
    int32_t const room = n < kMaxReservedItems ? n : kMaxReservedItems;
    switch (datatype) {
        case 1: floats_.IncreaseAllocatedStorage(room); break;
        case 2: ints_.IncreaseAllocatedStorage(room); break;
        case 3: bools_.IncreaseAllocatedStorage(room); break;
        case 4: texts_.IncreaseAllocatedStorage(room); break;
        case 5: blobs_.IncreaseAllocatedStorage(room); break;
        default: break;
    }
}

void SemGuiArrayFileBase::appendItem(Attribute const* value) {
    switch (datatype_) {
        // Each item goes to the accumulator of datatype_; with -1, before any array or after one
        // ends, it is dropped.
        case 1: floats_.Add(ParseValue<float>(value)); break;
        case 2: ints_.Add(ParseValue<int>(value)); break;
        case 3: bools_.Add(ParseValue<bool>(value)); break;
        case 4: vok::ArrayElement<std::wstring>::Append(texts_, ParseValue<std::wstring>(value)); break;
        case 5: vok::ArrayElement<MpBlob>::Append(blobs_, ParseValue<MpBlob>(value)); break;
        default: break;
    }
}

void SemGuiArrayFileBase::assignExtra(Attributes const& attributes) {
    BlobGuiPin* const pin = currentPin();
    if (!pin) return;
    MpBlob blob;
    WithType(DatatypeCode(Find(attributes, "datatype")), [&](auto type) {
        using T = typename decltype(type)::Value;
        // An unknown or missing datatype leaves blob empty, and that empty blob is still assigned,
        // so the pin is cleared.
        blob = vok::ArrayElement<T>::Pack(ParseValue<T>(Find(attributes, "value")));
    });
    *pin = blob;
}

void SemGuiArrayFileBase::OnXmlEndTag(String const& name) {
    if (loadingList_) {
        // elementIndex_ does not move at end tags, so this is still the pin of the element that is
        // ending.
        BlobGuiPin* const pin = currentPin();
        if (name.EqualsIgnoreCase("array")) {
            if (pin) {
                // The accumulator becomes the pin's blob; with an unknown datatype the pin is left
                // as it was.
                switch (datatype_) {
                    case 1: *pin = BlobArrayData::CreateBlob(floats_.Items(), floats_.Count()); break;
                    case 2: *pin = BlobArrayData::CreateBlob(ints_.Items(), ints_.Count()); break;
                    case 3: *pin = BlobArrayData::CreateBlob(bools_.Items(), bools_.Count()); break;
                    case 4: *pin = BlobArrayData::CreateBlob(&texts_, texts_.Count()); break;
                    case 5: *pin = BlobArrayData::CreateBlob(&blobs_, blobs_.Count()); break;
                    default: break;
                }
            }
            // Cleared so that the next element starts from empty accumulators.
            clearAccumulators();
            datatype_ = -1;
        } else if (name.EqualsIgnoreCase("waveform") || name.EqualsIgnoreCase("curve")) {
            if (pin) {
                // The tag name alone picks the blob kind, since both collected the same floats.
                bool const wave = name.EqualsIgnoreCase("waveform");
                *pin = wave ? BlobWaveform::Create(floats_.Items(), floats_.Count())
                            : BlobCurve::Create(floats_.Items(), floats_.Count());
            }
            clearAccumulators();
            datatype_ = -1;
        } else if (name.EqualsIgnoreCase("arraylist")) {
            // The root's end stops loading, so any later elements go nowhere until a matching root
            // starts.
            loadingList_ = false;
            endRoot();
        }
    } else if (loadingSelection_ && name.EqualsIgnoreCase("selection")) {
        loadingSelection_ = false;
        endRoot();
    }
}
