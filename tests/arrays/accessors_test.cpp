// The array accessors: element pins (GUI) and element outputs (DSP) for all five members, the
// write-back of the GUI accessor, the bytes and positions of the DSP sends, and hosts that give
// no element pins.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/arrays/array_support.h"

namespace {

using namespace arrayt;
using vok::host::DspHost;
using vok::host::GuiHost;

// Each TYPED_TEST runs once for every type in Members, named through MemberNames.
template <typename T>
class ArrayAccessor : public ::testing::Test {
protected:
    using G = GuiAccessor<T>;
    // Element pins 0 .. n - 1 as the host knows them.
    static std::vector<T> shown(GuiHost const& host, int32_t n) {
        std::vector<T> values;
        // Reads pins kFirstElement through kFirstElement + n - 1 as T, in order.
        for (int32_t i = 0; i < n; ++i) values.push_back(host.value<T>(G::kFirstElement + i));
        return values;
    }
};
TYPED_TEST_SUITE(ArrayAccessor, Members, MemberNames);

TYPED_TEST(ArrayAccessor, GuiElementPinsShowTheArrayAndWriteBack) {
    using T = TypeParam;
    using G = GuiAccessor<T>;
    std::vector<T> const v = Take<T>(6);
    T const d = Member<T>::Default(), d2 = Member<T>::Other(), x = Member<T>::Other();
    // Every check runs in each mode of kEchoModes.
    for (bool echo : kEchoModes) {
        SCOPED_TRACE(echo);
        GuiHost host = vokt::Gui(Id<T>(L"VokArrayAccessorGui"), {.pinCount = 6, .echo = echo});
        host.set(G::kDefault, d);
        host.set(G::kArray, ArrayOf(Take<T>(2)));
        host.initialize();  // four element pins
        // With two elements, the last two of the four pins show the default.
        EXPECT_EQ(TestFixture::shown(host, 4), (std::vector<T>{v[0], v[1], d, d}));

        host.set(G::kDefault, d2);  // only the pins without an element follow
        EXPECT_EQ(TestFixture::shown(host, 4), (std::vector<T>{v[0], v[1], d2, d2}));

        host.clearTransmits();
        host.set(G::kFirstElement + 1, x);  // written back and published
        // Writing pin 1 publishes the two-element array with element 1 replaced; the array is not
        // lengthened.
        EXPECT_EQ(host.transmitted<MpBlob>(G::kArray), std::vector<MpBlob>{ArrayOf<T>({v[0], x})});
        host.set(G::kFirstElement + 3, x);  // no element: nothing
        // A pin beyond the array's elements changes nothing, so the count stays at the one
        // transmit above.
        EXPECT_EQ(host.transmits(G::kArray).size(), 1u);

        host.set(G::kArray, ArrayOf(v));  // more elements than pins
        EXPECT_EQ(TestFixture::shown(host, 4), (std::vector<T>{v[0], v[1], v[2], v[3]}));
        host.clearTransmits();
        host.set(G::kFirstElement + 0, x);
        std::vector<T> all = v;
        all[0] = x;
        // All six elements come back, so elements that have no pin survive the write-back.
        EXPECT_EQ(ItemsOf<T>(host.value<MpBlob>(G::kArray)), all);

        for (MpBlob const& bad : Undecodable()) {
            host.set(G::kArray, bad);
            // Every undecodable array leaves all four pins showing the current default.
            EXPECT_EQ(TestFixture::shown(host, 4), (std::vector<T>{d2, d2, d2, d2}));
        }
    }
}

TYPED_TEST(ArrayAccessor, GuiWriteBackOnEveryHostSetAndNeverBeforeInitialize) {
    using T = TypeParam;
    using G = GuiAccessor<T>;
    std::vector<T> const v = Take<T>(2);
    GuiHost host = vokt::Gui(Id<T>(L"VokArrayAccessorGui"), {.pinCount = 4});
    // Before initialize there are no element pins.
    EXPECT_EQ(host.set(G::kFirstElement, Member<T>::Other()), gmpi::MP_UNHANDLED);
    // Another type: the working copy converts.
    host.set(G::kArray, std::is_same_v<T, std::wstring> ? ArrayOf<int>({1, 0}) : ArrayOf<std::wstring>({L"1", L"0"}));
    host.initialize();
    host.clearTransmits();
    // A set of an unchanged value still writes back, publishing the member's own type.
    host.set(G::kFirstElement, host.value<T>(G::kFirstElement));
    if (std::is_same_v<T, MpBlob>) {
        // Otherwise exactly one transmit holds both converted items.
        EXPECT_TRUE(host.transmits().empty());  // the Blob member took nothing from the other type
    } else {
        ASSERT_EQ(host.transmits(G::kArray).size(), 1u);
        EXPECT_EQ(ItemsOf<T>(host.value<MpBlob>(G::kArray))->size(), 2u);
    }
}

TEST(ArrayAccessorGui, AHostWithTwoPinsOrFewerGivesNoElementPins) {
    using G = GuiAccessor<float>;
    for (int32_t pins : {0, 1, 2}) {
        SCOPED_TRACE(pins);
        GuiHost host = vokt::Gui(L"VokArrayAccessorGuiFloat", {.pinCount = pins});
        host.set(G::kArray, ArrayOf<float>({1.0f}));
        host.initialize();
        host.set(G::kDefault, 2.0f);
        // Zero, one or two pins leave no element pins, so changing the default publishes nothing.
        EXPECT_TRUE(host.transmits().empty());
    }
}

TEST(ArrayAccessorGui, StringItemsNeverShareStorageWithThePins) {
    using G = GuiAccessor<std::wstring>;
    GuiHost host = vokt::Gui(L"VokArrayAccessorGuiString", {.pinCount = 3});
    host.set(G::kArray, ArrayOf<std::wstring>({L"one", L"two"}));
    host.initialize();
    host.set(G::kFirstElement, std::wstring(L"written back"));
    host.set(G::kFirstElement, std::wstring(1000, L'z'));  // the pin changes again: written back again
    host.set(G::kArray, ArrayOf<std::wstring>({L"three"}));  // the old items go
    // The pin shows the new array's item, not either string written back before it.
    EXPECT_EQ(host.value<std::wstring>(G::kFirstElement), L"three");
}

// --- DSP accessor ------------------------------------------------------------------------------

// Each send of an element output: pin, block position and the bytes.
struct Sent {
    int32_t pin;
    int64_t time;
    vok::host::Bytes bytes;
    // The defaulted comparison lets whole vectors of sends be compared in one check.
    bool operator==(Sent const&) const = default;
};

std::vector<Sent> ElementSends(DspHost const& host, int32_t outputs, int64_t from = 0) {
    std::vector<Sent> all;
    for (int32_t pin = 2; pin < 2 + outputs; ++pin)
        for (auto const& s : host.sends(pin))
            if (s.time >= from) all.push_back({s.pin, s.time, s.bytes});
    // Sends are gathered pin by pin, so the stable sort keeps ascending pin order among sends at
    // the same time.
    std::stable_sort(all.begin(), all.end(), [](Sent const& a, Sent const& b) { return a.time < b.time; });
    return all;
}

template <typename T>
vok::host::Bytes WireOf(T const& value) {
    return vok::host::EncodeValue(value);
}

// The element outputs' data type, so that the host checks the size of every send.
template <typename T>
void DeclareOutputs(DspHost& host, int32_t pinCount) {
    // Pins 2 through pinCount - 1 are the element outputs.
    for (int32_t pin = 2; pin < pinCount; ++pin) host.declarePin(pin, gmpi::PinTraits<T>::datatype);
}

TYPED_TEST(ArrayAccessor, DspSendsEveryOutputOnEveryValueInAscendingOrder) {
    using T = TypeParam;
    using D = DspAccessor<T>;
    std::vector<T> const v = Take<T>(4);
    T const d = Member<T>::Default();
    DspHost host = vokt::Dsp(Id<T>(L"VokArrayAccessorDsp"), {.blockSize = 64, .pinCount = 5});
    DeclareOutputs<T>(host, 5);  // three element outputs
    host.set(D::kDefault, d, 0);
    host.set(D::kArray, ArrayOf(v), 0);
    // The expected sends show this one-item array's item equal to v[0]; outputs 3 and 4 then carry
    // the default.
    host.set(D::kArray, ArrayOf(Take<T>(1)), 70);
    // A send follows every set of the array, even when the value is unchanged.
    host.set(D::kArray, ArrayOf(Take<T>(1)), 100);  // the same again: sent again
    host.set(D::kDefault, Member<T>::Other(), 130);
    host.run(192);
    T const o = Member<T>::Other();
    std::vector<Sent> const expected = {
        {2, 0, WireOf(v[0])},   {3, 0, WireOf(v[1])},   {4, 0, WireOf(v[2])},
        {2, 70, WireOf(v[0])},  {3, 70, WireOf(d)},     {4, 70, WireOf(d)},
        {2, 100, WireOf(v[0])}, {3, 100, WireOf(d)},    {4, 100, WireOf(d)},
        {2, 130, WireOf(v[0])}, {3, 130, WireOf(o)},    {4, 130, WireOf(o)},
    };
    EXPECT_EQ(ElementSends(host, 3), expected);
    // The position is the time within a 64-sample block: 70 gives 6 and 130 gives 2.
    for (auto const& s : host.sends(2)) EXPECT_EQ(s.position, s.time % 64);

    // An undecodable array: the default everywhere.
    for (MpBlob const& bad : Undecodable()) {
        // Four pins leave two element outputs, pins 2 and 3.
        DspHost other = vokt::Dsp(Id<T>(L"VokArrayAccessorDsp"), {.pinCount = 4});
        DeclareOutputs<T>(other, 4);
        other.set(D::kDefault, d, 0);
        other.set(D::kArray, bad, 0);
        other.run(64);
        EXPECT_EQ(ElementSends(other, 2), (std::vector<Sent>{{2, 0, WireOf(d)}, {3, 0, WireOf(d)}}));
    }
}

TEST(ArrayAccessorDsp, WireBytesOfEachMember) {
    struct Case {
        std::wstring id;
        MpBlob array;
        vok::host::Bytes bytes;
    };
    std::vector<Case> const cases = {
        {L"VokArrayAccessorDspFloat", ArrayOf<float>({0.5f}), {0, 0, 0, 0x3f}},
        {L"VokArrayAccessorDspInt", ArrayOf<int>({-2}), {0xfe, 0xff, 0xff, 0xff}},
        {L"VokArrayAccessorDspBool", ArrayOf<bool>({true}), {1}},
        {L"VokArrayAccessorDspString", ArrayOf<std::wstring>({L"abc"}), {'a', 0, 0, 0, 'b', 0, 0, 0, 'c', 0, 0, 0}},
        {L"VokArrayAccessorDspString", ArrayOf<std::wstring>({L""}), {}},
        {L"VokArrayAccessorDspBlob", ArrayOf<MpBlob>({BlobOf("xy")}), {'x', 'y'}},
    };
    // Each case sets pin 0 to a one-item array and expects exactly one send on pin 2 with the
    // listed bytes; an empty string sends zero bytes.
    for (Case const& c : cases) {
        SCOPED_TRACE(std::string(c.id.begin(), c.id.end()));
        DspHost host = vokt::Dsp(c.id, {.pinCount = 3});
        host.set(0, c.array, 0);
        host.run(64);
        ASSERT_EQ(host.sends(2).size(), 1u);
        EXPECT_EQ(host.sends(2)[0].bytes, c.bytes);
    }
}

TYPED_TEST(ArrayAccessor, DspWithoutElementOutputsSendsNothing) {
    using T = TypeParam;
    using D = DspAccessor<T>;
    for (bool fails : {false, true}) {
        for (int32_t pins : {2, 1, 5}) {
            // Two pins and one pin give no outputs either way; five pins run only with a failing
            // pin iterator, which alone must keep every output silent.
            if (!fails && pins == 5) continue;
            SCOPED_TRACE(std::to_string(pins) + (fails ? " pins, iterator fails" : " pins"));
            DspHost host = vokt::Dsp(Id<T>(L"VokArrayAccessorDsp"), {.pinCount = pins, .pinIteratorFails = fails});
            host.set(D::kArray, ArrayOf(Take<T>(3)), 10);
            host.set(D::kDefault, Member<T>::Default(), 20);
            host.run(128);
            // Pins 0 through 7 are checked, more than any of these hosts has.
            for (int32_t pin = 0; pin < 8; ++pin) EXPECT_TRUE(host.sends(pin).empty()) << pin;
        }
    }
}

}  // namespace
