/*
 * Checks how a detail pipeline is narrowed to the rows that belong to its master's current row,
 * for RowBufferPipeline and for TablePipeline. LinkedBuffers holds a master and a detail tied by a
 * pointer: moving the master changes what the detail takes as its first record, last record and
 * end. So the tests position the master first and then ask the detail to find its place again. The
 * same buffers are also handed to the engine, where the printed texts show the order of the walk.
 */
#include "tests/reports/report_fixture.h"
#include "tests/reports/row_buffer_pipeline.h"

#include <gtest/gtest.h>

namespace qv::reports::test {
namespace {

// Master rows 1, 2, 3; detail rows written while master rows 1, 1 and 3 were current.
struct LinkedBuffers {
    RowBufferPipeline master{1, {"ORDERNO"}};
    // Declared after master because it refers to it: members are built in this order and destroyed
    // in reverse.
    RowBufferPipeline detail{2, {"ITEM"}, &master};
    LinkedBuffers() {
        for (const char* o : {"A", "B", "C"}) master.addRow({o});
        // The second argument is the master row, from 1, that the detail row belongs to. The rows
        // go in with rising master rows, the order on which the searches for first and last record
        // depend.
        detail.addRow({"a1"}, 1);
        detail.addRow({"a2"}, 1);
        detail.addRow({"c1"}, 3);
        master.startPrint();
        detail.startPrint();
        master.OpenDataSet();
        detail.OpenDataSet();
    }
    std::vector<std::string> detailRowsOf(int masterRow) {
        master.GotoBookmark(masterRow);
        std::vector<std::string> rows;
        detail.GotoFirstRecord();
        // The guard stops after 10 records, so an end that is never reported shows up as a wrong
        // list and not as a hanging test.
        for (int guard = 0; !detail.CheckEOF() && guard < 10; ++guard) {
            rows.push_back(detail.GetFieldAsString("ITEM"));
            detail.TraverseBy(1);
        }
        return rows;
    }
};

TEST(RowBufferPipeline, DetailShowsOnlyTheRowsOfTheMastersCurrentRow) {
    LinkedBuffers b;
    EXPECT_EQ(b.detailRowsOf(1), (std::vector<std::string>{"a1", "a2"}));
    // The walk before ended on row 3 (c1), which lies after the group of master row 2.
    // GotoFirstRecord() steps back to row 2 (a2), finds it lies before the group, and returns to
    // row 3, which counts as the end.
    EXPECT_EQ(b.detailRowsOf(2), std::vector<std::string>{});
    b.master.GotoBookmark(2);
    b.detail.GotoFirstRecord();
    EXPECT_TRUE(b.detail.CheckEOF()) << "no detail rows: end at once";
    // The last record lies outside the group too: on the row of master row 1.
    b.detail.GotoLastRecord();
    EXPECT_EQ(b.detail.GetFieldAsString("ITEM"), "a2");
    // From row 2 (a2), which lies before the group of master row 3, the search has to run forward
    // to row 3.
    EXPECT_EQ(b.detailRowsOf(3), (std::vector<std::string>{"c1"}));
    // And back again: first record finds row 1 from wherever the last walk ended.
    EXPECT_EQ(b.detailRowsOf(1), (std::vector<std::string>{"a1", "a2"}));
    b.master.GotoBookmark(1);
    b.detail.GotoLastRecord();
    EXPECT_EQ(b.detail.GetFieldAsString("ITEM"), "a2");
}

TEST(RowBufferPipeline, AnUnlinkedPipelineTraversedToItsEndStartsAgainAtRowOne) {
    RowBufferPipeline p(2, {"X"});
    p.addRow({"1"});
    p.addRow({"2"});
    p.startPrint();
    p.OpenDataSet();
    p.TraverseBy(1);
    p.TraverseBy(1);
    EXPECT_TRUE(p.CheckEOF());
    p.GotoFirstRecord();
    EXPECT_EQ(p.GetFieldAsString("X"), "1");
    EXPECT_EQ(p.GetDataSetName(), "JIT2");
}

TEST(RowBufferPipeline, TheEngineWalksLinkedBuffersThroughASubReport) {
    const std::string text =
        "object ppReport1: TppReport\nDataPipeline = JIT1\nobject ppDetailBand1: TppDetailBand\nmmHeight = 10000\n"
        "object o: TppDBText\nDataField = 'ORDERNO{6}'\nmmHeight = 5000\nmmWidth = 20000\nend\n"
        "object s: TppSubReport\nmmTop = 5000\nmmHeight = 5000\nmmWidth = 100000\n"
        "object c: TppChildReport\nDataPipeline = JIT2\nobject d: TppDetailBand\nmmHeight = 5000\n"
        "object i: TppDBText\nDataField = 'ITEM{10}'\nmmHeight = 5000\nmmWidth = 20000\nend\nend\n"
        "object cs: TppSummaryBand\nmmHeight = 5000\nobject n: TppDBCalc\nDBCalcType = dcCount\nmmHeight = 5000\nmmWidth = 20000\nend\nend\n"
        "end\nend\nend\nend\n";
    const auto report = loadReport(text);
    LinkedBuffers b;
    // The fixture left both buffers open; closing them lets the run begin with closed data sets.
    b.master.CloseDataSet();
    b.detail.CloseDataSet();
    const auto out = runWith(*report, {{"JIT1", &b.master}, {"JIT2", &b.detail}});
    ASSERT_TRUE(out.error.empty()) << out.error;
    // A prints its two items and the count 2, B has no items and still prints the count 0, C
    // prints c1 and 1.
    EXPECT_EQ(out.allTexts(), (std::vector<std::string>{"A", "a1", "a2", "2", "B", "0", "C", "c1", "1"}));
    EXPECT_EQ(b.master.index(), 0) << "closed after the run";
}

TEST(TablePipeline, LinkedDetailFollowsTheMastersField) {
    TablePipeline master("m", {"ID"}, {{std::string("1")}, {std::string("2")}, {std::string("3")}});
    TablePipeline detail("d", {"ID", "V"},
                         {{std::string("1"), 10.0}, {std::string("1"), 11.0}, {std::string("3"), 30.0}});
    detail.linkTo(master, "ID", "ID");
    master.OpenDataSet();
    detail.OpenDataSet();
    std::vector<double> seen;
    for (master.GotoFirstRecord(); !master.CheckEOF(); master.TraverseBy(1)) {
        // The field is declared as V and read as v: the case of a field name makes no difference.
        for (detail.GotoFirstRecord(); !detail.CheckEOF(); detail.TraverseBy(1)) seen.push_back(detail.GetFieldAsDouble("v"));
        // The -1 closes the group of one master row, so ID 2, which has no detail, shows as a -1
        // directly after another.
        seen.push_back(-1);
    }
    EXPECT_EQ(seen, (std::vector<double>{10, 11, -1, -1, 30, -1}));
    EXPECT_EQ(detail.GetFieldAsString("nothing"), "");
}

}  // namespace
}  // namespace qv::reports::test
