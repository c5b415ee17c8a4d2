/*
 * Answers a request to run either kind of program with a warning that names the run file, and
 * starts nothing.
 */
#include "screens/mainform/program_runner.h"

#include "core/errors/error_report.h"

namespace qv::ui {

void MissingProgramRunner::RunOldPrg(const std::string& runFile) {
    core::DoWarnErrDirect("This build cannot run programs yet: " + runFile);
}

void MissingProgramRunner::RunNewPrg(const std::string& runFile) {
    core::DoWarnErrDirect("This build cannot run programs yet: " + runFile);
}

}  // namespace qv::ui
