// Columns, templates and the column commands; fast search; keys and private messages;
// check-box cells; rows over program arrays.
#include "controls/grid/grid_controller.h"
#include "tests/controls/grid/fake_grid_host.h"
#include "tests/support/recording_host.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <deque>

namespace qv::test {
namespace {

using namespace qv::ui;

// A sink that keeps posted messages until the test delivers them.
class QueueSink final : public GridSink {
public:
    explicit QueueSink(int rows) : rows_(rows) {}
    int visibleDataRows() override { return rows_; }
    // Nothing is handled at the time of posting. A test can therefore look at the grid between the
    // post and its effect, which appears only after deliver().
    void postMessage(std::uint32_t m, std::int64_t w, std::int64_t l) override { posted.push_back({m, w, l}); }
    void takeFocus() override { ++focus; }
    // Keeps just the latest report, so tests compare the state after the last call.
    void navigatorButtons(const NavigatorButtons& b) override { nav = b; }
    struct Msg {
        std::uint32_t m;
        std::int64_t w, l;
    };
    std::deque<Msg> posted;
    int focus = 0;
    NavigatorButtons nav;
    int rows_;
};

// Zero padding makes text order match number order, as the file sorts its keys as text: C002 comes
// before C010. This holds up to C999.
std::string code(int i) {
    char b[8];
    std::snprintf(b, sizeof b, "C%03d", i);
    return b;
}

// Gives every test a two-column grid over an empty file, five data rows high unless a derived
// fixture asks otherwise. Tests add records or arrays first and then call PopulateGrid, which
// binds the columns by field name.
class GridFixture : public ::testing::Test {
protected:
    explicit GridFixture(int visible = 5) : sink(visible), grid(file, sink), scoped(boxes) {
        // Dropped so that CODE and NAME are the only columns, at indexes 0 and 1.
        grid.columns.clear();
        for (const char* f : {"CODE", "NAME"}) {
            GridColumn c;
            c.ColumnName = c.Header = c.FieldName = f;
            grid.columns.push_back(c);
        }
        grid.fileHandle = 1;
        grid.fileKeyNum = 1;
    }
    void records(int n) {
        for (int i = 1; i <= n; ++i) file.add(code(i), "Name " + std::to_string(i));
    }
    std::vector<std::string> column(int c) const {
        std::vector<std::string> out;
        // Row 0 is the header, so data starts at row 1. cell() takes row then column, while
        // SelectCell, HasCheckBox and ToggleCheck take column then row.
        for (int r = 1; r < grid.rowCount(); ++r) out.push_back(grid.cell(r, c));
        return out;
    }
    void deliver() {
        while (!sink.posted.empty()) {
            // Copied and removed before handling, because a handler may post again; the loop goes
            // on until those later messages are delivered too.
            auto m = sink.posted.front();
            sink.posted.pop_front();
            grid.handleMessage(m.m, m.w, m.l);
        }
    }
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const auto& c : grid.columns) out.push_back(c.ColumnName);
        return out;
    }

    // Members are built in this order and destroyed in reverse. The grid needs file and sink, and
    // scoped needs boxes, so each must be declared after what it uses.
    FakeGridHost file;
    QueueSink sink;
    GridController grid;
    RecordingHost boxes;
    platform::ScopedHost scoped;
};

TEST(GridColumnSettings, NewColumnsAndTemplatesStartFromTheirDefaults) {
    GridColumn c;
    EXPECT_EQ(c.Width, 50);
    EXPECT_EQ(c.DecimalChrs, 2);
    EXPECT_TRUE(c.FormatOnEnter);
    EXPECT_EQ(c.Editor, GridEditor::edDefault);
    EXPECT_EQ(c.BorderPen.Width, 1);
    EXPECT_EQ(c.BorderPen.Color, 0xC0C0C0);
    EXPECT_EQ(c.Color, clr::Window);
    EXPECT_EQ(GridColumn::GetDisplayName(2), "Column 2");
    TQELDGColTemplate t;
    EXPECT_EQ(t.Width, 50);
    EXPECT_TRUE(t.FormatOnEnter);
    EXPECT_TRUE(t.ComboItems.empty());
    // An empty validity expression clears its compiled form.
    t.SetValidExpr("QTY > 0");
    // Set by hand to imitate a compiled expression, so that the reset to 0 below can be seen.
    t.ValidExprLoc = 40;
    t.ValidExprTyp = 'X';
    t.SetValidExpr("");
    EXPECT_EQ(t.ValidExprLoc, 0);
    EXPECT_EQ(t.ValidExprTyp, 0);
    TNavigation n;
    EXPECT_FALSE(n.AllowInsertRow || n.AllowDeleteRow || n.AdvanceOnEnter || n.AdvanceAtEnd || n.AdvanceAuto ||
                 n.CursorWalkEditor || n.AllowAddRecListF);
    EXPECT_EQ(n.AdvanceDirection, TAdvanceDirection::adLeftRight);
    EXPECT_EQ(n.InsertPosition, TInsertPosition::pInsertBefore);
    TMouseActions m;
    EXPECT_FALSE(m.ColSelect || m.RowSelect || m.DirectEdit || m.DirectComboDrop || m.CaretPositioning);
}

