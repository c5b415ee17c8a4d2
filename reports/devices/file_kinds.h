#pragma once
// The print-to-file kinds by their device type names and extensions, and the text a kind
// without a device yet fails with.

#include "reports/engine/report_output.h"

#include <string>

namespace qv::reports {

struct FileKindName {
    const char* deviceType;  // "PDFFile"; empty for kind 10 and none
    const char* extension;   // ".PDF"
};

FileKindName fileKindName(FileKind kind);

// "Report output to RTFFile (.RTF) is not available yet"
std::string notAvailableYet(FileKind kind);

}  // namespace qv::reports
