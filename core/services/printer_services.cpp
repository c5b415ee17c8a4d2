#include "core/services/printer_services.h"

namespace qv::core {

bool RecordingPrinter::BeginDoc(std::string_view title) {
    if (abortNextJob) {
        abortNextJob = false;
        log.push_back("aborted " + std::string(title));
        return false;
    }
    log.push_back("begin " + std::string(title));
    return true;
}

void RecordingPrinter::EndDoc() { log.emplace_back("end"); }

void RecordingPrinter::NewPage() { log.emplace_back("page"); }

std::int32_t RecordingPrinter::SetFont(std::string_view name, std::int32_t size, bool bold) {
    log.push_back("font " + std::string(name) + " " + std::to_string(size) + (bold ? " bold" : ""));
    // A 72-dot-per-inch page: the point size plus a fifth for the leading.
    return size + (size + 4) / 5;
}

void RecordingPrinter::PrintText(std::string_view text) { log.push_back("text " + std::string(text)); }

namespace {
PrinterServices* installed = nullptr;
}

RecordingPrinter& recordingPrinter() {
    static RecordingPrinter printer;
    return printer;
}

PrinterServices& printerServices() { return installed ? *installed : recordingPrinter(); }

void setPrinterServices(PrinterServices* printer) { installed = printer; }

}  // namespace qv::core
