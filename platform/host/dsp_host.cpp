/*
 * Records what the part driven by DspDriver does. Each value or MIDI send is kept with its
 * absolute time, block index and position. Each audio output keeps a list of only the real
 * streaming changes, and after every block it gains that block's samples. The queries return
 * copies or references of these records, with an empty result for a pin never seen.
 */
#include "platform/host/dsp_host.h"

namespace vok::host {

DspHost::DspHost(FactoryEntry factory, std::wstring_view id, DspHostOptions options)
    : DspDriver(std::move(options)), label_("DspHost " + ToUtf8(id)) {
    // load runs in the body, after the driver base is built, so the part's calls while opening
    // reach this class's overrides.
    load(factory, id);
}

DspHost::DspHost(gmpi::IMpUnknown* part, DspHostOptions options) : DspDriver(std::move(options)) {
    adopt(part);
}

DspHost::~DspHost() {
    // The part goes while this class still exists, so its last sends still reach these overrides.
    // Only then are the protocol errors reported, including any from the release.
    releasePart();
    reportAtEnd(label_);
}

void DspHost::onSend(int32_t pin, int32_t blockPosition, Bytes bytes) {
    // Outside a block, the block index is -1 and the time is now() plus the given position.
    sends_.push_back(PinSend{pin, now() + blockPosition, inBlock() ? blockIndex() : -1, blockPosition, std::move(bytes)});
}

void DspHost::onStreamingChange(int32_t pin, int32_t blockPosition, bool streaming) {
    std::vector<StreamingChange>& changes = streaming_[pin];
    int64_t time = now() + blockPosition;
    // Example: the output is not streaming, and the part sets true then false, both at time 100.
    // The first call pushes {100, true}. The second pops it, finds the state false again and
    // pushes nothing.
    if (!changes.empty() && changes.back().time == time) changes.pop_back();  // the last call wins
    bool current = !changes.empty() && changes.back().streaming;
    if (streaming != current) changes.push_back(StreamingChange{time, streaming});
}

void DspHost::onBlockEnd(int32_t length, bool) {
    for (auto const& [index, info] : pins()) {
        if (info.datatype != gmpi::MP_AUDIO || info.direction != gmpi::MP_OUT) continue;
        float const* samples = buffer(index);
        // A pin that is an audio output without a buffer adds no samples.
        if (samples != nullptr) outputs_[index].insert(outputs_[index].end(), samples, samples + length);
    }
}

std::vector<float> const& DspHost::output(int32_t pin) const {
    // The static empty vector keeps the returned reference valid for a pin that has no samples.
    static std::vector<float> const none;
    auto it = outputs_.find(pin);
    return it == outputs_.end() ? none : it->second;
}

std::vector<PinSend> DspHost::sends(int32_t pin) const {
    std::vector<PinSend> found;
    for (PinSend const& send : sends_)
        if (send.pin == pin) found.push_back(send);
    return found;
}

std::vector<StreamingChange> DspHost::streaming(int32_t pin) const {
    auto it = streaming_.find(pin);
    return it == streaming_.end() ? std::vector<StreamingChange>{} : it->second;
}

}  // namespace vok::host
