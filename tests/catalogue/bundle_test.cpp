// The shared bundle as a host sees it: loaded with dlopen, one exported entry, the command-line
// host's listing, which is the catalogue's (tests/data/catalogue.tsv: kind and identifier, in order).
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "catalogue_state.h"
#include "platform/gmpi/factory.h"
#include "platform/host/bundle.h"
#include "platform/host/dsp_host.h"
#include "platform/host/host_services.h"
#include "support/support.h"

namespace {

std::vector<std::string> lines(std::string const& text) {
    std::vector<std::string> all;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) all.push_back(line);
    return all;
}

std::vector<std::string> listing(std::vector<vok::host::Registration> const& registrations) {
    std::vector<std::string> all;
    for (auto const& r : registrations) all.push_back(std::to_string(r.kind) + "\t" + vok::host::ToUtf8(r.id));
    return all;
}

// Compares the bundle loaded with dlopen against the catalogue linked into this test through
// MP_GetFactory; sorting both makes only the multiset of "kind<TAB>id" rows count, not their
// order.
TEST(Bundle, OffersTheSameRegistrationsAsTheLinkedCatalogue) {
    vok::host::Bundle bundle(VOK_BUNDLE_PATH);
    ASSERT_TRUE(bundle.ok()) << bundle.error();
    std::vector<std::string> loaded = listing(vok::host::ListRegistrations(bundle.entry()));
    std::vector<std::string> linked = listing(vok::host::ListRegistrations(&MP_GetFactory));
    // Two empty listings would compare equal, so the loaded bundle must offer at least one
    // registration.
    EXPECT_FALSE(loaded.empty());
    std::sort(loaded.begin(), loaded.end());
    std::sort(linked.begin(), linked.end());
    EXPECT_EQ(loaded, linked);
}

TEST(Bundle, DrivesAPartMadeByTheLoadedBundle) {
    vok::host::Bundle bundle(VOK_BUNDLE_PATH);
    ASSERT_TRUE(bundle.ok()) << bundle.error();
    vok::host::DspHost host(bundle.entry(), L"VokEnvelopeFollower");
    ASSERT_TRUE(host.ok());
    host.runBlocks(2);
    EXPECT_FLOAT_EQ(host.output(4).back(), 0.001f);
    // An unknown identifier must leave the host not ok, with exactly one error carrying this
    // message.
    vok::host::DspHost missing(bundle.entry(), L"VokNoSuchModule");
    missing.expectError("could not create the part (VokNoSuchModule, kind 0)");
    EXPECT_FALSE(missing.ok());
    EXPECT_EQ(missing.errors().size(), 1u);
}

// The factory entry, and the formula evaluator's error details once a module uses the evaluator.
TEST(Bundle, ExportsOnlyTheFactoryEntryAndTheEvaluatorsErrorDetails) {
    VOKT_REQUIRE_TOOL("nm");
    vokt::CommandResult result = vokt::run({"nm", "-D", "--defined-only", VOK_BUNDLE_PATH});
    ASSERT_EQ(result.status, 0);
    std::vector<std::string> names;
    // nm prints "address type name" per line, so the text after the last space is the symbol name.
    for (std::string const& line : lines(result.out)) names.push_back(line.substr(line.rfind(' ') + 1));
    std::sort(names.begin(), names.end());
    std::vector<std::string> const allowed = {"EE_ERROR", "ERANC", "ERPOS", "ERTOK", "MP_GetFactory"};
    // MP_GetFactory must be a defined text ("T") symbol; the loop then rejects any other defined
    // dynamic name. binary_search works because the allowed list is written in sorted order.
    EXPECT_NE(result.out.find(" T MP_GetFactory\n"), std::string::npos) << result.out;
    for (std::string const& name : names)
        EXPECT_TRUE(std::binary_search(allowed.begin(), allowed.end(), name)) << name << " in\n" << result.out;
}

TEST(Bundle, TheCommandLineHostListsEveryRegistration) {
    vokt::CommandResult result = vokt::run({VOK_HOST_PATH, "list"});
    ASSERT_EQ(result.status, 0);
    vok::host::Bundle bundle(VOK_BUNDLE_PATH);
    ASSERT_TRUE(bundle.ok()) << bundle.error();
    // The host's "list" output must match listing() line for line, in the bundle's registration
    // order, not sorted.
    EXPECT_EQ(lines(result.out), listing(vok::host::ListRegistrations(bundle.entry())));
    EXPECT_NE(result.out.find("0\tVokEnvelopeFollower\n"), std::string::npos);

    // Usage errors exit with 2: no command, an unknown command, or --bundle without a path. A
    // bundle path that cannot be loaded exits with 1; the TempDir file is never created.
    EXPECT_EQ(vokt::run({VOK_HOST_PATH}).status, 2);
    EXPECT_EQ(vokt::run({VOK_HOST_PATH, "render"}).status, 2);
    EXPECT_EQ(vokt::run({VOK_HOST_PATH, "list", "--bundle"}).status, 2);
    vokt::TempDir dir;
    EXPECT_EQ(vokt::run({VOK_HOST_PATH, "list", "--bundle", dir.file("missing.so")}).status, 1);
}

// "kind<TAB>identifier" of every catalogue row, in order.
std::vector<std::string> catalogueListing() {
    std::vector<std::string> rows;
    std::ifstream in(vokt::dataPath("catalogue.tsv"));
    std::string line;
    // Rows are family, kind, identifier; the family and any later columns are dropped.
    std::getline(in, line);  // header
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string family, kind, id;
        std::getline(fields, family, '\t');
        std::getline(fields, kind, '\t');
        std::getline(fields, id, '\t');
        rows.push_back(kind + "\t" + id);
    }
    return rows;
}

TEST(Bundle, TheCommandLineHostListsTheCataloguesRowsInOrder) {
    std::vector<std::string> const expected = catalogueListing();
    // If catalogue.tsv cannot be opened, rows stays empty, so this count also catches a missing
    // file.
    ASSERT_EQ(expected.size(), 430u);
    vokt::CommandResult const result = vokt::run({VOK_HOST_PATH, "list"});
    ASSERT_EQ(result.status, 0);
    std::vector<std::string> const listed = lines(result.out);
    // kCatalogueComplete is true in catalogue_state.h, so this exact comparison is the path taken.
    if (vokt::kCatalogueComplete) {
        EXPECT_EQ(listed, expected);
        return;
    }
    // Until the last module is in: the rows listed are catalogue rows, in the catalogue's order.
    ASSERT_FALSE(listed.empty());
    // Checks that the listing is a subsequence of the catalogue. next only moves forward. With
    // catalogue A B C, the listing A C passes. The listing C A fails: after C, next is 3, so A is
    // not found. A repeated row needs a second catalogue occurrence.
    size_t next = 0;
    for (std::string const& row : listed) {
        while (next < expected.size() && expected[next] != row) ++next;
        ASSERT_LT(next, expected.size()) << "'" << row << "' is not in the catalogue, or out of its order";
        ++next;
    }
}

}  // namespace
