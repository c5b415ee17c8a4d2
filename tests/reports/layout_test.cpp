/*
 * Lays out report templates over in-memory tables and checks the draw commands that reach a
 * recording sink. Many templates are built as text: smallReport supplies the page and the detail
 * band, dbText and dbCalc the objects in it, and numbered the rows. loadReport parses the text and
 * runWith runs the engine, returning the pages, the summary and the error. Lengths are thousandths
 * of a millimetre measured from the page's corner, so the 5 mm margins show up as 5000 in the
 * expected positions.
 */
#include "tests/reports/report_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace qv::reports::test {
namespace {

// A small page (100 mm square, 5 mm margins: 90 mm of room) with one detail band; `bands`
// and `extra` fill in the rest.
std::string smallReport(std::string_view detail, std::string_view extra = {}, std::string_view reportProps = {}) {
    // `detail` goes inside the band, so it may begin with the band's properties and go on with
    // objects; `extra` follows the band. `reportProps` comes after the page settings, so a setting
    // repeated there takes the place of the default, as the page height of 0 in the hostile
    // templates does.
    return std::string("object ppReport1: TppReport\n  DataPipeline = plData\n"
                       "  PrinterSetup.mmMarginBottom = 5000\n  PrinterSetup.mmMarginLeft = 5000\n"
                       "  PrinterSetup.mmMarginRight = 5000\n  PrinterSetup.mmMarginTop = 5000\n"
                       "  PrinterSetup.mmPaperHeight = 100000\n  PrinterSetup.mmPaperWidth = 100000\n") +
           std::string(reportProps) + "  object ppDetailBand1: TppDetailBand\n" + std::string(detail) + "  end\n" +
           std::string(extra) + "end\n";
}

std::string dbText(std::string_view name, std::string_view field, Coord top = 0, std::string_view more = {}) {
    // `more` stands last, so it can add a property or replace one given here: the column tests
    // pass a width of 15000 in place of 80000.
    return "object " + std::string(name) + ": TppDBText\nDataField = '" + std::string(field) +
           "'\nmmHeight = 5000\nmmWidth = 80000\nmmTop = " + std::to_string(top) + "\n" + std::string(more) + "end\n";
}

TablePipeline numbered(int rows, std::string name = "plData") {
    TablePipeline p(std::move(name), {"N", "NAME"});
    // Numbers count from 1 and N holds a number, not text, so calculations can use it; the texts
    // are "Name 1", "Name 2" and so on.
    for (int i = 1; i <= rows; ++i) p.addRow({static_cast<double>(i), "Name " + std::to_string(i)});
    return p;
}

TEST(Layout, ListBreaksPagesAndPrintsPageNOfMFromAFirstPass) {
    const auto report = loadReport(templateText("customer_list.rtm"));
    TablePipeline customers("plCustomer", {"NAME"});
    for (int i = 1; i <= 40; ++i) customers.addRow({"Customer " + std::to_string(i)});
    const auto out = runWith(*report, {{"plCustomer", &customers}});
    ASSERT_TRUE(out.error.empty()) << out.error;
    // 90 mm of room less a 10 mm header and a 5 mm footer: 15 details of 5 mm a page.
    ASSERT_EQ(out.sink.pages.size(), 3u);
    // The first page already prints "of 3", which is known only once all pages have been laid out,
    // hence the second pass.
    EXPECT_EQ(out.summary.passes, 2);
    EXPECT_EQ(out.sink.pageCount, 3);
    for (int page = 1; page <= 3; ++page) {
        const auto texts = out.texts(page);
        EXPECT_EQ(texts.front(), "Customers");
        EXPECT_EQ(texts.back(), "Page " + std::to_string(page) + " of 3");
        // The header and the footer add two texts to the details: 15 + 2 on a full page, and on
        // the last 40 - 30 = 10 details + 2.
        EXPECT_EQ(texts.size(), page < 3 ? 17u : 12u);
    }
    // Index 0 is the page header, so index 1 is the first detail of the page: 15 customers went
    // before it.
    EXPECT_EQ(out.texts(2).at(1), "Customer 16");
    const auto* first = findText(out.sink.pages[0], "Customer 1");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->box.top, 15000);  // margin, then the header
    EXPECT_EQ(first->box.left, 5000);
    const auto* footer = findText(out.sink.pages[0], "Page 1 of 3");
    ASSERT_NE(footer, nullptr);
    // The footer stands at the bottom of the room, not below the last detail: 100 mm less the 5 mm
    // margin less its own 5 mm is 90 mm.
    EXPECT_EQ(footer->box.top, 90000);
    // The engine closes the pipeline when the run is over.
    EXPECT_TRUE(customers.isOpen() == false);
}

TEST(Layout, OnePassWhenNothingPrintsThePageCount) {
    const auto report = loadReport(smallReport(dbText("t", "NAME")));
    auto data = numbered(3);
    const auto out = runWith(*report, {{"plData", &data}});
    // No object here asks for the page count, so the layout does not have to be done twice.
    EXPECT_EQ(out.summary.passes, 1);
    EXPECT_EQ(out.allTexts(), (std::vector<std::string>{"Name 1", "Name 2", "Name 3"}));
}

TEST(Layout, InvoiceGroupsOrdersByCustomerWithSubReportItemsAndSums) {
    const auto report = loadReport(templateText("invoice.rtm"));
    InvoiceData d;
    const auto out = runWith(*report, {{"plOrder", &d.orders}, {"plItem", &d.items}});
    ASSERT_TRUE(out.error.empty()) << out.error;
    ASSERT_EQ(out.sink.pages.size(), 1u);
    // Texts come in the order they print, and the sums nest: 10.00 + 20.00 = 30.00 for order 1001,
    // 30.00 + 1,234.50 = 1,264.50 for ACME, and with BOLT's 7.25 the grand total is 1,271.75.
    EXPECT_EQ(out.texts(1), (std::vector<std::string>{
                                "Invoice",
                                "ACME",
                                "1001", "Nails", "10.00", "Screws", "20.00", "30.00", "--",
                                "1002", "Hammer", "1,234.50", "1,234.50", "--",
                                "1,264.50",
                                "BOLT",
                                "1003", "Washer", "7.25", "7.25", "--",
                                "7.25",
                                "Grand total", "1,271.75",
                                "Page 1 of 1",
                            }));
    // The items flow below the order number, indented by the sub-report's left; what shifts
    // relative to the sub-report follows its end.
    const Page& page = out.sink.pages[0];
    const auto* order = findText(page, "1001");
    const auto* nails = findText(page, "Nails");
    const auto* screws = findText(page, "Screws");
    const auto* end = findText(page, "--");
    ASSERT_TRUE(order && nails && screws && end);
    // The first item starts where the 5 mm order number ends, and each following item 5 mm lower.
    EXPECT_EQ(nails->box.top, order->box.top + 5000);
    EXPECT_EQ(nails->box.left, order->box.left + 10000);
    EXPECT_EQ(screws->box.top, nails->box.top + 5000);
    EXPECT_EQ(end->box.top, screws->box.top + 5000 + 5000);  // after the order total
}

