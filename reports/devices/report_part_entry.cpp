// The reports part's entry: the run time calls it once, when a program first prints a
// report or shows an archive.
#include "reports/devices/install_report_devices.h"

extern "C" void qv7_report_devices() { qv::reports::installReportDevices(); }
