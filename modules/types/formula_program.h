// FormulaProgram: a formula read once into a list of steps, then run as often as wanted. A run
// gives what Evaluator::Evaluate gives for the same text on an evaluator holding the same
// variables: the same value bit for bit (the same operations on doubles, in the same order), the
// same error code, position and token, the same process-wide error details, the same *result and
// *assigned, and the same effect on the variables. For a formula evaluated at many points, where
// the evaluator would read the whole text again at every point.
//
// What the grammar decides is fixed by the text: the order of the operations, the syntax errors
// (1, 2, 6, 7, 8, 9) and their places. A syntax error is raised only when a run reaches it, after
// the steps before it have run, assignments included, as the evaluator computes while it reads.
// What depends on values is checked as a run meets it: a zero divisor (3), a name that is neither
// a variable nor a constant at that moment (4), a variable table without a free slot (5).
//
// The variables behave as an evaluator's 50 slots: a name keeps its value from run to run, an
// assignment takes a slot for a new name and fails when all 50 hold other names, clearing frees
// the slot. Names are folded to lower case and cut to 15 characters.
//
// Everything lives in the object: reading a formula and running it allocate nothing. One program
// is used by one thread at a time.
#pragma once

#include <cstdint>

#include "modules/types/formula.h"

namespace vok {

class FormulaProgram {
public:
    // Holds the empty formula.
    FormulaProgram() { Parse(nullptr); }

    // Reads the formula as Evaluate would (null reads as empty) and empties every variable.
    void Parse(char const* formula);

    // The handle of a variable for SetValue: one of the formula's names or, once asked for, any
    // other; -1 for the empty name, or when 50 names beyond the formula's have been asked for.
    int Variable(char const* name);
    // Sets the variable (as Evaluator::SetValue): false when all 50 slots hold other names, or
    // for the handle -1.
    bool SetValue(int variable, double value);
    void ClearAllVars();

    // Runs the formula: 0, or the error code; *result is 0 after an error, *assigned is written on
    // success only. Either may be null.
    int Run(double* result, int* assigned);
    // Runs the formula once for each of count values, the variable set to it first (SetValue):
    // results[i] is the result of that run (0 after an error), as Run would give it.
    void RunAt(int variable, double const* values, double* results, int count);

    // The last run's error: its code (0 after a success), position and token.
    int GetLastError() const { return error_; }
    int GetLastErrorPosition() const { return errorPosition_; }
    char const* GetLastErrorToken() const { return errorToken_; }

    // At most one step per token, and one to end: the text holds at most 511 tokens.
    static constexpr int kMaxSteps = Evaluator::kFormulaSize + 1;
    // A name takes at least one character and something after it.
    static constexpr int kMaxFormulaNames = Evaluator::kFormulaSize / 2;
    static constexpr int kMaxNames = kMaxFormulaNames + Evaluator::kVariableSlots;

private:
    class Reader;
    friend class Reader;

    enum Code : uint8_t {
        kPush,   // push the constant arg
        kLoad,   // push the variable (or constant) arg; error 4 when it is neither
        kNeg,
        kAdd, kSub, kMul, kDiv, kMod, kPow,        // left (below the top) with the top
        kAddK, kSubK, kMulK, kDivK, kModK, kPowK,  // the top with the constant arg (no zero divisor)
        kAddV, kSubV, kMulV, kPowV,  // the top with the variable arg, read as kLoad reads it
        kCall1, kCall2,  // the function arg on the top one or two values
        kStore,  // assign the top to the variable arg, the top stays; error 5 when no slot is free
        kClear,  // clear the variable arg and push 0
        kFail,   // raise the error arg: a syntax error
        kEnd,    // the top is the result
    };
    struct Step {
        Code code;
        uint16_t arg;
    };
    // Where a step raises its error: the position, and the token as a stretch of the text.
    struct Site {
        int16_t position;
        uint16_t start;
        uint8_t length;
    };
    struct Name {
        char text[Evaluator::kNameSize];
        double read;      // what reading it gives: its value, or the constant's when it has none
        double constant;  // the constant of that name, when there is one
        bool readable;    // a variable, or a constant
        bool defined;     // holds a slot
        bool isConstant;
    };

    bool assign(int variable, double value);
    int execute(double* value);
    int findName(char const* normalised) const;
    int raise(int step, int code);

    char text_[Evaluator::kFormulaSize];  // the formula folded to lower case
    Step steps_[kMaxSteps];
    Site sites_[kMaxSteps];
    double constants_[kMaxSteps];
    Name names_[kMaxNames];
    int stepCount_ = 0;
    int constantCount_ = 0;
    int nameCount_ = 0;
    int formulaNames_ = 0;  // the first names are the formula's
    int used_ = 0;          // slots held
    bool assignment_ = false;
    int error_ = 0;
    int errorPosition_ = 0;
    char errorToken_[Evaluator::kTokenSize] = {};
};

}  // namespace vok
