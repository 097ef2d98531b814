/*
 * Evaluates one-line arithmetic formulas with variables, constants and built-in functions.
 * Evaluate folds the formula to lower case in formula_, then parses it by recursive descent:
 * expression handles assignment, sum handles + and -, product handles *, / and %, power handles ^,
 * signedOperand a leading sign, primary numbers, names and parentheses, and call handles function
 * calls. Every error goes through raise, which records a code, position and token and throws;
 * Evaluate catches it and publishes those values to EE_ERROR, ERPOS and ERTOK. ReadFormulaToken
 * skips blanks after each token as well, so pos_ always sits on the next token's first character.
 */
#include "modules/types/formula.h"

#include <cmath>
#include <cstring>

#include "foundation/text.h"

// Updated only when an evaluation fails; a success leaves the last error in place.
std::atomic<int> EE_ERROR{0};
std::atomic<int> ERPOS{0};
thread_local char ERTOK[32] = {};
// Points at the formula being evaluated for the duration of Evaluate, and is null otherwise.
thread_local char const* ERANC = nullptr;

namespace {

constexpr double kPi = 3.141592653589793;

// ASCII only, on the byte's unsigned value: bytes from 0x80 up are no letters.
bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Copies at most n - 1 characters and always terminates.
void CopyCut(char* dst, char const* src, size_t n) {
    size_t i = 0;
    for (; i + 1 < n && src[i] != '\0'; ++i) dst[i] = src[i];
    dst[i] = '\0';
}

// A name as the variable slots keep it: lower case, at most 15 characters.
void Normalise(char const* name, char (&out)[Evaluator::kNameSize]) {
    size_t i = 0;
    // A null name normalises to the empty key, which every caller refuses; longer names are cut to
    // kNameSize - 1 characters, so two names that share that prefix are the same variable.
    for (; name != nullptr && i + 1 < sizeof out && name[i] != '\0'; ++i) out[i] = vok::Text::ToLowerCase(name[i]);
    out[i] = '\0';
}

}  // namespace

// Both tables end with an empty-name entry, which the lookups use to stop.
Evaluator::Constant const Evaluator::Consts[] = {
    {"pi", 3.141592653589793},
    {"e", 2.718281828459045},
    {"", 0.0},
};

Evaluator::Function const Evaluator::Funcs[] = {
    {"sin", 1, [](double const* a) { return std::sin(a[0]); }},
    {"cos", 1, [](double const* a) { return std::cos(a[0]); }},
    {"tan", 1, [](double const* a) { return std::tan(a[0]); }},
    {"asin", 1, [](double const* a) { return std::asin(a[0]); }},
    {"acos", 1, [](double const* a) { return std::acos(a[0]); }},
    {"atan", 1, [](double const* a) { return std::atan(a[0]); }},
    {"sinh", 1, [](double const* a) { return std::sinh(a[0]); }},
    {"cosh", 1, [](double const* a) { return std::cosh(a[0]); }},
    {"tanh", 1, [](double const* a) { return std::tanh(a[0]); }},
    {"exp", 1, [](double const* a) { return std::exp(a[0]); }},
    {"log", 1, [](double const* a) { return std::log(a[0]); }},
    {"log10", 1, [](double const* a) { return std::log10(a[0]); }},
    {"sqrt", 1, [](double const* a) { return std::sqrt(a[0]); }},
    {"floor", 1, [](double const* a) { return std::floor(a[0]); }},
    {"ceil", 1, [](double const* a) { return std::ceil(a[0]); }},
    {"abs", 1, [](double const* a) { return std::fabs(a[0]); }},
    {"hypot", 2, [](double const* a) { return std::hypot(a[0], a[1]); }},
    {"deg", 1, [](double const* a) { return a[0] * 180 / kPi; }},
    {"rad", 1, [](double const* a) { return a[0] * kPi / 180; }},
    // A NaN counts as negative; 0 is positive.
    {"sgn", 1, [](double const* a) { return (a[0] < 0 || std::isnan(a[0])) ? -1.0 : 1.0; }},
    {"min", 2, [](double const* a) { return a[1] < a[0] ? a[1] : a[0]; }},
    {"max", 2, [](double const* a) { return a[1] > a[0] ? a[1] : a[0]; }},
    {"", 0, nullptr},
};

// --- Variables ----------------------------------------------------------------------------

int Evaluator::findVariable(char const* normalised) const {
    // The empty key never matches, even though free slots have empty names.
    if (normalised[0] == '\0') return -1;
    for (int i = 0; i < kVariableSlots; ++i)
        if (vars_[i].name[0] != '\0' && std::strcmp(vars_[i].name, normalised) == 0) return i;
    return -1;
}

