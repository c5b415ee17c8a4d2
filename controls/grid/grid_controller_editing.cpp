/*
 * Writes edited cells back to the program's fields and file, and adds, deletes and reloads rows.
 * Typed text goes through ChkFieldChg, which stores it in the bound field and runs the column's
 * hook, before CallSaveRec asks whether the record may be written and SaveRec writes it. cells_
 * and recNum_ run in parallel with data rows counted from 1, so a change to one must be made to
 * the other. In list mode the rows stand for array elements, and the file is neither saved nor
 * cleared.
 */
#include "controls/grid/grid_controller.h"

#include "controls/grid/grid_controller_internal.h"

#include <algorithm>
#include <string>

namespace qv::ui {

using namespace grid_detail;

// Calls for a row outside the data, a read-only or fixed column, or a grid that is not editing are
// dropped without notice. Only the cell text changes here; the bound field follows when
// ChkFieldChg runs on that cell.
void GridController::setCellText(int row, int col, std::string text) {
    if (row < 1 || row >= rowCount() || col < 0 || col >= static_cast<int>(columns.size()) || !goEditing) return;
    const GridColumn& c = columns[static_cast<std::size_t>(col)];
    if (c.ReadOnly || c.Fixed) return;
    Change change(*this);
    cells_[static_cast<std::size_t>(row)][static_cast<std::size_t>(col)] =
        c.Editor == GridEditor::edCheckBox ? checkText(text) : std::move(text);
}

// Returns false only when the column's hook refuses the value, which tells callers to stay on the
// cell. Without an editable current row there is nothing to check, so the answer is true.
bool GridController::ChkFieldChg() {
    if (!active_ || !goEditing || row_ < 1 || row_ >= rowCount()) return true;
    GridColumn& c = columns[static_cast<std::size_t>(col_)];
    std::string s = cells_[static_cast<std::size_t>(row_)][static_cast<std::size_t>(col_)];
    const bool changed = s != c.fCurrCellValue;
    // The field takes the cell's text first, so the column's exit label checks what was typed.
    if (c.bound && changed) {
        // List rows are numbered from 1 but array offsets from 0, so the row of element 5 writes
        // offset 4.
        const std::int32_t element = listMode_ ? recNum_[static_cast<std::size_t>(row_)] - 1 : c.ScrnFld.arrayOffset;
        host_->DoSaveFldValue(c.ScrnFld, element, s);
    }
    // The hook runs even when the text has not changed. A refusal returns before fCurrCellValue is
    // updated, so the next call still sees the value as changed.
    if (c.hook) {
        if (!c.hook(1, s, listMode_ ? recNum_[static_cast<std::size_t>(row_)] : 0)) return false;
        cells_[static_cast<std::size_t>(row_)][static_cast<std::size_t>(col_)] = c.Editor == GridEditor::edCheckBox ? checkText(s) : s;
    }
    if (!listMode_ && !ignoreChanges_ && changed) host_->DoSetModified(fileHandle, 1);
    c.fCurrCellValue = s;
    return true;
}

// True means that the caller may leave the row: there was nothing to save, or SaveRec succeeded. A
// refusal by the user or by OnCanSaveRow discards the edits.
bool GridController::CallSaveRec() {
    if (!goEditing || listMode_ || !host_->DoGetFileStatus(4, fileHandle)) return true;
    bool canSave = true;
    if (ConfirmSave) canSave = ask(ConfirmSaveMsg, "Confirm save");
    ++updateCount_;
    if (canSave) canSave = host_->OnCanSaveRow(row_, fSaveOk);
    --updateCount_;
    if (canSave) return SaveRec();
    // Refused: the row shows the stored record again.
    DoRefreshRec();
    return false;
}

// List mode and a host without a save routine count as success, so navigation is not held up where
// no record can be written.
bool GridController::SaveRec() {
    if (listMode_) return true;
    if (!host_->hasSave()) return true;
    Change change(*this);
    host_->DoSaveRec(fileHandle, true, false);
    // Left set after a good save, so that the next CheckRecordSaved rebuilds the window; the
    // failure branch clears it again.
    recordSaved_ = true;
    const std::int32_t s = status();
    if (s != grid_status::Ok) {
        message(grid_text::SaveError + std::to_string(s));
        // The row shows what the file holds, not values that look saved but are not.
        DoRefreshRec();
        recordSaved_ = false;
        return false;
    }
    // Record number 0 marks a new row. Once saved, it takes its position from the file and counts
    // as a stored row.
    if (recNum_[static_cast<std::size_t>(row_)] == 0) recNum_[static_cast<std::size_t>(row_)] = host_->DoGetPosition(fileHandle);
    host_->DoSetModified(fileHandle, 0);
    return true;
}

// Unlike CallSaveRec, this neither asks OnCanSaveRow nor reloads the row when the user says no, so
// the edits stay in place.
void GridController::SaveRecNav() {
    if (!goEditing || !ChkFieldChg()) return;
    if (ConfirmSave && !ask(ConfirmSaveMsg, "Confirm save")) return;
    SaveRec();
}

void GridController::DeleteRecNav() {
    if (ConfirmDelete && !ask(ConfirmDeleteMsg, "Confirm deletion")) return;
    DoDeleteRowAndRedisplay(false);
}

// Picks a neighbouring record, holder, before the delete, and rebuilds the window from it
// afterwards. With force, a stored row can be deleted even when the grid is not editing. A new row
// outside list mode is only taken out of the window, since the file does not hold it.
void GridController::DoDeleteRowAndRedisplay(bool force) {
    if (!active_) return;
    Change change(*this);
    const int former = row_;
    std::int32_t holder = 0;
    const std::int32_t rec = recNum_[static_cast<std::size_t>(row_)];
    if (rec != 0 || listMode_) {
        if (!goEditing && !force) return;
        CheckRecordSaved();
        if (!host_->OnCanDeleteRow(row_, fDeleteOk)) return;
        // Below the first row, the window's top record survives the delete and can serve as
        // holder.
        if (row_ != 1) {
            holder = recNum_[1];
        } else if (gridBOF_) {
            holder = listMode_ ? 1 : dataRows() >= 2 ? recNum_[2] : 0;
        } else if (listMode_) {
            holder = rec > 1 ? rec - 1 : rec + 1;
        } else {
            // The deleted row heads the window, so the record before it is tried, then the one
            // after it. A holder of 0 means that neither exists, and no redisplay follows.
            FindDirectRec(recNum_[1], true);
            FindRec('P');
            if (status() == grid_status::Ok) {
                holder = GetRecNum();
            } else {
                FindDirectRec(rec, true);
                FindRec('N');
                holder = status() == grid_status::Ok ? GetRecNum() : 0;
            }
        }
        if (!listMode_) {
            // The search for a neighbour may have moved the file, so the row's own record is made
            // current again before DoDeleteRec.
            if (!FindDirectRec(rec, false)) return;
            if (host_->hasDelete()) host_->DoDeleteRec(fileHandle);
            if (status() != grid_status::Ok) return;
        }
    } else {
        if (row_ == 1) return;
        holder = recNum_[1];
        recordSaved_ = false;
    }
    if (listMode_) {
        RemoveRows(row_, 1);
        // The elements after it moved down one: the one that headed the window may be gone.
        if (holder > FActiveElem) holder = std::max(1, FActiveElem);
        if (!(gridBOF_ && gridEOF_) && holder > 0 && FindDirectRec(holder, true)) {
            setRows(1);
            DisplayAllRecs();
        }
    } else if (dataRows() > 1) {
        cells_.erase(cells_.begin() + row_);
        recNum_.erase(recNum_.begin() + row_);
    } else {
        clearLines();
        if (host_->hasClear()) host_->DoClearRec(fileHandle, false, true);
    }
    row_ = std::clamp(row_, 1, lastRow());
    if (!listMode_ && holder > 0 && FindDirectRec(holder, true)) DisplayAllRecs();
    // The selection returns to its old line if that still exists: deleting row 5 when four rows
    // remain selects row 4.
    row_ = std::clamp(former, 1, lastRow());
    if (listMode_) host_->PutListCntr(recNum_[static_cast<std::size_t>(row_)]);
    SetSelectLine(row_);
    UpdateColHldrs();
    ResetScrollBar();
}

void GridController::AddNewRecNav(bool fromPrg) {
    if (!active_ || (!goEditing && !fromPrg)) return;
    Change change(*this);
    if (!ChkFieldChg() || (!listMode_ && !CallSaveRec())) return;
    // An unsaved new row is already open, so a second one is not started.
    if (recNum_[static_cast<std::size_t>(row_)] == 0) return;
    if (((Navigation.AllowAddRecListF || Navigation.AdvanceAtEnd) && goEditing) || fromPrg) {
        if (!(gridEOF_ && row_ == lastRow())) DoGotoEnd();
        if (host_->OnCanAddRow(dataRows(), fAddOk)) AddNewRecEnd();
    }
    col_ = 0;
}

// A window with room grows by one row; a full one shifts up and reuses its last line, so its top
// row leaves and gridBOF_ is cleared. List mode numbers the new element one above the last and
// stops at FMaxElem: with a limit of 20 and element 20 last, only the message appears.
void GridController::AddNewRecEnd() {
    Change change(*this);
    const std::int32_t lastElement = recNum_.back();
    if (listMode_ && lastElement + 1 > FMaxElem) {
        message(grid_text::TooManyRows);
        return;
    }
    bool added = false;
    if (dataRows() >= maxRows_) {
        shiftUp();
        row_ = lastRow();
        gridBOF_ = false;
        gridEOF_ = true;
        if (!listMode_) SetSelectLine(row_);
    } else {
        setRows(dataRows() + 1);
        row_ = lastRow();
        added = true;
        if (listMode_) {
            ChangeActiveValue(1);
            recNum_.back() = lastElement + 1;
            host_->PutListCntr(lastElement + 1);
        }
    }
    if (!listMode_ && host_->hasClear()) host_->DoClearRec(fileHandle, false, true);
    if (!added) {
        col_ = 0;
        if (listMode_) {
            recNum_.back() = lastElement + 1;
            ChangeActiveValue(1);
            host_->PutListCntr(lastElement + 1);
        }
    }
    for (auto& c : columns) c.fCurrCellValue.clear();
    UpdateColHldrs();
    ResetScrollBar();
}

// Reloads the current row and drops what was typed there. If its record cannot be found, the
// return comes before the cells are emptied, so the old text stays.
void GridController::DoRefreshRec() {
    Change change(*this);
    const std::int32_t rec = recNum_[static_cast<std::size_t>(row_)];
    if (rec != 0) {
        if (!FindDirectRec(rec, false)) return;
    } else if (!listMode_ && host_->hasClear()) {
        host_->DoClearRec(fileHandle, false, true);
    }
    auto& r = cells_[static_cast<std::size_t>(row_)];
    std::fill(r.begin(), r.end(), std::string());
    GetRecord(row_);
    // The row must go on counting as new, whatever GetRecord stored, so that SaveRec can still
    // assign its position.
    if (rec == 0) recNum_[static_cast<std::size_t>(row_)] = 0;
}

void GridController::DoSetGoEdit() {
    if (goEditing) return;
    goEditing = true;
    gridAccessed_ = false;
    if (active_) DoRefreshRec();
}

void GridController::DoSetRowSelect() {
    if (!goEditing) return;
    goEditing = false;
    recordSaved_ = false;
    if (active_) SetSelectLine(row_);
}

// locked_ makes repeated locks raise the count once, so a single unlock releases them all.
void GridController::DoLockGrid() {
    if (locked_) return;
    locked_ = true;
    ++updateCount_;
}

void GridController::DoUnlockGrid() {
    if (!locked_) return;
    locked_ = false;
    updateCount_ = std::max(0, updateCount_ - 1);
    if (active_) DoRefreshRec();
}

}  // namespace qv::ui
