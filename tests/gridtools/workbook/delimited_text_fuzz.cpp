// Any bytes split into lines and load as a grid or fail with a reason; a loaded grid has one
// row per line, every row the loader's column count, and no double quote left in a cell.
// The first byte picks the delimiter.
#include "gridtools/workbook/delimited_text.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    static constexpr char kDelimiters[] = {',', '\t', ';', '|'};
    const char delimiter = kDelimiters[data[0] % sizeof kDelimiters];
    const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    const auto lines = qv::ui::grid::splitLines(bytes);
    for (const auto& line : lines)
        if (line.find_first_of("\r\n") != std::string::npos) std::abort();
    qv::ui::grid::DelimitedGrid grid;
    std::string error;
    if (!qv::ui::grid::loadDelimited(lines, delimiter, grid, error)) {
        if (error.empty()) std::abort();
        return 0;
    }
    if (grid.rows.size() != lines.size() || grid.fieldCount == 0) std::abort();
    for (const auto& row : grid.rows) {
        if (row.size() != qv::ui::grid::kLoaderColumns) std::abort();
        for (const auto& cell : row)
            if (cell.find('"') != std::string::npos) std::abort();
    }
    return 0;
}
