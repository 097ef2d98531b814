#include "modules/types/formula_program.h"

#include <cmath>
#include <cstring>

#include "foundation/text.h"

namespace vok {

namespace {

// A name as a variable slot keeps it: lower case, at most 15 characters.
void Normalise(char const* name, char (&out)[Evaluator::kNameSize]) {
    size_t i = 0;
    for (; name != nullptr && i + 1 < sizeof out && name[i] != '\0'; ++i) out[i] = Text::ToLowerCase(name[i]);
    out[i] = '\0';
}

// What reading the name gives while it holds no value: the constant of that name, if any.
void FindConstant(char const* name, bool* found, double* value) {
    Evaluator::Constant const* c = Evaluator::Consts;
    while (c->name[0] != '\0' && std::strcmp(c->name, name) != 0) ++c;
    *found = c->name[0] != '\0';
    *value = c->value;
}

}  // namespace

// Follows the evaluator's grammar rule by rule, and where the evaluator computes, writes the step
// that computes the same thing; where it raises a syntax error, writes that error as the last step.
class FormulaProgram::Reader {
public:
    explicit Reader(FormulaProgram& p) : p_(p), pos_(p.text_) {}

    void read(char const* formula) {
        size_t n = 0;
        for (; formula[n] != '\0' && n + 1 < sizeof p_.text_; ++n) p_.text_[n] = Text::ToLowerCase(formula[n]);
        p_.text_[n] = '\0';
        if (formula[n] != '\0') {  // longer than the evaluator takes: refused whole
            pos_ = p_.text_ + n + 1;
            token_.start = p_.text_ + n;
            token_.text[0] = '\0';
            fail(1);
            return;
        }
        if (!next()) return;
        if (token_.type == FormulaToken::kEnd) {
            fail(9);
            return;
        }
        bool assignment = false;
        if (!expression(&assignment)) return;
        p_.assignment_ = assignment;
        emit(kEnd);
    }

private:
    // Each rule returns false once it has written an error: nothing after it is read.
    bool next() {
        if (ReadFormulaToken(pos_, token_)) return true;
        fail(1);
        return false;
    }

    bool fail(int code) { return fail(code, token_.start, std::strlen(token_.text)); }
    bool fail(int code, char const* start, size_t length) {
        site(emit(kFail, uint16_t(code)), start, length);
        return false;
    }

    // Writes a step; returns its index.
    int emit(Code code, uint16_t arg = 0) {
        // The bound holds by counting (one step per token at most); a full list refuses more.
        if (p_.stepCount_ == kMaxSteps) return kMaxSteps - 1;
        p_.steps_[p_.stepCount_] = Step{code, arg};
        return p_.stepCount_++;
    }
    // Where the step raises its error: here, with this token.
    void site(int step, char const* start, size_t length) {
        p_.sites_[step] = Site{int16_t(pos_ - p_.text_ - 1), uint16_t(start - p_.text_), uint8_t(length)};
    }
    void siteHere(int step) { site(step, token_.start, std::strlen(token_.text)); }

    uint16_t name(char const* text) {
        int id = p_.findName(text);
        if (id < 0) {
            id = p_.nameCount_++;
            p_.formulaNames_ = p_.nameCount_;
            std::memcpy(p_.names_[id].text, text, sizeof p_.names_[id].text);
        }
        return uint16_t(id);
    }

    bool expression(bool* assigned) {
        *assigned = false;
        if (token_.type != FormulaToken::kName || *pos_ != '=') return sum();
        char target[Evaluator::kNameSize];
        std::memcpy(target, token_.text, sizeof target);
        if (!next() || !next()) return false;  // the "=", then what follows it
        *assigned = true;
        if (token_.type == FormulaToken::kEnd) {
            emit(kClear, name(target));
            return true;
        }
        if (!sum()) return false;
        siteHere(emit(kStore, name(target)));
        return true;
    }

    bool sum() {
        if (!product()) return false;
        while (token_.is('+') || token_.is('-')) {
            Code const code = token_.text[0] == '+' ? kAdd : kSub;
            if (!next() || !product()) return false;
            binary(code);
        }
        return true;
    }

    bool product() {
        if (!power()) return false;
        while (token_.is('*') || token_.is('/') || token_.is('%')) {
            char const op = token_.text[0];
            if (!next() || !power()) return false;
            int const step = binary(op == '*' ? kMul : op == '/' ? kDiv : kMod);
            if (op != '*') siteHere(step);  // a zero divisor is raised with the token after it
        }
        return true;
    }