bool Evaluator::SetValue(char const* name, double const* value) {
    char key[kNameSize];
    Normalise(name, key);
    if (key[0] == '\0' || value == nullptr) return false;
    int slot = findVariable(key);
    // An existing slot is reused; otherwise the first free slot is taken. When all slots are full,
    // the name is refused.
    for (int i = 0; slot < 0 && i < kVariableSlots; ++i)
        if (vars_[i].name[0] == '\0') slot = i;
    if (slot < 0) return false;
    std::memcpy(vars_[slot].name, key, sizeof key);
    vars_[slot].value = *value;
    return true;
}

bool Evaluator::GetValue(char const* name, double* value) const {
    char key[kNameSize];
    Normalise(name, key);
    if (key[0] == '\0') return false;
    double found = 0;
    // Variables are searched before constants, so a variable named "pi" shadows the constant.
    if (int slot = findVariable(key); slot >= 0) {
        found = vars_[slot].value;
    } else {
        Constant const* c = Consts;
        while (c->name[0] != '\0' && std::strcmp(c->name, key) != 0) ++c;
        if (c->name[0] == '\0') return false;
        found = c->value;
    }
    // A null `value` still answers whether the name is known.
    if (value != nullptr) *value = found;
    return true;
}

bool Evaluator::ClearVar(char const* name) {
    char key[kNameSize];
    Normalise(name, key);
    int slot = findVariable(key);
    if (slot < 0) return false;
    vars_[slot] = Variable{};
    return true;
}

void Evaluator::ClearAllVars() {
    for (Variable& v : vars_) v = Variable{};
}

// --- Evaluation ---------------------------------------------------------------------------

int Evaluator::Evaluate(char const* formula, double* result, int* assigned) {
    // The result is zeroed first, so a failing evaluation leaves 0 in it.
    if (result != nullptr) *result = 0;
    error_ = 0;
    errorPosition_ = 0;
    errorToken_[0] = '\0';
    if (formula == nullptr) formula = "";
    ERANC = formula_;
    pos_ = formula_;
    token_ = FormulaToken{};

    double value = 0;
    bool wasAssignment = false;
    try {
        // The copy folds case; a formula that does not fit is refused rather than cut short.
        size_t n = 0;
        for (; formula[n] != '\0' && n + 1 < sizeof formula_; ++n) formula_[n] = vok::Text::ToLowerCase(formula[n]);
        formula_[n] = '\0';
        // An overlong formula sets pos_ one past the cut, so raise reports the position as n, the
        // first character that did not fit.
        if (formula[n] != '\0') {
            pos_ = formula_ + n + 1;
            raise(1, "");
        }
        nextToken();
        // A formula of only blanks fails with code 9.
        if (token_.type == FormulaToken::kEnd) raise(9);
        value = expression(&wasAssignment);
    } catch (EvaluatorException const&) {
        EE_ERROR.store(error_, std::memory_order_relaxed);
        ERPOS.store(errorPosition_, std::memory_order_relaxed);
        std::memcpy(ERTOK, errorToken_, sizeof ERTOK);
        ERANC = nullptr;
        return error_;
    }
    ERANC = nullptr;
    if (result != nullptr) *result = value;
    if (assigned != nullptr) *assigned = wasAssignment ? 1 : 0;
    return 0;
}

void Evaluator::raise(int code, char const* token) {
    error_ = code;
    // pos_ already sits past the token and its trailing blanks, hence the -1. For "2 $", the '$'
    // is consumed alone, and the position comes out as 2, its index.
    errorPosition_ = int(pos_ - formula_) - 1;
    CopyCut(errorToken_, token != nullptr ? token : token_.text, sizeof errorToken_);
    throw EvaluatorException{};
}

bool ReadFormulaToken(char const*& pos, FormulaToken& token) {
    while (IsBlank(*pos)) ++pos;
    token.start = pos;
    char const c = *pos;
    size_t n = 0;
    if (c == '\0') {
        token.type = FormulaToken::kEnd;
    } else if (std::strchr("%()*+,-/=^", c) != nullptr) {
        token.type = FormulaToken::kDelimiter;
        // Every delimiter is exactly one character.
        token.text[n++] = *pos++;
    } else if (IsLetter(c) || c == '_') {
        token.type = FormulaToken::kName;
        for (; IsLetter(*pos) || IsDigit(*pos) || *pos == '_'; ++pos)
            if (n < size_t(Evaluator::kNameSize - 1)) token.text[n++] = *pos;
    } else if (IsDigit(c) || c == '.') {
        token.type = FormulaToken::kNumber;
        for (; IsDigit(*pos) || *pos == '.'; ++pos) {
            if (n == sizeof token.text - 1) {
                token.text[n] = '\0';
                return false;  // longer than the token holds: refused, not read cut short
            }
            token.text[n++] = *pos;
        }
    } else {
        // An unknown character is marked kEnd and kept as the token text, so raise reports it.
        token.type = FormulaToken::kEnd;
        token.text[0] = *pos++;
        token.text[1] = '\0';
        return false;
    }
    token.text[n] = '\0';
    while (IsBlank(*pos)) ++pos;
    return true;
}

