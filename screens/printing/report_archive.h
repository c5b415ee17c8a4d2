#pragma once
// Report archives (.RAF): the pages of a produced report kept as recorded drawings, to be
// shown and printed again later. The file: "QV7RAF1\n", the page width and height in points
// and the page count (32-bit little-endian each), then per page its length and its recorded
// picture.

#include <QPicture>
#include <QSizeF>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace qv::ui {

struct ReportArchive {
    QSizeF pagePoints;              // one page, in points (1/72 inch)
    std::vector<QPicture> pages;
};

// nullopt for a file that is not a whole archive (wrong mark, cut short, a damaged page).
std::optional<ReportArchive> readReportArchive(const std::filesystem::path& file);
// Written beside the target and renamed over it; false (the old file kept) on any failure.
bool writeReportArchive(const std::filesystem::path& file, const ReportArchive& archive);

inline constexpr const char* kArchiveViewError = "Unable to view RAF file";
inline constexpr const char* kArchiveViewCaption = "rbldprt";

}  // namespace qv::ui
