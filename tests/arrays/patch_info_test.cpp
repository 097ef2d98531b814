// Patch information through the host's store: the channel list, the command and its reset, and
// the channel, program and name both ways, with controls wired to the module-side pins.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "modules/arrays/patch_info.h"
#include "patch_support.h"
#include "platform/gmpi/factory.h"
#include "platform/host/patch_store.h"

namespace {

using gmpi::PatchInfoField;
using patcht::PinValue;
using vok::host::PatchKey;
using vok::host::PatchStore;
using P = SemPatchInfo;

// Fixture with one GUI-only instance in the host's store. Each of the seven module-side pins gets
// a control that carries values both ways, and initialize comes only after every bind, so the
// tests can read the channel list from the bound control as well as from the pin. The host-side
// command and program pins are not bound; the tests reach them through PatchKey::Info fields
// instead.
struct PatchInfo {
    explicit PatchInfo(vok::host::PatchStoreOptions options = {}) : store(MP_GetFactory, options) {
        // addGui supplies the instance index that control() and gui() key on, so instance is only
        // meaningful once this has run.
        instance = store.addGui(L"VokPatchInfo", P::kPatchPins);
        for (int32_t pin : {P::kChannel, P::kChannelList, P::kCommand, P::kCommandList, P::kProgram, P::kProgramList,
                            P::kProgramName})
            store.bind(instance, vok::host::PatchPart::kGui, gmpi::ConnectionPin(pin, pin, gmpi::PatchFlow::kBoth));
        store.initialize();
    }
    // A control wired to a module-side pin.
    PatchKey control(int32_t pin) const { return PatchKey::Connection(instance, pin); }
    // The GUI host of this instance, where tests read pin values and the log of values the module
    // transmitted.
    vok::host::GuiHost& gui() { return store.gui(instance); }

    PatchStore store;
    int32_t instance = -1;
};

// The list the module writes at start has an "All" entry valued -1, followed by channels 1 to 16;
// it must land on the module-side pin and on its bound control alike.
TEST(PatchInfo, InitializeWritesTheChannelList) {
    PatchInfo info;
    std::wstring const list = L"All=-1,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16";
    EXPECT_EQ(PinValue<std::wstring>(info.gui(), P::kChannelList), list);
    EXPECT_EQ(info.store.get<std::wstring>(info.control(P::kChannelList)), list);
}

// Writing command 2 through the control leaves the module sending 2 and then 0 on the host-side
// command pin. It sends only the 0 on the module-side pin, so the host field and the control both
// settle at 0.
TEST(PatchInfo, ACommandReachesTheHostAndBothPinsReturnToZero) {
    PatchInfo info;
    info.store.set(info.control(P::kCommand), 2);
    EXPECT_EQ(info.gui().transmitted<int32_t>(P::kPatchCommand), (std::vector<int32_t>{2, 0}));
    EXPECT_EQ(info.gui().transmitted<int32_t>(P::kCommand), std::vector<int32_t>{0});
    EXPECT_EQ(info.store.get<int32_t>(PatchKey::Info(PatchInfoField::kCommand)), 0);
    EXPECT_EQ(info.store.get<int32_t>(info.control(P::kCommand)), 0);  // the control returns to 0

    // Command 0 changes nothing: pin 1 already holds 0. Below 1 the value stays where it is.
    info.gui().clearTransmits();
    // Writing 0 is skipped entirely because the pin already holds 0, so not even the host-side pin
    // transmits.
    info.store.set(info.control(P::kCommand), 0);
    EXPECT_TRUE(info.gui().transmits().empty());
    // A negative command still goes to the host unchanged, but, unlike command 2, it triggers no
    // reset: nothing is sent on the module-side pin, which keeps -3.
    info.store.set(info.control(P::kCommand), -3);
    EXPECT_EQ(info.gui().transmitted<int32_t>(P::kPatchCommand), std::vector<int32_t>{-3});
    EXPECT_TRUE(info.gui().transmits(P::kCommand).empty());
    EXPECT_EQ(PinValue<int32_t>(info.gui(), P::kCommand), -3);
}

// Runs every round trip under both synchronous and queued delivery with backToWriter set, so each
// write also returns to the side that made it; the values must still settle at what was written.
TEST(PatchInfo, ChannelProgramAndNameTravelBothWays) {
    for (auto delivery : {vok::host::PatchDelivery::kSynchronous, vok::host::PatchDelivery::kQueued}) {
        SCOPED_TRACE(int(delivery));
        PatchInfo info({.delivery = delivery, .backToWriter = true});
        info.store.set(PatchKey::Info(PatchInfoField::kChannel), 3);
        EXPECT_EQ(info.store.get<int32_t>(info.control(P::kChannel)), 3);
        info.store.set(info.control(P::kChannel), -1);
        EXPECT_EQ(info.store.get<int32_t>(PatchKey::Info(PatchInfoField::kChannel)), -1);

        info.store.set(PatchKey::Info(PatchInfoField::kProgram), 12);
        // A program name containing a character above U+FFFF must reach the control unchanged, and
        // "Pad" must come back the other way.
        info.store.set(PatchKey::Info(PatchInfoField::kProgramName), L"Strings \U0001F3BB");
        EXPECT_EQ(info.store.get<int32_t>(info.control(P::kProgram)), 12);
        EXPECT_EQ(info.store.get<std::wstring>(info.control(P::kProgramName)), L"Strings \U0001F3BB");
        info.store.set(info.control(P::kProgram), 4);
        info.store.set(info.control(P::kProgramName), L"Pad");
        EXPECT_EQ(info.store.get<int32_t>(PatchKey::Info(PatchInfoField::kProgram)), 4);
        EXPECT_EQ(info.store.get<std::wstring>(PatchKey::Info(PatchInfoField::kProgramName)), L"Pad");

        // The lists only from the host; no range checks anywhere.
        info.store.set(PatchKey::Info(PatchInfoField::kCommandList), L"Load=1,Save");
        info.store.set(PatchKey::Info(PatchInfoField::kProgramList), L"Init,Pad,Lead");
        EXPECT_EQ(info.store.get<std::wstring>(info.control(P::kCommandList)), L"Load=1,Save");
        EXPECT_EQ(info.store.get<std::wstring>(info.control(P::kProgramList)), L"Init,Pad,Lead");
        // A write to the program list through the control leaves the host's list at
        // "Init,Pad,Lead".
        info.store.set(info.control(P::kProgramList), L"from a control");
        EXPECT_EQ(info.store.get<std::wstring>(PatchKey::Info(PatchInfoField::kProgramList)), L"Init,Pad,Lead");
        // Channel 99 lies outside the 16 channels in the list, yet it reaches the host field as
        // written.
        info.store.set(info.control(P::kChannel), 99);
        EXPECT_EQ(info.store.get<int32_t>(PatchKey::Info(PatchInfoField::kChannel)), 99);
        // Even with every write returned to its writer, no echo chain here grows longer than three
        // deliveries.
        EXPECT_LE(info.store.longestChain(), 3);
    }
}

// The second write of 4 matches the value already held, so the host-side program pin transmits 4
// only once.
TEST(PatchInfo, TheSameProgramTwiceIsSentOnce) {
    PatchInfo info;
    info.store.set(info.control(P::kProgram), 4);
    info.store.set(info.control(P::kProgram), 4);
    EXPECT_EQ(info.gui().transmitted<int32_t>(P::kPatchProgram), std::vector<int32_t>{4});
}

}  // namespace
