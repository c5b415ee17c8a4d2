/*
 * Keeps the process-wide choice of program runner, with a fallback that answers each start with a
 * warning, so that callers need no null check.
 */
#include "screens/programstart/program_runner.h"

#include "core/errors/error_report.h"

namespace qv::ui {

void MissingProgramRunner::RunOldPrg(const std::string& runFile) {
    core::DoWarnErrDirect("This build cannot run programs yet: " + runFile);
}

void MissingProgramRunner::RunNewPrg(const std::string& runFile) {
    core::DoWarnErrDirect("This build cannot run programs yet: " + runFile);
}

namespace {
MissingProgramRunner missing;
ProgramRunner* installed = nullptr;
}  // namespace

ProgramRunner& programRunner() { return installed ? *installed : missing; }
// Null brings the fallback back; an installed runner must live until it is replaced.
void setProgramRunner(ProgramRunner* runner) { installed = runner; }

}  // namespace qv::ui
