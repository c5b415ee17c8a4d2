// RTF files: the invoice read back by LibreOffice (converted to PDF, whose text pdftotext
// reads); a page break for each page; what RTF must escape.

#include "tests/reports/exports/export_fixture.h"
#include "tests/support/process_run.h"

#include <gtest/gtest.h>

namespace qv::test {
namespace {

using namespace qv::reports;

TEST_F(ExportTest, RtfInvoiceReadsBackInLibreOffice) {
    const auto file = dir.path() / "INVOICE.RTF";
    ASSERT_EQ(writeInvoices(FileKind::Rtf, file), 1);
    TempDir work;
    const auto pdf = officeConvert(file, "pdf", work.path());
    // A single page also shows that no break is written after the last one.
    EXPECT_EQ(pdfPages(pdf), 1);
    EXPECT_EQ(missingFrom(pdfText(pdf), invoiceTexts()), std::vector<std::string>{});
    EXPECT_EQ(filesIn(dir.path()), std::vector<std::string>{"INVOICE.RTF"});
}

TEST_F(ExportTest, RtfPagesBreakWhereTheReportsDoAndMarkupIsEscaped) {
    auto list = loadDeviceTemplate("order_list.rtm");
    ASSERT_TRUE(list);
    reports::TablePipeline rows("plOrders", {"NUMBER", "CUSTOMER", "AMOUNT"});
    // Braces and the backslash are RTF's own markup: left unescaped, "{1}" would read as a group
    // and "\par" as a paragraph break, and neither would show in the PDF's text. The byte E9 has
    // to come back as the UTF-8 letter.
    for (int i = 1; i <= 60; ++i) rows.addRow({"Order {" + std::to_string(i) + "} \\par", std::string("Caf\xe9"), 1.0 * i});
    const auto file = dir.path() / "orders.rtf";
    auto pages = reportOutput()->output(fileRequest(FileKind::Rtf, file), engineRun(*list, &rows));
    ASSERT_TRUE(pages.ok()) << pages.error();
    // With fewer than two pages the comparison of page counts below would not try a break.
    ASSERT_GE(*pages, 2);
    TempDir work;
    const auto pdf = officeConvert(file, "pdf", work.path());
    // A break too few or too many, or a page that runs over onto the next, would make the two
    // counts differ.
    EXPECT_EQ(pdfPages(pdf), *pages);
    const std::string text = pdfText(pdf);
    EXPECT_EQ(missingFrom(text, {"Order {1} \\par", "Order {60} \\par", "Caf\xc3\xa9", "Page 1 of " + std::to_string(*pages)}),
              std::vector<std::string>{});
}

}  // namespace
}  // namespace qv::test
