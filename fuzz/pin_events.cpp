// Feeds a DSP part blocks of arbitrary events (any type, time, pin and byte count, the bytes
// always there) and a GUI part arbitrary pin values: nothing may read or write out of bounds.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/gmpi/gui_base.h"
#include "platform/gmpi/mp_base.h"
#include "platform/gmpi/smart_audio_pin.h"
#include "platform/host/dsp_host.h"
#include "platform/host/gui_host.h"

namespace {

// Pins 0 to 10 cover float, int, bool, string, blob, audio, MIDI and a smoothed pin, so events
// aimed at any index hit each kind.
class DspProbe : public MpBase {
public:
    explicit DspProbe(gmpi::IMpUnknown* host) : MpBase(host) {
        initializePin(0, F);
        initializePin(1, I);
        initializePin(2, B);
        initializePin(3, T);
        initializePin(4, Blob);
        initializePin(5, AudioIn);
        initializePin(6, MidiIn);
        initializePin(7, AudioOut);
        initializePin(8, Smooth);
        initializePin(9, FOut);
        initializePin(10, MidiOut);
    }
    int32_t open() override {
        // The sample routine is registered before the base open runs.
        setSubProcess(&DspProbe::subProcess);
        return MpBase::open();
    }
    void onSetPins() override {
        // The transition time comes straight from the int pin, so it may be negative or huge.
        Smooth.setTransitionTime(float(I.getValue()));
        Smooth.setValue(F, -1);
        // The offset ranges over -299 to 99, because % keeps the sign. For example, I = -5 gives
        // -105.
        FOut = AudioIn.getValue(I.getValue() % 200 - 100);
        AudioOut.setStreaming(AudioIn.isStreaming(), -1);
        if (B) setSleep(true);
    }
    // MIDI input is echoed with whatever byte count the event carried.
    void onMidiMessage(int32_t, unsigned char const* bytes, int32_t size) override { MidiOut.send(bytes, size); }
    void subProcess(int32_t offset, int32_t count) {
        // Copies exactly the sample range the host passes for this call.
        for (int32_t i = offset; i < offset + count; ++i) AudioOut.getBuffer()[i] = AudioIn.getBuffer()[i];
        Smooth.subProcess(offset, count);
    }

    MpControlPin<float, gmpi::MP_IN, gmpi::MP_FLOAT32> F;
    MpControlPin<int, gmpi::MP_IN, gmpi::MP_INT32> I;
    MpControlPin<bool, gmpi::MP_IN, gmpi::MP_BOOL> B;
    MpControlPin<std::wstring, gmpi::MP_IN, gmpi::MP_STRING> T;
    MpControlPin<MpBlob, gmpi::MP_IN, gmpi::MP_BLOB> Blob;
    AudioInPin AudioIn;
    MidiInPin MidiIn;
    AudioOutPin AudioOut;
    SmartAudioPin Smooth;
    MpControlPin<float, gmpi::MP_OUT, gmpi::MP_FLOAT32> FOut;
    MidiOutPin MidiOut;
};

class GuiProbe : public MpGuiBase {
public:
    // Pins 0 to 4 are registered, while setRaw targets -1 to 5, so two of its indices have no pin.
    explicit GuiProbe(gmpi::IMpUnknown* host) : MpGuiBase(host) {
        initializePin(0, F, &GuiProbe::onChange);
        initializePin(1, I, &GuiProbe::onChange);
        initializePin(2, B, &GuiProbe::onChange);
        initializePin(3, T, &GuiProbe::onChange);
        initializePin(4, Blob, &GuiProbe::onChange);
    }
    void onChange() {
        // & 7 keeps the length in 0 to 7 even for negative I. For example, I = -1 gives 7.
        T = std::wstring(size_t(I.getValue() & 7), L'x');
        Blob = MpBlob(int32_t(T.getValue().size()), T.getValue().data());
    }
    MpGuiPin<float> F;
    MpGuiPin<int32_t> I;
    MpGuiPin<bool> B;
    StringGuiPin T;
    MpGuiPin<MpBlob> Blob;
};

struct Reader {
    uint8_t const* data;
    size_t size;
    // Returns 0 after the input is spent, so later fields read as zeros.
    uint8_t byte() {
        if (size == 0) return 0;
        --size;
        return *data++;
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
    vok::host::DspHostOptions options;
    // Frame counts up to 47 can exceed this 32-sample block.
    options.blockSize = 32;
    vok::host::DspHost dsp(new DspProbe(nullptr), options);
    vok::host::GuiHostOptions guiOptions;
    guiOptions.echo = true;
    vok::host::GuiHost gui(new GuiProbe(nullptr), guiOptions);
    // The module is reached directly so that process can be given the raw event array.
    DspProbe& probe = *dsp.module<DspProbe>();

    Reader in{data, size};
    while (in.size > 0) {
        int32_t frames = in.byte() % 48;  // sometimes longer than the block
        int32_t count = in.byte() % 8;
        std::vector<gmpi::MpEvent> events;
        for (int32_t k = 0; k < count && in.size > 0; ++k) {
            // Signed times from -128 to 127 place events before the block start and past its end.
            int32_t time = int32_t(int8_t(in.byte()));
            int32_t type = 100 + in.byte() % 7;
            // The pin ranges over -1 to 12, so -1, 11 and 12 name no registered pin.
            int32_t pin = int32_t(in.byte() % 14) - 1;
            auto bytes = int32_t(in.byte() % 12);
            // The count is clamped to the bytes left. Events point into the input rather than
            // copies, so the bytes stay valid through process.
            if (size_t(bytes) > in.size) bytes = int32_t(in.size);
            events.push_back({time, type, pin, bytes, in.data});
            in.data += bytes;
            in.size -= size_t(bytes);
        }
        probe.process(frames, events.data(), int32_t(events.size()));

        // The GUI pin ranges over -1 to 5, and the voice over 0 to 255.
        int32_t pin = int32_t(in.byte() % 7) - 1;
        int32_t voice = in.byte();
        auto bytes = int32_t(in.byte() % 12);
        if (size_t(bytes) > in.size) bytes = int32_t(in.size);
        gui.setRaw(pin, vok::host::Bytes(in.data, in.data + bytes), voice);
        in.data += bytes;
        in.size -= size_t(bytes);
    }
    return 0;
}
