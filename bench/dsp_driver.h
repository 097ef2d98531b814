// DspDriver: runs one DSP part of the bundle for benchmarks, block after block, at the cost of
// the part alone.
//
// The part is made and opened by vok::host::DspHost, which also runs the first block: graph
// start, the values and streaming states that `setup` schedules (at time 0). From then on the
// driver calls the part's process entry itself, with no events and nothing recorded (the test
// host's per-sample input callbacks and its recording would swamp the figures).
//
//   vokb::DspDriver osc(L"VokOscillator", {.sampleRate = 48000.0f, .blockSize = 64},
//                       [](vok::host::DspHost& host) { host.set(kOn, true, 0); ... });
//   float* pitch = osc.Buffer(kPitch);  // fill it: the part reads it as its streaming input
//   for (auto _ : state) osc.Process();
//
// An audio input keeps the samples of the first block (a constant, or what its source gave
// then) unless Buffer replaces its block with the driver's own. As a host's audio thread does,
// the driver's thread has flush-to-zero and denormals-are-zero on for the driver's life, so a
// part's calls leave the mode register alone; the thread's mode comes back when the driver goes.
// Ownership: the driver owns the host, which owns the part. Threading: one thread.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/gmpi/factory.h"
#include "platform/gmpi/mp_base.h"
#include "platform/gmpi/plugin.h"
#include "platform/host/dsp_host.h"

namespace vokb {

class DspDriver {
public:
    DspDriver(std::wstring_view id, vok::host::DspHostOptions options,
              std::function<void(vok::host::DspHost&)> const& setup = {})
        : host_(MP_GetFactory, id, options), blockSize_(options.blockSize < 1 ? 1 : options.blockSize) {
        if (!host_.ok()) return;
        if (setup) setup(host_);
        host_.run(blockSize_);
        plugin_ = gmpi::QueryInterfaceAs<gmpi::IMpPlugin>(host_.part(), gmpi::MP_IID_AUDIO_PLUGIN);
        if (plugin_ != nullptr) plugin_->release();  // the host keeps its own reference
    }

    bool ok() const { return plugin_ != nullptr && host_.errors().empty(); }
    int32_t BlockSize() const { return blockSize_; }
    vok::host::DspHost& Host() { return host_; }

    // One block straight into the part.
    void Process() { plugin_->process(blockSize_, nullptr, 0); }

    // A block of the driver's own for an audio pin, handed to the part in place of the host's
    // (zeros at first): fill it for an input, read it for an output.
    float* Buffer(int32_t pin) {
        std::vector<float>& block = buffers_[pin];
        if (block.empty()) {
            block.assign(size_t(blockSize_), 0.0f);
            if (plugin_ != nullptr) plugin_->setBuffer(pin, block.data());
        }
        return block.data();
    }

private:
    DenormalsOff denormalsOff_;  // made first, gone last
    vok::host::DspHost host_;
    int32_t blockSize_;
    gmpi::IMpPlugin* plugin_ = nullptr;
    std::map<int32_t, std::vector<float>> buffers_;
};

}  // namespace vokb
