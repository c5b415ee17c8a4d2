#pragma once
// What the grid asks of the program and its data file. The form binding fills one of these
// per grid; the grid never calls the interpreter or the file layer itself. Calls marked
// optional do nothing unless the binding provides them (hasSave and the like say so).

#include <cstdint>
#include <string>
#include <string_view>

namespace qv::ui {

// A spec-line operand: type letter and location; type 0 = not given.
struct GridOperand {
    char typ = 0;
    std::int32_t loc = 0;
    bool given() const { return typ != 0; }
};

// What the binding knows of a column's program field.
struct GridFieldBinding {
    char typ = 0;               // operand type letter of the field
    std::int32_t loc = 0;       // its location
    std::int32_t arrayOffset = 0;
    std::int32_t elements = 1;  // array elements (1 for a plain field)
    std::int32_t dsize = 0;     // display size
    std::int32_t isize = 0;     // internal size of one element
    char fieldType = 'A';       // the field's type letter
};

namespace grid_status {
inline constexpr std::int32_t Ok = 0;
inline constexpr std::int32_t NoMore = 9;
inline constexpr std::int32_t RecordLocked = 84;
inline constexpr std::int32_t FileLocked = 85;
}  // namespace grid_status

class GridHost {
public:
    virtual ~GridHost() = default;

    virtual bool DoGetBool(char typ, std::int32_t loc) = 0;
    // Which 2: an active record; Which 4: the buffer differs from the record as read.
    virtual bool DoGetFileStatus(int which, std::int32_t handle) = 0;
    virtual char DoGetFileType(std::int32_t handle) = 0;
    virtual void DoFindRec(std::int32_t handle, char findType, std::int32_t findErrLine, std::int32_t recNum, bool noClear,
                           bool noLock, bool keyOnly, GridOperand val, GridOperand doWhile, GridOperand doFor,
                           std::int32_t keyNum) = 0;
    virtual bool hasSave() const { return true; }
    virtual bool DoSaveRec(std::int32_t handle, bool noClear, bool unlock) = 0;
    virtual bool hasDelete() const { return true; }
    virtual void DoDeleteRec(std::int32_t handle) = 0;
    virtual bool hasClear() const { return true; }
    virtual void DoClearRec(std::int32_t handle, bool recNumOnly, bool noCheck) = 0;
    virtual bool DoMoveStartValue(std::int32_t handle, std::int32_t keyNum, GridOperand start, GridOperand doFor,
                                  GridOperand doWhile, bool startAtEnd, bool noLock) = 0;
    virtual void DoPresetKey(std::int32_t handle, std::string_view key) = 0;
    virtual void DoSetKeyValueCB(std::int32_t handle, std::int32_t keyNumber, std::string_view keyVal) = 0;
    virtual std::int32_t GetBtrvStatus(std::int32_t handle) = 0;
    virtual void SetBtrvStatus(std::int32_t handle, std::int32_t value) = 0;
    virtual void DoSetModified(std::int32_t handle, std::int32_t which) { (void)handle; (void)which; }
    virtual std::int32_t GetTotalNumRecs(std::int32_t handle) = 0;
    virtual std::int32_t DoGetPosition(std::int32_t handle) = 0;
    virtual std::int32_t DoGetPercentage(std::int32_t handle) = 0;
    virtual bool hasFindWinFld() const { return true; }
    // -1 when the program has no such field.
    virtual std::int32_t DoFindWinFld(const std::string& name, GridFieldBinding& field) = 0;
    virtual std::string DoGetWinString(char typ, std::int32_t loc, std::int32_t arrayOffset) = 0;
    virtual void DoRefreshWinScreen() = 0;
    virtual void DoRunWinPrgLoc(std::int32_t loc) = 0;
    // Stores a cell's text into a program field (element arrayOffset).
    virtual void DoSaveFldValue(const GridFieldBinding& field, std::int32_t arrayOffset, const std::string& text) = 0;
    virtual void DoChgInGrid(bool inGrid) { (void)inGrid; }

    // List mode: the program's counter field and active-count field.
    virtual bool SetupListCntr(char fieldType) { return fieldType == 'I' || fieldType == 'R'; }
    virtual std::int32_t GetListCntr() = 0;
    virtual void PutListCntr(std::int32_t value) = 0;
    virtual void PutActiveCount(std::int32_t value) = 0;

    // Row events (the labels N.Save, N.Delete, N.Insert, N.Add): the var Boolean's answer.
    virtual bool OnCanSaveRow(std::int32_t row, std::int32_t prgLoc) { (void)row; (void)prgLoc; return true; }
    virtual bool OnCanDeleteRow(std::int32_t row, std::int32_t prgLoc) { (void)row; (void)prgLoc; return true; }
    virtual bool OnCanAddRow(std::int32_t rows, std::int32_t prgLoc) { (void)rows; (void)prgLoc; return true; }
    virtual bool OnCanInsertRow(std::int32_t row, std::int32_t prgLoc) { (void)row; (void)prgLoc; return true; }
    virtual void OnAutoInsertRow(std::int32_t row) { (void)row; }
    // The select label's answer (CanContinue).
    virtual bool OnSelectRow(std::int32_t row, std::int32_t prgLoc) { (void)row; (void)prgLoc; return true; }
    virtual void OnCheckBoxClick(std::int32_t col, std::int32_t row, bool state) { (void)col; (void)row; (void)state; }

    // Fast search: a text as the key's value of each kind (the value layer's readers).
    virtual double DoGetNumValue(const std::string& text) { (void)text; return 0; }
    virtual std::int32_t DoGetDateValue(const std::string& text) { (void)text; return 0; }

    // List mode: element n (1-based) of a bound array, as its stored bytes.
    virtual std::string GetElement(const GridFieldBinding& field, std::int32_t n) = 0;
    virtual void PutElement(const GridFieldBinding& field, std::int32_t n, const std::string& bytes) = 0;
};

}  // namespace qv::ui