TEST(Layout, GroupFootersSumTheirOwnRecordsForEveryCalculationKind) {
    // Group a has the values 1, 2, 3 and group b has 4, 5. A sum not reset by the group would end
    // at 15 instead of 9, and a count at 5 instead of 2.
    const struct {
        const char* kind;
        std::vector<std::string> footers;
    } cases[] = {
        {"dcSum", {"6", "9"}}, {"dcCount", {"3", "2"}}, {"dcMin", {"1", "4"}},
        {"dcMax", {"3", "5"}}, {"dcAverage", {"2", "4.5"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        const std::string group = std::string("object g: TppGroup\nBreakName = 'K'\nobject gh: TppGroupHeaderBand\nmmHeight = 0\nend\n"
                                              "object gf: TppGroupFooterBand\nmmHeight = 5000\nobject calc: TppDBCalc\n"
                                              "DataField = 'V'\nResetGroup = g\nDBCalcType = ") +
                                  c.kind + "\nmmHeight = 5000\nmmWidth = 20000\nend\nend\nend\n";
        // The detail band is empty and has no height, and the group header holds no object, so the
        // texts of the run are the two footers and nothing else.
        const auto report = loadReport(smallReport("mmHeight = 0\n", group));
        TablePipeline data("plData", {"K", "V"});
        for (double v : {1.0, 2.0, 3.0}) data.addRow({"a", v});
        for (double v : {4.0, 5.0}) data.addRow({"b", v});
        const auto out = runWith(*report, {{"plData", &data}});
        EXPECT_EQ(out.allTexts(), c.footers);
    }
}

std::string dbCalc(std::string_view name, std::string_view kind, std::string_view more = {}) {
    // The field is N, so this goes with the tables made by numbered.
    return "object " + std::string(name) + ": TppDBCalc\nDataField = 'N'\nDBCalcType = " + std::string(kind) +
           "\nmmHeight = 5000\nmmWidth = 20000\n" + std::string(more) + "end\n";
}

TEST(Layout, PageResetCalculationsStartAgainOnEveryPage) {
    // 17 details of 5 mm above a 5 mm footer: records 1-17 on page 1, 18-20 on page 2.
    const struct {
        const char* props;
        const char* kind;
        std::vector<std::string> footers;
    } cases[] = {
        {"ResetPage = True\n", "dcCount", {"17", "3"}},
        {"ResetPage = True\n", "dcSum", {"153", "57"}},
        {"ResetPage = True\n", "dcMin", {"1", "18"}},
        {"ResetPage = True\n", "dcMax", {"17", "20"}},
        {"", "dcCount", {"17", "20"}},
        {"", "dcSum", {"153", "210"}},
    };
    // The records 1 to 17 add up to 153 and 18 to 20 to 57. Without ResetPage the second footer
    // goes on from the first: 153 + 57 = 210.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.props) + c.kind);
        const std::string footer = "object f: TppFooterBand\nmmHeight = 5000\n" + dbCalc("calc", c.kind, c.props) + "end\n";
        const auto report = loadReport(smallReport("mmHeight = 5000\n" + dbText("t", "N"), footer));
        auto data = numbered(20);
        const auto out = runWith(*report, {{"plData", &data}});
        ASSERT_EQ(out.sink.pages.size(), 2u);
        // Record 18 finds no room on this page and belongs to the next one, so the footer here
        // must not include it: 17 records, not 18.
        EXPECT_EQ(out.texts(1).back(), c.footers[0]);
        EXPECT_EQ(out.texts(2).back(), c.footers[1]);
        EXPECT_EQ(out.texts(2).front(), "18");
    }
}

TEST(Layout, PageResetRunningCountInTheDetailRestartsWithThePage) {
    const std::string detail = "mmHeight = 5000\n" + dbCalc("calc", "dcCount", "ResetPage = True\n");
    const auto report = loadReport(smallReport(detail));
    auto data = numbered(20);
    const auto out = runWith(*report, {{"plData", &data}});
    ASSERT_EQ(out.sink.pages.size(), 2u);
    const auto first = out.texts(1), second = out.texts(2);
    // Without a footer the 90 mm hold 18 details of 5 mm, and the records 19 and 20 count from 1
    // again on the second page.
    ASSERT_EQ(first.size(), 18u);
    EXPECT_EQ(first.front(), "1");
    EXPECT_EQ(first.back(), "18");
    EXPECT_EQ(second, (std::vector<std::string>{"1", "2"}));
}

TEST(Layout, GroupOptionsStartPagesAndReprintHeaders) {
    const std::string group =
        "object g: TppGroup\nBreakName = 'K'\nNewPage = True\nobject gh: TppGroupHeaderBand\nmmHeight = 5000\n" +
        dbText("head", "K") + "end\nobject gf: TppGroupFooterBand\nmmHeight = 0\nend\nend\n";
    const auto report = loadReport(smallReport("mmHeight = 10000\n" + dbText("n", "NAME"), group));
    TablePipeline data("plData", {"K", "NAME"});
    for (int i = 0; i < 10; ++i) data.addRow({"a", "a" + std::to_string(i)});
    data.addRow({"b", "b0"});
    const auto out = runWith(*report, {{"plData", &data}});
    // 9 details of 10 mm fit under the 5 mm header; the tenth goes on under a reprinted
    // header; group b starts a page of its own.
    ASSERT_EQ(out.sink.pages.size(), 3u);
    // The header and eight details: the 85 mm below the header hold eight bands of 10 mm, so a0 to
    // a7 print here and a8 opens the next page.
    EXPECT_EQ(out.texts(1).size(), 9u);
    EXPECT_EQ(out.texts(2), (std::vector<std::string>{"a", "a8", "a9"}));
    // Page 2 has 65 mm left after its header and two details, so it is NewPage and not lack of
    // room that moves b on.
    EXPECT_EQ(out.texts(3), (std::vector<std::string>{"b", "b0"}));
}

TEST(Layout, KeepTogetherMovesAGroupThatFitsOnAFreshPage) {
    const std::string group = "object g: TppGroup\nBreakName = 'K'\nKeepTogether = True\nReprintOnSubsequentPage = False\n"
                              "object gh: TppGroupHeaderBand\nmmHeight = 5000\n" +
                              dbText("head", "K") + "end\nobject gf: TppGroupFooterBand\nmmHeight = 0\nend\nend\n";
    const auto report = loadReport(smallReport("mmHeight = 10000\n" + dbText("n", "NAME"), group));
    TablePipeline data("plData", {"K", "NAME"});
    for (int i = 0; i < 5; ++i) data.addRow({"a", "a" + std::to_string(i)});
    for (int i = 0; i < 4; ++i) data.addRow({"b", "b" + std::to_string(i)});
    const auto out = runWith(*report, {{"plData", &data}});
    // Without KeepTogether the 35 mm left would take b's header and three of its four details. The
    // group moves as a whole since its 45 mm fit into the 90 mm of a fresh page.
    ASSERT_EQ(out.sink.pages.size(), 2u);
    EXPECT_EQ(out.texts(1).size(), 6u);  // a and its five; b (45 mm) does not fit the 35 mm left
    EXPECT_EQ(out.texts(2).front(), "b");
}

TEST(Layout, StretchingMemoGrowsItsBandAndShiftsWhatFollows) {
    const std::string detail =
        "PrintHeight = phDynamic\nmmHeight = 12000\n"
        "object m1: TppDBMemo\nDataField = 'TEXT'\nStretch = True\nmmHeight = 5000\nmmWidth = 80000\nend\n"
        "object m2: TppMemo\nLines.Strings = (\n'after')\nStretch = True\nShiftRelativeTo = m1\nmmTop = 6000\nmmHeight = 5000\nmmWidth = 80000\nend\n"
        "object below: TppLabel\nCaption = 'below'\nShiftWithParent = True\nmmTop = 11000\nmmHeight = 1000\nmmWidth = 20000\nend\n"
        "object fixed: TppLabel\nCaption = 'fixed'\nmmTop = 0\nmmLeft = 85000\nmmHeight = 4000\nmmWidth = 5000\nend\n";
    const auto report = loadReport(smallReport(detail));
    TablePipeline data("plData", {"TEXT"});
    data.addRow({std::string("one\r\ntwo\r\nthree")});
    data.addRow({std::string("x")});
    const auto out = runWith(*report, {{"plData", &data}});
    const Page& page = out.sink.pages.at(0);
    // No object in the template sets a font, so its lines have the height of the default Font. The
    // expected values are written in terms of it and hold whatever the text measure returns.
    const Coord line = defaultTextMeasure().lineHeight(Font{});
    const auto& texts = out.texts(1);
    ASSERT_EQ(texts.at(0), "one\ntwo\nthree");
    const TextCommand* memo = nullptr;
    for (const auto& c : page.commands)
        if (const auto* t = std::get_if<TextCommand>(&c); t && t->lines.size() == 3) memo = t;
    ASSERT_NE(memo, nullptr);
    // The memo's designed 5 mm do not count once it stretches: its height is that of its three
    // lines.
    EXPECT_EQ(memo->box.height, 3 * line);
    const auto* after = findText(page, "after");
    // Commands follow the order of the objects in the band: m1, m2, below, fixed.
    const auto* below = std::get_if<TextCommand>(&page.commands.at(2));
    const auto* fixed = findText(page, "fixed");
    ASSERT_TRUE(after && below && fixed);
    // By design m2 starts 1 mm under the bottom of m1 (6000 against 5000). It moves down with that
    // bottom, so the gap of 1000 stays.
    EXPECT_EQ(after->box.top, memo->box.top + 3 * line + 1000);
    // The band grew by the lower memo's growth; the label moved down as much.
    const Coord growth = (6000 + 3 * line - 5000 + line) - 11000;
    // The memos end at 6000 + 3 lines - 5000 + 1 line in place of the designed 11000, and that
    // difference is the growth. ShiftWithParent adds it to the label's own top of 11000.
    EXPECT_EQ(below->box.top, memo->box.top + 11000 + growth);
    // Nothing ties this label to the band's growth or to a memo, so it keeps its place.
    EXPECT_EQ(fixed->box.top, memo->box.top);
    // The second record starts below the grown band and shrinks to its one line.
    const TextCommand* second = nullptr;
    for (const auto& c : page.commands)
        if (const auto* t = std::get_if<TextCommand>(&c); t && t->lines == std::vector<std::string>{"x"}) second = t;
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->box.top, memo->box.top + 12000 + growth);
}

