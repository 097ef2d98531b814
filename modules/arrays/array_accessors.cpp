/*
 * Template bodies of the accessors, instantiated here for each element type VOK_ARRAY_MEMBERS
 * names. The GUI part makes one heap pin per element pin in initialize, fills them from the
 * decoded array in onArrayData, and in setPin writes an element pin's value back into the array
 * and republishes it. Each GUI handler takes the busy_ scope and returns at once when another
 * handler of the instance holds it. The DSP part counts its outputs in open and, in onSetPins,
 * sends every output from a freshly decoded copy of the array.
 */
#include "modules/arrays/array_accessors.h"

#include <algorithm>

#include "platform/gmpi/audio_host.h"

using vok::BusyScope;

namespace {

// Element pins for a host pin count: the pins beyond the two fixed ones, within the cap.
int32_t ElementPinsFor(int32_t pinCount) { return std::clamp(pinCount - 2, 0, vok::kMaxElementPins); }

}  // namespace

// --- GUI accessor ------------------------------------------------------------------------------

template <typename T, typename A>
SemGuiArrayAccessor<T, A>::SemGuiArrayAccessor(gmpi::IMpUnknown* host) : GuiArrayModule<T, A>(host) {
    this->initializePin(kArray, Array, &SemGuiArrayAccessor::onArrayData);
    this->initializePin(kDefault, Default, &SemGuiArrayAccessor::onDefaultValue);
}

template <typename T, typename A>
int32_t SemGuiArrayAccessor<T, A>::initialize() {
    // Pins are made only on the first call; a later initialize just shows the array again. A host
    // reporting 5 pins gets 3 element pins, pins 2 to 4. A pin that fails to register ends the
    // list, so elements_[i] is always pin 2 + i.
    if (elements_.empty()) {
        int32_t pinCount = 0;
        gmpi::IMpUserInterfaceHost* host = this->getHost();
        if (host == nullptr || host->getPinCount(pinCount) != gmpi::MP_OK) pinCount = 0;
        int32_t const n = ElementPinsFor(pinCount);
        elements_.reserve(size_t(n));
        for (int32_t i = 0; i < n; ++i) {
            auto pin = std::make_unique<MpGuiPin<T>>();
            if (this->initializePin(kFirstElement + i, *pin) != gmpi::MP_OK) break;
            elements_.push_back(std::move(pin));
        }
    }
    onArrayData();
    return gmpi::MP_OK;
}

template <typename T, typename A>
int32_t SemGuiArrayAccessor<T, A>::setPin(int32_t pinIndex, int32_t voice, int32_t size, void const* data) {
    int32_t const result = GuiArrayModule<T, A>::setPin(pinIndex, voice, size, data);
    int32_t const i = pinIndex - kFirstElement;
    // Only a pin that shows an element is written back; a pin past the array's end keeps the
    // stored value, so the array never grows.
    if (pinIndex < kFirstElement || i >= elementPins() || !this->isValidIndex(i)) return result;
    // When another handler of this instance already holds busy_, the base has stored the value but
    // nothing is written back.
    BusyScope busy(this->busy_);
    if (!busy.entered()) return result;
    Element::Store(this->array_, i, elements_[size_t(i)]->getValue());
    this->publish(Array);
    return result;
}

template <typename T, typename A>
void SemGuiArrayAccessor<T, A>::onArrayData() {
    BusyScope busy(this->busy_);
    if (!busy.entered()) return;
    this->decode(Array);  // undecodable: empty, so every pin shows the default
    // Item and count are read again for every pin: nothing is held across a pin write.
    for (int32_t i = 0; i < elementPins(); ++i) {
        if (this->isValidIndex(i))
            *elements_[size_t(i)] = this->item(i);
        else
            *elements_[size_t(i)] = Default.getValue();
    }
}

template <typename T, typename A>
void SemGuiArrayAccessor<T, A>::onDefaultValue() {
    BusyScope busy(this->busy_);
    if (!busy.entered()) return;
    // Only pins past the array's end take the new default; with 5 items and 3 pins the loop never
    // runs.
    for (int32_t i = this->array_.Count(); i < elementPins(); ++i) *elements_[size_t(i)] = Default.getValue();
}

// --- DSP accessor ------------------------------------------------------------------------------

template <typename T, typename A>
SemDspArrayAccessor<T, A>::SemDspArrayAccessor(gmpi::IMpUnknown* host) : MpBase(host) {
    static_assert(std::is_same_v<A, typename Element::Array>, "A is the element array of T");
    initializePin(kArray, Array);
    initializePin(kDefault, Default);
}

template <typename T, typename A>
int32_t SemDspArrayAccessor<T, A>::open() {
    MpBase::open();
    // Reset first, so a reopen whose pin iterator fails leaves no outputs.
    elementOutputs_ = 0;
    gmpi::IMpPinIterator* pins = nullptr;
    if (getHost() != nullptr && getHost()->createPinIterator(&pins) == gmpi::MP_OK && pins != nullptr) {
        int32_t pinCount = 0;
        if (pins->getCount(pinCount) == gmpi::MP_OK) elementOutputs_ = ElementPinsFor(pinCount);
        pins->release();
    }
    return gmpi::MP_OK;
}

template <typename T, typename A>
void SemDspArrayAccessor<T, A>::send(int32_t i, T const& value) {
    // Element i goes to pin 2 + i, in the element type's wire form.
    setPin(-1, kFirstElement + i, Element::WireSize(value), Element::WireData(value));
}

template <typename T, typename A>
void SemDspArrayAccessor<T, A>::onSetPins() {
    if (elementOutputs_ < 1 || !(Array.isUpdated() || Default.isUpdated())) return;
    A array;
    Element::Decode(Array.getValue(), array);  // undecodable: empty, so every output gets the default
    // With 1 item and 3 outputs, output 0 gets the item and outputs 1 and 2 the default; with 5
    // items only the first 3 are sent.
    int32_t const shown = std::min(array.Count(), elementOutputs_);
    for (int32_t i = 0; i < shown; ++i) send(i, Element::Ref(array, i));
    for (int32_t i = shown; i < elementOutputs_; ++i) send(i, Default.getValue());
}

VOK_ARRAY_MEMBERS(, SemGuiArrayAccessor);
VOK_ARRAY_MEMBERS(, SemDspArrayAccessor);
