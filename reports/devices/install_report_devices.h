#pragma once
// Installs the report devices behind the report seam; the reports part's entry calls it
// when the part loads.

namespace qv::reports {

void installReportDevices();

}  // namespace qv::reports
