#pragma once
// The output devices of designed reports (preview, printer, PDF, archive and the export
// kinds) install themselves behind the report commands' seam (report_output.h).

namespace qv::reports {

void installReportDevices();

}  // namespace qv::reports