TEST_F(GridFixture, AddingToANewGridFillsItsUnnamedColumn) {
    // One unnamed column is the state in which an add fills the existing column instead of
    // appending.
    grid.columns.assign(1, GridColumn{});
    TQELDGColTemplate t;
    t.Header = "Qty";
    t.FieldName = "qty";
    t.Width = 80;
    t.Editor = GridEditor::edNumeric;
    t.PreLabel = "QTYPRE";
    t.SetKeyTraps("F2|HELP");
    GridColumn& c = grid.DoAddColumn(t, "QTYCOL");
    ASSERT_EQ(grid.columns.size(), 1u);
    // The returned reference is the stored column itself, so changes made through it reach the
    // grid.
    EXPECT_EQ(&c, &grid.columns[0]);
    EXPECT_EQ(c.ColumnName, "QTYCOL");
    // The field name was given as "qty": adding a column turns it to upper case, the form in which
    // the host's names are matched.
    EXPECT_EQ(c.FieldName, "QTY");
    EXPECT_EQ(c.Width, 80);
    EXPECT_EQ(c.Editor, GridEditor::edNumeric);
    EXPECT_EQ(c.PreLabel, "QTYPRE");
    EXPECT_EQ(c.KeyTraps(), "F2|HELP");
    EXPECT_EQ(c.ValidPrgLoc, -1);
    // A second add appends.
    grid.DoAddColumn(t, "SECOND");
    EXPECT_EQ(names(), (std::vector<std::string>{"QTYCOL", "SECOND"}));
}

TEST_F(GridFixture, UpdateAndGetCopyBetweenTemplateAndColumn) {
    TQELDGColTemplate t;
    t.Header = "Customer";
    t.Font.name = "Arial";
    t.Width = 120;
    // Column numbers count from 1 here, so with two columns 0, 3 and -1 are all out of range and
    // give a null pointer.
    for (int n : {0, 3, -1}) EXPECT_EQ(grid.DoUpdateColumn(t, n), nullptr) << n;
    GridColumn* c = grid.DoUpdateColumn(t, 2);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->Header, "Customer");
    EXPECT_EQ(c->ColumnName, "NAME");   // its own name stays
    EXPECT_EQ(c->Font.name, "Arial");

    TQELDGColTemplate into;
    into.Font.name = "Courier New";
    grid.DoGetColumn(into, 1);
    EXPECT_EQ(into.ColName, "CODE");
    EXPECT_EQ(into.FieldName, "CODE");
    EXPECT_EQ(into.Font.name, "Courier New");   // a template keeps its own font
    // Numbers outside the columns must leave the caller's template as it was.
    TQELDGColTemplate untouched;
    grid.DoGetColumn(untouched, 0);
    grid.DoGetColumn(untouched, 9);
    EXPECT_TRUE(untouched.ColName.empty());
}

TEST_F(GridFixture, DeletingColumnsLeavesOneBlankColumn) {
    // This call counts from 0, unlike DoUpdateColumn and DoGetColumn above.
    grid.DoDeleteColumn(0);
    EXPECT_EQ(names(), (std::vector<std::string>{"NAME"}));
    grid.columns[0].Width = 90;
    grid.DoDeleteColumn(0);
    ASSERT_EQ(grid.columns.size(), 1u);
    // The width of 90 is gone: the last column is replaced by a default one, not merely stripped
    // of its names.
    EXPECT_EQ(grid.columns[0].Width, 50);
    EXPECT_TRUE(grid.columns[0].FieldName.empty());
    EXPECT_EQ(grid.columns[0].PrePrgLoc, -1);
    for (int i = 0; i < 3; ++i) grid.columns.push_back(grid.columns[0]);
    grid.DoDeleteAllCols();
    ASSERT_EQ(grid.columns.size(), 1u);
    EXPECT_TRUE(grid.columns[0].ColumnName.empty());
}

