// Formula shapes: the 512 points of a formula, the Latin-1 reading of wide text, agreement with
// muparser, and the three parts sending one and the same blob.
#include <gtest/gtest.h>
#include <muParser.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "modules/types/curveblobs.h"
#include "modules/types/formula.h"
#include "modules/types/formula_program.h"
#include "foundation/storage.h"
#include "modules/sound/formula_shape.h"
#include "sound/float_ulps.h"
#include "support/hosts.h"

namespace {

using Points = std::vector<float>;

Points Shape(std::wstring const& formula) {
    Points v(vok::kShapePoints, -1.0f);
    vok::ComputeShapeFormula(formula.c_str(), v.data());
    return v;
}

double X(int i) { return (i * 0.001953125 - 0.5) * 10; }

// The points the evaluator's rules give for an 8-bit text: every point evaluated, one evaluator
// whose variables persist, NaN read as 0.
Points Reference(std::string const& text) {
    Evaluator ev;
    Points v(vok::kShapePoints);
    for (int i = 0; i < vok::kShapePoints; ++i) {
        double x = X(i);
        ev.SetValue("x", &x);
        double r = 0;
        ev.Evaluate(text.c_str(), &r, nullptr);
        v[size_t(i)] = float((std::isnan(r) ? 0.0 : r) * 0.1);
    }
    return v;
}

std::vector<uint32_t> Bits(Points const& v) {
    std::vector<uint32_t> bits;
    for (float f : v) bits.push_back(std::bit_cast<uint32_t>(f));
    return bits;
}

Points Identity() {
    Points v;
    for (int i = 0; i < vok::kShapePoints; ++i) v.push_back(-0.5f + float(i) / 512.0f);
    return v;
}

Points const kZeros(vok::kShapePoints, 0.0f);

std::string Text8(std::wstring const& formula) {
    char text[vok::kShapeFormulaTextSize];
    int const n = vok::ShapeFormulaText(formula.c_str(), text, sizeof text);
    EXPECT_EQ(std::string(text).size(), size_t(n));
    return text;
}

TEST(FormulaShape, PointsOfTheCommonFormulas) {
    EXPECT_EQ(Bits(Shape(L"x")), Bits(Identity()));  // exactly -0.5 + i/512
    EXPECT_EQ(Bits(Shape(L"X")), Bits(Identity()));  // folded to lower case
    EXPECT_EQ(Bits(Shape(L"0")), Bits(kZeros));

    // 1/x fails at x = 0: that point is 0, its neighbours +-5.12.
    Points const inverse = Shape(L"1/x");
    EXPECT_EQ(inverse[256], 0.0f);
    EXPECT_EQ(inverse[255], float(1.0 / -0.01953125 * 0.1));
    EXPECT_EQ(inverse[257], float(1.0 / 0.01953125 * 0.1));
    EXPECT_NEAR(inverse[257], 5.12f, 1e-6f);
    EXPECT_EQ(inverse[0], float(1.0 / -5.0 * 0.1));

    // sqrt(x): NaN on the negative half, read as 0.
    Points const root = Shape(L"sqrt(x)");
    for (int i = 0; i < vok::kShapePoints; ++i)
        ASSERT_EQ(root[size_t(i)], i < 256 ? 0.0f : float(std::sqrt(X(i)) * 0.1)) << i;

    // Infinite results stay infinite; results beyond the float range become infinite.
    Points const huge = Shape(L"x*10^300");
    EXPECT_EQ(huge[0], -INFINITY);
    EXPECT_EQ(huge[256], 0.0f);
    EXPECT_EQ(huge[511], INFINITY);

    // Variables persist from point to point: e is the constant until the first point assigns it.
    Points const previous = Shape(L"e+(e=x)*0");
    EXPECT_EQ(previous[0], float(2.718281828459045 * 0.1));
    for (int i = 1; i < vok::kShapePoints; ++i) ASSERT_EQ(previous[size_t(i)], float(X(i - 1) * 0.1)) << i;
}

TEST(FormulaShape, AgreesWithMuparserOnTheCommonSubset) {
    struct Case {
        wchar_t const* ours;
        char const* theirs;
    };
    Case const cases[] = {
        {L"sin(x)", "sin(x)"},
        {L"tanh(x)", "tanh(x)"},
        {L"x*x*x/25", "x*x*x/25"},
        {L"abs(x)-2.5", "abs(x)-2.5"},
        {L"min(x,1)+max(x,-2)", "min(x,1)+max(x,-2)"},
        {L"sin(x*pi/5)", "sin(x*_pi/5)"},
        {L"sin(x)*tanh(x*2)", "sin(x)*tanh(x*2)"},
        {L"exp(x/5)-cos(x)", "exp(x/5)-cos(x)"},
        {L"(x+1)*(x-1)/10", "(x+1)*(x-1)/10"},
        {L"sqrt(abs(x))*2", "sqrt(abs(x))*2"},
    };
    double x = 0;
    mu::Parser judge;
    judge.DefineVar("x", &x);
    judge.DefineConst("_pi", 3.141592653589793);  // the judge's own is rounded to 12 digits
    judge.EnableOptimizer(false);
    for (Case const& c : cases) {
        SCOPED_TRACE(c.theirs);
        Points const ours = Shape(c.ours);
        judge.SetExpr(c.theirs);
        for (int i = 0; i < vok::kShapePoints; ++i) {
            x = X(i);
            float const theirs = float(judge.Eval() * 0.1);
            ASSERT_LE(vokt::FloatUlps(ours[size_t(i)], theirs), 1) << i << ": " << ours[size_t(i)] << " / " << theirs;
        }
    }
}

std::wstring Repeat(std::wstring const& s, int n) {
    std::wstring out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

TEST(FormulaShape, WideTextIsReadByTheLatin1RuleWhateverTheLocale) {
    struct Case {
        std::wstring text;
        std::string text8;
        Points const* points;  // null: compare with Reference(text8) only
    };
    Points const identity = Identity();
    std::wstring const long511 = L"x" + Repeat(L"+0", 255);
    Case const cases[] = {
        {L"x \u00e9", "x \xe9", &kZeros},            // a byte from 0x80 up begins no token
        {L"x 2\u00e9", "x 2\xe9", &identity},        // nothing after the token after x is read
        {L"x\u22122", "x?2", &kZeros},                // U+2212 minus is no "-"
        {L"x 2\U0001F600", "x 2?", &identity},
        {L"\U0001F600", "?", &kZeros},
        {std::wstring(L"x\0+1", 4), "x", &identity},  // the text ends at the first NUL
        {std::wstring{wchar_t(0xD800), L'x'}, "?x", &kZeros},
        {std::wstring{L'x', L' ', L'1', wchar_t(0x110000)}, "x 1?", &identity},
        {std::wstring{L'x', L'+', wchar_t(-1)}, "x+?", &kZeros},
        {L"\u00ff", "\xff", &kZeros},
        {L"", "", &kZeros},
        {long511, std::string(long511.begin(), long511.end()), &identity},
        {long511 + L"0", "", &kZeros},  // 512 characters: refused whole
        {Repeat(L"x+", 300), "", &kZeros},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(testing::Message() << "case of " << c.text.size() << " characters: " << c.text8);
        Points const points = Shape(c.text);
        EXPECT_EQ(Bits(points), Bits(*c.points));
        if (c.text.size() <= 511) {
            EXPECT_EQ(Text8(c.text), c.text8);
            EXPECT_EQ(Bits(points), Bits(Reference(c.text8)));
        }
    }
    // A long text is cut one character past what the evaluator takes, always terminated.
    EXPECT_EQ(Text8(Repeat(L"x+", 300)).size(), 512u);
    char small[4];
    EXPECT_EQ(vok::ShapeFormulaText(L"\u00e9\u0100abc", small, sizeof small), 3);
    EXPECT_STREQ(small, "\xe9?a");
    EXPECT_EQ(vok::ShapeFormulaText(nullptr, small, sizeof small), 0);
    EXPECT_STREQ(small, "");
}

TEST(FormulaShape, FailingFormulasGiveThePointsOfEvaluatingEachPoint) {
    // The text evaluated again at every point against the text read once and run at every point.
    char const* const texts[] = {
        "",          "   ",       "y",          "y*x",          "x+",           "x+)",       "sin()",
        "sin(x,)",   "foo(x)",    "max(x)",     "(x",           "()",           "x$",        "1/x",
        "x%0",       "1/(x+5)",   "1/(x-0.0390625)", "(n=x)*0+1/(x+5)", "(a=x)+b+(b=1)", "t=t+x",
        "(y=",       "sin(x=",    "x=",         "(e=x)*0+e",    "sin(x=)+1",    "1 2",       "2^3^2+x",
        "123456789012345678901234567890123+x",
    };
    for (char const* text : texts) {
        SCOPED_TRACE(text);
        std::wstring const wide(text, text + std::string(text).size());
        EXPECT_EQ(Bits(Shape(wide)), Bits(Reference(text)));
    }
    // 51 distinct variables: the 51st assignment fails at every point.
    std::string many;
    for (int k = 0; k < 51; ++k) many += "(v" + std::to_string(k) + "=x)+";
    many += "x";
    EXPECT_EQ(Bits(Shape(std::wstring(many.begin(), many.end()))), Bits(Reference(many)));
    EXPECT_EQ(Bits(Reference(many)), Bits(kZeros));
}

TEST(FormulaShape, AProgramReadsEachTextAfresh) {
    // The DSP part keeps one program for every text it gets: nothing of one text (its variables,
    // its names) reaches the points of the next.
    vok::FormulaProgram program;
    char const* const texts[] = {"y=x", "y", "e=x", "e", "(v=x)*0+1/x", "v+x", "sqrt(x", "x"};
    for (char const* text : texts) {
        SCOPED_TRACE(text);
        std::wstring const wide(text, text + std::string(text).size());
        Points points(vok::kShapePoints);
        vok::ComputeShapeFormula(wide.c_str(), points.data(), program);
        EXPECT_EQ(Bits(points), Bits(Reference(text)));
    }
}

// The blob the three parts send for one text.
struct Sent {
    std::vector<MpBlob> dsp, gui, bgui;
};

Sent SendAll(std::wstring const& formula) {
    Sent sent;
    {
        using enum SemFormulaToShapeDsp::Pin;
        auto host = vokt::Dsp(L"VokFormulaToShapeDsp", {.sampleRate = 48000.0f, .blockSize = 64});
        host.set(kFormula, formula, 0);  // its initial value
        host.run(128);
        sent.dsp = host.values<MpBlob>(kShape);
    }
    {
        using enum SemFormulaToShapeGui::Pin;
        auto host = vokt::Gui(L"VokFormulaToShapeGui", {.echo = true});
        host.set(kFormula, formula);
        sent.gui = host.transmitted<MpBlob>(kShape);
    }
    {
        using enum SemFormulaToShapeBGui::Pin;
        auto host = vokt::Gui(L"VokFormulaToShapeBGui", {.echo = true});
        host.set(kFormula, formula);  // auto false: nothing yet
        host.set(kAuto, true);
        sent.bgui = host.transmitted<MpBlob>(kShape);
    }
    return sent;
}

TEST(FormulaShape, TheThreePartsSendOneBlobForOneText) {
    std::wstring const texts[] = {L"x",
                                  L"sin(x)*tanh(x*2)",
                                  L"1/x",
                                  L"x \u00e9",
                                  L"x 2\U0001F600",
                                  std::wstring(L"x*x\0garbage", 11),
                                  L"e+(e=x)*0",
                                  Repeat(L"x+", 300),
                                  std::wstring(65536, L'\u00e9')};
    for (std::wstring const& text : texts) {
        SCOPED_TRACE(testing::Message() << text.size() << " characters");
        MpBlob const expected = vok::ShapeFormulaBlob(text);
        ASSERT_EQ(expected.getSize(), 2060);
        EXPECT_EQ(std::string(reinterpret_cast<char const*>(expected.getData()), 4), "WSHP");
        vok::Buffer<float> decoded;
        ASSERT_TRUE(BlobWaveshape::Read(expected, &decoded));
        EXPECT_EQ(decoded.Size(), vok::kShapePoints + 2);
        EXPECT_EQ(Bits(Points(decoded.Items(), decoded.Items() + vok::kShapePoints)), Bits(Shape(text)));

        Sent const sent = SendAll(text);
        // The DSP output first sends its empty starting value, as every output does.
        ASSERT_EQ(sent.dsp.size(), 2u);
        EXPECT_TRUE(sent.dsp[0].isEmpty());
        EXPECT_EQ(sent.dsp[1], expected);
        ASSERT_EQ(sent.gui.size(), 1u);
        EXPECT_EQ(sent.gui[0], expected);
        ASSERT_EQ(sent.bgui.size(), 1u);
        EXPECT_EQ(sent.bgui[0], expected);
    }
}

TEST(FormulaShape, TheDspPartSendsOnlyAChangedShape) {
    using enum SemFormulaToShapeDsp::Pin;
    auto host = vokt::Dsp(L"VokFormulaToShapeDsp", {.sampleRate = 44100.0f, .blockSize = 32});
    host.set(kFormula, std::wstring(L"0"), 0);
    host.set(kFormula, std::wstring(L"0"), 40);
    host.set(kFormula, std::wstring(L"x-x"), 50);  // another text, the same points
    host.set(kFormula, std::wstring(L"x"), 70);
    host.set(kFormula, std::wstring(L"X"), 90);
    host.run(128);
    std::vector<vok::host::PinSend> const sends = host.sends(kShape);
    ASSERT_EQ(sends.size(), 3u);
    EXPECT_EQ(sends[0].bytes.size(), 0u);  // the starting value
    EXPECT_EQ(sends[1].time, 0);
    EXPECT_EQ(sends[2].time, 70);
    EXPECT_EQ(host.values<MpBlob>(kShape)[1], vok::ShapeFormulaBlob(L"0"));
    EXPECT_EQ(host.values<MpBlob>(kShape)[2], vok::ShapeFormulaBlob(L"x"));
}

}  // namespace
