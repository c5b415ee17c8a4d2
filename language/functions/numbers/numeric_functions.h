#pragma once
// The numeric functions: roots, logarithms, trigonometry, rounding, sign, remainders,
// random numbers, conversions between the number forms, and IIF, MAX and MIN.

namespace qv::core {
class Dispatch;
}

namespace qv::lang {

void registerNumericFunctions(core::Dispatch& tables);

}  // namespace qv::lang
