// The grid's column commands, fast search, keys, private messages, check-box cells and the
// rows over program arrays.
#include "controls/grid/grid_controller.h"

#include "core/traps/key_traps.h"

#include <algorithm>
#include <cstring>

namespace qv::ui {

namespace {

// The raw bytes of a value in the machine's own byte order, as a key buffer; the length is
// explicit, so zero bytes inside the value are kept.
std::string le(const void* p, std::size_t n) { return std::string(static_cast<const char*>(p), n); }

}  // namespace

// ---- columns -----------------------------------------------------------------------------

void GridController::resizeCellsToColumns() {
    // Rows grow or shrink at their right end. A column taken from the middle must therefore be
    // erased from the rows first, as DoDeleteColumn does, or the texts would end up under the
    // wrong headings.
    for (auto& r : cells_) r.resize(columns.size());
    // The inner max keeps the upper bound at 0 when there are no columns, since clamp needs a
    // range that is not reversed.
    col_ = std::clamp(col_, 0, std::max(0, static_cast<int>(columns.size()) - 1));
}

// A grid whose sole column has no name counts as empty, so that column is filled instead of a
// second being added. The returned reference points into columns; a later add or delete can
// invalidate it.
GridColumn& GridController::DoAddColumn(const TQELDGColTemplate& t, const std::string& newColName) {
    Change change(*this);
    GridColumn* c = nullptr;
    if (columns.size() == 1 && columns[0].ColumnName.empty()) {
        c = &columns[0];
    } else {
        columns.emplace_back();
        c = &columns.back();
    }
    copySettings(t, *c, true);
    c->ColumnName = newColName;
    c->ValidPrgLoc = -1;
    c->fCurrCellValue.clear();
    resizeCellsToColumns();
    return *c;
}

// colNumber counts from 1 after the fixed columns: with FixedCols 1, number 2 is index 2, and with
// FixedCols 0 it is index 1. Out of range gives null. The column keeps its name, binding and hook,
// which copySettings does not touch.
GridColumn* GridController::DoUpdateColumn(const TQELDGColTemplate& t, int colNumber) {
    const int at = colNumber + FixedCols - 1;
    if (colNumber < 1 || at >= static_cast<int>(columns.size())) return nullptr;
    Change change(*this);
    GridColumn& c = columns[static_cast<std::size_t>(at)];
    copySettings(t, c, true);
    return &c;
}

// The reverse of DoUpdateColumn with the same numbering. A number out of range leaves the template
// as it was.
void GridController::DoGetColumn(TQELDGColTemplate& t, int colNumber) const {
    const int at = colNumber + FixedCols - 1;
    if (colNumber < 1 || at >= static_cast<int>(columns.size())) return;
    const GridColumn& c = columns[static_cast<std::size_t>(at)];
    copySettings(c, t, false);
    t.ColName = c.ColumnName;
}

// colNum is a plain index into columns, fixed ones included, unlike the numbers that
// DoUpdateColumn and DoGetColumn take.
void GridController::DoDeleteColumn(int colNum) {
    if (colNum < 0 || colNum >= static_cast<int>(columns.size())) return;
    Change change(*this);
    if (static_cast<int>(columns.size()) > FixedCols && columns.size() > 1) {
        columns.erase(columns.begin() + colNum);
        for (auto& r : cells_) {
            // The cell goes at the same index as its column, so the texts to its right stay under
            // their own headings; a row too short to have that cell is skipped.
            if (static_cast<std::size_t>(colNum) < r.size()) r.erase(r.begin() + colNum);
        }
    } else {
        // The last column stays as a blank one.
        GridColumn& c = columns[std::min<std::size_t>(static_cast<std::size_t>(FixedCols), columns.size() - 1)];
        blankColumn(c);
        for (auto& r : cells_) std::fill(r.begin(), r.end(), std::string());
    }
    resizeCellsToColumns();
}

void GridController::DoDeleteAllCols() {
    Change change(*this);
    // Keeps the first column, or creates one when there is none, so index 0 exists for blankColumn
    // and a later DoAddColumn finds an unnamed column to fill.
    columns.resize(1);
    blankColumn(columns[0]);
    for (auto& r : cells_) {
        r.assign(1, std::string());
    }
    resizeCellsToColumns();
}

// The inverse of the numbering in DoUpdateColumn: with FixedCols 1, index 2 gives 2. An empty name
// asks for the current column. The name must already be in upper case, since the stored names
// alone are converted. 0 means not found, though a fixed column also gives 0 or less.
int GridController::GetColumnNum(const std::string& name) const {
    if (name.empty()) return col_ - FixedCols + 1;
    for (std::size_t i = 0; i < columns.size(); ++i)
        if (upperCased(columns[i].ColumnName) == name) return static_cast<int>(i) + 1 - FixedCols;
    return 0;
}

void GridController::moveColumn(int from, int to) {
    const int n = static_cast<int>(columns.size());
    if (from < 0 || from >= n || to < 0 || to >= n || from == to) return;
    // Cells travel with their column, so what is shown stays under its heading.
    auto rot = [&](auto& v) {
        // The columns in between close up by one place. Moving 0 to 2 turns A B C D into B C A D;
        // the other branch, moving 3 to 1, turns it into A D B C.
        if (from < to) std::rotate(v.begin() + from, v.begin() + from + 1, v.begin() + to + 1);
        else std::rotate(v.begin() + to, v.begin() + from, v.begin() + from + 1);
    };
    rot(columns);
    for (auto& r : cells_) {
        // A row shorter than columns would make the rotation run past its end, so it is padded
        // first.
        r.resize(columns.size());
        rot(r);
    }
    if (col_ == from) col_ = to;
}

// Brings the column to the first place after the fixed ones; moveColumn ignores an index out of
// range.
void GridController::Move(int c) {
    Change change(*this);
    moveColumn(c, FixedCols);
}

void GridController::Exchange(int t, int f) {
    const int n = static_cast<int>(columns.size());
    if (t < 0 || t >= n || f < 0 || f >= n || t == f) return;
    Change change(*this);
    // Assign keeps each column's own trap parser, which rebuilds the tables from the swapped texts.
    GridColumn held;
    // held has no OnTrapChange, so it carries the KeyTraps text without building a table. Each of
    // the two real columns then rebuilds its own when it is assigned.
    held.Assign(columns[static_cast<std::size_t>(t)]);
    columns[static_cast<std::size_t>(t)].Assign(columns[static_cast<std::size_t>(f)]);
    columns[static_cast<std::size_t>(f)].Assign(held);
    for (auto& r : cells_) {
        r.resize(columns.size());
        std::swap(r[static_cast<std::size_t>(t)], r[static_cast<std::size_t>(f)]);
    }
}

// value is numbered as in DoUpdateColumn. With one fixed column, value 3 is index 3, which Move
// brings to index 1.
void GridController::DoListMoveColumn(int value) {
    const int at = value + FixedCols - 1;
    if (value < FixedCols || value < 1 || at >= static_cast<int>(columns.size())) return;
    Move(at);
}

// Swaps the two columns and leaves those between them in place. Both ends must lie beyond the
// fixed columns.
void GridController::DoListShiftColumn(int scFrom, int scTo) {
    const int a = scFrom + FixedCols - 1, b = scTo + FixedCols - 1;
    const int n = static_cast<int>(columns.size());
    if (a < FixedCols || a >= n || b < FixedCols || b >= n) return;
    Exchange(a, b);
}

void GridController::ColumnMoved(int fromIndex, int toIndex) {
    Change change(*this);
    moveColumn(fromIndex, toIndex);
}

// A column that does not exist counts as read-only, so callers that test this before a change
// refuse it.
bool GridController::GetCellReadOnly(int col) const {
    if (col < 0 || col >= static_cast<int>(columns.size())) return true;
    const GridColumn& c = columns[static_cast<std::size_t>(col)];
    return c.ReadOnly || c.Fixed || c.PreReadOnly;
}

// ---- fast search ---------------------------------------------------------------------------

void GridController::FindRecRedisplayGrid(const std::string& srchVal, char srchFldTyp) {
    // Presets the key from the typed text and then finds from there. File type C takes the text
    // itself; for the others the control letter decides the form of the key: raw text for A, four
    // bytes for integers and dates, eight bytes for N. List mode has no file to search.
    if (!active_ || listMode_) return;
    if (host_->DoGetFileType(fileHandle) == 'C') {
        host_->DoSetKeyValueCB(fileHandle, fileKeyNum, srchVal);
    } else {
        switch (srchFldTyp) {
            case 'A': host_->DoPresetKey(fileHandle, srchVal); break;
            case 'B': case 'I': case 'R': {
                std::int32_t v = 0;
                try {
                    std::size_t used = 0;
                    // stoll throws on text without a leading number or beyond its range, and the
                    // key is then 0. Trailing text is ignored, so 12x searches for 12.
                    const long long n = std::stoll(srchVal, &used);
                    v = static_cast<std::int32_t>(n);
                } catch (...) {
                    v = 0;
                }
                host_->DoPresetKey(fileHandle, le(&v, 4));
                break;
            }
            case 'D': {
                const std::int32_t v = host_->DoGetDateValue(srchVal);
                host_->DoPresetKey(fileHandle, le(&v, 4));
                break;
            }
            // A time control (and any other letter) presets nothing: the find starts from the
            // key left in the buffer.
            case 'N': {
                const double v = host_->DoGetNumValue(srchVal);
                host_->DoPresetKey(fileHandle, le(&v, 8));
                break;
            }
            default: break;
        }
    }
    // resetCount_ is raised just for the find and must be lowered again before DoGotoRec.
    ++resetCount_;
    host_->DoFindRec(fileHandle, 'Z', 0, 0, false, true, false, {}, FDoWhile, FDoFor, fileKeyNum);
    --resetCount_;
    // With any other status the rows shown are not moved from here.
    if (status() == grid_status::Ok) DoGotoRec(0, true);
}

// Serves row-select mode, where Enter chooses the current row; while cells are being edited it
// does nothing.
void GridController::FastSearchEnter() {
    if (Navigation.AdvanceOnEnter && !goEditing && hasSelectRow) host_->OnSelectRow(row_, fSelectRow);
}

// ---- keys and messages ---------------------------------------------------------------------

bool GridController::keyDown(int key, std::uint8_t shift, bool editorOpen) {
    // True means the grid has dealt with the key, even when a host callback or a full list refused
    // the action; false leaves the key to the caller. The navigation keys work without modifiers,
    // so combinations such as Shift+Up are passed back.
    if (!active_) return false;
    const bool plain = shift == 0;
    switch (key) {
        case vk::Escape:
            if (!plain || EscLblLoc == -1) return false;
            // Posted rather than run here, so the program code starts from handleMessage after
            // this key has been handled.
            sink_.postMessage(grid_msg::DoOnDisplay, EscLblLoc, 0);
            return true;
        case vk::Prior: if (!plain) return false; DoPageUp(); return true;
        case vk::Next: if (!plain) return false; DoPageDown(); return true;
        case vk::End: if (!plain) return false; DoGotoEnd(); return true;
        case vk::Home: if (!plain) return false; DoGotoTop(); return true;
        case vk::Up: if (!plain) return false; DoLineUp(false); return true;
        case vk::Down: if (!plain) return false; DoLineDown(false); return true;
        case vk::Left:
            if (!plain) return false;
            // While cells are edited, Left belongs to the grid just at the first data column with
            // no editor open; elsewhere the caller gets it. In row-select mode the grid takes it
            // at any column. The last argument makes AdvanceEdit move even when AdvanceOnEnter is
            // off.
            if ((goEditing && col_ == FixedCols && !editorOpen) || !goEditing) {
                AdvanceEdit(col_, row_, false, false, true);
                return true;
            }
            return false;
        case vk::Right:
            if (!plain) return false;
            // The mirror of Left: in edit mode the grid takes the key at the last column, from
            // where AdvanceEdit goes on to the next row.
            if ((goEditing && col_ == static_cast<int>(columns.size()) - 1 && !editorOpen) || !goEditing) {
                AdvanceEdit(col_, row_, true, false, true);
                return true;
            }
            return false;
        case vk::Space:
            if (!HasCheckBox(col_, row_) || GetCellReadOnly(col_)) return false;
            if (ToggleCheck(col_, row_, true)) {
                // Read back from the cell because the change hook called by ToggleCheck may have
                // put another text there.
                const bool state = cell(row_, col_) == CheckTrue;
                ChkBoxClick(state);
                host_->OnCheckBoxClick(col_, row_, state);
            }
            return true;
        case vk::Insert:
            // Ctrl+Insert appends a row at the end and does not depend on AllowInsertRow, which
            // governs the plain key below. When the host declines, the cursor goes to the first
            // data column.
            if (shift == kCtrl) {
                Change change(*this);
                if (!host_->OnCanAddRow(rowCount(), fAddOk)) {
                    col_ = FixedCols;
                    return true;
                }
                if (AddRows(1, true, true)) {
                    row_ = lastRow();
                    UpdateColHldrs();
                }
                return true;
            }
            if (!plain || !Navigation.AllowInsertRow) return false;
            if (!host_->OnCanInsertRow(row_, fInsertOk)) return true;
            {
                Change change(*this);
                if (Navigation.InsertPosition == TInsertPosition::pInsertAfter) {
                    // May be one past the last row, which InsertRows accepts.
                    const int at = row_ + 1;
                    if (!InsertRows(at, 1)) return true;
                    host_->OnAutoInsertRow(at);
                    // A full display does not grow on insert, so after its last row the new
                    // position is outside the rows and has to be clamped.
                    row_ = std::min(at, lastRow());
                } else {
                    // row_ stays put and thereby names the new blank row, the old one having moved
                    // down.
                    if (!InsertRows(row_, 1)) return true;
                    host_->OnAutoInsertRow(row_);
                }
                UpdateColHldrs();
            }
            return true;
        case vk::Delete:
            // Alt turns the key away, while Shift or Ctrl does not.
            if (!Navigation.AllowDeleteRow || (shift & kAlt) || dataRows() < 1) return false;
            DoDeleteRowAndRedisplay(false);
            return true;
        default: return false;
    }
}

// False refuses the character. Escape posts the label in row-select mode alone, so an open edit is
// not cut short by it.
bool GridController::keyPress(char c) {
    if (c == '\x1b') {
        if (!goEditing && EscLblLoc != -1) sink_.postMessage(grid_msg::DoOnDisplay, EscLblLoc, 0);
        return true;
    }
    if (c == '\r') {
        // Here false means OnSelectRow took the Enter; if it returns false the key goes on as
        // usual.
        if (Navigation.AdvanceOnEnter && !goEditing && hasSelectRow && sink_.hasFocus())
            return !host_->OnSelectRow(row_, fSelectRow) ? true : false;
        return true;
    }
    const unsigned char u = static_cast<unsigned char>(c);
    // Control characters such as backspace skip the filter. The unsigned copy matters where char
    // is signed: codes above 127 would be negative and escape the test. The comparison is
    // case-sensitive, and an empty AllowedChrs permits everything.
    if (u >= 32 && u <= 254 && col_ >= 0 && col_ < static_cast<int>(columns.size())) {
        const std::string& allowed = columns[static_cast<std::size_t>(col_)].AllowedChrs;
        if (!allowed.empty() && allowed.find(c) == std::string::npos) return false;
    }
    return true;
}

// text is what the editor holds now. It goes into the cell before the trap is accepted, so that
// ChkFieldChg judges the new value. Returns true when a trap was posted.
bool GridController::ColumnTrap(int key, std::uint8_t shift, const std::string& text) {
    if (!active_ || col_ < 0 || col_ >= static_cast<int>(columns.size()) || row_ < 1 || row_ >= rowCount()) return false;
    GridColumn& c = columns[static_cast<std::size_t>(col_)];
    if (!c.FTrapsActive) return false;
    const std::int32_t n = core::GetTrapNum(key, shift);
    // Trap numbers start at 1 while FTraps starts at 0; numbers outside the table mean the key has
    // no trap.
    if (n < 1 || n > core::kTrapCount) return false;
    const core::TTrap& t = c.FTraps[static_cast<std::size_t>(n - 1)];
    if (t.Status != core::TTrapStatus::tsGosub) return false;
    std::string& cellText = cells_[static_cast<std::size_t>(row_)][static_cast<std::size_t>(col_)];
    const std::string before = cellText;
    cellText = text;
    if (!ChkFieldChg()) {
        // A refused value is taken back, so the cell never keeps text that failed the check. The
        // cell is indexed afresh, as cellText would dangle if the check had reshaped cells_.
        cells_[static_cast<std::size_t>(row_)][static_cast<std::size_t>(col_)] = before;
        return false;
    }
    // Marks an exit by Escape before the label is posted, so the flag is already set when the
    // program code runs.
    if (key == vk::Escape && shift == 0 && c.ValidCheckOnExit) c.ValidUserEsc = true;
    sink_.postMessage(grid_msg::DoOnDisplay, t.LblLoc, 0);
    return true;
}

void GridController::selectColumn(int col) {
    if (col < 0 || col >= static_cast<int>(columns.size())) return;
    gridAccessed_ = false;
    // SelectCell gets the first chance to move; when it returns false, col_ is set directly so the
    // column still changes.
    if (!SelectCell(col, row_)) col_ = col;
}

// Carries out what other methods postpone with postMessage. wparam is a reference because
// DoOnDisplay marks its message as used up through it.
void GridController::handleMessage(std::uint32_t message, std::int64_t& wparam, std::int64_t lparam) {
    switch (message) {
        case grid_msg::DoGotoEndMsg:
            if (active_) DoGotoEnd();
            break;
        case grid_msg::DoOnDisplay: {
            const std::int64_t loc = wparam;
            if (loc == -1) break;
            wparam = -1;   // handled once, however often it is delivered
            host_->DoRunWinPrgLoc(static_cast<std::int32_t>(loc));
            Change change(*this);
            // The program code just run may have changed the fields behind the current row, so the
            // row is read again.
            GetRecord(row_);
            break;
        }
        case grid_msg::MoveToRowNum: {
            Change change(*this);
            const int r = static_cast<int>(wparam);
            if (r < 1 || r >= rowCount()) break;
            // In file mode 0 marks a row without a record number, as ClearRows leaves it; it is
            // filled from the current record before the row is selected.
            if (!listMode_ && recNum_[static_cast<std::size_t>(r)] == 0) recNum_[static_cast<std::size_t>(r)] = GetRecNum();
            if (ignoreChanges_) row_ = r;
            else row_ = r;
            SetSelectLine(row_);
            UpdateColHldrs();
            ResetScrollBar();
            break;
        }
        case grid_msg::MoveToFirstCol:
        case grid_msg::MoveToLastCol: {
            Change change(*this);
            const int target = message == grid_msg::MoveToFirstCol ? FixedCols : static_cast<int>(columns.size()) - 1;
            // Without columns the last index would be -1.
            col_ = std::max(0, target);
            SetSelectLine(row_);
            UpdateColHldrs();
            ResetScrollBar();
            gridAccessed_ = false;
            selectColumn(col_);
            break;
        }
        case grid_msg::MoveToRowColAfterPre: {
            Change change(*this);
            // lparam 0 means keep the current row, which works because data rows start at 1.
            // Column and row are checked separately, so a bad value in one does not block the
            // other.
            const int c = static_cast<int>(wparam), r = lparam == 0 ? row_ : static_cast<int>(lparam);
            if (c >= 0 && c < static_cast<int>(columns.size())) col_ = c;
            if (r >= 1 && r < rowCount()) row_ = r;
            if (!sink_.hasFocus()) sink_.takeFocus();
            break;
        }
        case grid_msg::DoMsgResetScrollBars: {
            Change change(*this);
            ResetScrollBar();
            break;
        }
        case grid_msg::DoAdvEditMove:
            AdvanceEdit(static_cast<int>(wparam), static_cast<int>(lparam), true, false, true);
            if (!sink_.hasFocus()) sink_.takeFocus();
            break;
        case grid_msg::RedoSetFocus: sink_.takeFocus(); break;
        case grid_msg::DoUpOrDownRow:
            // DoChgInGrid brackets the movement; a return added inside the switch would leave it
            // switched on.
            host_->DoChgInGrid(true);
            switch (wparam) {
                case vk::Prior: DoPageUp(); break;
                case vk::Next: DoPageDown(); break;
                case vk::End: DoGotoEnd(); break;
                case vk::Home: DoGotoTop(); break;
                case vk::Up: DoLineUp(false); break;
                case vk::Down: DoLineDown(false); break;
                default: break;
            }
            host_->DoChgInGrid(false);
            break;
        default: break;
    }
}

// In edit mode this takes one step and selects that cell. In row-select mode no cell stops the
// walk: with columns 1 to 3 after one fixed column, going forward from 1 counts to 3 and then
// moves a line down.
void GridController::AdvanceEdit(int acol, int arow, bool forward, bool pass, bool force) {
    (void)pass;
    if (!active_ || (!Navigation.AdvanceOnEnter && !force)) return;
    Change change(*this);
    const int last = static_cast<int>(columns.size()) - 1;
    int c = acol, r = arow;
    // In row-select mode the walk goes on from cell to cell until it changes the row.
    for (int guard = 0; guard <= static_cast<int>(columns.size()) + 1; ++guard) {
        if (!forward) {
            if (c <= FixedCols) {
                if (r <= 1) return;
                DoLineUp(true);
                // Posted after DoLineUp, so the jump to the last column acts on the row that call
                // arrived at.
                sink_.postMessage(grid_msg::MoveToLastCol, 0, 0);
                break;
            }
            --c;
        } else {
            if (Navigation.AdvanceDirection == TAdvanceDirection::adTopBottom) return;
            if (c >= last) {
                DoLineDown(true);
                sink_.postMessage(grid_msg::MoveToFirstCol, 0, 0);
                break;
            }
            ++c;
        }
        if (goEditing) {
            SelectCell(c, r);
            break;
        }
    }
    sink_.postMessage(grid_msg::DoMsgResetScrollBars, 0, 0);
}

void GridController::ResetNavigator() {
    if (!NavAttached || !active_) return;
    NavigatorButtons b;
    // Row 1 is the first record just when the display starts at the beginning; the last row needs
    // gridEOF_ in the same way.
    b.atFirst = gridBOF_ && row_ == 1;
    b.atLast = gridEOF_ && row_ == lastRow();
    b.enabled = true;
    b.addAllowed = Navigation.AllowAddRecListF && goEditing;
    b.editing = goEditing;
    b.modified = !listMode_ && host_->DoGetFileStatus(4, fileHandle);
    b.active = true;
    sink_.navigatorButtons(b);
}

// ---- check-box cells ------------------------------------------------------------------------

bool GridController::CheckForTrue(const std::string& s) const {
    // Besides the exact CheckTrue text, any text starting with .T or TR counts as true. The test
    // is case-sensitive, so a lower-case true does not match.
    return s == CheckTrue || s.rfind(".T", 0) == 0 || s.rfind("TR", 0) == 0;
}

bool GridController::HasCheckBox(int col, int row) const {
    // Data cells only: the ranges end before the counts.
    if (col < FixedCols || col >= static_cast<int>(columns.size()) || row < 1 || row >= rowCount()) return false;
    return columns[static_cast<std::size_t>(col)].Editor == GridEditor::edCheckBox;
}

bool GridController::ToggleCheck(int col, int row, bool fromEdit) {
    if (!HasCheckBox(col, row)) return false;
    if (fromEdit && GetCellReadOnly(col)) return false;
    Change change(*this);
    std::string& text = cells_[static_cast<std::size_t>(row)][static_cast<std::size_t>(col)];
    // Any text other than CheckTrue, an empty cell included, becomes CheckTrue.
    text = text == CheckTrue ? CheckFalse : CheckTrue;
    GridColumn& c = columns[static_cast<std::size_t>(col)];
    if (c.hook) {
        std::string value = text;
        c.hook(2, value, recNum_[static_cast<std::size_t>(row)]);
        // The hook may rewrite the value, and its version is what the cell keeps; its return value
        // is not used.
        text = value;
    }
    return true;
}

// Reports a click on the current cell, which must be a valid one; keyDown makes sure of that with
// HasCheckBox. The hook receives Y or N whatever texts the cell uses, and what it writes back is
// dropped. Without a hook the record is not marked modified.
void GridController::ChkBoxClick(bool state) {
    GridColumn& c = columns[static_cast<std::size_t>(col_)];
    if (!c.hook) return;
    std::string value = state ? "Y" : "N";
    c.hook(5, value, recNum_[static_cast<std::size_t>(row_)]);
    if (!listMode_) host_->DoSetModified(fileHandle, 1);
}

// ---- rows and arrays ------------------------------------------------------------------------

std::vector<const GridFieldBinding*> GridController::boundArrays() const {
    std::vector<const GridFieldBinding*> out;
    auto add = [&](bool bound, const std::string& name, const GridFieldBinding& b) {
        if (!bound || name.empty()) return;
        // An array behind two columns is moved once.
        for (const auto* o : out)
            if (o->typ == b.typ && o->loc == b.loc) return;
        // Points into columns or ExtraFields, so the list must be used up before either of them
        // changes.
        out.push_back(&b);
    };
    for (const auto& c : columns) add(c.bound, c.FieldName, c.ScrnFld);
    for (const auto& e : ExtraFields) add(e.bound, e.FieldName, e.ScrnFld);
    return out;
}

void GridController::UpdateArray(char whatToDo, std::int32_t startElem, std::int32_t times) {
    for (const GridFieldBinding* f : boundArrays()) {
        const std::int32_t count = f->elements;
        // Text elements are blanked with spaces, other types with zero bytes, at the full element
        // size.
        const std::string blank(static_cast<std::size_t>(std::max(0, f->isize)), f->fieldType == 'A' ? ' ' : '\0');
        auto get = [&](std::int32_t n) { return host_->GetElement(*f, n); };
        auto put = [&](std::int32_t n, const std::string& v) {
            if (n >= 1 && n <= count) host_->PutElement(*f, n, v);
        };
        switch (whatToDo) {
            case 'C':
                for (std::int32_t n = startElem; n < startElem + times && n <= count; ++n) put(n, blank);
                break;
            case 'I':
                // Runs from the end down so that no element is overwritten before it has been
                // copied. For a b c d e, inserting 1 at 2 gives a, blank, b, c, d; the last
                // element falls off.
                for (std::int32_t n = count; n >= startElem + times; --n) put(n, get(n - times));
                for (std::int32_t n = startElem; n < startElem + times && n <= count; ++n) put(n, blank);
                break;
            case 'D':
                for (std::int32_t n = startElem; n + times <= count; ++n) put(n, get(n + times));
                // Deleting 1 at 2 from a b c d e leaves a c d e and blanks element 5. The max
                // matters when times reaches past the end: deleting 3 at 4 of 5 blanks 4 and 5 and
                // spares 3.
                for (std::int32_t n = std::max(startElem, count - times + 1); n <= count; ++n) put(n, blank);
                break;
            case 'S': {
                // times is the element moved, startElem its new place.
                const std::int32_t from = times, to = startElem;
                if (from < 1 || from > count || to < 1 || to > count) break;
                const int step = from < to ? 1 : -1;
                // Swapping neighbours carries the element along and keeps the others in order:
                // moving 4 to 2 turns a b c d e into a d b c e.
                for (std::int32_t n = from; n != to; n += step) {
                    const std::string a = get(n), b = get(n + step);
                    put(n, b);
                    put(n + step, a);
                }
                break;
            }
            default: break;
        }
    }
}

void GridController::renumberFrom(std::int32_t first) {
    // Row 0 is the heading. The data rows get consecutive numbers from first, so row 3 gets first
    // + 2.
    for (int r = 1; r < rowCount(); ++r) recNum_[static_cast<std::size_t>(r)] = first + r - 1;
}

bool GridController::AddRows(int numRows, bool update, bool chgActive) {
    if (numRows < 1) return false;
    // recNum_.back() is the element in the last row: with 8 there and a maximum of 10, adding 3
    // would reach 11 and is refused.
    if (listMode_ && recNum_.back() + numRows > FMaxElem) {
        message("If you add " + std::to_string(numRows) + " you will exceed the maximum " +
                "number of rows for this grid.  This add will not be allowed.");
        return false;
    }
    Change change(*this);
    const int oldLast = lastRow();
    // Taken before setRows changes the rows, because the new numbers continue from it.
    const std::int32_t lastElem = recNum_.back();
    setRows(dataRows() + numRows);
    if (listMode_ && chgActive) ChangeActiveValue(numRows);
    ClearRows(oldLast + 1, numRows);
    // Has to follow ClearRows, which sets the record numbers of the new rows to 0.
    if (update && listMode_)
        for (int i = 1; i <= numRows; ++i) recNum_[static_cast<std::size_t>(oldLast + i)] = lastElem + i;
    return true;
}

void GridController::ClearRows(int rowIndex, int rCount) {
    // Touches the display alone, not arrays or files. Row 0 holds the headings and is refused, and
    // rows past the end are cut off by the loop.
    if (columns.empty() || rowIndex < 1) return;
    for (int r = rowIndex; r < std::min(rowIndex + rCount, rowCount()); ++r) {
        auto& cells = cells_[static_cast<std::size_t>(r)];
        std::fill(cells.begin(), cells.end(), std::string());
        for (std::size_t c = 0; c < columns.size(); ++c)
            if (columns[c].Editor == GridEditor::edCheckBox) cells[c] = CheckFalse;
        recNum_[static_cast<std::size_t>(r)] = 0;
    }
}

bool GridController::InsertRows(int rowIndex, int rCount) {
    if (!listMode_ || !active_ || rCount < 1) return false;
    // rowIndex equal to rowCount() is allowed and means after the last row.
    if (rowIndex < 1 || rowIndex > rowCount()) return false;
    // Full arrays would lose their last elements: refuse instead.
    if (FActiveElem + rCount > FMaxElem) {
        message("If you add " + std::to_string(rCount) + " you will exceed the maximum " +
                "number of rows for this grid.  This add will not be allowed.");
        return false;
    }
    Change change(*this);
    const std::int32_t recNumHldr = recNum_[1];
    // The element in front of which the arrays open up. With rows 1 to 4 showing elements 5 to 8,
    // row 2 gives 6, and the place after the last row gives 9.
    const std::int32_t insElem = rowIndex < rowCount() ? recNum_[static_cast<std::size_t>(rowIndex)] : recNum_.back() + 1;
    if (dataRows() >= maxRows_) {
        // A full display keeps its number of rows, so the bottom ones are pushed out of view and
        // the end of the list is no longer shown.
        gridEOF_ = false;
    } else {
        setRows(dataRows() + rCount);
    }
    // Works from the bottom up, as copying downwards from the top would repeat the first moved
    // row.
    for (int r = lastRow(); r >= rowIndex + rCount; --r) cells_[static_cast<std::size_t>(r)] = cells_[static_cast<std::size_t>(r - rCount)];
    ChangeActiveValue(rCount);
    UpdateArray('I', insElem, rCount);
    for (int r = rowIndex; r < std::min(rowIndex + rCount, rowCount()); ++r) {
        auto& cells = cells_[static_cast<std::size_t>(r)];
        std::fill(cells.begin(), cells.end(), std::string());
        for (std::size_t c = 0; c < columns.size(); ++c)
            if (columns[c].Editor == GridEditor::edCheckBox) cells[c] = CheckFalse;
    }
    // Row 1 keeps its element number, so the display stays where it was in the list while the rows
    // below are counted again.
    renumberFrom(recNumHldr);
    if (gridEOF_ && recNum_.back() < FActiveElem) gridEOF_ = false;
    host_->PutListCntr(recNum_[static_cast<std::size_t>(row_)]);
    SetSelectLine(row_);
    ResetScrollBar();
    return true;
}

void GridController::RemoveRows(int rowIndex, int rCount) {
    if (rowIndex < 1 || rowIndex >= rowCount() || rCount < 1) return;
    Change change(*this);
    // While this is set, RowMoved and ElementMoved do nothing. Both ways out below have to clear
    // it.
    removingRows_ = true;
    // The sole row at the start of the data is emptied rather than removed, so the grid keeps a
    // row to work in.
    if (dataRows() == 1 && gridBOF_) {
        // Read before ClearRows sets it to 0.
        const std::int32_t element = recNum_[1];
        ClearRows(1, 1);
        if (listMode_) {
            // The row's own element, wherever the list starts.
            UpdateArray('C', std::max(1, element), 1);
            recNum_[1] = 1;
            FActiveElem = 0;
            ChangeActiveValue(1);
            host_->PutListCntr(1);
        } else if (goEditing && host_->hasClear()) {
            host_->DoClearRec(fileHandle, false, true);
        }
        removingRows_ = false;
        return;
    }
    const std::int32_t firstElem = recNum_[1];
    const std::int32_t element = recNum_[static_cast<std::size_t>(rowIndex)];
    // Cuts the count to the rows below rowIndex: asking for 5 at row 4 of a rowCount() of 6
    // removes 2.
    const int n = std::min(rCount, rowCount() - rowIndex);
    // Rows disappear when the display holds everything from start to end. Otherwise the number of
    // rows stays, and their texts are not reloaded here.
    if (gridBOF_ && gridEOF_) {
        cells_.erase(cells_.begin() + rowIndex, cells_.begin() + rowIndex + n);
        recNum_.erase(recNum_.begin() + rowIndex, recNum_.begin() + rowIndex + n);
        if (cells_.size() < 2) setRows(1);
    }
    if (listMode_) {
        ChangeActiveValue(-n);
        // element was read before the rows were erased; by now recNum_ at rowIndex may belong to
        // another row or not exist.
        UpdateArray('D', element, n);
        renumberFrom(firstElem);
    }
    row_ = std::clamp(row_, 1, lastRow());
    UpdateColHldrs();
    removingRows_ = false;
}

void GridController::RowMoved(int fromIndex, int toIndex) {
    if (!listMode_ || removingRows_) return;
    if (fromIndex < 1 || fromIndex >= rowCount() || toIndex < 1 || toIndex >= rowCount() || fromIndex == toIndex) return;
    // Turns screen rows into element numbers, since a scrolled list does not begin at element 1.
    ElementMoved(recNum_[static_cast<std::size_t>(fromIndex)], recNum_[static_cast<std::size_t>(toIndex)]);
}

void GridController::ElementMoved(std::int32_t from, std::int32_t to) {
    if (!listMode_ || removingRows_ || from == to || from < 1 || to < 1) return;
    Change change(*this);
    // For S the new place comes first and the moved element second.
    UpdateArray('S', to, from);
    // The display follows the arrays.
    const std::int32_t first = recNum_[1];
    for (int r = 1; r < rowCount(); ++r) {
        // The list counter is put on the element of this row before GetRecord loads the row.
        host_->PutListCntr(first + r - 1);
        GetRecord(r);
    }
    // The loop leaves the counter on the last row's element, so it is set back to that of the
    // current row.
    host_->PutListCntr(recNum_[static_cast<std::size_t>(row_)]);
}

// The file-mode counterpart of RowMoved: it reorders what is on screen and writes nothing to the
// file.
void GridController::MoveDisplayRow(int fromRow, int toRow) {
    if (listMode_ || fromRow < 1 || toRow < 1 || fromRow >= rowCount() || toRow >= rowCount() || fromRow == toRow) return;
    Change change(*this);
    auto move = [&](auto& rows) {
        // rowSelect_ is extended on demand by GetRowSelect and can be shorter than the grid;
        // rotating it then would run past its end.
        if (rows.size() < static_cast<std::size_t>(rowCount())) return;
        const auto at = [&](int r) { return rows.begin() + r; };
        if (fromRow < toRow) std::rotate(at(fromRow), at(fromRow + 1), at(toRow + 1));
        else std::rotate(at(toRow), at(fromRow), at(fromRow + 1));
    };
    move(cells_);
    move(recNum_);
    move(rowSelect_);
    // Keeps the cursor on the same record. After moving row 2 to 5, a cursor on 4 goes to 3; after
    // moving 5 to 2, a cursor on 3 goes to 4.
    if (row_ == fromRow) row_ = toRow;
    else if (fromRow < toRow && row_ > fromRow && row_ <= toRow) --row_;
    else if (toRow < fromRow && row_ >= toRow && row_ < fromRow) ++row_;
}

// Not const, because the flags are stored lazily: a row asked for the first time extends the list
// with false. Row 0 is accepted, and a row outside the grid throws GridError.
bool GridController::GetRowSelect(int row) {
    if (row < 0 || row >= rowCount()) throw GridError("Invalid row accessed");
    if (rowSelect_.size() < static_cast<std::size_t>(row) + 1) rowSelect_.resize(static_cast<std::size_t>(row) + 1, false);
    return rowSelect_[static_cast<std::size_t>(row)];
}

}  // namespace qv::ui
