/*
 * Carries out the pin operations that need the bound module: outgoing bytes and streaming flags go
 * through it, and audio reads are kept inside the buffer.
 */
#include "platform/gmpi/dsp_pins.h"

#include <algorithm>

#include "platform/gmpi/mp_base.h"

// The base pin accepts no value bytes; value pins override this.
bool MpPinBase::receiveValue(int32_t, void const*) { return false; }

void MpPinBase::sendBytes(int32_t blockPosition, int32_t size, void const* data) {
    // An unbound pin drops the bytes.
    if (plugin_ != nullptr) plugin_->sendPin(blockPosition, index_, size, data);
}

float MpAudioPinBase::getValue(int32_t blockPosition) const {
    if (buffer_ == nullptr) return 0.0f;
    MpPluginBase const* plugin = getPlugin();
    int32_t position = plugin ? plugin->resolvePosition(blockPosition) : blockPosition;
    // The buffer holds at least one sample and at least the block size.
    int32_t length = std::max<int32_t>(plugin ? plugin->blockSize_ : 1, 1);
    if (buffer_ == ownBuffer_.data()) length = std::max<int32_t>(int32_t(ownBuffer_.size()), 1);
    // Clamping keeps a stray position inside the buffer: with a block size of 64, position 100
    // reads sample 63.
    return buffer_[std::clamp(position, 0, length - 1)];
}

void AudioOutPin::setStreaming(bool isStreaming, int32_t blockPosition) {
    // The flag is kept even before binding, so isStreaming still answers.
    streaming_ = isStreaming;
    if (MpPluginBase* plugin = getPlugin()) plugin->sendStreaming(blockPosition, getIndex(), isStreaming);
}

void MidiOutPin::send(unsigned char const* bytes, int32_t size, int32_t blockPosition) {
    if (bytes == nullptr || size < 1) return;
    sendBytes(blockPosition, size, bytes);
}
