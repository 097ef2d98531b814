/*
 * Implements the part's side of the host protocol. Pins sit in a table by index, and audio pins
 * also sit in a list whose buffers the part supplies when the host gives none. The host sets the
 * host, the module declares pins, the host gives buffers and calls open, then calls process once
 * per block. process either runs the routine once over the whole block, or goes through
 * processBlock, which sizes buffers, lets processSpans alternate the routine with event delivery
 * and onSetPins, then applies the implicit sleep rule.
 */
#include "platform/gmpi/mp_base.h"

#include <algorithm>

namespace {
// Autoduplicated pins stay far below this; larger indices are refused.
constexpr int32_t kMaxPins = 1 << 16;
}  // namespace

MpPluginBase::MpPluginBase(gmpi::IMpUnknown* host) {
    if (host != nullptr) MpPluginBase::setHost(host);
}

MpPluginBase::~MpPluginBase() {
    if (host_ != nullptr) host_->release();
}

gmpi::ReturnCode MpPluginBase::queryInterface(gmpi::MpGuid const& iid, void** returnInterface) {
    return gmpi::OfferInterface<gmpi::IMpPlugin>(this, gmpi::MP_IID_AUDIO_PLUGIN, iid, returnInterface);
}

int32_t MpPluginBase::release() { return refs_.releaseOwner(this); }

gmpi::ReturnCode MpPluginBase::setHost(gmpi::IMpUnknown* host) {
    auto* audioHost = gmpi::QueryInterfaceAs<gmpi::IMpAudioHost>(host, gmpi::MP_IID_AUDIO_HOST);
    // A non-null host without the audio-host interface is refused before anything changes, so the
    // previous host stays.
    if (host != nullptr && audioHost == nullptr) return gmpi::MP_NOSUPPORT;
    if (host_ != nullptr) host_->release();
    host_ = audioHost;
    // A negative block size counts as 0 (unknown); buffersFor_ of -1 makes the next block size the
    // part's buffers again.
    blockSize_ = host_ ? std::max(host_->getBlockSize(), 0) : 0;
    buffersFor_ = -1;
    return gmpi::MP_OK;
}

gmpi::ReturnCode MpPluginBase::initializePin(int32_t index, MpPinBase& pin) {
    // Refused: an index outside 0 to 65535, or a pin already declared on a part (its plugin_ is
    // set).
    if (index < 0 || index >= kMaxPins || pin.plugin_ != nullptr) return gmpi::MP_FAIL;
    // Grows with null gaps: declaring index 5 first gives six slots, 0 to 4 null.
    if (size_t(index) >= pins_.size()) pins_.resize(size_t(index) + 1, nullptr);
    if (pins_[size_t(index)] != nullptr) return gmpi::MP_FAIL;
    pins_[size_t(index)] = &pin;
    pin.plugin_ = this;
    pin.index_ = index;
    if (pin.getDatatype() == gmpi::MP_AUDIO) {
        audioPins_.push_back(static_cast<MpAudioPinBase*>(&pin));
        buffersFor_ = -1;
    }
    // updated_ holds each pin at most once, so this capacity keeps markUpdated from allocating
    // during a block.
    updated_.reserve(pins_.size());
    return gmpi::MP_OK;
}

gmpi::ReturnCode MpPluginBase::setBuffer(int32_t pinIndex, float* buffer) {
    MpPinBase* pin = pinAt(pinIndex);
    // A null buffer makes ensureBuffers give the pin one of its own at the next block.
    if (pin == nullptr || pin->getDatatype() != gmpi::MP_AUDIO) return gmpi::MP_FAIL;
    static_cast<MpAudioPinBase*>(pin)->buffer_ = buffer;
    buffersFor_ = -1;
    return gmpi::MP_OK;
}

gmpi::ReturnCode MpPluginBase::getPinInfo(int32_t pinIndex, gmpi::PinInfo* info) {
    MpPinBase* pin = pinAt(pinIndex);
    if (pin == nullptr || info == nullptr) return gmpi::MP_FAIL;
    *info = gmpi::PinInfo{pin->getDirection(), pin->getDatatype()};
    return gmpi::MP_OK;
}

