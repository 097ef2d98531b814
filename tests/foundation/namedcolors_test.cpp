/*
 * Checks vok::ColorTag::Database in three ways: against the CSS keywords printed by a Python
 * script using webcolors, against a set of exact spellings and lookups, and against the
 * VOK_NAMED_COLORS enumerators. The webcolors walk steps through the judge's sorted output and the
 * loaded list together. It jumps over the two transparent entries, which the judge's list does not
 * have, and allows one known difference in value. Name lookups ignore case but find only the
 * stored spelling. Value lookups compare every bit, alpha included.
 */
#include "foundation/namedcolors.h"

#include "pyjudge.h"

#include <gtest/gtest.h>

#include <cctype>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Lowers ASCII letters so names can be compared without case; the cast to unsigned char keeps
// bytes above 127 from reaching tolower as negative values, which is undefined.
std::string Lower(char const* text) {
    std::string s(text);
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// The list against the CSS colour keywords of python3-webcolors: the same names in the same
// order (the "grey" spellings left out), the same values but DarkSeaGreen's, and the two
// transparent entries in their alphabetical place.
TEST(NamedColors, ListMatchesTheCssKeywordsOfWebcolors) {
    vokt::CommandResult const judged = vokt::RunPython(
        "import webcolors\n"
        "for name, value in sorted(webcolors.CSS3_NAMES_TO_HEX.items()):\n"
        "    if 'grey' not in name:\n"
        "        print(name, value[1:])\n",
        {});
    ASSERT_EQ(judged.status, 0) << "the judge " << vokt::kPython << " (webcolors) did not run";

    vok::ColorTag::Database db;
    db.Load();
    ASSERT_EQ(db.Count(), 142);
    // A second Load must not append, so the count stays at 142 and does not double.
    db.Load();
    EXPECT_EQ(db.Count(), 142);

    std::istringstream lines(judged.out);
    std::string name, hex;
    int i = 0, standard = 0;
    while (lines >> name >> hex) {
        ++standard;
        // Both transparent entries sit next to each other in the alphabetical list, so meeting the
        // first skips two. After Tomato, the judge's next name, turquoise, is compared with the
        // entry two places on.
        if (i < db.Count() && Lower(db.Item(i)->name).rfind("transparent", 0) == 0) i += 2;
        ASSERT_LT(i, db.Count());
        vok::ColorTag::Database::Entry const* e = db.Item(i++);
        SCOPED_TRACE(static_cast<char const*>(e->name));
        EXPECT_EQ(Lower(e->name), name);
        // The judge prints six hex digits with the '#' cut off; or-ing in 0xFF000000 gives the
        // opaque 32-bit value the database stores, so the alpha byte is compared too.
        unsigned long const css = 0xFF000000UL | std::stoul(hex, nullptr, 16);
        EXPECT_EQ(e->value, name == "darkseagreen" ? 0xFF8FBC8BUL : css);
    }
    EXPECT_EQ(standard, 140);
    // The 140 judged names plus the two skipped entries make up all 142.
    EXPECT_EQ(i, 142);
    int const black = db.IndexOf(vok::String("TransparentBlack"));
    EXPECT_EQ(db.Item(black - 1)->name, "Tomato");
    EXPECT_EQ(db.Item(black)->value, 0x00000000UL);
    EXPECT_EQ(db.Item(black + 1)->name, "TransparentWhite");
    EXPECT_EQ(db.Item(black + 1)->value, 0x00FFFFFFUL);
    EXPECT_EQ(db.Item(black + 2)->name, "Turquoise");
}

TEST(NamedColors, NamesAreUpperCamelCase) {
    vok::ColorTag::Database db;
    db.Load();
    for (char const* name : {"AliceBlue", "DarkSlateGray", "LightGoldenrodYellow", "MediumSpringGreen", "Cornsilk",
                             "Firebrick", "DarkGoldenrod", "PaleGoldenrod", "Honeydew", "SeaShell", "BurlyWood"}) {
        SCOPED_TRACE(name);
        int const i = db.IndexOf(vok::String(name));
        ASSERT_GE(i, 0);
        EXPECT_EQ(db.Item(i)->name, name);  // exactly, not only ignoring case
    }
}

TEST(NamedColors, Lookups) {
    vok::ColorTag::Database db;
    // An unloaded database holds nothing, so both the name lookup and the value lookup return -1.
    EXPECT_EQ(db.IndexOf(vok::String("White")), -1);
    EXPECT_EQ(db.IndexOf(0xFFFFFFFFUL), -1);
    db.Load();
    EXPECT_EQ(db.IndexOf(vok::String("aliceblue")), 0);
    EXPECT_EQ(db.Item(db.IndexOf(vok::String("DARKGRAY")))->name, "DarkGray");
    // Only the gray spellings are stored.
    EXPECT_EQ(db.IndexOf(vok::String("darkgrey")), -1);
    EXPECT_EQ(db.IndexOf(vok::String("")), -1);
    EXPECT_EQ(db.Item(db.IndexOf(0xFF00FFFFUL))->name, "Aqua");
    EXPECT_EQ(db.Item(db.IndexOf(0xFFFF00FFUL))->name, "Fuchsia");
    EXPECT_EQ(db.Item(db.IndexOf(0x00FFFFFFUL))->name, "TransparentWhite");
    EXPECT_EQ(db.Item(db.IndexOf(0xFFFFFFFFUL))->name, "White");
    EXPECT_EQ(db.IndexOf(0xFF8FBC8FUL), -1);
    EXPECT_EQ(db.IndexOf(0x1FFFFFFFFUL), -1);  // upper bits count
}

// Every enumerator carries the value and the name of its database entry.
TEST(NamedColors, EnumerationMatchesTheDatabase) {
    vok::ColorTag::Database db;
    db.Load();
    int i = 0;
// The list macro expands this check once per colour in list order, so i follows the database
// index. Each expansion also assigns the enumerator to a vok::Color and compares it with a Color
// built from the listed value.
#define VOK_CHECK_ENUMERATOR(colorName, argb)                               \
    EXPECT_EQ(db.Item(i)->name, #colorName);                                \
    EXPECT_EQ(db.Item(i)->value, (unsigned long)(vok::ColorTag::colorName)); \
    {                                                                       \
        vok::Color c;                                                       \
        c = vok::ColorTag::colorName;                                       \
        EXPECT_EQ(c, vok::Color((unsigned long)(argb)));                    \
    }                                                                       \
    ++i;
    VOK_NAMED_COLORS(VOK_CHECK_ENUMERATOR)
#undef VOK_CHECK_ENUMERATOR
    EXPECT_EQ(i, 142);
}

}  // namespace
