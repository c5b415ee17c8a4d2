/*
 * Drives a GridController against a fake file host and a sink with a fixed number of visible rows,
 * then compares the rows on screen, the current row and the host's call log. A test adds records
 * or array elements, sets options, calls PopulateGrid, and only then moves, edits or deletes
 * through the controller. Message boxes go to a recording host, which plays back answers that must
 * be scripted before the call that asks. A derived fixture runs the same controller over arrays
 * instead of file records.
 */
#include "controls/grid/grid_controller.h"
#include "tests/controls/grid/fake_grid_host.h"
#include "tests/support/recording_host.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace qv::test {
namespace {

using ui::GridController;

// Zero padding gives keys of equal width, so text order is numeric order up to 999: 25 becomes
// "C025", after "C003". The eight-byte buffer holds the letter, six digits and the terminator;
// snprintf cuts off anything longer.
std::string code(int i) {
    char b[8];
    std::snprintf(b, sizeof b, "C%03d", i);
    return b;
}

// Members are built in declaration order, so the file and the sink exist before the grid that is
// constructed from them, and the recording host before the scope that takes it. Keep that order
// when adding fields.
class GridControllerTest : public ::testing::Test {
protected:
    static ui::GridColumn column(const std::string& field) {
        ui::GridColumn c;
        c.ColumnName = c.Header = c.FieldName = field;
        return c;
    }
    explicit GridControllerTest(int visible = 10) : sink(visible), grid(file, sink), scoped(boxes) {
        // Leaves exactly two columns, so the tests can rely on index 0 being CODE and index 1
        // being NAME.
        grid.columns.clear();
        grid.columns.push_back(column("CODE"));
        grid.columns.push_back(column("NAME"));
        grid.fileHandle = 1;
        grid.fileKeyNum = 1;
    }
    // Numbers start at 1 while the vector starts at 0, so code(i) is found in file.records[i - 1].
    // Call it before PopulateGrid for the first window to show the records.
    void records(int n) {
        for (int i = 1; i <= n; ++i) file.add(code(i), "Name " + std::to_string(i));
    }
    // Starts at row 1 because row 0 holds no data, although rowCount() includes it: ten data rows
    // mean a rowCount() of 11.
    std::vector<std::string> codes() const {
        std::vector<std::string> out;
        for (int r = 1; r < grid.rowCount(); ++r) out.push_back(grid.cell(r, 0));
        return out;
    }
    // Both ends are included: range(2, 11) gives ten codes, one full default window.
    std::vector<std::string> range(int from, int to) const {
        std::vector<std::string> out;
        for (int i = from; i <= to; ++i) out.push_back(code(i));
        return out;
    }
    const std::string& currentCode() const { return grid.cell(grid.row(), 0); }

