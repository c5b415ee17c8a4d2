/*
 * Checks the request, reads the workbook and exports its first sheet, returning at the first
 * failure so that the output is touched only in the last step.
 */
#include "gridtools/workbook/conversion.h"

#include "gridtools/workbook/grid_export.h"
#include "gridtools/workbook/grid_limits.h"

#include <system_error>

namespace qv::ui::grid {

platform::Result<void> convertFirstSheet(const std::filesystem::path& input, const std::filesystem::path& output) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(input, ec)) return platform::fail("Unable to find file.");
    if (output.empty()) return platform::fail("no output file given for XLSXCONVERT");
    auto read = readWorkbook(input);
    if (!read.ok()) return platform::fail(read.error);
    if (read.book.sheets.empty()) return platform::fail("the workbook has no sheet");
    Sheet sheet = std::move(read.book.sheets.front());
    // Releases the other sheets before the export table is built, to keep peak memory down.
    read.book.sheets.clear();
    if (!sheetFits(sheet.rows, sheet.cols, sheet.cells.size())) return platform::fail(tooLargeForGrid(sheet.rows));
    // Copied first, because the sheet is given away in the same call that needs its name.
    const std::string name = sheet.name;
    return exportTable(sheetTable(std::move(sheet)), ExportFormat::Xlsx, output, name);
}

}  // namespace qv::ui::grid
