// The report bridge on its own: buffers filled from a stand-in for a program's fields, the
// pipelines walked as the engine walks them, and the steering of components.
#include "library/reports/report_module.h"
#include "reports/model/template_io.h"

#include <gtest/gtest.h>

#include <map>

namespace qv::reports {
namespace {

// A program's fields by name; the binding's location is the name's place in the list.
class FakeFields final : public ReportFields {
public:
    explicit FakeFields(std::vector<std::string> names) : names_(std::move(names)), values_(names_.size()) {}
    // The name is cut to 15 characters but its case is left alone, so the module has to ask in
    // upper case. ABCDEFGHIJKLMNFS, with 16 characters, finds a field named ABCDEFGHIJKLMNF.
    std::optional<core::WinFldBinding> find(std::string_view name) override {
        // Programs compare field names on 15 characters.
        for (std::size_t i = 0; i < names_.size(); ++i)
            if (names_[i] == name.substr(0, 15)) {
                core::WinFldBinding b;
                b.field.FldTyp = 'F';
                b.field.FldLoc = static_cast<std::int32_t>(i);
                return b;
            }
        return std::nullopt;
    }
    // The location is used as an index without a check, so the binding must come from find on this
    // same object.
    std::string text(const core::WinFldBinding& b, bool) override { return values_[b.field.FldLoc]; }
    void set(const std::string& name, std::string value) {
        for (std::size_t i = 0; i < names_.size(); ++i)
            if (names_[i] == name) values_[i] = std::move(value);
    }

private:
    // names_ has to stay declared first: values_ is sized from it in the constructor, after the
    // names were moved in. The two run in parallel by index.
    std::vector<std::string> names_, values_;
};

// A text that does not load fails the test and gives null; EXPECT lets the function go on to its
// return, which ASSERT would not allow here.
std::unique_ptr<Report> templateOf(const std::string& text) {
    auto r = loadTemplate(text);
    EXPECT_TRUE(r.ok()) << (r.ok() ? "" : r.error());
    return r.ok() ? std::move(*r) : nullptr;
}

// A master report over pipeline 1 whose detail band holds a sub-report over pipeline 2,
// whose detail band in turn holds one over pipeline 3.
const char* kThreeLevels = R"(object ppReport1: TppReport
  object ppDetailBand1: TppDetailBand
    mmHeight = 5000
    object ppDBText1: TppDBText
      DataField = 'INVNO{6}'
      mmHeight = 5000
      mmWidth = 20000
    end
    object ppSubReport1: TppSubReport
      Tag = 2
      mmTop = 5000
      mmHeight = 5000
      mmWidth = 100000
      object ppChildReport1: TppChildReport
        object ppDetailBand2: TppDetailBand
          mmHeight = 5000
          object ppDBText2: TppDBText
            DataField = 'item '
            mmHeight = 5000
            mmWidth = 20000
          end
          object ppSubReport2: TppSubReport
            Tag = 3
            mmTop = 5000
            mmHeight = 5000
            mmWidth = 100000
            object ppChildReport2: TppChildReport
              object ppDetailBand3: TppDetailBand
                mmHeight = 5000
                object ppDBText3: TppDBText
                  DataField = 'NOTE{20}'
                  mmHeight = 5000
                  mmWidth = 20000
                end
              end
            end
          end
        end
      end
    end
  end
end
)";

// The template goes in before the field lists, because DefineFieldList takes a buffer's columns
// from the report of its tag. The links form a chain: 1 has no master, 2 hangs under 1 and 3 under
// 2.
struct Module {
    Module() : fields({"INVNO", "ITEM", "NOTE"}) {
        m.setTemplate(templateOf(kThreeLevels), "THREE.RTM");
        m.DefineFieldList(1, 0, fields);
        m.DefineFieldList(2, 1, fields);
        m.DefineFieldList(3, 2, fields);
    }
    // Fields keep their values from one row to the next, as a program's would. The order of calls
    // matters: a detail row is tied to the master row added last before it.
    void row(int n, const std::string& name, const std::string& value) {
        fields.set(name, value);
        m.AddFieldValues(n, fields);
    }
    FakeFields fields;
    TReport m;
};

// Row 0 of a buffer holds the column names, so data starts at index 1. JIT_MASTER is the row's own
// number and JIT_LINK the number of the master row that was last when it was written: b follows
// I2, the second master row, and gets 000002 in both.
TEST(ReportBuffers, NameRowLinkColumnsAndZeroPaddedNumbers) {
    Module x;
    x.row(1, "INVNO", "I1");
    x.row(2, "ITEM", "a");
    x.row(1, "INVNO", "I2");
    x.row(2, "ITEM", "b");
    const FieldBuffer* master = x.m.buffer(1);
    const FieldBuffer* detail = x.m.buffer(2);
    ASSERT_TRUE(master && detail);
    EXPECT_EQ(master->rows[0], (std::vector<std::string>{"JIT_MASTER", "JIT_LINK", "INVNO"}));
    EXPECT_EQ(detail->rows[0], (std::vector<std::string>{"JIT_MASTER", "JIT_LINK", "ITEM"}));
    EXPECT_EQ(master->rows[2], (std::vector<std::string>{"000002", "", "I2"}));
    EXPECT_EQ(detail->rows[1], (std::vector<std::string>{"000001", "000001", "a"}));
    EXPECT_EQ(detail->rows[2], (std::vector<std::string>{"000002", "000002", "b"}));
    EXPECT_EQ(x.m.GetGridFieldValue(2, 2, "item"), "b");
    EXPECT_EQ(x.m.GetGridFieldValue(2, 2, "NOSUCH"), "");
    EXPECT_EQ(x.m.LinkTo[3], 2);
}

// Master rows 1, 2, 3; detail rows written under master rows 1, 1 and 3.
TEST(ReportPipelines, DetailShowsOnlyTheRowsOfTheMastersCurrentRow) {
    Module x;
    x.row(1, "INVNO", "I1");
    x.row(2, "ITEM", "a");
    x.row(2, "ITEM", "b");
    x.row(1, "INVNO", "I2");
    x.row(1, "INVNO", "I3");
    x.row(2, "ITEM", "c");
    // The counts are taken after the rows are added and before the pipelines are opened; the other
    // walks in these tests keep the same order.
    x.m.GetJITCounts();
    Pipeline& master = *x.m.pipelineNamed("JIT1");
    Pipeline& detail = *x.m.pipelineNamed("jit2");
    master.OpenDataSet();
    detail.OpenDataSet();
    std::map<std::string, std::vector<std::string>> shown;
    for (master.GotoFirstRecord(); !master.CheckEOF(); master.TraverseBy(1)) {
        // Indexing the map makes the entry before the detail loop runs, so a master without
        // details still appears, as I2 does with an empty list.
        auto& items = shown[master.GetFieldAsString("INVNO")];
        for (detail.GotoFirstRecord(); !detail.CheckEOF(); detail.TraverseBy(1)) items.push_back(detail.GetFieldAsString("ITEM"));
    }
    EXPECT_EQ(shown, (std::map<std::string, std::vector<std::string>>{{"I1", {"a", "b"}}, {"I2", {}}, {"I3", {"c"}}}));
    EXPECT_EQ(detail.GetDataSetName(), "JIT2");
}

TEST(ReportPipelines, LastRecordAndStatesAroundAGroup) {
    Module x;
    x.row(1, "INVNO", "I1");
    x.row(2, "ITEM", "a");
    x.row(2, "ITEM", "b");
    x.row(1, "INVNO", "I2");
    x.row(2, "ITEM", "c");
    x.m.GetJITCounts();
    Pipeline& detail = *x.m.pipelineNamed("JIT2");
    EXPECT_EQ(x.m.CheckLinkedData(2), -1);  // closed
    // The master's place is set by hand instead of by walking its pipeline. Detail rows 1 and 2
    // belong to master row 1, so the last record of the group is b and not c.
    x.m.JITIndex[1] = 1;
    detail.OpenDataSet();
    detail.GotoLastRecord();
    EXPECT_EQ(detail.GetFieldAsString("ITEM"), "b");
    // This step reaches row 3, which belongs to master row 2. CheckLinkedData turns to 1, and the
    // pipeline reports its end although the buffer still has a row.
    detail.TraverseBy(1);
    EXPECT_EQ(x.m.CheckLinkedData(2), 1);
    EXPECT_TRUE(detail.CheckEOF());
    x.m.JITIndex[1] = 2;
    detail.GotoFirstRecord();
    EXPECT_EQ(detail.GetFieldAsString("ITEM"), "c");
    detail.TraverseBy(-5);  // single steps back stop at the group's edge... and at BOF
    EXPECT_TRUE(detail.CheckBOF());
}

TEST(ReportPipelines, UnlinkedPipelineAtItsEndGoesBackToRowOne) {
    FakeFields fields({"INVNO", "ITEM"});
    TReport m;
    m.setTemplate(templateOf(kThreeLevels), "THREE.RTM");
    m.DefineFieldList(2, 0, fields);
    for (const char* v : {"a", "b", "c"}) {
        fields.set("ITEM", v);
        m.AddFieldValues(2, fields);
    }
    m.GetJITCounts();
    Pipeline& p = *m.pipelineNamed("JIT2");
    p.OpenDataSet();
    while (!p.CheckEOF()) p.TraverseBy(1);
    // Three rows were added, so the end stands one past them, at 4. With a link of 0 no row is
    // filtered out.
    EXPECT_EQ(p.GetBookmark(), 4);
    p.GotoFirstRecord();
    EXPECT_EQ(p.GetBookmark(), 1);
    EXPECT_EQ(p.GetFieldAsString("ITEM"), "a");
}

TEST(ReportPipelines, ThreeLevelsOfMasterAndDetail) {
    Module x;
    x.row(1, "INVNO", "I1");
    x.row(2, "ITEM", "a");
    x.row(3, "NOTE", "a1");
    x.row(3, "NOTE", "a2");
    x.row(2, "ITEM", "b");
    x.row(3, "NOTE", "b1");
    x.m.GetJITCounts();
    // The notes a1 and a2 link to row 1 of buffer 2 and b1 to row 2, so each inner walk starts
    // again at GotoFirstRecord and finds only the rows of the current item.
    std::vector<std::string> walked;
    Pipeline& p1 = *x.m.pipelineNamed("JIT1");
    Pipeline& p2 = *x.m.pipelineNamed("JIT2");
    Pipeline& p3 = *x.m.pipelineNamed("JIT3");
    p1.OpenDataSet(), p2.OpenDataSet(), p3.OpenDataSet();
    for (p1.GotoFirstRecord(); !p1.CheckEOF(); p1.TraverseBy(1))
        for (p2.GotoFirstRecord(); !p2.CheckEOF(); p2.TraverseBy(1)) {
            walked.push_back(p2.GetFieldAsString("ITEM"));
            for (p3.GotoFirstRecord(); !p3.CheckEOF(); p3.TraverseBy(1)) walked.push_back(p3.GetFieldAsString("NOTE"));
        }
    EXPECT_EQ(walked, (std::vector<std::string>{"a", "a1", "a2", "b", "b1"}));
}

TEST(ReportBuffers, UpdateRefreshesNamedFieldsOfTheLastRowOnly) {
    Module x;
    x.row(1, "INVNO", "I1");
    x.row(1, "INVNO", "I2");
    x.fields.set("INVNO", "I2X");
    // Names match without regard to case, a blank one is passed over, and a name given twice
    // changes nothing further.
    x.m.UpdateFieldValues(1, {"invno", "", "INVNO"}, x.fields);
    EXPECT_EQ(x.m.GetGridFieldValue(1, 1, "INVNO"), "I1");
    EXPECT_EQ(x.m.GetGridFieldValue(1, 2, "INVNO"), "I2X");
    // A buffer never defined takes nothing.
    x.m.AddFieldValues(9, x.fields);
    EXPECT_EQ(x.m.GetIndividualJITCount(9), 0);
    // Number 0 clears what was defined: buffer 1 held two rows before this call.
    x.m.DefineFieldList(0, 0, x.fields);
    EXPECT_EQ(x.m.GetIndividualJITCount(1), 0);
}

// A definition for a tag no report carries gets only its two link columns.
TEST(ReportBuffers, BufferWithoutAReportOfItsTagHasOnlyTheLinkColumns) {
    Module x;
    x.m.DefineFieldList(15, 1, x.fields);
    ASSERT_NE(x.m.buffer(15), nullptr);
    EXPECT_EQ(x.m.buffer(15)->columnCount(), 2u);
}

// The one %s takes the component's name through snprintf, so this text must hold no other percent
// sign.
const char* kSteered = R"(object ppReport1: TppReport
  object ppDetailBand1: TppDetailBand
    mmHeight = 5000
    object %s: TppLabel
      Caption = 'X'
      OnPrint = PrintCheck
      mmHeight = 5000
      mmWidth = 20000
    end
  end
end
)";