void Evaluator::nextToken() {
    if (!ReadFormulaToken(pos_, token_)) raise(1);
}

double Evaluator::expression(bool* assigned) {
    *assigned = false;
    // Because pos_ sits on the next token, the '=' can be seen without reading it; "x == 1" takes
    // the assignment path, and its second '=' fails in sum.
    if (token_.type != FormulaToken::kName || *pos_ != '=') return sum();
    char name[kNameSize];
    CopyCut(name, token_.text, sizeof name);
    nextToken();  // the "="
    nextToken();
    *assigned = true;
    // "x =" with nothing after it clears x, answers 0 and still counts as an assignment.
    if (token_.type == FormulaToken::kEnd) {
        ClearVar(name);
        return 0;
    }
    double const value = sum();
    if (!SetValue(name, &value)) raise(5);
    return value;
}

double Evaluator::sum() {
    double left = product();
    while (isDelimiter('+') || isDelimiter('-')) {
        char const op = token_.text[0];
        nextToken();
        double const right = product();
        // The loop makes these operators left-associative: "8-2-1" gives 5.
        left = op == '+' ? FormulaAdd(left, right) : left - right;
    }
    return left;
}

double Evaluator::product() {
    double left = power();
    while (isDelimiter('*') || isDelimiter('/') || isDelimiter('%')) {
        char const op = token_.text[0];
        nextToken();
        double const right = power();
        // Both / and % refuse a zero divisor with code 3; negative zero compares equal to 0, so it
        // is refused too.
        if (op != '*' && right == 0) raise(3);  // -0.0 too
        left = op == '*' ? FormulaMultiply(left, right) : op == '/' ? left / right : std::fmod(left, right);
    }
    return left;
}

double Evaluator::power() {
    // The exponent is a single signed operand, and the sign binds tighter than ^: "-2^2" computes
    // pow(-2, 2) = 4.
    double const base = signedOperand();
    if (!isDelimiter('^')) return base;
    nextToken();
    return std::pow(base, signedOperand());
}

double Evaluator::signedOperand() {
    bool negate = false;
    if (isDelimiter('+') || isDelimiter('-')) {
        negate = token_.text[0] == '-';
        nextToken();
    }
    double const value = primary();
    return negate ? -value : value;
}

double Evaluator::primary() {
    if (isDelimiter('(')) {
        nextToken();
        // "()" fails with code 8.
        if (isDelimiter(')')) raise(8);
        bool nestedAssignment = false;
        // Assignments are allowed inside parentheses, but only a top-level one is reported through
        // `assigned`.
        double const value = expression(&nestedAssignment);
        if (!isDelimiter(')')) raise(2);
        nextToken();
        return value;
    }
    if (token_.type == FormulaToken::kNumber) {
        double const value = vok::Text::ValueDouble(token_.text);  // digits and dots only: no exponent
        nextToken();
        return value;
    }
    if (token_.type == FormulaToken::kName) {
        // A name directly followed by "(" is a call.
        if (*pos_ == '(') return call();
        double value = 0;
        if (!GetValue(token_.text, &value)) raise(4);
        nextToken();
        return value;
    }
    raise(1);
}

// A function call; the current token is the function's name and "(" follows.
double Evaluator::call() {
    Function const* f = Funcs;
    while (f->name[0] != '\0' && std::strcmp(f->name, token_.text) != 0) ++f;
    if (f->name[0] == '\0') raise(6);
    // This moves onto the "("; each pass of the loop then steps past "(" or "," to the argument.
    nextToken();  // the "("
    double args[4] = {};
    int count = 0;
    do {
        nextToken();
        if (isDelimiter(',') || isDelimiter(')')) raise(8);
        bool nestedAssignment = false;
        args[count++] = expression(&nestedAssignment);
    } while (count < 4 && isDelimiter(','));
    nextToken();  // the ")", or whatever stands there
    if (count != f->args) raise(7, f->name);
    return f->call(args);
}
