// Evaluator: computes an arithmetic formula typed by the user, over doubles, with named
// variables, the constants pi and e and 22 functions. A small recursive-descent parser that
// computes while it parses; nothing is compiled or kept between calls. For a text evaluated many
// times over, FormulaProgram (formula_program.h) reads it once and gives the same runs.
//
// Grammar, lowest precedence first:
//   expression  name "=" sum  |  name "="  (clears the variable)  |  sum
//   sum         product { ("+" | "-") product }
//   product     power { ("*" | "/" | "%") power }       "%" is fmod; a zero divisor is error 3
//   power       signed [ "^" signed ]                    one "^" only: 2^3^2 is 8
//   signed      [ "+" | "-" ] primary                    the sign binds tighter: -2^2 is 4
//   primary     "(" expression ")"  |  number  |  name "(" args ")"  |  name
// Numbers are digits and dots, valued up to the second dot and without an exponent ("1e3" is
// the number 1 followed by the name "e3", so it gives 1); names are letters, digits and "_"
// (first 15 characters count), folded to lower case. After a complete expression the next
// token is read but nothing checks that the formula ends there: "1 2" gives 1. A function call
// takes up to four arguments and consumes the token after the last one, ")" or not.
//
// Error codes: 1 a character that begins no token (also a formula over 511 characters or a
// number over 31), or a primary that is not "(", a number or a name; 2 a missing ")"; 3 division
// or remainder by 0; 4 an unknown name; 5 no free variable slot; 6 an unknown function; 7 a wrong
// number of arguments; 8 "()" or an empty argument; 9 an empty formula.
//
// Threading: one evaluator is used by one thread at a time; any number of evaluators may run
// on different threads at once. Each call returns its own error code and keeps its details in
// the evaluator. The process-wide details below are published without a data race: the two
// numbers are atomics (last writer wins), the token and the formula pointer belong to the
// calling thread.
#pragma once

#include <atomic>
#include <cmath>
#include <cstdint>

// Code of the last error raised by any evaluator; a successful evaluation leaves it alone.
extern std::atomic<int> EE_ERROR;
// Position of that error: the parse position minus one, counted from 0 at the formula's start.
extern std::atomic<int> ERPOS;
// The token (or function name) of this thread's last error.
extern thread_local char ERTOK[32];
// The start of the formula copy under evaluation on this thread; null outside Evaluate.
extern thread_local char const* ERANC;

// Raised inside an evaluation after its error details are set; never leaves Evaluate.
struct EvaluatorException {};

// The sum and the product of two values as every formula computes them. Where both are NaNs, the
// processor passes on the one that stands first in its instruction, and for these two operations
// a compiler orders the operands as it likes at each place; here the left one comes out (made
// quiet) wherever the operation is compiled.
inline double FormulaAdd(double left, double right) { return std::isnan(left) ? left + left : left + right; }
inline double FormulaMultiply(double left, double right) { return std::isnan(left) ? left * left : left * right; }

// One token of a formula (already folded to lower case) as the evaluator reads it.
struct FormulaToken {
    enum Type { kEnd = 0, kName = 1, kDelimiter = 2, kNumber = 3 };
    int type = kEnd;
    char const* start = nullptr;  // where the token begins, its leading blanks skipped
    char text[32] = {};           // a name's first 15 characters; a number's whole text
    bool is(char delimiter) const { return type == kDelimiter && text[0] == delimiter; }
};

// Reads the token at pos into token and moves pos past it and the blanks that follow. False when
// the character at pos begins no token (pos is then past that character, which is the token's
// text) or a number runs past 31 characters (pos then stands on the 32nd, the text holds the first
// 31): the evaluator raises error 1 there.
bool ReadFormulaToken(char const*& pos, FormulaToken& token);

class Evaluator {
public:
    static constexpr int kVariableSlots = 50;
    static constexpr int kNameSize = 16;      // 15 characters and the terminator
    static constexpr int kTokenSize = 32;     // 31 characters and the terminator
    static constexpr int kFormulaSize = 512;  // 511 characters and the terminator

    struct Constant {
        char name[kNameSize];
        double value;
    };
    struct Function {
        char name[kNameSize];
        int32_t args;
        double (*call)(double const* args);
    };
    // Both end with an entry whose name is empty.
    static Constant const Consts[];
    static Function const Funcs[];

    Evaluator() = default;
    virtual ~Evaluator() = default;

    // 0 on success, else the error code. *result is 0 after an error; *assigned (1 for an
    // assignment or the clearing of a variable, else 0) is written on success only. A null
    // formula reads as empty; result and assigned may be null.
    int Evaluate(char const* formula, double* result, int* assigned);

    // Names are folded to lower case and cut to 15 characters before any of these looks at them;
    // the empty name is never a variable.
    // Sets the variable, in its own slot when it has one, else in the first free slot; false when
    // all slots hold other names.
    bool SetValue(char const* name, double const* value);
    // The variable's value, else the constant's; false when neither exists.
    bool GetValue(char const* name, double* value) const;
    // Empties the variable's slot; false when it has none.
    bool ClearVar(char const* name);
    void ClearAllVars();

    // This evaluator's last error: its code (0 after a success), position and token.
    int GetLastError() const { return error_; }
    int GetLastErrorPosition() const { return errorPosition_; }
    char const* GetLastErrorToken() const { return errorToken_; }

private:
    struct Variable {
        char name[kNameSize];
        double value;
    };

    int findVariable(char const* normalised) const;
    void nextToken();
    bool isDelimiter(char c) const { return token_.is(c); }
    double expression(bool* assigned);
    double sum();
    double product();
    double power();
    double signedOperand();
    double primary();
    double call();
    [[noreturn]] void raise(int code, char const* token = nullptr);

    Variable vars_[kVariableSlots] = {};
    char formula_[kFormulaSize] = {};
    char const* pos_ = formula_;
    FormulaToken token_;
    int error_ = 0;
    int errorPosition_ = 0;
    char errorToken_[kTokenSize] = {};
};
