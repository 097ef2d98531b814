/*
 * Relays the 128-byte key state between GUI pins. The controller copies a blob that IsKeyState
 * accepts from the DSP input to the link, and from the link to the DSP output. SemMidiKeyLink
 * keeps its own copy of the state: a link blob overwrites it and every key pin, while a key pin
 * written through setPin changes one note and sends the whole state back. Key pins are made in
 * initialize, and key k stands for the starting note plus k.
 */
#include "modules/midi/midi_key_link.h"

#include <algorithm>

#include "modules/common/switched_pins.h"

using namespace vok::midi;

// --- SemMidiKeyController ------------------------------------------------------------------------

SemMidiKeyController::SemMidiKeyController(gmpi::IMpUnknown* host) : MpGuiBase(host) {
    initializePin(kKeysIn, KeysIn, &SemMidiKeyController::onDataInChanged);
    initializePin(kKeysOut, KeysOut, &SemMidiKeyController::onDataOutChanged);
    initializePin(kLink, Link, &SemMidiKeyController::onLinkChanged);
}

void SemMidiKeyController::onDataInChanged() {
    // Anything IsKeyState rejects leaves the link as it was.
    if (IsKeyState(KeysIn)) Link = KeysIn.getValue();
}

void SemMidiKeyController::onLinkChanged() {
    if (IsKeyState(Link)) KeysOut = Link.getValue();
}

// --- SemMidiKeyLink ------------------------------------------------------------------------------

namespace {

template <typename T>
T KeyValue(uint8_t key) {
    if constexpr (std::is_same_v<T, float>) {
        return key != 0 ? 1.0f : 0.0f;
    } else {
        return key != 0;
    }
}

template <typename T>
uint8_t KeyFromValue(T value) {
    if constexpr (std::is_same_v<T, float>) {
        // 0.49 reads as up, 0.5 as down.
        return value >= 0.5f ? 1 : 0;
    } else {
        return value ? 1 : 0;
    }
}

}  // namespace

template <typename T>
SemMidiKeyLink<T>::SemMidiKeyLink(gmpi::IMpUnknown* host) : MpGuiBase(host) {
    initializePin(kStartingNote, StartingNote, &SemMidiKeyLink::onStartingNoteChanged);
    initializePin(kLink, Link, &SemMidiKeyLink::onLinkDataChanged);
}

template <typename T>
gmpi::ReturnCode SemMidiKeyLink<T>::initialize() {
    // A repeated initialize keeps the pins already made instead of adding more.
    if (!keys_.empty()) return gmpi::MP_OK;
    int32_t const count = vok::SwitchedPinCount(vok::HostPinCount(getHost()), kFirstKey);
    keys_.reserve(size_t(count));
    for (int32_t k = 0; k < count; ++k) {
        auto pin = std::make_unique<MpGuiPin<T>>();
        // Making stops at the first pin the host refuses, so keyCount may fall short of count.
        if (initializePin(kFirstKey + k, *pin) != gmpi::MP_OK) break;
        keys_.push_back(std::move(pin));
    }
    return gmpi::MP_OK;
}

template <typename T>
int32_t SemMidiKeyLink<T>::noteOf(int32_t k) const {
    // The sum is taken in 64 bits; with start 120, keys 7 and up all map to note 127.
    return int32_t(std::clamp<int64_t>(int64_t(startingNote_) + k, 0, 127));
}

// A new starting note changes no pin: the key pins keep their values until the next blob or
// key pin change.
template <typename T>
void SemMidiKeyLink<T>::onStartingNoteChanged() {
    startingNote_ = std::clamp(StartingNote.getValue(), 0, 127);
}

template <typename T>
void SemMidiKeyLink<T>::onLinkDataChanged() {
    MpBlob const& blob = Link.getValue();
    if (!IsKeyState(blob)) return;
    std::copy_n(blob.getData(), kKeyStateBytes, state_.begin());
    // Every key pin is rewritten from its note's byte.
    for (int32_t k = 0; k < keyCount(); ++k) *keys_[size_t(k)] = KeyValue<T>(state_[size_t(noteOf(k))]);
}

template <typename T>
gmpi::ReturnCode SemMidiKeyLink<T>::setPin(int32_t pinIndex, int32_t voice, int32_t size, void const* data) {
    // The base call stores the value first, so update reads the new value.
    gmpi::ReturnCode const result = MpGuiBase::setPin(pinIndex, voice, size, data);
    int32_t const k = pinIndex - kFirstKey;
    if (pinIndex >= kFirstKey && k < keyCount()) update(k);
    return result;
}

// A key pin's value sets or clears its key; the whole key state goes out when that changed it.
template <typename T>
void SemMidiKeyLink<T>::update(int32_t k) {
    uint8_t& key = state_[size_t(noteOf(k))];
    uint8_t const value = KeyFromValue<T>(keys_[size_t(k)]->getValue());
    // A key already in that state sends nothing, so writing a pin's current value again sends no
    // blob.
    if ((key != 0) == (value != 0)) return;
    key = value;
    Link = KeyStateBlob(state_);
}

template class SemMidiKeyLink<float>;
template class SemMidiKeyLink<bool>;