gmpi::ReturnCode MpPluginBase::open() {
    // With no block size known, each buffer-less audio pin gets one frame; a longer block grows it
    // in processBlock.
    ensureBuffers(blockSize_);
    return gmpi::MP_OK;
}

void MpPluginBase::onGraphStart() {
    for (MpPinBase* pin : pins_)
        if (pin != nullptr) pin->sendGraphStart();
}

void MpPluginBase::onMidiMessage(int32_t, unsigned char const*, int32_t) {}

void MpPluginBase::subProcessNothing(int32_t, int32_t) {}

void MpPluginBase::setSleep(bool isOkToSleep) {
    // Once set, reportImplicitSleep stops running and the fast path in process becomes possible.
    sleepExplicit_ = true;
    if (host_ != nullptr) host_->setSleep(isOkToSleep);
}

gmpi::ReturnCode MpPluginBase::setPin(int32_t blockPosition, int32_t pinIndex, int32_t size, void const* data) {
    if (host_ == nullptr) return gmpi::MP_FAIL;
    return host_->setPin(resolvePosition(blockPosition), pinIndex, size, data);
}

void MpPluginBase::sendPin(int32_t blockPosition, int32_t pinIndex, int32_t size, void const* data) {
    setPin(blockPosition, pinIndex, size, data);
}

void MpPluginBase::sendStreaming(int32_t blockPosition, int32_t pinIndex, bool isStreaming) {
    if (host_ != nullptr) host_->setPinStreaming(resolvePosition(blockPosition), pinIndex, isStreaming);
}

MpPinBase* MpPluginBase::pinAt(int32_t index) const {
    return index >= 0 && size_t(index) < pins_.size() ? pins_[size_t(index)] : nullptr;
}

// An audio pin the host gave no buffer uses one of its own, as long as the longest block so far
// (a host that tells no block size may pass longer blocks later).
void MpPluginBase::ensureBuffers(int32_t sampleFrames) {
    int32_t const frames = std::max({sampleFrames, blockSize_, 1});
    for (MpAudioPinBase* pin : audioPins_) {
        // A buffer that is non-null and not the pin's own is the host's and is left alone.
        if (pin->buffer_ != nullptr && pin->buffer_ != pin->ownBuffer_.data()) continue;  // the host's
        // Own buffers only grow: blocks of 64, then 128, then 32 frames leave 128.
        if (pin->ownBuffer_.size() < size_t(frames)) pin->ownBuffer_.resize(size_t(frames), 0.0f);
        // Set after the resize, which may move the data.
        pin->buffer_ = pin->ownBuffer_.data();
    }
    buffersFor_ = frames;
}

void MpPluginBase::markUpdated(MpPinBase& pin) {
    // Keeps a pin from entering updated_ twice when a group holds several events for it.
    if (pin.updated_) return;
    pin.updated_ = true;
    updated_.push_back(&pin);
}

bool MpPluginBase::deliver(gmpi::MpEvent const& event) {
    switch (event.eventType) {
        case gmpi::EVENT_GRAPH_START:
            onGraphStart();
            return false;
        case gmpi::EVENT_PIN_SET: {
            MpPinBase* pin = pinAt(event.pinIndex);
            // A value for an output, a gap, or bytes receiveValue rejects is dropped without
            // onSetPins.
            if (pin == nullptr || pin->getDirection() != gmpi::MP_IN || !pin->receiveValue(event.size, event.data))
                return false;
            markUpdated(*pin);
            return true;
        }
        case gmpi::EVENT_PIN_STREAMING_START:
        case gmpi::EVENT_PIN_STREAMING_STOP: {
            MpPinBase* pin = pinAt(event.pinIndex);
            if (pin == nullptr || pin->getDirection() != gmpi::MP_IN || pin->getDatatype() != gmpi::MP_AUDIO)
                return false;
            static_cast<AudioInPin*>(pin)->streaming_ = event.eventType == gmpi::EVENT_PIN_STREAMING_START;
            markUpdated(*pin);
            return true;
        }
        case gmpi::EVENT_MIDI: {
            MpPinBase* pin = pinAt(event.pinIndex);
            // MIDI goes straight to onMidiMessage, empty or dataless messages skipped, and never
            // calls for onSetPins.
            if (pin != nullptr && pin->getDirection() == gmpi::MP_IN && pin->getDatatype() == gmpi::MP_MIDI &&
                event.size >= 1 && event.data != nullptr)
                onMidiMessage(event.pinIndex, static_cast<unsigned char const*>(event.data), event.size);
            return false;
        }
        default:
            return false;
    }
}