    bool power() {
        if (!signedOperand()) return false;
        if (!token_.is('^')) return true;
        if (!next() || !signedOperand()) return false;
        binary(kPow);
        return true;
    }

    bool signedOperand() {
        bool negate = false;
        if (token_.is('+') || token_.is('-')) {
            negate = token_.text[0] == '-';
            if (!next()) return false;
        }
        if (!primary()) return false;
        if (negate) emit(kNeg);
        return true;
    }

    bool primary() {
        if (token_.is('(')) {
            if (!next()) return false;
            if (token_.is(')')) return fail(8);
            bool nested = false;
            if (!expression(&nested)) return false;
            if (!token_.is(')')) return fail(2);
            return next();
        }
        if (token_.type == FormulaToken::kNumber) {
            int const k = p_.constantCount_++;
            p_.constants_[k] = Text::ValueDouble(token_.text);  // digits and dots only: no exponent
            emit(kPush, uint16_t(k));
            return next();
        }
        if (token_.type == FormulaToken::kName) {
            if (*pos_ == '(') return call();
            siteHere(emit(kLoad, name(token_.text)));
            return next();
        }
        return fail(1);
    }

    // A function call; the current token is the function's name and "(" follows.
    bool call() {
        Evaluator::Function const* f = Evaluator::Funcs;
        while (f->name[0] != '\0' && std::strcmp(f->name, token_.text) != 0) ++f;
        if (f->name[0] == '\0') return fail(6);
        char const* const nameStart = token_.start;
        if (!next()) return false;  // the "("
        int count = 0;
        do {
            if (!next()) return false;
            if (token_.is(',') || token_.is(')')) return fail(8);
            bool nested = false;
            if (!expression(&nested)) return false;
            ++count;
        } while (count < 4 && token_.is(','));
        if (!next()) return false;  // the ")", or whatever stands there
        if (count != f->args) return fail(7, nameStart, std::strlen(f->name));
        emit(count == 1 ? kCall1 : kCall2, uint16_t(f - Evaluator::Funcs));
        return true;
    }

    // Writes a binary step. A right operand that is a constant or a variable, the last step
    // written, is taken into it: a constant where no zero divisor can come of it, a variable
    // where the operation raises nothing of its own, so that the step keeps the variable's site.
    int binary(Code code) {
        int const last = p_.stepCount_ - 1;
        Step& step = p_.steps_[last];
        if (step.code == kPush && !((code == kDiv || code == kMod) && p_.constants_[step.arg] == 0)) {
            step.code = Code(code + (kAddK - kAdd));
            return last;
        }
        if (step.code == kLoad && code != kDiv && code != kMod) {
            step.code = code == kAdd ? kAddV : code == kSub ? kSubV : code == kMul ? kMulV : kPowV;
            return last;
        }
        return emit(code);
    }

