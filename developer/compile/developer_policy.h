// How the developer configures the shared compiler: its larger expression limits with
// folding, duplicate labels as errors, every undefined field reported, no rollback (a failed
// compile writes no run file instead), real debug words, the QUIT after the main source,
// whole dictionary files, header directives, and missing files as compile errors.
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
    p.realDebugWords = true;
    p.appendLastQuit = true;
    p.dontCompileSkipsPasses = true;
    p.acceptFormNotTop = true;
    p.missingSourceIsError = true;
    p.wholeDictionaryFile = true;
    p.headerDirectives = true;
    p.winReportHardErrors = true;
    p.warnIfRetValue = true;
    p.digitFieldIsImmediate = true;
    // The driver reports a cancelled compile itself, and ends the run.
    p.reportCancelledCompile = false;
    return p;
}

}  // namespace qv::ui
