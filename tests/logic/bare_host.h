// A bare DSP host for the tests that watch what the test host cannot show: it allocates nothing
// while a part runs (for counting the part's own allocations) and counts every call the part
// makes, repeated streaming flags included. It drives the part through IMpPlugin directly.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/gmpi/audio_host.h"
#include "platform/gmpi/factory.h"
#include "platform/gmpi/plugin.h"
#include "platform/host/host_services.h"

namespace vokt {

// Acts as the DSP host by implementing IMpAudioHost itself. The constructor creates the part
// through the factory, sets this object as its host, opens it, and then gives each audio pin one
// zeroed block buffer, so setup is finished before a test starts processing. Tests then call
// process with prebuilt event lists. setPin and setPinStreaming only increment fixed per-pin
// counters, and createPinIterator returns the one embedded iterator, so the host adds no
// allocation while the part runs. Reference counting does nothing on both host and iterator, which
// live as long as the BareHost object.
class BareHost final : public gmpi::IMpAudioHost {
public:
    // Pins at or above this index get no buffer and no counts.
    static constexpr int32_t kMaxPins = 64;

    // pinCount is what the pin iterator reports; blockSize sets the size of every buffer and is
    // the answer of getBlockSize.
    BareHost(std::wstring const& id, int32_t pinCount, int32_t blockSize) : pinCount_(pinCount), blockSize_(blockSize) {
        std::string error;
        part_ = vok::host::CreatePart(MP_GetFactory, id, gmpi::MP_KIND_DSP, &error);
        EXPECT_NE(part_, nullptr) << error;
        plugin_ = gmpi::QueryInterfaceAs<gmpi::IMpPlugin>(part_, gmpi::MP_IID_AUDIO_PLUGIN);
        if (plugin_ == nullptr) return;
        part_->release();  // the query's reference
        plugin_->setHost(this);
        plugin_->open();
        // Buffers for the audio pins, including those declared in open.
        for (int32_t pin = 0; pin < plugin_->getPinSlots() && pin < kMaxPins; ++pin) {
            gmpi::PinInfo info{};
            // Only pins reporting MP_AUDIO get a buffer, and the same vector is reused for every
            // block.
            if (plugin_->getPinInfo(pin, &info) != gmpi::MP_OK || info.datatype != gmpi::MP_AUDIO) continue;
            buffers_[size_t(pin)].assign(size_t(blockSize), 0.0f);
            plugin_->setBuffer(pin, buffers_[size_t(pin)].data());
        }
    }
    ~BareHost() {
        // Drops the reference CreatePart returned.
        if (part_ != nullptr) part_->release();
    }
    BareHost(BareHost const&) = delete;
    BareHost& operator=(BareHost const&) = delete;

    gmpi::IMpPlugin* plugin() const { return plugin_; }
    template <class Module>
    Module* module() const { return dynamic_cast<Module*>(part_); }
    float* buffer(int32_t pin) { return buffers_[size_t(pin)].data(); }
    // The events are passed as given, so the pointers inside them must stay valid for the call.
    void process(int32_t frames, std::vector<gmpi::MpEvent> const& events) {
        plugin_->process(frames, events.data(), int32_t(events.size()));
    }

    // Calls counted by pin.
    int32_t streamingCalls(int32_t pin) const { return streamingCalls_[size_t(pin)]; }
    int32_t valueCalls(int32_t pin) const { return valueCalls_[size_t(pin)]; }
    // Resets both counters, for example to count only the calls of later blocks.
    void clearCounts() {
        streamingCalls_.fill(0);
        valueCalls_.fill(0);
    }