    FakeGridHost file;
    FixedSink sink;
    GridController grid;
    RecordingHost boxes;
    platform::ScopedHost scoped;
};

TEST_F(GridControllerTest, StartsWithAWindowOfRecordsAndTheirPositions) {
    records(25);
    ASSERT_TRUE(grid.PopulateGrid());
    EXPECT_EQ(codes(), range(1, 10));
    EXPECT_EQ(grid.maxRows(), 10);
    // Row r of the first window must carry the file position of records[r - 1]; the grid finds a
    // record again by this number, not by its text.
    for (int r = 1; r <= 10; ++r) EXPECT_EQ(grid.recNum(r), file.records[static_cast<std::size_t>(r - 1)].pos);
    EXPECT_TRUE(grid.gridBOF());
    EXPECT_FALSE(grid.gridEOF());
    EXPECT_EQ(grid.row(), 1);
    EXPECT_EQ(file.current, grid.recNum(1));   // the current row's record is the file's
    EXPECT_TRUE(grid.scrollVisible());
}

TEST_F(GridControllerTest, LineAndPageMovesKeepTheWindow) {
    records(25);
    grid.PopulateGrid();
    // Nine steps go from row 1 to row 10, still inside the window, so nothing scrolls yet.
    for (int i = 0; i < 9; ++i) grid.DoLineDown();
    EXPECT_EQ(grid.row(), 10);
    EXPECT_EQ(codes(), range(1, 10));
    grid.DoLineDown();   // past the last row: the window moves one record
    EXPECT_EQ(codes(), range(2, 11));
    EXPECT_EQ(currentCode(), code(11));
    EXPECT_FALSE(grid.gridBOF());
    // A page step is nine records, one less than the window: from C011 to C020, with the old
    // bottom record now on top.
    grid.DoPageDown();
    EXPECT_EQ(currentCode(), code(20));
    EXPECT_EQ(codes(), range(11, 20));
    // Nine further would be C029, past the 25 records, so the move stops at C025 and sets the end
    // flag.
    grid.DoPageDown();
    EXPECT_EQ(currentCode(), code(25));
    EXPECT_TRUE(grid.gridEOF());
    grid.DoPageDown();   // at the end: nothing
    EXPECT_EQ(currentCode(), code(25));
    grid.DoLineUp();
    EXPECT_EQ(currentCode(), code(24));
    // Nine back from C024 is C015, which becomes the top row as well as the current one.
    grid.DoPageUp();
    EXPECT_EQ(codes().front(), code(15));
    EXPECT_EQ(currentCode(), code(15));
    // After all these moves the host must still be positioned on the current row's record, or
    // later work on that row would meet another record.
    EXPECT_EQ(file.current, grid.recNum(grid.row()));
}

TEST_F(GridControllerTest, TopEndAndPercentage) {
    records(100);
    grid.PopulateGrid();
    grid.DoGotoEnd();
    EXPECT_EQ(codes(), range(91, 100));
    EXPECT_EQ(grid.row(), 10);
    EXPECT_TRUE(grid.gridEOF());
    EXPECT_FALSE(grid.gridBOF());
    EXPECT_EQ(grid.scrollPosition(), 100);
    grid.DoGotoTop();
    EXPECT_EQ(codes(), range(1, 10));
    EXPECT_TRUE(grid.gridBOF());
    EXPECT_EQ(grid.scrollPosition(), 1);   // a position indicator, never 0
    // The target index is the percentage of the last 0-based index, 99 here: 50 gives 49.5,
    // rounded to 50, and 52 gives 51.48, rounded to 51, which is C052.
    grid.DoGotoRec(50);
    EXPECT_EQ(currentCode(), code(51));    // the record at half way (0-based 49.5 rounds up)
    EXPECT_EQ(codes().front(), code(51));
    EXPECT_FALSE(grid.gridBOF());
    grid.DoGotoRec(52);                    // already on screen: only the row changes
    EXPECT_EQ(codes().front(), code(51));
    EXPECT_EQ(currentCode(), code(52));
    grid.DoGotoRec(100);
    EXPECT_EQ(codes(), range(91, 100));    // filled upward from the last record
    EXPECT_EQ(currentCode(), code(100));
    EXPECT_TRUE(grid.gridEOF());
}

// Three records in ten rows: both end flags hold at once and there is nothing to scroll.
TEST_F(GridControllerTest, AShortFileIsAllOnScreen) {
    records(3);
    grid.PopulateGrid();
    EXPECT_EQ(codes(), range(1, 3));
    EXPECT_TRUE(grid.gridBOF());
    EXPECT_TRUE(grid.gridEOF());
    EXPECT_FALSE(grid.scrollVisible());
    grid.DoGotoEnd();
    EXPECT_EQ(grid.row(), 3);
    // Cleared so that the count below sees only the calls made by DoGotoTop, not those of the
    // earlier start.
    file.log.clear();
    grid.DoGotoTop();   // only the selection moves
    EXPECT_EQ(grid.row(), 1);
    EXPECT_EQ(std::count(file.log.begin(), file.log.end(), "Find F"), 0);
    grid.DoLineDown();
    grid.DoLineDown();
    grid.DoLineDown();   // no appending in row-select mode
    EXPECT_EQ(grid.dataRows(), 3);
}

// An empty file is no failure: the grid starts, and its one row has record number 0, the mark of a
// row with no stored record behind it.
TEST_F(GridControllerTest, AnEmptyScanGivesOneEmptyRow) {
    ASSERT_TRUE(grid.PopulateGrid());
    EXPECT_TRUE(grid.active());
    EXPECT_EQ(grid.dataRows(), 1);
    EXPECT_EQ(grid.cell(1, 0), "");
    EXPECT_EQ(grid.recNum(1), 0);
    EXPECT_NE(std::find(file.log.begin(), file.log.end(), "Clear"), file.log.end());
}

TEST_F(GridControllerTest, StartRefusesUnknownFieldsAndTooSmallGrids) {
    records(3);
    grid.columns[1].FieldName = "NOSUCH";
    EXPECT_FALSE(grid.PopulateGrid());
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, "The field: NOSUCH is not part of this program, and the grid will not be displayed properly.");
    // The field name is put back to a known one below, so that the second refusal can only come
    // from the row count.
    sink.rows_ = 0;
    grid.columns[1].FieldName = "NAME";
    EXPECT_FALSE(grid.PopulateGrid());
    EXPECT_EQ(boxes.boxes.back().text, "You must have at least 1 row visible to start up the grid.");
}

