// The array indexers, GUI and DSP, for all five members: count and item in the order the module
// writes them, invalid indices, write-back (GUI), and that the same array again sends nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/arrays/array_support.h"

namespace {

using namespace arrayt;
using vok::host::DspHost;
using vok::host::GuiHost;

template <typename T>
class ArrayIndexer : public ::testing::Test {};
TYPED_TEST_SUITE(ArrayIndexer, Members, MemberNames);

TYPED_TEST(ArrayIndexer, GuiPicksTheItemAtTheIndex) {
    using T = TypeParam;
    using P = GuiIndexer<T>;
    std::vector<T> const v = Take<T>(3);
    T const zero = gmpi::PinTraits<T>::zero();
    for (bool echo : kEchoModes) {
        SCOPED_TRACE(echo);
        GuiHost host = vokt::Gui(Id<T>(L"VokArrayIndexerGui"), {.echo = echo});
        host.set(P::kIndex, 1);
        host.set(P::kItem, Member<T>::Other());  // under an empty array: ignored, kept
        EXPECT_TRUE(host.transmits().empty());
        host.set(P::kIndex, 2);                  // empty array: pin 3 unchanged
        EXPECT_TRUE(host.transmits().empty());

        host.set(P::kIndex, 1);
        host.set(P::kArray, ArrayOf(v));
        EXPECT_EQ(host.value<int32_t>(P::kItemCount), 3);
        EXPECT_EQ(host.value<T>(P::kItem), v[1]);
        ASSERT_FALSE(host.transmits().empty());
        EXPECT_EQ(host.transmits().front().pin, P::kItemCount);  // count first, then the item
        for (auto [index, item] : {std::pair{3, zero}, {-1, zero}, {2, v[2]}, {0, v[0]}}) {
            host.set(P::kIndex, index);
            EXPECT_EQ(host.value<T>(P::kItem), item) << index;
        }
        // A shorter array than the index: the zero value, the count follows.
        host.set(P::kIndex, 4);
        host.set(P::kArray, ArrayOf(Take<T>(2)));
        EXPECT_EQ(host.value<int32_t>(P::kItemCount), 2);
        EXPECT_EQ(host.value<T>(P::kItem), zero);

        for (MpBlob const& bad : Undecodable()) {
            host.set(P::kIndex, 0);
            host.set(P::kArray, ArrayOf(v));
            host.clearTransmits();
            host.set(P::kArray, bad);
            EXPECT_EQ(host.value<int32_t>(P::kItemCount), 0);
            EXPECT_EQ(host.value<T>(P::kItem), zero);
            if (v[0] != zero) {
                EXPECT_EQ(host.transmits().front().pin, P::kItem);  // the item first, then the count
            }
        }
    }
}

TYPED_TEST(ArrayIndexer, GuiWritesAValueBackUnderAValidIndexOnly) {
    using T = TypeParam;
    using P = GuiIndexer<T>;
    std::vector<T> const v = Take<T>(3);
    T const x = DifferentFrom(v[0]);
    for (bool echo : kEchoModes) {
        SCOPED_TRACE(echo);
        GuiHost host = vokt::Gui(Id<T>(L"VokArrayIndexerGui"), {.echo = echo});
        host.set(P::kIndex, 5);
        host.set(P::kArray, ArrayOf(v));
        host.clearTransmits();
        host.set(P::kItem, x);
        EXPECT_TRUE(host.transmits().empty());  // the array never grows this way
        EXPECT_EQ(host.value<T>(P::kItem), x);  // and the pin keeps what was set

        host.set(P::kIndex, 0);
        host.set(P::kItem, x);
        EXPECT_EQ(ItemsOf<T>(host.value<MpBlob>(P::kArray)), (std::vector<T>{x, v[1], v[2]}));
        // The stored item is a copy: the pin moving on leaves it as written.
        host.set(P::kIndex, 1);
        host.set(P::kIndex, 0);
        EXPECT_EQ(host.value<T>(P::kItem), x);
        EXPECT_EQ(ItemsOf<T>(host.value<MpBlob>(P::kArray)), (std::vector<T>{x, v[1], v[2]}));
    }
}

TYPED_TEST(ArrayIndexer, DspPicksTheItemAndSendsOnlyChanges) {
    using T = TypeParam;
    using P = DspIndexer<T>;
    std::vector<T> const v = Take<T>(3);
    T const zero = gmpi::PinTraits<T>::zero();
    DspHost host = vokt::Dsp(Id<T>(L"VokArrayIndexerDsp"), {.blockSize = 32});
    host.set(P::kIndex, 2, 8);        // empty array: the zero value again, nothing sent
    host.set(P::kArray, ArrayOf(v), 16);
    host.set(P::kArray, ArrayOf(v), 40);  // the same array again: nothing
    host.set(P::kIndex, 3, 50);
    host.set(P::kIndex, 1, 60);
    host.set(P::kArray, ArrayOf(v), 70);
    host.set(P::kIndex, -1, 72);
    host.set(P::kArray, Undecodable()[1], 80);
    host.set(P::kIndex, 0, 90);        // after an undecodable array: empty, the zero value
    host.run(128);

    std::vector<int32_t> counts;
    std::vector<int64_t> countTimes;
    for (auto const& s : host.sends(P::kItemCount)) {
        counts.push_back(*vok::host::DecodeValue<int32_t>(s.bytes));
        countTimes.push_back(s.time);
    }
    // Graph start sends the outputs' first values.
    EXPECT_EQ(counts, (std::vector<int32_t>{0, 3, 0}));
    EXPECT_EQ(countTimes, (std::vector<int64_t>{0, 16, 80}));

    std::vector<std::pair<int64_t, T>> items, expected;
    for (auto const& s : host.sends(P::kItem)) items.push_back({s.time, *vok::host::DecodeValue<T>(s.bytes)});
    // What changes at each time, from the zero value at graph start.
    std::vector<std::pair<int64_t, T>> const steps = {{0, zero}, {16, v[2]}, {50, zero}, {60, v[1]}, {72, zero}};
    T last = zero;
    for (auto const& [time, item] : steps) {
        if (time == 0 || item != last) expected.push_back({time, item});
        last = item;
    }
    EXPECT_EQ(items, expected);
    for (auto const& s : host.sends(P::kItem)) EXPECT_EQ(s.position, s.time % 32);
}

}  // namespace
