#include "gridtools/workbook/grid_limits.h"

#include <unistd.h>

#include <algorithm>

namespace qv::ui::grid {

std::uint64_t gridMemoryBudget() {
    constexpr std::uint64_t kCap = std::uint64_t(4) << 30;
    const long pages = ::sysconf(_SC_PHYS_PAGES), pageSize = ::sysconf(_SC_PAGESIZE);
    if (pages <= 0 || pageSize <= 0) return kCap;
    return std::min(kCap, static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize) / 4);
}

std::uint64_t loaderRowLimit(std::uint64_t columns) {
    return gridMemoryBudget() / (std::max<std::uint64_t>(columns, 1) * kLoaderBytesPerCell);
}

bool sheetFits(std::uint64_t rows, std::uint64_t cols, std::uint64_t filled, std::uint64_t budget) {
    // rows and cols are at most 2^20 and 2^14: the product cannot overflow.
    const std::uint64_t extent = rows * cols;
    if (extent > budget / kSheetBytesPerExtentCell || filled > budget / kSheetBytesPerFilledCell) return false;
    return extent * kSheetBytesPerExtentCell + filled * kSheetBytesPerFilledCell <= budget;
}

std::string tooLargeForGrid(std::uint64_t rows) {
    return "the file is too large for the grid (" + std::to_string(rows) + " rows)";
}

}  // namespace qv::ui::grid
