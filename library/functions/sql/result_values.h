#pragma once
// A result's values as MYSQL_QUERY hands them to the program: into an array's elements,
// or as the lines of an output file. The server's rows are outside data: any count, any
// length, any bytes, NULLs among them.

#include "core/program/get_fld_info.h"
#include "library/functions/sql/sql_connection.h"

#include <string>
#include <string_view>
#include <vector>

namespace qv::core {
class TPrgData;
}

namespace qv::lang {

// A field's elements, from 1; the field itself when it is no array.
std::vector<core::TGetFldInfo> elementsOf(const core::TGetFldInfo& f);

// Stores a text into a field through the value layer, converted to the field's type.
void storeText(core::TPrgData& prg, const core::TGetFldInfo& target, std::string_view text);

// The result's values into the array's elements, row by row, the rest cleared (a NULL
// clears its element too). Empty on success; when the values outnumber the elements,
// the error, and the array is left as it was.
std::string storeRowsInArray(core::TPrgData& prg, const core::TGetFldInfo& array, const sql::SqlResult& result);

// An output file's text: each row one CR LF line of its values, each after a blank.
std::string rowLines(const sql::SqlResult& result);

}  // namespace qv::lang
