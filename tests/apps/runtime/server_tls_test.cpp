// The run time's connection to a data server that takes TLS connections only, with a
// certificate of the test's own authority: the certificate is checked unless the settings say
// not to, and a run that cannot trust the server does not start its program. A server without
// TLS is taken as it is unless the settings require TLS.
#include "core/cipher/param_cipher.h"
#include "tests/apps/runtime/installation.h"
#include "tests/library/functions_sql/mariadb_server.h"
#include "tests/library/functions_sql/test_certificates.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <sstream>

namespace qv::test {
namespace {

struct TlsCase {
    const char* name;
    const char* settings;  // the [Data Server] lines; "CA" stands for the authority's file
    bool runs;
    bool tlsServer = true;  // else the fixture's server, which offers no TLS
};

class ServerTls : public ::testing::TestWithParam<TlsCase> {};

TEST_P(ServerTls, TheCertificateIsCheckedUnlessTheSettingsSayNot) {
    const TlsCase& c = GetParam();
    static TestCertificates certs;
    ASSERT_TRUE(certs.ok()) << certs.why();
    static MariaDbServer server("127.0.0.1", certs.tlsOnlyServerOptions());
    ASSERT_TRUE(server.running()) << server.error();

    Installation inst;
    inst.describe(Installation::exampleFiles());
    const auto compiled = inst.compile("HELLO", "TRACE START \"HELLO.LOG\"\nTRACE WRITE \"ran\"\nTRACE STOP\nQUIT\n");
    ASSERT_EQ(compiled.exitCode, 0) << compiled.err;
    // The installation's logon, pointed at the TLS server, with this case's settings.
    std::string out;
    std::istringstream lines(inst.settings());
    for (std::string l; std::getline(lines, l);) {
        if (c.tlsServer && l.rfind("CS Server Name=", 0) == 0)
            l = "CS Server Name=" + core::EncryptParamStr("127.0.0.1:" + std::to_string(server.port())) + "\r";
        out += l + "\n";
        if (l.rfind("[Data Server]", 0) == 0) {
            std::string extra = c.settings;
            if (const auto at = extra.find("=CA"); at != std::string::npos) extra.replace(at + 1, 2, certs.path("ca.pem"));
            if (const auto at = extra.find("=OTHER"); at != std::string::npos) extra.replace(at + 1, 5, certs.path("other.pem"));
            out += extra;
        }
    }
    inst.setSettings(out);
    const auto r = inst.run("HELLO.RUN");
    EXPECT_EQ(std::filesystem::exists(inst.path("HELLO.LOG")), c.runs) << r.err;
    if (c.runs)
        EXPECT_EQ(r.exitCode, 0) << r.err;
    else
        EXPECT_NE(r.err.find("did not connect"), std::string::npos) << r.err;
}

INSTANTIATE_TEST_SUITE_P(
    Logon, ServerTls,
    ::testing::Values(TlsCase{"TheAuthorityGiven", "CA File=CA\r\n", true},
                      TlsCase{"NoAuthorityGiven", "", false},
                      TlsCase{"AnotherAuthority", "CA File=OTHER\r\n", false},
                      TlsCase{"CheckSwitchedOff", "Verify Server Certificate=0\r\n", true},
                      TlsCase{"TlsRequiredAndChecked", "Require TLS=1\r\nCA File=CA\r\n", true},
                      TlsCase{"PlainServerTaken", "Verify Server Certificate=0\r\n", true, false},
                      TlsCase{"PlainServerRefused", "Require TLS=1\r\n", false, false},
                      TlsCase{"PlainServerRefusedUnchecked", "Require TLS=1\r\nVerify Server Certificate=0\r\n", false, false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qv::test
