// Feeds every MIDI module arbitrary messages (0 to 300 bytes, any status or none) and arbitrary
// pin values through the test hosts, with blocks in between: no crash, no sanitizer report, no
// protocol error, every message a module builds itself is a whole note or controller message
// with data bytes below 0x80, and once every key the walk left down is released (one note-off
// each) and hold, screen keys and clock are at rest, no DSP part's output sounds a note.
//
// Input: a walk of operations, each a byte op and its operands:
//   op % 4 == 0: a pin value: pin (next byte) of every part that has one, its value from the next
//     bytes (4 for int, float and audio; 1 for bool; a length byte and that many for a blob);
//   op % 4 == 1, 2: a MIDI message of the next byte's length (plus the byte after it when op has
//     its top bit set, at most 300), its bytes following (zeros once the input runs out), to
//     every DSP part's MIDI input;
//   op % 4 == 3: a block of 16 samples.
// The walk ends after 4096 blocks.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>
#include <vector>

#include "modules/midi/midi_arpeggiator.h"
#include "modules/midi/midi_keyboard.h"
#include "platform/gmpi/factory.h"
#include "platform/gmpi/user_interface.h"
#include "platform/host/dsp_host.h"
#include "platform/host/gui_host.h"
#include "tests/support/midi_receiver.h"
#include "work_budget.h"

