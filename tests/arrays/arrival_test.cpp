// Arrival: an "ARAY" of each type code reaches every family of every member through the one
// decoder (whose conversions are tested with the blobs); what a member does not take counts as
// an undecodable array, with each family's rule for that.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/arrays/array_support.h"

namespace {

using namespace arrayt;
using vok::host::DspHost;
using vok::host::GuiHost;

// Two items of each type code.
std::vector<MpBlob> Sources() {
    return {ArrayOf<float>({1.0f, 0.05f}), ArrayOf<int>({-3, 2}), ArrayOf<bool>({true, false}),
            ArrayOf<std::wstring>({L"2.5", L"TRUE"}), ArrayOf<MpBlob>({BlobOf("b"), MpBlob()})};
}

// The typed suite runs once per member, with names taken from each member's suffix.
template <typename T>
class Arrival : public ::testing::Test {};
TYPED_TEST_SUITE(Arrival, Members, MemberNames);

TYPED_TEST(Arrival, EveryFamilyDecodesEveryTypeCodeTheMemberTakes) {
    using T = TypeParam;
    T const d = Member<T>::Default();
    int code = 0;
    // Sources yields the type codes in order float, int, bool, string and blob, so code counts
    // from 1 to 5 along with them.
    for (MpBlob const& source : Sources()) {
        SCOPED_TRACE("type code " + std::to_string(++code));
        std::optional<std::vector<T>> const items = ItemsOf<T>(source);
        // Only the blob member takes code 5, and it takes only that code. Every other member
        // decodes codes 1 to 4, for example the float member reading "2.5" and "TRUE".
        ASSERT_EQ(items.has_value(), (std::is_same_v<T, MpBlob> == (code == 5)));
        // A rejected source leaves got empty and count 0, so every family is expected to act as it
        // does for an undecodable array.
        std::vector<T> const got = items.value_or(std::vector<T>{});
        int32_t const count = int32_t(got.size());
        // at returns item i, or the fallback when the decoded array is shorter. For a rejected
        // source every position falls back.
        auto at = [&](size_t i, T const& otherwise) { return i < got.size() ? got[i] : otherwise; };

        {  // fixed allocator: padded to 3, or 3 defaults
            using P = Fixed<T>;
            GuiHost host = vokt::Gui(Id<T>(L"VokArrayAllocatorGui"));
            host.set(P::kDefault, d);
            host.set(P::kItemCount, 3);
            host.set(P::kArray, source);
            // A count of 3 pads two decoded items with the default, giving {a, b, d}. A rejected
            // source gives {d, d, d}.
            EXPECT_EQ(ItemsOf<T>(host.value<MpBlob>(P::kArray)), (std::vector<T>{at(0, d), at(1, d), d}));
        }
        {  // dynamic allocator: the count
            using P = Dynamic<T>;
            GuiHost host = vokt::Gui(Id<T>(L"VokArrayDynamicAllocatorGui"));
            host.set(P::kArray, source);
            EXPECT_EQ(host.value<int32_t>(P::kItemCount), count);
        }
        {  // state allocator: the newest state
            using P = State<T>;
            GuiHost host = vokt::Gui(Id<T>(L"VokArrayStateAllocatorGui"));
            host.set(P::kHistory, source);
            EXPECT_EQ(host.value<int32_t>(P::kHistorySize), count);
            // The newest state is item 1, the last of the two. A rejected source gives the zero
            // value.
            EXPECT_EQ(host.value<T>(P::kValue), at(1, gmpi::PinTraits<T>::zero()));
        }
        {  // GUI accessor: three element pins
            using P = GuiAccessor<T>;
            // Five pins leave room for the three element pins that start at kFirstElement.
            GuiHost host = vokt::Gui(Id<T>(L"VokArrayAccessorGui"), {.pinCount = 5});
            host.set(P::kDefault, d);
            host.set(P::kArray, source);
            host.initialize();
            EXPECT_EQ(host.value<T>(P::kFirstElement), at(0, d));
            EXPECT_EQ(host.value<T>(P::kFirstElement + 1), at(1, d));
            EXPECT_EQ(host.value<T>(P::kFirstElement + 2), d);
        }
        {  // DSP accessor
            using P = DspAccessor<T>;
            DspHost host = vokt::Dsp(Id<T>(L"VokArrayAccessorDsp"), {.pinCount = 5});
            host.set(P::kDefault, d, 0);
            host.set(P::kArray, source, 0);
            host.run(8);
            std::vector<T> sent;
            // Pins 2 to 4 are read by number, and the first value sent on each is taken.
            for (int32_t pin = 2; pin < 5; ++pin) sent.push_back(host.values<T>(pin).at(0));
            EXPECT_EQ(sent, (std::vector<T>{at(0, d), at(1, d), d}));
        }
        {  // GUI indexer
            using P = GuiIndexer<T>;
            GuiHost host = vokt::Gui(Id<T>(L"VokArrayIndexerGui"));
            host.set(P::kIndex, 1);
            host.set(P::kArray, source);
            EXPECT_EQ(host.value<int32_t>(P::kItemCount), count);
            EXPECT_EQ(host.value<T>(P::kItem), at(1, gmpi::PinTraits<T>::zero()));
        }
        {  // DSP indexer
            using P = DspIndexer<T>;
            DspHost host = vokt::Dsp(Id<T>(L"VokArrayIndexerDsp"));
            host.set(P::kIndex, 1, 0);
            host.set(P::kArray, source, 0);
            host.run(8);
            // back() is the last value sent during the eight samples.
            EXPECT_EQ(host.values<int32_t>(P::kItemCount).back(), count);
            EXPECT_EQ(host.values<T>(P::kItem).back(), at(1, gmpi::PinTraits<T>::zero()));
        }
        {  // array list
            using P = List<T>;
            GuiHost host = vokt::Gui(Id<T>(L"VokArrayListGui"));
            host.set(P::kTemplate, L"<value>");
            host.set(P::kArray, source);
            EXPECT_EQ(host.value<int32_t>(P::kItemCount), count);
            std::wstring list;
            // Under the "<value>" template, the expected list is each decoded item's text joined
            // by commas, or empty for a rejected source.
            for (size_t i = 0; i < got.size(); ++i) list += (i ? L"," : L"") + vok::ArrayElement<T>::Text(got[i]);
            EXPECT_EQ(host.value<std::wstring>(P::kItemList), list);
        }
    }
}

}  // namespace
