// Drives every graphics part (kind 2) of the bundle from bytes: pin values of every type (NaN and
// huge numbers, the int limits included), layouts from 0 to huge, renders, pointer events
// anywhere, menus with and without a sink, choices, tooltips, entry-box completions, timer ticks
// (the run loop pumped on a manual clock); and reads the bytes as a PNG header.
// Nothing may crash, trip a sanitizer or hang, and no part may send NaN on a float pin.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "platform/gmpi/enum_list.h"
#include "platform/gmpi/factory.h"
#include "platform/gmpi/gfx_base.h"
#include "platform/gmpi/png_header.h"
#include "platform/host/gfx_host.h"
#include "platform/system/runloop.h"
#include "work_budget.h"

namespace {

class Bytes {
public:
    Bytes(uint8_t const* data, size_t size) : data_(data), size_(size) {}
    bool empty() const { return at_ >= size_; }
    uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }
    float number() {
        static float const kLayouts[] = {0.0f, 0.5f, 1.0f, 4.0f, 7.0f, 8.0f, 15.0f, 100.0f, 300.0f, 1500.0f,
                                         -5.0f, 1e6f, 1e30f, std::numeric_limits<float>::quiet_NaN(),
                                         std::numeric_limits<float>::infinity()};
        uint8_t pick = byte();
        if (pick < 200) return kLayouts[pick % (sizeof kLayouts / sizeof kLayouts[0])];
        float raw = 0;
        for (int i = 0; i < 4; ++i) reinterpret_cast<uint8_t*>(&raw)[i] = byte();
        return raw;
    }
    std::vector<unsigned char> chunk(size_t most) {
        size_t n = std::min<size_t>(byte() % (most + 1), size_ - std::min(at_, size_));
        std::vector<unsigned char> out(data_ + at_, data_ + at_ + n);
        at_ += n;
        return out;
    }

private:
    uint8_t const* data_;
    size_t size_;
    size_t at_ = 0;
};

// A blob of one of the analyser display's block sizes (1610, 4106, 4234, 16394 bytes): the bytes
// repeated, so that its values are whatever the input holds.
std::vector<unsigned char> analyzerBlock(std::vector<unsigned char> const& bytes, uint8_t pick) {
    static size_t const kSizes[] = {1610, 4106, 4234, 16394};
    std::vector<unsigned char> block(kSizes[pick % 4], 0);
    for (size_t i = 0; !bytes.empty() && i < block.size(); ++i) block[i] = bytes[i % bytes.size()];
    return block;
}

// An input takes at most 256 steps and 10000 timer ticks, and walks a bounded number of list
// items. A part reads a list text up to the enum-list cap (65536 items, from "range 0,2000000000"
// or a short raw text alike) when the text is set and again for each context menu it fills from
// it, and a list part places every item and draws those that show at each render: at the cap
// about 0.1 s each, and 0.005 s plus 0.1 s with every item showing (the host counts the drawing
// calls and keeps none). A run of such steps finds nothing new but runs into the timeout. So out
// of two lists' worth, a text costs its items, a menu the items of the longest text so far, and
// a render (made while any are left) an eighth of those and two for each drawing call it made; a
// text or a menu that does not fit is read from the input and dropped. One text and one menu
// filled from it fit at the cap, so an input still reaches the menus' walk limit.
constexpr int kMaxSteps = 256;
constexpr int64_t kMaxTicks = 10000;
constexpr int64_t kMaxListItems = 2 * int64_t(kMaxEnumListWalk);
constexpr int64_t kMenuWeight = 1;
constexpr int64_t kPlacingShare = 8;
constexpr int64_t kDrawCallWeight = 2;

// The items a list part reads of a text pin value.
int64_t listItems(vok::host::Bytes const& value) {
    std::wstring text(value.size() / sizeof(wchar_t), L'\0');
    if (!text.empty()) std::memcpy(text.data(), value.data(), text.size() * sizeof(wchar_t));
    return std::min(it_enum_list(std::move(text)).size(), kMaxEnumListWalk);
}

std::vector<std::wstring> const& graphicsParts() {
    static std::vector<std::wstring> const ids = [] {
        std::vector<std::wstring> found;
        for (auto const& r : vok::host::ListRegistrations(MP_GetFactory))
            if (r.kind == gmpi::MP_KIND_GRAPHICS) found.push_back(r.id);
        return found;
    }();
    return ids;
}

