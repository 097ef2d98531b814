// The formula evaluator: its grammar and the rules that set it apart from other parsers, the
// variable slots, the error details, hostile input, threads, a random-expression judge; and the
// formula read once into a program, run after run the same as evaluating the text.
#include <gtest/gtest.h>
#include <muParser.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "modules/types/formula.h"
#include "modules/types/formula_program.h"

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kE = 2.718281828459045;
constexpr int kUnwritten = 42;  // what *assigned keeps when Evaluate must not write it

struct Outcome {
    int code;
    double result;
    int assigned;
};

Outcome Eval(Evaluator& ev, char const* formula) {
    Outcome o{-1, -99.0, kUnwritten};
    o.code = ev.Evaluate(formula, &o.result, &o.assigned);
    return o;
}

Evaluator WithX(double x) {
    Evaluator ev;
    EXPECT_TRUE(ev.SetValue("x", &x));
    return ev;
}

TEST(Formula, GrammarValuesAndErrorCodes) {
    struct Case {
        char const* formula;
        int code;
        double result;
    };
    Case const cases[] = {
        // precedence and the operators
        {"1+2*3", 0, 7}, {"(1+2)*3", 0, 9}, {"7%3", 0, 1}, {"-7%3", 0, -1}, {"10-4-3", 0, 3},
        {"2*-3", 0, -6}, {"2--3", 0, 5}, {"+3", 0, 3}, {"2^-1", 0, 0.5}, {"1 + 2 *\t3", 0, 7},
        // one "^" only, and the sign binds tighter than "^"
        {"2^3^2", 0, 8}, {"-2^2", 0, 4}, {"(-2)^3", 0, -8},
        // numbers: digits and dots, no exponent
        {"1e3", 0, 1}, {"1.2.3", 0, 1.2}, {".", 0, 0}, {".5", 0, 0.5}, {"5.", 0, 5},
        // names fold to lower case; variables, then constants
        {"X*2", 0, 6}, {"pi*2", 0, 6.283185307179586}, {"E", 0, kE}, {"x y", 0, 3},
        // the functions
        {"sin(0)", 0, 0}, {"cos(0)", 0, 1}, {"tan(1)", 0, std::tan(1.0)}, {"asin(1)", 0, kPi / 2},
        {"acos(-1)", 0, kPi}, {"atan(1)", 0, std::atan(1.0)}, {"sinh(1)", 0, std::sinh(1.0)},
        {"cosh(1)", 0, std::cosh(1.0)}, {"tanh(1)", 0, std::tanh(1.0)}, {"exp(1)", 0, kE},
        {"log(e)", 0, 1}, {"log10(1000)", 0, 3}, {"sqrt(16)", 0, 4}, {"floor(-1.5)", 0, -2},
        {"ceil(-1.5)", 0, -1}, {"abs(-2)", 0, 2}, {"hypot(3,4)", 0, 5}, {"deg(pi)", 0, 180},
        {"rad(180)", 0, kPi}, {"sgn(0)", 0, 1}, {"sgn(-0.5)", 0, -1}, {"sgn(sqrt(-1))", 0, -1},
        {"min(2,1)", 0, 1}, {"max(1,2)", 0, 2}, {"SIN ( 0 )", 0, 0},
        // a missing ")" after arguments goes unreported
        {"sin(0", 0, 0}, {"max(1,2", 0, 2},
        // only the token after the expression is read
        {"1 2", 0, 1}, {"1 2$", 0, 1}, {"1e3$", 0, 1},
        // errors: the result is 0
        {"3$", 1, 0}, {"$3", 1, 0}, {"1+", 1, 0}, {"--3", 1, 0}, {"1\n", 1, 0}, {"*2", 1, 0},
        {"(1+2", 2, 0}, {"2*(3", 2, 0},
        {"1/0", 3, 0}, {"1%0", 3, 0}, {"1/-0", 3, 0}, {"5+1/(x-3)", 3, 0},
        {"q+1", 4, 0}, {"a=b=3", 4, 0},
        {"foo(1)", 6, 0}, {"x(1)", 6, 0},
        {"max(1)", 7, 0}, {"min(1,2,3)", 7, 0}, {"max(1,2,3,4,5)", 7, 0}, {"sin(1,2)", 7, 0},
        {"()", 8, 0}, {"sin()", 8, 0}, {"sin(1,)", 8, 0}, {"hypot(,1)", 8, 0},
        {"", 9, 0}, {" \t ", 9, 0},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.formula);
        Evaluator ev = WithX(3);
        Outcome const o = Eval(ev, c.formula);
        EXPECT_EQ(o.code, c.code);
        EXPECT_DOUBLE_EQ(o.result, c.result);
        EXPECT_EQ(o.assigned, c.code == 0 ? 0 : kUnwritten);
        EXPECT_EQ(ev.GetLastError(), c.code);
    }
}

