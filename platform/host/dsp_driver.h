// DspDriver: the host side of one DSP part, as every host here drives it. It makes and opens the
// part, gives it one buffer of the block size per audio pin, schedules pin values, stretches of
// audio input and MIDI at absolute sample times, and runs blocks: the first block opens with the
// graph start, then every input's initial value and streaming state (values scheduled at 0
// before it), then the rest; events of one time reach the part in one block, so it answers them
// with one onSetPins. A part that asked to sleep is called for one more block and then not
// until an event wakes it; meanwhile its audio outputs hold their last sample. What the part
// does wrong (bad positions, unknown pins, wrong value sizes) and misuse of the driver are
// recorded as protocol errors (protocol_errors.h); the driver itself never reports them.
// A run of blocks (run) has flush-to-zero and denormals-are-zero on, as a host's audio thread
// has: the hooks below and the input signals are called in that mode too. The caller's mode
// comes back when run returns.
//
// DspHost (the test host) records what the part does through the hooks below; `vokhost render`
// feeds the inputs from files and writes the output buffers after each block. A benchmark opens
// a part here, runs the first block with run() and then calls plugin()->process() itself on the
// same buffers (buffer(pin)), holding a DenormalsOff (mp_base.h) meanwhile as a host would.
//
// Every driver in the process adds the blocks it runs to one tally (DspWork), which a bound on
// the work of many hosts reads before and after: the fuzz targets' budgets are checked so.
//
// A class that overrides a hook makes the part after its own construction (load or adopt in
// its constructor's body), so that calls the part makes while opening reach the hooks.
// Ownership: the driver holds the part's one reference and releases it at destruction.
// Threading: one thread.
#pragma once

#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/gmpi/audio_host.h"
#include "platform/gmpi/plugin.h"
#include "platform/host/host_services.h"
#include "platform/host/protocol_errors.h"

namespace vok::host {

struct DspDriverOptions {
    float sampleRate = 44100.0f;
    int32_t blockSize = 64;
    int32_t handle = 1;
    int32_t intFlag = 0;
    int32_t pinCount = -1;         // what the pin iterator reports; -1: the pins the part declares
    bool pinIteratorFails = false;
    std::shared_ptr<SharedMemoryStore> sharedMemory{};  // shared between hosts; null: one of its own
    Resolver resolver{};           // null: every non-empty name resolves to itself
    // What an audio output buffer holds before the part writes it (NaN shows what it never wrote).
    float unwrittenOutput = std::numeric_limits<float>::quiet_NaN();
};

// Blocks run (called or slept through) and their samples.
struct DspWork {
    int64_t blocks = 0;
    int64_t samples = 0;
};

// The samples of an audio input for times start ... start + count - 1, into out[0 ... count).
// Called for consecutive stretches of each block, in time order.
using AudioSignal = std::function<void(int64_t start, int32_t count, float* out)>;

class DspDriver : public ProtocolErrors, public gmpi::IMpAudioHost {
public:
    explicit DspDriver(DspDriverOptions options = {});
    // Makes the part by identifier at once (load).
    DspDriver(FactoryEntry factory, std::wstring_view id, DspDriverOptions options = {});
    virtual ~DspDriver();
    DspDriver(DspDriver const&) = delete;
    DspDriver& operator=(DspDriver const&) = delete;

    // Makes the part by identifier (kind 0) through the factory entry and opens it.
    bool load(FactoryEntry factory, std::wstring_view id);
    // Drives a part made elsewhere, taking over its one reference, and opens it.
    bool adopt(gmpi::IMpUnknown* part);

    // The part was made and opened (whatever open answered: openResult).
    bool ok() const { return plugin_ != nullptr; }
    gmpi::ReturnCode openResult() const { return openResult_; }
    gmpi::IMpUnknown* part() const { return part_; }
    gmpi::IMpPlugin* plugin() const { return plugin_; }
    template <class Module>
    Module* module() const { return dynamic_cast<Module*>(part_); }
    DspDriverOptions const& options() const { return options_; }

    // The pins the part has declared, and the buffer of an audio pin (null for any other).
    std::map<int32_t, gmpi::PinInfo> const& pins() const { return pins_; }
    float* buffer(int32_t pin);

    // Scheduling, at absolute sample times; -1: the next sample to process. Values scheduled at 0
    // before the first block are the inputs' initial values, delivered with the graph start.
    template <typename T>
    void set(int32_t pin, T const& value, int64_t at = -1) {
        scheduleValue(pin, gmpi::PinTraits<T>::datatype, EncodeValue(value), at);
    }
    void set(int32_t pin, wchar_t const* text, int64_t at = -1) { set(pin, std::wstring(text), at); }
    // Bytes as they are, unchecked (for the part's handling of malformed values).
    void setRaw(int32_t pin, Bytes bytes, int64_t at = -1);
    // The audio input stops streaming and holds the constant.
    void setAudio(int32_t pin, float constant, int64_t at = -1);
    // The audio input starts streaming the signal.
    void feedAudio(int32_t pin, AudioSignal signal, int64_t at = -1);
    // The audio input starts streaming signal(t) (t: absolute sample time).
    void streamAudio(int32_t pin, std::function<float(int64_t)> signal, int64_t at = -1);
    // The audio input streams these samples, then zeros (still streaming).
    void streamAudio(int32_t pin, std::vector<float> samples, int64_t at = -1);
    void midi(int32_t pin, Bytes message, int64_t at = -1);
    // The data type of a pin the part has no object for, to check what it sends there.
    void declarePin(int32_t pin, int32_t datatype) { declared_[pin] = datatype; }

