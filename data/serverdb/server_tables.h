#pragma once
// xBase tables on the database server: each table of the dictionary a table of the database
// with its columns typed (character columns byte for byte in Windows ANSI, numbers as
// decimals, dates as dates, logicals as booleans, memos as long binary columns), its record
// number as the key, a deletion flag, and one column per tag holding the tag's key in its
// stored form under an index of the tag's uniqueness (so its order, case rules and descending
// order are the table's own). Record and whole-table locks are the server's named locks, held by the
// process's one session; a transaction is one server transaction over every table it writes, the
// keyed files' own when the program has one open.

#include <memory>
#include <string>

#include "data/serverchoice/server_logon.h"
#include "data/xbase/server_tables.h"

namespace qv::data::serverdb {

// Connected, or nullptr with the server's reason.
std::shared_ptr<xbase::ServerTables> connectServerTables(const ServerLogon& logon, const std::string& dataRoot,
                                                         std::string& why);
// Each table's fields and tags; the record locks held, for a lock of a whole table to see.
inline constexpr const char* kTableCatalogue = "qv_tables";
inline constexpr const char* kTableLocks = "qv_table_locks";

}  // namespace qv::data::serverdb
