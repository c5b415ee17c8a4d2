/*
 * Hands setReportOutput() a static QtReportOutput, so the pointer stays valid after the call
 * returns.
 */
#include "reports/devices/install_report_devices.h"

#include "reports/devices/qt_report_output.h"

namespace qv::reports {

void installReportDevices() {
    static QtReportOutput devices;
    setReportOutput(&devices);
}

}  // namespace qv::reports
