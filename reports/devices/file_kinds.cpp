/*
 * Gives each print-to-file kind its device type name and extension, and builds the failure text
 * from them. The type name alone does not identify a kind, since the three picture kinds share
 * one, and both HTML kinds share an extension.
 */
#include "reports/devices/file_kinds.h"

namespace qv::reports {

FileKindName fileKindName(FileKind kind) {
    switch (kind) {
        case FileKind::Rtf: return {"RTFFile", ".RTF"};
        case FileKind::Pdf: return {"PDFFile", ".PDF"};
        case FileKind::LayeredHtml: return {"HTMLLayerFile", ".HTM"};
        case FileKind::Html: return {"HTMLFile", ".HTM"};
        case FileKind::Jpeg: return {"GraphicFile", ".JPG"};
        case FileKind::Excel: return {"ExcelFile", ".XLS"};
        case FileKind::Quattro: return {"QuattroFile", ".WQ1"};
        case FileKind::Lotus: return {"LotusFile", ".WK1"};
        case FileKind::ReportText: return {"ReportTextFile", ".TXT"};
        case FileKind::Bitmap: return {"GraphicFile", ".BMP"};
        case FileKind::Tiff: return {"GraphicFile", ".TIF"};
        case FileKind::Archive: return {"ArchiveFile", ".RAF"};
        case FileKind::None:
        case FileKind::Kind10: break;
    }
    // Empty strings, not null pointers, so callers may read the first character without a check.
    return {"", ""};
}

std::string notAvailableYet(FileKind kind) {
    const FileKindName name = fileKindName(kind);
    // An empty type name marks a kind without a name, which is reported by its number instead.
    if (!*name.deviceType) return "Report output to file kind " + std::to_string(static_cast<int>(kind)) + " is not available";
    return std::string("Report output to ") + name.deviceType + " (" + name.extension + ") is not available yet";
}

}  // namespace qv::reports
