// MYSQL_QUERY's connection and the [SQL Settings] TLS keys, against a server that takes TLS
// connections only (a certificate of the test's own authority) and one that offers no TLS:
// switching the certificate check off must not switch encryption off, and Require TLS must
// refuse a plain server whether or not the certificate is checked.
#include "tests/library/functions_sql/installation.h"
#include "tests/library/functions_sql/mariadb_server.h"
#include "tests/library/functions_sql/test_certificates.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

namespace qv::test {
namespace {

struct TlsCase {
    const char* name;
    const char* settings;  // the [SQL Settings] keys; "CA" stands for the authority's file
    bool tlsServer;        // else a server that offers no TLS
    bool connects;
};

class SqlTls : public ::testing::TestWithParam<TlsCase> {};

TEST_P(SqlTls, EncryptionFollowsTheSettings) {
    const TlsCase& c = GetParam();
    static TestCertificates certs;
    ASSERT_TRUE(certs.ok()) << certs.why();
    static MariaDbServer tlsServer("127.0.0.1", certs.tlsOnlyServerOptions());
    static MariaDbServer plainServer;
    const MariaDbServer& server = c.tlsServer ? tlsServer : plainServer;
    ASSERT_TRUE(server.running()) << server.error();

    std::string keys = c.settings;
    if (const auto at = keys.find("=CA"); at != std::string::npos) keys.replace(at + 1, 2, certs.path("ca.pem"));
    Installation inst("[SQL Settings]\r\n" + keys);
    const auto r = inst.run("SQLTLS", fmt::format(R"SRC(DEFINE RES TYPE A SIZE 200
TRACE START "LOG.TXT"
RES = MYSQL_QUERY("127.0.0.1", {}, "{}", "{}", "SELECT 1", "")
TRACE WRITE "asked"
TRACE WRITE RES
QUIT
)SRC", server.port(), MariaDbServer::user, MariaDbServer::password));
    EXPECT_EQ(r.status, 0) << r.err;
    const auto lines = inst.logLines();
    ASSERT_FALSE(lines.empty()) << r.err;
    EXPECT_EQ(lines[0], "asked");
    // A query that ran leaves an empty result; a refused connection its reason.
    if (c.connects)
        EXPECT_EQ(lines.size(), 1u) << (lines.size() > 1 ? lines[1] : "");
    else
        EXPECT_EQ(lines.size(), 2u) << r.err;
}

INSTANTIATE_TEST_SUITE_P(
    Settings, SqlTls,
    ::testing::Values(TlsCase{"TheAuthorityGiven", "CA File=CA\r\n", true, true},
                      TlsCase{"NoAuthorityGiven", "", true, false},
                      TlsCase{"CheckSwitchedOffStaysEncrypted", "Verify Server Certificate=0\r\n", true, true},
                      TlsCase{"PlainServerTaken", "Verify Server Certificate=0\r\n", false, true},
                      TlsCase{"PlainServerRefused", "Require TLS=1\r\n", false, false},
                      TlsCase{"PlainServerRefusedUnchecked", "Require TLS=1\r\nVerify Server Certificate=0\r\n", false,
                              false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qv::test
