#pragma once
// The data grid without Qt: a window of at most MaxRows records of a file (file mode) or
// elements of program arrays (list mode), the record behind each row, the moves through the
// data, and the editing cycle of cells and rows. It reaches the program and the file only
// through its GridHost and tells its view what changed through a GridSink.
//
// Rows are numbered as the grid shows them: row 0 is the header, data rows are 1..rowCount()-1.

#include "controls/grid/grid_columns.h"
#include "controls/grid/grid_host.h"

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace qv::ui {

// The grid's own error class (a bad row, a cell that is no integer).
class GridError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class GridSink {
public:
    virtual ~GridSink() = default;
    // Around every operation that changes what the grid shows (outermost only).
    virtual void gridAboutToChange() {}
    virtual void gridChanged() {}
    // Data rows that fit the view's height.
    virtual int visibleDataRows() = 0;
    // The private messages 4025..4034: posted to the grid's own queue, delivered to
    // GridController::handleMessage once the current event has returned.
    virtual void postMessage(std::uint32_t message, std::int64_t wparam, std::int64_t lparam) {
        (void)message; (void)wparam; (void)lparam;
    }
    // The grid takes the keyboard focus (4033, and the moves that ask for it).
    virtual void takeFocus() {}
    virtual bool hasFocus() { return true; }
    // The attached navigator's traverse buttons.
    virtual void navigatorButtons(const struct NavigatorButtons& state) { (void)state; }
};

// What the grid tells its navigator, by meaning.
struct NavigatorButtons {
    bool atFirst = false, atLast = false, enabled = true, addAllowed = false, editing = false, modified = false,
         active = true;
};

// Private messages of the grid.
namespace grid_msg {
inline constexpr std::uint32_t DoGotoEndMsg = 4025, DoOnDisplay = 4026, MoveToRowNum = 4027, MoveToFirstCol = 4028,
                               MoveToRowColAfterPre = 4029, DoMsgResetScrollBars = 4030, DoAdvEditMove = 4031,
                               MoveToLastCol = 4032, RedoSetFocus = 4033, DoUpOrDownRow = 4034;
}

// Virtual keys the grid takes.
namespace vk {
inline constexpr int Back = 8, Tab = 9, Return = 13, Escape = 27, Space = 32, Prior = 33, Next = 34, End = 35, Home = 36,
                     Left = 37, Up = 38, Right = 39, Down = 40, Insert = 45, Delete = 46;
}
inline constexpr std::uint8_t kShift = 1, kAlt = 2, kCtrl = 4;

class GridController {
public:
    GridController(GridHost& host, GridSink& sink);
    // The binding's callbacks replace the ones the grid was made with.
    void setHost(GridHost& host) { host_ = &host; }

    std::vector<GridColumn> columns{GridColumn{}};
    // File mode.
    std::int32_t fileHandle = 0, fileKeyNum = 0;
    GridOperand FDoFor, FDoWhile, FStartVal;
    // List mode.
    bool FUseArrays = false;
    std::int32_t FActiveElem = 0, FMaxElem = 0, FStartElem = 1;
    static constexpr std::int32_t kNoMaxElem = 0x7FFFFFFF;   // the arrays' own size
    char counterType = 'I';
    // Labels of the program; -1 none.
    std::int32_t FOnMovePrgLoc = -1, FOnDisplayPrgLoc = -1, fSaveOk = -1, fDeleteOk = -1, fAddOk = -1;
    // Options.
    bool goEditing = false;
    TNavigation Navigation;
    TMouseActions MouseActions;
    std::vector<GridExtraField> ExtraFields;
    int FixedCols = 0;
    std::string CheckTrue = "Y", CheckFalse = "N";
    bool SelectionRectangle = false;
    // Row events and the select label; -1 none.
    std::int32_t fInsertOk = -1, fSelectRow = -1, EscLblLoc = -1;
    bool hasSelectRow = false;   // OnSelectRow is set
    bool NavAttached = false;
    bool goRowMoving = false;
    bool StartAtEnd = false, DictLookUp = false;
    // The attached navigator's questions.
    bool ConfirmSave = false, ConfirmDelete = false;
    std::string ConfirmSaveMsg = "Are you sure you want to save this record?";
    std::string ConfirmDeleteMsg = "Are you sure you want to delete this record?";

    // Starting and closing.
    bool PopulateGrid();
    void DoListClose();

    // Moves.
    void DoGotoTop();
    void DoGotoEnd();
    void DoLineDown(bool ignorePreCheck = false);
    void DoLineUp(bool ignorePreCheck = false);
    void DoPageDown();
    void DoPageUp();
    void DoGotoRec(int pos, bool haveRecNum = false);
    void DoGotoRow(int rowNum);
    bool SelectCell(int col, int row);
    void DoListRedisplay();
    void DoListRedisplayTop();
    void DoListRedisplayEnd();
    void DoListRedisplayCurrent();
    void DoListRedisplayActive();
    void DoAutoUpdate(int rowNum);

    // Editing.
    void setCellText(int row, int col, std::string text);   // what the user typed
    bool ChkFieldChg();
    bool CallSaveRec();
    bool SaveRec();
    void SaveRecNav();
    void DeleteRecNav();
    void DoDeleteRowAndRedisplay(bool force);
    void AddNewRecNav(bool fromPrg);
    void AddNewRecEnd();
    void DoRefreshRec();
    void DoSetGoEdit();
    void DoSetRowSelect();
    void DoLockGrid();
    void DoUnlockGrid();

    // Columns (1-based data column numbers where the program gives them).
    GridColumn& DoAddColumn(const TQELDGColTemplate& t, const std::string& newColName);
    GridColumn* DoUpdateColumn(const TQELDGColTemplate& t, int colNumber);
    void DoGetColumn(TQELDGColTemplate& t, int colNumber) const;
    void DoDeleteColumn(int colNum);
    void DoDeleteAllCols();
    int GetColumnNum(const std::string& name) const;
    void DoListMoveColumn(int value);
    void DoListShiftColumn(int scFrom, int scTo);
    void ColumnMoved(int fromIndex, int toIndex);
    // The collection's own moves (grid columns).
    void Move(int c);
    void Exchange(int t, int f);
    bool GetCellReadOnly(int col) const;

    // Fast search over the grid's file.
    void FindRecRedisplayGrid(const std::string& srchVal, char srchFldTyp);
    void FastSearchEnter();

    // Keys and messages.
    // A key down (virtual key, kShift/kAlt/kCtrl): true when the grid took it.
    bool keyDown(int virtualKey, std::uint8_t shift, bool editorOpen = false);
    // A character key: false drops it.
    bool keyPress(char c);
    // A key in an open editor that did not close it, against the current column's key traps
    // (virtual key, kShift/kAlt/kCtrl; text: what the editor holds). True when a trap took it:
    // the cell has the text, its field check passed and the trap's label is posted (4026); the
    // editor is then to be left. False when no trap takes the key or the check refused (the
    // cell keeps its former text).
    bool ColumnTrap(int virtualKey, std::uint8_t shift, const std::string& text);
    void handleMessage(std::uint32_t message, std::int64_t& wparam, std::int64_t lparam);
    void AdvanceEdit(int acol, int arow, bool forward, bool pass, bool force);
    void ResetNavigator();

    // Check-box cells.
    bool CheckForTrue(const std::string& upperText) const;
    bool HasCheckBox(int col, int row) const;
    bool ToggleCheck(int col, int row, bool fromEdit);
    void ChkBoxClick(bool state);

    // Rows and the program's arrays.
    bool AddRows(int numRows, bool update, bool chgActive);
    bool InsertRows(int rowIndex, int rCount);
    void RemoveRows(int rowIndex, int rCount);
    void ClearRows(int rowIndex, int rCount);
    void UpdateArray(char whatToDo, std::int32_t startElem, std::int32_t times);
    void RowMoved(int fromIndex, int toIndex);
    // The same by element: a drag that scrolled the grid may drop its row far from where it began.
    void ElementMoved(std::int32_t fromElem, std::int32_t toElem);
    // File mode: a row dragged to another place moves on the display only (its record stays
    // where the file keeps it); the current row goes with it.
    void MoveDisplayRow(int fromRow, int toRow);
    bool GetRowSelect(int row);

    // State.
    bool active() const { return active_; }
    bool listMode() const { return listMode_; }
    int rowCount() const { return static_cast<int>(cells_.size()); }
    int dataRows() const { return rowCount() - 1; }
    int lastRow() const { return rowCount() - 1; }
    int row() const { return row_; }
    int col() const { return col_; }
    int maxRows() const { return maxRows_; }
    const std::string& cell(int row, int col) const;
    std::int32_t recNum(int row) const { return row >= 0 && row < rowCount() ? recNum_[static_cast<std::size_t>(row)] : 0; }
    bool gridBOF() const { return gridBOF_; }
    bool gridEOF() const { return gridEOF_; }
    bool recordSaved() const { return recordSaved_; }
    bool locked() const { return locked_; }
    int scrollPosition() const { return scrollPos_; }
    bool scrollVisible() const { return scrollVisible_; }
    // Rows of the list or records of the file, for the scroll hint.
    std::int32_t totalRows() const { return listMode_ ? FActiveElem : host_->GetTotalNumRecs(fileHandle); }
    int updateCount() const { return updateCount_; }

private:
    // Tells the sink once around the outermost operation, so a view sees whole changes only.
    class Change {
    public:
        explicit Change(GridController& g) : g_(g) {
            if (g_.changeDepth_++ == 0) g_.sink_.gridAboutToChange();
        }
        ~Change() {
            if (--g_.changeDepth_ == 0) g_.sink_.gridChanged();
        }
        Change(const Change&) = delete;
        Change& operator=(const Change&) = delete;

    private:
        GridController& g_;
    };

    std::int32_t status() const;
    std::int32_t GetRecNum() const;
    void FindRec(char type, std::int32_t recNum = 0);
    bool FindDirectRec(std::int32_t recNum, bool noLock);
    void GetRecord(int line);
    std::string GetListFld(int col);
    void UpdateColHldrs();
    void SetSelectLine(int line);
    int DisplayAllRecs();
    bool GetInitialRecs();
    bool bindColumns();
    bool leaveChecks(bool ignorePreCheck);
    bool CheckRecordSaved();
    bool FindRecNumInCurrent(std::int32_t recNum);
    void ResetScrollBar();
    bool appendAtEnd();
    bool scrollUpOne();
    void ChangeActiveValue(std::int32_t howMuch);
    void clearLines();
    void setRows(int dataRows);
    void shiftUp();     // rows 2..last move up one; the last row is emptied
    void shiftDown();   // rows 1..last-1 move down one; the first row is emptied
    void message(const std::string& text);
    std::vector<const GridFieldBinding*> boundArrays() const;
    void renumberFrom(std::int32_t first);
    void selectColumn(int col);
    void resizeCellsToColumns();
    void moveColumn(int from, int to);
    bool ask(const std::string& text, const std::string& caption);

    GridHost* host_;
    GridSink& sink_;
    std::vector<std::vector<std::string>> cells_;
    std::vector<std::int32_t> recNum_;
    std::int32_t listStatus_ = 0;
    int row_ = 1, col_ = 0;
    int maxRows_ = 0;
    bool active_ = false, listMode_ = false;
    bool gridBOF_ = true, gridEOF_ = true;
    bool recordSaved_ = false, pageMove_ = false, ignoreChanges_ = false, noAppend_ = false;
    bool locked_ = false, listClosing_ = false, gridAccessed_ = false;
    int updateCount_ = 0, inOnEnter_ = 0, inSelect_ = 0, changeDepth_ = 0;
    std::int32_t lastRow_ = 0, fBOFRecnum_ = 0;
    int scrollPos_ = 1;
    std::vector<bool> rowSelect_;
    bool removingRows_ = false;
    int resetCount_ = 0;
    bool scrollVisible_ = false;
};

// Texts of the data grid.
namespace grid_text {
inline constexpr const char* NoRowVisible = "You must have at least 1 row visible to start up the grid.";
inline constexpr const char* InternalError101 = "Data Grid Internal Error #101";
inline constexpr const char* CounterType = "Field used as counter in ListM must be type I or R";
inline constexpr const char* SaveError = "An error occured while trying to save the new record. Err: ";
inline constexpr const char* TooManyRows =
    "If you add another row you will exceed the maximum number of rows for this grid.  This add will not be allowed.";
std::string unknownField(const std::string& name);
std::string fewerElements(const std::string& name);
}  // namespace grid_text

}  // namespace qv::ui