TEST(Formula, AssignmentsStoreClearAndPersist) {
    Evaluator ev;
    struct Step {
        char const* formula;
        int code;
        double result;
        int assigned;
    };
    Step const steps[] = {
        {"y=4", 0, 4, 1}, {"y*2", 0, 8, 0}, {"Y = y+1", 0, 5, 1}, {"y", 0, 5, 0},
        {"y=", 0, 0, 1}, {"y", 4, 0, kUnwritten}, {"y=", 0, 0, 1},  // clearing nothing is fine
        {"pi=3", 0, 3, 1}, {"pi", 0, 3, 0}, {"pi=", 0, 0, 1}, {"pi", 0, kPi, 0},
        // inside parentheses an assignment counts for the variable, not for the formula
        {"2*(z=4)+z", 0, 12, 0}, {"z", 0, 4, 0},
        // an error after an inner assignment keeps the assignment
        {"(w=7)/0", 3, 0, kUnwritten}, {"w", 0, 7, 0},
    };
    for (Step const& s : steps) {
        SCOPED_TRACE(s.formula);
        Outcome const o = Eval(ev, s.formula);
        EXPECT_EQ(o.code, s.code);
        EXPECT_DOUBLE_EQ(o.result, s.result);
        EXPECT_EQ(o.assigned, s.assigned);
    }
    ev.ClearAllVars();
    EXPECT_EQ(Eval(ev, "z").code, 4);
}

TEST(Formula, ClearedSlotsNeverBringBackStaleValues) {
    Evaluator ev;
    for (char const* f : {"a=1", "b=2", "a=", "b=5"}) ASSERT_EQ(Eval(ev, f).code, 0) << f;
    EXPECT_EQ(Eval(ev, "b").result, 5);
    ASSERT_EQ(Eval(ev, "b=").code, 0);
    EXPECT_EQ(Eval(ev, "b").code, 4);  // not the 2 of a second, stale b
    EXPECT_FALSE(ev.ClearVar("b"));
}

TEST(Formula, NamesAreFoldedAndCutTheSameEverywhere) {
    Evaluator ev;
    double v = 2;
    ASSERT_TRUE(ev.SetValue("Speed", &v));
    EXPECT_EQ(Eval(ev, "SPEED*2").result, 4);
    double got = 0;
    EXPECT_TRUE(ev.GetValue("sPeEd", &got));
    EXPECT_EQ(got, 2);

    // Only the first 15 characters count, in formulas and in the calls alike.
    v = 7;
    ASSERT_TRUE(ev.SetValue("abcdefghijklmnoTAIL", &v));
    EXPECT_EQ(Eval(ev, "ABCDEFGHIJKLMNOother+1").result, 8);
    v = 9;
    ASSERT_TRUE(ev.SetValue("abcdefghijklmno", &v));  // the same variable, not a second one
    EXPECT_TRUE(ev.ClearVar("ABCDEFGHIJKLMNOxyz"));
    EXPECT_FALSE(ev.GetValue("abcdefghijklmno", &got));

    EXPECT_TRUE(ev.GetValue("PI", &got));
    EXPECT_EQ(got, kPi);
    EXPECT_FALSE(ev.SetValue("", &v));
    EXPECT_FALSE(ev.SetValue(nullptr, &v));
    EXPECT_FALSE(ev.GetValue("", &got));
    EXPECT_FALSE(ev.GetValue(nullptr, &got));
    EXPECT_FALSE(ev.ClearVar(nullptr));
}

