/*
 * Makes short-lived keys and certificates with the openssl command line in a temporary directory,
 * and turns their paths into server options. The constructor does all the work, so ok() is to be
 * checked before the paths are used.
 */
#include "tests/library/functions_sql/test_certificates.h"

#include "tests/support/process_run.h"

namespace qv::test {

TestCertificates::TestCertificates() {
    ProcessOptions o;
    o.workDir = dir_.path();
    const auto r = runProcess(
        {"/bin/sh", "-c",
         "set -e\n"
         "for ca in ca other; do\n"
         "  openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=qv-test-$ca -keyout $ca.key -out $ca.pem "
         "2>/dev/null\n"
         "done\n"
         "openssl req -newkey rsa:2048 -nodes -subj /CN=127.0.0.1 -keyout server.key -out server.csr 2>/dev/null\n"
         "printf 'subjectAltName=IP:127.0.0.1\\n' > san.ext\n"
         "openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial -days 2 -extfile san.ext "
         "-out server.pem 2>/dev/null\n"},
        o);
    // The script runs under set -e and stops at its first failing command, so exit code 0 means
    // that each step succeeded.
    ok_ = r.exitCode == 0;
    why_ = r.err;
}

std::vector<std::string> TestCertificates::tlsOnlyServerOptions() const {
    return {"--ssl-cert=" + path("server.pem"), "--ssl-key=" + path("server.key"), "--ssl-ca=" + path("ca.pem"),
            "--require-secure-transport=ON"};
}

}  // namespace qv::test
