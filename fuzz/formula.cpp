// Evaluates arbitrary bytes as a formula, and uses them as variable names: every answer is one
// of the error codes, an error leaves the result 0, and nothing reads past the texts.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "catalogue/formula.h"

namespace {

void Check(bool ok) {
    if (!ok) std::abort();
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
