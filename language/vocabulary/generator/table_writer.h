// Writes the C++ form of a checked vocabulary table.
#pragma once

#include <string>

#include "language/vocabulary/generator/table_source.h"

namespace qv::lang::vocabgen {

// The definitions of the arrays declared in vocabulary_data.h.
std::string writeTablesSource(const TableSource& src);

// The operand-position constants: <command>_<operand>_typ / _loc / _flg / _lbl. Names that
// would collide with a different value are reported in `errors`.
std::string writeSpecLineHeader(const TableSource& src, std::vector<TableError>& errors);

}  // namespace qv::lang::vocabgen
