// The pin-based GUI base as a host drives it: storing and notifying, the answers of setPin,
// transmitting on assignment, echoes, per-voice handlers, host services.
#include <gtest/gtest.h>

#include <cmath>
#include <cwchar>
#include <limits>
#include <string>
#include <vector>

#include "platform/gmpi/gui_base.h"
#include "platform/host/gui_host.h"

namespace {

using vok::host::Bytes;
using vok::host::GuiHost;
using vok::host::GuiHostOptions;

// Used to check that pins treat a NaN as equal to a stored NaN when deciding whether a value
// changed.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Pins of several types at indices 0 to 4 and 6, with index 5 left empty; each handler appends a
// line to log so tests can check which handlers ran and in what order.
class Probe : public MpGuiBase {
public:
    explicit Probe(gmpi::IMpUnknown* host) : MpGuiBase(host) {
        initializePin(0, F, &Probe::onF);
        initializePin(1, I, &Probe::onI);
        initializePin(2, B);  // no handler
        initializePin(3, T, &Probe::onT);
        initializePin(4, Blob, &Probe::onBlob);
        // 5: no pin object
        initializePin(6, Voiced, &Probe::onVoiced);
    }
    // Logs before the base runs, so "initialize" lands after the lines of any handlers run by
    // earlier host.set calls.
    int32_t initialize() override {
        log.push_back("initialize");
        return MpGuiBase::initialize();
    }
    void onF() { log.push_back("F " + std::to_string(F.getValue())); }
    void onI() { log.push_back("I " + std::to_string(I.getValue())); }
    void onT() { log.push_back("T " + std::to_string(T.getValue().size())); }
    void onBlob() { log.push_back("Blob " + std::to_string(Blob.getValue().getSize())); }
    void onVoiced(int32_t voice) { log.push_back("voice " + std::to_string(voice)); }