namespace {

using vok::host::Bytes;

void Check(bool ok) {
    if (!ok) std::abort();
}

struct Reader {
    uint8_t const* data;
    size_t size;
    uint8_t byte() {
        if (size == 0) return 0;
        --size;
        return *data++;
    }
    Bytes bytes(size_t n) {
        Bytes out(n, 0);
        for (size_t i = 0; i < n; ++i) out[i] = byte();
        return out;
    }
};

constexpr int32_t kSplitterOutputs = 12;
constexpr int32_t kBlock = 16;
constexpr int64_t kMaxBlocks = 4096;

struct Dsp {
    std::unique_ptr<vok::host::DspHost> host;
    std::vector<int32_t> outputs;
    int32_t midiIn = -1;
};

Dsp MakeDsp(wchar_t const* id, int32_t pinCount = -1) {
    Dsp d;
    d.host = std::make_unique<vok::host::DspHost>(MP_GetFactory, id, vok::host::DspHostOptions{.blockSize = kBlock, .pinCount = pinCount});
    for (auto const& [pin, info] : d.host->pins()) {
        if (info.datatype != gmpi::MP_MIDI) continue;
        if (info.direction == gmpi::MP_IN) {
            d.midiIn = pin;
        } else {
            d.outputs.push_back(pin);
        }
    }
    for (int32_t k = 2; k < pinCount; ++k) {
        d.host->declarePin(k, gmpi::MP_MIDI);
        d.outputs.push_back(k);
    }
    return d;
}

Bytes ValueFor(int32_t datatype, Reader& in) {
    switch (datatype) {
        case gmpi::MP_BOOL: return in.bytes(1);
        case gmpi::MP_BLOB: {
            size_t n = in.byte();
            if (n == 255) n = 128;  // a whole key state now and then
            return in.bytes(n);
        }
        default: return in.bytes(4);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
    std::vector<Dsp> dsp;
    for (wchar_t const* id : {L"VokMidiArpeggiator", L"VokMidiChords", L"VokMidiFilter", L"VokMidiTransposer",
                              L"VokMidiTuner", L"VokMidiKeyboard"})
        dsp.push_back(MakeDsp(id));
    dsp.push_back(MakeDsp(L"VokMidiKeySplitter", 2 + kSplitterOutputs));
    std::vector<std::unique_ptr<vok::host::GuiHost>> gui;
    gui.push_back(std::make_unique<vok::host::GuiHost>(MP_GetFactory, L"VokMidiKeyController", vok::host::GuiHostOptions{.echo = true}));
    gui.push_back(std::make_unique<vok::host::GuiHost>(MP_GetFactory, L"VokMidiKeyLinkFloat",
                                                       vok::host::GuiHostOptions{.pinCount = 2 + 8, .echo = true}));
    gui.push_back(std::make_unique<vok::host::GuiHost>(MP_GetFactory, L"VokMidiKeyLinkBool",
                                                       vok::host::GuiHostOptions{.pinCount = 2 + 8}));
    for (auto& g : gui) g->initialize();

    std::set<Bytes> received;
    vokt::midi::KeysDown keys;  // one input pin stands for every part's MIDI input
    Reader reader{data, size};
    fuzzwork::Budget budget(kMaxBlocks * kBlock, kMaxBlocks);
    while (reader.size > 0 && !budget.spent()) {
        uint8_t const op = reader.byte();
        switch (op % 4) {
            case 0: {
                int32_t const pin = reader.byte() % 12;
                Reader values = reader;  // every part reads the same operand bytes
                Reader used = reader;
                for (Dsp& d : dsp) {
                    auto it = d.host->pins().find(pin);
                    if (it == d.host->pins().end() || it->second.direction != gmpi::MP_IN) continue;
                    Reader r = values;
                    if (it->second.datatype == gmpi::MP_AUDIO) {
                        Bytes const b = r.bytes(4);
                        float v;
                        std::memcpy(&v, b.data(), 4);
                        d.host->setAudio(pin, v);
                    } else {
                        d.host->setRaw(pin, ValueFor(it->second.datatype, r));
                    }
                    if (r.size < used.size) used = r;
                }
                for (auto& g : gui) {
                    auto* ui = dynamic_cast<gmpi::IMpUserInterface*>(g->part());
                    gmpi::PinInfo info{};
                    if (ui == nullptr || pin >= g->pins().pinCount() || ui->getPinInfo(pin, &info) != gmpi::MP_OK) continue;
                    Reader r = values;
                    g->setRaw(pin, ValueFor(info.datatype, r));
                    if (r.size < used.size) used = r;
                }
                reader = used;
                break;
            }
            case 1:
            case 2: {
                size_t length = reader.byte();
                if (op & 0x80) length += reader.byte();
                if (length > 300) length = 300;
                Bytes const message = reader.bytes(length);
                received.insert(message);
                keys.take(0, message);
                for (Dsp& d : dsp) d.host->midi(d.midiIn, message);
                break;
            }
            default:
                if (budget.takeBlock(kBlock)) {
                    for (Dsp& d : dsp) d.host->run(kBlock);
                }
                break;
        }
    }
    // Every key released, then what else holds notes at rest.
    auto const offs = keys.releaseAll();
    for (Dsp& d : dsp) {
        for (auto const& off : offs) d.host->midi(d.midiIn, off.second);
        if (d.host->module<SemMidiArpeggiator>() != nullptr) {
            d.host->set(SemMidiArpeggiator::kHold, false);
            d.host->setAudio(SemMidiArpeggiator::kClock, 0.0f);
        } else if (d.host->module<SemMidiKeyboardXP>() != nullptr) {
            d.host->set(SemMidiKeyboardXP::kKeysIn, MpBlob(vok::midi::kKeyStateBytes, Bytes(vok::midi::kKeyStateBytes, 0).data()));
        }
        d.host->run(32);
        Check(vokt::midi::SoundingOn(*d.host, d.outputs).empty());
    }
    for (Dsp& d : dsp) {
        d.host->run(16);
        Check(d.host->errors().empty());
        for (int32_t pin : d.outputs) {
            for (auto const& send : d.host->sends(pin)) {
                if (received.count(send.bytes)) continue;
                Check(send.bytes.size() == 3 && send.bytes[0] >= 0x80 && send.bytes[0] < 0xF0 && send.bytes[1] < 0x80 &&
                      send.bytes[2] < 0x80);
            }
        }
    }
    for (auto& g : gui) Check(g->errors().empty());
    return 0;
}