TEST(Formula, FiftySlotsThenErrorFive) {
    Evaluator ev;
    for (int i = 0; i < Evaluator::kVariableSlots; ++i) {
        std::string const f = "v" + std::to_string(i) + "=" + std::to_string(i);
        ASSERT_EQ(Eval(ev, f.c_str()).code, 0) << f;
    }
    Outcome const full = Eval(ev, "extra=1");
    EXPECT_EQ(full.code, 5);
    EXPECT_EQ(full.result, 0);
    double v = 1;
    EXPECT_FALSE(ev.SetValue("extra", &v));
    // The names already held still take new values, and a cleared slot takes a new name.
    EXPECT_EQ(Eval(ev, "v49=100").code, 0);
    EXPECT_EQ(Eval(ev, "v49").result, 100);
    EXPECT_EQ(Eval(ev, "v7=").code, 0);
    EXPECT_EQ(Eval(ev, "extra=1").code, 0);
}

TEST(Formula, ErrorDetails) {
    struct Case {
        char const* formula;
        int code;
        int position;
        char const* token;
    };
    Case const cases[] = {
        {"foo(1)", 6, 2, "foo"},        // just before the "("
        {"foo  (1)", 6, 4, "foo"},
        {"max(1)", 7, 5, "max"},        // the function's name, not the current token
        {"3$", 1, 1, "$"},
        {"q+1", 4, 0, "q"},
        {"1/0", 3, 2, ""},              // the token after the divisor: the end
        {"(1+2", 2, 3, ""},
        {"sin()", 8, 4, ")"},
        {"", 9, -1, ""},
        {"1.11111111111111111111111111111111", 1, 30, "1.11111111111111111111111111111"},  // cut at 31
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.formula);
        Evaluator ev;
        EXPECT_EQ(Eval(ev, c.formula).code, c.code);
        EXPECT_EQ(ev.GetLastErrorPosition(), c.position);
        EXPECT_STREQ(ev.GetLastErrorToken(), c.token);
        EXPECT_EQ(EE_ERROR.load(), c.code);
        EXPECT_EQ(ERPOS.load(), c.position);
        EXPECT_STREQ(ERTOK, c.token);
        EXPECT_EQ(ERANC, nullptr);  // only meaningful while an evaluation runs
    }
    // A success resets the evaluator's own code but not the published one.
    Evaluator ev;
    ASSERT_EQ(Eval(ev, "q").code, 4);
    EXPECT_EQ(Eval(ev, "1").code, 0);
    EXPECT_EQ(ev.GetLastError(), 0);
    EXPECT_EQ(EE_ERROR.load(), 4);
    EXPECT_EQ(ERANC, nullptr);
}

TEST(Formula, HostileInputIsRefusedNotTruncated) {
    Evaluator ev;
    // 511 characters fit; one more is refused instead of evaluating a cut-off formula.
    std::string sum = "1";
    while (sum.size() < 511) sum += "+1";
    ASSERT_EQ(sum.size(), 511u);
    EXPECT_EQ(Eval(ev, sum.c_str()).result, 256);
    Outcome const tooLong = Eval(ev, (sum + "0").c_str());
    EXPECT_EQ(tooLong.code, 1);
    EXPECT_EQ(tooLong.result, 0);

    // Number tokens of 31 characters fit, longer ones are refused.
    std::string const digits31(31, '1');
    EXPECT_EQ(Eval(ev, digits31.c_str()).result, 1111111111111111111111111111111.0);
    EXPECT_EQ(Eval(ev, (digits31 + "1").c_str()).code, 1);
    EXPECT_EQ(Eval(ev, ("2*" + digits31 + "1").c_str()).code, 1);

    // Bytes from 0x80 up are no letters, whatever their sign as char.
    for (char const* f : {"\xC3\xA9", "2\xE9", "\xFF", "1+\x80"}) {
        SCOPED_TRACE(f);
        EXPECT_EQ(Eval(ev, f).code, 1);
    }
    EXPECT_EQ(ev.Evaluate(nullptr, nullptr, nullptr), 9);
    EXPECT_EQ(ev.Evaluate("1+1", nullptr, nullptr), 0);

    // Nesting as deep as the length allows.
    std::string const deep = std::string(255, '(') + "1" + std::string(255, ')');
    EXPECT_EQ(Eval(ev, deep.c_str()).result, 1);
    EXPECT_EQ(Eval(ev, std::string(511, '(').c_str()).code, 1);
    std::string calls;
    for (int i = 0; i < 100; ++i) calls += "abs(";
    calls += "-1";
    EXPECT_EQ(Eval(ev, calls.c_str()).result, 1);  // the missing ")" go unreported
}