TEST_F(GridFixture, MoveExchangeAndNamesWithFixedColumns) {
    records(3);
    grid.columns.clear();
    for (const char* f : {"ROWNO", "CODE", "NAME", "CODE", "NAME"}) {
        GridColumn c;
        c.ColumnName = c.FieldName = f;
        grid.columns.push_back(c);
    }
    // The row-number column has no field, so there is nothing to bind for it when the grid is
    // populated.
    grid.columns[0].FieldName.clear();
    grid.columns[3].ColumnName = "CODE2";
    grid.columns[4].ColumnName = "NAME2";
    struct Case {
        int fixed;
        const char* name;
        int number;
    };
    // Numbers count from 1 at the first column that is not fixed: NAME at index 2 is number 3 with
    // no fixed column and 2 with one. Fixed columns and unknown names both give 0.
    for (const Case& c : {Case{0, "NAME", 3}, Case{1, "NAME", 2}, Case{1, "ROWNO", 0}, Case{0, "NONE", 0}, Case{1, "NAME2", 4}}) {
        grid.FixedCols = c.fixed;
        EXPECT_EQ(grid.GetColumnNum(c.name), c.number) << c.fixed << " " << c.name;
    }
    grid.FixedCols = 1;
    ASSERT_TRUE(grid.PopulateGrid());
    // An empty name means the current column: its index, less the one fixed column, plus one
    // because numbers start at 1.
    EXPECT_EQ(grid.GetColumnNum(""), grid.col() - 1 + 1);
    // Data column 3 (grid column 3) to the front: data columns 1 and 2 shift right, cells follow.
    grid.DoListMoveColumn(3);
    EXPECT_EQ(names(), (std::vector<std::string>{"ROWNO", "CODE2", "CODE", "NAME", "NAME2"}));
    EXPECT_EQ(column(1)[0], "C001");
    EXPECT_EQ(column(3)[0], "Name 1");
    // Despite its name this exchanges the two columns: CODE2 and NAME2 trade places, and CODE and
    // NAME between them stay put.
    grid.DoListShiftColumn(1, 4);
    EXPECT_EQ(names(), (std::vector<std::string>{"ROWNO", "NAME2", "CODE", "NAME", "CODE2"}));
    // Outside the data columns nothing happens.
    for (auto [a, b] : {std::pair{0, 2}, std::pair{1, 5}}) {
        grid.DoListShiftColumn(a, b);
        EXPECT_EQ(names(), (std::vector<std::string>{"ROWNO", "NAME2", "CODE", "NAME", "CODE2"})) << a << " " << b;
    }
    grid.FixedCols = 0;
    // Move takes an index from 0 and brings that column to the front. ColumnMoved(0, 4) below
    // undoes it, restoring the earlier order.
    grid.Move(4);
    EXPECT_EQ(names(), (std::vector<std::string>{"CODE2", "ROWNO", "NAME2", "CODE", "NAME"}));
    grid.ColumnMoved(0, 4);
    EXPECT_EQ(names(), (std::vector<std::string>{"ROWNO", "NAME2", "CODE", "NAME", "CODE2"}));
}

TEST_F(GridFixture, ExchangeRebuildsEachColumnsTrapsFromTheSwappedTexts) {
    // The binding's parser: the trap's label is the text's length (enough to tell them apart).
    auto parser = [](GridColumn& c) {
        // Start from empty traps, so that nothing from the text held before the exchange survives.
        c.FTraps = {};
        c.FTrapsActive = !c.KeyTraps().empty();
        c.FTraps[0].LblLoc = static_cast<std::int32_t>(c.KeyTraps().size());
    };
    grid.columns[0].OnTrapChange = parser;
    grid.columns[1].OnTrapChange = parser;
    grid.columns[0].SetKeyTraps("F2|A");
    grid.columns[1].SetKeyTraps("F3|LONGER");
    grid.Exchange(0, 1);
    // Text and parsed traps must change together: "F3|LONGER" has 9 characters and "F2|A" has 4,
    // so a trap left over from the old text would show the wrong number.
    EXPECT_EQ(grid.columns[0].KeyTraps(), "F3|LONGER");
    EXPECT_EQ(grid.columns[0].FTraps[0].LblLoc, 9);
    EXPECT_EQ(grid.columns[1].FTraps[0].LblLoc, 4);
    EXPECT_TRUE(grid.columns[1].FTrapsActive);
}

TEST_F(GridFixture, ExtraFieldsAreBoundAndUnknownOnesStopTheStart) {
    records(2);
    GridExtraField e;
    e.SetFieldName("name");
    EXPECT_EQ(e.FieldName, "NAME");
    grid.ExtraFields.push_back(e);
    ASSERT_TRUE(grid.PopulateGrid());
    EXPECT_TRUE(grid.ExtraFields[0].bound);
    // Assigned directly to a name the host does not list. The lookup then returns -1, and
    // PopulateGrid reports the field in a message box and returns false.
    grid.ExtraFields[0].FieldName = "MISSING";
    EXPECT_FALSE(grid.PopulateGrid());
    EXPECT_EQ(boxes.boxes.back().text, "The field: MISSING is not part of this program, and the grid will not be displayed properly.");
}

