// Fuzzes the MIDI list that `vokhost render` plays into a MIDI input: any text either reads as
// well-formed messages in time order or is refused with a line number; never a crash. The
// first byte picks the sample rate, so that seconds meet odd, tiny and huge rates.
#include "platform/host/midi_list.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

void Check(bool ok) {
    if (!ok) std::abort();
}

constexpr double kRates[] = {44100.0, 1.0, 768000.0, 0.0, 1e-300, 1e300, 22050.5, 8000.0};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
    if (size == 0 || size > (1u << 20)) return 0;
    double const rate = kRates[data[0] % (sizeof kRates / sizeof kRates[0])];
    std::string_view const text(reinterpret_cast<char const*>(data + 1), size - 1);
    std::vector<vok::host::TimedMidi> messages;
    std::string error;
    if (!vok::host::ParseMidiList(text, rate, messages, error)) {
        Check(messages.empty() && error.rfind("line ", 0) == 0);
        return 0;
    }
    Check(error.empty());
    int64_t last = 0;
    for (vok::host::TimedMidi const& m : messages) {
        Check(m.frame >= last);
        last = m.frame;
        Check(!m.bytes.empty() && m.bytes[0] >= 0x80 && m.bytes[0] != 0xF7 && m.bytes[0] != 0xFF);
        size_t const dataEnd = m.bytes[0] == 0xF0 ? m.bytes.size() - 1 : m.bytes.size();
        if (m.bytes[0] == 0xF0) Check(m.bytes.size() >= 2 && m.bytes.back() == 0xF7);
        for (size_t i = 1; i < dataEnd; ++i) Check(m.bytes[i] < 0x80);
    }
    return 0;
}
