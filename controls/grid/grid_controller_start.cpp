/*
 * Opens and closes the grid on a set of records or arrays. PopulateGrid resets the state, works
 * out how many rows fit, ties columns to program fields through bindColumns and has GetInitialRecs
 * fill the first window; active_ becomes true only if that succeeds. FUseArrays decides between
 * list mode and file mode for the whole session. DoListClose clears the handles, limits and scan
 * conditions, so they must be set again before the next start.
 */
#include "controls/grid/grid_controller.h"

#include <algorithm>

namespace qv::ui {

namespace grid_text {
std::string unknownField(const std::string& name) {
    return "The field: " + name + " is not part of this program, " + "and the grid will not be displayed properly.";
}
std::string fewerElements(const std::string& name) {
    return "The field: " + name + " has less array elements " + "than the maximum specified.  The maximum amount will be reset to " +
           "match this field value.";
}
}  // namespace grid_text

// A column without a field name stays unbound, which is allowed. An unknown name ends the start
// with a message, and the entries handled before it remain bound.
bool GridController::bindColumns() {
    for (auto& c : columns) {
        c.bound = false;
        if (c.FieldName.empty()) continue;
        if (!host_->hasFindWinFld()) {
            message(grid_text::InternalError101);
            return false;
        }
        GridFieldBinding b;
        if (host_->DoFindWinFld(c.FieldName, b) == -1) {
            message(grid_text::unknownField(c.FieldName));
            return false;
        }
        // The smallest array sets the limit for all columns: with FMaxElem at 50 and arrays of 40
        // and 30, it drops to 40 and then to 30.
        if (listMode_ && b.elements < FMaxElem) {
            // No maximum given: the arrays' own size is the maximum, nothing to warn about.
            if (FMaxElem != kNoMaxElem) message(grid_text::fewerElements(c.FieldName));
            FMaxElem = b.elements;
        }
        c.ScrnFld = b;
        c.bound = true;
    }
    // Extra fields are resolved like columns, but their array size does not affect FMaxElem.
    for (auto& e : ExtraFields) {
        e.bound = false;
        if (e.FieldName.empty()) continue;
        GridFieldBinding b;
        if (!host_->hasFindWinFld()) {
            message(grid_text::InternalError101);
            return false;
        }
        if (host_->DoFindWinFld(e.FieldName, b) == -1) {
            message(grid_text::unknownField(e.FieldName));
            return false;
        }
        e.ScrnFld = b;
        e.bound = true;
    }
    return true;
}

// False leaves the grid inactive. An empty scan is no failure: it gives one empty row and returns
// true.
bool GridController::GetInitialRecs() {
    fBOFRecnum_ = 0;
    if (listMode_) {
        // An empty array is given its first element, so that there is a row to type in.
        if (FActiveElem == 0) {
            ChangeActiveValue(1);
            setRows(1);
            recNum_[1] = 1;
            host_->PutListCntr(1);
            GetRecord(1);
            gridBOF_ = gridEOF_ = true;
            return true;
        }
        // With 30 active elements and 10 lines, rows 1 to 10 take elements 1 to 10, and gridEOF_
        // is false because 10 is not 30.
        setRows(std::min(FActiveElem, maxRows_));
        for (int i = 1, j = 1; i < rowCount(); ++i, ++j) {
            host_->PutListCntr(j);
            GetRecord(i);
            recNum_[static_cast<std::size_t>(i)] = j;
        }
        // The loop left the counter on the last row shown, while the selection starts on the
        // first.
        host_->PutListCntr(1);
        gridBOF_ = recNum_[1] <= 1;
        gridEOF_ = recNum_.back() == FActiveElem;
        return true;
    }
    // Asked before DoMoveStartValue, which may change which record is active.
    const bool hadActive = host_->DoGetFileStatus(2, fileHandle);
    if (!host_->DoMoveStartValue(fileHandle, fileKeyNum, FStartVal, FDoFor, FDoWhile, false, true)) {
        if (status() != grid_status::NoMore) return false;
        // Nothing in the scan: one empty row over a cleared buffer.
        if (host_->hasClear()) host_->DoClearRec(fileHandle, false, true);
        setRows(1);
        clearLines();
        gridBOF_ = gridEOF_ = true;
        return true;
    }
    // Without a start value, a record that was already active is where the window opens, and
    // fBOFRecnum_ stays 0. If it fails FDoFor, the next record found takes its place.
    if (!FStartVal.given() && hadActive) {
        if (FDoFor.given() && !host_->DoGetBool(FDoFor.typ, FDoFor.loc)) {
            host_->DoFindRec(fileHandle, 'N', 0, 0, false, true, false, {}, FDoWhile, FDoFor, fileKeyNum);
            if (status() == grid_status::Ok && FDoWhile.given() && !host_->DoGetBool(FDoWhile.typ, FDoWhile.loc))
                host_->DoFindRec(fileHandle, 'N', 0, 0, false, true, false, {}, FDoWhile, FDoFor, fileKeyNum);
        }
        if (status() != grid_status::Ok) {
            if (host_->hasClear()) host_->DoClearRec(fileHandle, false, true);
            return false;
        }
        row_ = DisplayAllRecs();
        SetSelectLine(row_);
        return true;
    }
    row_ = DisplayAllRecs();
    SetSelectLine(row_);
    // DoGotoRec compares the top row with this number to recognise the start of the scan.
    fBOFRecnum_ = recNum_[1];
    UpdateColHldrs();
    return true;
}

bool GridController::PopulateGrid() {
    Change change(*this);
    lastRow_ = 0;
    if (active_) {
        recordSaved_ = false;
        clearLines();
        row_ = 1;
    }
    gridBOF_ = gridEOF_ = true;
    listMode_ = FUseArrays;
    // Off until the first rows are loaded, so an early return leaves a grid whose moves are
    // refused by leaveChecks.
    active_ = false;
    DictLookUp = false;
    const int fit = sink_.visibleDataRows();
    if (fit < 1) {
        message(grid_text::NoRowVisible);
        return false;
    }
    // A tall window is capped: room for 120 rows still gives 99.
    maxRows_ = std::min(fit, 99);
    if (listMode_) {
        if (!host_->SetupListCntr(counterType)) {
            message(grid_text::CounterType);
            return false;
        }
        host_->PutListCntr(FStartElem);
    }
    if (!bindColumns()) return false;
    setRows(1);
    clearLines();
    row_ = 1;
    col_ = 0;
    if (listMode_) recNum_[1] = 1;
    active_ = GetInitialRecs();
    gridAccessed_ = false;
    ResetScrollBar();
    if (active_ && StartAtEnd) sink_.postMessage(grid_msg::DoGotoEndMsg, 0, 0);
    return active_;
}

void GridController::DoListClose() {
    Change change(*this);
    // While this is set, SelectCell on an active grid answers true without running checks or
    // hooks, so clearing the rows cannot be refused.
    listClosing_ = true;
    col_ = 0;
    setRows(1);
    clearLines();
    row_ = 1;
    FStartElem = FActiveElem = FMaxElem = 0;
    FDoFor = FDoWhile = FStartVal = {};
    fileHandle = fileKeyNum = 0;
    gridBOF_ = gridEOF_ = true;
    recordSaved_ = pageMove_ = active_ = false;
    ResetScrollBar();
    listClosing_ = false;
}

}  // namespace qv::ui
