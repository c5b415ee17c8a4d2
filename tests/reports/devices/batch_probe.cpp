// A program without any Qt application, as a batch run is: writes the order list to the
// PDF file and the archive named on the command line through the installed devices, asks
// for a preview, and prints on the printer named after them, if any. Prints each outcome on
// a line of its own.
#include "reports/devices/install_report_devices.h"
#include "reports/engine/report_engine.h"
#include "reports/engine/report_output.h"
#include "reports/engine/table_pipeline.h"
#include "reports/model/template_io.h"

#include <cstdio>
#include <string>

using namespace qv::reports;

int main(int argc, char** argv) {
    if (argc != 4 && argc != 5) return 2;
    auto report = loadTemplateFile(argv[1]);
    if (!report) {
        std::printf("template: %s\n", report.error().c_str());
        return 1;
    }
    TablePipeline rows("plOrders", {"NUMBER", "CUSTOMER", "AMOUNT"});
    for (int i = 1; i <= 50; ++i) rows.addRow({"Batch " + std::to_string(i), std::string("Harbour Stores"), 1.0 * i});
    ReportRun run = [&](PageSink& sink) -> qv::platform::Result<int> {
        EngineSetup setup;
        setup.pipelines = [&](std::string_view) -> Pipeline* { return &rows; };
        auto summary = runReport(**report, setup, sink);
        if (!summary) return qv::platform::fail(summary.error());
        return summary->pageCount;
    };
    installReportDevices();
    const struct {
        Destination destination;
        FileKind kind;
        const char* file;
    } requests[] = {{Destination::File, FileKind::Pdf, argv[2]},
                    {Destination::File, FileKind::Archive, argv[3]},
                    {Destination::Screen, FileKind::None, ""},
                    {Destination::Printer, FileKind::None, ""}};
    for (const auto& r : requests) {
        if (r.destination == Destination::Printer && argc < 5) break;
        OutputRequest request;
        request.destination = r.destination;
        request.kind = r.kind;
        request.fileName = r.file;
        if (r.destination == Destination::Printer) request.printerName = argv[4];
        auto pages = reportOutput()->output(request, run);
        if (pages) std::printf("pages %d\n", *pages);
        else std::printf("failed: %s\n", pages.error().c_str());
    }
    return 0;
}