std::string numberedLines(int from, int count) {
    std::string text;
    // Line breaks go between the lines and not after the last: from 1, count 3 gives "l1", "l2"
    // and "l3" with two breaks. A closing break would read as one more, empty line.
    for (int i = from; i < from + count; ++i) text += (text.empty() ? "l" : "\r\nl") + std::to_string(i);
    return text;
}

TEST(Layout, StretchingMemoTallerThanTheRoomLeftContinuesOnTheNextPage) {
    const Coord line = defaultTextMeasure().lineHeight(Font{});
    // The division drops the remainder, so this counts only lines that fit whole.
    const int perPage = static_cast<int>(90000 / line);  // lines of a page with nothing else on it
    // Each record prints its memo and then an "after" line, which decides the page counts: perPage
    // - 1 lines and "after" fill one page exactly, while perPage lines below "first" and its
    // "after" need a second one.
    const struct {
        const char* name;
        std::vector<std::string> records;
        std::size_t pages;
    } cases[] = {
        {"from the top of a page", {numberedLines(1, perPage + 3)}, 2},
        {"over three pages", {numberedLines(1, 2 * perPage + 1)}, 3},
        {"after another record", {"first", numberedLines(1, perPage)}, 2},
        {"a page with its last line", {numberedLines(1, perPage - 1)}, 1},
    };
    // The band and the memo start at 1 mm and the second memo at no height at all, so what takes
    // room on the page is the printed lines.
    const std::string detail =
        "PrintHeight = phDynamic\nmmHeight = 1000\n"
        "object m: TppDBMemo\nDataField = 'TEXT'\nStretch = True\nmmHeight = 1000\nmmWidth = 80000\nend\n"
        "object a: TppMemo\nLines.Strings = (\n'after')\nStretch = True\nShiftRelativeTo = m\nmmTop = 1000\nmmHeight = 0\nmmWidth = 80000\nend\n";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto report = loadReport(smallReport(detail));
        TablePipeline data("plData", {"TEXT"});
        for (const auto& r : c.records) data.addRow({r});
        const auto out = runWith(*report, {{"plData", &data}});
        ASSERT_TRUE(out.error.empty()) << out.error;
        EXPECT_EQ(out.sink.pages.size(), c.pages);
        // Every line prints once, in order, inside the page's room; "after" follows the last.
        std::vector<std::string> printed, expected{};
        // Splits each record at its line breaks as the memo should. The last piece has no break
        // after it and ends the loop; then comes the record's own "after".
        for (const auto& r : c.records) {
            std::size_t at = 0;
            while (true) {
                const std::size_t end = r.find("\r\n", at);
                expected.push_back(r.substr(at, end == std::string::npos ? std::string::npos : end - at));
                if (end == std::string::npos) break;
                at = end + 2;
            }
            expected.push_back("after");
        }
        Coord lastBottom = 0;
        for (const auto& page : out.sink.pages)
            for (const auto& command : page.commands) {
                const auto& t = std::get<TextCommand>(command);
                EXPECT_GE(t.box.top, 5000);
                // The room ends at 100 mm less the 5 mm margin, so a part must break before 95000
                // and not run into the margin.
                EXPECT_LE(t.box.bottom(), 95000);
                // A part is a whole number of lines high: a page break never cuts a line in two.
                EXPECT_EQ(t.box.height, static_cast<Coord>(t.lines.size()) * line);
                printed.insert(printed.end(), t.lines.begin(), t.lines.end());
                lastBottom = t.box.bottom();
            }
        // Comparing the full lists in order catches a line lost at a page break as well as one
        // printed on both sides of it.
        EXPECT_EQ(printed, expected);
        EXPECT_GT(lastBottom, 5000);
    }
    // The memo that starts below a record takes the room left on that page first.
    const auto report = loadReport(smallReport(detail));
    TablePipeline data("plData", {"TEXT"});
    data.addRow({std::string("first")});
    data.addRow({numberedLines(1, perPage)});
    const auto out = runWith(*report, {{"plData", &data}});
    ASSERT_EQ(out.sink.pages.size(), 2u);
    const TextCommand* first = nullptr;
    for (const auto& command : out.sink.pages[0].commands)
        if (const auto* t = std::get_if<TextCommand>(&command); t && !t->lines.empty() && t->lines.front() == "l1") first = t;
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->box.top, 5000 + 2 * line);  // below "first" and its "after"
    // Two lines of the page are taken, so perPage - 2 lines of the memo print here and the last
    // two go on to the next page.
    EXPECT_EQ(first->lines.size(), static_cast<std::size_t>((90000 - 2 * line) / line));
}

