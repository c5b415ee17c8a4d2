// MYSQL_QUERY and SQLCALL from compiled programs run by qv7runtime against a real MariaDB
// server on loopback (and its ODBC driver through a data source of the test's own).
#include "tests/library/functions_sql/installation.h"
#include "tests/library/functions_sql/mariadb_server.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

namespace qv::test {
namespace {

MariaDbServer* server = nullptr;

class ServerEnvironment : public ::testing::Environment {
public:
    void SetUp() override { server = new MariaDbServer(); }
    void TearDown() override {
        delete server;
        server = nullptr;
    }
};
const auto* const env = ::testing::AddGlobalTestEnvironment(new ServerEnvironment);

class SqlProgram : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(server && server->running()) << (server ? server->error() : ""); }
    // The connection operands of MYSQL_QUERY for the test server.
    std::string logon(const std::string& password = MariaDbServer::password) const {
        return fmt::format("\"127.0.0.1\", {}, \"{}\", \"{}\"", server->port(), MariaDbServer::user, password);
    }
};

TEST_F(SqlProgram, CreatesInsertsWithBoundValuesAndQueriesIntoFileAndArray) {
    Installation inst;
    const std::string hostile = "O'Brien'; DROP TABLE shop.cust; --";
    const std::string src = fmt::format(R"SRC(DEFINE RES TYPE A SIZE 200
DEFINE VALS TYPE A SIZE 60 ARRAY 3
DEFINE OUT TYPE A SIZE 60 ARRAY 6
DEFINE I TYPE R
TRACE START "LOG.TXT"
RES = MYSQL_QUERY({0}, "CREATE TABLE shop.cust (id INT, name VARCHAR(60), city VARCHAR(20))", "")
TRACE WRITE "create"
TRACE WRITE RES
VALS[1] = "1"
VALS[2] = "{1}"
VALS[3] = "Köln"
RES = MYSQL_QUERY({0}, "INSERT INTO shop.cust VALUES (?, ?, ?)", "", VALS)
TRACE WRITE "insert"
TRACE WRITE RES
VALS[1] = "2"
VALS[2] = "Plain Name"
VALS[3] = "Bonn"
RES = MYSQL_QUERY({0}, "INSERT INTO shop.cust VALUES (?, ?, ?)", "", VALS)
RES = MYSQL_QUERY({0}, "SELECT id, name, city FROM shop.cust ORDER BY id", "ROWS.TXT")
TRACE WRITE "file"
TRACE WRITE RES
RES = MYSQL_QUERY({0}, "SELECT id, name, city FROM shop.cust ORDER BY id", OUT)
TRACE WRITE "array"
TRACE WRITE RES
FOR(I;1;6;1)
  TRACE WRITE OUT[I]
NEXT
RES = MYSQL_QUERY({0}, "SELEC broken", "")
TRACE WRITE "bad"
TRACE WRITE RES
RES = MYSQL_QUERY({2}, "SELECT 1", "")
TRACE WRITE "login"
TRACE WRITE RES
TRACE STOP
QUIT
)SRC",
                                        logon(), hostile, logon("wrong"));
    // Sources are CP1252.
    std::string cp = src;
    const auto at = cp.find("Köln");
    cp.replace(at, std::string("Köln").size(), "K\xF6ln");
    auto r = inst.run("SQLTEST", cp);
    EXPECT_EQ(r.status, 0) << r.err;
    const auto lines = inst.logLines();
    // Empty results (success) write no line of their own.
    ASSERT_EQ(lines.size(), 14u) << r.err;
    const std::vector<std::string> head(lines.begin(), lines.begin() + 10);
    const std::vector<std::string> expected = {"create", "insert", "file", "array", "1", hostile, "K\xF6ln",
                                               "2", "Plain Name", "Bonn"};
    EXPECT_EQ(head, expected);
    EXPECT_EQ(lines[10], "bad");
    EXPECT_NE(lines[11].find("SQL syntax"), std::string::npos) << lines[11];
    EXPECT_EQ(lines[12], "login");
    EXPECT_NE(lines[13].find("Access denied"), std::string::npos) << lines[13];
    // The output file: one CR LF line per row, each value after a blank.
    EXPECT_EQ(readFile(inst.dir() / "ROWS.TXT"), " 1 " + hostile + " K\xF6ln\r\n 2 Plain Name Bonn\r\n");
    // The hostile value stayed a value: the table is still there with both rows.
    EXPECT_EQ(server->admin("SELECT COUNT(*) FROM shop.cust"), "2\n");
    EXPECT_EQ(server->admin("SELECT HEX(CONVERT(city USING utf8mb4)) FROM shop.cust WHERE id = 1"), "4BC3B66C6E\n");
    server->admin("DROP TABLE shop.cust");
}

