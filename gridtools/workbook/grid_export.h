#pragma once
// Writing a grid to a file in one of the export formats. Every format is written beside the
// target and renamed over it, so a failed export leaves an existing file as it was.

#include "gridtools/workbook/workbook.h"
#include "platform/result.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qv::ui::grid {

enum class ExportFormat { Xlsx, Csv, Tab, Html, Xml, Json };

// Rows of cells; the first row is not treated as a header.
using ExportTable = std::vector<std::vector<Cell>>;

struct FormatInfo {
    ExportFormat format;
    const char* caption;     // "Excel 2007 (.xlsx)"
    const char* extension;   // ".xlsx"
};
const std::vector<FormatInfo>& exportFormats();
// The format named by a file's extension (any case); nullopt when none matches.
std::optional<ExportFormat> formatForFile(const std::filesystem::path& file);

// Text cells of a plain string table.
ExportTable textTable(const std::vector<std::vector<std::string>>& rows);
// Text cells of a loaded text file, with the numbers of every column that holds only numbers
// (a heading in the first row aside) made numbers, so that a workbook sums them. A number
// with a leading zero ("007") is a code and keeps its column text.
ExportTable loadedTable(const std::vector<std::vector<std::string>>& rows);
// A sheet's cells as a dense table of its extent.
ExportTable sheetTable(const Sheet& sheet);
// The same, the sheet's cells moved out and their memory given back.
ExportTable sheetTable(Sheet&& sheet);

// Text formats (CSV, tab) are written in the ANSI code page (CP1252), with CR LF record
// separators; HTML, XML and JSON in UTF-8; .xlsx keeps numbers, Booleans and dates typed.
platform::Result<void> exportTable(const ExportTable& table, ExportFormat format, const std::filesystem::path& file,
                                   std::string_view sheetName = "Sheet1");

}  // namespace qv::ui::grid
