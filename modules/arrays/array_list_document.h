// SemGuiArrayFileBase: what the array file and clipboard modules share. It holds the id and
// selection pins and the blob pins the host connects, writes their blobs as one XML document
// and reads such a document back onto them.
//
// The document, in UTF-8 with the declaration standalone="yes":
//   arraylist id=".."       (selection below 0) one element per blob pin, in pin order:
//     array count=".." datatype=".."   with `count` item value=".." (an "ARAY" blob)
//     waveform length=".." / curve length=".."   with float items ("WAVE" / "CRVE")
//     extra datatype=".." value=".."   (a "VALE" blob)
//   selection id=".."       (selection s >= 0) for each array an item datatype=".." with the
//                           value of its item s when it has one, and each single value's extra
// datatype is "float", "int", "bool", "string" or "blob"; floats are written "%g", bools
// "true"/"false", texts keep every character (those XML cannot carry become "?"), blobs are
// Base64 with a line feed after every 72 characters and after the last. An empty blob or one
// of another kind writes nothing; a blob the decoders reject still writes its element, empty,
// so that the elements after it keep their pins when read back.
//
// Reading: a root whose id equals the id pin's text (ASCII letters in any case) is loaded; the
// n-th array, waveform, curve or extra element (the n-th item or extra of a selection) goes to
// the n-th blob pin. The items decide an array's length: the count and length attributes size
// nothing beyond a small reservation. A selection item replaces item s (the reading module's
// selection) of the array its pin holds. A read that stops early keeps what it assigned.
//
// Blob pins: the pins from the first blob pin on are made when the host first addresses them,
// every missing one up to the addressed one, at most kMaxBlobPins of them.
//
// Files: saving makes the whole document in memory first and then replaces the file in one
// step (vok::File::ReplaceWithData), so a failure never loses the old file or leaves half a
// document; reading opens regular files only. Failures go to the debug log as "error: %s".
//
// Threading: the user-interface thread.
#pragma once

#include <cstdint>
#include <string>

#include "foundation/file.h"
#include "foundation/storage.h"
#include "foundation/xmlreader.h"
#include "modules/arrays/array_module.h"

namespace vok {

// The 8-bit text of a wide text, only when it holds it exactly: false for a character above
// U+00FF or a U+0000 (either would make the 8-bit text name something else).
bool ToLatin1Exactly(std::wstring const& text, String& out);
// The 8-bit text of a wide text that is only shown: U+0000 and characters above U+00FF as "?".
String ToLatin1Shown(std::wstring const& text);
std::wstring ToWide(String const& text);

}  // namespace vok

class SemGuiArrayFileBase : public MpGuiBase, public vok::XML::Handler {
public:
    // Blob pins made at most; values for pins beyond are not stored.
    static constexpr int32_t kMaxBlobPins = 1024;
    // Items an element's count or length reserves room for at most.
    static constexpr int32_t kMaxReservedItems = 1024;

    // Makes the blob pins up to an addressed one, then stores the value.
    gmpi::ReturnCode setPin(int32_t pinIndex, int32_t voice, int32_t size, void const* data) override;

    // The document of the blob pins (the selection pin chooses its kind).
    bool OnXmlWrite(vok::XML::Writer& writer) override;
    bool OnXmlStartTag(vok::String const& name, vok::PtrArray<vok::XML::Attribute> const& attributes) override;
    void OnXmlEndTag(vok::String const& name) override;

    int32_t blobPinCount() const { return blobPins_.Count(); }
    // The n-th blob pin (pin id first blob pin + n), or null.
    BlobGuiPin* blobPin(int32_t n) const { return blobPins_.Item(n); }

    // What a save did: the file was replaced, could not be created (nothing written), or the
    // document or the file could not be written whole (the old file kept).
    using SaveResult = vok::File::ReplaceResult;

protected:
    SemGuiArrayFileBase(gmpi::IMpUnknown* host, int32_t firstBlobPin);

    // Writes the document to the file; failures go to the debug log.
    SaveResult saveDocument(vok::File const& file);
    // Reads the file's document into the pins; false when the file does not open (a failed
    // read still answers true, its error in the debug log).
    bool loadDocument(vok::File const& file);

    TextGuiPin Id;
    IntGuiPin Selection;

private:
    void makeBlobPins(int32_t pinIndex);
    void resetReading();
    // The state a root's end leaves: no datatype, no element, empty accumulators.
    void endRoot();
    // The blob pin the current element goes to, or null.
    BlobGuiPin* currentPin() const { return elementIndex_ >= 0 ? blobPins_.Item(elementIndex_) : nullptr; }
    void startArrayList(vok::String const& name, vok::PtrArray<vok::XML::Attribute> const& attributes);
    void startSelection(vok::String const& name, vok::PtrArray<vok::XML::Attribute> const& attributes);
    void appendItem(vok::XML::Attribute const* value);
    void assignExtra(vok::PtrArray<vok::XML::Attribute> const& attributes);
    void reserve(int32_t datatype, vok::XML::Attribute const* count);
    void clearAccumulators();

    int32_t firstBlobPin_;
    vok::PtrArray<BlobGuiPin> blobPins_;

    // Reading state.
    bool loadingList_ = false;
    bool loadingSelection_ = false;
    int32_t datatype_ = -1;
    int32_t elementIndex_ = -1;
    ValueArrayType<float> floats_;
    ValueArrayType<int> ints_;
    ValueArrayType<bool> bools_;
    ValueArrayString texts_;
    ValueArrayBlob blobs_;
};