TEST_F(GridControllerTest, PageDownRunsTheMoveLabelOnceAtTheEnd) {
    records(40);
    grid.FOnMovePrgLoc = 700;
    grid.PopulateGrid();
    // Starting the grid runs the move label too, so its entries are dropped before counting. The
    // page move passes nine records yet must run the label a single time.
    file.log.clear();
    grid.DoPageDown();
    EXPECT_EQ(std::count(file.log.begin(), file.log.end(), "Run 700"), 1);
}

// Compares the whole log, so one host call more, fewer or moved fails the test. Label 11 runs per
// row filled, twice here; label 12 runs once, after the current row is selected.
TEST_F(GridControllerTest, StartCallsInTheirOrder) {
    records(2);
    grid.FOnDisplayPrgLoc = 11;
    grid.FOnMovePrgLoc = 12;
    grid.PopulateGrid();
    const std::vector<std::string> expected{
        // Fields, the start, two rows read downward and one look past the end, then the
        // look upward from the first row (nothing before it) and the current row selected.
        "FindWinFld CODE", "FindWinFld NAME", "FileStatus 2", "MoveStartValue", "SetModified 0",
        "Run 11",          "Find N",          "Run 11",       "Find N",         "Find D",
        "Find P",          "Find D",          "Find D",       "Refresh",        "Find D",
        "Refresh",         "Run 12"};
    EXPECT_EQ(file.log, expected);
}

// Scrolling by one record must cost a single "Find N", not a refill of the window. No display
// label is set, so the one "Run" entry is the move label's.
TEST_F(GridControllerTest, LineDownPastTheLastRowCallsInTheirOrder) {
    records(30);
    grid.goEditing = true;
    grid.FOnMovePrgLoc = 12;
    grid.PopulateGrid();
    // Brings the current row to the last one, row 10, so that the logged step is the one that has
    // to scroll.
    for (int i = 0; i < 9; ++i) grid.DoLineDown();
    file.log.clear();
    grid.DoLineDown();
    const std::vector<std::string> expected{"FileStatus 4", "Find N", "Find D", "Refresh", "Run 12", "Percentage"};
    EXPECT_EQ(file.log, expected);
}

