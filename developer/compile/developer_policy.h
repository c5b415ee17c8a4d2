// How the developer configures the shared compiler: its larger expression limits with
// folding, duplicate labels as errors, every undefined field reported, and no rollback (a
// failed compile writes no run file instead).
#pragma once

#include "language/compiler/compiler_settings.h"

namespace qv::ui {

inline lang::CompilePolicy developerPolicy() {
    lang::CompilePolicy p;
    p.expr.limits = lang::ExprLimits::developer();
    p.expr.fold = true;
    p.duplicateLabelIsError = true;
    p.reportEveryUndefinedField = true;
    p.rollbackOnError = false;
    return p;
}

}  // namespace qv::ui
