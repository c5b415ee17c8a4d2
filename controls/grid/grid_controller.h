#pragma once
// The data grid without Qt: a window of at most MaxRows records of a file (file mode) or
// elements of program arrays (list mode), the record behind each row, the moves through the
// data, and the editing cycle of cells and rows. It reaches the program and the file only
// through its GridHost and tells its view what changed through a GridSink.
//
// Rows are numbered as the grid shows them: row 0 is the header, data rows are 1..rowCount()-1.

#include "controls/grid/grid_host.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace qv::ui {

enum class GridEditor : std::uint8_t { edDefault = 0, edCheckBox = 5, edDateEdit = 6, edTimeEdit = 7, edNumeric = 9 };

struct GridColumn {
    std::string ColumnName, Header, FieldName;
    GridEditor editor = GridEditor::edDefault;
    bool ReadOnly = false, Fixed = false, Password = false;
    int Width = 64;
    // The cell hooks the form connects: op 0 enter, 1 exit; value in and out; false refuses.
    std::function<bool(int op, std::string& value, std::int32_t recNum)> hook;

    GridFieldBinding ScrnFld;
    bool bound = false;
    std::string fCurrCellValue;
};

class GridSink {
public:
    virtual ~GridSink() = default;
    // Around every operation that changes what the grid shows (outermost only).
    virtual void gridAboutToChange() {}
    virtual void gridChanged() {}
    // Data rows that fit the view's height.
    virtual int visibleDataRows() = 0;
};

class GridController {
public:
    GridController(GridHost& host, GridSink& sink);

    std::vector<GridColumn> columns{GridColumn{}};
    // File mode.
    std::int32_t fileHandle = 0, fileKeyNum = 0;
    GridOperand FDoFor, FDoWhile, FStartVal;
    // List mode.
    bool FUseArrays = false;
    std::int32_t FActiveElem = 0, FMaxElem = 0, FStartElem = 1;
    char counterType = 'I';
    // Labels of the program; -1 none.
    std::int32_t FOnMovePrgLoc = -1, FOnDisplayPrgLoc = -1, fSaveOk = -1, fDeleteOk = -1, fAddOk = -1;
    // Options.
    bool goEditing = false;
    bool AllowAddRecListF = false, AdvanceAtEnd = false;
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
    int updateCount() const { return updateCount_; }

private:
    class Change;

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
    bool ask(const std::string& text, const std::string& caption);

    GridHost& host_;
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