// Fewer values than elements: the values go first, NULL as an empty element, and every
// element after them is cleared of what it held.
TEST_F(SqlProgram, ArrayElementsPastTheResultAreCleared) {
    Installation inst;
    auto r = inst.run("SQLREST", fmt::format(R"SRC(DEFINE RES TYPE A SIZE 200
DEFINE OUT TYPE A SIZE 10 ARRAY 4
DEFINE I TYPE R
TRACE START "LOG.TXT"
FOR(I;1;4;1)
  OUT[I] = "old"
NEXT
RES = MYSQL_QUERY({0}, "SELECT 'first', NULL", OUT)
TRACE WRITE RES
FOR(I;1;4;1)
  TRACE WRITE "[" + OUT[I] + "]"
NEXT
QUIT
)SRC", logon()));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(inst.logLines(), (std::vector<std::string>{"[first     ]", "[          ]", "[          ]", "[          ]"}))
        << r.err;
}

TEST_F(SqlProgram, EmptyOutputFileRunsTheQueryAndWritesNothing) {
    Installation inst;
    auto r = inst.run("SQLNOOUT", fmt::format(R"SRC(DEFINE RES TYPE A SIZE 200
TRACE START "LOG.TXT"
RES = MYSQL_QUERY({0}, "CREATE TABLE shop.t2 (a INT)", "")
RES = MYSQL_QUERY({0}, "INSERT INTO shop.t2 VALUES (7)", "")
TRACE WRITE "done"
TRACE WRITE RES
QUIT
)SRC", logon()));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(inst.logLines(), std::vector<std::string>{"done"});
    EXPECT_EQ(server->admin("SELECT a FROM shop.t2"), "7\n");
    server->admin("DROP TABLE shop.t2");
}

TEST_F(SqlProgram, TooFewBoundValuesIsRefusedBeforeAnythingRuns) {
    Installation inst;
    auto r = inst.run("SQLFEW", fmt::format(R"SRC(DEFINE RES TYPE A SIZE 200
DEFINE V TYPE A SIZE 10
TRACE START "LOG.TXT"
RES = MYSQL_QUERY({0}, "CREATE TABLE shop.t3 (a INT, b INT)", "")
V = "5"
RES = MYSQL_QUERY({0}, "INSERT INTO shop.t3 VALUES (?, ?)", "", V)
TRACE WRITE RES
QUIT
)SRC", logon()));
    EXPECT_EQ(r.status, 0) << r.err;
    ASSERT_EQ(inst.logLines().size(), 1u);
    EXPECT_NE(inst.logLines()[0].find("2 placeholders but 1 values"), std::string::npos) << inst.logLines()[0];
    EXPECT_EQ(server->admin("SELECT COUNT(*) FROM shop.t3"), "0\n");
    server->admin("DROP TABLE shop.t3");
}

// SQLCALL signs on to an ODBC data source; it has no result, and a refused sign-on reaches
// only the trace, with the server's message and without the password.
TEST_F(SqlProgram, SqlCallConnectsThroughAnOdbcDataSource) {
    Installation inst;
    TempDir odbc;
    const auto ini = odbc.write("odbc.ini", fmt::format("[QVTEST]\nDriver=/usr/lib/x86_64-linux-gnu/odbc/libmaodbc.so\n"
                                                        "Server=127.0.0.1\nPort={}\nDatabase=shop\n",
                                                        server->port()));
    odbc.write("odbcinst.ini", "");
    auto r = inst.run("SQLODBC", fmt::format(R"SRC(DEFINE X TYPE A SIZE 10
TRACE START "LOG.TXT"
X = "kept"
X = SQLCALL("QVTEST", "{0}", "{1}")
TRACE WRITE "good"
TRACE WRITE X
X = SQLCALL("QVTEST", "{0}", "not-the-password")
TRACE WRITE "bad"
X = SQLCALL("NOSUCHDSN", "{0}", "{1}")
TRACE WRITE "missing"
QUIT
)SRC", MariaDbServer::user, MariaDbServer::password),
                      {{"ODBCINI", ini.string()}, {"ODBCSYSINI", odbc.path().string()}});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(inst.logLines(), (std::vector<std::string>{"good", "kept", "bad", "missing"}));
    const std::string log = readFile(inst.dir() / "LOG.TXT");
    const auto good = log.find("good"), bad = log.find("bad"), missing = log.find("missing");
    // Nothing between the good sign-on and its line; each failure right after its command.
    EXPECT_EQ(log.substr(0, good).find("*** SQL ***"), std::string::npos) << log;
    const std::string badPart = log.substr(good, bad - good), missingPart = log.substr(bad, missing - bad);
    EXPECT_NE(badPart.find("*** SQL *** SQLCALL:"), std::string::npos) << log;
    EXPECT_NE(badPart.find("Access denied"), std::string::npos) << log;
    EXPECT_NE(missingPart.find("*** SQL *** SQLCALL:"), std::string::npos) << log;
    EXPECT_EQ(log.find("not-the-password"), std::string::npos);
    EXPECT_EQ(log.find(MariaDbServer::password), std::string::npos);
}

}  // namespace
}  // namespace qv::test
