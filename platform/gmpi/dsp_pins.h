// The pins of DSP parts: control pins of the five value types, audio inputs and outputs, MIDI pins.
// Ownership: a pin is a member of its module, keeps its address and is declared with
// initializePin; buffers belong to the host. Threading: the audio thread, inside the module's calls.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/gmpi/blob.h"
#include "platform/gmpi/pin_traits.h"

class MpPluginBase;

class MpPinBase {
public:
    MpPinBase() = default;
    MpPinBase(MpPinBase const&) = delete;
    MpPinBase& operator=(MpPinBase const&) = delete;
    virtual ~MpPinBase() = default;

    int32_t getIndex() const { return index_; }
    // True only in the onSetPins that follows an event for this input: a value, or for an audio
    // input a streaming start or stop (every event counts, also one that repeats the value).
    bool isUpdated() const { return updated_; }
    virtual int32_t getDirection() const = 0;
    virtual int32_t getDatatype() const = 0;

protected:
    // Sends bytes on this pin at a block position (-1: the current one). Nothing before binding.
    void sendBytes(int32_t blockPosition, int32_t size, void const* data);
    MpPluginBase* getPlugin() const { return plugin_; }

private:
    friend class MpPluginBase;
    // An event's value bytes; false (pin unchanged) for bytes of the wrong size.
    virtual bool receiveValue(int32_t size, void const* data);
    // Outputs send their value when processing starts.
    virtual void sendGraphStart() {}

    MpPluginBase* plugin_ = nullptr;
    int32_t index_ = -1;
    bool updated_ = false;
};

// A value pin: T is float, int, bool, std::wstring or MpBlob; Direction MP_IN or MP_OUT;
// Datatype 0 list, 1 text, 4 bool, 6 float, 8 int, 10 blob.
template <typename T, int Direction, int Datatype = gmpi::PinTraits<T>::datatype>
class MpControlPin : public MpPinBase {
    using Traits = gmpi::PinTraits<T>;

public:
    MpControlPin() : value_(Traits::zero()) {}

    int32_t getDirection() const override { return Direction; }
    int32_t getDatatype() const override { return Datatype; }

    T const& getValue() const { return value_; }
    operator T const&() const { return value_; }

    // Stores the value; an output also sends it, at the current block position, when it differs
    // from the value held (float by IEEE equality, so a NaN is always sent; text by code units,
    // blob by bytes).
    MpControlPin& operator=(T const& value) {
        setValue(value, -1);
        return *this;
    }
    // The same at a given block position (-1: the current one).
    void setValue(T const& value, int32_t blockPosition) {
        if (Traits::equal(value_, value)) return;
        value_ = value;
        if constexpr (Direction == gmpi::MP_OUT) sendPinUpdate(blockPosition);
    }
    // Sends the value held, without the change test (-1: at the current block position).
    void sendPinUpdate(int32_t blockPosition = -1) {
        sendBytes(blockPosition, Traits::size(value_), Traits::data(value_));
    }

private:
    bool receiveValue(int32_t size, void const* data) override {
        return Direction == gmpi::MP_IN && Traits::decode(data, size, value_);
    }
    void sendGraphStart() override {
        if constexpr (Direction == gmpi::MP_OUT) sendPinUpdate(-1);
    }

    T value_;
};

class MpAudioPinBase : public MpPinBase {
public:
    int32_t getDatatype() const override { return gmpi::MP_AUDIO; }
    // The block's samples: one buffer of the host's block size, kept across blocks.
    float* getBuffer() const { return buffer_; }
    // The sample at a block position (-1: the current one), held inside the block.
    float getValue(int32_t blockPosition = -1) const;

private:
    friend class MpPluginBase;
    float* buffer_ = nullptr;
    std::vector<float> ownBuffer_;  // stands in until the host gives a buffer
};

class AudioInPin : public MpAudioPinBase {
public:
    int32_t getDirection() const override { return gmpi::MP_IN; }
    // Whether the source changes; a non-streaming input holds its constant in the buffer.
    bool isStreaming() const { return streaming_; }
    // True in the onSetPins after a streaming start or stop for this input (a new constant arrives
    // as a streaming stop).
    bool isStreamingChanged() const { return isUpdated(); }

private:
    friend class MpPluginBase;
    bool streaming_ = false;
};

class AudioOutPin : public MpAudioPinBase {
public:
    int32_t getDirection() const override { return gmpi::MP_OUT; }
    // Tells the host whether the output changes from a block position on (-1: the current one).
    void setStreaming(bool isStreaming, int32_t blockPosition = -1);
    bool isStreaming() const { return streaming_; }

private:
    bool streaming_ = false;
};

class MidiInPin : public MpPinBase {
public:
    int32_t getDirection() const override { return gmpi::MP_IN; }
    int32_t getDatatype() const override { return gmpi::MP_MIDI; }
};

class MidiOutPin : public MpPinBase {
public:
    int32_t getDirection() const override { return gmpi::MP_OUT; }
    int32_t getDatatype() const override { return gmpi::MP_MIDI; }
    // One message of size bytes at a block position (-1: the current one); nothing for size < 1.
    void send(unsigned char const* bytes, int32_t size, int32_t blockPosition = -1);
};

// The short names modules declare their pins with. A value pin's data type follows from its value
// type, except for the list pin, an int carried as a list choice.
template <typename T>
using ValueInPin = MpControlPin<T, gmpi::MP_IN>;
template <typename T>
using ValueOutPin = MpControlPin<T, gmpi::MP_OUT>;

using FloatInPin = ValueInPin<float>;
using IntInPin = ValueInPin<int>;
using BoolInPin = ValueInPin<bool>;
using ListInPin = MpControlPin<int, gmpi::MP_IN, gmpi::MP_ENUM>;
using TextInPin = ValueInPin<std::wstring>;
using BlobInPin = ValueInPin<MpBlob>;

using FloatOutPin = ValueOutPin<float>;
using IntOutPin = ValueOutPin<int>;
using BoolOutPin = ValueOutPin<bool>;
using ListOutPin = MpControlPin<int, gmpi::MP_OUT, gmpi::MP_ENUM>;
using TextOutPin = ValueOutPin<std::wstring>;
using BlobOutPin = ValueOutPin<MpBlob>;
