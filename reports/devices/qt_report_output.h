#pragma once
// The report seam's devices: the preview (pages kept in a temporary archive, so a report of
// any length previews in the memory of a page), printers, PDF files and report archives.

#include "reports/engine/report_output.h"

namespace qv::reports {

inline constexpr const char* kPreviewNeedsDisplay = "The report preview needs a display; this run has none";

class QtReportOutput final : public ReportOutput {
public:
    platform::Result<int> output(const OutputRequest& request, const ReportRun& run) override;
    platform::Result<void> showArchive(const std::string& fileName, const std::string& caption) override;

private:
    platform::Result<int> preview(const OutputRequest& request, const ReportRun& run);
    platform::Result<int> print(const OutputRequest& request, const ReportRun& run);
    platform::Result<int> toFile(const OutputRequest& request, const ReportRun& run);
};

}  // namespace qv::reports
