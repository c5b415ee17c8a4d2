// Report text files: the invoice read back as plain text, the grid's placing, the copies
// pass, and the failures that leave nothing under the name.

#include "reports/devices/report_text_device.h"
#include "tests/reports/exports/export_fixture.h"
#include "tests/support/process_run.h"

#include <gtest/gtest.h>

namespace qv::test {
namespace {

using namespace qv::reports;

TEST_F(ExportTest, ReportTextHoldsTheInvoiceOnACharacterGrid) {
    const auto file = dir.path() / "INVOICE.TXT";
    ASSERT_EQ(writeInvoices(FileKind::ReportText, file), 1);
    // file(1) sees plain text; the bytes are the page's texts and nothing else.
    auto kind = runProcess({"/usr/bin/file", "-b", file.string()}, {});
    EXPECT_NE(kind.out.find("text"), std::string::npos) << kind.out;
    const std::string text = readFile(file);
    EXPECT_EQ(missingFrom(text, invoiceTexts()), std::vector<std::string>{});
    // Form feeds stand between pages only, and this report has one page.
    EXPECT_EQ(text.find('\f'), std::string::npos);
    // The last line is ended like the others, which the splitting below relies on: it drops
    // whatever follows the final line break.
    EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
    // An order's items stand on lines of their own below it, and the amounts of a column
    // end where their right-aligned boxes end.
    std::vector<std::string> lines;
    // Each turn takes the text up to the next CR LF and goes on two characters later, so the lines
    // hold no line break characters.
    for (std::size_t at = 0, end; (end = text.find("\r\n", at)) != std::string::npos; at = end + 2) lines.push_back(text.substr(at, end - at));
    // The index of the first line that holds the text, or -1 when there is none.
    auto lineOf = [&](const std::string& s) {
        for (std::size_t i = 0; i < lines.size(); ++i)
            if (lines[i].find(s) != std::string::npos) return static_cast<int>(i);
        return -1;
    };
    EXPECT_LT(lineOf("1001"), lineOf("Nails"));
    EXPECT_LT(lineOf("Nails"), lineOf("Screws"));
    EXPECT_LT(lineOf("Screws"), lineOf("1002"));
    const auto& nails = lines[static_cast<std::size_t>(lineOf("Nails"))];
    const auto& screws = lines[static_cast<std::size_t>(lineOf("Screws"))];
    // Both amounts are five characters long, so adding 5 to where they start gives the column
    // where they end.
    EXPECT_EQ(nails.find("10.00") + 5, screws.find("20.00") + 5);
    EXPECT_EQ(filesIn(dir.path()), std::vector<std::string>{"INVOICE.TXT"});
}

// The expected grid has cells 2540 wide and about 4233 high (a tenth and a sixth of an inch, in
// thousandths of a millimetre), so each box of 25400 spans ten characters.
TEST(ReportTextGrid, PlacesByAlignmentAndKeepsTextsThatWouldMeetApart) {
    Page page;
    page.width = 210000;
    page.height = 297000;
    auto text = [](Coord left, Coord top, Coord width, Alignment a, std::vector<std::string> lines) {
        TextCommand t;
        t.box = {left, top, width, 5000};
        // The box is one line high, but the clip covers all the lines, so the second line of
        // "one", "two" is not cut away.
        t.clip = {left, top, width, 5000 * static_cast<Coord>(lines.size())};
        t.lines = std::move(lines);
        t.lineHeight = 4233;
        t.alignment = a;
        return t;
    };
    page.commands.push_back(text(0, 0, 25400, Alignment::taLeftJustify, {"left"}));
    // Five letters ending at the tenth cell leave five blanks before "right".
    page.commands.push_back(text(0, 4233, 25400, Alignment::taRightJustify, {"right"}));
    // Three letters in ten cells leave seven blanks; the expected line has four of them before
    // "mid".
    page.commands.push_back(text(0, 8466, 25400, Alignment::taCenter, {"mid"}));
    // A left edge of 2540 is one cell in, and the second line takes the next row; the tab comes
    // out as a single blank.
    page.commands.push_back(text(2540, 12700, 25400, Alignment::taLeftJustify, {"one", "two\tx"}));
    page.commands.push_back(text(0, 0, 25400, Alignment::taLeftJustify, {"over"}));  // on "left"
    EXPECT_EQ(textGrid(page), (std::vector<std::string>{
                                  "left over",
                                  "     right",
                                  "    mid",
                                  " one",
                                  " two x",
                              }));
    // A page without commands gives no lines, not one empty line.
    EXPECT_EQ(textGrid(Page{}), std::vector<std::string>{});
}

TEST_F(ExportTest, ReportTextPagesArePartedByFormFeeds) {
    auto list = loadDeviceTemplate("order_list.rtm");
    ASSERT_TRUE(list);
    auto rows = orderRows(120);
    const auto file = dir.path() / "orders.txt";
    auto pages = reportOutput()->output(fileRequest(FileKind::ReportText, file), engineRun(*list, rows.get()));
    ASSERT_TRUE(pages.ok()) << pages.error();
    const std::string text = readFile(file);
    // Form feeds part the pages and none follows the last, so there is one fewer than there are
    // pages.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\f'), *pages - 1);
    EXPECT_EQ(missingFrom(text, {"Order 00001", "Order 00120", "1200.5", "Page 1 of " + std::to_string(*pages)}), std::vector<std::string>{});
}

}  // namespace
}  // namespace qv::test
