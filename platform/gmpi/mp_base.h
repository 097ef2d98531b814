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

#if defined(__SSE__) || defined(_M_X64)
#include <xmmintrin.h>
#endif

// Flush-to-zero and denormals-are-zero (x86: the FTZ and DAZ bits of MXCSR) on the calling
// thread for the object's life; the thread's own mode comes back when it goes. Writing the
// register is dear, and so is reading it (the read waits for every floating-point operation in
// flight): when both modes are on already, as a host sets them once on its audio thread, the
// register is neither read nor written. Every process call of a part runs under one; a host
// holds one around its runs of blocks.
class DenormalsOff {
public:
#if defined(__SSE__) || defined(_M_X64)
    static constexpr unsigned kFlushToZero = 0x8000;
    static constexpr unsigned kDenormalsAreZero = 0x0040;
    static constexpr unsigned kBoth = kFlushToZero | kDenormalsAreZero;

    DenormalsOff() : DenormalsOff(ModesOn()) {}
    // For a caller that has just asked ModesOn.
    explicit DenormalsOff(bool modesOn) : changed_(!modesOn) {
        if (!changed_) return;
        saved_ = _mm_getcsr();
        _mm_setcsr(saved_ | kBoth);
    }
    ~DenormalsOff() {
        if (changed_) _mm_setcsr(saved_);
    }

    // Whether the calling thread flushes denormal results to zero and counts denormal inputs as
    // zero, told from two operations rather than from the register. An exact product below the
    // normal range is flushed to +0 only under flush-to-zero (without it the product raises no
    // flag, so a caller without the mode finds its status flags as they were); a denormal is
    // not above zero only under denormals-are-zero. Where the operations cannot be pinned to
    // this point, the register is read.
    static bool ModesOn() {
#if defined(__GNUC__)
        float a = 0x1p-100f, b = 0x1p-40f, denormal = 0x1p-140f, zero = 0.0f;
        asm volatile("" : "+x"(a), "+x"(b), "+x"(denormal), "+x"(zero));  // here, not folded
        float product = a * b;
        asm volatile("" : "+x"(product));  // under the caller's mode, before anything changes it
        if (__builtin_bit_cast(unsigned, product) != 0) return false;
        bool above = denormal > zero;
        asm volatile("" : "+r"(above));
        return !above;
#else
        return (_mm_getcsr() & kBoth) == kBoth;
#endif
    }

private:
    bool changed_;
    unsigned saved_ = 0;
#else
    DenormalsOff() = default;
    explicit DenormalsOff(bool) {}
    static bool ModesOn() { return true; }
#endif
public:
    DenormalsOff(DenormalsOff const&) = delete;
    DenormalsOff& operator=(DenormalsOff const&) = delete;
};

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
    void processBlock(int32_t sampleFrames, gmpi::MpEvent const* events, int32_t eventCount);
    void processSpans(int32_t sampleFrames, gmpi::MpEvent const* events, int32_t eventCount);
    void reportImplicitSleep();
    void sendPin(int32_t blockPosition, int32_t pinIndex, int32_t size, void const* data);
    void sendStreaming(int32_t blockPosition, int32_t pinIndex, bool isStreaming);

    gmpi::RefCount refs_;
    gmpi::IMpAudioHost* host_ = nullptr;
    int32_t blockSize_ = 0;
    int32_t blockPosition_ = 0;
    int32_t buffersFor_ = -1;  // every audio pin has a buffer of this many frames; -1: not known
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
