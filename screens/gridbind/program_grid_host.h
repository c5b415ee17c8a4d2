/*
 * Lets a grid work against a running program without knowing that program's types: requests arrive
 * as handles, type characters, locations and text, and the host answers them for the program in
 * prg. The questions about a row share one path, runRowLabel, which turns a program label into a
 * yes or no. The public members are plain data that the creator of the host sets, and prg is null
 * until then.
 */
#pragma once
// The grid's callbacks as the form run time binds them: the program's fields, labels and
// truth values, and the database-file object for the grid's file.

#include "controls/grid/grid_host.h"

namespace qv::core {
// Only a pointer to the program is held here, so the declaration is enough and users of this
// header do not pull in the program's full definition.
class TPrgData;
}

namespace qv::ui {

class ProgramGridHost final : public GridHost {
public:
    // A plain pointer that this class does not free; the program has to outlive its use through
    // the host.
    core::TPrgData* prg = nullptr;
    // List mode: the program's counter and active-count fields.
    GridOperand counter, active;

    bool DoGetBool(char typ, std::int32_t loc) override;
    bool DoGetFileStatus(int which, std::int32_t handle) override;
    char DoGetFileType(std::int32_t handle) override;
    void DoFindRec(std::int32_t handle, char findType, std::int32_t findErrLine, std::int32_t recNum, bool noClear, bool noLock,
                   bool keyOnly, GridOperand val, GridOperand doWhile, GridOperand doFor, std::int32_t keyNum) override;
    bool DoSaveRec(std::int32_t handle, bool noClear, bool unlock) override;
    void DoDeleteRec(std::int32_t handle) override;
    void DoClearRec(std::int32_t handle, bool recNumOnly, bool noCheck) override;
    bool DoMoveStartValue(std::int32_t handle, std::int32_t keyNum, GridOperand start, GridOperand doFor, GridOperand doWhile,
                          bool startAtEnd, bool noLock) override;
    void DoPresetKey(std::int32_t handle, std::string_view key) override;
    void DoSetKeyValueCB(std::int32_t handle, std::int32_t keyNumber, std::string_view keyVal) override;
    std::int32_t GetBtrvStatus(std::int32_t handle) override;
    void SetBtrvStatus(std::int32_t handle, std::int32_t value) override;
    std::int32_t GetTotalNumRecs(std::int32_t handle) override;
    std::int32_t DoGetPosition(std::int32_t handle) override;
    std::int32_t DoGetPercentage(std::int32_t handle) override;
    // The result comes back in two parts, the returned integer and the binding filled through the
    // reference. The same binding type is what DoSaveFldValue, GetElement and PutElement take.
    std::int32_t DoFindWinFld(const std::string& name, GridFieldBinding& field) override;
    std::string DoGetWinString(char typ, std::int32_t loc, std::int32_t arrayOffset) override;
    void DoRefreshWinScreen() override;
    void DoRunWinPrgLoc(std::int32_t loc) override;
    void DoSaveFldValue(const GridFieldBinding& field, std::int32_t arrayOffset, const std::string& text) override;
    void DoChgInGrid(bool inGrid) override;
    bool SetupListCntr(char fieldType) override;
    std::int32_t GetListCntr() override;
    void PutListCntr(std::int32_t value) override;
    void PutActiveCount(std::int32_t value) override;
    // The first argument is left unnamed in these five overrides, so the label gets no row
    // information from here. A grid without a label for the question gets true.
    bool OnCanSaveRow(std::int32_t, std::int32_t prgLoc) override { return runRowLabel(prgLoc); }
    bool OnCanDeleteRow(std::int32_t, std::int32_t prgLoc) override { return runRowLabel(prgLoc); }
    bool OnCanAddRow(std::int32_t, std::int32_t prgLoc) override { return runRowLabel(prgLoc); }
    bool OnCanInsertRow(std::int32_t, std::int32_t prgLoc) override { return runRowLabel(prgLoc); }
    bool OnSelectRow(std::int32_t, std::int32_t prgLoc) override { return runRowLabel(prgLoc); }
    double DoGetNumValue(const std::string& text) override;
    std::int32_t DoGetDateValue(const std::string& text) override;
    std::string GetElement(const GridFieldBinding& field, std::int32_t n) override;
    void PutElement(const GridFieldBinding& field, std::int32_t n, const std::string& bytes) override;

    // Runs a label and gives its logical answer; true when there is no label.
    bool runRowLabel(std::int32_t prgLoc);
    // Stores an integer into a field operand.
    void storeInt(GridOperand target, std::int32_t value);

private:
    bool live() const;
};

}  // namespace qv::ui
