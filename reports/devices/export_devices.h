#pragma once
// The export devices by print-to-file kind.

#include "reports/devices/file_sink.h"
#include "reports/engine/report_output.h"

#include <filesystem>
#include <memory>

namespace qv::reports {

// The device writing `file` in the kind; nullptr for a kind that has no export device.
std::unique_ptr<FileSink> exportSink(FileKind kind, const std::filesystem::path& file);
bool hasExportDevice(FileKind kind);

}  // namespace qv::reports