TEST(Layout, AMemoLineTallerThanAPageIsClippedOnceAndTheRunEnds) {
    const std::string detail =
        "PrintHeight = phDynamic\nmmHeight = 1000\nobject m: TppDBMemo\nDataField = 'TEXT'\nStretch = True\n"
        "Font.Size = 400\nmmHeight = 1000\nmmWidth = 80000\nend\n";
    // A line of 400 points is about 141 mm high, more than the 90 mm of room, so no fresh page
    // could ever hold one whole.
    const auto report = loadReport(smallReport(detail));
    TablePipeline data("plData", {"TEXT"});
    data.addRow({std::string("a\r\nb\r\nc")});
    data.addRow({std::string("d")});
    const auto out = runWith(*report, {{"plData", &data}});
    ASSERT_TRUE(out.error.empty()) << out.error;
    // The first record takes one page although it has three lines. Were each line, or each failed
    // attempt to fit one, to ask for another page, there would be more than two.
    ASSERT_EQ(out.sink.pages.size(), 2u);
    for (const auto& page : out.sink.pages) {
        ASSERT_EQ(page.commands.size(), 1u);
        const auto& t = std::get<TextCommand>(page.commands[0]);
        // The clip is cut to the page's room, from margin to margin, whatever the height of the
        // text.
        EXPECT_EQ(t.clip.top, 5000);
        EXPECT_EQ(t.clip.bottom(), 95000);
    }
    EXPECT_EQ(std::get<TextCommand>(out.sink.pages[1].commands[0]).lines, (std::vector<std::string>{"d"}));
}

TEST(Layout, StaticBandKeepsItsHeightAndClipsWhatStretches) {
    const std::string detail =
        "mmHeight = 6000\nobject m: TppMemo\nLines.Strings = (\n'1'\n'2'\n'3')\nStretch = True\nmmHeight = 5000\nmmWidth = 80000\nend\n";
    const auto report = loadReport(smallReport(detail));
    auto data = numbered(2);
    const auto out = runWith(*report, {{"plData", &data}});
    const auto& t0 = std::get<TextCommand>(out.sink.pages.at(0).commands.at(0));
    const auto& t1 = std::get<TextCommand>(out.sink.pages.at(0).commands.at(1));
    // The band does not ask for phDynamic, so the next record starts 6 mm down even though the
    // memo has stretched to three lines.
    EXPECT_EQ(t1.box.top - t0.box.top, 6000);
    // The clip ends with the band, which keeps the extra lines off the record below.
    EXPECT_EQ(t0.clip.height, 6000);
}

TEST(Layout, BandTallerThanThePageIsClippedOntoAPageOfItsOwn) {
    const auto report = loadReport(smallReport("mmHeight = 250000\n" + dbText("t", "NAME")));
    auto data = numbered(3);
    const auto out = runWith(*report, {{"plData", &data}});
    ASSERT_TRUE(out.error.empty());
    // A band of 250 mm fits on no page, so the engine must print it clipped on a fresh one and go
    // on; looking for a page that is large enough would not end.
    ASSERT_EQ(out.sink.pages.size(), 3u);
    for (const auto& page : out.sink.pages) EXPECT_EQ(pageTexts(page).size(), 1u);
}