TEST_F(GridFixture, FastSearchPresetsTheKeyByTheControlsType) {
    records(30);
    ASSERT_TRUE(grid.PopulateGrid());
    struct Case {
        char fileType, typ;
        std::string text, preset;
    };
    // Expected keys are the raw bytes of these values, four for an integer or a date and eight for
    // a double. The strings are built with explicit lengths because the bytes may include zeros.
    std::int32_t i42 = 42, date = 730000, zero = 0;
    double num = 12.5;
    const std::vector<Case> cases{
        {'B', 'A', "C017", "C017"},
        {'B', 'I', "42", std::string(reinterpret_cast<char*>(&i42), 4)},
        {'B', 'R', "x", std::string(reinterpret_cast<char*>(&zero), 4)},
        {'B', 'D', "01/02/2000", std::string(reinterpret_cast<char*>(&date), 4)},
        {'B', 'N', "12.5", std::string(reinterpret_cast<char*>(&num), 8)},
        {'C', 'T', "C020", "C020"},                                             // an xBase key takes the text
    };
    for (const auto& c : cases) {
        // Emptied for every case, so that exactly one preset key proves the search made a single
        // call.
        file.preset.clear();
        file.fileType = c.fileType;
        grid.FindRecRedisplayGrid(c.text, c.typ);
        ASSERT_EQ(file.preset.size(), 1u) << c.typ;
        EXPECT_EQ(file.preset[0], c.preset) << c.typ;
    }
    file.preset.clear();
    file.fileType = 'B';
    grid.FindRecRedisplayGrid("C017", 'X');   // other letters preset nothing
    EXPECT_TRUE(file.preset.empty());
    grid.FindRecRedisplayGrid("01:15", 'T');   // nor does a time
    EXPECT_TRUE(file.preset.empty());
    grid.FindRecRedisplayGrid("C017", 'A');
    EXPECT_EQ(grid.cell(grid.row(), 0), "C017");
    // Already on screen: only its row is selected.
    const auto before = column(0);
    // The window holds five rows from C017, so C019 is already visible and the rows must not be
    // reloaded.
    grid.FindRecRedisplayGrid("C019", 'A');
    EXPECT_EQ(column(0), before);
    EXPECT_EQ(grid.cell(grid.row(), 0), "C019");
    // Nothing found: the display stays.
    grid.FindRecRedisplayGrid("ZZZ", 'A');
    EXPECT_EQ(column(0), before);
}

