/*
 * Keeps a window of rows over a file or over program arrays and refills it when the program asks
 * for a redisplay. FindRec and FindDirectRec move the host's current position, status tells
 * whether the move worked, and GetRecord copies the record at that position into a row together
 * with its number. Reading a row therefore needs a successful find first. DisplayAllRecs builds
 * the window from these steps and ends by putting the position back on a row's record. The
 * redisplay methods wrap it in a Change, so the sink is told once about the whole operation.
 */
#include "controls/grid/grid_controller.h"

#include "controls/grid/grid_controller_internal.h"
#include "platform/host.h"

#include <algorithm>
#include <cmath>

namespace qv::ui {

using namespace grid_detail;

// Starts with the header and one data row, so that code here can index row 1 without a check.
GridController::GridController(GridHost& host, GridSink& sink) : host_(&host), sink_(sink) { setRows(1); }

// Returns a reference, so out-of-range cells share one static empty string. Header texts come from
// the columns, not from cells_[0].
const std::string& GridController::cell(int row, int col) const {
    static const std::string none;
    if (row < 0 || row >= rowCount() || col < 0 || col >= static_cast<int>(columns.size())) return none;
    if (row == 0) return columns[static_cast<std::size_t>(col)].Header;
    const auto& r = cells_[static_cast<std::size_t>(row)];
    // A row can be shorter than the column list until it is next resized; its absent cells read as
    // empty.
    return static_cast<std::size_t>(col) < r.size() ? r[static_cast<std::size_t>(col)] : none;
}

void GridController::message(const std::string& text) {
    platform::host().showMessage({"", text, platform::MsgButtons::Ok, platform::MsgIcon::Warning, false});
}

bool GridController::ask(const std::string& text, const std::string& caption) {
    // Only Yes goes on: a box closed with Esc is a No.
    return platform::host().showMessage({caption, text, platform::MsgButtons::YesNo, platform::MsgIcon::Question, false}) ==
           platform::MsgResult::Yes;
}

// Keeps at least one data row besides the header, so setRows(0) leaves two entries in cells_.
// Added rows are empty with record number 0, cut rows are lost, and row_ is pulled back into
// range.
void GridController::setRows(int data) {
    data = std::max(1, data);
    cells_.resize(static_cast<std::size_t>(data + 1));
    for (auto& r : cells_) r.resize(columns.size());
    recNum_.resize(cells_.size(), 0);
    row_ = std::clamp(row_, 1, lastRow());
}

void GridController::clearLines() {
    for (std::size_t r = 1; r < cells_.size(); ++r) {
        std::fill(cells_[r].begin(), cells_[r].end(), std::string());
        recNum_[r] = 0;
    }
}

void GridController::shiftUp() {
    // Records 5, 6, 7 rotate to 6, 7, 5; the wrapped last row is then emptied, giving 6, 7, 0. The
    // texts and the record numbers must rotate alike or rows would point at the wrong records.
    std::rotate(cells_.begin() + 1, cells_.begin() + 2, cells_.end());
    std::rotate(recNum_.begin() + 1, recNum_.begin() + 2, recNum_.end());
    std::fill(cells_.back().begin(), cells_.back().end(), std::string());
    recNum_.back() = 0;
}

void GridController::shiftDown() {
    // The last row wraps to the front and is emptied there: 5, 6, 7 becomes 0, 5, 6, so record 7
    // leaves the window.
    std::rotate(cells_.begin() + 1, cells_.end() - 1, cells_.end());
    std::rotate(recNum_.begin() + 1, recNum_.end() - 1, recNum_.end());
    std::fill(cells_[1].begin(), cells_[1].end(), std::string());
    recNum_[1] = 0;
}

// List mode has no file status, so listStatus_ holds the result of the latest FindRec.
std::int32_t GridController::status() const { return listMode_ ? listStatus_ : host_->GetBtrvStatus(fileHandle); }

std::int32_t GridController::GetRecNum() const { return listMode_ ? host_->GetListCntr() : host_->DoGetPosition(fileHandle); }

void GridController::ChangeActiveValue(std::int32_t howMuch) {
    FActiveElem += howMuch;
    host_->PutActiveCount(FActiveElem);
}

// Moves the position without touching any row. File mode leaves the search to the host, with the
// while and for operands. List mode moves a 1-based element counter, and a move past either end
// sets NoMore and leaves the counter where it was.
void GridController::FindRec(char type, std::int32_t recNum) {
    if (!listMode_) {
        host_->DoFindRec(fileHandle, type, 0, recNum, false, true, false, {}, FDoWhile, FDoFor, fileKeyNum);
        if (type == 'F') {
            gridBOF_ = true;
            fBOFRecnum_ = GetRecNum();
        } else if (type == 'L') {
            gridEOF_ = true;
        }
        return;
    }
    listStatus_ = grid_status::Ok;
    if (FActiveElem == 0) {
        // An empty list gets one active element, yet this call still reports NoMore because there
        // was nothing to find.
        ChangeActiveValue(1);
        listStatus_ = grid_status::NoMore;
        gridBOF_ = gridEOF_ = true;
        return;
    }
    const std::int32_t counter = host_->GetListCntr();
    switch (type) {
        case '%': {
            // Small positions round to 0: the first element is the lowest there is.
            std::int32_t c = recNum <= 0 ? 1 : recNum >= 100 ? FActiveElem : static_cast<std::int32_t>(std::lround(recNum / 100.0 * FActiveElem));
            // With 10 elements, 25 percent gives 2.5 and rounds to element 3, while 3 percent
            // gives 0.3, rounds to 0 and is raised to 1.
            host_->PutListCntr(std::clamp(c, 1, FActiveElem));
            ResetScrollBar();
            break;
        }
        case 'D': {
            // Record number 0 asks for the element just after the active ones: with 5 active and
            // room for 10 it selects element 6.
            std::int32_t c = recNum == 0 ? FActiveElem + 1 : recNum;
            // Past a full array there is no element to read.
            if (c < 1 || c > std::max(FMaxElem, FActiveElem)) listStatus_ = grid_status::NoMore;
            else host_->PutListCntr(c);
            break;
        }
        case 'F': host_->PutListCntr(1); gridBOF_ = true; break;
        case 'L': host_->PutListCntr(FActiveElem); gridEOF_ = true; break;
        case 'N':
            if (counter >= FActiveElem) listStatus_ = grid_status::NoMore;
            else host_->PutListCntr(counter + 1);
            break;
        case 'P':
            if (counter < 2) listStatus_ = grid_status::NoMore;
            else host_->PutListCntr(counter - 1);
            break;
        default: break;
    }
}

// Goes to a record by its number, without the while and for operands that FindRec passes. In file
// mode, number 0 stands for a row with no record: the record is cleared and the call succeeds. The
// lock request matters in file mode only.
bool GridController::FindDirectRec(std::int32_t recNum, bool noLock) {
    if (!listMode_) {
        if (recNum == 0 && fileHandle > 0) {
            if (host_->hasClear()) host_->DoClearRec(fileHandle, false, true);
            return true;
        }
        host_->DoFindRec(fileHandle, 'D', 0, recNum, false, noLock, false, {}, {}, {}, fileKeyNum);
        const std::int32_t s = status();
        // A record locked elsewhere cannot be edited: back to browsing.
        if (s == grid_status::RecordLocked || s == grid_status::FileLocked) goEditing = false;
        return s == grid_status::Ok;
    }
    FindRec('D', recNum);
    return status() == grid_status::Ok;
}

std::string GridController::GetListFld(int c) {
    const GridColumn& col = columns[static_cast<std::size_t>(c)];
    if (!col.bound) return {};
    // The list counter starts at 1 and array elements at 0. In file mode the column's own offset
    // picks the element.
    const std::int32_t element = listMode_ ? host_->GetListCntr() - 1 : col.ScrnFld.arrayOffset;
    return host_->DoGetWinString(col.ScrnFld.typ, col.ScrnFld.loc, element);
}

void GridController::GetRecord(int line) {
    if (line < 1 || line >= rowCount()) return;
    // The display label runs before the fields are read, so values it sets show up in the row.
    if (FOnDisplayPrgLoc >= 0) host_->DoRunWinPrgLoc(FOnDisplayPrgLoc);
    auto& r = cells_[static_cast<std::size_t>(line)];
    r.resize(columns.size());
    for (std::size_t i = 0; i < columns.size(); ++i) {
        std::string s = GetListFld(static_cast<int>(i));
        if (columns[i].Editor == GridEditor::edCheckBox) s = checkText(s);
        r[i] = s;
        // Each line read overwrites these holders, so after filling several rows they no longer
        // match the current row until UpdateColHldrs runs.
        columns[i].fCurrCellValue = s;
    }
    recNum_[static_cast<std::size_t>(line)] = GetRecNum();
}

void GridController::UpdateColHldrs() {
    if (row_ < 1 || row_ >= rowCount()) return;
    for (std::size_t i = 0; i < columns.size(); ++i) columns[i].fCurrCellValue = trimmed(cells_[static_cast<std::size_t>(row_)][i]);
    // The move label runs once each time the current record changes.
    const std::int32_t rec = GetRecNum();
    if (FOnMovePrgLoc >= 0 && rec != lastRow_ && !pageMove_) {
        host_->DoRunWinPrgLoc(FOnMovePrgLoc);
        // lastRow_ holds a record number, not a row. It is read again because the label may have
        // moved the position.
        lastRow_ = GetRecNum();
    }
}

void GridController::SetSelectLine(int line) {
    if (line < 1 || line >= rowCount()) return;
    // Asks for a lock when the grid is in editing mode; FindDirectRec switches that mode off if
    // the record is locked elsewhere.
    FindDirectRec(recNum_[static_cast<std::size_t>(line)], !goEditing);
    host_->DoRefreshWinScreen();
}

void GridController::ResetScrollBar() {
    // With both ends in the window there is nothing to scroll to, so the bar is hidden.
    scrollVisible_ = active_ && !(gridBOF_ && gridEOF_) && !DictLookUp;
    if (!scrollVisible_) {
        scrollPos_ = 1;
        ResetNavigator();
        return;
    }
    int pct = 0;
    if (gridEOF_ && row_ == rowCount() - 1) pct = 100;
    else if (gridBOF_ && row_ == 1) pct = 1;
    else if (listMode_) pct = FActiveElem > 0 ? static_cast<int>(std::int64_t{recNum(row_)} * 100 / FActiveElem) : 1;
    else pct = host_->DoGetPercentage(fileHandle);
    scrollPos_ = std::clamp(pct, 1, 100);
    ResetNavigator();
}

// Puts the previous record in front of row 1. The position must be on row 1's record at the call.
// A window that is not full grows by a row; a full one drops its last.
bool GridController::scrollUpOne() {
    FindRec('P');
    const std::int32_t s = status();
    bool added = false;
    if (s == grid_status::Ok) {
        if (dataRows() < maxRows_) {
            setRows(dataRows() + 1);
            added = true;
        }
        // After growing, the row that wraps round is the new empty one, so no record is lost.
        shiftDown();
        if (row_ < lastRow() && added) {
            // the current row's record moved down with it
        }
        GetRecord(1);
        if (dataRows() == maxRows_ && !added) gridEOF_ = false;
    } else {
        FindDirectRec(recNum_[static_cast<std::size_t>(row_)], !goEditing);
    }
    // List mode knows the start by element number 1. File mode learns of it only when a step back
    // fails.
    gridBOF_ = listMode_ ? recNum_[1] == 1 : s != grid_status::Ok;
    if (dataRows() < maxRows_ || (dataRows() == maxRows_ && added)) gridEOF_ = true;
    return s == grid_status::Ok;
}

// Fills the window downwards from the current position, then upwards if records run out, and
// returns the row it selects. With 5 rows and 6 elements, starting at element 4, it reads 4, 5, 6,
// then puts 3 and 2 in front and returns 3, where element 4 now stands.
int GridController::DisplayAllRecs() {
    int i = maxRows_, start = 1, result = 1;
    ignoreChanges_ = true;
    if (!listMode_) host_->DoSetModified(fileHandle, 0);
    while (status() == grid_status::Ok && i > 0) {
        if (start >= rowCount()) setRows(start);
        GetRecord(start);
        --i;
        ++start;
        if (i == 0) break;
        FindRec('N');
    }
    if (status() == grid_status::Ok) FindRec('N');   // look ahead
    const std::int32_t endStatus = status();
    gridEOF_ = endStatus != grid_status::Ok;
    if (start <= lastRow()) setRows(start - 1);
    if (i > 0) {
        FindDirectRec(recNum_[1], true);
        const int keep = row_;
        // scrollUpOne goes back to the record of row_ when no previous one exists, so row_ must be
        // the top row during this loop.
        row_ = 1;
        gridBOF_ = false;
        while (status() == grid_status::Ok && i > 0) {
            scrollUpOne();
            --i;
            ++start;
            if (gridBOF_) break;
            ++result;
        }
        row_ = keep;
        if (i == 0 && status() == grid_status::Ok && !gridBOF_) {
            FindRec('P');   // look behind
            gridBOF_ = status() != grid_status::Ok;
        }
    }
    if (i > 0) gridBOF_ = true;
    // scrollUpOne changes gridEOF_ as it goes, so the result of the look-ahead is applied again.
    if (endStatus != grid_status::Ok) gridEOF_ = true;
    if (listMode_) gridBOF_ = recNum_[1] == 1;
    result = std::clamp(result, 1, lastRow());
    // The looks ahead and behind may have left the position outside the window; this brings it
    // back to a shown row.
    SetSelectLine(result);
    recordSaved_ = false;
    ignoreChanges_ = false;
    return result;
}

void GridController::DoListRedisplay() {
    Change change(*this);
    if (!active_) return;
    maxRows_ = std::min(std::max(1, sink_.visibleDataRows()), 99);
    const std::int32_t first = recNum_[1];
    // setRows(1) below forces row_ to 1, so the row is remembered first.
    const int keep = row_;
    if (first != 0 && FindDirectRec(first, true)) {
        setRows(1);
        DisplayAllRecs();
        row_ = std::clamp(keep, 1, lastRow());
        SetSelectLine(row_);
        UpdateColHldrs();
    }
    ResetScrollBar();
}

void GridController::DoListRedisplayTop() {
    Change change(*this);
    if (dataRows() < maxRows_) {
        recordSaved_ = true;
        DoGotoTop();
        return;
    }
    if (!FindDirectRec(recNum_[1], true)) return;
    // DisplayAllRecs does not set gridBOF_ in file mode when the window fills on the way down, so
    // a step back tests for an earlier record. The find after it restores the starting point.
    FindRec('P');
    gridBOF_ = status() != grid_status::Ok;
    FindDirectRec(recNum_[1], true);
    row_ = DisplayAllRecs();
    SetSelectLine(row_);
    ResetScrollBar();
}

void GridController::DoListRedisplayEnd() {
    Change change(*this);
    if (dataRows() < maxRows_) recordSaved_ = true;
    DoGotoEnd();
}

void GridController::DoListRedisplayCurrent() {
    Change change(*this);
    // Taken before DoGotoTop, which may change both the rows and row_. The walk down compares
    // against it and stops at the last record or when a step no longer moves the row.
    const std::int32_t rec = recNum_[static_cast<std::size_t>(row_)];
    if (dataRows() < maxRows_) {
        recordSaved_ = true;
        DoGotoTop();
        // A redisplay walks to the row; it never appends one at the end.
        noAppend_ = true;
        while (recNum_[static_cast<std::size_t>(row_)] != rec && !(row_ == lastRow() && gridEOF_)) {
            const int before = row_;
            DoLineDown(true);
            if (row_ == before) break;
        }
        noAppend_ = false;
        return;
    }
    if (!FindDirectRec(rec, true)) return;
    FindRec('P');
    gridBOF_ = status() != grid_status::Ok;
    FindDirectRec(rec, true);
    row_ = DisplayAllRecs();
    SetSelectLine(row_);
    ResetScrollBar();
}

void GridController::DoListRedisplayActive() {
    Change change(*this);
    if (status() != grid_status::Ok) return;
    // The target is the record at the host's position, not the one behind row_, so it must be read
    // before anything moves.
    const std::int32_t rec = GetRecNum();
    if (dataRows() < maxRows_) {
        recordSaved_ = true;
        DoGotoTop();
        noAppend_ = true;
        while (recNum_[static_cast<std::size_t>(row_)] != rec && !(row_ == lastRow() && gridEOF_)) {
            const int before = row_;
            DoLineDown(true);
            if (row_ == before) break;
        }
        noAppend_ = false;
        return;
    }
    FindRec('P');
    gridBOF_ = status() != grid_status::Ok;
    FindDirectRec(rec, true);
    row_ = DisplayAllRecs();
    SetSelectLine(row_);
    ResetScrollBar();
}

// Reads one row again, with 0 meaning the current row. It does nothing while updates are held back
// or when the row has no record.
void GridController::DoAutoUpdate(int rowNum) {
    if (updateCount_ > 0 || !active_) return;
    Change change(*this);
    const int line = rowNum == 0 ? row_ : rowNum;
    if (line < 1 || line >= rowCount()) return;
    const std::int32_t rec = recNum_[static_cast<std::size_t>(line)];
    if (rec == 0) return;
    // The current row is read without a new find in list mode, or when the host's file status
    // check holds; other rows are found by record number first.
    if (!(line == row_ && (listMode_ || host_->DoGetFileStatus(2, fileHandle)))) FindDirectRec(rec, true);
    GetRecord(line);
}

}  // namespace qv::ui
