// The expression compiler: expression text to expression code over a CompileTarget. One core;
// the front ends (expr_front_ends.h) choose the limits and the whole-source extras.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "language/compiler/compile_target.h"
#include "language/compiler/expr_tokenizer.h"
#include "language/expr/expr_code.h"
#include "language/source/diagnostics.h"

namespace qv::lang {

class UserConstants;

// A compiled operand: {'X', expression constant}, {'F', field or temporary}, {'C', constant}, ...
using TParseResult = OperandRef;

struct ExprLimits {
    std::size_t codeSize = ExprBuffSize;  // bytes of expression code
    std::size_t maxGroups = 20;           // parenthesis groups in one expression
    std::size_t maxOpsPerGroup = 20;
    ExprTokenLimits tokens;

    static ExprLimits runTime() { return {}; }
    static ExprLimits developer() { return {2048, 50, 50, {49, 49, 9}}; }
};

struct ExprCompileConfig {
    ExprLimits limits;
    bool upcase = true;                       // single expressions arrive as typed
    bool reclaimArrayConstants = false;       // whole-source: the two array constants go back
    bool foldArguments = false;               // developer: numeric constants become immediates
    const UserConstants* userConstants = nullptr;
};

class ExprCompiler {
public:
    ExprCompiler(CompileTarget& target, Diagnostics& diag, ExprCompileConfig config);

    // Compiles one expression into its own expression code. Type 0 when it failed as a whole.
    TParseResult compile(std::string_view text);
    // A field reference with macro prefix and subscript (a subscript gets code of its own).
    TParseResult compileField(std::string_view text);
    // The constant entry formats of the constant buffer; the entry's offset, -1 when full.
    std::int32_t SaveConst(char type, std::string_view data, std::uint8_t dec = 0, std::uint16_t size = 0);

    // A single integral constant just stored becomes the immediate {'N', value} and leaves the
    // constant buffer (the developer's folding); anything else is returned as it is.
    TParseResult fold(TParseResult op) { return foldNumeric(op); }

    bool errorsRecorded() const { return errorsRecorded_; }

private:
    struct Failed {};
    struct State;

    TParseResult compileTop(std::string_view text);
    TParseResult nested(State& st, std::string_view text);
    TParseResult CmpField(State* st, std::string_view text);
    TParseResult ExprField(State& st, std::string_view token);
    TParseResult foldNumeric(TParseResult op);
    std::int32_t nextTemp(State& st);
    void checkRoom(State& st, std::size_t stepBytes);
    [[noreturn]] void fail(std::string_view message, std::string_view text);
    std::int32_t putConst(std::span<const std::uint8_t> entry);

    // Where the last constant went, so that a folded numeric constant can be taken back.
    struct LastConst {
        std::int32_t offset = -1;
        char type = 0;
        std::size_t size = 0;
        double value = 0;
        std::uint8_t dec = 0;
    };
    LastConst lastConst_;
    OperandRef arrayBase_;   // SysBaseField
    OperandRef arrayElem_;   // SysArrayElem
    CompileTarget& target_;
    Diagnostics& diag_;
    ExprCompileConfig config_;
    ProgramStyle style_;
    bool errorsRecorded_ = false;
};

}  // namespace qv::lang
