// The factory: registration rules, creation by identifier and kind, failures that leave nothing.
#include <gtest/gtest.h>

#include <cwchar>
#include <stdexcept>
#include <vector>

#include "catalogue/registration.h"
#include "modules/sound/envelope_follower.h"
#include "platform/gmpi/factory.h"
#include "platform/gmpi/gui_base.h"
#include "platform/gmpi/mp_base.h"

namespace {

// First and Second are separate types, so dynamic_cast can tell which registration of a pair
// produced a part.
class First : public MpBase {
public:
    explicit First(gmpi::IMpUnknown* host) : MpBase(host) {}
};

class Second : public MpBase {
public:
    explicit Second(gmpi::IMpUnknown* host) : MpBase(host) {}
};

// Built on the GUI base and registered as kind 1, or as kind 0 in the failure test.
class GuiPart : public MpGuiBase {
public:
    explicit GuiPart(gmpi::IMpUnknown* host) : MpGuiBase(host) {}
};

// Holds memory and a declared pin when its constructor throws.
class Throwing : public MpBase {
public:
    // Memory and a pin are set up before the throw, so a leak would show if the factory kept the
    // half-built part.
    explicit Throwing(gmpi::IMpUnknown* host) : MpBase(host), memory(1000, 1.0f) {
        initializePin(0, In);
        throw std::runtime_error("no");
    }
    std::vector<float> memory;
    AudioInPin In;
};

// A creator that returns nothing, which createInstance must report as a failure.
gmpi::IMpUnknown* createNothing() { return nullptr; }

using vok::catalogue::CreateWithNullHost;

// A repeated identifier and kind is refused and the first creator stays; the same identifier under
// kind 1 is a separate pair, giving 2 registrations.
TEST(Factory, KeepsTheFirstRegistrationOfAPair) {
    gmpi::PluginFactory factory;
    EXPECT_EQ(factory.registerPlugin(0, L"VokTestPart", &CreateWithNullHost<First>), gmpi::MP_OK);
    EXPECT_EQ(factory.registerPlugin(0, L"VokTestPart", &CreateWithNullHost<Second>), gmpi::MP_FAIL);
    EXPECT_EQ(factory.registerPlugin(1, L"VokTestPart", &CreateWithNullHost<GuiPart>), gmpi::MP_OK);  // another kind
    EXPECT_EQ(factory.getRegistrationCount(), 2);

    gmpi::IMpUnknown* part = nullptr;
    ASSERT_EQ(factory.createInstance(L"VokTestPart", 0, &part), gmpi::MP_OK);
    EXPECT_NE(dynamic_cast<First*>(part), nullptr);
    part->release();
    ASSERT_EQ(factory.createInstance(L"VokTestPart", 1, &part), gmpi::MP_OK);
    EXPECT_NE(dynamic_cast<GuiPart*>(part), nullptr);
    part->release();

    int32_t kind = -1;
    wchar_t const* id = nullptr;
    // Registrations are indexed in the order they succeeded, so index 1 is the kind 1 entry; 2 and
    // -1 fall outside and fail.
    ASSERT_EQ(factory.getRegistration(1, &kind, &id), gmpi::MP_OK);
    EXPECT_EQ(kind, 1);
    EXPECT_STREQ(id, L"VokTestPart");
    EXPECT_EQ(factory.getRegistration(2, &kind, &id), gmpi::MP_FAIL);
    EXPECT_EQ(factory.getRegistration(-1, &kind, &id), gmpi::MP_FAIL);
}

// A null identifier, a null creator and kind 3 are each refused, and nothing is recorded.
TEST(Factory, RefusesIncompleteRegistrations) {
    gmpi::PluginFactory factory;
    EXPECT_EQ(factory.registerPlugin(0, nullptr, &CreateWithNullHost<First>), gmpi::MP_FAIL);
    EXPECT_EQ(factory.registerPlugin(0, L"VokTestPart", nullptr), gmpi::MP_FAIL);
    EXPECT_EQ(factory.registerPlugin(3, L"VokTestPart", &CreateWithNullHost<First>), gmpi::MP_FAIL);
    EXPECT_EQ(factory.getRegistrationCount(), 0);
}

TEST(Factory, FailuresAreReportedAndLeaveNothingBehind) {
    gmpi::PluginFactory factory;
    factory.registerPlugin(0, L"VokTestPart", &CreateWithNullHost<First>);
    factory.registerPlugin(0, L"VokTestThrowing", &CreateWithNullHost<Throwing>);
    factory.registerPlugin(0, L"VokTestNothing", &createNothing);
    factory.registerPlugin(0, L"VokTestWrongKind", &CreateWithNullHost<GuiPart>);

    struct Case {
        wchar_t const* id;
        int32_t kind;
    };
    // The cases are an unknown identifier, kinds with no registration, a throwing constructor, a
    // null creator, and a GUI part registered as kind 0.
    Case const cases[] = {{L"VokTestMissing", 0}, {L"VokTestPart", 1}, {L"VokTestPart", 2},
                          {L"VokTestThrowing", 0}, {L"VokTestNothing", 0}, {L"VokTestWrongKind", 0}};
    for (Case const& c : cases) {
        SCOPED_TRACE(std::string(c.id, c.id + std::wcslen(c.id)));
        // The output is preset to a non-null address so the test can see that each failure writes
        // null to it.
        gmpi::IMpUnknown* part = reinterpret_cast<gmpi::IMpUnknown*>(&factory);  // must be cleared
        EXPECT_NE(factory.createInstance(c.id, c.kind, &part), gmpi::MP_OK);
        EXPECT_EQ(part, nullptr);
    }
    // A null identifier together with a null output pointer must also fail.
    EXPECT_NE(factory.createInstance(nullptr, 0, nullptr), gmpi::MP_OK);
    // The sanitizer build's leak check confirms that the failed parts were freed.
}

// The bundle entry must give the same object as PluginFactory::instance(), and the factory does
// not offer the audio plugin interface.
TEST(Factory, TheBundleEntryGivesTheProcessWideFactory) {
    void* found = nullptr;
    ASSERT_EQ(MP_GetFactory(&found), gmpi::MP_OK);
    auto* factory = static_cast<gmpi::IMpFactory*>(found);
    EXPECT_EQ(static_cast<gmpi::IMpFactory*>(&gmpi::PluginFactory::instance()), factory);
    void* other = nullptr;
    EXPECT_EQ(factory->queryInterface(gmpi::MP_IID_AUDIO_PLUGIN, &other), gmpi::MP_NOSUPPORT);
    EXPECT_EQ(other, nullptr);
    factory->release();

    // A repeated registration of a catalogue pair changes nothing.
    EXPECT_EQ(RegisterPlugin(0, L"VokEnvelopeFollower", &CreateWithNullHost<First>), 0);
    // After the repeated registration, creation still gives the catalogue's own type.
    gmpi::IMpUnknown* part = nullptr;
    ASSERT_EQ(factory->createInstance(L"VokEnvelopeFollower", 0, &part), gmpi::MP_OK);
    EXPECT_NE(dynamic_cast<SemEnvelopeFollower*>(part), nullptr);
    // Built with a null host pointer: the host arrives only through setHost.
    EXPECT_EQ(dynamic_cast<MpPluginBase*>(part)->getHost(), nullptr);
    part->release();
}

// Creation holds one reference; the successful query adds a second and the refused one adds none,
// so addRef gives 3 and three releases bring it to 0.
TEST(Factory, ReferencesKeepAPartAlive) {
    gmpi::IMpUnknown* part = CreateWithNullHost<First>();
    void* plugin = nullptr;
    ASSERT_EQ(part->queryInterface(gmpi::MP_IID_AUDIO_PLUGIN, &plugin), gmpi::MP_OK);
    EXPECT_EQ(part->queryInterface(gmpi::MP_IID_GUI_PLUGIN, &plugin), gmpi::MP_NOSUPPORT);
    EXPECT_EQ(part->addRef(), 3);
    EXPECT_EQ(part->release(), 2);
    EXPECT_EQ(part->release(), 1);
    EXPECT_EQ(part->release(), 0);  // deleted here
}

}  // namespace
