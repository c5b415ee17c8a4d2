// Any bytes read as a workbook or fail with a reason; every cell read lies inside its sheet's extent.
#include "gridtools/workbook/workbook.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const auto read = qv::ui::grid::readXlsxBytes(bytes);
    for (const auto& sheet : read.book.sheets) {
        if (sheet.rows > qv::ui::grid::kMaxRows || sheet.cols > qv::ui::grid::kMaxCols) std::abort();
        for (const auto& c : sheet.cells)
            if (c.row >= sheet.rows || c.col >= sheet.cols) std::abort();
    }
    return 0;
}
