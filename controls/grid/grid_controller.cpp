#include "controls/grid/grid_controller.h"

#include "platform/host.h"

#include <algorithm>
#include <cmath>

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

namespace {

std::string trimmed(const std::string& s) {
    std::size_t a = 0, b = s.size();
    while (a < b && s[a] == ' ') ++a;
    while (b > a && s[b - 1] == ' ') --b;
    return s.substr(a, b - a);
}

std::string checkText(const std::string& s) {
    std::string u;
    for (char c : s) u += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
    u = trimmed(u);
    return u == "Y" || u.rfind(".T", 0) == 0 || u.rfind("TR", 0) == 0 ? "Y" : "N";
}

}  // namespace

GridController::GridController(GridHost& host, GridSink& sink) : host_(&host), sink_(sink) { setRows(1); }

const std::string& GridController::cell(int row, int col) const {
    static const std::string none;
    if (row < 0 || row >= rowCount() || col < 0 || col >= static_cast<int>(columns.size())) return none;
    if (row == 0) return columns[static_cast<std::size_t>(col)].Header;
    const auto& r = cells_[static_cast<std::size_t>(row)];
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
    std::rotate(cells_.begin() + 1, cells_.begin() + 2, cells_.end());
    std::rotate(recNum_.begin() + 1, recNum_.begin() + 2, recNum_.end());
    std::fill(cells_.back().begin(), cells_.back().end(), std::string());
    recNum_.back() = 0;
}

void GridController::shiftDown() {
    std::rotate(cells_.begin() + 1, cells_.end() - 1, cells_.end());
    std::rotate(recNum_.begin() + 1, recNum_.end() - 1, recNum_.end());
    std::fill(cells_[1].begin(), cells_[1].end(), std::string());
    recNum_[1] = 0;
}

std::int32_t GridController::status() const { return listMode_ ? listStatus_ : host_->GetBtrvStatus(fileHandle); }

std::int32_t GridController::GetRecNum() const { return listMode_ ? host_->GetListCntr() : host_->DoGetPosition(fileHandle); }

void GridController::ChangeActiveValue(std::int32_t howMuch) {
    FActiveElem += howMuch;
    host_->PutActiveCount(FActiveElem);
}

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
            host_->PutListCntr(std::clamp(c, 1, FActiveElem));
            ResetScrollBar();
            break;
        }
        case 'D': {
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
    const std::int32_t element = listMode_ ? host_->GetListCntr() - 1 : col.ScrnFld.arrayOffset;
    return host_->DoGetWinString(col.ScrnFld.typ, col.ScrnFld.loc, element);
}

void GridController::GetRecord(int line) {
    if (line < 1 || line >= rowCount()) return;
    if (FOnDisplayPrgLoc >= 0) host_->DoRunWinPrgLoc(FOnDisplayPrgLoc);
    auto& r = cells_[static_cast<std::size_t>(line)];
    r.resize(columns.size());
    for (std::size_t i = 0; i < columns.size(); ++i) {
        std::string s = GetListFld(static_cast<int>(i));
        if (columns[i].Editor == GridEditor::edCheckBox) s = checkText(s);
        r[i] = s;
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
        lastRow_ = GetRecNum();
    }
}

void GridController::SetSelectLine(int line) {
    if (line < 1 || line >= rowCount()) return;
    FindDirectRec(recNum_[static_cast<std::size_t>(line)], !goEditing);
    host_->DoRefreshWinScreen();
}

void GridController::ResetScrollBar() {
    scrollVisible_ = active_ && !(gridBOF_ && gridEOF_) && !DictLookUp;
    if (!scrollVisible_) {
        scrollPos_ = 1;
        ResetNavigator();
        return;
    }
    int pct = 0;
    if (listMode_) pct = FActiveElem > 1 ? static_cast<int>(std::lround((recNum(row_) - 1) * 100.0 / (FActiveElem - 1))) : 0;
    else pct = host_->DoGetPercentage(fileHandle);
    scrollPos_ = std::clamp(pct, 1, 100);
    ResetNavigator();
}

bool GridController::scrollUpOne() {
    FindRec('P');
    const std::int32_t s = status();
    bool added = false;
    if (s == grid_status::Ok) {
        if (dataRows() < maxRows_) {
            setRows(dataRows() + 1);
            added = true;
        }
        shiftDown();
        if (row_ < lastRow() && added) {
            // the current row's record moved down with it
        }
        GetRecord(1);
        if (dataRows() == maxRows_ && !added) gridEOF_ = false;
    } else {
        FindDirectRec(recNum_[static_cast<std::size_t>(row_)], !goEditing);
    }
    gridBOF_ = listMode_ ? recNum_[1] == 1 : s != grid_status::Ok;
    if (dataRows() < maxRows_ || (dataRows() == maxRows_ && added)) gridEOF_ = true;
    return s == grid_status::Ok;
}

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
    if (endStatus != grid_status::Ok) gridEOF_ = true;
    if (listMode_) gridBOF_ = recNum_[1] == 1;
    result = std::clamp(result, 1, lastRow());
    SetSelectLine(result);
    recordSaved_ = false;
    ignoreChanges_ = false;
    return result;
}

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
        if (listMode_ && b.elements < FMaxElem) {
            // No maximum given: the arrays' own size is the maximum, nothing to warn about.
            if (FMaxElem != kNoMaxElem) message(grid_text::fewerElements(c.FieldName));
            FMaxElem = b.elements;
        }
        c.ScrnFld = b;
        c.bound = true;
    }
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

