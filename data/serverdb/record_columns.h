#pragma once
// A keyed file's record as columns of its table. With the dictionary's fields the table has a
// column per field (per element of an array) of a matching type; a record whose bytes are not
// values of those types (a date that is none, a packed number with a digit that is not, bytes
// between the fields) is kept whole in qv_raw as well, the columns that are not values NULL, so
// every record reads back as it was written. Without fields (a file made by a program, or on the server before fields were
// kept) the record is the one binary column rec.

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "data/keyed/field_block.h"
#include "data/keyed/file_layout.h"
#include "data/serverdb/server_connection.h"

namespace qv::data::serverdb {

struct ServerFile;

// The fields as the table's columns: their names (a name the table uses itself gets "QV_"
// before it); empty when they do not lay out the record (overlapping, outside it, a variable
// length file), so the file keeps the binary form.
std::vector<keyed::FieldColumn> typedColumns(const keyed::FileLayout& layout, std::vector<keyed::FieldColumn> fields);
// The column definitions of CREATE TABLE for the record.
std::string recordColumnsSql(const std::vector<keyed::FieldColumn>& columns);
// The record's columns for SELECT, and how many they are.
std::string recordSelectList(const ServerFile& f);
std::size_t recordColumnCount(const ServerFile& f);
// The record from a row whose record columns start at `first`; false when they are missing.
bool recordFromRow(const ServerFile& f, const Row& row, std::size_t first, std::string& out);
// Each record column with its SQL value for the record's bytes.
std::vector<std::pair<std::string, std::string>> recordValues(const ServerFile& f, const std::uint8_t* bytes,
                                                              std::size_t length);

}  // namespace qv::data::serverdb
