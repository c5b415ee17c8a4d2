#pragma once
// The grid loader's reading of a delimited text file. Its rules are deliberate and simple:
// every double quote is removed (so a quoted field holding the delimiter is split there),
// the field count comes from the file's second line (a header line may differ), a line
// with more fields loses the extra ones, and the grid always has 30 columns.

#include <string>
#include <string_view>
#include <vector>

namespace qv::ui::grid {

inline constexpr std::size_t kLoaderColumns = 30;

struct DelimitedGrid {
    std::size_t fieldCount = 0;                  // 1 + delimiters in the second line
    std::vector<std::vector<std::string>> rows;  // one per line of the file, kLoaderColumns cells each
};

// How many lines splitLines makes of these bytes, without making them.
std::size_t countLines(std::string_view bytes);

// Splits the file's bytes into lines (CR LF, LF or CR ends a line).
std::vector<std::string> splitLines(std::string_view bytes);

// False (with the reason) for a file of fewer than two lines.
bool loadDelimited(const std::vector<std::string>& lines, char delimiter, DelimitedGrid& out, std::string& error);

}  // namespace qv::ui::grid
