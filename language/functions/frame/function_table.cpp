#include "language/functions/frame/function_table.h"

#include "core/errors/error_report.h"
#include "core/interpreter/dispatch.h"
#include "language/functions/frame/function_frame.h"
#include "language/functions/frame/result_setters.h"
#include "language/vocabulary/vocabulary.h"

#include <array>
#include <utility>

namespace qv::lang {

namespace {

// The stand-in of function N: names the function and returns a defined result, so a
// program that calls a function this run time does not have yet learns it and goes on.
template <std::uint32_t N>
void notAvailable(TFuncOps& fo) {
    core::DoWarnErrDirect(functionNotAvailableText(N));
    clearNumFld();
    SaveLogical(false, fo.RecvFld);
}

template <std::uint32_t... I>
constexpr std::array<core::FunctionHandler, sizeof...(I) + 1> makeStandIns(std::integer_sequence<std::uint32_t, I...>) {
    return {nullptr, &notAvailable<I + 1>...};
}

constexpr auto kStandIns =
    makeStandIns(std::make_integer_sequence<std::uint32_t, static_cast<std::uint32_t>(NumFunctions)>{});
static_assert(kStandIns.size() == NumFunctions + 1);
static_assert(NumFunctions < core::kFuncArraySize);

}  // namespace

std::string functionNotAvailableText(std::uint32_t n) {
    std::string name(functionName(static_cast<int>(n)));
    if (name.empty()) name = "number " + std::to_string(n);
    return "The function " + name + " is not available in this run time.";
}

bool isFunctionStandIn(const core::Dispatch& tables, std::uint32_t n) {
    return n >= 1 && n < kStandIns.size() && tables.function(n) == kStandIns[n];
}

void rf_nop(TFuncOps&) {}

void registerFunctionFrame(core::Dispatch& tables) {
    for (std::uint32_t n = 1; n < kStandIns.size(); ++n)
        tables.registerFunction(n, n == kFaxFunctionNumber ? nullptr : kStandIns[n]);
    tables.registerFunction(kNopFunctionNumber, rf_nop);
    tables.registerFunction(kRetvalFunctionNumber, rf_retval);
}

}  // namespace qv::lang