TEST(Formula, EachThreadGetsItsOwnErrors) {
    struct Job {
        char const* formula;
        int code;
        char const* token;
    };
    Job const jobs[] = {{"1/0", 3, ""}, {"foo(1)", 6, "foo"}, {"x*2", 0, nullptr}, {"max(1)", 7, "max"}};
    std::vector<int> failures(std::size(jobs), 0);
    std::vector<std::thread> threads;
    for (size_t j = 0; j < std::size(jobs); ++j) {
        threads.emplace_back([&, j] {
            Evaluator ev = WithX(1);
            for (int i = 0; i < 5000; ++i) {
                double r = -1;
                int const code = ev.Evaluate(jobs[j].formula, &r, nullptr);
                bool ok = code == jobs[j].code && ev.GetLastError() == code && ERANC == nullptr;
                if (jobs[j].token != nullptr) ok = ok && std::strcmp(ERTOK, jobs[j].token) == 0 && r == 0;
                if (!ok) ++failures[j];
            }
        });
    }
    for (std::thread& t : threads) t.join();
    for (size_t j = 0; j < std::size(jobs); ++j) EXPECT_EQ(failures[j], 0) << jobs[j].formula;
}

// --- The judge: random formulas in the syntax both parsers share ------------------------------

// One formula in both spellings: ours, and the judge's (whose constants are _pi and _e).
struct Pair {
    std::string ours, judge;
};

Pair operator+(Pair const& a, Pair const& b) { return {a.ours + b.ours, a.judge + b.judge}; }
Pair Same(std::string const& s) { return {s, s}; }

class FormulaGenerator {
public:
    explicit FormulaGenerator(uint32_t seed) : rng_(seed) {}

    Pair Expression(int depth) {
        if (depth == 0 || pick(5) == 0) return Leaf();
        switch (pick(8)) {
            case 0:
            case 1:
            case 2: {
                static char const* const kOps[] = {"+", "-", "*", "/"};
                return Expression(depth - 1) + Same(kOps[pick(4)]) + Expression(depth - 1);
            }
            case 3: return Same("(") + Expression(depth - 1) + Same(")");
            case 4: return Same("(-") + Expression(depth - 1) + Same(")");
            case 5: {
                static char const* const kFuncs[] = {"sin",  "cos",  "tan", "asin", "acos",  "atan", "sinh",
                                                     "cosh", "tanh", "exp", "log",  "log10", "sqrt", "abs"};
                return Same(std::string(kFuncs[pick(14)]) + "(") + Expression(depth - 1) + Same(")");
            }
            case 6:
                return Same(pick(2) ? "min(" : "max(") + Expression(depth - 1) + Same(",") +
                       Expression(depth - 1) + Same(")");
            default:  // one "^", wrapped so that it never chains and no sign stands before its base
                return Same("(abs(") + Expression(depth - 1) + Same(")^") +
                       (pick(2) ? Number() : Same("(") + Expression(depth - 1) + Same(")")) + Same(")");
        }
    }

private:
    int pick(int n) { return int(rng_() % uint32_t(n)); }
    Pair Number() {
        static char const* const kFractions[] = {"", ".5", ".25", ".125", ".1", ".3", ".75", ".0625"};
        return Same(std::to_string(pick(20)) + kFractions[pick(8)]);
    }
    Pair Leaf() {
        switch (pick(6)) {
            case 0: return Same("x");
            case 1: return Same("y");
            case 2: return pick(2) ? Pair{"pi", "_pi"} : Pair{"e", "_e"};
            default: return Number();
        }
    }
    std::mt19937 rng_;
};

// Distance in units in the last place; huge across a sign change.
int64_t Ulps(double a, double b) {
    if (a == b) return 0;
    int64_t ia, ib;
    std::memcpy(&ia, &a, 8);
    std::memcpy(&ib, &b, 8);
    if ((ia < 0) != (ib < 0)) return INT64_MAX;
    return ia > ib ? ia - ib : ib - ia;
}

