#pragma once
// The range machinery of the commands that walk records (RDA, WRTA, REPL, DALL, SCAN,
// EXPORT): the start value, the scope, the counter and the relations read after a find.

#include "core/program/get_fld_info.h"
#include "core/program/prg_data.h"
#include "data/dbfile/btrv.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace qv::data {

// A, R, F (first n), N (next n); 0 counts as A.
struct TScope {
    char Typ = 'A';
    std::int32_t Remain = 0;
};

// True when the walk may take one more record (F and N count down).
bool CheckScope(TScope& scope);

// The options of a walk's positioning.
struct StartValueArgs {
    std::int32_t handle = 0;
    std::int32_t keyNum = 0;
    bool display = false;
    bool noLock = true;
    bool startAtEnd = false;
    bool relateSrch = false;
    core::TSpecLinePtr doWhile{}, doFor{};
    // Spec-line offset of the SCOPE letter (its count follows); 0 none; -1 leaves the scope alone.
    std::int32_t scopePtr = 0;
    core::TSpecLinePtr start{};
};

// Positions the file at the first record of the walk and sets the scope up; true when it
// stands on a record (FStat 0).
bool MoveStartValue(TBtrv& btrv, core::TPrgData& prg, const StartValueArgs& args, TScope& scope);

// The counter of a walk: the CNTR field (I or R) in place, else an internal one.
class RangeCounter {
public:
    // slOffset: the CNTR operand's offset (its type byte); 0 none. Another type than I or R
    // is the program's fatal error.
    RangeCounter(core::TPrgData& prg, std::int32_t slOffset, bool startWithOne);
    std::int32_t value() const;
    void set(std::int32_t v);
    void advance() { set(value() + 1); }

private:
    core::TGetFldInfo field_{};
    bool hasField_ = false;
    std::int32_t internal_ = 0;
};

// The integer of an optional operand (0 when absent).
std::int32_t optionalSLInt(core::TPrgData& prg, std::int32_t offset);

// The operands of a list operand at a spec-line offset.
std::vector<core::TSpecLinePtr> ListOperands(core::TPrgData& prg, std::int32_t offset);
// One operand addressed at element `elem` when it is a plain array field (anything else
// stands for itself); nullopt when the element lies beyond the array.
std::optional<core::TGetFldInfo> RangeElement(core::TPrgData& prg, core::TSpecLinePtr item, std::int32_t elem);
// The declared name of a plain field operand; empty for anything else.
std::string OperandName(core::TPrgData& prg, core::TSpecLinePtr item);
// A walk or count that runs past an array stops at its end with this warning naming it.
void WarnBeyondArray(core::TPrgData& prg, core::TSpecLinePtr item);
// The smallest array among a list's plain array fields (0 when there is none) and that field.
std::pair<std::int32_t, core::TSpecLinePtr> SmallestArray(core::TPrgData& prg,
                                                          const std::vector<core::TSpecLinePtr>& items);

// Reads the files related to `handle` after a successful find (the database object's hook).
void ReadRelatedFiles(core::TPrgData& prg, std::int32_t handle);

// The built-in action of a default F5..F9 trap: a find on the program's file.
void NavigationKeyAction(core::TPrgData& prg, std::int32_t trapNumber);

}  // namespace qv::data
