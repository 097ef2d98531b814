// The extra value: packing a value into a "VALE" blob and unpacking it, for all five members.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/arrays/array_support.h"

namespace {

using namespace arrayt;
using vok::host::GuiHost;

template <typename T>
class ExtraValue : public ::testing::Test {};
TYPED_TEST_SUITE(ExtraValue, Members, MemberNames);

TYPED_TEST(ExtraValue, PacksAndUnpacksItsOwnType) {
    using T = TypeParam;
    using P = SemGuiExtraValue<T>;
    T const x = Member<T>::Other();
    for (bool echo : kEchoModes) {
        SCOPED_TRACE(echo);
        GuiHost host = vokt::Gui(Id<T>(L"VokExtraValueGui"), {.echo = echo});
        host.set(P::kValue, x);
        EXPECT_EQ(host.transmitted<MpBlob>(P::kData), std::vector<MpBlob>{BlobValue::CreateBlob(x)});
        host.set(P::kValue, x);  // encodes to what the pin holds: nothing
        EXPECT_EQ(host.transmits().size(), 1u);

        T const d = Member<T>::Values()[1];  // differs from x in every member
        host.set(P::kData, BlobValue::CreateBlob(d));
        EXPECT_EQ(host.transmitted<T>(P::kValue), std::vector<T>{d});
        host.set(P::kData, BlobValue::CreateBlob(d));  // decodes to what pin 1 holds: nothing
        EXPECT_EQ(host.transmits().size(), 2u);

        // Ignored: the value pin keeps its value.
        for (MpBlob const& bad : {MpBlob(), ArrayOf<T>({x}), BlobOf("VALE"), BlobValue::CreateBlob(MpBlob())}) {
            if (std::is_same_v<T, MpBlob> && bad == BlobValue::CreateBlob(MpBlob())) continue;
            host.set(P::kData, bad);
        }
        EXPECT_EQ(host.value<T>(P::kValue), d);
        EXPECT_EQ(host.transmits().size(), 2u);
    }
}

TEST(ExtraValueConversions, OtherTypesArriveConvertedAndGoBackInTheMembersType) {
    using F = SemGuiExtraValue<float>;
    for (bool echo : kEchoModes) {
        SCOPED_TRACE(echo);
        GuiHost f = vokt::Gui(L"VokExtraValueGuiFloat", {.echo = echo});
        f.set(F::kData, BlobValue::CreateBlob(3));
        EXPECT_EQ(f.value<float>(F::kValue), 3.0f);
        f.clearTransmits();
        f.set(F::kValue, 3.0f);  // rewritten as type 1: the bytes differ
        EXPECT_EQ(f.transmitted<MpBlob>(F::kData), std::vector<MpBlob>{BlobValue::CreateBlob(3.0f)});
        f.set(F::kValue, 0.25f);
        EXPECT_EQ(f.value<MpBlob>(F::kData).getSize(), 16);

        using S = SemGuiExtraValue<std::wstring>;
        GuiHost s = vokt::Gui(L"VokExtraValueGuiString", {.echo = echo});
        s.set(S::kData, BlobValue::CreateBlob(3));
        EXPECT_EQ(s.value<std::wstring>(S::kValue), L"3");

        using B = SemGuiExtraValue<MpBlob>;
        GuiHost b = vokt::Gui(L"VokExtraValueGuiBlob", {.echo = echo});
        b.set(B::kData, BlobValue::CreateBlob(1.0f));
        EXPECT_TRUE(b.transmits().empty());
    }
}

}  // namespace
