#include "gridtools/workbook/conversion.h"

#include "gridtools/workbook/grid_export.h"

#include <system_error>

namespace qv::ui::grid {

platform::Result<void> convertFirstSheet(const std::filesystem::path& input, const std::filesystem::path& output) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(input, ec)) return platform::fail("Unable to find file.");
    if (output.empty()) return platform::fail("no output file given for XLSXCONVERT");
    const auto read = readWorkbook(input);
    if (!read.ok()) return platform::fail(read.error);
    if (read.book.sheets.empty()) return platform::fail("the workbook has no sheet");
    const auto& sheet = read.book.sheets.front();
    if (static_cast<std::uint64_t>(sheet.rows) * sheet.cols > kMaxGridCells)
        return platform::fail("the first sheet is too large to convert");
    return exportTable(sheetTable(sheet), ExportFormat::Xlsx, output, sheet.name);
}

}  // namespace qv::ui::grid