TEST_F(GridFixture, NavigationKeysMoveAndModifiedKeysDoNot) {
    records(20);
    ASSERT_TRUE(grid.PopulateGrid());
    struct Case {
        int key;
        std::uint8_t shift;
        bool taken;
        const char* current;
    };
    // Cases build on each other, so their order matters. A page moves by four rows, one less than
    // the window: from C002 to C006, and from C005 back to C001.
    const std::vector<Case> cases{
        {vk::Down, 0, true, "C002"},  {vk::Next, 0, true, "C006"}, {vk::Up, 0, true, "C005"},
        {vk::Prior, 0, true, "C001"}, {vk::End, 0, true, "C020"},  {vk::Home, 0, true, "C001"},
        {vk::Down, kShift, false, "C001"}, {vk::End, kCtrl, false, "C001"}, {vk::Escape, 0, false, "C001"},
        // Row-select mode: Right walks on to the next row, Left back.
        {vk::Right, 0, true, "C002"}, {vk::Left, 0, true, "C001"}, {vk::Left, 0, true, "C001"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(grid.keyDown(c.key, c.shift), c.taken) << c.key;
        // Some moves are carried out through posted messages, so the queue must be emptied before
        // the current row is read.
        deliver();
        EXPECT_EQ(grid.cell(grid.row(), 0), c.current) << c.key;
    }
    // With a label set, Escape is taken, but the label is only posted; it runs when the message is
    // delivered.
    grid.EscLblLoc = 77;
    EXPECT_TRUE(grid.keyDown(vk::Escape, 0));
    ASSERT_EQ(sink.posted.size(), 1u);
    EXPECT_EQ(sink.posted[0].m, grid_msg::DoOnDisplay);
    EXPECT_EQ(sink.posted[0].w, 77);
}

TEST_F(GridFixture, EnterWalksTheCellsAndWrapsToTheNextRow) {
    records(5);
    grid.goEditing = true;
    grid.Navigation.AdvanceOnEnter = true;
    ASSERT_TRUE(grid.PopulateGrid());
    // Arguments start with column and row, then the direction, true meaning forward. The first
    // call goes from column 0 to 1, the second wraps to column 0 of row 2.
    grid.AdvanceEdit(grid.col(), grid.row(), true, false, false);
    deliver();
    EXPECT_EQ(grid.col(), 1);
    grid.AdvanceEdit(grid.col(), grid.row(), true, false, false);
    deliver();
    EXPECT_EQ(grid.col(), 0);
    EXPECT_EQ(grid.row(), 2);
    grid.Navigation.AdvanceDirection = TAdvanceDirection::adTopBottom;
    // Under adTopBottom this forward call is expected to leave the cell at column 0, row 2.
    grid.AdvanceEdit(grid.col(), grid.row(), true, false, false);
    deliver();
    EXPECT_EQ(grid.col(), 0);
    EXPECT_EQ(grid.row(), 2);
    // Backward from the first column goes to the last column of the row above.
    grid.AdvanceEdit(grid.col(), grid.row(), false, false, false);
    deliver();
    EXPECT_EQ(grid.row(), 1);
    EXPECT_EQ(grid.col(), 1);
    // Left on the first cell of the first row does nothing.
    grid.SelectCell(0, 1);
    // Column 0 of row 1 has no cell before it, so a backward step must neither wrap around nor
    // leave the grid.
    grid.AdvanceEdit(0, 1, false, false, true);
    deliver();
    EXPECT_EQ(grid.row(), 1);
    EXPECT_EQ(grid.col(), 0);
    // Without AdvanceOnEnter and unforced, nothing moves.
    grid.Navigation.AdvanceOnEnter = false;
    grid.Navigation.AdvanceDirection = TAdvanceDirection::adLeftRight;
    grid.AdvanceEdit(0, 1, true, false, false);
    EXPECT_EQ(grid.col(), 0);
}

TEST_F(GridFixture, EachPrivateMessageToAStartedGrid) {
    records(20);
    grid.goEditing = true;
    ASSERT_TRUE(grid.PopulateGrid());
    struct Case {
        std::uint32_t m;
        std::int64_t w, l;
        const char* current;
        int col;
    };
    // Each case starts where the one before ended. After End the window shows C016 to C020, so
    // MoveToRowNum 2 selects C017. MoveToRowColAfterPre carries the column in w and the row in l,
    // and row 0 keeps the current row.
    const std::vector<Case> cases{
        {grid_msg::DoGotoEndMsg, 0, 0, "C020", 0},
        {grid_msg::DoUpOrDownRow, vk::Home, 0, "C001", 0},
        {grid_msg::DoUpOrDownRow, vk::Down, 0, "C002", 0},
        {grid_msg::DoUpOrDownRow, vk::Next, 0, "C006", 0},
        {grid_msg::DoUpOrDownRow, vk::Up, 0, "C005", 0},
        {grid_msg::DoUpOrDownRow, vk::Prior, 0, "C001", 0},
        {grid_msg::DoUpOrDownRow, vk::End, 0, "C020", 0},
        {grid_msg::DoUpOrDownRow, vk::Return, 0, "C020", 0},
        {grid_msg::MoveToLastCol, 0, 0, "C020", 1},
        {grid_msg::MoveToFirstCol, 0, 0, "C020", 0},
        {grid_msg::MoveToRowNum, 2, 0, "C017", 0},
        {grid_msg::MoveToRowColAfterPre, 1, 3, "C018", 1},
        {grid_msg::MoveToRowColAfterPre, 0, 0, "C018", 0},
        {grid_msg::DoAdvEditMove, 0, 3, "C018", 1},
        {grid_msg::DoMsgResetScrollBars, 0, 0, "C018", 1},
    };
    for (const auto& c : cases) {
        // handleMessage takes w by reference and may overwrite it, so each case passes a copy of
        // its constant value.
        std::int64_t w = c.w;
        grid.handleMessage(c.m, w, c.l);
        deliver();
        EXPECT_EQ(grid.cell(grid.row(), 0), c.current) << c.m << " " << c.w;
        EXPECT_EQ(grid.col(), c.col) << c.m << " " << c.w;
    }
    const int focus = sink.focus;
    std::int64_t w = 0;
    grid.handleMessage(grid_msg::RedoSetFocus, w, 0);
    EXPECT_EQ(sink.focus, focus + 1);
    // 4026 runs its label once, however often the same posting is delivered.
    file.log.clear();
    w = 55;
    grid.handleMessage(grid_msg::DoOnDisplay, w, 0);
    // The first delivery set w to -1, which marks the label as already run; this second call with
    // the same variable finds nothing to do.
    grid.handleMessage(grid_msg::DoOnDisplay, w, 0);
    EXPECT_EQ(std::count(file.log.begin(), file.log.end(), "Run 55"), 1);
    EXPECT_EQ(w, -1);
}

TEST_F(GridFixture, StartAtEndGoesToTheEndThroughItsMessage) {
    records(20);
    grid.StartAtEnd = true;
    ASSERT_TRUE(grid.PopulateGrid());
    // Populating shows the first page and merely posts the request, so the end is reached only
    // after delivery.
    EXPECT_EQ(grid.cell(grid.row(), 0), "C001");
    deliver();
    EXPECT_EQ(grid.cell(grid.row(), 0), "C020");
}

TEST_F(GridFixture, TheNavigatorIsToldByMeaning) {
    records(20);
    grid.NavAttached = true;
    grid.goEditing = true;
    grid.Navigation.AllowAddRecListF = true;
    ASSERT_TRUE(grid.PopulateGrid());
    EXPECT_TRUE(sink.nav.atFirst);
    EXPECT_FALSE(sink.nav.atLast);
    EXPECT_TRUE(sink.nav.addAllowed);
    EXPECT_TRUE(sink.nav.editing);
    EXPECT_FALSE(sink.nav.modified);
    grid.DoGotoEnd();
    EXPECT_FALSE(sink.nav.atFirst);
    EXPECT_TRUE(sink.nav.atLast);
    grid.DoSetRowSelect();
    // Moves one line in row-select mode. Adding is then no longer offered, although
    // AllowAddRecListF is still set.
    grid.DoLineUp();
    EXPECT_FALSE(sink.nav.addAllowed);
    EXPECT_FALSE(sink.nav.editing);
}

class CheckBoxGrid : public GridFixture {
protected:
    CheckBoxGrid() {
        // Replaced before PopulateGrid, which looks columns up by these names; PAID takes the
        // second field.
        file.fieldNames = {"CODE", "PAID"};
        grid.columns[1].FieldName = "PAID";
        grid.columns[1].Editor = GridEditor::edCheckBox;
        // Stored as "TRUE" and "n", neither of which is a displayed form, so the tests can see the
        // conversion to Y and N.
        for (int i = 1; i <= 4; ++i) file.add(code(i), i % 2 ? "TRUE" : "n");
    }
};

TEST_F(CheckBoxGrid, CellsReadAsChecksAndSpaceTogglesWithReadOnlyRules) {
    grid.goEditing = true;
    ASSERT_TRUE(grid.PopulateGrid());
    EXPECT_EQ(column(1), (std::vector<std::string>{"Y", "N", "Y", "N"}));
    // A single "T" does not count as checked, while ".T." and "TRUE" do. Empty text is unchecked.
    for (auto [text, checked] : {std::pair{"Y", true}, std::pair{".T.", true}, std::pair{"TRUE", true},
                                 std::pair{"N", false}, std::pair{"T", false}, std::pair{"", false}})
        EXPECT_EQ(grid.CheckForTrue(text), checked) << text;
    // Half-open ranges: no check box one past the last row or column.
    EXPECT_TRUE(grid.HasCheckBox(1, 4));
    EXPECT_FALSE(grid.HasCheckBox(1, 5));
    EXPECT_FALSE(grid.HasCheckBox(2, 1));
    EXPECT_FALSE(grid.HasCheckBox(0, 1));
    EXPECT_FALSE(grid.HasCheckBox(1, 0));

    grid.SelectCell(1, 1);
    EXPECT_TRUE(grid.keyDown(vk::Space, 0));
    EXPECT_EQ(grid.cell(1, 1), "N");
    EXPECT_TRUE(grid.keyDown(vk::Space, 0));
    EXPECT_EQ(grid.cell(1, 1), "Y");
    // Space on a text cell does nothing.
    grid.SelectCell(0, 1);
    EXPECT_FALSE(grid.keyDown(vk::Space, 0));
    // A read-only check box is left alone by the user, not by the program.
    grid.columns[1].ReadOnly = true;
    grid.SelectCell(1, 2);
    EXPECT_FALSE(grid.keyDown(vk::Space, 0));
    // The last argument says whether the user is asking: true respects ReadOnly and refuses, false
    // lets the program change the cell anyway.
    EXPECT_FALSE(grid.ToggleCheck(1, 2, true));
    EXPECT_EQ(grid.cell(2, 1), "N");
    EXPECT_TRUE(grid.ToggleCheck(1, 2, false));
    EXPECT_EQ(grid.cell(2, 1), "Y");
}

TEST_F(CheckBoxGrid, TheChangeHookGivesTheNewValueAndTheClickIsReported) {
    grid.goEditing = true;
    std::vector<std::pair<int, std::string>> calls;
    grid.columns[1].hook = [&](int op, std::string& v, std::int32_t) {
        // Records the value as it stands at the call. The return value of true accepts the change.
        calls.emplace_back(op, v);
        return true;
    };
    ASSERT_TRUE(grid.PopulateGrid());
    grid.SelectCell(1, 2);
    // Populating and selecting may call the hook too, so only what Space causes is counted.
    calls.clear();
    file.log.clear();
    grid.keyDown(vk::Space, 0);
    ASSERT_EQ(calls.size(), 2u);
    // Row 2 is stored as "n", shown as N. The change call already carries the toggled value Y, and
    // the click is reported after it.
    EXPECT_EQ(calls[0], (std::pair<int, std::string>{2, "Y"}));   // change
    EXPECT_EQ(calls[1], (std::pair<int, std::string>{5, "Y"}));   // click
    EXPECT_NE(std::find(file.log.begin(), file.log.end(), "SetModified 1"), file.log.end());
}

// Sets up a grid over program arrays: eight elements of which six are active, leaving two spare,
// in a window of four rows. NOTE has no column and is bound as an extra field, so tests can check
// that arrays not on display move along with the others.
class ListRows : public GridFixture {
protected:
    ListRows() : GridFixture(4) {
        file.fieldNames = {"ITEM", "QTY", "NOTE"};
        grid.columns[0].FieldName = "ITEM";
        grid.columns[1].FieldName = "QTY";
        file.arrays["ITEM"] = {"A", "B", "C", "D", "E", "F", "", ""};
        file.arrays["QTY"] = {"1", "2", "3", "4", "5", "6", "", ""};
        file.arrays["NOTE"] = {"a", "b", "c", "d", "e", "f", "", ""};
        GridExtraField e;
        e.SetFieldName("NOTE");
        grid.ExtraFields.push_back(e);
        grid.FUseArrays = true;
        // Matches the length of the arrays above, as host writes beyond their end are dropped.
        grid.FMaxElem = 8;
        grid.FActiveElem = 6;
        grid.goEditing = true;
        grid.Navigation.AllowInsertRow = true;
        grid.Navigation.AllowDeleteRow = true;
    }
    std::vector<std::string> items() { return file.arrays["ITEM"]; }
};

TEST_F(ListRows, InsertShiftsEveryBoundArrayOnceAndRefusesWhenFull) {
    // The same array behind two columns moves once.
    grid.columns.push_back(grid.columns[0]);
    grid.columns[2].ColumnName = "ITEM2";
    ASSERT_TRUE(grid.PopulateGrid());
    grid.SelectCell(0, 2);
    // Inserting before row 2 shifts B to F one place up and leaves element 2 blank in every array.
    // If ITEM were shifted once per column, two blanks would appear.
    EXPECT_TRUE(grid.keyDown(vk::Insert, 0));
    EXPECT_EQ(items(), (std::vector<std::string>{"A", "", "B", "C", "D", "E", "F", ""}));
    EXPECT_EQ(file.arrays["NOTE"], (std::vector<std::string>{"a", "", "b", "c", "d", "e", "f", ""}));
    EXPECT_EQ(file.activeCount, 7);
    EXPECT_EQ(file.inserted, (std::vector<std::int32_t>{2}));
    EXPECT_EQ(column(0), (std::vector<std::string>{"A", "", "B", "C"}));
    EXPECT_FALSE(grid.gridEOF());   // a full window pushes its last element off screen
    // Insert after.
    grid.Navigation.InsertPosition = TInsertPosition::pInsertAfter;
    // The selection is still on row 2, so inserting after it opens element 3 and selects that row.
    // The active count reaches 8, the maximum.
    grid.keyDown(vk::Insert, 0);
    EXPECT_EQ(items(), (std::vector<std::string>{"A", "", "", "B", "C", "D", "E", "F"}));
    EXPECT_EQ(grid.row(), 3);
    // The arrays are full now: refused, nothing lost.
    grid.keyDown(vk::Insert, 0);
    EXPECT_EQ(items(), (std::vector<std::string>{"A", "", "", "B", "C", "D", "E", "F"}));
    EXPECT_EQ(boxes.boxes.back().text,
              "If you add 1 you will exceed the maximum number of rows for this grid.  This add will not be allowed.");
    // Without AllowInsertRow the key is not taken.
    grid.Navigation.AllowInsertRow = false;
    EXPECT_FALSE(grid.keyDown(vk::Insert, 0));
}

TEST_F(ListRows, InsertIntoAShortListAddsOneRow) {
    grid.FActiveElem = 2;
    ASSERT_TRUE(grid.PopulateGrid());
    EXPECT_EQ(grid.dataRows(), 2);
    grid.SelectCell(0, 2);
    grid.keyDown(vk::Insert, 0);
    // Two of the four window rows were in use, so the grid grows by a row instead of pushing one
    // off screen.
    EXPECT_EQ(grid.dataRows(), 3);
    EXPECT_EQ(file.activeCount, 3);
    EXPECT_EQ(column(0), (std::vector<std::string>{"A", "", "B"}));
}

TEST_F(ListRows, DeleteMovesTheElementsDownAndBlanksTheLast) {
    ASSERT_TRUE(grid.PopulateGrid());
    grid.SelectCell(0, 3);
    // Elements 4 to 6 move down to 3 to 5 and element 6 is blanked. Five active elements still
    // fill the window, so E scrolls into row 4.
    EXPECT_TRUE(grid.keyDown(vk::Delete, 0));
    EXPECT_EQ(items(), (std::vector<std::string>{"A", "B", "D", "E", "F", "", "", ""}));
    EXPECT_EQ(file.arrays["QTY"], (std::vector<std::string>{"1", "2", "4", "5", "6", "", "", ""}));
    EXPECT_EQ(file.arrays["NOTE"], (std::vector<std::string>{"a", "b", "d", "e", "f", "", "", ""}));
    EXPECT_EQ(file.activeCount, 5);
    EXPECT_EQ(column(0), (std::vector<std::string>{"A", "B", "D", "E"}));
    EXPECT_EQ(grid.recNum(4), 4);
}

TEST_F(ListRows, DeletingTheOnlyElementLeavesOneBlankElement) {
    // B to F stay in the array but lie beyond the active count, so the delete must not pull B into
    // element 1.
    grid.FActiveElem = 1;
    ASSERT_TRUE(grid.PopulateGrid());
    grid.keyDown(vk::Delete, 0);
    EXPECT_EQ(items()[0], "");
    EXPECT_EQ(items()[1], "B");   // the row's own element only
    // The count does not drop to 0, so the grid keeps one row to work in.
    EXPECT_EQ(file.activeCount, 1);
    EXPECT_EQ(grid.dataRows(), 1);
}

TEST_F(ListRows, ArrayOperationsTable) {
    ASSERT_TRUE(grid.PopulateGrid());
    struct Case {
        char what;
        int start, times;
        std::vector<std::string> after;
    };
    const std::vector<Case> cases{
        {'C', 2, 2, {"A", "", "", "D", "E", "F", "", ""}},
        {'I', 1, 1, {"", "A", "B", "C", "D", "E", "F", ""}},
        {'D', 3, 1, {"A", "B", "D", "E", "F", "", "", ""}},
        {'D', 7, 2, {"A", "B", "C", "D", "E", "F", "", ""}},
        {'S', 5, 2, {"A", "C", "D", "E", "B", "F", "", ""}},   // element 2 to place 5
        {'S', 1, 4, {"D", "A", "B", "C", "E", "F", "", ""}},
    };
    for (const auto& c : cases) {
        // Restored for each case, so these cases do not depend on their order.
        file.arrays["ITEM"] = {"A", "B", "C", "D", "E", "F", "", ""};
        grid.UpdateArray(c.what, c.start, c.times);
        EXPECT_EQ(items(), c.after) << c.what << c.start << c.times;
    }
}

TEST_F(ListRows, DraggingARowMovesItsElement) {
    ASSERT_TRUE(grid.PopulateGrid());
    // B leaves row 2 for row 4, and C and D each move up one place. It is a move and not an
    // exchange, which would have left C in row 3.
    grid.RowMoved(2, 4);
    EXPECT_EQ(items(), (std::vector<std::string>{"A", "C", "D", "B", "E", "F", "", ""}));
    EXPECT_EQ(column(0), (std::vector<std::string>{"A", "C", "D", "B"}));
}

TEST_F(ListRows, AddingRowsStopsAtTheMaximumAndCtrlInsertAppends) {
    grid.FActiveElem = 3;
    ASSERT_TRUE(grid.PopulateGrid());
    // With Ctrl the new row goes after the last one, wherever the selection is: three active
    // elements become four and row 4 is selected.
    EXPECT_TRUE(grid.keyDown(vk::Insert, kCtrl));
    EXPECT_EQ(grid.dataRows(), 4);
    EXPECT_EQ(grid.row(), 4);
    EXPECT_EQ(grid.recNum(4), 4);
    EXPECT_EQ(file.activeCount, 4);
    // Lowered to the current count, so that adding a single row already exceeds it.
    grid.FMaxElem = 4;
    EXPECT_FALSE(grid.AddRows(1, true, true));
    EXPECT_EQ(boxes.boxes.back().text,
              "If you add 1 you will exceed the maximum number of rows for this grid.  This add will not be allowed.");
    // Four data rows and the header make 0 to 4 the valid range; the numbers just outside it throw
    // instead of returning false.
    EXPECT_THROW(grid.GetRowSelect(-1), GridError);
    EXPECT_THROW(grid.GetRowSelect(5), GridError);
    EXPECT_FALSE(grid.GetRowSelect(4));
}

}  // namespace
}  // namespace qv::test
