/*
 * Each front end fills an ExprCompileConfig and runs a fresh ExprCompiler on one text, so no
 * compiler state passes between calls; the macro cache sits on top of the run-time one.
 */
#include "language/compiler/expr_front_ends.h"

namespace qv::lang {

TParseResult RTParseExpr(CompileTarget& target, std::string_view text, Diagnostics& diag) {
    ExprCompileConfig cfg;
    cfg.limits = ExprLimits::runTime();
    cfg.upcase = true;
    return ExprCompiler(target, diag, cfg).compile(text);
}

TParseResult ParseExpr(CompileTarget& target, std::string_view text, Diagnostics& diag,
                       const WholeSourceOptions& options) {
    ExprCompileConfig cfg;
    cfg.limits = options.limits;
    cfg.upcase = false;
    cfg.reclaimArrayConstants = true;
    cfg.foldArguments = options.fold;
    cfg.userConstants = options.userConstants;
    ExprCompiler compiler(target, diag, cfg);
    auto r = compiler.compile(text);
    // Folding takes back the constant this compiler stored last, so both steps must use the same
    // instance.
    return options.fold ? compiler.fold(r) : r;
}

TParseResult MacroExprCache::resolve(CompileTarget& target, std::string_view text, Diagnostics& diag) {
    if (auto it = cache_.find(text); it != cache_.end()) return it->second;
    // Collected apart from the caller's messages, so that only this compile decides whether its
    // result is kept.
    CollectingDiagnostics local;
    auto r = RTParseExpr(target, text, local);
    for (const auto& d : local.all) diag.report(d.message, d.text, d.warning);
    if (local.empty() && r.typ != 0) cache_.emplace(std::string(text), r);
    return r;
}

}  // namespace qv::lang
