// Reads any bytes as an array list document into an array file module with four blob pins
// (holding an int array, a text array, a float array and a single value), once for array lists
// and once for selections. Whatever the module then holds must write a document that reads
// back without an error.
//
// Besides the sanitizers' findings, a single allocation larger than a small multiple of the
// input (plus what the reader's entity cap allows) while the document is read is a failure:
// counts and lengths in a document must never size memory.
#include "audio_reader_harness.h"

#include "modules/types/valueblob.h"
#include "modules/arrays/array_element.h"
#include "modules/arrays/array_file.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace {

constexpr int32_t kBlobPins = 4;

void SetText(SemGuiArrayFile& module, int32_t pin, std::wstring const& text) {
    module.setPin(pin, 0, int32_t(text.size() * sizeof(wchar_t)), text.data());
}

void SetInt(SemGuiArrayFile& module, int32_t pin, int32_t value) { module.setPin(pin, 0, 4, &value); }

void SetBlob(SemGuiArrayFile& module, int32_t pin, MpBlob const& blob) {
    module.setPin(pin, 0, blob.getSize(), blob.getData());
}

// The module with its id, selection and four blob pins filled.
void Prepare(SemGuiArrayFile& module, int32_t selection) {
    SetText(module, SemGuiArrayFile::kId, L"fuzz");
    SetInt(module, SemGuiArrayFile::kSelection, selection);
    ValueArrayType<int> ints;
    for (int v : {1, 2, 3}) ints.Add(v);
    ValueArrayString texts;
    texts.Add(new std::wstring(L"a"));
    texts.Add(new std::wstring(L"Привет"));
    ValueArrayType<float> floats;
    floats.Add(0.5f);
    floats.Add(-2.0f);
    int32_t const first = SemGuiArrayFile::kPinCount;
    SetBlob(module, first, vok::ArrayElement<int>::Encode(ints));
    SetBlob(module, first + 1, vok::ArrayElement<std::wstring>::Encode(texts));
    SetBlob(module, first + 2, vok::ArrayElement<float>::Encode(floats));
    SetBlob(module, first + 3, BlobValue::CreateBlob(7));
}

bool Read(void const* data, size_t size, SemGuiArrayFile& module) {
    vok::RefPtr<vok::Stream> stream(new vok::MemoryStream(data, (long long)size, vok::Stream::kRead));
    vok::String error;
    return vok::XML::PreformRead(stream.Get(), &module, error, false);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzaudio::InstallAllocationWatch("array document");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
    for (int32_t selection : {-1, 1}) {
        auto* module = new SemGuiArrayFile(nullptr);
        Prepare(*module, selection);
        {
            // Declared entities may expand a short document up to the reader's cap.
            fuzzaudio::gAllocationLimit = 65536 + 8 * (size + size_t(vok::XML::kMaxEntityBytes));
            fuzzaudio::gWatching = true;
            Read(data, size, *module);
            fuzzaudio::gWatching = false;
        }
        fuzzaudio::Check(module->blobPinCount() == kBlobPins);

        // What the module now holds writes a document that reads back cleanly.
        vok::RefPtr<vok::MemoryStream> written(new vok::MemoryStream(vok::Stream::kWrite));
        vok::String error;
        fuzzaudio::Check(vok::XML::PreformWrite(written.Get(), module, error));
        fuzzaudio::Check(!written->HasWriteFailed());
        auto* again = new SemGuiArrayFile(nullptr);
        Prepare(*again, selection);
        auto const& bytes = written->GetData();
        fuzzaudio::Check(Read(bytes.data(), bytes.size(), *again));
        again->release();
        module->release();
    }
    return 0;
}