    // Runs blocks of the block size (the last one shorter when needed), with flush-to-zero and
    // denormals-are-zero on until it returns.
    void run(int64_t samples);
    void runBlocks(int64_t blocks) { run(blocks * options_.blockSize); }
    int64_t now() const { return now_; }

    // An audio output's streaming state: what the part said last.
    bool isStreaming(int32_t pin) const;
    // What the part said last through setSleep.
    bool sleepRequested() const { return sleepRequested_; }
    // Whether the driver has stopped calling the part, and how often it called it.
    bool asleep() const { return asleep_; }
    int64_t processCalls() const { return processCalls_; }
    // What every driver in the process has run so far (from any thread).
    static DspWork totalWork();

    // IMpUnknown
    gmpi::ReturnCode queryInterface(gmpi::MpGuid const& iid, void** returnInterface) override;
    int32_t addRef() override { return ++refs_; }
    int32_t release() override { return --refs_; }
    // IMpAudioHost
    gmpi::ReturnCode setPin(int32_t blockPosition, int32_t pinIndex, int32_t size, void const* data) override;
    gmpi::ReturnCode setPinStreaming(int32_t blockPosition, int32_t pinIndex, bool isStreaming) override;
    gmpi::ReturnCode setSleep(bool isOkToSleep) override;
    float getSampleRate() override { return options_.sampleRate; }
    int32_t getBlockSize() override { return options_.blockSize; }
    gmpi::ReturnCode getHandle(int32_t& handle) override;
    gmpi::ReturnCode getIntFlag(int32_t& flag) override;
    gmpi::ReturnCode createPinIterator(gmpi::IMpPinIterator** iterator) override;
    gmpi::ReturnCode allocateSharedMemory(wchar_t const* name, void** returnPointer, float sampleRate,
                                          int32_t size, int32_t& needsInitialise) override;
    gmpi::ReturnCode resolveFilename(wchar_t const* shortName, int32_t maxChars, wchar_t* returnFullName) override;

protected:
    // A value or MIDI message the part sent (checked), at a position of the current block, or
    // outside any block (as in open: inBlock() is false).
    virtual void onSend(int32_t /*pin*/, int32_t /*blockPosition*/, Bytes /*bytes*/) {}
    // An audio output's streaming state as the part set it (checked).
    virtual void onStreamingChange(int32_t /*pin*/, int32_t /*blockPosition*/, bool /*streaming*/) {}
    // After each block, called or slept through: the audio buffers hold its samples; now() is
    // still its start.
    virtual void onBlockEnd(int32_t /*length*/, bool /*called*/) {}

    bool inBlock() const { return inBlock_; }
    // Index of the current block (the number of blocks run so far).
    int64_t blockIndex() const { return block_; }
    // Releases the part ahead of the destructor (what it does meanwhile is still recorded).
    void releasePart();

private:
    struct Scheduled {
        int64_t time;
        int64_t order;
        int32_t type;  // gmpi::EVENT_*
        int32_t pin;
        Bytes bytes;
    };
    struct Source {  // one stretch of an audio input, from its time to the next stretch's
        bool streaming;
        float constant;
        AudioSignal signal;
    };

    void giveBuffers();
    void learnPins();
    int32_t pinLimit() const;
    int32_t datatypeOf(int32_t pin) const;  // -1 when unknown
    int64_t timeFor(int64_t at);
    void scheduleValue(int32_t pin, int32_t datatype, Bytes bytes, int64_t at);
    void schedule(int64_t time, int32_t type, int32_t pin, Bytes bytes);
    void addSource(int32_t pin, Source source, int64_t at);
    void runBlock(int32_t length);
    std::vector<Scheduled> takeEventsBefore(int64_t end);
    std::vector<Scheduled> graphStartGroup(std::vector<Scheduled>& due);
    void fillInput(int32_t pin, float* buffer, int64_t start, int32_t length) const;
    void holdOutputs(int32_t length);
    bool checkPosition(int32_t blockPosition, char const* what);

    DspDriverOptions options_;
    int32_t refs_ = 1;
    gmpi::IMpUnknown* part_ = nullptr;
    gmpi::IMpPlugin* plugin_ = nullptr;
    gmpi::ReturnCode openResult_ = gmpi::MP_FAIL;
    int32_t declaredAtCreation_ = 0;
    std::map<int32_t, gmpi::PinInfo> pins_;        // what the part declared
    std::map<int32_t, int32_t> declared_;          // data types of pins without objects
    std::map<int32_t, std::vector<float>> buffers_;
    std::map<int32_t, std::map<int64_t, Source>> sources_;
    std::map<int32_t, bool> streaming_;            // audio outputs' states as last set
    std::vector<Scheduled> queue_;  // events from queueHead_ on are still to come
    size_t queueHead_ = 0;
    bool queueSorted_ = true;
    int64_t order_ = 0;
    int64_t now_ = 0;
    int64_t block_ = 0;
    bool started_ = false;
    bool inBlock_ = false;
    int32_t blockLength_ = 0;
    int32_t lastLength_ = 0;  // of the previous block
    bool sleepRequested_ = false;
    int32_t quietBlocks_ = 0;
    bool asleep_ = false;
    int64_t processCalls_ = 0;
};

}  // namespace vok::host
