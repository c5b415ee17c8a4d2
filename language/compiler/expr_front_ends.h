// The two front ends of the expression compiler.
//
// RTParseExpr: one expression against the running program (validity expressions, macro
// fields, COMPILE_EXPR): upper-cases the text itself, run-time limits.
// ParseExpr: an expression operand inside a whole-source compile: lines arrive upper-cased,
// user constants apply, array constants are taken back; the developer's compiler passes its
// own limits and asks for folding.
#pragma once

#include <map>
#include <string>
#include <string_view>

#include "language/compiler/expr_compiler.h"

namespace qv::lang {

TParseResult RTParseExpr(CompileTarget& target, std::string_view text, Diagnostics& diag);

struct WholeSourceOptions {
    ExprLimits limits = ExprLimits::runTime();
    bool fold = false;                      // developer: numeric constants become immediates
    const UserConstants* userConstants = nullptr;
};

TParseResult ParseExpr(CompileTarget& target, std::string_view text, Diagnostics& diag,
                       const WholeSourceOptions& options = {});

// The compiled operand of each macro text, so that resolving a macro field again does not
// compile (and store) its text again. Only clean compiles are kept: a text that named a
// missing field compiles afresh once the field may exist.
class MacroExprCache {
public:
    TParseResult resolve(CompileTarget& target, std::string_view text, Diagnostics& diag);
    void clear() { cache_.clear(); }
    std::size_t size() const { return cache_.size(); }

private:
    std::map<std::string, TParseResult, std::less<>> cache_;
};

}  // namespace qv::lang
