/*
 * Turns settings and logon values into a ServerLogon, taking a port inside the server name before
 * the separate port text.
 */
#include "data/serverchoice/server_settings.h"

#include <charconv>

namespace qv::data::serverdb {

namespace {

// 0 stands for no usable port: empty text, trailing characters as in "3306x", overflow and values
// above 65535 all give it.
unsigned portNumber(std::string_view text) {
    unsigned port = 0;
    const auto r = std::from_chars(text.data(), text.data() + text.size(), port);
    return r.ec == std::errc() && r.ptr == text.data() + text.size() && port < 65536 ? port : 0;
}

bool sameLetters(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    // Setting bit 0x20 folds ASCII case, so "mariadb" matches "MariaDB".
    for (std::size_t i = 0; i < a.size(); ++i)
        if ((a[i] | 0x20) != (b[i] | 0x20)) return false;
    return true;
}

}  // namespace

bool serverChosen(const core::RunTimeSettings& s) { return sameLetters(s.DataServer, "MariaDB"); }

ServerLogon serverLogon(const core::RunTimeSettings& s, const std::string& server, const std::string& port,
                        const std::string& user, const std::string& password) {
    ServerLogon l;
    l.host = server;
    l.port = portNumber(port);
    // "db1:3307" splits into db1 and 3307; a suffix that is no port leaves the host whole and the
    // port text in force.
    if (const auto colon = server.rfind(':'); colon != std::string::npos && server.find(']') == std::string::npos) {
        if (const unsigned p = portNumber(std::string_view(server).substr(colon + 1))) {
            l.host = server.substr(0, colon);
            l.port = p;
        }
    }
    l.user = user;
    l.password = password;
    l.database = s.DataServerDatabase.empty() ? "QV7" : s.DataServerDatabase;
    l.requireTls = s.DataServerRequireTls;
    l.verifyServerCertificate = s.DataServerVerifyCertificate;
    l.caFile = s.DataServerCaFile;
    return l;
}

}  // namespace qv::data::serverdb
