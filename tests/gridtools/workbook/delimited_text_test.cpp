/*
 * Pins down how delimited text becomes a grid of fixed width. splitLines cuts the text into lines
 * and loadDelimited turns them into rows, or returns false with a reason. The second line sets the
 * field count, and rows are then padded or cut to match it.
 */
#include "gridtools/workbook/delimited_text.h"

#include <gtest/gtest.h>

namespace qv::test {
namespace {

using ui::grid::DelimitedGrid;
using ui::grid::kLoaderColumns;
using ui::grid::loadDelimited;
using ui::grid::splitLines;

// The row must hold at least n cells; loader rows are kLoaderColumns long, which covers the cases
// below.
std::vector<std::string> firstCells(const std::vector<std::string>& row, std::size_t n) {
    return {row.begin(), row.begin() + static_cast<long>(n)};
}

struct LoaderCase {
    const char* name;
    std::string file;
    char delimiter;
    // The count found in the second line, which may exceed what the grid keeps: 35 in the last
    // case.
    std::size_t fields;
    // Counts from 0 and includes the first line, so 2 is the third line of the text.
    std::size_t row;
    std::vector<std::string> cells;   // the first cells of that row
};

TEST(DelimitedLoader, DeliberateRules) {
    const std::string thirtyFive = [] {
        std::string s;
        for (int i = 1; i <= 35; ++i) s += (i > 1 ? "," : "") + std::to_string(i);
        return s;
    }();
    // In the quoted case the second line, a,b,c, sets three fields. The third line is then cut at
    // both commas, quotes or not, into Smith, " J" with its blank, and 2.
    const std::vector<LoaderCase> cases = {
        {"header may differ, count from line 2", "H1,H2,H3,H4\na,b\nc,d\n", ',', 2, 0, {"H1", "H2", ""}},
        {"first line is the first data row", "H1,H2\na,b\n", ',', 2, 0, {"H1", "H2"}},
        {"shorter line leaves cells empty", "h\na,b,c\nx\n", ',', 3, 2, {"x", "", ""}},
        {"longer line loses extra fields", "h\na,b\nx,y,z,w\n", ',', 2, 2, {"x", "y", ""}},
        {"quoted delimiter splits, quotes vanish", "h\na,b,c\n\"Smith, J\",2\n", ',', 3, 2, {"Smith", " J", "2"}},
        {"line ending in the delimiter keeps its last field", "h\na,b\nx,\n", ',', 2, 2, {"x", ""}},
        {"tab delimiter", "h\ta\nx\ty\n", '\t', 2, 1, {"x", "y"}},
        {"comma inside tab file is text", "h\ta\nx,1\ty\n", '\t', 2, 1, {"x,1", "y"}},
        {"CR LF line ends", "h\r\na,b\r\nc,d\r\n", ',', 2, 2, {"c", "d"}},
        {"only 30 fields shown", "h\n" + thirtyFive + "\n" + thirtyFive + "\n", ',', 35, 1, {"1", "2"}},
    };
    for (const auto& c : cases) {
        DelimitedGrid grid;
        std::string error;
        ASSERT_TRUE(loadDelimited(splitLines(c.file), c.delimiter, grid, error)) << c.name << ": " << error;
        EXPECT_EQ(grid.fieldCount, c.fields) << c.name;
        // Stops before the row is indexed below.
        ASSERT_LT(c.row, grid.rows.size()) << c.name;
        EXPECT_EQ(grid.rows[c.row].size(), kLoaderColumns) << c.name;
        EXPECT_EQ(firstCells(grid.rows[c.row], c.cells.size()), c.cells) << c.name;
    }
}

TEST(DelimitedLoader, ThirtyColumnsEvenForWideLines) {
    std::string line;
    for (int i = 1; i <= 35; ++i) line += (i > 1 ? "," : "") + std::to_string(i);
    DelimitedGrid grid;
    std::string error;
    ASSERT_TRUE(loadDelimited({line, line}, ',', grid, error));
    // Fields are numbered by position, so "30" in the last cell shows that the first 30 were kept
    // and the tail dropped.
    EXPECT_EQ(grid.rows[1].back(), "30");
}

// The field count comes from the second line, so a single line gives nothing to count, and no
// lines at all fail too.
TEST(DelimitedLoader, OneLineFileCannotBeLoaded) {
    DelimitedGrid grid;
    std::string error;
    EXPECT_FALSE(loadDelimited(splitLines("a,b,c\n"), ',', grid, error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(loadDelimited({}, ',', grid, error));
}

}  // namespace
}  // namespace qv::test
