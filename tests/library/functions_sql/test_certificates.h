#pragma once
// An authority of the test's own, a server certificate it signed for 127.0.0.1, and a second
// authority that signed nothing here: for database servers that take TLS connections only.

#include "tests/support/temp_dir.h"

#include <string>
#include <vector>

namespace qv::test {

class TestCertificates {
public:
    TestCertificates();
    bool ok() const { return ok_; }
    const std::string& why() const { return why_; }
    // "ca.pem", "other.pem", "server.pem", "server.key".
    std::string path(const char* name) const { return (dir_.path() / name).string(); }
    // The options that make a MariaDB server take TLS connections only, with this certificate.
    std::vector<std::string> tlsOnlyServerOptions() const;

private:
    TempDir dir_;
    bool ok_ = false;
    std::string why_;
};

}  // namespace qv::test
