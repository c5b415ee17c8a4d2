/*
 * Hands out the installed report devices, loading the plug-in and running its entry on first need;
 * an entry that installs nothing counts as a failure.
 */
#include "library/reports/report_part.h"

namespace qv::reports {

platform::Result<ReportOutput*> reportDevices() {
    if (ReportOutput* out = reportOutput()) return out;
    auto entry = platform::pluginEntry(kReportsPart);
    if (!entry) return platform::fail(entry.error());
    reinterpret_cast<void (*)()>(*entry)();
    if (ReportOutput* out = reportOutput()) return out;
    return platform::fail(std::string("The ") + kReportsPart.title + " part of the run time installed no devices.");
}

}  // namespace qv::reports
