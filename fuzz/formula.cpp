// Evaluates arbitrary bytes as a formula, and uses them as variable names: every answer is one
// of the error codes, an error leaves the result 0, and nothing reads past the texts. The same
// bytes read once as a program and run at several values of x (zero, signs, NaN, infinities),
// its variables kept from run to run, give what the evaluator gives run for run: the result bit
// for bit (NaN payloads too), the error code, position and token, the published details.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#include "modules/types/formula.h"
#include "modules/types/formula_program.h"

namespace {

void Check(bool ok) {
    if (!ok) std::abort();
}

// The evaluator reading the text again at each run, the reference, against the program read once.
void CompareWithProgram(char const* formula) {
    double const inf = std::numeric_limits<double>::infinity();
    double const xs[] = {-5.0, 0.0, -0.01953125, 4.98046875, 2.0, -0.0, inf, -inf,
                         std::numeric_limits<double>::quiet_NaN(), 1e308, 0.5, 0.0};
    constexpr int kRuns = sizeof xs / sizeof xs[0];
    double results[kRuns];
    Evaluator ev;
    ev.ClearAllVars();
    vok::FormulaProgram program;
    program.Parse(formula);
    int const x = program.Variable("x");
    for (int run = 0; run < kRuns; ++run) {
        double value = xs[run];
        Check(ev.SetValue("x", &value) == program.SetValue(x, value));
        double want = -1, got = -2;
        int wantAssigned = -1, gotAssigned = -2;
        int const wantCode = ev.Evaluate(formula, &want, &wantAssigned);
        int const wantEE = EE_ERROR.load(), wantPos = ERPOS.load();
        char wantTok[Evaluator::kTokenSize];
        std::memcpy(wantTok, ERTOK, sizeof wantTok);
        EE_ERROR.store(-1);
        ERPOS.store(-2);
        std::memset(ERTOK, '#', sizeof ERTOK);
        ERTOK[sizeof ERTOK - 1] = '\0';
        int const gotCode = program.Run(&got, &gotAssigned);
        Check(gotCode == wantCode);
        Check(std::memcmp(&got, &want, sizeof got) == 0);
        Check(gotCode != 0 || gotAssigned == wantAssigned);
        Check(gotCode == 0 || gotAssigned == -2);
        Check(program.GetLastError() == ev.GetLastError());
        Check(program.GetLastErrorPosition() == ev.GetLastErrorPosition());
        Check(std::strcmp(program.GetLastErrorToken(), ev.GetLastErrorToken()) == 0);
        if (gotCode != 0) {
            Check(EE_ERROR.load() == wantEE && ERPOS.load() == wantPos && std::strcmp(ERTOK, wantTok) == 0);
        } else {  // a success leaves the published details alone
            Check(EE_ERROR.load() == -1 && ERPOS.load() == -2 && ERTOK[0] == '#');
        }
        Check(ERANC == nullptr);
        results[run] = want;
    }

    // The runs of a program over many values at once give the same results.
    vok::FormulaProgram batch;
    batch.Parse(formula);
    double got[kRuns];
    batch.RunAt(batch.Variable("x"), xs, got, kRuns);
    Check(std::memcmp(got, results, sizeof got) == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
    std::string const text(reinterpret_cast<char const*>(data), size);  // terminated copy
    char const* formula = text.c_str();

    Evaluator ev;
    double x = 0.25;
    Check(ev.SetValue("x", &x));
    for (int round = 0; round < 2; ++round) {  // the second round sees the first one's variables
        double result = -1;
        int assigned = -1;
        int const code = ev.Evaluate(formula, &result, &assigned);
        Check(code >= 0 && code <= 9);
        Check(ev.GetLastError() == code && ERANC == nullptr);
        Check(std::strlen(ev.GetLastErrorToken()) < Evaluator::kTokenSize);
        if (code == 0) {
            Check(assigned == 0 || assigned == 1);
        } else {
            Check(result == 0 && assigned == -1);
            Check(EE_ERROR.load() == code && std::strcmp(ERTOK, ev.GetLastErrorToken()) == 0);
        }
        if (std::strlen(formula) >= size_t(Evaluator::kFormulaSize)) Check(code == 1);
    }

    CompareWithProgram(formula);

    // The same bytes as a variable name.
    double const v = 3;
    double got = 0;
    if (ev.SetValue(formula, &v)) {
        Check(ev.GetValue(formula, &got) && got == 3);
        Check(ev.ClearVar(formula));
    }
    ev.ClearAllVars();
    Check(!ev.ClearVar(formula));
    return 0;
}