TEST_F(GridControllerTest, EditedRowIsSavedWhenLeftAndADuplicateShowsTheStoredRecordAgain) {
    records(5);
    grid.goEditing = true;
    grid.PopulateGrid();
    // SelectCell takes column then row, while setCellText and cell take row then column: (1, 2)
    // here and (2, 1) below are the same cell.
    ASSERT_TRUE(grid.SelectCell(1, 2));
    grid.setCellText(2, 1, "Renamed");
    // Typing alone changes only the cell; leaving the row is what writes the record.
    grid.DoLineDown();
    EXPECT_EQ(grid.row(), 3);
    EXPECT_EQ(file.records[1].fields[1], "Renamed");   // saved into the file
    // A duplicate key is refused: the row stays current and shows the record as stored,
    // the typed name with it.
    ASSERT_TRUE(grid.SelectCell(1, 3));
    grid.setCellText(3, 1, "Typed");
    ASSERT_TRUE(grid.SelectCell(0, 3));
    // C001 already belongs to the first record, so saving row 3 under it must fail. The name typed
    // before is then discarded along with the key.
    grid.setCellText(3, 0, code(1));
    grid.DoLineDown();
    EXPECT_EQ(grid.row(), 3);
    EXPECT_EQ(grid.cell(3, 0), code(3));
    EXPECT_EQ(grid.cell(3, 1), "Name 3");
    EXPECT_EQ(file.records[2].fields[1], "Name 3");
    ASSERT_FALSE(boxes.boxes.empty());
    EXPECT_EQ(boxes.boxes.back().text, "An error occured while trying to save the new record. Err: 5");
    // Typed again with a free number, it saves and moves on.
    grid.setCellText(3, 0, "C003X");
    grid.DoLineDown();
    EXPECT_EQ(grid.row(), 4);
    EXPECT_EQ(file.records[2].fields[0], "C003X");
}

// A declined save does not just hold back the write: it keeps the user on the row and puts the
// stored text back in the cells.
TEST_F(GridControllerTest, ASaveRefusedByTheConfirmationShowsTheStoredRecordAgain) {
    records(5);
    grid.goEditing = true;
    grid.ConfirmSave = true;
    grid.PopulateGrid();
    grid.SelectCell(1, 1);
    grid.setCellText(1, 1, "Typed");
    boxes.scriptAnswer(platform::MsgResult::Cancel);   // Esc on the question is No
    grid.DoLineDown();
    EXPECT_EQ(grid.row(), 1);
    EXPECT_EQ(grid.cell(1, 1), "Name 1");
    EXPECT_EQ(boxes.boxes.back().caption, "Confirm save");
    EXPECT_EQ(boxes.boxes.back().text, "Are you sure you want to save this record?");
    // The refusal restored "Name 1", so the text must be typed again for the second save to have a
    // change to ask about.
    grid.setCellText(1, 1, "Typed");
    boxes.scriptAnswer(platform::MsgResult::Cancel);
    grid.SaveRecNav();   // the navigator's save takes Esc as No too
    EXPECT_EQ(file.records[0].fields[1], "Name 1");
}

TEST_F(GridControllerTest, AppendAtTheEndAndSaveANewRecord) {
    records(3);
    grid.goEditing = true;
    grid.Navigation.AllowAddRecListF = true;
    grid.PopulateGrid();
    grid.DoGotoEnd();
    // Stepping down from the last record adds a row only because editing and AllowAddRecListF are
    // both on. Its record number stays 0 until it is saved.
    grid.DoLineDown();
    ASSERT_EQ(grid.dataRows(), 4);
    EXPECT_EQ(grid.row(), 4);
    EXPECT_EQ(grid.recNum(4), 0);
    grid.SelectCell(0, 4);
    grid.setCellText(4, 0, "C004");
    grid.SelectCell(1, 4);
    grid.setCellText(4, 1, "New one");
    // Leaving the new row upward saves it as well: the file grows to four records and the row
    // receives a real record number.
    grid.DoLineUp();
    ASSERT_EQ(file.records.size(), 4u);
    EXPECT_EQ(file.records[3].fields, (std::vector<std::string>{"C004", "New one"}));
    EXPECT_NE(grid.recNum(4), 0);
    // Without appending allowed the last row stays last.
    grid.Navigation.AllowAddRecListF = false;
    grid.DoGotoEnd();
    grid.DoLineDown();
    EXPECT_EQ(grid.dataRows(), 4);
}

// A redisplay refills rows by reading on through the file, with the same options that let a line
// down append. It must stop at the last record instead of adding a row.
TEST_F(GridControllerTest, ARedisplayNeverAppendsAnEmptyRow) {
    records(3);
    grid.goEditing = true;
    grid.Navigation.AllowAddRecListF = true;
    grid.PopulateGrid();
    grid.DoGotoEnd();
    // C000 sorts before C001, so the new record belongs above the current one, and C003 must stay
    // current although its row number changes.
    file.add("C000", "Inserted elsewhere");
    grid.DoListRedisplayCurrent();
    EXPECT_EQ(grid.dataRows(), 4);
    EXPECT_EQ(currentCode(), code(3));
    for (int r = 1; r <= grid.dataRows(); ++r) EXPECT_NE(grid.recNum(r), 0) << r;
}