// The bands that start a page (the page header, a group header reprinted there) cannot start
// pages themselves: a section sub-report in one prints in place as a child does, and a break
// a child there asks for is not taken. Each page would otherwise start the next from its start.
TEST(Layout, BandsThatStartAPageStartNoPagesThemselves) {
    // The caption is part of the object's name, so labels with different captions have different
    // names within a report.
    auto label = [](std::string_view caption) {
        return "object l" + std::string(caption) + ": TppLabel\nCaption = '" + std::string(caption) +
               "'\nmmHeight = 3000\nmmWidth = 20000\nend\n";
    };
    // `behavior` decides whether the child report starts pages of its own (pbSection) or prints in
    // place (pbChild).
    auto subReport = [](std::string_view behavior, std::string_view child) {
        return "object s: TppSubReport\nPrintBehavior = " + std::string(behavior) +
               "\nmmHeight = 5000\nmmWidth = 80000\nobject cr: TppChildReport\n" + std::string(child) + "end\nend\n";
    };
    auto groupHeaderWith = [](const std::string& content) {
        return "object g: TppGroup\nBreakName = 'K'\nobject gh: TppGroupHeaderBand\nmmHeight = 5000\n" + content + "end\nend\n";
    };
    // Below a 5 mm header, 85 mm hold four details of 20 mm, so the ten records split into 4, 4
    // and 2 in each case.
    const std::string detail = "mmHeight = 20000\n" + dbText("n", "NAME");
    // In the second case the group header first prints when the group begins, not as the start of
    // a page, so its section takes page 1 for itself. When the header is reprinted on the later
    // pages, "sec" stands in place above the details. The section that prints nothing gets no page
    // even the first time.
    const struct {
        std::string name;
        std::string extra;
        std::vector<std::vector<std::string>> pages;
    } cases[] = {
        {"a section that prints nothing in a reprinted group header",
         groupHeaderWith(subReport("pbSection", "object d2: TppDetailBand\nVisible = False\nend\n")),
         {{"r0", "r1", "r2", "r3"}, {"r4", "r5", "r6", "r7"}, {"r8", "r9"}}},
        {"a section in a reprinted group header",
         groupHeaderWith(subReport("pbSection", "object d2: TppDetailBand\nmmHeight = 3000\n" + label("sec") + "end\n")),
         {{"sec"}, {"r0", "r1", "r2", "r3"}, {"sec", "r4", "r5", "r6", "r7"}, {"sec", "r8", "r9"}}},
        {"a page header's child that asks for new pages",
         "object h: TppHeaderBand\nmmHeight = 5000\n" +
             subReport("pbChild", "DataPipeline = plTwo\nobject t: TppTitleBand\nNewPage = True\nmmHeight = 3000\n" + label("t") +
                                      "end\nobject d2: TppDetailBand\nmmHeight = 0\nend\nobject g2: TppGroup\nBreakName = 'K'\n"
                                      "NewPage = True\nobject gh2: TppGroupHeaderBand\nmmHeight = 0\nend\nend\n") +
             "end\n",
         {{"t", "r0", "r1", "r2", "r3"}, {"t", "r4", "r5", "r6", "r7"}, {"t", "r8", "r9"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto report = loadReport(smallReport(detail, c.extra));
        TablePipeline data("plData", {"K", "NAME"});
        for (int i = 0; i < 10; ++i) data.addRow({"a", "r" + std::to_string(i)});
        // Two rows with different values of K make the child's group break, so its NewPage really
        // asks for a page in the header, in addition to the one its title asks for.
        TablePipeline two("plTwo", {"K"});
        two.addRow({"x"});
        two.addRow({"y"});
        const auto out = runWith(*report, {{"plData", &data}, {"plTwo", &two}});
        ASSERT_TRUE(out.error.empty()) << out.error;
        ASSERT_EQ(out.sink.pages.size(), c.pages.size());
        // The page argument of texts() counts from 1, the expected lists from 0.
        for (std::size_t p = 0; p < c.pages.size(); ++p) EXPECT_EQ(out.texts(static_cast<int>(p + 1)), c.pages[p]) << "page " << p + 1;
    }
}

TEST(Layout, HostileTemplatesEndWithAnErrorOrAGuardedLayout) {
    std::string million;
    // Two characters for each of the million lines.
    million.reserve(2'000'000);
    for (int i = 0; i < 1'000'000; ++i) million += "x\n";
    // The report properties of the first two cases come after smallReport's own page settings and
    // replace them. PageLimit ends a run early without an error: five details of 90 mm would take
    // five pages, and two are laid out.
    const struct {
        std::string name;
        std::string report;
        std::string error;  // empty: lays out
        // The largest number of pages allowed when the layout succeeds; the huge bands may take
        // one for each of the five records.
        std::size_t maxPages;
    } cases[] = {
        {"page height 0", smallReport("mmHeight = 5000\n", "", "PrinterSetup.mmPaperHeight = 0\n"), "no size", 0},
        {"margins fill the page", smallReport("mmHeight = 5000\n", "", "PrinterSetup.mmMarginTop = 60000\nPrinterSetup.mmMarginBottom = 60000\n"), "no room", 0},
        {"negative sizes", smallReport("mmHeight = -5000\n" + dbText("t", "NAME", -3000, "mmWidth = -10\nmmLeft = -2147483648\n")), "", 1},
        {"huge band", smallReport("mmHeight = 2147483647\n" + dbText("t", "NAME")), "", 5},
        {"header taller than the page",
         smallReport("mmHeight = 5000\n" + dbText("t", "NAME"), "object h: TppHeaderBand\nmmHeight = 500000\nend\n"), "", 5},
        {"page limit", smallReport("mmHeight = 90000\n", "", "PageLimit = 2\n"), "", 2},
        {"shift chain that loops",
         smallReport("PrintHeight = phDynamic\nmmHeight = 5000\nobject a: TppMemo\nShiftRelativeTo = b\nStretch = True\nmmHeight = 1000\nmmWidth = 1000\nend\n"
                     "object b: TppMemo\nShiftRelativeTo = a\nStretch = True\nmmHeight = 1000\nmmWidth = 1000\nend\n"),
         "", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto report = loadReport(c.report);
        auto data = numbered(5);
        const auto out = runWith(*report, {{"plData", &data}});
        if (!c.error.empty()) {
            EXPECT_NE(out.error.find(c.error), std::string::npos) << out.error;
            // The error has to come before the first page is sent, so a device is not left with
            // part of a report.
            EXPECT_TRUE(out.sink.pages.empty());
        } else {
            EXPECT_TRUE(out.error.empty()) << out.error;
            EXPECT_GE(out.sink.pages.size(), 1u);
            EXPECT_LE(out.sink.pages.size(), c.maxPages);
        }
    }
    // A memo of a million lines continues from page to page, each showing what one page can
    // of it, until kMaxMemoPages pages' height of it has printed.
    const auto report = loadReport(smallReport(
        "PrintHeight = phDynamic\nmmHeight = 5000\nobject m: TppDBMemo\nDataField = 'NAME'\nStretch = True\nmmHeight = 5000\nmmWidth = 80000\nend\n"));
    TablePipeline data("plData", {"NAME"});
    data.addRow({million});
    data.addRow({std::string("short")});
    const auto out = runWith(*report, {{"plData", &data}});
    const auto pages = out.sink.pages.size();
    // More than the limit, since the record after the memo prints too; the upper bound shows that
    // the rest of the million lines was dropped.
    ASSERT_GT(pages, static_cast<std::size_t>(kMaxMemoPages));
    ASSERT_LT(pages, static_cast<std::size_t>(2 * kMaxMemoPages));
    // The last page is left out because it holds the second record; p + 1 < pages also avoids
    // subtracting from an unsigned count.
    for (std::size_t p = 0; p + 1 < pages; ++p) {
        ASSERT_EQ(out.sink.pages[p].commands.size(), 1u);
        const auto& memo = std::get<TextCommand>(out.sink.pages[p].commands[0]);
        EXPECT_GE(memo.lines.size(), 1u);
        // One more than the whole lines that fit is allowed.
        EXPECT_LE(memo.lines.size(), 90000 / defaultTextMeasure().lineHeight(Font{}) + 1);
    }
    // Cutting the memo off ends that record only: the next one still prints.
    EXPECT_EQ(out.texts(static_cast<int>(pages)).back(), "short");
}

// A pipeline whose TraverseBy never moves: the report must still end.
class StuckPipeline final : public Pipeline {
public:
    void OpenDataSet() override {}
    void CloseDataSet() override {}
    bool CheckBOF() override { return false; }
    // The end never comes and the bookmark below never changes, so an engine that waits for
    // CheckEOF alone would read this one record for ever.
    bool CheckEOF() override { return false; }
    void GotoFirstRecord() override {}
    void GotoLastRecord() override {}
    void TraverseBy(std::int32_t) override {}
    std::int32_t GetBookmark() override { return 1; }
    void GotoBookmark(std::int32_t) override {}
    std::string GetDataSetName() override { return "stuck"; }
    FieldValue GetFieldValue(std::string_view) override { return std::string("same"); }
    std::string GetFieldAsString(std::string_view) override { return "same"; }
    double GetFieldAsDouble(std::string_view) override { return 0; }
};

TEST(Layout, APipelineThatNeverMovesOnEndsTheReport) {
    // With a band of no height the page never fills up, so neither running out of room nor a limit
    // on pages could end the loop.
    const auto report = loadReport(smallReport("mmHeight = 0\n" + dbText("t", "NAME")));
    StuckPipeline stuck;
    const auto out = runWith(*report, {{"plData", &stuck}});
    EXPECT_EQ(out.allTexts(), (std::vector<std::string>{"same"}));
}

TEST(Layout, WithoutAPipelineTheDetailPrintsOnce) {
    const auto report = loadReport(smallReport("mmHeight = 5000\nobject l: TppLabel\nCaption = 'once'\nmmHeight = 5000\nend\n"));
    // The template names plData, but the run is given no pipeline: the detail then prints a single
    // time, not zero times.
    const auto out = runWith(*report, {});
    EXPECT_EQ(out.allTexts(), (std::vector<std::string>{"once"}));
}

TEST(Layout, OnPrintSteersEachComponentRowByRow) {
    const std::string detail = "mmHeight = 5000\nobject LABEL1: TppLabel\nCaption = 'shown'\nOnPrint = PrintCheck\n"
                               "mmHeight = 5000\nmmWidth = 20000\nend\n" + dbText("t", "NAME", 0, "mmLeft = 30000\n");
    const auto report = loadReport(smallReport(detail));
    TablePipeline data("plData", {"NAME", "LABEL1", "LABEL1FS"});
    data.addRow({std::string("r1"), std::string("ON"), std::string("8")});
    data.addRow({std::string("r2"), std::string("OFF"), std::string("")});
    data.addRow({std::string("r3"), std::string(""), std::string("")});
    data.addRow({std::string("r4"), std::string("on"), std::string("14")});
    EngineSetup setup;
    std::vector<std::string> calls;
    // The handler reads the table's current row, so it depends on being called while that record
    // is the one printing. The field named after the component switches it on or off, and the one
    // with FS added sets its font size; an empty field leaves the state as it was.
    setup.onPrint = [&](PrintEvent& e) {
        calls.push_back(e.component.name + ":" + e.component.onPrint);
        const std::string show = data.GetFieldAsString(e.component.name);
        if (!show.empty()) e.state.visible = show == "ON" || show == "on";
        const std::string size = data.GetFieldAsString(e.component.name + "FS");
        if (!size.empty()) e.state.font.size = std::stoi(size);
    };
    const auto out = runWith(*report, {{"plData", &data}}, setup);
    // Hidden stays hidden on a row that says nothing.
    EXPECT_EQ(out.allTexts(), (std::vector<std::string>{"shown", "r1", "r2", "r3", "shown", "r4"}));
    // One call for each row, also for the row where the label is hidden, and none for the text
    // without an OnPrint. A second layout pass would double the number.
    EXPECT_EQ(calls.size(), 4u);
    const Page& page = out.sink.pages.at(0);
    std::vector<int> sizes;
    for (const auto& c : page.commands)
        if (const auto* t = std::get_if<TextCommand>(&c); t && t->lines.at(0) == "shown") sizes.push_back(t->font.size);
    // The rows r2 and r3 print no label, so just the sizes set by r1 and r4 appear.
    EXPECT_EQ(sizes, (std::vector<int>{8, 14}));
}

TEST(Layout, SystemVariablesPrintDateTimeAndPages) {
    const struct {
        const char* varType;
        const char* format;
        const char* expected;
    } cases[] = {
        {"vtDate", "", "03/07/2024"},
        {"vtDate", "d.m.yy", "7.3.24"},
        {"vtTime", "", "14:05:09"},
        {"vtTime", "h:nn am/pm", "2:05 PM"},
        {"vtPrintDateTime", "", "03/07/2024 14:05:09"},
        {"vtPageNo", "", "1"},
        {"vtPageCount", "", "1"},
        {"vtPageNoDesc", "", "Page 1 of 1"},
        {"vtPageSet", "", "1 of 1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.varType) + " " + c.format);
        const auto report = loadReport(smallReport(std::string("mmHeight = 5000\nobject v: TppSystemVariable\nVarType = ") + c.varType +
                                                   "\nDisplayFormat = '" + c.format + "'\nmmHeight = 5000\nmmWidth = 50000\nend\n"));
        EngineSetup setup;
        // A fixed time keeps the expected texts independent of the clock: 7 March 2024, 14:05:09.
        setup.printTime = {2024, 3, 7, 14, 5, 9};
        const auto out = runWith(*report, {}, setup);
        // No pipeline is given, so the detail prints once on one page, which is why each page
        // number and count is 1. In the formats m is the month and nn the minutes, and am/pm turns
        // 14 into 2.
        EXPECT_EQ(out.allTexts(), (std::vector<std::string>{c.expected}));
    }
}

TEST(Layout, ShapesLinesImagesAndBarCodesBecomeTheirCommands) {
    const std::string detail =
        "mmHeight = 20000\n"
        "object s: TppShape\nShape = stCircle\nBrush.Color = clRed\nmmWidth = 20000\nmmHeight = 10000\nend\n"
        "object l: TppLine\nPosition = lpLeft\nStyle = lsDouble\nWeight = 2\nmmLeft = 30000\nmmHeight = 10000\nmmWidth = 1000\nend\n"
        "object i: TppImage\nPicture.Data = {0A544A504547496D61676503000000FFD8FF}\nmmLeft = 40000\nmmHeight = 5000\nmmWidth = 5000\nend\n"
        "object b: TppBarCode\nData = '12345'\nBarCodeType = bcCode128\nmmLeft = 50000\nmmHeight = 10000\nmmWidth = 30000\nend\n";
    const auto report = loadReport(smallReport(detail));
    const auto out = runWith(*report, {});
    const auto& commands = out.sink.pages.at(0).commands;
    // One command for each object, in the order they stand in the band; the checks below go by
    // that order.
    ASSERT_EQ(commands.size(), 4u);
    const auto& shape = std::get<ShapeCommand>(commands[0]);
    EXPECT_EQ(shape.kind, ShapeKind::Ellipse);
    // A circle in a frame of 20 by 10 mm takes the shorter side as its diameter and sits in the
    // middle: (20 - 10) / 2 = 5 mm from the frame's left edge, which itself is 5 mm in.
    EXPECT_EQ(shape.box, (Box{5000 + 5000, 5000, 10000, 10000}));
    EXPECT_EQ(shape.brush.color, core::clRed);
    const auto& line = std::get<LineCommand>(commands[1]);
    // lpLeft draws along the frame's left edge, so both ends have the same x, 5 mm of margin + 30
    // mm, and the line is as long as the frame is high.
    EXPECT_EQ(line.x1, 35000);
    EXPECT_EQ(line.x2, 35000);
    EXPECT_EQ(line.y2 - line.y1, 10000);
    EXPECT_TRUE(line.doubleLine);
    EXPECT_EQ(line.thickness, pointsToCoord(2));
    const auto& image = std::get<ImageCommand>(commands[2]);
    // The template's picture data is parted into the name of its class and the bare bytes of the
    // image.
    EXPECT_EQ(image.format, "TJPEGImage");
    EXPECT_EQ(image.bytes, "\xFF\xD8\xFF");
    const auto& bar = std::get<BarcodeCommand>(commands[3]);
    EXPECT_EQ(bar.value, "12345");
    EXPECT_EQ(bar.symbology, "bcCode128");
}

TEST(Layout, DataCheckBoxesPrintCheckedFromTheirFieldsValue) {
    // Texts count whatever their case and the blanks around them, but as whole words: TRUTH is not
    // TRUE. A number is true when it is not zero, also when negative, and a missing or empty value
    // is false.
    const struct {
        FieldValue value;
        bool checked;
    } cases[] = {
        {std::string("T"), true},     {std::string("t"), true},      {std::string("Y"), true},
        {std::string("yes"), true},   {std::string("TRUE"), true},   {std::string(" True "), true},
        {std::string("1"), true},     {1.0, true},                   {-2.0, true},
        {std::string("F"), false},    {std::string("N"), false},     {std::string("FALSE"), false},
        {std::string("0"), false},    {0.0, false},                  {std::string(), false},
        {std::monostate{}, false},    {std::string("TRUTH"), false}, {std::string("X"), false},
    };
    // The table's field is FLAG, without the "{1}" that the DataField carries; the boxes must
    // still find their value.
    const std::string detail = "mmHeight = 5000\nobject cb: TppDBCheckBox\nDataField = 'FLAG{1}'\nFont.Color = clRed\n"
                               "mmLeft = 2000\nmmTop = 1000\nmmWidth = 4000\nmmHeight = 3000\nend\n";
    const auto report = loadReport(smallReport(detail));
    TablePipeline data("plData", {"FLAG"});
    for (const auto& c : cases) data.addRow({c.value});
    const auto out = runWith(*report, {{"plData", &data}});
    ASSERT_TRUE(out.error.empty()) << out.error;
    // The 18 cases of 5 mm fill the 90 mm of room exactly. One more case would go to a second page
    // and fail here, so the band must become lower if cases are added.
    ASSERT_EQ(out.sink.pages.size(), 1u);
    const auto& commands = out.sink.pages[0].commands;
    ASSERT_EQ(commands.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        const auto* box = std::get_if<CheckBoxCommand>(&commands[i]);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->checked, cases[i].checked);
        EXPECT_EQ(box->color, core::clRed);
        // The margin plus the box's own offset gives 5000 + 2000 and 5000 + 1000, and each record
        // stands one band height of 5000 lower.
        EXPECT_EQ(box->box, (Box{7000, 6000 + static_cast<Coord>(i) * 5000, 4000, 3000}));
    }
}

struct Placed {
    int page;
    Coord left, top;
};

// Where "Name n" (from 1) printed; page 0 when nowhere.
Placed placedAt(const RunOutput& out, int n) {
    // Pages are searched in order, so the first place found counts; page numbers are given from 1,
    // which leaves 0 free for "not found".
    for (std::size_t p = 0; p < out.sink.pages.size(); ++p)
        if (const auto* t = findText(out.sink.pages[p], "Name " + std::to_string(n)))
            return {static_cast<int>(p) + 1, t->box.left, t->box.top};
    return {0, 0, 0};
}

TEST(Layout, DetailColumnsRunDownThenAcrossOrAcrossThenDown) {
    // 90 mm of room from (5, 5) mm; three columns; details of 10 mm: nine a column.
    const struct {
        const char* name;
        std::string reportProps, bandProps;
        int records;
        Coord columnWidth;
        // Three columns of nine make 27 records a page. The record of index 10 stands, going down,
        // in column 10 / 9 = 1 and row 10 % 9 = 1, at (35000, 15000); going across, in column 10 %
        // 3 = 1 and row 10 / 3 = 3, at (35000, 35000).
        std::function<Placed(int)> where;  // from the record's index, from 0
    } cases[] = {
        {"down then across", "  Columns = 3\n", "", 30, 30000,
         [](int i) { return Placed{1 + i / 27, 5000 + (i % 27) / 9 * 30000, 5000 + i % 9 * 10000}; }},
        {"across then down", "  Columns = 3\n", "ColumnTraversal = ctLeftToRight\n", 30, 30000,
         [](int i) { return Placed{1 + i / 27, 5000 + i % 3 * 30000, 5000 + (i % 27) / 3 * 10000}; }},
        {"positions and width", "  Columns = 3\n  Units = utMillimeters\n  mmColumnWidth = 20000\n"
                                "  ColumnPositions.Strings = (\n    '0'\n    '40'\n    '65')\n",
         "", 20, 20000,
         [](int i) {
             // Positions count from the left margin and need not be evenly spaced; the 20 records
             // fill two columns and put two in the third.
             const Coord at[] = {0, 40000, 65000};
             return Placed{1, 5000 + at[i / 9], 5000 + i % 9 * 10000};
         }},
        {"one column", "  Columns = 1\n", "", 12, 90000, [](int i) { return Placed{1 + i / 9, 5000, 5000 + i % 9 * 10000}; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The text is narrower than the narrowest column. The shape has no width of its own and
        // takes its parent's, so it shows how wide the engine made the column.
        const std::string detail = "mmHeight = 10000\n" + c.bandProps + dbText("t", "NAME", 0, "mmWidth = 15000\n") +
                                   "object s: TppShape\nParentWidth = True\nmmTop = 6000\nmmHeight = 1000\nend\n";
        const auto report = loadReport(smallReport(detail, {}, c.reportProps));
        auto data = numbered(c.records);
        const auto out = runWith(*report, {{"plData", &data}});
        ASSERT_TRUE(out.error.empty()) << out.error;
        for (int i = 0; i < c.records; ++i) {
            SCOPED_TRACE(i + 1);
            const Placed want = c.where(i), got = placedAt(out, i + 1);
            EXPECT_EQ(got.page, want.page);
            EXPECT_EQ(got.left, want.left);
            EXPECT_EQ(got.top, want.top);
        }
        // The first record's commands are its text and then its shape.
        const auto& shape = std::get<ShapeCommand>(out.sink.pages[0].commands.at(1));
        EXPECT_EQ(shape.box.width, c.columnWidth);
    }
}

TEST(Layout, BandsAfterColumnsPrintBelowTheLowestColumn) {
    // Going down, the 90 mm hold 11 details of 8 mm, so 13 records put 11 in the first column and
    // 2 in the second; the summary goes below the 11. Going across, 5 records in rows of three
    // make two rows.
    const struct {
        const char* traversal;
        int records;
        Coord summaryTop;
    } cases[] = {
        {"ctTopToBottom", 13, 5000 + 11 * 8000},  // the first column is the longest
        {"ctLeftToRight", 5, 5000 + 2 * 8000},   // a full row and a row begun
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.traversal);
        const std::string detail = std::string("mmHeight = 8000\nColumnTraversal = ") + c.traversal + "\n" + dbText("t", "NAME");
        const std::string summary = "object sb: TppSummaryBand\nmmHeight = 2000\nobject l: TppLabel\nCaption = 'End'\n"
                                    "mmHeight = 2000\nmmWidth = 20000\nend\nend\n";
        const auto report = loadReport(smallReport(detail, summary, "  Columns = 3\n"));
        auto data = numbered(c.records);
        const auto out = runWith(*report, {{"plData", &data}});
        ASSERT_EQ(out.sink.pages.size(), 1u);
        const auto* end = findText(out.sink.pages[0], "End");
        ASSERT_NE(end, nullptr);
        EXPECT_EQ(end->box.top, c.summaryTop);
        // The summary is not part of a column and starts at the left margin again, although the
        // last detail stood further right.
        EXPECT_EQ(end->box.left, 5000);
    }
}

TEST(Layout, ColumnsCheckBoxesPageTotalsAndABreakingTitleTogether) {
    const auto report = loadReport(templateText("columns_breaking_memo.rtm"));
    TablePipeline data("any", {"NAME", "K", "V"});
    const int records = 40;
    // Every third record is "T", so the checked boxes do not coincide with one column of the two.
    for (int i = 1; i <= records; ++i) data.addRow({"Name " + std::to_string(i), std::string(i % 3 ? "F" : "T"), static_cast<double>(i)});
    const auto out = runWith(*report, {{"any", &data}});
    ASSERT_TRUE(out.error.empty()) << out.error;
    ASSERT_GE(out.sink.pages.size(), 3u);
    std::vector<std::string> title;
    // Gathers the title memo's lines from whichever pages its parts landed on, telling them from
    // other texts by how they begin.
    for (const auto& page : out.sink.pages)
        for (const auto& command : page.commands)
            if (const auto* t = std::get_if<TextCommand>(&command); t && !t->lines.empty() && t->lines[0].rfind("line ", 0) == 0)
                title.insert(title.end(), t->lines.begin(), t->lines.end());
    // Stops here if the number is wrong, since the loop below reads 40 entries; none may be lost
    // or repeated at a page break.
    ASSERT_EQ(title.size(), 40u);
    for (int i = 0; i < 40; ++i) EXPECT_EQ(title[static_cast<std::size_t>(i)], "line " + std::to_string(i + 1));
    // Adds up the values found on each page, so the expected totals follow from where the records
    // really printed and not from an assumed number per page.
    std::vector<double> pageSums(out.sink.pages.size(), 0.0);
    for (int i = 1; i <= records; ++i) {
        SCOPED_TRACE(i);
        const Placed at = placedAt(out, i);
        // Page 0 means not found and would index before the first page below.
        ASSERT_GE(at.page, 1);
        EXPECT_EQ(at.left, i % 2 ? 5000 : 50000);  // across, at the columns' positions
        pageSums[static_cast<std::size_t>(at.page - 1)] += i;
        const auto& commands = out.sink.pages[static_cast<std::size_t>(at.page - 1)].commands;
        // A page holds many check boxes, so the record's own is found by its place: the same top
        // as its name and 32 mm to the right of it.
        const auto box = std::find_if(commands.begin(), commands.end(), [&](const DrawCommand& c) {
            const auto* b = std::get_if<CheckBoxCommand>(&c);
            return b && b->box.top == at.top && b->box.left == at.left + 32000;
        });
        ASSERT_NE(box, commands.end());
        EXPECT_EQ(std::get<CheckBoxCommand>(*box).checked, i % 3 == 0);
    }
    for (std::size_t p = 0; p < out.sink.pages.size(); ++p) {
        SCOPED_TRACE(p + 1);
        // The page's total is its last text, and it must cover this page's records alone.
        EXPECT_EQ(out.texts(static_cast<int>(p) + 1).back(), fieldText(pageSums[p]));
    }
}

TEST(Layout, DataTextsFormatNumbersAndSuppressRepeats) {
    // The part of the format after the semicolon is for negative numbers, which is why -2 prints
    // as (2.00) and without a minus sign.
    const std::string detail = "mmHeight = 5000\n" + dbText("a", "V", 0, "DisplayFormat = '#,0.00;(#,0.00)'\n") +
                               dbText("b", "K", 0, "SuppressRepeatedValues = True\nmmLeft = 50000\n") +
                               dbText("c", "Z", 0, "BlankWhenZero = True\nmmLeft = 90000\nmmWidth = 1000\n");
    const auto report = loadReport(smallReport(detail));
    TablePipeline data("plData", {"V", "K", "Z"});
    data.addRow({1234.5, "x", 0.0});
    data.addRow({-2.0, "x", 3.0});
    data.addRow({0.004, "y", 0.0});
    const auto out = runWith(*report, {{"plData", &data}});
    // Three texts for each record, in the order of the objects. A repeated or zero value that is
    // not shown still gives an empty text, so the count stays at nine. "y" prints because it
    // differs from the row before, and 0.004 rounds to 0.00.
    EXPECT_EQ(out.allTexts(), (std::vector<std::string>{"1,234.50", "x", "", "(2.00)", "", "3", "0.00", "y", ""}));
}

}  // namespace
}  // namespace qv::reports::test
