#pragma once
// The report commands: SETUP_REPORT_BUFF (204), OUTPUT_REPORT_DATA (205), UPDATE_REPORT_DATA
// (206), PRINT_REPORT (199), the accepted region commands (201..203), and the functions
// that read the report module: REPORT_LINES (263) and PRINT_ARCHIVE (312).

#include <string>

namespace qv::core {
class Dispatch;
}

namespace qv::reports {

void registerReportCommands(core::Dispatch& tables);

// Shows a saved archive in the previewer; "Unable to view RAF file" when it cannot be shown.
void r_print_archive(const std::string& fileName);

}  // namespace qv::reports
