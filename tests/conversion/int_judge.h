// For the tests of the int math modules: python3's unbounded integers as the judge.
//
//   std::ostringstream requests;   // one line per result: "add 2 3", "div -7 2", ...
//   std::vector<int64_t> got;      // what the part answered, one value per answer line
//   vokt::ExpectIntJudgeAgrees(requests.str(), got, vokt::kPrintEachResult);
//
// The judge's functions wrap to 32 bits and truncate quotients toward zero, as the modules do:
// `ops` maps each operation's word to its result; the caller's script reads the request lines.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "support/support.h"

namespace vokt {

inline constexpr char const* kIntJudgeFunctions = R"(
import sys
def w(x):
    x &= 0xFFFFFFFF
    return x - (1 << 32) if x >= 1 << 31 else x
def q(a, b):
    r = abs(a) // abs(b)
    return r if (a < 0) == (b < 0) else -r
def div(a, b):
    return 0 if b == 0 else w(q(a, b))
def rem(a, b):
    return 0 if b == 0 else a - b * q(a, b)
def clamp(x, lo, hi):
    return lo if x < lo else (hi if hi < x else x)
ops = {
    'add': lambda a, b: w(a + b), 'sub': lambda a, b: w(a - b), 'mul': lambda a, b: w(a * b), 'div': div,
    'limit': clamp, 'min': lambda a, b: b if b < a else a, 'max': lambda a, b: b if b > a else a,
    'abs': lambda a: w(-a) if a < 0 else a, 'neg': lambda a: w(-a),
    'wrap': lambda x, d, m: rem(div(x, d if d > 0 else 1), m if m > 0 else 1),
    'within': lambda x, c, h: int(w(c - h) < x < w(c + h)),
}
)";

// The script that answers each request line "word a b ..." with ops[word](a, b, ...).
inline constexpr char const* kPrintEachResult = R"(
for line in sys.stdin:
    f = line.split()
    print(ops[f[0]](*map(int, f[1:])))
)";

// Runs the judge's functions and then `script` on the requests; each value of `got` must equal
// the next answer (a failure names the request line it answers when there is one answer a line),
// and the judge must answer nothing more.
inline void ExpectIntJudgeAgrees(std::string const& requests, std::vector<int64_t> const& got, char const* script) {
    bool const oneAnswerPerLine = size_t(std::count(requests.begin(), requests.end(), '\n')) == got.size();
    CommandResult result = run({kPython, "-c", std::string(kIntJudgeFunctions) + script}, requests);
    ASSERT_EQ(result.status, 0);
    std::istringstream answers(result.out);
    std::istringstream asked(requests);
    std::string request;
    for (int64_t value : got) {
        long long want = 0;
        ASSERT_TRUE(answers >> want);
        if (oneAnswerPerLine) std::getline(asked, request);
        ASSERT_EQ(value, want) << request;
    }
    std::string extra;
    EXPECT_FALSE(answers >> extra) << "the judge answered more than was asked";
}

}  // namespace vokt
