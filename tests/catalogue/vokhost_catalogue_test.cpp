// Every DSP part of the bundle through the command-line host: one with an audio output renders
// 0.1 s at its defaults into a WAV file that sox reads back.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/gmpi/factory.h"
#include "platform/host/dsp_driver.h"
#include "platform/host/host_services.h"
#include "support/support.h"

namespace {

// Every DSP part, in the order `vokhost list` prints them (the factory's, which the listing test
// holds to the catalogue).
std::vector<std::string> dspParts() {
    std::vector<std::string> found;
    for (vok::host::Registration const& r : vok::host::ListRegistrations(&MP_GetFactory))
        if (r.kind == gmpi::MP_KIND_DSP) found.push_back(vok::host::ToUtf8(r.id));
    return found;
}

class VokhostRender : public testing::TestWithParam<std::string> {};

// 0.1 s at the defaults: one channel per audio output, every frame there, and sox decodes every
// sample (it stops with an error on a damaged file). A part without an audio output is refused
// and leaves no file.
TEST_P(VokhostRender, WritesATenthOfASecondThatSoxReads) {
    VOKT_REQUIRE_TOOL("sox");
    VOKT_REQUIRE_TOOL("soxi");
    std::string const& id = GetParam();
    int outputs = 0;
    {
        vok::host::DspDriver driver(&MP_GetFactory, std::wstring(id.begin(), id.end()));
        ASSERT_TRUE(driver.ok());
        for (auto const& [pin, info] : driver.pins())
            if (info.datatype == gmpi::MP_AUDIO && info.direction == gmpi::MP_OUT) ++outputs;
    }
    vokt::TempDir dir;
    std::string const out = dir.file("render.wav");
    int const status = vokt::run({VOK_HOST_PATH, "render", id, "--seconds", "0.1", "--out", out}).status;
    if (outputs == 0) {
        EXPECT_EQ(status, 1);
        EXPECT_FALSE(std::filesystem::exists(out));
        return;
    }
    ASSERT_EQ(status, 0);
    EXPECT_EQ(vokt::run({"soxi", "-t", out}).out, "wav\n");
    EXPECT_EQ(vokt::run({"soxi", "-r", out}).out, "44100\n");
    EXPECT_EQ(vokt::run({"soxi", "-c", out}).out, std::to_string(outputs) + "\n");
    EXPECT_EQ(vokt::run({"soxi", "-s", out}).out, "4410\n");
    EXPECT_EQ(vokt::run({"sox", out, "-n", "stats"}).status, 0);
}

std::string nameOf(testing::TestParamInfo<std::string> const& info) { return info.param; }

INSTANTIATE_TEST_SUITE_P(Bundle, VokhostRender, testing::ValuesIn(dspParts()), nameOf);

}  // namespace