TEST(Formula, AgreesWithMuparserOnTheSharedSyntax) {
    double x = 0.75, y = -1.5;
    mu::Parser judge;
    judge.DefineVar("x", &x);
    judge.DefineVar("y", &y);
    // The judge's own build rounds _pi to 12 digits; give it the full double both sides mean.
    judge.DefineConst("_pi", kPi);
    judge.EnableOptimizer(false);  // operation by operation, as we compute

    Evaluator ev;
    ASSERT_TRUE(ev.SetValue("x", &x));
    ASSERT_TRUE(ev.SetValue("y", &y));

    FormulaGenerator gen(20240611);
    int compared = 0, skipped = 0, numeric = 0;
    for (int i = 0; i < 4000; ++i) {
        Pair const f = gen.Expression(1 + i % 5);
        if (f.ours.size() > 511) continue;
        double ours = 0;
        int const code = ev.Evaluate(f.ours.c_str(), &ours, nullptr);
        if (code == 3) {  // a zero divisor: outside the shared syntax
            ++skipped;
            continue;
        }
        ASSERT_EQ(code, 0) << f.ours;
        double theirs = 0;
        try {
            judge.SetExpr(f.judge);
            theirs = judge.Eval();
        } catch (mu::Parser::exception_type const& e) {
            FAIL() << f.judge << ": " << e.GetMsg();
        }
        ++compared;
        if (std::isnan(ours) || std::isnan(theirs)) {
            EXPECT_EQ(std::isnan(ours), std::isnan(theirs)) << f.ours << " = " << ours << " / " << theirs;
            continue;
        }
        ++numeric;
        EXPECT_LE(Ulps(ours, theirs), 4) << f.ours << " = " << ours << " / " << theirs;
    }
    EXPECT_GT(compared, 3500);
    EXPECT_GT(numeric, 2500);
    EXPECT_LT(skipped, 200);
}

}  // namespace

// --- The program: the formula read once, then run as the evaluator evaluates it ---------------

// Runs the formula at each x on a fresh evaluator (evaluating the text every time) and on a
// program read once, the variables of both kept from run to run, and compares every run: the
// result bit for bit, the code, *assigned, the error details, kept and published.
void ExpectProgramRunsAsEvaluator(std::string const& formula) {
    SCOPED_TRACE(formula);
    double const inf = INFINITY;
    double const xs[] = {-5, 0, -0.01953125, 4.98046875, -0.0, 3, inf, -inf, NAN, 0};
    std::vector<uint64_t> wanted;
    Evaluator ev;
    vok::FormulaProgram program;
    program.Parse(formula.c_str());
    int const x = program.Variable("x");
    // Both start each run from the same published details, which neither has written.
    auto unpublish = [] {
        EE_ERROR.store(-1);
        ERPOS.store(-2);
        std::strcpy(ERTOK, "?");
    };
    for (double value : xs) {
        SCOPED_TRACE(value);
        ASSERT_EQ(program.SetValue(x, value), ev.SetValue("x", &value));
        unpublish();
        Outcome const want = Eval(ev, formula.c_str());
        int const published[] = {EE_ERROR.load(), ERPOS.load()};
        std::string const publishedToken = ERTOK;
        unpublish();
        Outcome got{-1, -99.0, kUnwritten};
        got.code = program.Run(&got.result, &got.assigned);
        ASSERT_EQ(got.code, want.code);
        EXPECT_EQ(std::bit_cast<uint64_t>(got.result), std::bit_cast<uint64_t>(want.result));
        EXPECT_EQ(got.assigned, want.assigned);
        EXPECT_EQ(program.GetLastError(), want.code);
        EXPECT_EQ(program.GetLastErrorPosition(), ev.GetLastErrorPosition());
        EXPECT_STREQ(program.GetLastErrorToken(), ev.GetLastErrorToken());
        EXPECT_EQ(EE_ERROR.load(), published[0]);
        EXPECT_EQ(ERPOS.load(), published[1]);
        EXPECT_EQ(ERTOK, publishedToken);
        EXPECT_EQ(ERANC, nullptr);
        wanted.push_back(std::bit_cast<uint64_t>(want.result));
    }
    // Run over all the values at once, as the formula shapes run it.
    vok::FormulaProgram batch;
    batch.Parse(formula.c_str());
    double results[std::size(xs)];
    batch.RunAt(batch.Variable("x"), xs, results, int(std::size(xs)));
    std::vector<uint64_t> got;
    for (double r : results) got.push_back(std::bit_cast<uint64_t>(r));
    EXPECT_EQ(got, wanted);
}