vok::host::Bytes valueFor(int32_t datatype, Bytes& in) {
    switch (datatype) {
        case gmpi::MP_FLOAT32: {
            float v = in.number();
            return vok::host::EncodeValue(v);
        }
        case gmpi::MP_ENUM:
        case gmpi::MP_INT32: {
            static int32_t const kExtremes[] = {std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::min(),
                                                std::numeric_limits<int32_t>::max() - 1, 4096, 4097, 65536,
                                                1 << 30, -(1 << 30)};
            int32_t v = int32_t(in.byte()) - 8;
            uint8_t const how = in.byte();
            if (how & 1)
                v = int32_t(uint32_t(in.byte()) << 24 | uint32_t(in.byte()) << 16 | in.byte());
            else if (how & 2)
                v = kExtremes[in.byte() % (sizeof kExtremes / sizeof kExtremes[0])];
            return vok::host::EncodeValue(v);
        }
        case gmpi::MP_BOOL: return {uint8_t(in.byte() & 1)};
        case gmpi::MP_STRING: {
            static wchar_t const* const kTexts[] = {L"", L"RGB(255,0,0)", L"0xFF00FF00", L"ARGB(128,1,2,3)", L"x",
                                                    L"range 0,2000000000", L"A,B=5,C", L"\u00e9\u266b", L"16777215",
                                                    // file names that name no file
                                                    L"/no/such/take.wav", L"take.aiff", L"~/missing.wav"};
            uint8_t pick = in.byte();
            if (pick < 180) return vok::host::EncodeValue(std::wstring(kTexts[pick % (sizeof kTexts / sizeof kTexts[0])]));
            auto raw = in.chunk(64);
            raw.resize(raw.size() / 4 * 4);
            return raw;
        }
        case gmpi::MP_BLOB: {
            auto blob = in.chunk(255);
            uint8_t const how = in.byte();
            if (how & 1)
                blob.resize(128, in.byte() & 1);
            else if (how & 2)
                blob = analyzerBlock(blob, uint8_t(how >> 2));
            // A chunk that starts with '#' becomes a curve, waveform or wave-shape blob of the bytes
            // after its second (any floats, at times a count one beyond them), for the editors' tables.
            if (blob.size() >= 2 && blob[0] == '#') {
                static char const kTags[][5] = {"CRVE", "WAVE", "WSHP"};
                char const* tag = kTags[blob[1] % 3];
                uint32_t const count = uint32_t(blob.size() - 2) / 4 + (blob[1] >= 128 ? 1u : 0u);
                std::vector<unsigned char> framed(tag, tag + 4);
                for (uint32_t word : {8u, count})
                    for (int k = 0; k < 4; ++k) framed.push_back(uint8_t(word >> (8 * k)));
                framed.insert(framed.end(), blob.begin() + 2, blob.end());
                blob = std::move(framed);
            }
            return blob;
        }
        default: return in.chunk(8);
    }
}

void checkNoNaN(vok::host::GfxHost& host, gmpi_gui::MpGuiGfxBase* part) {
    for (auto const& t : host.transmits()) {
        gmpi::PinInfo info{};
        if (part->getPinInfo(t.pin, &info) != gmpi::MP_OK || info.datatype != gmpi::MP_FLOAT32) continue;
        float v = 0;
        if (t.bytes.size() == 4) std::memcpy(&v, t.bytes.data(), 4);
        if (std::isnan(v)) {
            std::fprintf(stderr, "NaN sent on float pin %d\n", int(t.pin));
            std::abort();
        }
    }
    host.clearTransmits();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
    // Timer ticks come only when the run loop is pumped, on a clock that never sleeps.
    static vok::sys::ManualRunLoopClock clock;
    static bool const clockInstalled = (vok::sys::SetRunLoopClock(&clock), true);
    (void)clockInstalled;
    gmpi::PngSizeFromHeader(data, size);
    if (size < 2) return 0;
    auto const& ids = graphicsParts();
    if (ids.empty()) return 0;
    Bytes in(data, size);
    // Renders count their drawing calls without keeping them: the budget needs only how many.
    vok::host::GfxHost host(MP_GetFactory, ids[in.byte() % ids.size()],
                            {.echo = (in.byte() & 1) != 0, .keepDrawCalls = false});
    auto* part = dynamic_cast<gmpi_gui::MpGuiGfxBase*>(host.part());
    if (!host.ok() || part == nullptr) std::abort();
    int32_t const pins = part->getPinSlots();
    int64_t items = 0;    // list items walked so far, weighted
    int64_t longest = 0;  // of the texts set so far
    auto afford = [&](int64_t more) {
        if (items + more > kMaxListItems) return false;
        items += more;
        return true;
    };
    fuzzwork::Ticks ticks(kMaxTicks);
    for (int step = 0; step < kMaxSteps && !in.empty(); ++step) {
        switch (in.byte() % 14) {
            case 0:
            case 1: {
                int32_t pin = int32_t(in.byte() % uint32_t(pins + 1));
                gmpi::PinInfo info{};
                int32_t datatype = part->getPinInfo(pin, &info) == gmpi::MP_OK ? info.datatype : gmpi::MP_BLOB;
                auto value = valueFor(datatype, in);
                int32_t const voice = int32_t(in.byte() % 3) - 1;
                if (datatype == gmpi::MP_STRING) {
                    int64_t const more = listItems(value);
                    if (!afford(more)) break;
                    longest = std::max(longest, more);
                }
                host.setRaw(pin, std::move(value), voice);
                break;
            }
            case 2: host.measure(in.number(), in.number()); break;
            case 3: host.arrange(in.number(), in.number()); break;
            case 4:
                if (items < kMaxListItems)
                    items += longest / kPlacingShare + kDrawCallWeight * host.render().made;
                break;
            case 5: host.press(in.number(), in.number(), in.byte() & 0x30); break;
            case 6: host.move(in.number(), in.number(), in.byte() & 0x30); break;
            case 7: host.release(in.number(), in.number(), in.byte() & 0x30); break;
            case 8:
                if (in.byte() & 1) {
                    float const x = in.number(), y = in.number();
                    if (afford(kMenuWeight * longest)) host.menu(x, y);
                } else {
                    host.menuWithoutSink(1, 1);
                }
                break;
            case 9: host.choose(int32_t(in.byte()) - 2); break;
            case 10: (in.byte() & 1) ? host.toolTip(1, 1) : host.toolTipWithoutReturn(1, 1); break;
            case 11: {
                auto text = in.chunk(16);
                host.completeEntry(in.byte() & 1, std::string(text.begin(), text.end()));
                break;
            }
            case 12:
                host.setCtrl(in.byte() & 1);
                host.initialize();
                break;
            case 13: ticks.runFor(double(in.byte()) * 5.0); break;
        }
        checkNoNaN(host, part);
    }
    return 0;
}
