#pragma once
// Decoded expressions: expression code decoded on first use into typed steps whose operands
// are resolved to fixed storage, run without resolving operands again. A decoding holds while
// the program's field-list generation and the address space's release count stand where
// they stood when it was made (a moved release count only has the operands' storage checked
// again) and the constant bytes it read (the code, the constant operands' headers) are the
// same, which is checked before every use.
//
// The decoded steps write every temporary exactly as the generic evaluator does (the same
// bytes at the same place, the same redeclaration, the same temporary-area use). MOD of two
// numbers is a step of its own; other built-in calls run their handlers on the operand block
// the generic evaluator would fill, and a user function's call is made as the generic
// evaluator makes it (a call that ends the expression ends it there); after a call that
// changed what the later steps were decoded from, the generic evaluator takes the rest of the
// code. An operator step may read a call's result in the shape its temporary had when
// decoded (a text no longer than the longest it came in); a result in another shape leaves the
// rest to the generic evaluator and has the expression decoded afresh. A temporary written
// before a call is read after it only when the function runs no code (a few string and number
// functions, on operands whose resolving runs none). Expression code with anything the
// decoder does not cover (arrays, macros, computed fields, xBase fields other than numbers,
// conversions between texts and numbers, a temporary area too full for the worst case) runs
// on the generic evaluator as a whole, so that error texts and their order stay exactly as
// they are.

#include "core/interpreter/decoded_commands.h"
#include "core/program/prg_data.h"

#include <cstdint>

namespace qv::lang {

// Whether decoded expressions are used. On unless QV7_DECODED_EXPRESSIONS is 0, off, no or
// false in the environment at start-up; tests switch it to compare the two.
bool decodedExpressionsOn();
void setDecodedExpressions(bool on);
// Parses the setting's text; true for anything but 0, off, no and false (any case).
bool decodedExpressionsSetting(const char* text);

// Runs the expression constant at `location` decoded. True when it ran: `result` is the field
// location of its result and `info` its descriptor (as GetFld('F', result) gives it). False
// when the generic evaluator must run it; nothing has changed then. keepLine: the caller is
// an operand that keeps the command's line across the evaluation (functions it calls may run
// code), as resolving an expression operand does. With `described`, it is set as CalcExpr
// sets it (false when a function wrote the result), and info is only set when it is true.
bool runDecodedExpr(core::TPrgData& prg, std::int32_t location, std::int32_t& result, core::TGetFldInfo& info,
                    bool keepLine = false, bool* described = nullptr);

// A command's condition operand read as a logical value, as GetBool reads it: an expression
// run decoded through the handle where it can be, anything else as GetBool reads it.
bool runDecodedCondition(core::TPrgData& prg, core::TSpecLinePtr operand, core::ExprHandle& handle);

// MOD computed inside the decoded steps, as handler computes it, while handler is the one the
// function table holds; note records a result as the program's last function value (the
// function frame installs both).
void setDecodedModulo(core::FunctionHandler handler, void (*note)(core::TPrgData&, std::uint16_t));

// Forgets every decoding of the program.
void dropDecodedExprs(core::TPrgData& prg);

// For tests: how the expression at `location` stands in the program's cache.
enum class DecodedState { Absent, Decoded, Generic };
DecodedState decodedState(core::TPrgData& prg, std::int32_t location);
// For tests: how many times it has run decoded (0 when it is not in the cache).
std::uint32_t decodedUses(core::TPrgData& prg, std::int32_t location);

}  // namespace qv::lang