TEST(FormulaProgram, RunsAsTheEvaluatorEvaluatesTheText) {
    std::string const digits31(31, '1');
    char const* const formulas[] = {
        // values, the grammar's quirks, every function
        "1+2*3", "(1+2)*3", "2^3^2", "-2^2", "7%3", "-7%x", "10-4-x", "2*-x", "2--3", "+x", "x^-1",
        "2^x", "x^0.5", "1e3", "1.2.3*x", ".", "x y", "1 2$", "X*2", "pi*x", "E^x", " x\t", "deg(x)",
        "rad(x)", "sgn(x)", "sgn(sqrt(x))", "min(x,1)", "max(1,x)", "hypot(x,4)", "atan(x)*floor(x)",
        "ceil(x)+abs(x)-log(x)+log10(x)+exp(x)", "sinh(x)*cosh(x)/tanh(x)", "asin(x)+acos(x)+tan(x)",
        "sin(x", "max(1,x", "SIN ( X )", "abs(abs(abs(-x",
        // NaN payloads: the sign of a NaN follows the operations in their order
        "-sqrt(-1)+sqrt(-1)", "sqrt(-1)+-sqrt(-1)", "-(0/x)*sqrt(x)", "x-x*inf", "-log(x)-log(x)",
        "min(sqrt(-1),-sqrt(-1))", "fmod", "x%x",
        // zero divisors, by value and by constant, and the token after them
        "1/x", "1/x$", "x%0", "x/0", "x/-0", "1/(x-3)*5", "5+1/(x-3)", "x/0.5", "x%0.75", "1/0/x",
        // syntax errors, after what comes before them has run
        "", "  ", "3$", "$3", "x+", "--3", "*2", "x\n", "(x+2", "2*(3", "()", "sin()", "sin(x,)",
        "hypot(,1)", "foo(x)", "x(1)", "max(x)", "min(1,2,3)", "max(1,2,3,4,5)", "(a=x)/0+(", "(b=1)+q",
        // names: unknown, constants hidden, assignments kept, cleared, inside calls
        "q", "q+1", "x*q+1", "x^q", "x-q 1", "2*x*q", "x/q", "x%q", "a=b=3", "y=x", "y", "(y=x)*0+y", "t=t+x", "(t=x)*0+t", "e+(e=x)*0", "pi=x",
        "pi", "pi=", "(a=x)+b+(b=1)", "x=", "sin(y=", "1/sin(y=", "b=sin(a=", "(y=", "max(x,y=",
        "y=1/x", "z=(w=x)/x", "abcdefghijklmnoTAIL=x", "ABCDEFGHIJKLMNOther", "_=x", "_1+_",
    };
    for (char const* f : formulas) ExpectProgramRunsAsEvaluator(f);

    // Long texts and tokens.
    std::string sum = "x";
    while (sum.size() < 511) sum += "+1";
    ExpectProgramRunsAsEvaluator(sum.substr(0, 511));
    ExpectProgramRunsAsEvaluator(sum.substr(0, 511) + "1");
    ExpectProgramRunsAsEvaluator(digits31 + "*x");
    ExpectProgramRunsAsEvaluator("x*" + digits31 + "1");
    ExpectProgramRunsAsEvaluator(std::string(255, '(') + "x" + std::string(255, ')'));
    ExpectProgramRunsAsEvaluator(std::string(511, '('));
    std::string distinct;  // as many different names as the length allows
    for (int i = 0; distinct.size() < 500; ++i) distinct += char('a' + i % 26) + std::to_string(i / 26) + "+";
    ExpectProgramRunsAsEvaluator(distinct + "x");

    // The variable table fills up: x and 49 others, then the 51st name; and a table that another
    // name fills once x is cleared, so that setting x next time fails and reading it is error 4.
    std::string full;
    for (int k = 0; k < 50; ++k) full += "(v" + std::to_string(k) + "=x)+";
    ExpectProgramRunsAsEvaluator(full + "x");
    std::string refill = "b=x+";
    for (int k = 0; k < 49; ++k) refill += "(v" + std::to_string(k) + "=1)+";
    ExpectProgramRunsAsEvaluator(refill + "sin(x=");
}

TEST(FormulaProgram, NaNOperandsComeOutInTheEvaluatorsOrder) {
    // Where both operands of a sum or product are NaNs, the left one comes out; a NaN's sign
    // tells which. These cases take a NaN variable as the right operand into the operation's step.
    double const nan = std::numeric_limits<double>::quiet_NaN();
    for (char const* f : {"sqrt(-1)+x", "sqrt(-1)*x", "-x+x", "-x*x", "2*-x*x"}) {
        SCOPED_TRACE(f);
        for (double value : {nan, -nan}) {
            Evaluator ev = WithX(value);
            Outcome const want = Eval(ev, f);
            vok::FormulaProgram program;
            program.Parse(f);
            ASSERT_TRUE(program.SetValue(program.Variable("x"), value));
            double got = 0;
            ASSERT_EQ(program.Run(&got, nullptr), 0);
            EXPECT_EQ(std::bit_cast<uint64_t>(got), std::bit_cast<uint64_t>(want.result)) << std::signbit(got);
        }
    }
    // The cases tell the two orders apart: the sign of the result follows the left operand.
    Evaluator ev = WithX(nan);
    EXPECT_TRUE(std::signbit(Eval(ev, "-x+x").result));
    EXPECT_FALSE(std::signbit(Eval(ev, "x+-x").result));
}

