/*
 * Chooses and creates the sink that writes a given print-to-file kind. The one switch also answers
 * whether a kind has an export device, so a kind added there is known to both functions. The three
 * picture kinds share one sink class and differ in the format name passed to it.
 */
#include "reports/devices/export_devices.h"

#include "reports/devices/excel_device.h"
#include "reports/devices/graphic_device.h"
#include "reports/devices/html_device.h"
#include "reports/devices/html_layer_device.h"
#include "reports/devices/lotus_device.h"
#include "reports/devices/quattro_device.h"
#include "reports/devices/report_text_device.h"
#include "reports/devices/rtf_device.h"

namespace qv::reports {

std::unique_ptr<FileSink> exportSink(FileKind kind, const std::filesystem::path& file) {
    switch (kind) {
        case FileKind::Rtf: return std::make_unique<RtfSink>(file);
        case FileKind::LayeredHtml: return std::make_unique<HtmlLayerSink>(file);
        case FileKind::Html: return std::make_unique<HtmlSink>(file);
        case FileKind::Jpeg: return std::make_unique<GraphicSink>(file, "JPEG");
        case FileKind::Bitmap: return std::make_unique<GraphicSink>(file, "BMP");
        case FileKind::Tiff: return std::make_unique<GraphicSink>(file, "TIFF");
        case FileKind::Excel: return std::make_unique<ExcelSink>(file);
        case FileKind::Lotus: return std::make_unique<LotusSink>(file);
        case FileKind::Quattro: return std::make_unique<QuattroSink>(file);
        case FileKind::ReportText: return std::make_unique<ReportTextSink>(file);
        // Kinds without a case, PDF and archive among them, end here, so callers must check for
        // null.
        default: return nullptr;
    }
}

// Makes a sink with an empty path and drops it at once, so each sink's constructor must accept an
// empty path.
bool hasExportDevice(FileKind kind) { return exportSink(kind, {}) != nullptr; }

}  // namespace qv::reports
