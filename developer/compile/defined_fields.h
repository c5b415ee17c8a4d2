// The fields a program's DEFINE lines declare, for the dictionary lookup: the DEFINE lines
// alone go through the one compiler, which knows every option word, type and size.
#pragma once

#include <string>
#include <vector>

#include "language/compiler/program_target.h"

namespace qv::ui {

struct DefinedField {
    std::string name, type, size, dec, array;   // as texts, the name without its padding
};

inline constexpr std::size_t kMaxDefinedFields = 200;

// Lines whose first or second word (upper-cased, leading blanks gone) is DEFINE, taken from
// that word on; nothing is reported. At most kMaxDefinedFields, in definition order. The
// user constants of "compilerconstants.txt" in `exePath` stand for their names, as they do
// in a compile.
std::vector<DefinedField> CollectDefinedFields(const std::vector<std::string>& lines,
                                               const lang::CompileDictionary* dict, const std::string& exePath = {});

}  // namespace qv::ui
