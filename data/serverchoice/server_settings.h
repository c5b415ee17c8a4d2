#pragma once
// The installation's choice of a database server for its keyed files, and the logon made from
// its settings and the values the user or the parent process gave.

#include <string>

#include "core/startup/run_time_settings.h"
#include "data/serverchoice/server_logon.h"

namespace qv::data::serverdb {

// [Setup] Data Server names the server kind; only MariaDB is known.
bool serverChosen(const core::RunTimeSettings& s);
// The server may be given as "host:port"; else the port is the logon's port text.
ServerLogon serverLogon(const core::RunTimeSettings& s, const std::string& server, const std::string& port,
                        const std::string& user, const std::string& password);

}  // namespace qv::data::serverdb
