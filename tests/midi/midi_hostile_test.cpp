// Hostile input to every MIDI module: truncated and malformed note messages, data bytes of 0x80
// or more, data-first messages and system-exclusive messages of 1 to 300 bytes, between the int
// limits, odd channels and non-finite velocities on every pin. Nothing may crash or trip a
// sanitizer, the strict hosts see no protocol error, and every message a module builds itself
// (anything it did not receive) is a whole message whose data bytes are below 0x80.
#include <gtest/gtest.h>

#include <climits>
#include <cwchar>
#include <string_view>
#include <cmath>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "midi_kit.h"
#include "modules/midi/midi_key_link.h"
#include "modules/midi/midi_tuner.h"
#include "support/hosts.h"

namespace {

using namespace vokt::midi;
using vok::host::DspHost;
using vok::host::GuiHost;

// Each entry is one malformed or edge message. The fixed list covers lone status bytes, data bytes
// of 0x80 or more, a data-first message, realtime and system bytes, and messages with extra
// trailing bytes. The loop then adds two messages of each listed size.
std::vector<Bytes> HostileMessages() {
    std::vector<Bytes> m = {
        {0x90}, {0x80}, {0x9F, 0x3C}, {0x8F, 0x3C}, {0x90, 0xFF, 0x40}, {0x90, 0x40, 0xFF},
        {0x80, 0x80, 0x80}, {0x9A, 0x7F, 0x80}, {0x3C, 0x40}, {0x00}, {0x7F, 0x7F, 0x7F},
        {0xB0, 0x40}, {0xB0, 0x40, 0xFF}, {0xB0, 0x7B}, {0xF0}, {0xF7}, {0xFF}, {0xF8},
        {0x90, 0x3C, 0x40, 0x00}, {0x90, 0x3C, 0x40, 0x99, 0x99},
    };
    // For size 1 the system-exclusive message is the lone start byte 0xF0, because the end byte is
    // written only when size > 1. Size 2 gives {0xF0, 0xF7}, and size 300 gives a long message.
    for (int size : {1, 2, 3, 4, 5, 17, 128, 300}) {
        Bytes sysex(size_t(size), 0x41);
        sysex[0] = 0xF0;
        if (size > 1) sysex.back() = 0xF7;
        m.push_back(sysex);
        Bytes noise(size_t(size), 0x99);  // a note status followed by bytes >= 0x80
        noise[0] = 0x93;
        m.push_back(noise);
    }
    return m;
}

// Valid notes among the hostile ones, so that modules hold notes while the worst arrives.
std::vector<Bytes> ValidNotes() {
    return {On(1, 60), On(2, 127), On(1, 0), OffVelocity0(1, 60), On(16, 64), Off(2, 127), Cc(1, 64, 127)};
}

// Gives raw encoded values for an input pin of the given datatype. MIDI and any other datatype get
// an empty list, so the caller sets nothing on those pins.
std::vector<Bytes> PinValues(int32_t datatype) {
    float const inf = std::numeric_limits<float>::infinity();
    switch (datatype) {
        case gmpi::MP_INT32:
        case gmpi::MP_ENUM: {
            std::vector<Bytes> v;
            // The values sit on both sides of the channel range 0..15 and the data range 0..127,
            // with the int limits at the ends.
            for (int32_t x : {INT_MIN, INT_MAX, -5, 99, -1, 0, 15, 16, 127, 128}) v.push_back(vok::host::EncodeValue(x));
            return v;
        }
        case gmpi::MP_FLOAT32: {
            std::vector<Bytes> v;
            for (float x : {std::numeric_limits<float>::quiet_NaN(), inf, -inf, 1e30f, -1e30f, 10.0f})
                v.push_back(vok::host::EncodeValue(x));
            return v;
        }
        // True, false, true: each value differs from the one before, so every set is a change.
        case gmpi::MP_BOOL: return {vok::host::EncodeValue(true), vok::host::EncodeValue(false), vok::host::EncodeValue(true)};
        case gmpi::MP_BLOB: {
            std::vector<Bytes> v;
            // The sizes fall on both sides of 128, the key-state length the last test checks.
            for (size_t size : {0, 1, 127, 128, 129, 4096}) v.push_back(Bytes(size, 0xFF));
            // A zero-filled blob of length 128 is one of the expected length, with every byte
            // valid.
            v.push_back(Bytes(128, 0));
            return v;
        }
        default: return {};
    }
}

// One DSP part to test, with the pin count its host is built with.
struct DspCase {
    wchar_t const* id;
    int32_t pinCount;  // -1: what the part declares
};

TEST(MidiHostileInput, EveryDspPartSurvivesAndBuildsOnlyWholeMessages) {
    std::vector<DspCase> const cases = {
        {L"VokMidiArpeggiator", -1}, {L"VokMidiChords", -1},   {L"VokMidiFilter", -1},
        {L"VokMidiTransposer", -1},  {L"VokMidiTuner", -1},    {L"VokMidiKeySplitter", 2 + 12},
        {L"VokMidiKeySplitter", 2 + 200}, {L"VokMidiKeyboard", -1}, {L"VokMidiKeyController", -1},
    };
    std::vector<Bytes> const hostile = HostileMessages();
    // Output equal to any message that was fed in counts as relayed, so it is exempt from the
    // whole-message check below. Only bytes a part built itself must pass that check.
    std::set<Bytes> received(hostile.begin(), hostile.end());
    for (Bytes const& m : ValidNotes()) received.insert(m);
    for (DspCase const& c : cases) {
        SCOPED_TRACE(std::string(c.id, c.id + wcslen(c.id)));
        DspHost host = vokt::Dsp(c.id, {.blockSize = 8, .pinCount = c.pinCount});
        std::vector<int32_t> midiIns, outputs;
        for (auto const& [pin, info] : host.pins()) {
            if (info.datatype == gmpi::MP_MIDI) (info.direction == gmpi::MP_IN ? midiIns : outputs).push_back(pin);
        }
        // Only the splitter cases have pinCount above 2. For 2 + 12, pins 2..13 are declared as
        // extra MIDI outputs. For -1 the loop does not run.
        for (int32_t k = 2; k < c.pinCount; ++k) {
            host.declarePin(k, gmpi::MP_MIDI);
            outputs.push_back(k);
        }
        if (std::wstring_view(c.id) == L"VokMidiKeySplitter") host.set(SemMidiKeySplitter::kStartNote, 0, 0);
        // The valid notes go in before the hostile messages on every MIDI input. The parts
        // therefore hold notes when the malformed bytes arrive. Then the host runs.
        auto feed = [&] {
            for (int32_t in : midiIns) {
                for (Bytes const& m : ValidNotes()) host.midi(in, m);
                for (Bytes const& m : hostile) host.midi(in, m);
            }
            host.run(3);
        };
        // Feeds once with default pin values, then again after every pin value below, so each
        // value meets held notes.
        feed();
        for (auto const& [pin, info] : host.pins()) {
            if (info.direction != gmpi::MP_IN) continue;
            if (info.datatype == gmpi::MP_AUDIO) {
                for (float v : {std::numeric_limits<float>::quiet_NaN(), 1e30f, -1e30f, 0.3f, 5.0f}) {
                    host.setAudio(pin, v);
                    feed();
                }
                // Infinity arrives at t = 0, 3, 6, and so on, with 0 between, so a part sees
                // non-finite samples mixed with finite ones.
                host.streamAudio(pin, [](int64_t t) { return t % 3 == 0 ? std::numeric_limits<float>::infinity() : 0.0f; });
                feed();
                continue;
            }
            for (Bytes const& v : PinValues(info.datatype)) {
                host.setRaw(pin, v);
                feed();
            }
        }
        for (int32_t pin : outputs) {
            for (auto const& send : host.sends(pin)) {
                if (received.count(send.bytes)) continue;
                // The ASSERT ends this case on a wrong length before bytes[1] and bytes[2] are
                // read.
                ASSERT_EQ(send.bytes.size(), 3u) << Hex({send.bytes});
                // The mask 0xE0 passes only 0x80..0x9F, a note-off or note-on on any channel. For
                // example, 0xB0 & 0xE0 = 0xA0 fails.
                EXPECT_EQ(send.bytes[0] & 0xE0, 0x80) << Hex({send.bytes});
                EXPECT_LT(send.bytes[1], 0x80) << Hex({send.bytes});
                EXPECT_LT(send.bytes[2], 0x80) << Hex({send.bytes});
            }
        }
    }
}

TEST(MidiHostileInput, GuiPartsTakeAnyValueAndPinCount) {
    struct GuiCase {
        wchar_t const* id;
        int32_t pinCount;
    };
    std::vector<GuiCase> const cases = {
        {L"VokMidiKeyController", -1}, {L"VokMidiKeyLinkFloat", 2 + 130}, {L"VokMidiKeyLinkBool", 2 + 130},
        {L"VokMidiKeyLinkFloat", -5},  {L"VokMidiKeyLinkBool", 1},
    };
    for (GuiCase const& c : cases) {
        for (bool echo : {false, true}) {
            SCOPED_TRACE(std::string(c.id, c.id + wcslen(c.id)) + (echo ? ", echo" : ""));
            GuiHost gui = vokt::Gui(c.id, {.pinCount = c.pinCount, .echo = echo});
            gui.initialize();
            // The count is read after initialize, from the part itself, because the requested
            // pinCount may be negative or too small.
            int32_t const pins = gui.pins().pinCount();
            for (int32_t pin = 0; pin < pins; ++pin) {
                gmpi::PinInfo info{};
                auto* ui = dynamic_cast<gmpi::IMpUserInterface*>(gui.part());
                ASSERT_NE(ui, nullptr);
                // A pin the part reports no info for is skipped.
                if (ui->getPinInfo(pin, &info) != gmpi::MP_OK) continue;
                for (Bytes const& v : PinValues(info.datatype)) gui.setRaw(pin, v);
            }
            // A key link writes whole key states of 0 and 1 (the controller only relays).
            if (!std::wstring_view(c.id).starts_with(L"VokMidiKeyLink")) continue;
            // The float type's kLink pin is used for both link types.
            for (auto const& t : gui.transmits(SemMidiKeyLink<float>::kLink)) {
                ASSERT_EQ(t.bytes.size(), 128u);
                for (unsigned char b : t.bytes) EXPECT_LE(b, 1);
            }
        }
    }
}

}  // namespace
