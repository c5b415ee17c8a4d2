#pragma once
// Where and as whom the installation's keyed files are reached on a database server.

#include <string>

namespace qv::data::serverdb {

// Where and as whom to connect. The password is held only here and in the client library.
struct ServerLogon {
    std::string host;
    unsigned port = 0;
    std::string user;
    std::string password;
    std::string database = "qv7";
    bool requireTls = false;
    bool verifyServerCertificate = true;
    std::string caFile;
};

}  // namespace qv::data::serverdb
