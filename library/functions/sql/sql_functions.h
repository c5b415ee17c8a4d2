#pragma once
// SQLCALL (288) and MYSQL_QUERY (293): the program's SQL connections.
//
// MYSQL_QUERY(server, port, user, password, query, output [, values]):
// - as the language always had it: the query text runs as it stands; with an output file,
//   each result row becomes one CR LF line of its values, each preceded by a blank;
// - the safe form: with a seventh operand, every "?" of the query is bound, in order, to
//   the elements of that field (an array: element 1, 2, ...; otherwise its one value), so a
//   value can never change what the statement does; and an array field as the output gets
//   the result values in its elements, row by row, the rest cleared (no file, so values
//   holding blanks or line breaks stay whole).
// The result is empty on success, else the server's message.

namespace qv::core {
class Dispatch;
}

namespace qv::lang {

void registerSqlFunctions(core::Dispatch& tables);

}  // namespace qv::lang

// The SQL part's entry: the family's registration.
extern "C" void qv7_sql_functions(qv::core::Dispatch& tables);