TEST_F(GridControllerTest, DeletingRowsRefillsFromTheFile) {
    records(12);
    grid.goEditing = true;
    grid.ConfirmDelete = true;
    grid.PopulateGrid();
    grid.SelectCell(0, 3);
    boxes.scriptAnswer(platform::MsgResult::No);
    grid.DeleteRecNav();
    EXPECT_EQ(file.records.size(), 12u);
    EXPECT_EQ(boxes.boxes.back().caption, "Confirm deletion");
    boxes.scriptAnswer(platform::MsgResult::Yes);
    // C003 goes, the rows below move up and C011 is read in to keep ten rows. The current row
    // number stays 3, which now shows C004.
    grid.DeleteRecNav();
    EXPECT_EQ(file.records.size(), 11u);
    EXPECT_EQ(codes(), (std::vector<std::string>{code(1), code(2), code(4), code(5), code(6), code(7), code(8), code(9), code(10), code(11)}));
    EXPECT_EQ(currentCode(), code(4));
    // In row-select mode only the program's forced delete acts.
    grid.DoSetRowSelect();
    grid.DoDeleteRowAndRedisplay(false);
    EXPECT_EQ(file.records.size(), 11u);
    grid.DoDeleteRowAndRedisplay(true);
    EXPECT_EQ(file.records.size(), 10u);
}

// Deleting the last record ends in the same state as starting on an empty file, never with zero
// data rows.
TEST_F(GridControllerTest, DeletingTheOnlyRecordLeavesOneEmptyRow) {
    records(1);
    grid.goEditing = true;
    grid.PopulateGrid();
    grid.DoDeleteRowAndRedisplay(false);
    EXPECT_TRUE(file.records.empty());
    EXPECT_EQ(grid.dataRows(), 1);
    EXPECT_EQ(grid.cell(1, 0), "");
}

// Moving to row 2 with editing on meets the lock, and the controller itself then switches
// goEditing off. The flag is therefore state that can change during a move, not just an option.
TEST_F(GridControllerTest, ARecordLockedElsewhereEndsEditing) {
    records(5);
    grid.goEditing = true;
    grid.PopulateGrid();
    file.lockedElsewhere.insert(grid.recNum(2));
    grid.DoLineDown();
    EXPECT_FALSE(grid.goEditing);
}

TEST_F(GridControllerTest, RowEventsRefuse) {
    records(5);
    grid.goEditing = true;
    grid.fSaveOk = 31;
    grid.fDeleteOk = 32;
    // A false answer from the save or delete label vetoes the action: the row is not left, the
    // record keeps "Name 1" and all five records remain.
    file.labelAnswers[31] = false;
    file.labelAnswers[32] = false;
    grid.PopulateGrid();
    grid.SelectCell(1, 1);
    grid.setCellText(1, 1, "Typed");
    grid.DoLineDown();
    EXPECT_EQ(grid.row(), 1);
    EXPECT_EQ(file.records[0].fields[1], "Name 1");
    grid.DoDeleteRowAndRedisplay(false);
    EXPECT_EQ(file.records.size(), 5u);
}

// The count never goes above one, so a single unlock releases any number of locks. Nested callers
// cannot count on an outer lock still holding after an inner unlock.
TEST_F(GridControllerTest, LockingNestsOnce) {
    records(2);
    grid.PopulateGrid();
    grid.DoUnlockGrid();
    EXPECT_EQ(grid.updateCount(), 0);
    grid.DoLockGrid();
    grid.DoLockGrid();
    EXPECT_EQ(grid.updateCount(), 1);
    grid.DoUnlockGrid();
    EXPECT_EQ(grid.updateCount(), 0);
    EXPECT_FALSE(grid.locked());
}