    FormulaProgram& p_;
    char const* pos_;
    FormulaToken token_;
};

void FormulaProgram::Parse(char const* formula) {
    stepCount_ = 0;
    constantCount_ = 0;
    nameCount_ = 0;
    formulaNames_ = 0;
    assignment_ = false;
    Reader(*this).read(formula != nullptr ? formula : "");
    // What reading a name gives when it holds no value.
    for (int i = 0; i < nameCount_; ++i) FindConstant(names_[i].text, &names_[i].isConstant, &names_[i].constant);
    ClearAllVars();
}

int FormulaProgram::findName(char const* normalised) const {
    for (int i = 0; i < nameCount_; ++i)
        if (std::strcmp(names_[i].text, normalised) == 0) return i;
    return -1;
}

int FormulaProgram::Variable(char const* name) {
    char key[Evaluator::kNameSize];
    Normalise(name, key);
    if (key[0] == '\0') return -1;
    int id = findName(key);
    if (id >= 0) return id;
    if (nameCount_ - formulaNames_ == Evaluator::kVariableSlots) return -1;
    id = nameCount_++;
    Name& n = names_[id];
    std::memcpy(n.text, key, sizeof key);
    FindConstant(key, &n.isConstant, &n.constant);
    n.defined = false;
    n.read = n.constant;
    n.readable = n.isConstant;
    return id;
}

[[gnu::always_inline]] inline bool FormulaProgram::assign(int variable, double value) {
    if (variable < 0 || variable >= nameCount_) return false;
    Name& n = names_[variable];
    if (!n.defined) {
        if (used_ == Evaluator::kVariableSlots) return false;
        ++used_;
        n.defined = n.readable = true;
    }
    n.read = value;
    return true;
}

bool FormulaProgram::SetValue(int variable, double value) { return assign(variable, value); }

void FormulaProgram::ClearAllVars() {
    for (int i = 0; i < nameCount_; ++i) {
        Name& n = names_[i];
        n.defined = false;
        n.read = n.constant;
        n.readable = n.isConstant;
    }
    used_ = 0;
}

// One run: 0 and its value, or the error code.
[[gnu::always_inline]] inline int FormulaProgram::execute(double* value) {
    double stack[kMaxSteps + 1];
    double* top = stack;  // the values below acc; stack[0] is never read
    double acc = 0;
    for (Step const* s = steps_;; ++s) {
        switch (s->code) {
            case kPush:
                *++top = acc;
                acc = constants_[s->arg];
                break;
            case kLoad: {
                Name const& n = names_[s->arg];
                if (!n.readable) return raise(int(s - steps_), 4);
                *++top = acc;
                acc = n.read;
                break;
            }
            case kNeg: acc = -acc; break;
            case kAdd: acc = FormulaAdd(*top--, acc); break;
            case kSub: acc = *top-- - acc; break;
            case kMul: acc = FormulaMultiply(*top--, acc); break;
            case kDiv:
                if (acc == 0) return raise(int(s - steps_), 3);  // -0.0 too
                acc = *top-- / acc;
                break;
            case kMod:
                if (acc == 0) return raise(int(s - steps_), 3);
                acc = std::fmod(*top--, acc);
                break;
            case kPow: acc = std::pow(*top--, acc); break;
            // A constant is never a NaN: these need no fixed order.
            case kAddK: acc = acc + constants_[s->arg]; break;
            case kSubK: acc = acc - constants_[s->arg]; break;
            case kMulK: acc = acc * constants_[s->arg]; break;
            case kDivK: acc = acc / constants_[s->arg]; break;
            case kModK: acc = std::fmod(acc, constants_[s->arg]); break;
            case kPowK: acc = std::pow(acc, constants_[s->arg]); break;
            case kAddV:
            case kSubV:
            case kMulV:
            case kPowV: {
                Name const& n = names_[s->arg];
                if (!n.readable) return raise(int(s - steps_), 4);
                acc = s->code == kAddV   ? FormulaAdd(acc, n.read)
                      : s->code == kSubV ? acc - n.read
                      : s->code == kMulV ? FormulaMultiply(acc, n.read)
                                         : std::pow(acc, n.read);
                break;
            }
            case kCall1: {
                double const arg = acc;
                acc = Evaluator::Funcs[s->arg].call(&arg);
                break;
            }
            case kCall2:
                top[1] = acc;
                acc = Evaluator::Funcs[s->arg].call(top--);
                break;
            case kStore: {
                Name& n = names_[s->arg];
                if (!n.defined) {
                    if (used_ == Evaluator::kVariableSlots) return raise(int(s - steps_), 5);
                    ++used_;
                    n.defined = n.readable = true;
                }
                n.read = acc;
                break;
            }
            case kClear: {
                Name& n = names_[s->arg];
                if (n.defined) {
                    --used_;
                    n.defined = false;
                    n.read = n.constant;
                    n.readable = n.isConstant;
                }
                *++top = acc;
                acc = 0;
                break;
            }
            case kFail: return raise(int(s - steps_), s->arg);
            case kEnd:
                if (error_ != 0) {  // a success forgets the last error
                    error_ = 0;
                    errorPosition_ = 0;
                    errorToken_[0] = '\0';
                }
                *value = acc;
                return 0;
        }
    }
}

int FormulaProgram::Run(double* result, int* assigned) {
    double value = 0;
    int const code = execute(&value);
    if (result != nullptr) *result = code == 0 ? value : 0;
    if (code == 0 && assigned != nullptr) *assigned = assignment_ ? 1 : 0;
    return code;
}

void FormulaProgram::RunAt(int variable, double const* values, double* results, int count) {
    for (int i = 0; i < count; ++i) {
        assign(variable, values[i]);
        double value = 0;
        results[i] = execute(&value) == 0 ? value : 0;
    }
}

// Publishes the error as the evaluator does, and ends the run with a result of 0.
int FormulaProgram::raise(int step, int code) {
    Site const& site = sites_[step];
    error_ = code;
    errorPosition_ = site.position;
    std::memcpy(errorToken_, text_ + site.start, site.length);
    errorToken_[site.length] = '\0';
    EE_ERROR.store(error_, std::memory_order_relaxed);
    ERPOS.store(errorPosition_, std::memory_order_relaxed);
    std::memcpy(ERTOK, errorToken_, sizeof ERTOK);
    ERANC = nullptr;
    return code;
}

}  // namespace vok
