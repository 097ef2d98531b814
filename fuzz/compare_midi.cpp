// Feeds the MIDI routing compare modules (int, text and audio operands) arbitrary messages of 0 to
// 8 bytes on both MIDI inputs, with operand, Operator and UseFalse changes and blocks in between:
// no crash, no protocol error, the held notes one per (channel, note) pair within the 2048 pairs
// there are, nothing sounding once every key the walk left down is released (one note-off each),
// and no held note left once the route passes nothing.
//
// Input: a walk of operations, each a byte op and its operands:
//   op % 6 == 0: A to the next byte (signed; for the text module that many 'a's, for the audio one
//     a quarter of it, streaming when op has its top bit set);
//   op % 6 == 1: Operator to the next byte (signed);
//   op % 6 == 2: UseFalse to the next byte's low bit;
//   op % 6 == 3, 4: a message of (next byte % 9) bytes, its bytes following (zeros once the input
//     runs out), to TrueMidi when op has its top bit set, else FalseMidi;
//   op % 6 == 5: a block of 16 samples.
// The walk ends after 4096 blocks.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "modules/logic/compare_routes.h"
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

using IntMidi = SemCompareDspMidiOut<int>;
using TextMidi = SemCompareDspStringMidiOut;
using AudioMidi = SemCompareAudioMidiOut;
using vokt::midi::SoundingOn;

constexpr int32_t kBlock = 16;
constexpr int64_t kMaxBlocks = 4096;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
    vok::host::DspHost ints(MP_GetFactory, L"VokCompareDspIntMidi", {.blockSize = kBlock});
    vok::host::DspHost texts(MP_GetFactory, L"VokCompareDspStringMidi", {.blockSize = kBlock});
    vok::host::DspHost audio(MP_GetFactory, L"VokCompareAudioMidi", {.sampleRate = 1000.0f, .blockSize = kBlock});
    auto* intPart = ints.module<IntMidi>();
    auto* textPart = texts.module<TextMidi>();
    auto* audioPart = audio.module<AudioMidi>();
    Check(intPart != nullptr && textPart != nullptr && audioPart != nullptr);

    auto block = [&] {
        ints.run(kBlock);
        texts.run(kBlock);
        audio.run(kBlock);
        fuzzmidi::CheckHeld(intPart->heldNotes());
        fuzzmidi::CheckHeld(textPart->heldNotes());
        fuzzmidi::CheckHeld(audioPart->heldNotes());
    };
    vokt::midi::KeysDown keys;  // input 1 stands for every part's TrueMidi, 0 for its FalseMidi
    Reader reader{data, size};
    fuzzwork::Budget budget(kMaxBlocks * kBlock, kMaxBlocks);
    while (reader.size > 0 && !budget.spent()) {
        uint8_t const op = reader.byte();
        switch (op % 6) {
            case 0: {
                int32_t const a = int8_t(reader.byte());
                ints.set(IntMidi::kA, a);
                texts.set(TextMidi::kA, std::wstring(size_t(a < 0 ? -a : a), L'a'));
                if (op & 0x80) {
                    audio.streamAudio(AudioMidi::kA, [a](int64_t t) { return float((t * a) % 7 - 3); });
                } else {
                    audio.setAudio(AudioMidi::kA, float(a) / 4.0f);
                }
                break;
            }
            case 1: {
                int32_t const code = int8_t(reader.byte());
                ints.set(IntMidi::kOperator, code);
                texts.set(TextMidi::kOperator, code);
                audio.set(AudioMidi::kOperator, code);
                break;
            }
            case 2: {
                bool const on = (reader.byte() & 1) != 0;
                ints.set(IntMidi::kUseFalse, on);
                texts.set(TextMidi::kUseFalse, on);
                audio.set(AudioMidi::kUseFalse, on);
                break;
            }
            case 3:
            case 4: {
                size_t const length = reader.byte() % 9;
                vok::host::Bytes message(length, 0);
                for (size_t i = 0; i < length; ++i) message[i] = reader.byte();
                bool const toTrue = (op & 0x80) != 0;
                keys.take(toTrue ? 1 : 0, message);
                ints.midi(toTrue ? IntMidi::kTrueMidi : IntMidi::kFalseMidi, message);
                texts.midi(toTrue ? TextMidi::kTrueMidi : TextMidi::kFalseMidi, message);
                audio.midi(toTrue ? AudioMidi::kTrueMidi : AudioMidi::kFalseMidi, message);
                break;
            }
            default:
                if (budget.takeBlock(kBlock)) block();
                break;
        }
    }
    block();
    for (auto const& [input, off] : keys.releaseAll()) {
        ints.midi(input == 1 ? IntMidi::kTrueMidi : IntMidi::kFalseMidi, off);
        texts.midi(input == 1 ? TextMidi::kTrueMidi : TextMidi::kFalseMidi, off);
        audio.midi(input == 1 ? AudioMidi::kTrueMidi : AudioMidi::kFalseMidi, off);
    }
    block();
    Check(SoundingOn(ints, {IntMidi::kMidiOut}).empty() && SoundingOn(texts, {TextMidi::kMidiOut}).empty() &&
          SoundingOn(audio, {AudioMidi::kMidiOut}).empty());
    // A route that passes nothing: no relation, UseFalse clear, operands constant.
    ints.set(IntMidi::kOperator, 7);
    texts.set(TextMidi::kOperator, 7);
    audio.set(AudioMidi::kOperator, 7);
    audio.setAudio(AudioMidi::kA, 0.0f);
    ints.set(IntMidi::kUseFalse, false);
    texts.set(TextMidi::kUseFalse, false);
    audio.set(AudioMidi::kUseFalse, false);
    block();
    Check(intPart->heldNotes().empty() && textPart->heldNotes().empty() && audioPart->heldNotes().empty());
    Check(ints.errors().empty() && texts.errors().empty() && audio.errors().empty());
    return 0;
}
