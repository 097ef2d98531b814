// The registrations against the catalogue (tests/data/catalogue.tsv: family, kind, identifier and
// class of all 430 registrations, in registration order). Until every module is built, each
// registered pair must stand in the catalogue under its family, in its family's order, once, and
// build an object of its kind's base and of its class; kCatalogueComplete (catalogue_state.h) then
// asks for all of them, in the catalogue's order.
#include <gtest/gtest.h>

#include <cxxabi.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <typeinfo>
#include <vector>

#include "catalogue/registration.h"
#include "catalogue_state.h"
#include "platform/gmpi/factory.h"
#include "platform/gmpi/gfx_base.h"
#include "platform/gmpi/gui_base.h"
#include "platform/gmpi/mp_base.h"
#include "support/support.h"

namespace {

using vokt::kCatalogueComplete;

struct Row {
    std::string family;
    int32_t kind;
    std::wstring id;
    std::string className;
    size_t line;
};

// Reads the table once, on first call, into a function-local static. Fields are tab-separated and
// the class name takes the rest of the line. If the file is missing, the vector comes back empty,
// so the size check in the first test fails. The kind is parsed with atoi, so a non-numeric kind
// reads as 0. The id is widened one char per wchar_t, so it matches the factory's wide ids only
// for ASCII text.
std::vector<Row> const& catalogue() {
    static std::vector<Row> const rows = [] {
        std::vector<Row> read;
        std::ifstream in(vokt::dataPath("catalogue.tsv"));
        std::string line;
        // The first line is dropped unread as the header, whatever it holds.
        std::getline(in, line);  // header
        while (std::getline(in, line)) {
            std::istringstream fields(line);
            Row row{};
            std::string kind, id;
            std::getline(fields, row.family, '\t');
            std::getline(fields, kind, '\t');
            std::getline(fields, id, '\t');
            std::getline(fields, row.className);
            row.kind = std::atoi(kind.c_str());
            row.id.assign(id.begin(), id.end());
            // The index is taken before the push, so the first data row gets 0. That matches
            // registration index 0 when the catalogue is complete.
            row.line = read.size();
            read.push_back(row);
        }
        return read;
    }();
    return rows;
}

// Linear scan returning the first row with this kind and id. The first test proves all 430 pairs
// are distinct, so at most one row matches. The pointer points into the static vector and stays
// valid for the whole run.
Row const* find(int32_t kind, std::wstring const& id) {
    for (Row const& row : catalogue())
        if (row.kind == kind && row.id == id) return &row;
    return nullptr;
}

// Cuts each wide character down to a char. It is meant only for failure messages, where the ids
// are ASCII.
std::string narrow(std::wstring const& text) { return std::string(text.begin(), text.end()); }

// The Itanium ABI demangler allocates with malloc, hence std::free as the deleter. On any failure
// the mangled name is returned instead.
std::string demangled(std::type_info const& type) {
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
    return status == 0 && name ? name.get() : type.name();
}

// Holds one reference to a part and releases it on scope exit. That includes the early return an
// ASSERT makes, so no reference outlives a failed check.
struct Part {
    gmpi::IMpUnknown* object;
    ~Part() {
        if (object) object->release();
    }
};

// There are 430 rows but only 414 distinct ids, while all 430 (kind, id) pairs are distinct. So
// some ids stand under more than one kind. The three kind counts add to 430 (213 + 200 + 17).
TEST(Catalogue, TheTableIsWhatTheBundleOffers) {
    std::vector<Row> const& rows = catalogue();
    ASSERT_EQ(rows.size(), 430u);
    std::set<std::wstring> ids;
    std::set<std::pair<int32_t, std::wstring>> pairs;
    std::set<std::string> families;
    for (Row const& row : rows) {
        ids.insert(row.id);
        pairs.insert({row.kind, row.id});
        families.insert(row.family);
        // rfind with position 0 finds "Vok" only as a prefix, so 0 means the id starts with it.
        EXPECT_EQ(row.id.rfind(L"Vok", 0), 0u) << narrow(row.id);
    }
    EXPECT_EQ(ids.size(), 414u);
    EXPECT_EQ(pairs.size(), 430u);
    EXPECT_EQ(families.size(), 16u);
    std::set<std::string> classes;
    std::map<int32_t, int> kinds;
    for (Row const& row : rows) {
        classes.insert(row.className);
        ++kinds[row.kind];
    }
    EXPECT_EQ(classes.size(), 409u);
    EXPECT_EQ(kinds, (std::map<int32_t, int>{{0, 213}, {1, 200}, {2, 17}}));
}

TEST(Catalogue, FamiliesAndRegistrationsComeInTheCataloguesOrder) {
    // The sixteen families, in the catalogue's order, whatever order the linker chose.
    std::vector<std::string> expected;
    // Collapses runs of equal family names. If a family's rows were split into two runs, its name
    // would appear twice and no registered list could match.
    for (Row const& row : catalogue())
        if (expected.empty() || expected.back() != row.family) expected.push_back(row.family);
    std::vector<std::string> registered;
    for (vok::catalogue::Family const& family : vok::catalogue::Families()) registered.push_back(family.name);
    EXPECT_EQ(registered, expected);

    // Every registration the factory holds, in its order, stands in the catalogue later than the
    // one before; once the bundle is whole, the factory holds the catalogue row for row.
    void* found = nullptr;
    ASSERT_EQ(MP_GetFactory(&found), gmpi::MP_OK);
    auto* factory = static_cast<gmpi::IMpFactory*>(found);
    // While the catalogue is incomplete the factory may hold fewer registrations, so the count is
    // compared only once it is complete.
    if (kCatalogueComplete) {
        EXPECT_EQ(size_t(factory->getRegistrationCount()), catalogue().size());
    }
    Row const* previous = nullptr;
    for (int32_t i = 0; i < factory->getRegistrationCount(); ++i) {
        int32_t kind = -1;
        wchar_t const* id = nullptr;
        ASSERT_EQ(factory->getRegistration(i, &kind, &id), gmpi::MP_OK);
        Row const* row = find(kind, id);
        ASSERT_NE(row, nullptr) << narrow(id) << " is not in the catalogue";
        // Once complete, registration i must be catalogue row i exactly.
        if (kCatalogueComplete && row->line != size_t(i)) {
            ADD_FAILURE() << "registration " << i << " is " << narrow(id) << ", the catalogue's row is "
                          << narrow(catalogue()[size_t(i)].id);
            break;  // the ones after it are off by as much
        }
        // Ordering is checked by catalogue line, so while modules are missing, gaps between
        // consecutive registrations are allowed.
        if (previous != nullptr) {
            EXPECT_GT(row->line, previous->line) << narrow(id) << " comes after " << narrow(previous->id);
        }
        previous = row;
    }
    factory->release();
}

// A module class that names its pins declares exactly as many in its constructor.
TEST(Catalogue, NamedPinsMatchThePinsDeclared) {
    // Walks the family tables directly rather than the factory. Each part is built with the
    // registration's own create function.
    for (vok::catalogue::Family const& family : vok::catalogue::Families()) {
        for (vok::catalogue::Registration const& registration : family.parts) {
            // A negative pinCount marks a registration that names no pins, so there is nothing to
            // compare.
            if (registration.pinCount < 0) continue;
            SCOPED_TRACE(narrow(registration.id));
            Part part{registration.create()};
            int32_t slots = -1;
            // The reference casts throw std::bad_cast on a mismatch, which gtest reports as a
            // failure of this test. The last branch uses a pointer cast and an assertion instead.
            if (registration.kind == gmpi::MP_KIND_DSP) {
                slots = dynamic_cast<MpPluginBase&>(*part.object).getPinSlots();
            } else if (registration.kind == gmpi::MP_KIND_GUI) {
                slots = dynamic_cast<GuiPinOwner&>(*part.object).getPinSlotCount();
            } else {
                auto* owner = dynamic_cast<GuiPinOwner*>(part.object);
                ASSERT_NE(owner, nullptr);
                slots = owner->getPinSlotCount();
            }
            EXPECT_EQ(slots, registration.pinCount);
        }
    }
}

TEST(Catalogue, EveryFamilySourceRegistersOnce) {
    std::map<std::string, int> seen;
    // Counts each name over all families, so a name registered twice shows up as 2.
    for (vok::catalogue::Family const& family : vok::catalogue::Families()) ++seen[family.name];
    std::set<std::string> expected;
    for (Row const& row : catalogue()) expected.insert(row.family);
    // The size is compared before the loop below, because seen[name] inserts a 0 entry for each
    // absent name.
    EXPECT_EQ(seen.size(), expected.size());
    for (std::string const& name : expected) EXPECT_EQ(seen[name], 1) << name;
}

TEST(Catalogue, EveryRegistrationStandsInTheCatalogueInItsFamilysOrder) {
    std::set<std::pair<int32_t, std::wstring>> registered;
    for (vok::catalogue::Family const& family : vok::catalogue::Families()) {
        // Order is checked only within one family, by catalogue line. The first part of each
        // family has nothing before it to compare against.
        size_t previous = 0;
        bool first = true;
        for (vok::catalogue::Registration const& part : family.parts) {
            SCOPED_TRACE(narrow(part.id));
            Row const* row = find(part.kind, part.id);
            ASSERT_NE(row, nullptr) << "not in the catalogue";
            EXPECT_EQ(row->family, family.name);
            EXPECT_TRUE(first || row->line > previous) << "out of the family's order";
            // insert returns false in .second when the same kind and id pair is already present
            // from any family.
            EXPECT_TRUE(registered.insert({part.kind, part.id}).second) << "registered twice";
            previous = row->line;
            first = false;
        }
    }
    // The factory holds exactly what the families registered.
    void* found = nullptr;
    ASSERT_EQ(MP_GetFactory(&found), gmpi::MP_OK);
    auto* factory = static_cast<gmpi::IMpFactory*>(found);
    // A set comparison ignores order; the factory's order is checked in the second test.
    std::set<std::pair<int32_t, std::wstring>> inFactory;
    for (int32_t i = 0; i < factory->getRegistrationCount(); ++i) {
        int32_t kind = -1;
        wchar_t const* id = nullptr;
        ASSERT_EQ(factory->getRegistration(i, &kind, &id), gmpi::MP_OK);
        inFactory.insert({kind, id});
    }
    factory->release();
    EXPECT_EQ(inFactory, registered);

    // Everything below needs every module built.
    if (!kCatalogueComplete) return;
    EXPECT_EQ(registered.size(), catalogue().size());
    std::set<std::wstring> ids;
    std::map<int32_t, int> kinds;
    for (auto const& pair : registered) {
        ids.insert(pair.second);
        ++kinds[pair.first];
    }
    EXPECT_EQ(ids.size(), 414u);
    EXPECT_EQ(kinds, (std::map<int32_t, int>{{0, 213}, {1, 200}, {2, 17}}));
    for (Row const& row : catalogue())
        EXPECT_TRUE(registered.count({row.kind, row.id})) << narrow(row.id) << " (kind " << row.kind << ") is missing";
}

TEST(Catalogue, EachPartHasTheBaseOfItsKindAndTheClassOfItsRow) {
    // Maps each class name from the catalogue to the type_info of the first part built for it.
    std::map<std::string, std::type_info const*> classes;
    for (vok::catalogue::Family const& family : vok::catalogue::Families()) {
        for (vok::catalogue::Registration const& registration : family.parts) {
            SCOPED_TRACE(narrow(registration.id));
            Row const* row = find(registration.kind, registration.id);
            ASSERT_NE(row, nullptr);
            void* found = nullptr;
            ASSERT_EQ(MP_GetFactory(&found), gmpi::MP_OK);
            auto* factory = static_cast<gmpi::IMpFactory*>(found);
            Part part{nullptr};
            // Builds through the factory by id and kind, not through registration.create, so the
            // factory's lookup is exercised too.
            ASSERT_EQ(factory->createInstance(registration.id, registration.kind, &part.object), gmpi::MP_OK);
            factory->release();

            gmpi::MpGuid iid{};
            // InterfaceOfKind supplies the interface id for the kind. A successful queryInterface
            // adds a reference, which is dropped right away so that Part holds the last one.
            ASSERT_TRUE(gmpi::InterfaceOfKind(registration.kind, &iid));
            void* face = nullptr;
            EXPECT_EQ(part.object->queryInterface(iid, &face), gmpi::MP_OK);
            if (face) part.object->release();
            if (registration.kind == gmpi::MP_KIND_DSP) {
                EXPECT_NE(dynamic_cast<MpBase*>(part.object), nullptr);
            }
            if (registration.kind == gmpi::MP_KIND_GUI) {
                EXPECT_NE(dynamic_cast<MpGuiBase*>(part.object), nullptr);
            }
            if (registration.kind == gmpi::MP_KIND_GRAPHICS) {
                EXPECT_NE(dynamic_cast<gmpi_gui::MpGuiGfxBase*>(part.object), nullptr);
            }

            // The class of the row: exactly for plain classes, by template name otherwise.
            std::type_info const& type = typeid(*part.object);
            std::string name = demangled(type);
            std::string expected = row->className;
            // For templates, only the part before '<' is compared. For example, a row "X<float>"
            // and a demangled "X<float, 2>" both reduce to "X".
            if (expected.find('<') != std::string::npos) {
                expected = expected.substr(0, expected.find('<'));
                name = name.substr(0, name.find('<'));
            }
            EXPECT_EQ(name, expected);
            // Rows of one class build one class; different rows build different classes.
            auto [it, inserted] = classes.try_emplace(row->className, &type);
            EXPECT_TRUE(*it->second == type) << row->className;
            for (auto const& [otherName, otherType] : classes) {
                if (otherName != row->className) {
                    EXPECT_FALSE(*otherType == type) << otherName;
                }
            }
        }
    }
    if (kCatalogueComplete) {
        // The same 409 distinct classes that the first test counts in the table.
        EXPECT_EQ(classes.size(), 409u);
    }
}

}  // namespace