TEST(FormulaProgram, ASuccessLeavesThePublishedErrorAsTheEvaluatorDoes) {
    // Errors and successes in turn, the published details carried from run to run: after each
    // run they stand as the evaluator leaves them, and the kept details as well.
    struct Seen {
        int code, position;  // published
        std::string token;    // published
        int kept;             // the position the evaluator or program keeps
    };
    char const* const formula = "5+1/x+q";
    double const xs[] = {0, 2, -0.0, 4};
    auto runAll = [&](auto&& run) {
        EE_ERROR.store(-1);
        ERPOS.store(-2);
        std::strcpy(ERTOK, "?");
        std::vector<Seen> seen;
        for (int i = 0; i < 8; ++i) {  // q is unknown in the first four runs, 1 in the last four
            int const kept = run(xs[i % 4], i >= 4);
            seen.push_back({EE_ERROR.load(), ERPOS.load(), ERTOK, kept});
        }
        return seen;
    };
    Evaluator ev;
    std::vector<Seen> const want = runAll([&](double x, bool q) {
        double const one = 1;
        ev.SetValue("x", &x);
        if (q) ev.SetValue("q", &one);
        Eval(ev, formula);
        return ev.GetLastErrorPosition();
    });
    vok::FormulaProgram program;
    program.Parse(formula);
    std::vector<Seen> const got = runAll([&](double x, bool q) {
        program.SetValue(program.Variable("x"), x);
        if (q) program.SetValue(program.Variable("q"), 1);
        program.Run(nullptr, nullptr);
        return program.GetLastErrorPosition();
    });
    ASSERT_EQ(want.size(), got.size());
    for (size_t i = 0; i < want.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(got[i].code, want[i].code);
        EXPECT_EQ(got[i].position, want[i].position);
        EXPECT_EQ(got[i].token, want[i].token);
        EXPECT_EQ(got[i].kept, want[i].kept);
    }
    // Runs 5 and 7 are successes after errors: the published details stay, the kept ones go.
    EXPECT_EQ(want[5].code, 3);
    EXPECT_EQ(want[7].position, want[6].position);
    EXPECT_EQ(want[7].kept, 0);
}

TEST(FormulaProgram, AgreesWithTheEvaluatorOnRandomFormulas) {
    FormulaGenerator gen(7);
    for (int i = 0; i < 300; ++i) {
        std::string const f = gen.Expression(1 + i % 6).ours;
        if (f.size() <= 511) ExpectProgramRunsAsEvaluator(i % 3 == 0 ? "y=" + f : f);
    }
}

TEST(FormulaProgram, VariablesOutsideTheFormulaTakeSlotsToo) {
    vok::FormulaProgram program;
    program.Parse("y");
    EXPECT_EQ(program.Variable(""), -1);
    EXPECT_EQ(program.Variable("Y"), program.Variable("y"));
    for (int k = 0; k < Evaluator::kVariableSlots; ++k)
        ASSERT_TRUE(program.SetValue(program.Variable(("o" + std::to_string(k)).c_str()), k));
    EXPECT_EQ(program.Variable("one_more"), -1);  // 50 names beyond the formula's
    EXPECT_FALSE(program.SetValue(-1, 1));
    EXPECT_FALSE(program.SetValue(program.Variable("y"), 1));  // every slot held
    EXPECT_EQ(program.Run(nullptr, nullptr), 4);
    program.ClearAllVars();
    EXPECT_TRUE(program.SetValue(program.Variable("y"), 2));
    double result = 0;
    EXPECT_EQ(program.Run(&result, nullptr), 0);
    EXPECT_EQ(result, 2);
    program.Parse("y");  // a new text empties the variables
    EXPECT_EQ(program.Run(&result, nullptr), 4);
    EXPECT_EQ(result, 0);
}
