#pragma once
// PRINT_REPORT: the output settings, the runs COPIES asks for, and TReport.PrintReport,
// which lays the template out through the buffers' pipelines on the chosen device.

#include "core/program/prg_data.h"
#include "library/reports/report_module.h"
#include "reports/engine/report_output.h"

#include <string>

namespace qv::reports {

void r_print_report();

// The file PRINT_REPORT writes for a print-to-file kind: NAME (or the program's own name)
// with the kind's extension, in the program's directory unless NAME has one of its own.
std::string SetupFileName(core::TPrgData& prg, const std::string& name, const std::string& extension);

// One run on the module's output settings; the page count goes to GET_PAGECOUNT.
platform::Result<int> PrintReport(TReport& module, bool quiet);

}  // namespace qv::reports
