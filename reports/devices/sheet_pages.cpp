/*
 * Gathers the pages of a report into one sheet and writes the workbook at the end. page() turns
 * each page into a grid of texts and hands the filled cells to the derived class through cell(),
 * with rows_ as the offset of the page's first row. finish() asks workbook() for the bytes and
 * saves them.
 */
#include "reports/devices/sheet_pages.h"

#include "reports/devices/export_options.h"
#include "reports/devices/page_cells.h"
#include "reports/devices/saved_file.h"

#include <algorithm>

namespace qv::reports {

SheetPages::SheetPages(std::filesystem::path file) : file_(std::move(file)) {}

void SheetPages::page(const Page& page) {
    // Counted before the early returns, so a report with texts switched off still has pages for
    // finish().
    ++pages_;
    if (!error_.empty()) return;
    const ExportOptions& o = exportOptions();
    if (!o.text) return;
    const PageCells cells = pageCells(page, o.columnSpacing);
    // Checked before the page's first cell, so no page is stored in part.
    if (rows_ + static_cast<int>(cells.rows.size()) > maxRows()) {
        error_ = "the report has more rows than a sheet of this kind holds (" + std::to_string(maxRows()) + ")";
        return;
    }
    for (std::size_t r = 0; r < cells.rows.size(); ++r) {
        for (std::size_t c = 0; c < cells.rows[r].size(); ++c) {
            const std::string& text = cells.rows[r][c];
            // A page is never as wide as a sheet's columns: what lies beyond them has no cell.
            const int column = static_cast<int>(c);
            if (text.empty() || column >= maxColumns()) continue;
            cell(rows_ + static_cast<int>(r), column, text, o.convertNumbers ? reportNumber(text) : std::nullopt);
            // The width follows the filled cells: texts in columns 0 and 4 give 5.
            columns_ = std::max(columns_, column + 1);
        }
    }
    rows_ += static_cast<int>(cells.rows.size());
}

platform::Result<void> SheetPages::finish() {
    SavedFile out(file_);
    if (pages_ == 0) out.fail("the report made no pages");
    if (!error_.empty()) out.fail(error_);
    if (!out.failed()) {
        auto bytes = workbook(rows_, columns_);
        if (!bytes) out.fail(bytes.error());
        else if (out.open()) out.write(*bytes);
    }
    return out.commit();
}

}  // namespace qv::reports
