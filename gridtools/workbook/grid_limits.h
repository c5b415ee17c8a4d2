#pragma once
// How much a grid may hold, from what one cell costs in memory: a file larger than the
// machine can show is refused with its size before it is laid out, never left to run the
// process out of memory.

#include <cstdint>
#include <string>

namespace qv::ui::grid {

// What the grids may take: a quarter of the physical memory, at most 4 GiB.
std::uint64_t gridMemoryBudget();

// The loader's grid: per cell its text as read plus the table widget's item for it.
inline constexpr std::uint64_t kLoaderBytesPerCell = 200;
// A workbook sheet: per cell of its extent the table widget's slot, per filled cell the cell
// as read and its widget item.
inline constexpr std::uint64_t kSheetBytesPerExtentCell = 16;
inline constexpr std::uint64_t kSheetBytesPerFilledCell = 400;

// Rows of `columns` cells the loader's grid can hold.
std::uint64_t loaderRowLimit(std::uint64_t columns);
// Whether a sheet of this extent and this many filled cells fits in `budget` bytes.
bool sheetFits(std::uint64_t rows, std::uint64_t cols, std::uint64_t filled, std::uint64_t budget = gridMemoryBudget());

// "the file is too large for the grid (N rows)".
std::string tooLargeForGrid(std::uint64_t rows);

}  // namespace qv::ui::grid
