#pragma once
// The expression interpreter: runs compiled expression code (see expr_code.h) and returns
// the field location of its result. Built-in functions are called through FuncArray,
// user-defined functions re-enter the interpreter.
//
// Damaged code (truncated, a function number outside the table, no end mark) ends the
// program with a fatal error; nothing is read outside the code.

#include "core/interpreter/dispatch.h"
#include "core/program/prg_data.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace qv::lang {

// location: offset of the expression constant in the program's constant buffer.
std::int32_t CalcExpr(core::TPrgData& prg, std::int32_t location);
// The same; when the last step stored its value into a temporary, *info gets the result's
// descriptor (as GetFld('F', result) would give it) and *described is set.
std::int32_t CalcExpr(core::TPrgData& prg, std::int32_t location, core::TGetFldInfo* info, bool* described);
// The generic evaluator from the step at byte `from` of the constant's code, the steps before
// it done; described as CalcExpr describes.
std::int32_t CalcExprFrom(core::TPrgData& prg, std::int32_t location, std::size_t from, core::TGetFldInfo& info,
                          bool& described);
// The same over code already in hand (the constant's data).
std::int32_t CalcExprCode(core::TPrgData& prg, std::span<const std::uint8_t> code);
// The user-function call of the step at pos of code, as the evaluator makes it, its result
// stored into the temporary at receiveLoc. code is the caller's copy and must stay until the
// call returns. False when the expression ends there (the program quit or was replaced, Esc).
bool CallUserFunction(core::TPrgData& prg, std::span<const std::uint8_t> code, std::size_t pos,
                      std::int32_t labelNumber, std::int32_t receiveLoc);

// Copies arguments into parameters by value (both lists of 5-byte operand references);
// a pair naming the same operand is skipped.
void MoveUDForUDCFlds(core::TPrgData& prg, std::span<const std::uint8_t> args, std::size_t argCount,
                      std::span<const std::uint8_t> params, std::size_t paramCount);

// FUNC (73): the first command of a user function; moves the call's arguments into its
// parameters.
void r_udf();
// CMD (74): the first command of a user-defined command.
void r_udc();

// Registers the commands of user functions and user commands.
void registerExprCommands(core::Dispatch& tables);

// Makes CalcExpr the operand layer's evaluator of 'X' operands.
void installExpressionEvaluator();

// Globals of the user-command call (command 75): its argument list operand.
extern char UdFieldsTyp;
extern std::int32_t UdFieldsLoc;

}  // namespace qv::lang

namespace qv::lang {
// The macro-text compiler behind 'M' operands, installed by the expression compilers;
// without one, macro texts resolve to no operand.
using RTParseExprHook = std::optional<core::TSpecLinePtr> (*)(core::TPrgData&, std::string_view);
void setRTParseExprHook(RTParseExprHook hook);
}  // namespace qv::lang
