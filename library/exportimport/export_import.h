#pragma once
// EXPORT and IMPORT: records or values in memory to and from outside files in five
// layouts (a dBASE III table, fixed-length, delimited and squeezed lines, one value a line).

#include "core/interpreter/dispatch.h"

#include <string>
#include <string_view>
#include <vector>

namespace qv::data {

void registerExportImportCommands(core::Dispatch& tables);

void r_export();
void r_import();

// The values of one delimited line, in the order they are taken (alpha: a leading double
// quote opens a quoted value when the delimiter is a comma). Exposed for its table test.
struct DelimitedField {
    bool alpha = false;
};
std::vector<std::string> splitDelimitedLine(std::string_view line, char delimiter,
                                            const std::vector<DelimitedField>& fields);

}  // namespace qv::data
