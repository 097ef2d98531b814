// Registrations of the VOK_ARRAY family (array modules, array files and clipboard, extra values), in catalogue order.
#include "catalogue/families/families.h"
#include "modules/arrays/array_accessors.h"
#include "modules/arrays/array_allocators.h"
#include "modules/arrays/array_clipboard.h"
#include "modules/arrays/array_file.h"
#include "modules/arrays/array_indexers.h"
#include "modules/arrays/array_list.h"
#include "modules/arrays/extra_value.h"

namespace vok::catalogue::families {

namespace {

using FloatArray = ValueArrayType<float>;
using IntArray = ValueArrayType<int>;
using BoolArray = ValueArrayType<bool>;
using std::wstring;

// Forty-seven entries. Eight kinds come first: the plain, dynamic and state allocators, the GUI
// and DSP accessors, the GUI and DSP indexers, and the lists. Each kind is registered for float,
// int, bool, wstring and MpBlob, in that order. Then come the file and clipboard modules, then the
// extra value for the same five types. Float, int and bool go through the ValueArrayType aliases
// above, while wstring and MpBlob use ValueArrayString and ValueArrayBlob. Each id is "VokArray"
// (or "VokExtraValue") plus the kind, the side (Gui or Dsp) and the type, with String and Blob
// naming wstring and MpBlob. Row order is the catalogue order.
constexpr Registration kParts[] = {
    Gui<SemGuiArrayAllocator<float, FloatArray>>(L"VokArrayAllocatorGuiFloat"),
    Gui<SemGuiArrayAllocator<int, IntArray>>(L"VokArrayAllocatorGuiInt"),
    Gui<SemGuiArrayAllocator<bool, BoolArray>>(L"VokArrayAllocatorGuiBool"),
    Gui<SemGuiArrayAllocator<wstring, ValueArrayString>>(L"VokArrayAllocatorGuiString"),
    Gui<SemGuiArrayAllocator<MpBlob, ValueArrayBlob>>(L"VokArrayAllocatorGuiBlob"),
    Gui<SemGuiArrayDynamicAllocator<float, FloatArray>>(L"VokArrayDynamicAllocatorGuiFloat"),
    Gui<SemGuiArrayDynamicAllocator<int, IntArray>>(L"VokArrayDynamicAllocatorGuiInt"),
    Gui<SemGuiArrayDynamicAllocator<bool, BoolArray>>(L"VokArrayDynamicAllocatorGuiBool"),
    Gui<SemGuiArrayDynamicAllocator<wstring, ValueArrayString>>(L"VokArrayDynamicAllocatorGuiString"),
    Gui<SemGuiArrayDynamicAllocator<MpBlob, ValueArrayBlob>>(L"VokArrayDynamicAllocatorGuiBlob"),
    Gui<SemGuiArrayStateAllocator<float, FloatArray>>(L"VokArrayStateAllocatorGuiFloat"),
    Gui<SemGuiArrayStateAllocator<int, IntArray>>(L"VokArrayStateAllocatorGuiInt"),
    Gui<SemGuiArrayStateAllocator<bool, BoolArray>>(L"VokArrayStateAllocatorGuiBool"),
    Gui<SemGuiArrayStateAllocator<wstring, ValueArrayString>>(L"VokArrayStateAllocatorGuiString"),
    Gui<SemGuiArrayStateAllocator<MpBlob, ValueArrayBlob>>(L"VokArrayStateAllocatorGuiBlob"),
    Gui<SemGuiArrayAccessor<float, FloatArray>>(L"VokArrayAccessorGuiFloat"),
    Gui<SemGuiArrayAccessor<int, IntArray>>(L"VokArrayAccessorGuiInt"),
    Gui<SemGuiArrayAccessor<bool, BoolArray>>(L"VokArrayAccessorGuiBool"),
    Gui<SemGuiArrayAccessor<wstring, ValueArrayString>>(L"VokArrayAccessorGuiString"),
    Gui<SemGuiArrayAccessor<MpBlob, ValueArrayBlob>>(L"VokArrayAccessorGuiBlob"),
    Dsp<SemDspArrayAccessor<float, FloatArray>>(L"VokArrayAccessorDspFloat"),
    Dsp<SemDspArrayAccessor<int, IntArray>>(L"VokArrayAccessorDspInt"),
    Dsp<SemDspArrayAccessor<bool, BoolArray>>(L"VokArrayAccessorDspBool"),
    Dsp<SemDspArrayAccessor<wstring, ValueArrayString>>(L"VokArrayAccessorDspString"),
    Dsp<SemDspArrayAccessor<MpBlob, ValueArrayBlob>>(L"VokArrayAccessorDspBlob"),
    Gui<SemGuiArrayIndexer<float, FloatArray>>(L"VokArrayIndexerGuiFloat"),
    Gui<SemGuiArrayIndexer<int, IntArray>>(L"VokArrayIndexerGuiInt"),
    Gui<SemGuiArrayIndexer<bool, BoolArray>>(L"VokArrayIndexerGuiBool"),
    Gui<SemGuiArrayIndexer<wstring, ValueArrayString>>(L"VokArrayIndexerGuiString"),
    Gui<SemGuiArrayIndexer<MpBlob, ValueArrayBlob>>(L"VokArrayIndexerGuiBlob"),
    Dsp<SemDspArrayIndexer<float, FloatArray>>(L"VokArrayIndexerDspFloat"),
    Dsp<SemDspArrayIndexer<int, IntArray>>(L"VokArrayIndexerDspInt"),
    Dsp<SemDspArrayIndexer<bool, BoolArray>>(L"VokArrayIndexerDspBool"),
    Dsp<SemDspArrayIndexer<wstring, ValueArrayString>>(L"VokArrayIndexerDspString"),
    Dsp<SemDspArrayIndexer<MpBlob, ValueArrayBlob>>(L"VokArrayIndexerDspBlob"),
    Gui<SemGuiArrayList<float, FloatArray>>(L"VokArrayListGuiFloat"),
    Gui<SemGuiArrayList<int, IntArray>>(L"VokArrayListGuiInt"),
    Gui<SemGuiArrayList<bool, BoolArray>>(L"VokArrayListGuiBool"),
    Gui<SemGuiArrayList<wstring, ValueArrayString>>(L"VokArrayListGuiString"),
    Gui<SemGuiArrayList<MpBlob, ValueArrayBlob>>(L"VokArrayListGuiBlob"),
    Gui<SemGuiArrayFile>(L"VokArrayFileGui"),
    Gui<SemGuiArrayClipboard>(L"VokArrayClipboardGui"),
    Gui<SemGuiExtraValue<float>>(L"VokExtraValueGuiFloat"),
    Gui<SemGuiExtraValue<int>>(L"VokExtraValueGuiInt"),
    Gui<SemGuiExtraValue<bool>>(L"VokExtraValueGuiBool"),
    Gui<SemGuiExtraValue<wstring>>(L"VokExtraValueGuiString"),
    Gui<SemGuiExtraValue<MpBlob>>(L"VokExtraValueGuiBlob"),
};

}  // namespace

// Pairs the family name with kParts, and is the first of the sixteen families in RegisterBundle's
// list. The table is constexpr, so it is constant-initialised and already filled when the static
// kRegistered in bundle_entry.cpp calls RegisterBundle during loading, whatever order the sources'
// initialisers run in. An entry that needed runtime construction would lose that guarantee. The
// name literal and kParts both have static storage, so every call hands back the same pair.
Family Array() { return {"VOK_ARRAY", kParts}; }

}  // namespace vok::catalogue::families
