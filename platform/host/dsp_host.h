// DspHost: drives one DSP part as a host would, for tests. It schedules pin values, audio input
// changes and MIDI at sample times, runs blocks (graph start first), and records every output
// sample, every value or MIDI message sent, every streaming change and the part's sleep. What the
// part does wrong (bad positions, unknown pins, wrong value sizes) and misuse of the host are
// protocol errors (protocol_errors.h), reported when the host goes unless the test expects them.
// The driving is DspDriver's (dsp_driver.h), the same as `vokhost render`'s; the recording is
// this class's.
// Ownership: the host holds the part's reference and releases it at destruction.
// Threading: one thread.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host/dsp_driver.h"

namespace vok::host {

using DspHostOptions = DspDriverOptions;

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

class DspHost final : public DspDriver {
public:
    // Creates the part by identifier (kind 0) through the factory entry, then opens it.
    DspHost(FactoryEntry factory, std::wstring_view id, DspHostOptions options = {});
    // Drives a part made elsewhere, taking over its one reference.
    explicit DspHost(gmpi::IMpUnknown* part, DspHostOptions options = {});
    ~DspHost() override;

    // Scheduling (set, setRaw, setAudio, streamAudio, midi, declarePin), running (run,
    // runBlocks, now) and the part's state (ok, part, module, isStreaming, asleep,
    // processCalls): DspDriver's.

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
    // The output's streaming changes (several at one time: the last one).
    std::vector<StreamingChange> streaming(int32_t pin) const;

private:
    void onSend(int32_t pin, int32_t blockPosition, Bytes bytes) override;
    void onStreamingChange(int32_t pin, int32_t blockPosition, bool streaming) override;
    void onBlockEnd(int32_t length, bool called) override;

    std::string label_ = "DspHost";
    std::map<int32_t, std::vector<float>> outputs_;
    std::vector<PinSend> sends_;
    std::map<int32_t, std::vector<StreamingChange>> streaming_;
};

}  // namespace vok::host