    // IMpUnknown
    gmpi::ReturnCode queryInterface(gmpi::MpGuid const& iid, void** returnInterface) override {
        return gmpi::OfferInterface<gmpi::IMpAudioHost>(this, gmpi::MP_IID_AUDIO_HOST, iid, returnInterface);
    }
    // These counts are fixed because the host's lifetime is that of the BareHost object, not its
    // references.
    int32_t addRef() override { return 1; }
    int32_t release() override { return 1; }
    // IMpAudioHost
    gmpi::ReturnCode setPin(int32_t, int32_t pinIndex, int32_t, void const*) override {
        // Out-of-range pins are not counted but are still answered MP_OK.
        if (pinIndex >= 0 && pinIndex < kMaxPins) ++valueCalls_[size_t(pinIndex)];
        return gmpi::MP_OK;
    }
    gmpi::ReturnCode setPinStreaming(int32_t, int32_t pinIndex, bool) override {
        if (pinIndex >= 0 && pinIndex < kMaxPins) ++streamingCalls_[size_t(pinIndex)];
        return gmpi::MP_OK;
    }
    // Sleep requests are accepted but not recorded.
    gmpi::ReturnCode setSleep(bool) override { return gmpi::MP_OK; }
    float getSampleRate() override { return 44100.0f; }
    int32_t getBlockSize() override { return blockSize_; }
    gmpi::ReturnCode getHandle(int32_t& handle) override {
        handle = 1;
        return gmpi::MP_OK;
    }
    gmpi::ReturnCode getIntFlag(int32_t& flag) override {
        flag = 0;
        return gmpi::MP_OK;
    }
    gmpi::ReturnCode createPinIterator(gmpi::IMpPinIterator** iterator) override {
        // Every call hands out the same embedded iterator, with its count refreshed from pinCount.
        iterator_.count = pinCount_;
        *iterator = &iterator_;
        return gmpi::MP_OK;
    }
    // Requests for shared memory and file names are refused.
    gmpi::ReturnCode allocateSharedMemory(wchar_t const*, void**, float, int32_t, int32_t&) override { return gmpi::MP_FAIL; }
    gmpi::ReturnCode resolveFilename(wchar_t const*, int32_t, wchar_t*) override { return gmpi::MP_FAIL; }

private:
    struct Iterator final : gmpi::IMpPinIterator {
        int32_t count = 0;
        gmpi::ReturnCode queryInterface(gmpi::MpGuid const& iid, void** returnInterface) override {
            return gmpi::OfferInterface<gmpi::IMpPinIterator>(this, gmpi::MP_IID_PIN_ITERATOR, iid, returnInterface);
        }
        int32_t addRef() override { return 1; }
        int32_t release() override { return 1; }
        // Reports the pin count given to the constructor.
        gmpi::ReturnCode getCount(int32_t& c) override {
            c = count;
            return gmpi::MP_OK;
        }
    };

    int32_t pinCount_;
    int32_t blockSize_;
    gmpi::IMpUnknown* part_ = nullptr;
    gmpi::IMpPlugin* plugin_ = nullptr;
    Iterator iterator_;
    std::array<std::vector<float>, kMaxPins> buffers_;
    std::array<int32_t, kMaxPins> streamingCalls_{};
    std::array<int32_t, kMaxPins> valueCalls_{};
};

// An event of a block.
inline gmpi::MpEvent PinEvent(int32_t time, int32_t pin, void const* value, int32_t size) {
    // The event stores the value pointer, so the value must outlive the block.
    return gmpi::MpEvent{time, gmpi::EVENT_PIN_SET, pin, size, value};
}
inline gmpi::MpEvent StreamEvent(int32_t time, int32_t pin, bool streaming) {
    // A start or stop of streaming on a pin, with no payload.
    return gmpi::MpEvent{time, streaming ? gmpi::EVENT_PIN_STREAMING_START : gmpi::EVENT_PIN_STREAMING_STOP, pin, 0, nullptr};
}
inline gmpi::MpEvent MidiEvent(int32_t time, int32_t pin, unsigned char const* bytes, int32_t size) {
    return gmpi::MpEvent{time, gmpi::EVENT_MIDI, pin, size, bytes};
}
// Sent at time 0 on pin -1.
inline gmpi::MpEvent GraphStart() { return gmpi::MpEvent{0, gmpi::EVENT_GRAPH_START, -1, 0, nullptr}; }

}  // namespace vokt
