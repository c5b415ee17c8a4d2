/*
 * Sets up the device tests' input and reads their output back with command-line tools. A test
 * loads a template, wraps it and its rows with engineRun() and hands that, with a file request, to
 * the installed devices, which call it with a sink of their own. PDF files and images are then
 * read by pdftotext, pdfinfo and zbarimg. A guard object lowers the file rights of a test run as
 * root.
 */
#include "tests/reports/devices/device_fixture.h"

#include "reports/devices/install_report_devices.h"
#include "reports/engine/report_engine.h"
#include "reports/model/template_io.h"
#include "tests/support/fixed_gui_app.h"
#include "tests/support/process_run.h"

#include <gtest/gtest.h>

#include <sys/fsuid.h>
#include <unistd.h>

#include <cstdio>
#include <sstream>

namespace qv::test {

using namespace qv::reports;

void DeviceTest::SetUp() {
    fixedGuiApp();
    installReportDevices();
}

OutputRequest fileRequest(FileKind kind, const std::filesystem::path& file) {
    OutputRequest r;
    r.destination = Destination::File;
    r.kind = kind;
    r.fileName = file.string();
    return r;
}

// Null after a failed load, which is already reported here; the caller has to check before using
// it.
std::unique_ptr<Report> loadDeviceTemplate(const std::string& name) {
    auto report = loadTemplateFile(std::filesystem::path(QV_SOURCE_DIR) / "tests/reports/devices/templates" / name);
    EXPECT_TRUE(report.ok()) << report.error();
    return report ? std::move(report).value() : nullptr;
}

std::unique_ptr<TablePipeline> orderRows(int count) {
    auto rows = std::make_unique<TablePipeline>("plOrders", std::vector<std::string>{"NUMBER", "CUSTOMER", "AMOUNT"});
    for (int i = 1; i <= count; ++i) {
        char number[32];
        // Row 7 is "Order 00007", Harbour Stores, 70.5; even numbers get the other customer.
        std::snprintf(number, sizeof number, "Order %05d", i);
        rows->addRow({std::string(number), std::string(i % 2 ? "Harbour Stores" : "Mill Lane Bakery"), 10.0 * i + 0.5});
    }
    return rows;
}

// Nothing runs until the result is called. It holds a reference and a bare pointer, so report and
// rows must outlive it.
ReportRun engineRun(const Report& report, Pipeline* pipeline) {
    return [&report, pipeline](PageSink& sink) -> platform::Result<int> {
        EngineSetup setup;
        setup.pipelines = [pipeline](std::string_view) { return pipeline; };
        auto summary = runReport(report, setup, sink);
        if (!summary) return platform::fail(summary.error());
        return summary->pageCount;
    };
}

std::string pdfText(const std::filesystem::path& pdf) {
    auto r = runProcess({"/usr/bin/pdftotext", "-layout", pdf.string(), "-"}, {});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return r.out;
}

int pdfPages(const std::filesystem::path& pdf) {
    auto r = runProcess({"/usr/bin/pdfinfo", pdf.string()}, {});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    std::istringstream in(r.out);
    for (std::string line; std::getline(in, line);)
        if (line.rfind("Pages:", 0) == 0) return std::stoi(line.substr(6));
    // Returned when pdfinfo printed no "Pages:" line.
    return -1;
}

std::string barcodesIn(const std::filesystem::path& image) {
    return runProcess({"/usr/bin/zbarimg", "--quiet", "--nodbus", image.string()}, {}).out;
}

// On Linux this user id belongs to the calling thread, so the object has to be destroyed on the
// thread that made it.
AsUnprivilegedFiles::AsUnprivilegedFiles() {
    if (::geteuid() == 0) {
        // Leaving fsuid 0 drops root's file capabilities until it is set back.
        ::setfsuid(65534);
        changed_ = true;
    }
}

AsUnprivilegedFiles::~AsUnprivilegedFiles() {
    if (changed_) ::setfsuid(0);
}

}  // namespace qv::test