void MpPluginBase::process(int32_t sampleFrames, gmpi::MpEvent const* events, int32_t eventCount) {
    // Denormal results flush to zero and denormal inputs count as zero while the part runs: a
    // decaying state then costs nothing extra. A host that has set both modes pays nothing.
    bool const modesOn = DenormalsOff::ModesOn();
    // Modes off: the DenormalsOff turns them on for this block only and restores the thread's mode
    // on return; the fast path is not taken then.
    if (!modesOn) {
        DenormalsOff const denormalsOff(modesOn);
        return processBlock(sampleFrames, events, eventCount);
    }
    // The usual block: no event, no longer than the buffers, and a module that rules its own
    // sleep, so that nothing is left to do after its routine.
    if ((events == nullptr || eventCount <= 0) && sleepExplicit_ && sampleFrames > 0 && sampleFrames <= buffersFor_) {
        blockPosition_ = 0;
        return subProcess_(this, 0, sampleFrames);
    }
    processBlock(sampleFrames, events, eventCount);
}

void MpPluginBase::processBlock(int32_t sampleFrames, gmpi::MpEvent const* events, int32_t eventCount) {
    // Spans never reach past the block's buffers.
    sampleFrames = std::max(sampleFrames, 0);
    if (blockSize_ > 0) sampleFrames = std::min(sampleFrames, blockSize_);
    // Also true while buffersFor_ is -1, so even a zero-length block sizes the buffers.
    if (sampleFrames > buffersFor_) ensureBuffers(sampleFrames);
    // A null event array counts as no events whatever eventCount says.
    processSpans(sampleFrames, events, events == nullptr ? 0 : eventCount);
    if (!sleepExplicit_) reportImplicitSleep();
}

void MpPluginBase::processSpans(int32_t sampleFrames, gmpi::MpEvent const* events, int32_t eventCount) {
    int32_t position = 0;
    // An event's time within what is left of the block (late or early times are held inside it).
    auto timeOf = [&](gmpi::MpEvent const& event) {
        // With 64 frames and position 10, a time of 3 becomes 10 and 100 becomes 63; with 0 frames
        // every event lands at 0.
        return std::clamp(event.timeDelta, position, std::max(position, sampleFrames - 1));
    };
    for (int32_t i = 0;;) {
        int32_t end = i < eventCount ? timeOf(events[i]) : sampleFrames;
        // Zero-length spans are skipped, as at a 0-frame block.
        if (end > position) {
            blockPosition_ = position;
            subProcess_(this, position, end - position);
            position = end;
        }
        // Example: 64 frames with events at 20, 20 and 50 runs 0–20, delivers both events at 20
        // before one onSetPins, runs 20–50, delivers at 50, runs 50–64.
        if (i >= eventCount) break;

        // Set before delivery so onGraphStart, onSetPins and a -1 send position see the event
        // time.
        blockPosition_ = position;
        bool setPinsDue = false;
        while (i < eventCount && timeOf(events[i]) == position) setPinsDue |= deliver(events[i++]);
        if (setPinsDue) {
            onSetPins();
            // Cleared after onSetPins, so the module reads the flags there and the next group
            // starts empty.
            for (MpPinBase* pin : updated_) pin->updated_ = false;
            updated_.clear();
        }
    }
}

// The implicit sleep rule of a module that never asked: quiet once no audio pin streams.
void MpPluginBase::reportImplicitSleep() {
    if (host_ == nullptr) return;
    // A part with no audio pins counts as quiet.
    bool quiet = true;
    for (MpAudioPinBase* pin : audioPins_) {
        bool streams = pin->getDirection() == gmpi::MP_IN ? static_cast<AudioInPin*>(pin)->isStreaming()
                                                          : static_cast<AudioOutPin*>(pin)->isStreaming();
        if (streams) quiet = false;
    }
    if (quiet != sleepReported_) {
        sleepReported_ = quiet;
        // Calls the host directly rather than setSleep, so sleepExplicit_ stays false;
        // sleepReported_ starts false, so the first report is quiet.
        host_->setSleep(quiet);
    }
}