// The limit follows from the two-letter suffixes: 13 + 2 is 15 and fits, 14 + 2 is 16 and does
// not. The longer name therefore gets its own column but none of the suffixed ones.
TEST(ReportSteering, ColumnsOnlyUnderNamesOfAtMostFifteenCharacters) {
    struct Case {
        std::string component;
        std::vector<std::string> columns;
    };
    const std::vector<Case> cases{
        {"LABEL1", {"LABEL1", "LABEL1LT", "LABEL1CL", "LABEL1WD", "LABEL1HT", "LABEL1FN", "LABEL1FS", "LABEL1FC"}},
        {"ABCDEFGHIJKLM", {"ABCDEFGHIJKLM", "ABCDEFGHIJKLMLT", "ABCDEFGHIJKLMCL", "ABCDEFGHIJKLMWD", "ABCDEFGHIJKLMHT",
                           "ABCDEFGHIJKLMFN", "ABCDEFGHIJKLMFS", "ABCDEFGHIJKLMFC"}},
        {"ABCDEFGHIJKLMN", {"ABCDEFGHIJKLMN"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> names = c.columns;
        // Fields a look-up past the limit would find (names are compared on 15 characters).
        names.push_back(c.component + "F");
        FakeFields fields(names);
        TReport m;
        char text[1024];
        std::snprintf(text, sizeof text, kSteered, c.component.c_str());
        m.setTemplate(templateOf(text), "S.RTM");
        m.DefineFieldList(1, 0, fields);
        // The first two columns are JIT_MASTER and JIT_LINK, so the steering columns begin at
        // index 2.
        std::vector<std::string> got(m.buffer(1)->rows[0].begin() + 2, m.buffer(1)->rows[0].end());
        EXPECT_EQ(got, c.columns) << c.component;
    }
}

TEST(ReportSteering, VisibilityAndFontSizeFollowTheRow) {
    FakeFields fields({"LABEL1", "LABEL1FS", "LABEL1LT"});
    TReport m;
    char text[1024];
    std::snprintf(text, sizeof text, kSteered, "Label1");
    m.setTemplate(templateOf(text), "S.RTM");
    m.DefineFieldList(1, 0, fields);
    const Component& label = static_cast<const Component&>(*m.report()->findByName("Label1"));
    struct Row {
        const char* on;
        const char* fs;
        const char* lt;
        bool visible;
        int size;
        Coord left;
    };
    // The LT value is read in the units of the event, here inches: 1 becomes 25400 and 0.5 becomes
    // 12700, in thousandths of a millimetre. Blanks around the on value and its case do not count.
    const std::vector<Row> rows{{" on ", "12", "", true, 12, 0}, {"OFF", "8", "1", false, 8, 25400},
                                {"", "", "", false, 8, 25400}, {"ON", "20", "0.5", true, 20, 12700}};
    for (const Row& r : rows) {
        fields.set("LABEL1", r.on);
        fields.set("LABEL1FS", r.fs);
        fields.set("LABEL1LT", r.lt);
        m.AddFieldValues(1, fields);
    }
    m.report()->tag = 1;
    m.SetupDataPipelines(*m.report());
    EXPECT_EQ(label.tag, 1);
    // One state serves all four rows, so the size and place set by the second row carry over to
    // the third, whose values are blank. A new state inside the loop would lose them.
    PrintState state;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // JITIndex counts data rows from 1, since row 0 of the buffer holds the names.
        m.JITIndex[1] = static_cast<std::int32_t>(i + 1);
        PrintEvent e{label, state, Units::utInches};
        m.PrintCheck(e);
        EXPECT_EQ(state.visible, rows[i].visible) << i;
        EXPECT_EQ(state.font.size, rows[i].size) << i;
        EXPECT_EQ(state.left, rows[i].left) << i;
    }
}

TEST(ReportPipelines, SetupAttachesPipelinesByTagAndNormalisesDataFields) {
    Module x;
    Report& r = *x.m.report();
    // The main report carries no Tag in the template, so it gets one here; the sub-reports bring
    // their own 2 and 3. Field names lose a size in braces and outer blanks and go to upper case:
    // 'INVNO{6}' gives INVNO and 'item ' gives ITEM.
    r.tag = 1;
    x.m.SetupDataPipelines(r);
    EXPECT_EQ(r.dataPipeline, "JIT1");
    const auto& text2 = static_cast<const Component&>(*r.findByName("ppDBText2"));
    EXPECT_EQ(text2.dataPipeline, "JIT2");
    EXPECT_EQ(text2.dataField, "ITEM");
    EXPECT_EQ(static_cast<const Component&>(*r.findByName("ppDBText3")).dataPipeline, "JIT3");
    EXPECT_EQ(static_cast<const Component&>(*r.findByName("ppDBText1")).dataField, "INVNO");
    EXPECT_EQ(x.m.pipelineNamed("JIT16"), nullptr);
    EXPECT_EQ(x.m.pipelineNamed("JIT0"), nullptr);
}

}  // namespace
}  // namespace qv::reports
