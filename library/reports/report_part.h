#pragma once
// The output devices come with the reports part of the run time, a plug-in loaded the first
// time a program prints a report or shows an archive; its entry installs them.

#include "platform/parts/plugin_part.h"
#include "platform/result.h"
#include "reports/engine/report_output.h"

namespace qv::reports {

inline constexpr platform::PluginPart kReportsPart{"reports", "qv7reports.so", "qv7_report_devices"};

// The installed devices, loading the part when they are not in yet; the failure names the part.
platform::Result<ReportOutput*> reportDevices();

}  // namespace qv::reports
