/*
 * Keeps the installed output device in one process-wide pointer, which is not deleted here.
 */
#include "reports/engine/report_output.h"

namespace qv::reports {
namespace {
ReportOutput* installed = nullptr;
}

ReportOutput* reportOutput() { return installed; }
void setReportOutput(ReportOutput* output) { installed = output; }

}  // namespace qv::reports
