// MpPluginBase and MpBase: the base of every DSP part. It declares pins, runs the module's
// routine span by span between the block's events, delivers the events and calls onSetPins.
// Ownership: created holding one reference, deleted by its last release; holds one reference to
// its host. Threading: the host's audio thread, one call at a time.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/gmpi/audio_host.h"
#include "platform/gmpi/dsp_pins.h"
#include "platform/gmpi/member_call.h"
#include "platform/gmpi/plugin.h"

class MpPluginBase : public gmpi::IMpPlugin {
public:
    // The create function passes null: the host arrives through setHost.
    explicit MpPluginBase(gmpi::IMpUnknown* host);
    MpPluginBase(MpPluginBase const&) = delete;
    MpPluginBase& operator=(MpPluginBase const&) = delete;
    virtual ~MpPluginBase();

    // Declares a pin under its index: in the constructor in index order, or in open for
    // autoduplicated pins. Gaps are allowed; a taken index or a negative one is refused.
    gmpi::ReturnCode initializePin(int32_t index, MpPinBase& pin);

    // Once before the first block, with the host set; an override reads the host, picks its
    // first routine and calls this.
    gmpi::ReturnCode open() override;
    // When processing starts; sends every output's value. Overrides call this.
    virtual void onGraphStart();
    // Once after each group of same-time events that held a pin value or a streaming change.
    virtual void onSetPins() {}
    // One call per message arriving on a MidiInPin, with that pin's index.
    virtual void onMidiMessage(int32_t pin, unsigned char const* bytes, int32_t size);

    // From now on the routine processes each span up to the next event.
    template <class Module>
    void setSubProcess(void (Module::*routine)(int32_t bufferOffset, int32_t sampleFrames)) {
        subProcess_ = routine;
    }
    // The routine until the module sets one: writes nothing.
    void subProcessNothing(int32_t bufferOffset, int32_t sampleFrames);

    // True lets the host stop calling the module after one more block; false keeps it awake.
    // A module that never calls this sleeps once none of its audio pins streams.
    void setSleep(bool isOkToSleep);

    // The start of the span being processed, or the event time in onSetPins and onGraphStart.
    int32_t getBlockPosition() const { return blockPosition_; }
    // -1 becomes the current block position.
    int32_t resolvePosition(int32_t blockPosition) const { return blockPosition == -1 ? blockPosition_ : blockPosition; }

    // The host; null until setHost.
    gmpi::IMpAudioHost* getHost() const { return host_; }
    // The host's set-pin, for a pin index without a pin object (-1: the current position).
    gmpi::ReturnCode setPin(int32_t blockPosition, int32_t pinIndex, int32_t size, void const* data);

    // IMpUnknown
    gmpi::ReturnCode queryInterface(gmpi::MpGuid const& iid, void** returnInterface) override;
    int32_t addRef() override { return refs_.add(); }
    int32_t release() override;

    // IMpPlugin
    gmpi::ReturnCode setHost(gmpi::IMpUnknown* host) override;
    gmpi::ReturnCode setBuffer(int32_t pinIndex, float* buffer) override;
    void process(int32_t sampleFrames, gmpi::MpEvent const* events, int32_t eventCount) override;
    int32_t getPinSlots() override { return int32_t(pins_.size()); }
    gmpi::ReturnCode getPinInfo(int32_t pinIndex, gmpi::PinInfo* info) override;

private:
    friend class MpPinBase;
    friend class MpAudioPinBase;
    friend class AudioOutPin;

    MpPinBase* pinAt(int32_t index) const;
    bool deliver(gmpi::MpEvent const& event);  // true when the event calls for onSetPins
    void markUpdated(MpPinBase& pin);
    void ensureBuffers(int32_t sampleFrames);
    void sendPin(int32_t blockPosition, int32_t pinIndex, int32_t size, void const* data);
    void sendStreaming(int32_t blockPosition, int32_t pinIndex, bool isStreaming);

    gmpi::RefCount refs_;
    gmpi::IMpAudioHost* host_ = nullptr;
    int32_t blockSize_ = 0;
    int32_t blockPosition_ = 0;
    gmpi::MemberCall<MpPluginBase, int32_t, int32_t> subProcess_{&MpPluginBase::subProcessNothing};
    std::vector<MpPinBase*> pins_;          // by index; null in gaps
    std::vector<MpAudioPinBase*> audioPins_;
    std::vector<MpPinBase*> updated_;       // inputs whose updated flag is set
    bool sleepExplicit_ = false;            // the module has called setSleep
    bool sleepReported_ = false;            // what the implicit rule last told the host
};

// The base modules derive from.
class MpBase : public MpPluginBase {
public:
    using MpPluginBase::MpPluginBase;
};
