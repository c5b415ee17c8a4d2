/*
 * Stands in for a printer by noting calls as lines of text in log, and picks the printer in use.
 * printerServices returns the installed object or, while none is set, one shared RecordingPrinter,
 * so code that prints can run without a device and its output can be read back from log and raw.
 */
#include "core/services/printer_services.h"

namespace qv::core {

bool RecordingPrinter::BeginDoc(std::string_view title, bool rawJob) {
    const std::string kind = rawJob ? "raw " : "";
    // abortNextJob works once: the refused job clears it and is logged as aborted rather than
    // begun, and the next job starts normally.
    if (abortNextJob) {
        abortNextJob = false;
        log.push_back("aborted " + kind + std::string(title));
        return false;
    }
    log.push_back("begin " + kind + std::string(title));
    return true;
}

void RecordingPrinter::EndDoc() { log.emplace_back("end"); }

void RecordingPrinter::NewPage() { log.emplace_back("page"); }

// Adding 4 before dividing by 5 rounds the fifth up, so size 10 returns 10 + 2 = 12 and size 11
// returns 11 + 3 = 14.
std::int32_t RecordingPrinter::SetFont(std::string_view fontName, std::int32_t size, bool bold) {
    log.push_back("font " + std::string(fontName) + " " + std::to_string(size) + (bold ? " bold" : ""));
    // A 72-dot-per-inch page: the point size plus a fifth for the leading.
    return size + (size + 4) / 5;
}

void RecordingPrinter::SetFontSize(std::int32_t size) { log.push_back("size " + std::to_string(size)); }

void RecordingPrinter::TextOut(std::int32_t x, std::int32_t y, std::string_view text) {
    log.push_back("text " + std::to_string(x) + " " + std::to_string(y) + " " + std::string(text));
}

namespace {
std::string shape(const char* kind, std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2,
                  std::int32_t pen, std::int32_t color) {
    return std::string(kind) + " " + std::to_string(x1) + " " + std::to_string(y1) + " " + std::to_string(x2) + " " +
           std::to_string(y2) + " w" + std::to_string(pen) + " c" + std::to_string(color);
}
}  // namespace

void RecordingPrinter::DrawLine(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2, std::int32_t pen,
                                std::int32_t color) {
    log.push_back(shape("line", x1, y1, x2, y2, pen, color));
}

void RecordingPrinter::DrawRect(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2, std::int32_t pen,
                                std::int32_t color) {
    log.push_back(shape("rect", x1, y1, x2, y2, pen, color));
}

// log gets only the byte count; the bytes themselves are appended unchanged to raw, which runs on
// across calls.
std::int32_t RecordingPrinter::PassThrough(std::string_view bytes) {
    log.push_back("raw " + std::to_string(bytes.size()));
    raw.append(bytes);
    return static_cast<std::int32_t>(bytes.size());
}

namespace {
PrinterServices* installed = nullptr;
}

RecordingPrinter& recordingPrinter() {
    static RecordingPrinter printer;
    return printer;
}

PrinterServices& printerServices() { return installed ? *installed : recordingPrinter(); }

// The pointer is kept but not owned, so the printer must outlive its use here; null brings back
// the recorder.
void setPrinterServices(PrinterServices* printer) { installed = printer; }

}  // namespace qv::core