// Five of eight elements are active, shown three at a time, so both scrolling and the unused tail
// are exercised. The base constructor has already made the columns; only their field names change
// here.
class ListGridTest : public GridControllerTest {
protected:
    ListGridTest() : GridControllerTest(3) {
        file.fieldNames = {"ITEM", "QTY"};
        grid.columns[0].FieldName = "ITEM";
        grid.columns[1].FieldName = "QTY";
        file.arrays["ITEM"] = {"A", "B", "C", "D", "E", "", "", ""};
        file.arrays["QTY"] = {"1", "2", "3", "4", "5", "", "", ""};
        grid.FUseArrays = true;
        grid.FMaxElem = 8;
        grid.FActiveElem = 5;
    }
};

TEST_F(ListGridTest, BrowsesTheActiveElements) {
    ASSERT_TRUE(grid.PopulateGrid());
    EXPECT_EQ(codes(), (std::vector<std::string>{"A", "B", "C"}));
    // With arrays, the record number is the 1-based element number, so row 3 of the first window
    // has number 3.
    EXPECT_EQ(grid.recNum(3), 3);
    EXPECT_TRUE(grid.gridBOF());
    EXPECT_FALSE(grid.gridEOF());
    grid.DoLineDown();
    grid.DoLineDown();
    grid.DoLineDown();
    EXPECT_EQ(codes(), (std::vector<std::string>{"B", "C", "D"}));
    // The end is the last active element, E, not the eighth slot, so the blank elements never come
    // on screen.
    grid.DoGotoEnd();
    EXPECT_EQ(codes(), (std::vector<std::string>{"C", "D", "E"}));
    EXPECT_TRUE(grid.gridEOF());
    grid.DoGotoTop();
    EXPECT_EQ(codes(), (std::vector<std::string>{"A", "B", "C"}));
}

TEST_F(ListGridTest, PercentageNeverReadsBeforeTheFirstElement) {
    grid.PopulateGrid();
    // Starts from the far end, so element 1 is off screen and each small percentage has to be
    // worked out and loaded.
    grid.DoGotoEnd();
    // With five elements, 9 percent is 0.45, which still rounds to 0; element numbers begin at 1,
    // hence the clamp.
    for (int pos : {1, 5, 9}) {
        grid.DoGotoRec(pos);
        EXPECT_EQ(grid.recNum(grid.row()), 1) << pos;   // rounds to element 0: clamped to 1
        EXPECT_EQ(currentCode(), "A");
    }
    grid.DoGotoRec(100);
    EXPECT_EQ(currentCode(), "E");
}

TEST_F(ListGridTest, AnEmptyListGetsOneElement) {
    grid.FActiveElem = 0;
    ASSERT_TRUE(grid.PopulateGrid());
    // The grid raises the host's counter itself, so that its one row has an element behind it.
    EXPECT_EQ(file.activeCount, 1);
    EXPECT_EQ(grid.dataRows(), 1);
}

TEST_F(ListGridTest, EditsGoIntoTheArraysAndAppendingStopsAtTheMaximum) {
    grid.goEditing = true;
    grid.Navigation.AllowAddRecListF = true;
    grid.PopulateGrid();
    grid.SelectCell(1, 2);
    grid.setCellText(2, 1, "20");
    grid.DoLineDown();
    // Row 2 shows element 2, which is index 1 of the array.
    EXPECT_EQ(file.arrays["QTY"][1], "20");
    // Now equal to the active count of 5, so one more row would exceed the maximum and the step
    // down brings up the message instead.
    grid.FMaxElem = 5;   // the arrays are full
    grid.DoGotoEnd();
    grid.DoLineDown();
    EXPECT_EQ(boxes.boxes.back().text,
              "If you add another row you will exceed the maximum number of rows for this grid.  This add will not be allowed.");
    EXPECT_EQ(file.activeCount, 0);   // unchanged: never written
}

TEST_F(ListGridTest, CounterMustBeIntegerOrRecord) {
    // The counter's type is checked at start, and a wrong one makes PopulateGrid return false
    // after showing the message.
    grid.counterType = 'A';
    EXPECT_FALSE(grid.PopulateGrid());
    EXPECT_EQ(boxes.boxes.back().text, "Field used as counter in ListM must be type I or R");
}

}  // namespace
}  // namespace qv::test