    MpGuiPin<float> F;
    MpGuiPin<int32_t> I;
    MpGuiPin<bool> B;
    StringGuiPin T;
    MpGuiPin<MpBlob> Blob;
    MpGuiPin<float> Voiced;
    std::vector<std::string> log;
};

// Values set before initialize still reach their pins and handlers in set order; pin 2 has no
// handler and only stores, and the voiced handler receives voice 5.
TEST(GuiBase, StoresThenRunsTheHandlerAndAnswersForMissingPins) {
    GuiHost host(new Probe(nullptr));
    ASSERT_TRUE(host.ok());
    Probe& probe = *host.module<Probe>();
    EXPECT_EQ(host.set(0, 1.5f), gmpi::MP_OK);
    EXPECT_EQ(host.set(1, 7), gmpi::MP_OK);
    EXPECT_EQ(host.set(2, true), gmpi::MP_OK);
    EXPECT_EQ(host.set(3, L"abc"), gmpi::MP_OK);
    EXPECT_EQ(host.set(5, 1), gmpi::MP_UNHANDLED);   // a gap
    EXPECT_EQ(host.set(99, 1), gmpi::MP_UNHANDLED);  // beyond every pin
    EXPECT_EQ(host.set(-1, 1), gmpi::MP_UNHANDLED);
    EXPECT_EQ(host.set(6, 2.0f, 5), gmpi::MP_OK);
    EXPECT_EQ(host.initialize(), gmpi::MP_OK);
    EXPECT_EQ(probe.log, (std::vector<std::string>{"F 1.500000", "I 7", "T 3", "voice 5", "initialize"}));
    EXPECT_TRUE(probe.B.getValue());
    // Values delivered by the host are not sent back to it.
    EXPECT_TRUE(host.transmits().empty());
}

// set returns true only when the stored value changes, yet the handler runs on each delivery: the
// two identical host.set(1, 3) calls give two "I 3" lines.
TEST(GuiBase, EveryDeliveryRunsTheHandlerButOnlyChangesStore) {
    GuiHost host(new Probe(nullptr));
    Probe& probe = *host.module<Probe>();
    EXPECT_TRUE(probe.F.set(0, 4, "\0\0\x80\x3f") /* 1.0f */);
    EXPECT_FALSE(probe.F.set(0, 4, "\0\0\x80\x3f"));
    EXPECT_TRUE(probe.F.set(0, 4, "\0\0\xc0\x7f") /* NaN */);
    EXPECT_FALSE(probe.F.set(0, 4, "\0\0\xc0\x7f"));  // a NaN on a pin holding a NaN: unchanged
    EXPECT_FALSE(probe.F.set(0, 4, "\x01\0\xc0\xff"));  // whatever its payload and sign
    EXPECT_TRUE(probe.F.set(0, 4, "\0\0\0\x80") /* -0 */);
    EXPECT_FALSE(probe.F.set(0, 4, "\0\0\0\0"));  // +0 equals -0
    host.set(1, 3);
    host.set(1, 3);
    EXPECT_EQ(probe.log, (std::vector<std::string>{"I 3", "I 3"}));
}

// setRaw answers MP_OK even when the byte count does not fit the pin type, but the stored value
// stays as it was: F 2.0, B false, T "keep".
TEST(GuiBase, MalformedValuesChangeNothing) {
    GuiHost host(new Probe(nullptr));
    Probe& probe = *host.module<Probe>();
    host.set(0, 2.0f);
    host.set(3, L"keep");
    EXPECT_EQ(host.setRaw(0, Bytes{1, 2}), gmpi::MP_OK);        // a float of 2 bytes
    EXPECT_EQ(host.setRaw(2, Bytes{1, 1}), gmpi::MP_OK);        // a bool of 2 bytes
    EXPECT_EQ(host.setRaw(3, Bytes{65, 0, 0}), gmpi::MP_OK);    // text of 3 bytes
    EXPECT_EQ(probe.F.getValue(), 2.0f);
    EXPECT_FALSE(probe.B.getValue());
    EXPECT_EQ(probe.T.getValue(), L"keep");
    EXPECT_FALSE(probe.T.set(0, 8, nullptr));  // bytes promised, none given
    // A negative size is refused too.
    EXPECT_FALSE(probe.Blob.set(0, -3, "x"));
}

// Assignment sends to the host only on change and never runs that pin's handler: F sends 2.0 and
// one NaN, the repeated NaN and -NaN counting as unchanged; T sends three strings, Blob two, B
// none.
TEST(GuiBase, AssigningTransmitsChangesOnlyAndNeverRunsTheOwnHandler) {
    GuiHost host(new Probe(nullptr));
    Probe& probe = *host.module<Probe>();
    probe.F = 2.0f;
    probe.F = 2.0f;
    probe.F = kNaN;
    probe.F = kNaN;   // a NaN again: unchanged, nothing sent
    probe.F = -kNaN;
    probe.T = L"ab";
    probe.T = L"ab";
    probe.T = L"abc";
    probe.T = std::wstring(L"ab\0c", 4);  // compared whole, embedded NUL and all
    unsigned char const bytes[] = {1, 2, 3};
    probe.Blob = MpBlob(2, bytes);
    probe.Blob = MpBlob(2, bytes);
    probe.Blob = MpBlob(2, bytes + 1);
    probe.B = false;  // already false
    EXPECT_TRUE(probe.log.empty());

    std::vector<float> floats = host.transmitted<float>(0);
    ASSERT_EQ(floats.size(), 2u);
    EXPECT_EQ(floats[0], 2.0f);
    EXPECT_TRUE(std::isnan(floats[1]));
    EXPECT_EQ(host.transmitted<std::wstring>(3),
              (std::vector<std::wstring>{L"ab", L"abc", std::wstring(L"ab\0c", 4)}));
    EXPECT_EQ(host.transmitted<MpBlob>(4).size(), 2u);
    EXPECT_TRUE(host.transmits(2).empty());
    // Plain assignment sends on voice 0.
    for (auto const& t : host.transmits()) EXPECT_EQ(t.voice, 0);
    probe.F.sendPinUpdate();  // the explicit send ignores the change test
    // The two earlier sends plus this one.
    EXPECT_EQ(host.transmits(0).size(), 3u);
    EXPECT_TRUE(host.errors().empty());
}

// With echo on, the host hands each transmitted value back to the pin, so the handler runs after
// all and the host records the value.
TEST(GuiBase, AnEchoingHostReportsTheValueBackThroughTheHandler) {
    GuiHostOptions options;
    options.echo = true;
    GuiHost host(new Probe(nullptr), options);
    Probe& probe = *host.module<Probe>();
    probe.F = 3.0f;
    EXPECT_EQ(probe.log, (std::vector<std::string>{"F 3.000000"}));
    EXPECT_EQ(host.value<float>(0), 3.0f);
}

// Two pins that write each other through different rules: endless without a busy flag.
class Linked : public MpGuiBase {
public:
    // guarded chooses whether write honours busy_; without it onA and onB keep assigning each
    // other through the echo.
    Linked(gmpi::IMpUnknown* host, bool guarded) : MpGuiBase(host), guarded_(guarded) {
        initializePin(0, A, &Linked::onA);
        initializePin(1, B, &Linked::onB);
    }
    void onA() { write([&] { B = A + 1; }); }
    void onB() { write([&] { A = B + 1; }); }
    MpGuiPin<int32_t> A;
    MpGuiPin<int32_t> B;

private:
    template <class F>
    void write(F f) {
        // When the echo of a write reaches the other handler, busy_ is still set, so that handler
        // returns and the chain ends after one send.
        if (guarded_ && busy_) return;
        busy_ = true;
        f();
        busy_ = false;
    }
    bool guarded_;
    bool busy_ = false;
};

// Guarded: set(0, 1) runs onA, which assigns B = 2; the echo runs onB, which finds busy_ set, so
// only pin 1 transmits. Unguarded: B = 2 echoes into A = 3, then B = 4 and so on, until the host's
// depth limit reports the expected error with at most 40 transmits.
TEST(GuiBase, BusyFlagsSurviveTheEchoAndTheHostStopsARunawayLoop) {
    GuiHostOptions options;
    options.echo = true;
    GuiHost guarded(new Linked(nullptr, true), options);
    guarded.set(0, 1);
    EXPECT_EQ(guarded.transmitted<int32_t>(1), std::vector<int32_t>{2});
    EXPECT_TRUE(guarded.transmits(0).empty());
    EXPECT_TRUE(guarded.errors().empty());

    GuiHost runaway(new Linked(nullptr, false), options);
    runaway.expectError("echo loop on pin 1");
    runaway.set(0, 1);
    EXPECT_FALSE(runaway.errors().empty());  // stopped by the host's depth limit
    EXPECT_LE(runaway.transmits().size(), 40u);
}

// Two float pins that relay to each other, the host echoing every value: a NaN ends like any
// other value, at the pin that already holds it.
class FloatPair : public MpGuiBase {
public:
    explicit FloatPair(gmpi::IMpUnknown* host) : MpGuiBase(host) {
        initializePin(0, A, &FloatPair::onA);
        initializePin(1, B, &FloatPair::onB);
    }
    // Each relay is a plain assignment, so it sends only when the value differs from the one
    // already on the target pin.
    void onA() { B = A.getValue(); }
    void onB() { A = B.getValue(); }
    MpGuiPin<float> A;
    MpGuiPin<float> B;
};

// NaN on A relays to B, whose echo sets A = NaN, already held, so it stops; NaN on B changes
// nothing on A; -0 on A differs from NaN, reaches B once and ends at A, which holds -0. Pin 0
// never transmits.
TEST(GuiBase, RelayedNaNsEndUnderAnEchoingHost) {
    GuiHostOptions options;
    options.echo = true;
    GuiHost host(new FloatPair(nullptr), options);
    host.set(0, kNaN);
    host.set(1, kNaN);
    host.set(0, -0.0f);
    std::vector<float> relayed = host.transmitted<float>(1);
    ASSERT_EQ(relayed.size(), 2u);  // the NaN once, then -0
    EXPECT_TRUE(std::isnan(relayed[0]));
    EXPECT_TRUE(relayed[1] == 0.0f && std::signbit(relayed[1]));
    EXPECT_TRUE(host.transmits(0).empty());
    EXPECT_TRUE(host.errors().empty());  // no echo loop
}

// With pinCount 8 the host reports 8 pins; a transmit on index 5 works without a pin object, while
// index 8 and a 2-byte value for float pin 0 fail, each registered beforehand as an expected
// error.
TEST(GuiBase, TransmitsForIndicesWithoutPinsAndTheHostsChecks) {
    GuiHostOptions options;
    options.pinCount = 8;
    GuiHost host(new Probe(nullptr), options);
    Probe& probe = *host.module<Probe>();
    int32_t count = 0;
    probe.getHost()->getPinCount(count);
    EXPECT_EQ(count, 8);
    int32_t const value = 42;
    EXPECT_EQ(probe.pinTransmit(5, 4, &value), gmpi::MP_OK);  // no pin object there
    EXPECT_EQ(host.transmitted<int32_t>(5), std::vector<int32_t>{42});
    host.expectError("transmit on pin 8, beyond the pin count");
    host.expectError("transmit on pin 0 with 2 bytes");
    EXPECT_EQ(probe.pinTransmit(8, 4, &value), gmpi::MP_FAIL);  // beyond the pin count
    EXPECT_EQ(probe.pinTransmit(0, 2, &value), gmpi::MP_FAIL);  // 2 bytes for a float pin
    EXPECT_EQ(host.errors().size(), 2u);

    GuiHost declared(new Probe(nullptr));
    declared.module<Probe>()->getHost()->getPinCount(count);
    // One more than 6, the highest index declared.
    EXPECT_EQ(count, 7);  // the pins the part declares, gap included
}

// The resolver refuses an empty name; a failed resolve must not write into the caller's buffer.
TEST(GuiBase, FileNamesLeaveTheBufferAloneOnFailure) {
    GuiHostOptions options;
    options.resolver = [](std::wstring const& name) -> std::optional<std::wstring> {
        if (name.empty()) return std::nullopt;
        return L"/skins/" + name;
    };
    GuiHost host(new Probe(nullptr), options);
    gmpi::IMpUserInterfaceHost* services = host.module<Probe>()->getHost();
    wchar_t buffer[260];
    std::wcscpy(buffer, L"untouched");
    EXPECT_EQ(services->resolveFilename(L"", 260, buffer), gmpi::MP_FAIL);
    // 7 characters of "/skins/" plus 255 make 262 characters, more than the 260-character buffer
    // holds, so this fails and the buffer keeps "untouched".
    EXPECT_EQ(services->resolveFilename(std::wstring(255, L'n').c_str(), 260, buffer), gmpi::MP_FAIL);
    EXPECT_EQ(std::wstring(buffer), L"untouched");
    EXPECT_EQ(services->resolveFilename(L"knob.png", 260, buffer), gmpi::MP_OK);
    EXPECT_EQ(std::wstring(buffer), L"/skins/knob.png");
}

// A module whose GUI base is not its first base.
struct Tally {
    virtual ~Tally() = default;
    int calls = 0;
};
// With Tally listed first, handlers registered through MpGuiBase must still act on the whole
// SecondBase object, Tally's counter included.
class SecondBase : public Tally, public MpGuiBase {
public:
    explicit SecondBase(gmpi::IMpUnknown* host) : MpGuiBase(host) {
        initializePin(0, Value, &SecondBase::onValue);
        initializePin(1, Voiced, &SecondBase::onVoiced);
    }
    void onValue() { ++calls; }
    void onVoiced(int32_t voice) { calls += voice; }
    MpGuiPin<float> Value;
    MpGuiPin<float> Voiced;
};

// onValue adds 1 and onVoiced adds voice 10, giving 11.
TEST(GuiBase, HandlersRunWhateverTheModulesOtherBases) {
    GuiHost host(new SecondBase(nullptr));
    host.set(0, 1.0f);
    host.set(1, 1.0f, 10);
    EXPECT_EQ(host.module<SecondBase>()->calls, 11);
}

// initializePin refuses a taken index, a negative index and a pin already placed at another index,
// yet accepts a fresh index after construction, which set then reaches; getPinInfo fails on index
// 5, where no pin sits.
TEST(GuiBase, PinsAreDeclaredOnceAndKeepTheirPlace) {
    GuiHost host(new Probe(nullptr));
    Probe& probe = *host.module<Probe>();
    MpGuiPin<int32_t> extra;
    EXPECT_EQ(probe.initializePin(1, extra), gmpi::MP_FAIL);   // taken
    EXPECT_EQ(probe.initializePin(-2, extra), gmpi::MP_FAIL);
    EXPECT_EQ(probe.initializePin(5, probe.I), gmpi::MP_FAIL);  // already declared elsewhere
    EXPECT_EQ(probe.initializePin(20, extra), gmpi::MP_OK);    // later, as autoduplicated pins are
    EXPECT_EQ(probe.getPin(20), &extra);
    EXPECT_EQ(host.set(20, 9), gmpi::MP_OK);
    EXPECT_EQ(extra.getValue(), 9);
    gmpi::PinInfo info{};
    EXPECT_EQ(probe.getPinInfo(3, &info), gmpi::MP_OK);
    EXPECT_EQ(info.datatype, gmpi::MP_STRING);
    EXPECT_EQ(probe.getPinInfo(5, &info), gmpi::MP_FAIL);
}

}  // namespace
