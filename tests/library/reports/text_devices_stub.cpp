// Test-only stand-in for the reports part's devices, preloaded into qv7runtime: the part's
// entry is found here, so the reports part is never loaded. Each report run writes
// its page texts (with their font sizes) to the request's file, or for the screen and the
// printer to $QV_TEST_REPORT_LOG, and every request is logged there too.
#include "reports/devices/install_report_devices.h"
#include "reports/engine/report_output.h"

#include <cstdlib>
#include <fstream>
#include <string>

namespace qv::reports {

namespace {

class TextSink final : public PageSink {
public:
    void page(const Page& p) override {
        for (const DrawCommand& c : p.commands)
            if (const auto* t = std::get_if<TextCommand>(&c)) {
                std::string text;
                for (const std::string& l : t->lines) text += (text.empty() ? "" : "|") + l;
                out += "p" + std::to_string(p.absoluteNumber) + " " + text + " fs=" + std::to_string(t->font.size) + "\n";
            }
    }
    std::string out;
};

const char* destinationName(Destination d) {
    switch (d) {
    case Destination::Screen: return "screen";
    case Destination::Printer: return "printer";
    case Destination::File: return "file";
    }
    return "?";
}

void logLine(const std::string& line) {
    if (const char* log = std::getenv("QV_TEST_REPORT_LOG")) std::ofstream(log, std::ios::app) << line << "\n";
}

class TextDevices final : public ReportOutput {
public:
    platform::Result<int> output(const OutputRequest& r, const ReportRun& run) override {
        logLine(std::string("output ") + destinationName(r.destination) + " kind=" + std::to_string(static_cast<int>(r.kind)) +
                " copies=" + std::to_string(r.copies) + " printer=" + r.printerName + " nodialog=" + (r.noPrintDialog ? "1" : "0") + " file=" + r.fileName);
        if (r.destination == Destination::File && r.kind != FileKind::ReportText && r.kind != FileKind::Archive)
            return platform::fail("not available in the test devices: kind " + std::to_string(static_cast<int>(r.kind)));
        TextSink sink;
        auto pages = run(sink);
        if (!pages) return pages;
        if (r.destination == Destination::File) {
            std::ofstream f(r.fileName, std::ios::binary);
            if (!f) return platform::fail("cannot write " + r.fileName);
            f << sink.out;
        } else {
            logLine(sink.out);
        }
        return pages;
    }
    platform::Result<void> showArchive(const std::string& fileName, const std::string&) override {
        logLine("archive " + fileName);
        return platform::fail("the test devices have no previewer");
    }
};

}  // namespace

void installReportDevices() {
    static TextDevices devices;
    setReportOutput(&devices);
}

}  // namespace qv::reports

extern "C" void qv7_report_devices() { qv::reports::installReportDevices(); }
