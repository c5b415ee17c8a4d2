#pragma once
// A page's texts as rows and columns, for the kinds that hold tables (flowing HTML, the
// spreadsheets): a row for each height on the page that text lines stand at, a column for
// each strip of the column spacing across it. Texts that meet in one cell are joined by a
// blank.

#include "reports/engine/page.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qv::reports {

struct PageCells {
    std::vector<std::vector<std::string>> rows;  // every row as wide as the widest
    int columns = 0;
};

PageCells pageCells(const Page& page, Coord columnSpacing);

// The number a report text shows ("1,234.50", "-7", "30.00"), or none for any other text.
std::optional<double> reportNumber(std::string_view text);

}  // namespace qv::reports
