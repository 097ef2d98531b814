// Feeds both MIDI switches arbitrary messages (0 to 300 bytes, any status or none) on their
// inputs, with Choice updates and blocks in between: no crash, no protocol error, the held notes
// stay one per (channel, note) pair, within the 2048 pairs there are, and once every key the walk
// left down is released (one note-off each) no output sounds a note.
//
// Input: a walk of operations, each a byte op and its operands:
//   op % 4 == 0: a Choice update to the next byte as a signed value (both switches);
//   op % 4 == 1, 2: a message of the next byte's length (plus the byte after it when op has its
//     top bit set, at most 300), its bytes following (zeros once the input runs out), to input
//     (op / 4) % 3 of the input switch and to the output switch;
//   op % 4 == 3: a block of 16 samples.
// The walk ends after 4096 blocks.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <utility>
#include <vector>

#include "modules/logic/midi_audio_switches.h"
#include "platform/gmpi/factory.h"
#include "platform/host/dsp_host.h"
#include "tests/support/midi_receiver.h"
#include "held_notes_check.h"
#include "work_budget.h"

namespace {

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
};

constexpr int32_t kInputs = 3;
constexpr int32_t kOutputs = 4;
constexpr int32_t kBlock = 16;
constexpr int64_t kMaxBlocks = 4096;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
    vok::host::DspHost in(MP_GetFactory, L"VokSwitchInMidi",
                          {.blockSize = kBlock, .pinCount = SemSwitchInMidi::kFirstInput + kInputs});
    vok::host::DspHost out(MP_GetFactory, L"VokSwitchOutMidi",
                           {.blockSize = kBlock, .pinCount = SemSwitchOutMidi::kFirstOutput + kOutputs});
    for (int32_t k = 0; k < kOutputs; ++k) out.declarePin(SemSwitchOutMidi::kFirstOutput + k, gmpi::MP_MIDI);
    auto* inSwitch = in.module<SemSwitchInMidi>();
    auto* outSwitch = out.module<SemSwitchOutMidi>();
    Check(inSwitch != nullptr && outSwitch != nullptr);

    auto block = [&] {
        in.run(kBlock);
        out.run(kBlock);
        fuzzmidi::CheckHeld(inSwitch->heldNotes());
        fuzzmidi::CheckHeld(outSwitch->heldNotes());
    };
    vokt::midi::KeysDown inKeys, outKeys;
    Reader reader{data, size};
    fuzzwork::Budget budget(kMaxBlocks * kBlock, kMaxBlocks);
    while (reader.size > 0 && !budget.spent()) {
        uint8_t op = reader.byte();
        switch (op % 4) {
            case 0: {
                int32_t choice = int8_t(reader.byte());
                in.set(SemSwitchInMidi::kChoice, choice);
                out.set(SemSwitchOutMidi::kChoice, choice);
                break;
            }
            case 1:
            case 2: {
                size_t length = reader.byte();
                if (op & 0x80) length += reader.byte();
                if (length > 300) length = 300;
                vok::host::Bytes message(length, 0);
                for (size_t i = 0; i < length; ++i) message[i] = reader.byte();
                int32_t const input = SemSwitchInMidi::kFirstInput + (op / 4) % kInputs;
                inKeys.take(input, message);
                outKeys.take(SemSwitchOutMidi::kIn, message);
                in.midi(input, message);
                out.midi(SemSwitchOutMidi::kIn, std::move(message));
                break;
            }
            default:
                if (budget.takeBlock(kBlock)) block();
                break;
        }
    }
    block();
    for (auto const& [pin, off] : inKeys.releaseAll()) in.midi(pin, off);
    for (auto const& [pin, off] : outKeys.releaseAll()) out.midi(pin, off);
    block();
    std::vector<int32_t> outputs;
    for (int32_t k = 0; k < kOutputs; ++k) outputs.push_back(SemSwitchOutMidi::kFirstOutput + k);
    Check(vokt::midi::SoundingOn(in, {SemSwitchInMidi::kOut}).empty() &&
          vokt::midi::SoundingOn(out, outputs).empty());
    Check(in.errors().empty() && out.errors().empty());
    return 0;
}
