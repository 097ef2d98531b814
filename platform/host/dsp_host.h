// DspHost: drives one DSP part as a host would, for tests. It schedules pin values, audio input
// changes and MIDI at sample times, runs blocks (graph start first), and records every output
// sample, every value or MIDI message sent, every streaming change and the part's sleep. What the
// part does wrong (bad positions, unknown pins, wrong value sizes) and misuse of the host are
// protocol errors (protocol_errors.h), reported when the host goes unless the test expects them.
// Ownership: the host holds the part's reference and releases it at destruction.
// Threading: one thread.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gmpi/audio_host.h"
#include "platform/gmpi/plugin.h"
#include "platform/host/host_services.h"
#include "platform/host/protocol_errors.h"

namespace vok::host {

struct DspHostOptions {
    float sampleRate = 44100.0f;
    int32_t blockSize = 64;
    int32_t handle = 1;
    int32_t intFlag = 0;
    int32_t pinCount = -1;         // what the pin iterator reports; -1: the pins the part declares
    bool pinIteratorFails = false;
    std::shared_ptr<SharedMemoryStore> sharedMemory{};  // shared between hosts; null: one of its own
    Resolver resolver{};           // null: every non-empty name resolves to itself
};

// A value or MIDI message the part sent.
struct PinSend {
    int32_t pin;
    int64_t time;      // absolute sample time
    int64_t block;     // index of the block (-1: outside any block, as in open)
    int32_t position;  // within the block
    Bytes bytes;
};

struct StreamingChange {
    int64_t time;
    bool streaming;
};

class DspHost final : public ProtocolErrors, public gmpi::IMpAudioHost {
public:
    // Creates the part by identifier (kind 0) through the factory entry, then opens it.
    DspHost(FactoryEntry factory, std::wstring_view id, DspHostOptions options = {});
    // Drives a part made elsewhere, taking over its one reference.
    explicit DspHost(gmpi::IMpUnknown* part, DspHostOptions options = {});
    ~DspHost();
    DspHost(DspHost const&) = delete;
    DspHost& operator=(DspHost const&) = delete;

    // The part was made and opened.
    bool ok() const { return plugin_ != nullptr; }
    gmpi::IMpUnknown* part() const { return part_; }
    template <class Module>
    Module* module() const { return dynamic_cast<Module*>(part_); }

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
    // The audio input starts streaming signal(t) (t: absolute sample time).
    void streamAudio(int32_t pin, std::function<float(int64_t)> signal, int64_t at = -1);
    // The audio input streams these samples, then zeros (still streaming).
    void streamAudio(int32_t pin, std::vector<float> samples, int64_t at = -1);
    void midi(int32_t pin, Bytes message, int64_t at = -1);
    // The data type of a pin the part has no object for, to check what it sends there.
    void declarePin(int32_t pin, int32_t datatype) { declared_[pin] = datatype; }

    // Runs blocks of the block size (the last one shorter when needed).
    void run(int64_t samples);
    void runBlocks(int64_t blocks) { run(blocks * options_.blockSize); }
    int64_t now() const { return now_; }

    // Every sample of an audio output since the start (NaN where the part wrote nothing; the held
    // value while the part sleeps).
    std::vector<float> const& output(int32_t pin) const;
    std::vector<PinSend> sends(int32_t pin) const;
    template <typename T>
    std::vector<T> values(int32_t pin) const {
        std::vector<T> decoded;
        for (PinSend const& send : sends(pin))
            if (auto value = DecodeValue<T>(send.bytes)) decoded.push_back(std::move(*value));
        return decoded;
    }
    // The output's streaming changes (several at one time: the last one), and its state now.
    std::vector<StreamingChange> streaming(int32_t pin) const;
    bool isStreaming(int32_t pin) const;
    // Whether the host has stopped calling the part, and how often it called it.
    bool asleep() const { return asleep_; }
    int64_t processCalls() const { return processCalls_; }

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

private:
    struct Scheduled {
        int64_t time;
        int64_t order;
        int32_t type;  // gmpi::EVENT_*
        int32_t pin;
        Bytes bytes;
    };
    struct Source {  // one stretch of an audio input
        bool streaming;
        float constant;
        std::function<float(int64_t)> signal;
    };

    void adopt(gmpi::IMpUnknown* part);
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
    float sourceSample(int32_t pin, int64_t time) const;
    bool checkPosition(int32_t blockPosition, char const* what);

    DspHostOptions options_;
    std::string label_ = "DspHost";
    int32_t refs_ = 1;
    gmpi::IMpUnknown* part_ = nullptr;
    gmpi::IMpPlugin* plugin_ = nullptr;
    int32_t declaredAtCreation_ = 0;
    std::map<int32_t, gmpi::PinInfo> pins_;        // what the part declared
    std::map<int32_t, int32_t> declared_;          // data types of pins without objects
    std::map<int32_t, std::vector<float>> buffers_;
    std::map<int32_t, std::map<int64_t, Source>> sources_;
    std::vector<Scheduled> queue_;
    int64_t order_ = 0;
    int64_t now_ = 0;
    int64_t block_ = 0;
    bool started_ = false;
    bool inBlock_ = false;
    int32_t blockLength_ = 0;
    bool sleepRequested_ = false;
    int32_t quietBlocks_ = 0;
    bool asleep_ = false;
    int64_t processCalls_ = 0;
    std::map<int32_t, std::vector<float>> outputs_;
    std::vector<PinSend> sends_;
    std::map<int32_t, std::vector<StreamingChange>> streaming_;
};

}  // namespace vok::host
