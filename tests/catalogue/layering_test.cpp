// The bundle's sources depend one way, from the ground up: platform/system, foundation,
// platform/gmpi, the shared module types (modules/types), the helpers shared between module areas
// (modules/common), the module areas, and the catalogue's registration tables on top. A source may
// include its own layer and those below it; a module area includes no other area. The hosts
// (platform/host) stand beside the bundle on platform/gmpi: the bundle never includes them, and
// they include no module or catalogue header.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct Layer {
    std::string prefix;  // a folder from the repository root, ending in '/'
    int rank;            // what a source may include: layers of lower rank, and its own
};

// Module areas share one rank: an area includes only itself among them.
constexpr int kAreaRank = 5;

std::vector<Layer> const& Layers() {
    static std::vector<Layer> const layers = {
        {"platform/system/", 0}, {"foundation/", 1},     {"platform/gmpi/", 2},     {"modules/types/", 3},
        {"modules/common/", 4},  {"modules/sound/", 5},  {"modules/midi/", 5},      {"modules/graphics/", 5},
        {"modules/arrays/", 5},  {"modules/conversion/", 5}, {"modules/logic/", 5}, {"catalogue/", 6},
    };
    return layers;
}

// The longest matching prefix: catalogue/families/ belongs to catalogue/.
std::optional<Layer> LayerOf(std::string const& path) {
    std::optional<Layer> found;
    for (Layer const& layer : Layers())
        if (path.starts_with(layer.prefix) && (!found || layer.prefix.size() > found->prefix.size())) found = layer;
    return found;
}

struct Include {
    std::string file;    // from the repository root
    int line;
    std::string target;  // what the quotes hold
};

std::vector<Include> QuotedIncludes(fs::path const& root, std::string const& folder) {
    static std::regex const quoted(R"re(^\s*#\s*include\s*"([^"]+)")re");
    std::vector<Include> found;
    for (auto const& entry : fs::recursive_directory_iterator(root / folder)) {
        if (!entry.is_regular_file()) continue;
        std::string const ext = entry.path().extension().string();
        if (ext != ".h" && ext != ".cpp" && ext != ".inc") continue;
        std::ifstream in(entry.path());
        std::string text;
        int line = 0;
        while (std::getline(in, text)) {
            ++line;
            std::smatch match;
            if (std::regex_search(text, match, quoted))
                found.push_back({fs::relative(entry.path(), root).generic_string(), line, match[1]});
        }
    }
    std::sort(found.begin(), found.end(), [](Include const& a, Include const& b) {
        return a.file != b.file ? a.file < b.file : a.line < b.line;
    });
    return found;
}

// Why an include breaks the direction, or an empty text when it keeps it.
std::string Violation(std::string const& from, std::string const& target) {
    std::optional<Layer> const source = LayerOf(from);
    if (!source) return {};
    if (target.starts_with("platform/host/")) return "the bundle never includes the hosts";
    std::optional<Layer> const included = LayerOf(target);
    if (!included) return "includes a header outside the bundle's layers";
    if (included->rank > source->rank) return "points up, to " + included->prefix;
    if (included->rank == kAreaRank && source->rank == kAreaRank && included->prefix != source->prefix)
        return "points across, from " + source->prefix + " into " + included->prefix;
    return {};
}

TEST(Layering, IncludesPointDownAndNeverAcrossModuleAreas) {
    fs::path const root = VOK_SOURCE_DIR;
    std::vector<std::string> problems;
    for (char const* folder : {"platform/system", "foundation", "platform/gmpi", "modules", "catalogue"})
        for (Include const& include : QuotedIncludes(root, folder))
            if (std::string const why = Violation(include.file, include.target); !why.empty())
                problems.push_back(include.file + ":" + std::to_string(include.line) + ": #include \"" +
                                   include.target + "\" " + why);
    std::string report;
    for (std::string const& problem : problems) report += problem + "\n";
    EXPECT_TRUE(problems.empty()) << report;
}

TEST(Layering, TheHostsIncludeNoModuleOrCatalogueHeader) {
    fs::path const root = VOK_SOURCE_DIR;
    std::string report;
    for (Include const& include : QuotedIncludes(root, "platform/host"))
        if (include.target.starts_with("modules/") || include.target.starts_with("catalogue/"))
            report += include.file + ":" + std::to_string(include.line) + ": #include \"" + include.target + "\"\n";
    EXPECT_TRUE(report.empty()) << report;
}

// The rule itself, on made-up paths: a change to the table above cannot quietly weaken it.
TEST(Layering, TheRuleNamesWhatPointsUpOrAcross) {
    struct Case {
        char const* from;
        char const* target;
        bool allowed;
    };
    Case const cases[] = {
        {"modules/sound/echo.cpp", "modules/common/vec4.h", true},
        {"modules/sound/echo.cpp", "modules/sound/effect.h", true},
        {"modules/sound/echo.cpp", "modules/types/curveblobs.h", true},
        {"modules/sound/echo.cpp", "foundation/numeric.h", true},
        {"modules/sound/echo.cpp", "modules/conversion/note_names.h", false},
        {"modules/sound/echo.cpp", "catalogue/registration.h", false},
        {"modules/sound/echo.cpp", "platform/host/dsp_host.h", false},
        {"modules/common/vec4.h", "modules/logic/compare.h", false},
        {"modules/types/colorpin.h", "modules/common/vec4.h", false},
        {"foundation/fft.cpp", "platform/gmpi/mp_base.h", false},
        {"platform/gmpi/mp_base.cpp", "foundation/storage.h", true},
        {"catalogue/families/effects.cpp", "modules/sound/echo.h", true},
        {"catalogue/families/effects.cpp", "catalogue/families/families.h", true},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(std::string(c.from) + " -> " + c.target);
        EXPECT_EQ(Violation(c.from, c.target).empty(), c.allowed) << Violation(c.from, c.target);
    }
}

}  // namespace
