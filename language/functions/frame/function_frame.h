#pragma once
// The frame every built-in function handler follows: read operand k of the call's operand
// block through the current program's readers, do the work, end with exactly one result
// setter (result_setters.h).
//
// Handlers run on the current program (core::PrgData); CalcExpr only calls them while one
// is running. An operand the call did not pass (type 0) reads as 0, empty or false.

#include "core/program/get_fld_info.h"
#include "language/expr/expr_code.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qv::core {
class TPrgData;
}

namespace qv::lang {

// The program the handler works on; throws RunError when there is none.
core::TPrgData& framePrg();

// Typed readers of operand k (1-based).
std::int32_t opInt(const TFuncOps& fo, std::size_t k);
double opNum(const TFuncOps& fo, std::size_t k);
std::string opString(const TFuncOps& fo, std::size_t k);
bool opBool(const TFuncOps& fo, std::size_t k);
char opChr(const TFuncOps& fo, std::size_t k);
std::int32_t opDate(const TFuncOps& fo, std::size_t k);  // day number
std::int32_t opTime(const TFuncOps& fo, std::size_t k);  // seconds of the day
// The descriptor of operand k (for a field passed by reference); typ 0 when not passed.
core::TGetFldInfo opFld(const TFuncOps& fo, std::size_t k);
bool opGiven(const TFuncOps& fo, std::size_t k);
// Operand k read through the value layer of the current program: its display text (trimmed
// as the program's style trims), the same untrimmed, and its first character upper-cased
// (0 when not passed or empty; a blank stays a blank).
std::string opText(const TFuncOps& fo, std::size_t k);
std::string opTextNoTrim(const TFuncOps& fo, std::size_t k);
char opLetter(const TFuncOps& fo, std::size_t k);

// Operand k when it is alpha (as requireAlphaOperand checks it; nullopt after the warning),
// described for reading it: the description the check resolved when resolving again could
// not differ (a constant or a field without a value expression), else resolved again.
std::optional<core::TGetFldInfo> alphaOperand(TFuncOps& fo, std::size_t k);

// The text of a resolved operand as opText (trimmed) or opTextNoTrim reads it, in a copy of
// its own: short texts of alpha operands are kept inline, without a string allocated.
class OperandText {
public:
    OperandText(const core::TGetFldInfo& info, bool trimmed);
    OperandText(const OperandText&) = delete;
    OperandText& operator=(const OperandText&) = delete;
    std::string_view view() const { return view_; }

private:
    static constexpr std::size_t kInline = 128;
    char inline_[kInline];
    std::string own_;
    std::string_view view_;
};

// The numeric operand of the numeric function running now: number results take its
// display size and decimals. Functions without one clear it.
core::TGetFldInfo& NumFld();
void clearNumFld();
// Reads operand k as a number and makes it NumFld.
double opNumFld(const TFuncOps& fo, std::size_t k);

// A wrong operand type: warning 26 and a logical false result.
void wrongOperandType(TFuncOps& fo);
// True when operand k is alpha (an xBase alpha field counts); otherwise reports it as
// wrongOperandType does.
bool requireAlphaOperand(TFuncOps& fo, std::size_t k);

}  // namespace qv::lang
