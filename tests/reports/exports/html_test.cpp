// Both HTML kinds: the invoice read back by xmllint's HTML parser (no complaint, the texts
// found in the document's text), the pages linked one to the next, pictures beside the
// page, and what HTML must escape.

#include "reports/devices/html_pages.h"
#include "tests/reports/exports/export_fixture.h"
#include "tests/support/process_run.h"

#include <gtest/gtest.h>

namespace qv::test {
namespace {

using namespace qv::reports;

// The parser's complaints about the file (empty when none).
std::string htmlComplaints(const std::filesystem::path& file) {
    auto r = runProcess({"/usr/bin/xmllint", "--html", "--noout", file.string()}, {});
    return r.out + r.err + (r.exitCode ? " exit " + std::to_string(r.exitCode) : "");
}

std::string xpath(const std::filesystem::path& file, const std::string& expression) {
    auto r = runProcess({"/usr/bin/xmllint", "--html", "--xpath", expression, file.string()}, {});
    if (!r.out.empty() && r.out.back() == '\n') r.out.pop_back();
    return r.out;
}

struct HtmlKind {
    FileKind kind;
    const char* name;
};

class HtmlExport : public ExportTest, public ::testing::WithParamInterface<HtmlKind> {};

TEST_P(HtmlExport, InvoiceReadsBackWellFormedWithItsNumbersAndTotals) {
    const auto file = dir.path() / "INVOICE.HTM";
    ASSERT_EQ(writeInvoices(GetParam().kind, file), 1);
    EXPECT_EQ(htmlComplaints(file), "");
    EXPECT_EQ(missingFrom(xpath(file, "string(//body)"), invoiceTexts()), std::vector<std::string>{});
    // One page: no links on or back.
    EXPECT_EQ(xpath(file, "count(//a)"), "0");
    EXPECT_EQ(filesIn(dir.path()), std::vector<std::string>{"INVOICE.HTM"});
    // The page has the rights of any new file, as a single-file kind's file has (not only
    // its owner's, as the temporary file it was written to).
    TempDir other;
    ASSERT_EQ(writeInvoices(FileKind::ReportText, other.path() / "INVOICE.TXT"), 1);
    EXPECT_EQ(std::filesystem::status(file).permissions(), std::filesystem::status(other.path() / "INVOICE.TXT").permissions());
}

TEST_P(HtmlExport, PagesLinkToEachOtherAndPicturesStandBesideThem) {
    auto label = loadDeviceTemplate("shipping_label.rtm");
    auto list = loadDeviceTemplate("order_list.rtm");
    ASSERT_TRUE(list && label);
    auto rows = orderRows(120);
    const auto file = dir.path() / "orders.htm";
    auto pages = reportOutput()->output(fileRequest(GetParam().kind, file), engineRun(*list, rows.get()));
    ASSERT_TRUE(pages.ok()) << pages.error();
    ASSERT_GE(*pages, 3);
    for (int n = 1; n <= *pages; ++n) {
        const auto page = n == 1 ? file : dir.path() / ("orders" + std::to_string(n) + ".htm");
        SCOPED_TRACE(page.string());
        ASSERT_TRUE(std::filesystem::exists(page));
        EXPECT_EQ(htmlComplaints(page), "");
        std::string links = xpath(page, "//a/@href");
        if (n > 1) {
            EXPECT_NE(links.find(n == 2 ? "\"orders.htm\"" : "\"orders" + std::to_string(n - 1) + ".htm\""), std::string::npos) << links;
        }
        if (n < *pages) {
            EXPECT_NE(links.find("\"orders" + std::to_string(n + 1) + ".htm\""), std::string::npos) << links;
        }
        EXPECT_EQ(xpath(page, "count(//a)"), std::to_string((n > 1) + (n < *pages)));
        EXPECT_EQ(xpath(page, "string(//a[1])"), n > 1 ? "<<" : ">>");
    }
    EXPECT_NE(xpath(dir.path() / ("orders" + std::to_string(*pages) + ".htm"), "string(//body)").find("Order 00120"), std::string::npos);

    // The label's bar code is a picture beside its page that zbarimg reads.
    const auto labelDir = dir.path() / "label";
    std::filesystem::create_directory(labelDir);
    ASSERT_TRUE(reportOutput()->output(fileRequest(GetParam().kind, labelDir / "LABEL.HTM"), engineRun(*label, nullptr)).ok());
    const std::string src = xpath(labelDir / "LABEL.HTM", "string(//img[1]/@src)");
    ASSERT_EQ(src.rfind("LABEL_1_", 0), 0u) << src;
    for (const auto& name : filesIn(labelDir)) EXPECT_TRUE(name == "LABEL.HTM" || name.rfind("LABEL_1_", 0) == 0) << name;
    EXPECT_EQ(barcodesIn(labelDir / src), "CODE-128:PARCEL-20467\n");
}

INSTANTIATE_TEST_SUITE_P(Kinds, HtmlExport, ::testing::Values(HtmlKind{FileKind::LayeredHtml, "Layered"}, HtmlKind{FileKind::Html, "Flowing"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(HtmlText, EscapesWhatHtmlReadsAsMarkupAndKeepsCodePageLetters) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"a < b & c > d", "a &lt; b &amp; c &gt; d"},
        {"\"quoted\" 'single'", "&quot;quoted&quot; &#39;single&#39;"},
        {"caf\xe9 \x80", "caf\xc3\xa9 \xe2\x82\xac"},
        {"bell\x07", "bell "},
    };
    for (const auto& c : cases) EXPECT_EQ(htmlText(c.in), c.out) << c.in;
    EXPECT_EQ(htmlLinkText("&lt&lt"), "&lt;&lt;");
    EXPECT_EQ(htmlLinkText("&gt;&gt; <"), "&gt;&gt; &lt;");
    EXPECT_EQ(htmlHref("/x/my file&.htm"), "my%20file%26.htm");
}

}  // namespace
}  // namespace qv::test
