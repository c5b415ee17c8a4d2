#pragma once
// The number -> handler table of the built-in functions. registerFunctionFrame fills every
// number of the function list: the frame's own functions (NOP, RETVAL) get their handlers,
// every other number a stand-in that reports "function not available" naming the function
// and returns logical false, until the group that implements it registers its handler over
// the stand-in. FAX (266) has no handler: a call of it does nothing.
//
// Register the frame first, then the function groups.

#include "language/expr/expr_code.h"

#include <cstdint>
#include <string>

namespace qv::core {
class Dispatch;
}

namespace qv::lang {

inline constexpr std::uint32_t kFaxFunctionNumber = 266;
inline constexpr std::uint32_t kRetvalFunctionNumber = 161;
inline constexpr std::uint32_t kNopFunctionNumber = 1;

void registerFunctionFrame(core::Dispatch& tables);

// The warning text of the stand-in of function n.
std::string functionNotAvailableText(std::uint32_t n);
// True when slot n holds the stand-in.
bool isFunctionStandIn(const core::Dispatch& tables, std::uint32_t n);

// The frame's own functions.
void rf_nop(TFuncOps& fo);
void rf_retval(TFuncOps& fo);

}  // namespace qv::lang
