// Excel workbooks: the invoice read back by xlrd (cells by column, numbers as numbers) and
// by LibreOffice; the compound file's layout for a workbook that spans many sectors.

#include "reports/devices/compound_file.h"
#include "tests/reports/exports/export_fixture.h"
#include "tests/support/process_run.h"

#include <gtest/gtest.h>

namespace qv::test {
namespace {

using namespace qv::reports;

// Every cell of the first sheet as "row col n value" (a number) or "row col s text".
std::string xlrdCells(const std::filesystem::path& file) {
    static const char* script =
        "import sys, xlrd\n"
        "book = xlrd.open_workbook(sys.argv[1])\n"
        "sheet = book.sheet_by_index(0)\n"
        "for r in range(sheet.nrows):\n"
        "    for c in range(sheet.ncols):\n"
        "        cell = sheet.cell(r, c)\n"
        "        if cell.ctype == xlrd.XL_CELL_NUMBER: print(r, c, 'n', repr(cell.value))\n"
        "        elif cell.ctype == xlrd.XL_CELL_TEXT: print(r, c, 's', cell.value)\n";
    auto r = runProcess({"/usr/bin/python3", "-c", script, file.string()}, {});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return r.out;
}

TEST_F(ExportTest, ExcelInvoiceReadsBackWithNumbersAsNumbers) {
    const auto file = dir.path() / "INVOICE.XLS";
    ASSERT_EQ(writeInvoices(FileKind::Excel, file), 1);
    const std::string cells = xlrdCells(file);
    for (const char* expected : {" s Invoice\n", " s ACME\n", " s BOLT\n", " n 1001.0\n", " n 1002.0\n", " n 1003.0\n", " s Nails\n", " n 30.0\n",
                                 " n 1234.5\n", " n 1264.5\n", " n 7.25\n", " s Grand total\n", " n 1271.75\n", " s Page 1 of 1\n"})
        EXPECT_NE(cells.find(expected), std::string::npos) << expected << "\n" << cells;
    // An item stands in the row below its order, its amount in a column right of it.
    auto at = [&](const std::string& what) {
        const auto end = cells.find(what);
        const auto start = cells.rfind('\n', end) + 1;
        int r = -1, c = -1;
        std::sscanf(cells.c_str() + start, "%d %d", &r, &c);
        return std::pair{r, c};
    };
    EXPECT_EQ(at(" s Nails\n").first, at(" n 1001.0\n").first + 1);
    EXPECT_GT(at(" n 10.0\n").second, at(" s Nails\n").second);
    EXPECT_EQ(at(" n 10.0\n").first, at(" s Nails\n").first);

    TempDir work;
    const std::string csv = readFile(officeConvert(file, "csv", work.path()));
    EXPECT_EQ(missingFrom(csv, {"Invoice", "ACME", "1001", "1003", "Hammer", "1234.5", "1271.75", "Page 1 of 1"}), std::vector<std::string>{});
    EXPECT_EQ(filesIn(dir.path()), std::vector<std::string>{"INVOICE.XLS"});
}

TEST_F(ExportTest, ExcelSheetHoldsEveryPageAndTextsOfTheCodePage) {
    auto list = loadDeviceTemplate("order_list.rtm");
    ASSERT_TRUE(list);
    // Enough rows that the workbook needs a second sector table sector (more than 128 sectors).
    reports::TablePipeline rows("plOrders", {"NUMBER", "CUSTOMER", "AMOUNT"});
    for (int i = 1; i <= 3000; ++i) rows.addRow({"Order " + std::to_string(i), std::string("Caf\xe9 \x80 Stores"), 0.5 * i});
    const auto file = dir.path() / "orders.xls";
    auto pages = reportOutput()->output(fileRequest(FileKind::Excel, file), engineRun(*list, &rows));
    ASSERT_TRUE(pages.ok()) << pages.error();
    EXPECT_GT(std::filesystem::file_size(file), 128u * 512u);
    const std::string cells = xlrdCells(file);
    EXPECT_EQ(missingFrom(cells, {" s Order 1\n", " s Order 3000\n", " s Caf\xc3\xa9 \xe2\x82\xac Stores\n", " n 1500.0\n",
                                  " s Page " + std::to_string(*pages) + " of " + std::to_string(*pages) + "\n"}),
              std::vector<std::string>{});
}

TEST(CompoundFile, SmallStreamsArePaddedToOrdinarySectorsAndHugeOnesRefused) {
    auto small = compoundFile(u"Workbook", "abc");
    ASSERT_TRUE(small.ok());
    // Header, 8 stream sectors, the directory, one sector table.
    EXPECT_EQ(small->size(), 512u * (1 + 8 + 1 + 1));
    EXPECT_EQ(small->substr(0, 8), std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8));
    EXPECT_FALSE(compoundFile(u"Workbook", std::string(110u * 128u * 512u, 'x')).ok());
}

}  // namespace
}  // namespace qv::test
