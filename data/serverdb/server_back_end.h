#pragma once
// Choosing the database server as the home of the installation's keyed files: once in use,
// every record-manager call of the process goes to the server, with the same operations and
// status values as the local engine.

#include <string>

#include "data/serverdb/server_connection.h"

namespace qv::data::serverdb {

// Connects with the logon and sends every later call to the server; false with the server's
// reason when it could not be reached (nothing is changed then). dataRoot: the installation's
// data directory, which table names are taken relative to.
bool useServer(const ServerLogon& logon, const std::string& dataRoot, std::string& why);
// Back to the local engine; the server's sessions end (their locks and open transactions with them).
void stopUsingServer();
bool usingServer();
// Why the server last failed a call, in its own words (empty when it has not).
std::string lastServerReason();

}  // namespace qv::data::serverdb
