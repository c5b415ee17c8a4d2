/*
 * Moves the selection, and the window of rows behind it, by line, page, end, position or cell.
 * Line, page and end moves must pass leaveChecks, which commits the field and, outside list mode,
 * saves the record; a refusal keeps the selection where it is. Steps inside the window only change
 * row_, while steps past an edge read another record and shift the rows. gridBOF_ and gridEOF_
 * tell whether the window touches an end, and recordSaved_ calls for a redisplay before the window
 * scrolls on.
 */
#include "controls/grid/grid_controller.h"

#include "controls/grid/grid_controller_internal.h"

#include <algorithm>

namespace qv::ui {

using namespace grid_detail;

// The field goes first, because the record that CallSaveRec writes must already contain the value
// typed last.
bool GridController::leaveChecks(bool) {
    if (!active_) return false;
    if (!ChkFieldChg()) return false;
    if (!listMode_ && !CallSaveRec()) return false;
    return true;
}

// The flag is cleared before the redisplay, so one save causes one rebuild. True warns the caller
// that the rows it knew may have changed.
bool GridController::CheckRecordSaved() {
    if (!recordSaved_) return false;
    recordSaved_ = false;
    DoListRedisplayActive();
    return true;
}

// Spares the caller a redisplay when the record is already in the window; on false the selection
// is untouched.
bool GridController::FindRecNumInCurrent(std::int32_t rec) {
    for (int r = 1; r < rowCount(); ++r)
        if (recNum_[static_cast<std::size_t>(r)] == rec) {
            row_ = r;
            SetSelectLine(r);
            UpdateColHldrs();
            return true;
        }
    return false;
}

void GridController::DoGotoTop() {
    Change change(*this);
    if (!leaveChecks(false)) return;
    // A window that is not full is taken to hold all rows, so moving the selection is enough.
    // After a save the rows may be out of date, and the window is read again.
    if (dataRows() < maxRows_ && !recordSaved_) {
        row_ = 1;
        SetSelectLine(1);
        UpdateColHldrs();
        ResetScrollBar();
        return;
    }
    gridBOF_ = true;
    // A bounded scan enters at its start value. A failed entry is turned into NoMore, so the
    // status test below serves both routes.
    if (!listMode_ && FDoWhile.given() && FStartVal.given()) {
        if (!host_->DoMoveStartValue(fileHandle, fileKeyNum, FStartVal, FDoFor, FDoWhile, false, true))
            host_->SetBtrvStatus(fileHandle, grid_status::NoMore);
    } else {
        FindRec('F');
    }
    if (status() == grid_status::Ok) {
        // The window is made full size and trimmed afterwards: with 10 lines and 6 records, filled
        // stops at 6 and setRows(6) drops the four empty rows.
        setRows(maxRows_);
        clearLines();
        GetRecord(1);
        int filled = 1;
        while (filled < maxRows_) {
            FindRec('N');
            if (status() != grid_status::Ok) break;
            GetRecord(++filled);
        }
        if (filled < maxRows_) {
            setRows(filled);
            gridEOF_ = true;
        } else {
            // A full window says nothing about what follows, so one more read decides gridEOF_. If
            // it succeeds, the file stands past the last row shown.
            FindRec('N');
            gridEOF_ = status() != grid_status::Ok;
        }
    } else {
        gridEOF_ = true;
    }
    row_ = 1;
    gridAccessed_ = false;
    SetSelectLine(1);
    recordSaved_ = false;
    UpdateColHldrs();
    ResetScrollBar();
}

void GridController::DoGotoEnd() {
    Change change(*this);
    if (!leaveChecks(false)) return;
    if (dataRows() < maxRows_ && !recordSaved_) {
        row_ = lastRow();
        SetSelectLine(row_);
        UpdateColHldrs();
        ResetScrollBar();
        return;
    }
    gridEOF_ = true;
    gridBOF_ = dataRows() < maxRows_;
    if (!listMode_ && FDoWhile.given() && FStartVal.given()) {
        if (!host_->DoMoveStartValue(fileHandle, fileKeyNum, FStartVal, FDoFor, FDoWhile, true, true)) {
            gridBOF_ = true;
            host_->SetBtrvStatus(fileHandle, grid_status::NoMore);
        }
    } else {
        FindRec('L');
    }
    if (status() == grid_status::Ok) {
        setRows(maxRows_);
        clearLines();
        GetRecord(1);
        int filled = 1;
        while (filled < maxRows_) {
            FindRec('P');
            if (status() != grid_status::Ok) break;
            shiftDown();
            GetRecord(1);
            ++filled;
        }
        if (filled < maxRows_) {
            // The rows sit at the top: drop the empty ones at the bottom.
            std::rotate(cells_.begin() + 1, cells_.begin() + 1 + (maxRows_ - filled), cells_.end());
            std::rotate(recNum_.begin() + 1, recNum_.begin() + 1 + (maxRows_ - filled), recNum_.end());
            setRows(filled);
            gridBOF_ = true;
        }
    }
    row_ = lastRow();
    SetSelectLine(row_);
    recordSaved_ = false;
    UpdateColHldrs();
    ResetScrollBar();
}

// True when a new row was started. That takes a stored current row, editing, one of the two
// navigation settings and consent from OnCanAddRow; if one is lacking, the selection goes to the
// first column. noAppend_ blocks the append and leaves the column alone.
bool GridController::appendAtEnd() {
    if (noAppend_) return false;
    if (recNum_[static_cast<std::size_t>(row_)] != 0 && (Navigation.AllowAddRecListF || Navigation.AdvanceAtEnd) && goEditing &&
        host_->OnCanAddRow(dataRows(), fAddOk)) {
        AddNewRecEnd();
        return true;
    }
    col_ = 0;
    return false;
}

// Takes the next row of the window if there is one, then tries to append when the window is short
// or stands at the end, and otherwise scrolls by reading the next record.
void GridController::DoLineDown(bool ignorePreCheck) {
    Change change(*this);
    if (!leaveChecks(ignorePreCheck)) return;
    if (row_ < lastRow()) {
        ++row_;
        if (!pageMove_) SetSelectLine(row_);
        UpdateColHldrs();
        ResetScrollBar();
        return;
    }
    if (dataRows() < maxRows_) {
        if (appendAtEnd()) gridEOF_ = true;
        UpdateColHldrs();
        ResetScrollBar();
        return;
    }
    if (DictLookUp) return;
    if (gridEOF_) {
        appendAtEnd();
        UpdateColHldrs();
        ResetScrollBar();
        return;
    }
    // The redisplay may change the rows and the current line, so the step starts afresh with the
    // flag already cleared.
    if (CheckRecordSaved()) {
        UpdateColHldrs();
        ResetScrollBar();
        DoLineDown(true);
        return;
    }
    // A page move leaves the file where the move began: read on from the edge row.
    if (pageMove_ && GetRecNum() != recNum_[static_cast<std::size_t>(row_)]) FindDirectRec(recNum_[static_cast<std::size_t>(row_)], true);
    FindRec('N');
    // Kept in a local because the append or the search below can change the status before gridEOF_
    // is set from it.
    const std::int32_t s = status();
    if (s == grid_status::Ok) {
        if (maxRows_ > 1) shiftUp();
        GetRecord(row_);
        gridBOF_ = false;
        if (!pageMove_) SetSelectLine(row_);
    } else if (!pageMove_) {
        // The failed read may have left the current record, so the file is put back on it when no
        // row was appended.
        if (!appendAtEnd()) FindDirectRec(recNum_[static_cast<std::size_t>(row_)], !goEditing);
    }
    gridEOF_ = s != grid_status::Ok;
    UpdateColHldrs();
    ResetScrollBar();
}

// On the first row a record is brought in from above, unless the window already stands at the
// start or DictLookUp is set.
void GridController::DoLineUp(bool ignorePreCheck) {
    Change change(*this);
    if (!leaveChecks(ignorePreCheck)) return;
    if (row_ > 1) {
        --row_;
    } else {
        if (gridBOF_ || DictLookUp) return;
        CheckRecordSaved();
        if (pageMove_ && GetRecNum() != recNum_[1]) FindDirectRec(recNum_[1], true);
        scrollUpOne();
    }
    if (!pageMove_) SetSelectLine(row_);
    UpdateColHldrs();
    ResetScrollBar();
}

void GridController::DoPageDown() {
    Change change(*this);
    // A pending redisplay uses up this call, and the page moves on the next one. DoPageUp, by
    // contrast, redisplays and goes on.
    if (CheckRecordSaved() || !leaveChecks(false) || gridEOF_) return;
    pageMove_ = true;
    // One row of overlap remains: from the last row of 10 lines showing records 1 to 10, nine
    // steps end with 10 to 19. While pageMove_ is set, the steps leave the selection line alone
    // and a failed read appends nothing.
    for (int i = 0; i < maxRows_ - 1 && !(gridEOF_ && row_ == lastRow()); ++i) DoLineDown(false);
    pageMove_ = false;
    gridAccessed_ = false;
    SetSelectLine(row_);
    UpdateColHldrs();
    ResetScrollBar();
}

void GridController::DoPageUp() {
    Change change(*this);
    CheckRecordSaved();
    if (!leaveChecks(false) || gridBOF_) return;
    pageMove_ = true;
    for (int i = 0; i < maxRows_ - 1 && !(gridBOF_ && row_ == 1); ++i) DoLineUp(false);
    pageMove_ = false;
    gridAccessed_ = false;
    SetSelectLine(row_);
    UpdateColHldrs();
    ResetScrollBar();
}

// pos is a percentage, clamped to 0 to 100, and counts only if the caller has not already
// positioned the file. The window is rebuilt only when the record found is not in it.
void GridController::DoGotoRec(int pos, bool haveRecNum) {
    Change change(*this);
    if (DictLookUp || !leaveChecks(true)) return;
    if (!haveRecNum) FindRec('%', std::clamp(pos, 0, 100));
    if (status() != grid_status::Ok) return;
    if (FindRecNumInCurrent(GetRecNum())) return;
    row_ = DisplayAllRecs();
    SetSelectLine(row_);
    // fBOFRecnum_ is 0 when the first record of the scan is not known, and the window is then not
    // taken to be at the start.
    gridBOF_ = listMode_ ? recNum_[1] == 1 : recNum_[1] == fBOFRecnum_ && fBOFRecnum_ != 0;
    UpdateColHldrs();
    ResetScrollBar();
}

void GridController::DoGotoRow(int rowNum) {
    Change change(*this);
    if (rowNum <= 0 || rowNum > dataRows() || rowNum == row_) return;
    if (!SelectCell(col_, rowNum)) return;
    ResetScrollBar();
}

// Leaving the old cell and entering the new one are both decided before row_ and col_ change, so a
// refusal keeps the old position. Calls made from within a hook return false.
bool GridController::SelectCell(int acol, int arow) {
    if (!active_ || inOnEnter_ > 0 || inSelect_ > 0) return false;
    if (listClosing_) return true;
    if (arow < 1 || arow >= rowCount() || acol < 0 || acol >= static_cast<int>(columns.size())) return false;
    if (acol < FixedCols || columns[static_cast<std::size_t>(acol)].Fixed) return false;
    // Moves such as DoGotoTop clear gridAccessed_, so selecting the same cell again still runs its
    // entry hook.
    if (acol == col_ && arow == row_ && gridAccessed_) return true;
    Change change(*this);
    // Labels run during the decision may let window messages through: no second decision meanwhile.
    ++inSelect_;
    // Lowers the count on the early returns too; a count left raised would block later selections.
    struct Guard {
        int& n;
        ~Guard() { --n; }
    } guard{inSelect_};
    gridAccessed_ = true;
    const bool rowChange = arow != row_;
    if (goEditing) {
        if ((acol != col_ || rowChange) && !columns[static_cast<std::size_t>(col_)].Fixed && !ChkFieldChg()) return false;
        // Moving within a row commits the field only; the record is saved when the row changes.
        if (rowChange) {
            if (!listMode_ && !CallSaveRec()) return false;
            if (listMode_) host_->PutListCntr(recNum_[static_cast<std::size_t>(arow)]);
        }
    }
    if (rowChange) SetSelectLine(arow);
    GridColumn& target = columns[static_cast<std::size_t>(acol)];
    if (goEditing && target.hook && !target.Fixed) {
        std::string value = cells_[static_cast<std::size_t>(arow)][static_cast<std::size_t>(acol)];
        ++inOnEnter_;
        const bool ok = target.hook(0, value, recNum_[static_cast<std::size_t>(arow)]);
        --inOnEnter_;
        // Stored before ok is tested, so text changed by the hook stays in the cell even when
        // entry is refused.
        cells_[static_cast<std::size_t>(arow)][static_cast<std::size_t>(acol)] =
            target.Editor == GridEditor::edCheckBox ? checkText(value) : value;
        if (!ok) return false;
    }
    row_ = arow;
    col_ = acol;
    UpdateColHldrs();
    return true;
}

}  // namespace qv::ui
