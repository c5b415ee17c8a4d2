// The layout rules every vocabulary table must keep; a broken rule fails the build.
#pragma once

#include "language/vocabulary/generator/table_source.h"

namespace qv::lang::vocabgen {

// Bytes a compile type writes at its position; -1 for a type no row may use.
int operandExtent(int type);
// Bytes a default kind writes at its position; -1 for an unknown kind.
int defaultExtent(int kind);

// Appends one error per broken rule: an operand or default past the block size, two
// operands that overlap without starting at the same byte (alternatives always share
// their start), an option word missing from the option list, a duplicate keyword, word
// or number, a gap in a numbered list, letters missing where the type needs them.
void checkTableSource(const TableSource& src, std::vector<TableError>& errors);

}  // namespace qv::lang::vocabgen