bool GridController::GetInitialRecs() {
    fBOFRecnum_ = 0;
    if (listMode_) {
        if (FActiveElem == 0) {
            ChangeActiveValue(1);
            setRows(1);
            recNum_[1] = 1;
            host_->PutListCntr(1);
            GetRecord(1);
            gridBOF_ = gridEOF_ = true;
            return true;
        }
        setRows(std::min(FActiveElem, maxRows_));
        for (int i = 1, j = 1; i < rowCount(); ++i, ++j) {
            host_->PutListCntr(j);
            GetRecord(i);
            recNum_[static_cast<std::size_t>(i)] = j;
        }
        host_->PutListCntr(1);
        gridBOF_ = recNum_[1] <= 1;
        gridEOF_ = recNum_.back() == FActiveElem;
        return true;
    }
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
    active_ = false;
    DictLookUp = false;
    const int fit = sink_.visibleDataRows();
    if (fit < 1) {
        message(grid_text::NoRowVisible);
        return false;
    }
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

bool GridController::leaveChecks(bool) {
    if (!active_) return false;
    if (!ChkFieldChg()) return false;
    if (!listMode_ && !CallSaveRec()) return false;
    return true;
}

bool GridController::CheckRecordSaved() {
    if (!recordSaved_) return false;
    recordSaved_ = false;
    DoListRedisplayActive();
    return true;
}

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
    if (dataRows() < maxRows_ && !recordSaved_) {
        row_ = 1;
        SetSelectLine(1);
        UpdateColHldrs();
        ResetScrollBar();
        return;
    }
    gridBOF_ = true;
    if (!listMode_ && FDoWhile.given() && FStartVal.given()) {
        if (!host_->DoMoveStartValue(fileHandle, fileKeyNum, FStartVal, FDoFor, FDoWhile, false, true))
            host_->SetBtrvStatus(fileHandle, grid_status::NoMore);
    } else {
        FindRec('F');
    }
    if (status() == grid_status::Ok) {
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
    if (CheckRecordSaved()) {
        UpdateColHldrs();
        ResetScrollBar();
        DoLineDown(true);
        return;
    }
    // A page move leaves the file where the move began: read on from the edge row.
    if (pageMove_ && GetRecNum() != recNum_[static_cast<std::size_t>(row_)]) FindDirectRec(recNum_[static_cast<std::size_t>(row_)], true);
    FindRec('N');
    const std::int32_t s = status();
    if (s == grid_status::Ok) {
        if (maxRows_ > 1) shiftUp();
        GetRecord(row_);
        gridBOF_ = false;
        if (!pageMove_) SetSelectLine(row_);
    } else if (!pageMove_) {
        if (!appendAtEnd()) FindDirectRec(recNum_[static_cast<std::size_t>(row_)], !goEditing);
    }
    gridEOF_ = s != grid_status::Ok;
    UpdateColHldrs();
    ResetScrollBar();
}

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
    if (CheckRecordSaved() || !leaveChecks(false) || gridEOF_) return;
    pageMove_ = true;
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

void GridController::DoGotoRec(int pos, bool haveRecNum) {
    Change change(*this);
    if (DictLookUp || !leaveChecks(true)) return;
    if (!haveRecNum) FindRec('%', std::clamp(pos, 0, 100));
    if (status() != grid_status::Ok) return;
    if (FindRecNumInCurrent(GetRecNum())) return;
    row_ = DisplayAllRecs();
    SetSelectLine(row_);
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

bool GridController::SelectCell(int acol, int arow) {
    if (!active_ || inOnEnter_ > 0 || inSelect_ > 0) return false;
    if (listClosing_) return true;
    if (arow < 1 || arow >= rowCount() || acol < 0 || acol >= static_cast<int>(columns.size())) return false;
    if (acol < FixedCols || columns[static_cast<std::size_t>(acol)].Fixed) return false;
    if (acol == col_ && arow == row_ && gridAccessed_) return true;
    Change change(*this);
    // Labels run during the decision may let window messages through: no second decision meanwhile.
    ++inSelect_;
    struct Guard {
        int& n;
        ~Guard() { --n; }
    } guard{inSelect_};
    gridAccessed_ = true;
    const bool rowChange = arow != row_;
    if (goEditing) {
        if ((acol != col_ || rowChange) && !columns[static_cast<std::size_t>(col_)].Fixed && !ChkFieldChg()) return false;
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
        cells_[static_cast<std::size_t>(arow)][static_cast<std::size_t>(acol)] =
            target.Editor == GridEditor::edCheckBox ? checkText(value) : value;
        if (!ok) return false;
    }
    row_ = arow;
    col_ = acol;
    UpdateColHldrs();
    return true;
}

void GridController::setCellText(int row, int col, std::string text) {
    if (row < 1 || row >= rowCount() || col < 0 || col >= static_cast<int>(columns.size()) || !goEditing) return;
    const GridColumn& c = columns[static_cast<std::size_t>(col)];
    if (c.ReadOnly || c.Fixed) return;
    Change change(*this);
    cells_[static_cast<std::size_t>(row)][static_cast<std::size_t>(col)] =
        c.Editor == GridEditor::edCheckBox ? checkText(text) : std::move(text);
}

bool GridController::ChkFieldChg() {
    if (!active_ || !goEditing || row_ < 1 || row_ >= rowCount()) return true;
    GridColumn& c = columns[static_cast<std::size_t>(col_)];
    std::string s = cells_[static_cast<std::size_t>(row_)][static_cast<std::size_t>(col_)];
    const bool changed = s != c.fCurrCellValue;
    // The field takes the cell's text first, so the column's exit label checks what was typed.
    if (c.bound && changed) {
        const std::int32_t element = listMode_ ? recNum_[static_cast<std::size_t>(row_)] - 1 : c.ScrnFld.arrayOffset;
        host_->DoSaveFldValue(c.ScrnFld, element, s);
    }
    if (c.hook) {
        if (!c.hook(1, s, listMode_ ? recNum_[static_cast<std::size_t>(row_)] : 0)) return false;
        cells_[static_cast<std::size_t>(row_)][static_cast<std::size_t>(col_)] = c.Editor == GridEditor::edCheckBox ? checkText(s) : s;
    }
    if (!listMode_ && !ignoreChanges_ && changed) host_->DoSetModified(fileHandle, 1);
    c.fCurrCellValue = s;
    return true;
}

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

bool GridController::SaveRec() {
    if (listMode_) return true;
    if (!host_->hasSave()) return true;
    Change change(*this);
    host_->DoSaveRec(fileHandle, true, false);
    recordSaved_ = true;
    const std::int32_t s = status();
    if (s != grid_status::Ok) {
        message(grid_text::SaveError + std::to_string(s));
        // The typed row stays, so the user can correct it and save again.
        recordSaved_ = false;
        return false;
    }
    if (recNum_[static_cast<std::size_t>(row_)] == 0) recNum_[static_cast<std::size_t>(row_)] = host_->DoGetPosition(fileHandle);
    host_->DoSetModified(fileHandle, 0);
    return true;
}

void GridController::SaveRecNav() {
    if (!goEditing || !ChkFieldChg()) return;
    if (ConfirmSave && !ask(ConfirmSaveMsg, "Confirm save")) return;
    SaveRec();
}

void GridController::DeleteRecNav() {
    if (ConfirmDelete && !ask(ConfirmDeleteMsg, "Confirm deletion")) return;
    DoDeleteRowAndRedisplay(false);
}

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
        if (row_ != 1) {
            holder = recNum_[1];
        } else if (gridBOF_) {
            holder = listMode_ ? 1 : dataRows() >= 2 ? recNum_[2] : 0;
        } else if (listMode_) {
            holder = rec > 1 ? rec - 1 : rec + 1;
        } else {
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
    if (recNum_[static_cast<std::size_t>(row_)] == 0) return;
    if (((Navigation.AllowAddRecListF || Navigation.AdvanceAtEnd) && goEditing) || fromPrg) {
        if (!(gridEOF_ && row_ == lastRow())) DoGotoEnd();
        if (host_->OnCanAddRow(dataRows(), fAddOk)) AddNewRecEnd();
    }
    col_ = 0;
}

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

void GridController::DoListRedisplay() {
    Change change(*this);
    if (!active_) return;
    maxRows_ = std::min(std::max(1, sink_.visibleDataRows()), 99);
    const std::int32_t first = recNum_[1];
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

void GridController::DoAutoUpdate(int rowNum) {
    if (updateCount_ > 0 || !active_) return;
    Change change(*this);
    const int line = rowNum == 0 ? row_ : rowNum;
    if (line < 1 || line >= rowCount()) return;
    const std::int32_t rec = recNum_[static_cast<std::size_t>(line)];
    if (rec == 0) return;
    if (!(line == row_ && (listMode_ || host_->DoGetFileStatus(2, fileHandle)))) FindDirectRec(rec, true);
    GetRecord(line);
}

}  // namespace qv::ui
