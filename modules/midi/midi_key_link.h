// The GUI modules of the key-state blob (midi_keyboard.h):
// - SemMidiKeyController, the GUI part of "VokMidiKeyController": relays the blob from the
//   keyboard's DSP part to a two-way link pin, and from the link back to the DSP part. Only
//   128-byte blobs are relayed, and only when they differ from the target pin's value, so a key
//   state that comes back over the link does not bounce again.
// - SemMidiKeyLink<T> ("VokMidiKeyLinkFloat", "VokMidiKeyLinkBool"): one value pin per key from
//   the starting note on (notes above 127 all stand for 127), both ways: a blob sets every key
//   pin that differs, a key pin sets its key and sends the whole blob when the key state changed.
//   Float pins read 0.5 or more as down and show 1.0 or 0.0; bool pins are the key's state. The
//   key pins are the host's pin count less two, made in initialize.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "modules/midi/midi_keyboard.h"
#include "platform/gmpi/gui_base.h"

class SemMidiKeyController : public MpGuiBase {
public:
    enum Pin : int32_t { kKeysIn, kKeysOut, kLink, kPinCount };

    explicit SemMidiKeyController(gmpi::IMpUnknown* host);

private:
    void onDataInChanged();
    void onDataOutChanged() {}
    void onLinkChanged();

    BlobGuiPin KeysIn;
    BlobGuiPin KeysOut;
    BlobGuiPin Link;
};

template <typename T>
class SemMidiKeyLink : public MpGuiBase {
public:
    // Key pin k follows as pin kFirstKey + k.
    enum Pin : int32_t { kStartingNote, kLink, kPinCount };
    static constexpr int32_t kFirstKey = kPinCount;
    static constexpr int32_t kDefaultStartingNote = 36;

    explicit SemMidiKeyLink(gmpi::IMpUnknown* host);

    gmpi::ReturnCode initialize() override;
    gmpi::ReturnCode setPin(int32_t pinIndex, int32_t voice, int32_t size, void const* data) override;

    int32_t keyCount() const { return int32_t(keys_.size()); }
    vok::midi::KeyState const& keyState() const { return state_; }

private:
    void onStartingNoteChanged();
    void onLinkDataChanged();
    void update(int32_t k);
    int32_t noteOf(int32_t k) const;

    IntGuiPin StartingNote;
    BlobGuiPin Link;

    std::vector<std::unique_ptr<MpGuiPin<T>>> keys_;
    int32_t startingNote_ = kDefaultStartingNote;
    vok::midi::KeyState state_{};
};

extern template class SemMidiKeyLink<float>;
extern template class SemMidiKeyLink<bool>;
