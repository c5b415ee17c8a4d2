#pragma once
// The numeric functions: roots, logarithms, trigonometry, rounding, sign, remainders,
// random numbers, conversions between the number forms, and IIF, MAX and MIN.

namespace qv::core {
class Dispatch;
class TPrgData;
}

namespace qv::lang {

void registerNumericFunctions(core::Dispatch& tables);

// RANDOMIZE: the program's generator seeded afresh from the clock.
void reseedRandom(core::TPrgData& prg);
// RESETDUPELIST: the numbers the no-duplicate draw has handed out are forgotten.
void resetNoDupeList();

}  // namespace qv::lang
