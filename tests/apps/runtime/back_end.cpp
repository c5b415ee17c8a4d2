/*
 * Chooses by an environment variable whether test installations use a MariaDB server. Joining
 * names a fresh database, points this process at it and returns matching settings text; leaving
 * ends that redirection. All server access shares one lazily started instance.
 */
#include "tests/apps/runtime/back_end.h"

#include "core/cipher/param_cipher.h"
#include "data/serverdb/server_back_end.h"
#include "tests/library/functions_sql/mariadb_server.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <memory>

namespace qv::test {

namespace {

MariaDbServer& server() {
    static std::unique_ptr<MariaDbServer> s = std::make_unique<MariaDbServer>();
    return *s;
}

}  // namespace

bool onServerBackEnd() {
    const char* v = std::getenv("QV_TEST_BACK_END");
    return v && std::string(v) == "mariadb";
}

std::string joinServerBackEnd(const std::string& dataDir) {
    if (!onServerBackEnd()) return {};
    static int count = 0;
    MariaDbServer& s = server();
    EXPECT_TRUE(s.running()) << s.error();
    // The pid separates concurrent test processes and the counter separates installations: the
    // second join in process 4242 gets "I4242_2".
    const std::string database = "I" + std::to_string(::getpid()) + "_" + std::to_string(++count);
    data::serverdb::ServerLogon logon;
    logon.host = "127.0.0.1";
    logon.port = unsigned(s.port());
    logon.user = MariaDbServer::user;
    logon.password = MariaDbServer::password;
    logon.database = database;
    std::string why;
    // ASSERT_TRUE needs a void function, so a failure is recorded and the settings are still
    // returned.
    EXPECT_TRUE(data::serverdb::useServer(logon, dataDir, why)) << why;
    const std::string serverName = "127.0.0.1:" + std::to_string(s.port());
    return "[Data Server]\r\nDatabase=" + database + "\r\n[User Options]\r\nCS Server Name=" +
           core::EncryptParamStr(serverName) + "\r\nCS User Name=" + core::EncryptParamStr(MariaDbServer::user) +
           "\r\nCS Password=" + core::EncryptParamStr(MariaDbServer::password) + "\r\nCS Silent=1\r\n";
}

void leaveServerBackEnd() {
    if (onServerBackEnd()) data::serverdb::stopUsingServer();
}

// Not guarded by onServerBackEnd(): a first call here starts the server even in a local run.
std::string serverAdmin(const std::string& sql) { return server().admin(sql); }

}  // namespace qv::test
