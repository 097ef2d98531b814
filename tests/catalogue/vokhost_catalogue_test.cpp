// Every DSP part of the bundle through the command-line host: one with an audio output renders
// 0.1 s at its defaults into a WAV file that sox reads back. One test per family, each part of
// it in turn (a process per part would cost more than the renders).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "catalogue/registration.h"
#include "platform/gmpi/factory.h"
#include "platform/host/dsp_driver.h"
#include "platform/host/host_services.h"
#include "support/support.h"

namespace {

struct FamilyParts {
    std::string family;
    std::vector<std::string> ids;
};

void PrintTo(FamilyParts const& parts, std::ostream* os) { *os << parts.family; }

// The DSP parts of each family, in registration order: the order `vokhost list` prints them, which
// the listing tests hold to the catalogue.
std::vector<FamilyParts> dspFamilies() {
    std::vector<FamilyParts> found;
    for (vok::catalogue::Family const& family : vok::catalogue::Families()) {
        FamilyParts parts{family.name, {}};
        for (vok::catalogue::Registration const& r : family.parts)
            if (r.kind == gmpi::MP_KIND_DSP) parts.ids.push_back(vok::host::ToUtf8(r.id));
        if (!parts.ids.empty()) found.push_back(std::move(parts));
    }
    return found;
}

// The value of a "Name : value" line of soxi's report.
std::string field(std::string const& report, std::string const& name) {
    size_t const at = report.find("\n" + name);
    if (at == std::string::npos) return {};
    size_t const colon = report.find(": ", at);
    size_t const end = report.find('\n', colon);
    return report.substr(colon + 2, end - colon - 2);
}

// 0.1 s at the defaults: one channel per audio output, every frame there, and sox decodes every
// sample (it stops with an error on a damaged file). A part without an audio output is refused
// and leaves no file.
void renderTenth(std::string const& id, vokt::TempDir const& dir) {
    int outputs = 0;
    {
        vok::host::DspDriver driver(&MP_GetFactory, std::wstring(id.begin(), id.end()));
        ASSERT_TRUE(driver.ok());
        for (auto const& [pin, info] : driver.pins())
            if (info.datatype == gmpi::MP_AUDIO && info.direction == gmpi::MP_OUT) ++outputs;
    }
    std::string const out = dir.file(id + ".wav");
    int const status = vokt::run({VOK_HOST_PATH, "render", id, "--seconds", "0.1", "--out", out}).status;
    if (outputs == 0) {
        EXPECT_EQ(status, 1);
        EXPECT_FALSE(std::filesystem::exists(out));
        return;
    }
    ASSERT_EQ(status, 0);
    vokt::CommandResult const info = vokt::run({"soxi", out});
    ASSERT_EQ(info.status, 0);
    EXPECT_EQ(field(info.out, "Channels"), std::to_string(outputs)) << info.out;
    EXPECT_EQ(field(info.out, "Sample Rate"), "44100") << info.out;
    EXPECT_NE(field(info.out, "Duration").find("= 4410 samples"), std::string::npos) << info.out;
    EXPECT_EQ(vokt::run({"sox", out, "-n", "stats"}).status, 0);
    std::filesystem::remove(out);
}

class VokhostRender : public testing::TestWithParam<FamilyParts> {};

TEST_P(VokhostRender, EachDspPartWritesATenthOfASecondThatSoxReads) {
    VOKT_REQUIRE_TOOL("sox");
    VOKT_REQUIRE_TOOL("soxi");
    vokt::TempDir dir;
    for (std::string const& id : GetParam().ids) {
        SCOPED_TRACE(id);
        renderTenth(id, dir);
    }
}

std::string nameOf(testing::TestParamInfo<FamilyParts> const& info) { return info.param.family; }

INSTANTIATE_TEST_SUITE_P(Bundle, VokhostRender, testing::ValuesIn(dspFamilies()), nameOf);

}  // namespace
