// Drives the GUI utilities that read texts and numbers from their pins: the list and index
// triggers (item lists, choices, raw output values), the list stepper (item lists, steps, timer
// ticks), the typed steppers (bounds, counts, values, positions), the notch and the visibility
// trigger (notches, values, ranges, durations, raw inputs) and the colour modifiers (colour texts,
// amounts, formats), each on a host with or without echo. Nothing may crash, trip a sanitizer,
// hang, or make a protocol error. An input takes at most 128 steps and 10000 timer ticks.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "platform/gmpi/factory.h"
#include "platform/host/gui_host.h"
#include "platform/system/runloop.h"
#include "work_budget.h"

namespace {

class Input {
public:
    Input(uint8_t const* data, size_t size) : data_(data), size_(size) {}
    bool empty() const { return at_ >= size_; }
    uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }
    uint32_t word() { return uint32_t(byte()) | uint32_t(byte()) << 8 | uint32_t(byte()) << 16 | uint32_t(byte()) << 24; }
    std::vector<unsigned char> chunk(size_t most) {
        size_t const n = std::min<size_t>(byte() % (most + 1), size_ - std::min(at_, size_));
        std::vector<unsigned char> out(data_ + at_, data_ + at_ + n);
        at_ += n;
        return out;
    }

private:
    uint8_t const* data_;
    size_t size_;
    size_t at_ = 0;
};

vok::host::Bytes text(Input& in) {
    static wchar_t const* const kTexts[] = {L"",
                                            L"range 0,2000000000",
                                            L"range -2147483648,2147483647",
                                            L"range 5,1",
                                            L"Saw,Square,Triangle,Noise",
                                            L"Off=5,On=9, =,==3,a=-2147483648",
                                            L"0.5",
                                            L"0.2, 0.5 ,, 1e30,-inf,nan,0x10",
                                            L"RGB(0,100,255)",
                                            L"ARGB(255,255,100,0)",
                                            L"0xFF00FF00",
                                            L"4286558719",
                                            L"RGB(",
                                            L"blue"};
    uint8_t const pick = in.byte();
    if (pick < 160) return vok::host::EncodeValue(std::wstring(kTexts[pick % (sizeof kTexts / sizeof kTexts[0])]));
    if (pick < 200) {
        // Short texts of characters that matter to the parsers.
        static wchar_t const kChars[] = L"0123456789,.-+=eE ()xXRGBAinfa\u00e9\u20ac";
        std::wstring made;
        for (uint8_t n = in.byte() % 48; n > 0; --n) made += kChars[in.byte() % (sizeof kChars / sizeof kChars[0] - 1)];
        return vok::host::EncodeValue(made);
    }
    auto raw = in.chunk(128);
    raw.resize(raw.size() / 4 * 4);
    return raw;
}

vok::host::Bytes number(Input& in, bool isFloat) {
    static float const kFloats[] = {0.0f, -0.0f, 0.5f, 1.0f, -3.0f, 0.0015f, 1e30f, -1e30f,
                                    std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                                    -std::numeric_limits<float>::infinity(), std::numeric_limits<float>::max()};
    static int32_t const kInts[] = {0, 1, 2, -1, 3, 10, 50, 128, 65536, 2000000000, std::numeric_limits<int32_t>::max(),
                                    std::numeric_limits<int32_t>::min()};
    uint8_t const how = in.byte();
    uint32_t const raw = (how & 1) ? in.word() : 0;
    if (isFloat) {
        float v = kFloats[(how >> 1) % (sizeof kFloats / sizeof kFloats[0])];
        if (how & 1) std::memcpy(&v, &raw, 4);
        return vok::host::EncodeValue(v);
    }
    int32_t v = kInts[(how >> 1) % (sizeof kInts / sizeof kInts[0])];
    if (how & 1) v = int32_t(raw);
    return vok::host::EncodeValue(v);
}

// A stepper's repeat timer ticks every millisecond at its fastest, and each tick steps and sends
// a value: an input's 128 steps could pump a quarter of a million ticks, so an input gets 10000.
constexpr int64_t kMaxTicks = 10000;

struct Target {
    wchar_t const* id;
    int32_t pinCount;  // what the host reports (outputs beyond the declared pins)
};

constexpr Target kTargets[] = {
    {L"VokListTrigger", 7},       {L"VokIndexTrigger", 5},      {L"VokIncrementGuiList", -1},
    {L"VokIncrementGuiFloat", -1}, {L"VokIncrementGuiInt", -1}, {L"VokGuiNotch", -1},
    {L"VokVisibilityTrigger", 8}, {L"VokColorBrighten", -1},    {L"VokColorDarken", -1},
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
    static vok::sys::ManualRunLoopClock clock;
    static bool const clockInstalled = (vok::sys::SetRunLoopClock(&clock), true);
    (void)clockInstalled;
    if (size < 2) return 0;
    Input in(data, size);
    Target const& target = kTargets[in.byte() % (sizeof kTargets / sizeof kTargets[0])];
    {
        vok::host::GuiHost host(MP_GetFactory, target.id, {.pinCount = target.pinCount, .echo = (in.byte() & 1) != 0});
        auto* ui = gmpi::QueryInterfaceAs<gmpi::IMpUserInterface>(host.part(), gmpi::MP_IID_GUI_PLUGIN);
        if (!host.ok() || ui == nullptr) std::abort();
        host.part()->release();
        int32_t const declared = ui->getPinSlots();
        int32_t const reachable = std::max(declared, target.pinCount);
        fuzzwork::Ticks ticks(kMaxTicks);
        for (int step = 0; step < 128 && !in.empty(); ++step) {
            uint8_t const op = in.byte() % 8;
            if (op == 0) {
                host.initialize();
            } else if (op == 1) {
                ticks.runFor(double(in.byte()) * 8.0);
            } else if (op == 2) {
                // Raw bytes of any size on any pin, the undeclared outputs and inputs included.
                host.setRaw(int32_t(in.byte() % uint32_t(reachable + 1)), in.chunk(6));
            } else {
                int32_t const pin = int32_t(in.byte() % uint32_t(declared));
                gmpi::PinInfo info{};
                if (ui->getPinInfo(pin, &info) != gmpi::MP_OK) continue;
                switch (info.datatype) {
                    case gmpi::MP_STRING: host.setRaw(pin, text(in)); break;
                    case gmpi::MP_FLOAT32: host.setRaw(pin, number(in, true)); break;
                    case gmpi::MP_INT32:
                    case gmpi::MP_ENUM: host.setRaw(pin, number(in, false)); break;
                    case gmpi::MP_BOOL: host.setRaw(pin, {uint8_t(in.byte() & 1)}); break;
                    default: break;
                }
            }
        }
        if (!host.errors().empty()) std::abort();
    }
    return 0;
}
