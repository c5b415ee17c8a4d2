#pragma once
// Where the installations of a test process keep their keyed files: on this machine (the
// default) or, with QV_TEST_BACK_END=mariadb, on a private MariaDB server started once for the
// process, each installation in a database of its own. The same program tests run on both.

#include <string>

namespace qv::test {

bool onServerBackEnd();
// For an installation on the server: the settings sections of its server and silent logon
// (the caller adds [Setup] Data Server=MariaDB). Also sends this test process's own keyed-file calls there, until
// leaveServerBackEnd. Empty (and nothing done) on the local back end.
std::string joinServerBackEnd(const std::string& dataDir);
void leaveServerBackEnd();
// Runs SQL on the test server as its administrator.
std::string serverAdmin(const std::string& sql);

}  // namespace qv::test
